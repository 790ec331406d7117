#pragma once
// The first entity classes with data: handle, database, layer, flags and pen style; the colour
// and hyperlink of most graphic entities; and the end-of-sequence marker.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CAD/model/Entity.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

// Makes the group of generated sub-entities; the group unit installs it when the library starts.
using TkwGroupFactory = TkwOwned<> (*)();
void SetGeneratedGroupFactory(TkwGroupFactory factory);

class TkwDXFObjectEntity : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagInvisible = 0x80;
    static constexpr int32_t FlagXrefLink = 0x10;
    static constexpr uint16_t EndCapMask = 0x0F00;
    static constexpr uint16_t JoinMask = 0xF000;

    TkwDXFObjectEntity() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    bool NeedsHandle() const override { return true; }
    TkwDXFConverter* Converter() const override;
    void FreeGeneratedGroup() override;
    int32_t BuildGeneratedGroup() override;
    TkwDXFEntity* GeneratedGroup() const override { return Group(); }
    uint8_t GetInternalFlags() const override { return FInternalFlags; }
    void SetInternalFlags(uint8_t value) override { FInternalFlags = value; }
    uint64_t Handle() const override { return FHandle; }
    void SetHandle(uint64_t value) override { FHandle = value; }
    TkwDXFEntity* Layer() const override { return FLayerItem.Item(); }
    void SetLayer(TkwDXFEntity* value) override { FLayerItem.SetItem(value); }
    int32_t GetEndCapStyle() const override { return (FPenStyle << 8) & EndCapMask; }
    void SetEndCapStyle(int32_t value) override;
    int32_t GetJoinStyle() const override { return (FPenStyle << 8) & JoinMask; }
    void SetJoinStyle(int32_t value) override;
    int32_t Flags() const override { return FFlag; }
    void SetFlags(int32_t value) override { FFlag = value; }
    bool Visibility() const override { return (FFlag & FlagInvisible) == 0; }
    // Changes only the invisible bit.
    void SetVisibility(bool value) override;
    bool GetXrefLinkFlag() const { return (FFlag & FlagXrefLink) != 0; }
    // Changes only the xref-link bit.
    void SetXrefLinkFlag(bool value);
    void BeforeFree() override;
    void ReleaseItems() override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AttachConverter(TkwDXFConverter* converter) override;
    void SetOwner(TkwDXFEntity* owner) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // Fills the generated group from the own children; true when it is then not empty.
    virtual bool FillGeneratedGroup();

    // The layer holder, for readers that store a deferred link in it.
    TkwTableItem& LayerItem() { return FLayerItem; }

protected:
    // What few entities have, apart, so that the others carry no room for it.
    struct TkwRareProps {
        TkwOwned<> Group;  // the generated group
        std::string ColorBook;
        std::string HyperLink;
        // Of pen entities and pen lines: seldom other than these.
        double LineTypeScale = 1.0;
        double ZThick = 0.0;
        // A pen line's weight when its code cannot say it, and its extrusion when not +Z.
        double LineWeight = fLineWeightByLayer;
        std::optional<TFPoint> Extrusion;
    };
    const TkwRareProps* RareProps() const { return FRareProps.get(); }
    TkwRareProps& MakeRareProps();
    TkwDXFEntity* Group() const { return FRareProps ? FRareProps->Group.get() : nullptr; }

    // Small fields first and last: they fill the root's last word and leave room at the end
    // for the colour that most descendants add.
    int32_t FFlag = 0;
    TkwDXFConverter* FConverter = nullptr;
    std::unique_ptr<TkwRareProps> FRareProps;
    uint64_t FHandle = 0;
    TkwTableItem FLayerItem;
    // The end cap and join bits (the high byte of the pen style) alone.
    uint8_t FPenStyle = 0;
    uint8_t FInternalFlags = 0;
    // A pen line's weight in the byte left over here (see TkwDXFPenLine).
    uint8_t FLineWeightCode = 0;
};

class TkwDXFObjectEntityColor : public TkwDXFObjectEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFObjectEntityColor() = default;

    TkwColorCAD ColorCAD() const override;
    uint32_t Color() const override;
    void SetColorCAD(const TkwColorCAD& value) override;
    std::string GetHyperLinkValue() const override;
    void SetHyperLinkValue(std::string_view value) override;
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    void AssignEntity(const TkwDXFEntity* source) override;

private:
    // The colour by layer until set; its book name, when it has one, among the rare properties.
    TkwActiveColor FColorActive = acIndexColor;
    uint32_t FColorValue = 256;
};

class TkwDXFSeqend : public TkwDXFObjectEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ceSeqEnd; }
};

}  // namespace ravlin
