#pragma once
// The thin layers between the data-holding bases and the concrete entities and table records:
// a line-type scale, a counted line-type reference with the rule that picks the dash pattern,
// and the standard flags word of table records.
#include <array>
#include <cstdint>

#include "CAD/model/ObjectEntity.h"
#include "CAD/model/OwneredItem.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFPenEntity : public TkwDXFObjectEntityColor {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFPenEntity() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    double LineTypeScale() const override { return FRareProps ? FRareProps->LineTypeScale : 1.0; }
    // A scale is a size: its sign carries nothing.
    void SetLineTypeScale(double value) override;
    // Only a continuous pattern may be drawn as a plain one-pixel line.
    bool IsOnePixelOptimisationValid() const override;
    void AssignEntity(const TkwDXFEntity* source) override;
};

class TkwDXFObjectEntityLineType : public TkwDXFPenEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFObjectEntityLineType() = default;

    bool HasPenLineType() const final { return true; }

    // The pattern drawn with: the own line type unless it is BYLAYER, else the layer's.
    TkwLines* Lines() const override;
    TkwDXFEntity* LineType() const override { return FLineTypeItem.Item(); }
    void SetLineType(TkwDXFEntity* value) override { FLineTypeItem.SetItem(value); }
    void BeforeFree() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // The line type that loading gives an entity without one: the table's BYLAYER, or none.
    static TkwDXFEntity* LoadedLineType(TkwDXFConverter* converter);

    // The line-type holder, for readers that store a deferred link in it.
    TkwTableItem& LineTypeItem() { return FLineTypeItem; }

protected:
    TkwTableItem FLineTypeItem;
};

class TkwDXFPenTableItem : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFPenTableItem() = default;

    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    void AssignEntity(const TkwDXFEntity* source) override;

protected:
    int32_t FFlags = 0;
};

}  // namespace ravlin
