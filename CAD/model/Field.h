#pragma once
// The FIELD object: evaluator, code and expression, cached and data-set values, child fields.
// Fields are carried, not evaluated.
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/base/ExtendedData.h"
#include "CAD/model/OwneredItem.h"
#include "CAD/model/Table.h"

namespace ravlin {

class TkwDXFField : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADExtendedData& Cache() { return FCache; }
    TkwCADExtendedData& DataSet() { return FDataSet; }
    // Not owned: child fields live in the drawing's field list.
    std::vector<TkwDXFField*>& ChildFields() { return FChildFields; }
    std::vector<int64_t>& ObjectIDs() { return FObjectIDs; }
    const std::string& EvaluatorID() const { return FEvaluatorID; }
    void SetEvaluatorID(std::string_view v) { FEvaluatorID = v; }
    const std::string& Expression() const { return FExpression; }
    void SetExpression(std::string_view v) { FExpression = v; }
    const std::string& FieldCode() const { return FFieldCode; }
    void SetFieldCode(std::string_view v) { FFieldCode = v; }
    const std::string& OverflowFieldCode() const { return FOverflowFieldCode; }
    void SetOverflowFieldCode(std::string_view v) { FOverflowFieldCode = v; }
    bool Format2Digits() const { return FFormat2Digits; }
    void SetFormat2Digits(bool v) { FFormat2Digits = v; }

    void BeforeFree() override;
    // Builds the code of a field without one; otherwise takes the expression back out of it.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    std::string EntName() const override;
    void BuildFieldCode();

private:
    TkwCADExtendedData FCache;
    std::vector<TkwDXFField*> FChildFields;
    TkwCADExtendedData FDataSet;
    std::string FEvaluatorID;
    std::string FExpression;
    std::string FFieldCode;
    bool FFormat2Digits = false;
    std::vector<int64_t> FObjectIDs;
    std::string FOverflowFieldCode;
};

// The dictionary that keeps a drawing's fields. A field that leaves it is no longer a child
// field of the others, which would otherwise keep pointing at it.
class TkwDXFFieldList : public TkwDXFDictionary {
    KW_DECLARE_OBJECT_CLASS()
public:
    void ChildListNotify(TkwDXFEntity* entity, TListNotification action) override;
};

}  // namespace ravlin
