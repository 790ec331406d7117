#include "CAD/model/ObjectEntity.h"

#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LinkObject.h"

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

int32_t TkwDXFObjectEntity::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFEntity::SaveToXMLNode(node, mode);
    if (!node) return 0;
    if (mode.Contains(xmCallHelp)) {
        node->AddAttribNV(XMLIdItems[4].Name, {});
    } else if (const TkwDXFEntity* layer = Layer()) {
        std::string name = layer->Name();
        if (mode.Contains(xmlGetDefaultValue) || name != "0")
            node->AddAttribNV(XMLIdItems[4].Name, {})->ValueData()->SetValueAsStr(name);
    }
    return 0;
}

int32_t TkwDXFObjectEntity::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                             IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFEntity::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1 || id.Id != 4) return r;
    TkwData* value = node ? node->GetValueData() : nullptr;
    TkwDXFConverter* conv = Converter();
    if (conv && value) {
        TkwDXFEntity* layer = conv->LayerFromXMLValue(value->ValueAsStr());
        if (layer)
            SetLayer(layer);
        else
            AddXMLError(this, result ? result->GetResultNode() : nullptr, 0, 4, node);
    }
    return 0;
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
    if (group->Count() > 0) return true;
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (child && child->EntType() != ceEntity &&
            (child->Handle() != 0 || !child->NeedsHandle()))
            group->AddEntity(child);
    }
    return group->Count() > 0;
}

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
        if (link->LinkType() == lodtName)
            layer = converter ? converter->LayerByName(link->Name()) : nullptr;
        else
            layer = layers ? layers->FindEntByName("0") : nullptr;
    }
    FLayerItem.SetItem(layer);
}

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

int32_t TkwDXFObjectEntityColor::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFObjectEntity::SaveToXMLNode(node, mode);
    if (!node) return 0;
    bool help = mode.Contains(xmCallHelp);
    const TkwColorCAD color = TkwDXFObjectEntityColor::ColorCAD();
    if (help || mode.Contains(xmlGetDefaultValue) || !IsEqualColorCAD(color, ByLayerColorCAD())) {
        TkwNodeAttrib* a = node->AddAttribNV(XMLIdItems[9].Name, {});
        if (!help) a->ValueData()->SetValueAsColorCAD(color);
    }
    return 0;
}

int32_t TkwDXFObjectEntityColor::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                                  IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFObjectEntity::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1 || id.Id != 9) return r;
    TkwData* value = node ? node->GetValueData() : nullptr;
    if (!value) return -1;
    TkwDXFObjectEntityColor::SetColorCAD(value->ValueAsColorCAD());
    return 0;
}

void TkwDXFObjectEntityColor::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFObjectEntity::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFObjectEntityColor*>(source); s && s != this)
        TkwDXFObjectEntityColor::SetColorCAD(s->TkwDXFObjectEntityColor::ColorCAD());
}

}  // namespace ravlin
