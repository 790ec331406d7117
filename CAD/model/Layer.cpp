/*
 * Keeps a layer's name, colour, line type and flags consistent while they are set, read from a
 * drawing, copied or exchanged as XML. ResolveReferences swaps a deferred line-type link for the
 * entry in the drawing's table, and AfterLoad normalises what was read; Lines() falls back to the
 * continuous pattern when no line type results. Frozen, locked and reference states are bits of
 * FFlags, while visibility and plotting are fields of their own.
 */
#include "CAD/model/Layer.h"

#include <atomic>

#include "CAD/base/Constants.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlDocument.h"
#include "CAD/base/XmlIds.h"
#include "CAD/base/XmlValues.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LineType.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFLayer, TkwDXFCustomColor, {})

namespace {

// The layer of the constraint objects is kept frozen.
constexpr std::string_view kConstraintsLayer = "*ADSK_CONSTRAINTS";

// Shared by all threads; relaxed access is enough because the flag guards no other data.
std::atomic<bool> gLayerNameCheck{true};

}  // namespace

void RegisterLineTypeAndLayerClasses() {
    RegisterModelClass<TkwDXFLineType>();
    RegisterModelClass<TkwDXFLayer>();
}

bool LayerNameCheckDefault() {
    return gLayerNameCheck.load(std::memory_order_relaxed);
}

void SetLayerNameCheckDefault(bool value) {
    gLayerNameCheck.store(value, std::memory_order_relaxed);
}

// The check default is copied here, so changing it later affects only layers made afterwards.
TkwDXFLayer::TkwDXFLayer() : FIsCheckName(LayerNameCheckDefault()) {
    FColor = {acIndexColor, 7, {}};
}

TkwDXFLayer* TkwDXFLayer::MainDrawingLayer() const {
    const TkwDXFConverter* conv = Converter();
    if (!conv || !conv->OwnerConverter || !conv->ContainerXref) return nullptr;
    const TkwDXFEntity* block = conv->ContainerXref->Owner();
    if (!block || block->Name().empty()) return nullptr;
    // The climb starts at the direct owner: for C referenced by B, itself referenced by A, root
    // begins at B and one step reaches A.
    const TkwDXFConverter* root = conv->OwnerConverter;
    // Nested references: at most as deep as a drawing can nest, and never round in a circle.
    for (int depth = 0; root->OwnerConverter && root->OwnerConverter != conv && depth < 64; ++depth)
        root = root->OwnerConverter;
    const TkwDXFEntity* layers = root->LayersSection();
    if (!layers) return nullptr;
    // Layer "0" of a reference is the top-level drawing's own layer "0".
    const std::string name = Name() == "0" ? Name() : block->Name() + "|" + Name();
    // Layer "Walls" under a block "Site" is looked up as "Site|Walls". An entry that is not a
    // layer gives null.
    return dynamic_cast<TkwDXFLayer*>(layers->FindEntByName(name));
}

TkwLines* TkwDXFLayer::Lines() const {
    if (const TkwDXFEntity* lineType = LineType()) return lineType->Lines();
    return DefaultContinuousLines();
}

void TkwDXFLayer::SetName(std::string_view value) {
    // Checked before the base stores anything, so a refused name leaves the old one in place.
    if (FIsCheckName && !IsValidNameEx(value, "*|")) throw EkwIncorrectNameLayer();
    TkwDXFCustomColor::SetName(value);
    if (value == kConstraintsLayer) SetFrozen(true);
}

bool TkwDXFLayer::IsPlotting() const {
    return FIsPlotting && UpperCaseAscii(Name()) != "DEFPOINTS";
}

// In a table, a count of 1 means unused and 2 means used; outside a table a single reference
// already counts as use.
bool TkwDXFLayer::Used() const {
    // The owning table counts one reference of its own.
    return FNamedItem.RefCount() > (FNamedItem.Owner() ? 1 : 0);
}

void TkwDXFLayer::ReleaseItems() {
    TkwDXFCustomColor::ReleaseItems();
    FLineTypeItem.Release();
}

void TkwDXFLayer::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFCustomColor::AfterLoad(converter);
    // A negative colour number is how a drawing stores a layer switched off.
    if (FColor.Active == acIndexColor && int32_t(FColor.Color) < 0) {
        // Unsigned subtraction wraps by definition: 0xFFFFFFF9, read as -7, becomes 7.
        FColor.Color = 0u - FColor.Color;
        FVisible = false;
    }
    if (const TkwDXFEntity* lineType = LineType()) {
        const std::string name = UpperCaseAscii(lineType->Name());
        // A layer is what "by layer" resolves to, so it needs a concrete line type. If CONTINUOUS
        // cannot be found the item becomes null, and Lines() still answers the continuous pattern.
        if (name == "BYLAYER" || name == "BYBLOCK") {
            TkwDXFEntity* types = converter ? converter->LineTypesSection() : nullptr;
            SetLineType(types ? dynamic_cast<TkwDXFLineType*>(types->FindEntByName("CONTINUOUS"))
                              : nullptr);
        }
    }
    // Flags stored after the name can overwrite the freeze made in SetName, so it is applied again
    // here.
    if (Name() == kConstraintsLayer) SetFrozen(true);
}

void TkwDXFLayer::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFCustomColor::ResolveReferences(converter);
    TkwLinkObject* link = FLineTypeItem.Link();
    if (!link) return;
    TkwDXFEntity* types = converter ? converter->LineTypesSection() : nullptr;
    // Only a line type: a layer entry in a damaged line-type table may carry its own name and
    // would then hold itself, and never be freed.
    FLineTypeItem.SetItem(dynamic_cast<TkwDXFLineType*>(link->GetObject(types)));
}

void TkwDXFLayer::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomColor::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFLayer*>(source);
    if (!s || s == this) return;
    SetLineType(s->LineType());
    FVisible = s->FVisible;
    // Read through the getter, so a copy of a DEFPOINTS layer stays unplotted even under another
    // name.
    FIsPlotting = s->IsPlotting();
}

// Saving and loading share this table, so an entry added here serves both. The entries point into
// this layer and must not outlive it.
std::array<TkwXmlField, 6> TkwDXFLayer::XmlFields() {
    return {
        {{kIdVisible, &FVisible},
         {kIdLocked, XmlProperty<&TkwDXFLayer::Locked, &TkwDXFLayer::SetLocked>(this)},
         {kIdFrozen, XmlProperty<&TkwDXFLayer::Frozen, &TkwDXFLayer::SetFrozen>(this)},
         {kIdFrozenByNewViewPort,
          XmlProperty<&TkwDXFLayer::IsFrozenByNewViewPort, &TkwDXFLayer::SetIsFrozenByNewViewPort>(
              this)},
         {kIdXrefLink, XmlProperty<&TkwDXFLayer::XrefLink, &TkwDXFLayer::SetXrefLink>(this)},
         {kIdIsPlotting,
          XmlProperty<&TkwDXFLayer::IsPlotting, &TkwDXFLayer::SetIsPlotting>(this)}}};
}

int32_t TkwDXFLayer::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFCustomColor::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFLayer::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    TkwNode* resultNode = result ? result->GetResultNode() : nullptr;
    if (id.Id == kIdName) {
        int32_t r = 0;
        try {
            // The name setter may throw; the exception is turned into an XML error and result 1
            // here.
            r = TkwDXFCustomColor::LoadXMLAttribute(id, node, result, isChild);
        } catch (const EkwIncorrectNameLayer&) {
            AddXMLError(this, resultNode, 0, kIdName, node);
            return 1;
        }
        TkwData* value = node ? node->GetValueData() : nullptr;
        // Applies even when FIsCheckName is off, unlike the check in SetName.
        if (r == 0 && value && !IsValidName(value->ValueAsStr())) {
            AddXMLError(this, resultNode, 0, kIdName, node);
            return 1;
        }
        return r;
    }
    const int32_t r = TkwDXFCustomColor::LoadXMLAttribute(id, node, result, isChild);
    // Only -1 from the base passes the attribute on to the layer's own fields; any other result is
    // final.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

}  // namespace ravlin
