#pragma once
// The LAYER table record: the state every entity on a layer inherits (visibility, freezing,
// locking, plotting, colour, line weight and line type).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "CAD/model/ColorTableEntries.h"
#include "CAD/model/ReferenceHolders.h"
#include "platform/core/Exception.h"

namespace ravlin {

struct TkwXmlField;

class EkwIncorrectNameLayer : public platform::Exception {
public:
    EkwIncorrectNameLayer() : platform::Exception("Incorrect Layer Name") {}
};

// Makes line types and layers known to the entity-class registry under their class names, so
// the database makes its LTYPE and LAYER entries by name. The library runs it when it starts.
void RegisterLineTypeAndLayerClasses();

// Whether new layers check the names they are given; on by default.
bool LayerNameCheckDefault();
void SetLayerNameCheckDefault(bool value);

// No class derives from a layer, so an exact type check finds one (see AsLayer below).
class TkwDXFLayer final : public TkwDXFCustomColor {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagFrozen = 1;
    static constexpr int32_t FlagFrozenByNewViewPort = 2;
    static constexpr int32_t FlagLocked = 4;
    static constexpr int32_t FlagXrefLink = 16 | 32;

    TkwDXFLayer();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 6> XmlFields();
    // The line type's pattern, the shared continuous one without a line type.
    TkwLines* Lines() const override;
    TkwDXFEntity* LineType() const override { return FLineTypeItem.Item(); }
    void SetLineType(TkwDXFEntity* value) override { FLineTypeItem.SetItem(value); }
    double LineWeight() const override { return FLineWeight; }
    void SetLineWeight(double value) override { FLineWeight = value; }
    bool Visible() const override { return FVisible; }
    void SetVisible(bool value) override { FVisible = value; }
    // Raises EkwIncorrectNameLayer for a name the check refuses; the name then stays.
    void SetName(std::string_view value) override;
    // Lets the line type go.
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // For a layer of a drawing loaded as an external reference: the top-level drawing's layer
    // named after the block holding the reference, "|" and this layer's name; null otherwise or
    // when the top-level drawing has no such layer.
    TkwDXFLayer* MainDrawingLayer() const;

    bool Frozen() const { return (FFlags & FlagFrozen) != 0; }
    void SetFrozen(bool value) { SetFlagBits(FlagFrozen, value); }
    bool IsFrozenByNewViewPort() const { return (FFlags & FlagFrozenByNewViewPort) != 0; }
    void SetIsFrozenByNewViewPort(bool value) { SetFlagBits(FlagFrozenByNewViewPort, value); }
    bool Locked() const { return (FFlags & FlagLocked) != 0; }
    void SetLocked(bool value) { SetFlagBits(FlagLocked, value); }
    bool XrefLink() const { return (FFlags & 16) != 0; }
    void SetXrefLink(bool value) { SetFlagBits(FlagXrefLink, value); }
    bool IsFrozenByViewPort() const { return FFrozenByViewPort; }
    void SetIsFrozenByViewPort(bool value) { FFrozenByViewPort = value; }
    // DEFPOINTS, in any letter case, is never plotted.
    bool IsPlotting() const;
    void SetIsPlotting(bool value) { FIsPlotting = value; }
    bool IsCheckName() const { return FIsCheckName; }
    void SetIsCheckName(bool value) { FIsCheckName = value; }
    // Whether an entity (or another holder besides the table) refers to the layer.
    bool Used() const;

    // The line-type holder, for readers that store a deferred link in it.
    TkwTableItem& LineTypeItem() { return FLineTypeItem; }

private:
    void SetFlagBits(int32_t bits, bool value) {
        FFlags = value ? (FFlags | bits) : (FFlags & ~bits);
    }

    TkwTableItem FLineTypeItem;
    double FLineWeight = -3.0;
    bool FVisible = true;
    bool FIsPlotting = true;
    bool FFrozenByViewPort = false;
    bool FIsCheckName;
};

// The entity as a layer, or null: one comparison of types, where a cast would search the class
// tree (the drawing pass asks it of every entity's layer).
inline const TkwDXFLayer* AsLayer(const TkwDXFEntity* AEntity) {
    return AEntity && typeid(*AEntity) == typeid(TkwDXFLayer)
               ? static_cast<const TkwDXFLayer*>(AEntity)
               : nullptr;
}
inline TkwDXFLayer* AsLayer(TkwDXFEntity* AEntity) {
    return const_cast<TkwDXFLayer*>(AsLayer(static_cast<const TkwDXFEntity*>(AEntity)));
}

}  // namespace ravlin
