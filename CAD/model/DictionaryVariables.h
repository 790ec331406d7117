/*
 * Declares a dictionary holding a text and a separate integer, with the text reached through
 * overrides of the base class's Value and SetValue.
 */
#pragma once
// The DICTIONARYVAR object: a named string variable of the drawing, kept in the OBJECTS section.
#include <array>
#include <cstdint>
#include <string>

#include "CAD/model/Table.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFDictionaryVar : public TkwDXFDictionary {
    KW_DECLARE_OBJECT_CLASS()
public:
    // EntName returns this name until another is set.
    TkwDXFDictionaryVar() { SetName("DICTIONARYVAR"); }

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    void AssignEntity(const TkwDXFEntity* source) override;
    std::string EntName() const override;
    std::string Value() const override { return FValue; }
    void SetValue(std::string_view value) override { FValue = value; }

    int32_t IntVal() const { return FIntVal; }
    void SetIntVal(int32_t value) { FIntVal = value; }

private:
    // Independent of FValue: setting one does not convert or update the other.
    int32_t FIntVal = 0;
    std::string FValue;
};

}  // namespace ravlin
