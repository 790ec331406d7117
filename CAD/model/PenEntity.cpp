/*
 * Stores the line-type scale and line-type reference of drawn entities, picks the dash pattern
 * they draw with, and carries the flags of table records. A line type arrives either directly or
 * as a deferred link: ResolveReferences turns the link into an item, and AfterLoad falls back to
 * BYLAYER only when neither is present. Lines reads that item, and the layer after it, anew on
 * each call.
 */
#include "CAD/model/PenEntity.h"

#include <cmath>

#include "CAD/base/Constants.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EffectiveProperties.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LinkObject.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFPenEntity, TkwDXFObjectEntityColor, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFObjectEntityLineType, TkwDXFPenEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFPenTableItem, TkwDXFOwneredItem, {})

namespace {}

std::array<TkwXmlField, 1> TkwDXFPenEntity::XmlFields() {
    return {{XmlUnlessDefault(
        {kIdLineTypeScale,
         XmlProperty<&TkwDXFPenEntity::LineTypeScale, &TkwDXFPenEntity::SetLineTypeScale>(this)},
        LineTypeScale() == 1.0)}};
}

int32_t TkwDXFPenEntity::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFObjectEntityColor::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFPenEntity::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                          IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFObjectEntityColor::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFPenEntity::SetLineTypeScale(double value) {
    const double scale = std::fabs(value);
    // The record is created only for a scale other than 1.0. Once it exists, 1.0 has to be written
    // too, or an older value would stay: -2.5 stores 2.5, and a following 1.0 replaces it.
    if (scale != 1.0 || FRareProps) MakeRareProps().LineTypeScale = scale;
}

bool TkwDXFPenEntity::IsOnePixelOptimisationValid() const {
    const TkwLines* lines = Lines();
    // No pattern at all counts as continuous.
    return !lines || lines->IsSolid();
}

void TkwDXFPenEntity::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFObjectEntityColor::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFPenEntity*>(source))
        SetLineTypeScale(s->LineTypeScale());
}

// ---------------------------------------------------------------------------------------------

TkwLines* TkwDXFObjectEntityLineType::Lines() const {
    const TkwDXFEntity* lineType = LineType();
    // A BYLAYER type defers to the layer just as a missing one does; with no layer either, the
    // continuous default is used. A named type or a layer answers with its own Lines, even when
    // that is null.
    if (lineType && !TableEntryHasName(lineType, "BYLAYER")) return lineType->Lines();
    if (const TkwDXFEntity* layer = Layer()) return layer->Lines();
    return DefaultContinuousLines();
}

void TkwDXFObjectEntityLineType::BeforeFree() {
    TkwDXFPenEntity::BeforeFree();
    FLineTypeItem.Release();
}

void TkwDXFObjectEntityLineType::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenEntity::AfterLoad(converter);
    // A link still waiting counts as a line type, so BYLAYER must not replace it before
    // ResolveReferences has looked it up.
    if (LineType() || FLineTypeItem.Link() || !converter) return;
    if (TkwDXFEntity* type = LoadedLineType(converter)) SetLineType(type);
}

TkwDXFEntity* TkwDXFObjectEntityLineType::LoadedLineType(TkwDXFConverter* converter) {
    // Looked up only: a table without BYLAYER leaves the entity without a line type.
    TkwDXFEntity* types = converter ? converter->LineTypesSection() : nullptr;
    return types ? types->FindEntByName("BYLAYER") : nullptr;
}

void TkwDXFObjectEntityLineType::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFPenEntity::ResolveReferences(converter);
    TkwLinkObject* link = FLineTypeItem.Link();
    if (!link) return;
    TkwDXFEntity* types = converter ? converter->LineTypesSection() : nullptr;
    // Without a converter or a table the link is asked with null, and its answer still replaces
    // the item.
    FLineTypeItem.SetItem(link->GetObject(types));
}

void TkwDXFObjectEntityLineType::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFObjectEntityLineType*>(source);
    if (s && s != this) SetLineType(s->LineType());
}

// ---------------------------------------------------------------------------------------------

void TkwDXFPenTableItem::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFPenTableItem*>(source)) FFlags = s->FFlags;
}

}  // namespace ravlin
