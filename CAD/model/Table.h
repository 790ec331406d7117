#pragma once
// Named containers: symbol tables, dictionaries and sections. A table keeps its children in a
// name index (case-insensitive, duplicates accepted) and its own name in a named item, so
// renaming a table re-indexes it in its owner.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CAD/model/Group.h"
#include "CAD/model/NameIndex.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFTable : public TkwDXFGroup {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFTable();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    int32_t AddToNameIndex(TkwDXFEntity* entity) override;
    int32_t RemoveFromNameIndex(TkwDXFEntity* entity) override;
    bool Complex() const override { return true; }
    // Final: the database's drop looks for tables only among objects that answer one.
    TkwOwneredItem* GetOwneredItem() final { return &FNamedItem; }
    std::string Name() const override { return FNamedItem.Name(); }
    void SetName(std::string_view value) override { FNamedItem.SetName(value); }
    TkwDXFEntity* Owner() const override { return FNamedItem.Owner(); }
    void SetOwner(TkwDXFEntity* owner) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void ChildListNotify(TkwDXFEntity* entity, TListNotification action) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void Clear(bool doFree) override;
    TkwDXFEntity* FindEntByName(std::string_view name) const override;
    std::string EntName() const override;

    int32_t NameIndexCount() const { return FNameIndex ? FNameIndex->Count() : 0; }
    uint64_t NameIndexStamp() const { return FNameIndex ? FNameIndex->Stamp() : 0; }

protected:
    TkwNamedItem FNamedItem;
    std::optional<TkwNameIndex> FNameIndex;  // none once the items are released
};

// A dictionary of the OBJECTS section; descendants with a value override Value.
class TkwDXFDictionary : public TkwDXFTable {
    KW_DECLARE_OBJECT_CLASS()
public:
    virtual std::string Value() const { return {}; }
    virtual void SetValue(std::string_view) {}
};

}  // namespace ravlin
