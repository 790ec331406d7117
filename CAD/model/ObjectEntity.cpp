/*
 * Holds the state that entities of the drawing database share: handle, converter, layer, flags and
 * pen style, and for many of them a colour and hyperlink. Setting an owner or resolving references
 * leads to AttachConverter, which moves the entity between converters and asks for a handle if
 * needed. XML saving and loading run the base class first, then the fields the class itself lists
 * in XmlFields. Seldom used values sit in a block that MakeRareProps creates on first need, so
 * readers must allow for its absence.
 */
#include "CAD/model/ObjectEntity.h"

#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LinkObject.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

namespace {
TkwGroupFactory gGroupFactory = nullptr;
}

void SetGeneratedGroupFactory(TkwGroupFactory factory) {
    gGroupFactory = factory;
}

KW_DEFINE_OBJECT_CLASS(TkwDXFObjectEntity, TkwDXFEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFObjectEntityColor, TkwDXFObjectEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFSeqend, TkwDXFObjectEntity, {})

namespace {

// Reads the layer without a null check, so it may run only for an entity that has one; XmlFields
// passes that condition to XmlIfPresent.
std::string ObjectEntityLayerName(const TkwDXFObjectEntity* e) {
    return e->Layer()->Name();
}

// A layer the drawing lacks is reported; the entity keeps its own.
TkwXmlTaken TakeObjectEntityLayer(TkwDXFObjectEntity* e, TkwData& value) {
    TkwDXFConverter* conv = e->Converter();
    if (!conv) return TkwXmlTaken::Yes;
    TkwDXFEntity* layer = conv->LayerFromXMLValue(value.ValueAsStr());
    if (!layer) return TkwXmlTaken::Noted;
    e->SetLayer(layer);
    return TkwXmlTaken::Yes;
}

// The qualified calls here and in the setter bypass virtual dispatch: the XML field works on the
// colour this class stores even when a descendant overrides ColorCAD or SetColorCAD.
TkwColorCAD ObjectEntityColor(const TkwDXFObjectEntityColor* e) {
    return e->TkwDXFObjectEntityColor::ColorCAD();
}

void SetObjectEntityColor(TkwDXFObjectEntityColor* e, TkwColorCAD color) {
    e->TkwDXFObjectEntityColor::SetColorCAD(color);
}

}  // namespace

std::array<TkwXmlField, 1> TkwDXFObjectEntity::XmlFields() {
    const TkwDXFEntity* layer = Layer();
    // The default test is evaluated even without a layer, hence its own null check; a layer named
    // "0" counts as the default.
    return {{XmlIfPresent(
        XmlUnlessDefault(
            {kIdLayer, XmlProperty<&ObjectEntityLayerName, &TakeObjectEntityLayer>(this)},
            layer && layer->Name() == "0"),
        layer != nullptr)}};
}

int32_t TkwDXFObjectEntity::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFEntity::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFObjectEntity::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                             IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFEntity::LoadXMLAttribute(id, node, result, isChild);
    // Any result but -1 from the base class is final; this class's own fields are tried only after
    // -1.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

TkwDXFConverter* TkwDXFObjectEntity::Converter() const {
    return FConverter ? FConverter : TkwDXFEntity::Converter();
}

void TkwDXFObjectEntity::FreeGeneratedGroup() {
    if (!Group()) return;
    // Empty the group first: it frees its entities only when this class owns them.
    FRareProps->Group->Clear(OwnsGeneratedEntities());
    FRareProps->Group.reset();
}

TkwDXFObjectEntity::TkwRareProps& TkwDXFObjectEntity::MakeRareProps() {
    if (!FRareProps) FRareProps = std::make_unique<TkwRareProps>();
    return *FRareProps;
}

// The old group is dropped before the factory is tested, so without a factory the entity ends with
// no group rather than a stale one. Returns 1 only when the new group holds something; an empty
// group stays attached all the same.
int32_t TkwDXFObjectEntity::BuildGeneratedGroup() {
    if (!UsesGeneratedGroup()) return 0;
    FreeGeneratedGroup();
    if (!gGroupFactory) return 0;
    MakeRareProps().Group = gGroupFactory();
    return FillGeneratedGroup() ? 1 : 0;
}

bool TkwDXFObjectEntity::FillGeneratedGroup() {
    TkwDXFEntity* group = Group();
    if (!group) return false;
    // A group that already has content is left alone, so calling this again adds no child twice.
    if (group->Count() > 0) return true;
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (child && child->EntType() != ceEntity &&
            (child->Handle() != 0 || !child->NeedsHandle()))
            group->AddEntity(child);
    }
    return group->Count() > 0;
}

// FPenStyle keeps only the high byte of the 16-bit style, so it is shifted up, masked and shifted
// down again. With 0x21 stored and value 0x0300, 0x2100 is masked to 0x2000, gains 0x0300, and
// 0x23 is stored: the join digit 2 is untouched.
void TkwDXFObjectEntity::SetEndCapStyle(int32_t value) {
    FPenStyle = static_cast<uint8_t>(((FPenStyle << 8 & ~EndCapMask) | (value & EndCapMask)) >> 8);
}

void TkwDXFObjectEntity::SetJoinStyle(int32_t value) {
    FPenStyle = static_cast<uint8_t>(((FPenStyle << 8 & ~JoinMask) | (value & JoinMask)) >> 8);
}

void TkwDXFObjectEntity::SetVisibility(bool value) {
    FFlag = value ? (FFlag & ~FlagInvisible) : (FFlag | FlagInvisible);
}

void TkwDXFObjectEntity::SetXrefLinkFlag(bool value) {
    FFlag = value ? (FFlag | FlagXrefLink) : (FFlag & ~FlagXrefLink);
}

void TkwDXFObjectEntity::BeforeFree() {
    TkwDXFEntity::BeforeFree();
    FLayerItem.Release();
}

void TkwDXFObjectEntity::ReleaseItems() {
    TkwDXFEntity::ReleaseItems();
    // The layer holder lives inside the object: nothing is left to free.
}

void TkwDXFObjectEntity::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFEntity::ResolveReferences(converter);
    AttachConverter(converter);
    TkwLinkObject* link = FLayerItem.Link();
    if (!link) return;
    TkwDXFEntity* layers = converter ? converter->LayersSection() : nullptr;
    TkwDXFEntity* layer = link->GetObject(layers);
    if (!layer) {
        // A link by name gets a second chance through the converter's LayerByName; any other kind
        // falls back to layer "0". Without a converter both give null.
        if (link->LinkType() == lodtName)
            layer = converter ? converter->LayerByName(link->Name()) : nullptr;
        else
            layer = layers ? layers->FindEntByName("0") : nullptr;
    }
    FLayerItem.SetItem(layer);
}

// Leaves the old converter completely before joining the new one. The early return matters because
// SetOwner and ResolveReferences both come here: without it a second call with the same converter
// would disown and adopt the entity again. An entity that has a handle keeps it; only one with
// handle 0 is queued.
void TkwDXFObjectEntity::AttachConverter(TkwDXFConverter* converter) {
    if (converter == FConverter) return;
    if (FConverter) {
        FConverter->ForgetGeneratedHandle(this);
        FConverter->Disown(this);
    }
    FConverter = converter;
    if (converter) converter->AdoptAttached(this);
    if (converter && NeedsHandle() && FHandle == 0) converter->QueueGeneratedHandle(this);
}

void TkwDXFObjectEntity::SetOwner(TkwDXFEntity* owner) {
    TkwDXFConverter* conv = owner ? owner->Converter() : nullptr;
    TkwDXFEntity::SetOwner(owner);
    AttachConverter(conv);
}

void TkwDXFObjectEntity::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFObjectEntity*>(source);
    // From a source of another class only the base part is copied. The handle, converter and
    // generated group are not copied here: they belong to each entity alone.
    if (!s || s == this) return;
    FInternalFlags = s->FInternalFlags;
    SetLayer(s->Layer());
    FFlag = s->FFlag;
    FPenStyle = s->FPenStyle;
}

// ---------------------------------------------------------------------------------------------

TkwColorCAD TkwDXFObjectEntityColor::ColorCAD() const {
    TkwColorCAD color{FColorActive, FColorValue, {}};
    if (FRareProps) color.AlbumString = FRareProps->ColorBook;
    return color;
}

void TkwDXFObjectEntityColor::SetColorCAD(const TkwColorCAD& value) {
    FColorActive = value.Active;
    FColorValue = value.Color;
    // Only a non-empty book name creates the rare block; an empty one clears what is there and
    // allocates nothing.
    if (!value.AlbumString.empty())
        MakeRareProps().ColorBook = value.AlbumString;
    else if (FRareProps)
        FRareProps->ColorBook.clear();
}

std::string TkwDXFObjectEntityColor::GetHyperLinkValue() const {
    return FRareProps ? FRareProps->HyperLink : std::string();
}

void TkwDXFObjectEntityColor::SetHyperLinkValue(std::string_view value) {
    if (!value.empty())
        MakeRareProps().HyperLink = value;
    else if (FRareProps)
        FRareProps->HyperLink.clear();
}

std::array<TkwXmlField, 1> TkwDXFObjectEntityColor::XmlFields() {
    return {{XmlUnlessDefault(
        {kIdColor, XmlProperty<&ObjectEntityColor, &SetObjectEntityColor>(this)},
        IsEqualColorCAD(TkwDXFObjectEntityColor::ColorCAD(), ByLayerColorCAD()))}};
}

int32_t TkwDXFObjectEntityColor::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFObjectEntity::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFObjectEntityColor::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                                  IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFObjectEntity::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFObjectEntityColor::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFObjectEntity::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFObjectEntityColor*>(source); s && s != this)
        TkwDXFObjectEntityColor::SetColorCAD(s->TkwDXFObjectEntityColor::ColorCAD());
}

}  // namespace ravlin
