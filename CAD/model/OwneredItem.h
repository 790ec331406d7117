#pragma once
// Base of named table records and non-graphic objects: a handle, and a name and owner kept in
// the entry's own named item, whose count is what reference holders count.
#include <array>
#include <cstdint>
#include <string>

#include "CAD/model/Entity.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFOwneredItem : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFOwneredItem() : FNamedItem(this) {}

    std::string GetStrValue() const override { return Name(); }
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    bool NeedsHandle() const override { return true; }
    TkwOwneredItem* GetOwneredItem() override { return &FNamedItem; }
    uint64_t Handle() const override { return FHandle; }
    void SetHandle(uint64_t value) override { FHandle = value; }
    std::string Name() const override { return FNamedItem.Name(); }
    void SetName(std::string_view value) override { FNamedItem.SetName(value); }
    TkwDXFEntity* Owner() const override { return FNamedItem.Owner(); }
    void SetOwner(TkwDXFEntity* owner) override { FNamedItem.SetOwner(owner); }
    void BeforeFree() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The name; the class's default name while it has none.
    std::string EntName() const override;

    const TkwNamedItem& NamedItem() const { return FNamedItem; }

protected:
    uint64_t FHandle = 0;
    TkwNamedItem FNamedItem;
};

}  // namespace ravlin
