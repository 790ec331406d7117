#pragma once
// The XML attributes a dimension and a leader have alike, as fields of their tables: the
// dimension style, the arrow kind and size, and the style's overrides. Only the two tables' sources
// include it.
#include <cstdint>
#include <string_view>

#include "CAD/model/DimStyleOverrides.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

template <class TOwner>
void PutXmlDimStyle(const TOwner* owner, TkwData& value) {
    if (const TkwDXFEntity* style = owner->GetDimStyle()) value.SetValueAsStr(style->Name());
}

// A style read keeps the arrow kind (the owner's variable Arrow) and size read before it.
template <auto Overrides, TkwDimNameVal Arrow, class TOwner>
TkwXmlTaken TakeXmlDimStyle(TOwner* owner, TkwData& value) {
    TkwDXFEntity* style = TkwDimStyleOverrides::StyleOfXML(owner->Converter(), value);
    if (!style) return TkwXmlTaken::Yes;
    TkwDXFDimensionStyle* p = owner->Properties();
    const int32_t kind = owner->ArrowType();
    const double size = p->ArrowSize();
    const TkwDimNameVals marked = p->PropertiesInit();
    (owner->*Overrides).SetStyle(style);
    if (marked.Contains(Arrow)) owner->SetArrowType(uint8_t(kind));
    if (marked.Contains(vnDIMASZ)) p->SetArrowSize(size);
    return TkwXmlTaken::Yes;
}

// The arrow kind and size read through the override object, which reading makes on first use.
template <class TOwner>
void PutXmlArrowType(const TOwner* owner, TkwData& value) {
    value.SetValueAsInt(const_cast<TOwner*>(owner)->ArrowType());
}

template <class TOwner>
void PutXmlArrowSize(const TOwner* owner, TkwData& value) {
    value.SetValueAsDouble(const_cast<TOwner*>(owner)->ArrowSize());
}

// A kind out of range, or the one the owner has, changes nothing.
template <class TOwner>
TkwXmlTaken TakeXmlArrowType(TOwner* owner, TkwData& value) {
    const int32_t kind = value.ValueAsInt();
    if (kind >= -1 && kind <= 20 && kind != owner->ArrowType()) owner->SetArrowType(uint8_t(kind));
    return TkwXmlTaken::Yes;
}

template <class TOwner>
TkwXmlTaken TakeXmlArrowSize(TOwner* owner, TkwData& value) {
    owner->SetArrowSize(value.ValueAsDouble());
    return TkwXmlTaken::Yes;
}

// The style field (written when the owner has a style, or always) and the arrow fields.
template <auto Overrides, TkwDimNameVal Arrow, class TOwner>
TkwXmlField XmlDimStyleField(TOwner* owner, bool present) {
    return XmlIfPresent(
        {kIdDimStyle,
         XmlProperty<&PutXmlDimStyle<TOwner>, &TakeXmlDimStyle<Overrides, Arrow, TOwner>>(owner)},
        present);
}

template <auto Overrides, class TOwner>
void SaveXmlOverrides(TOwner* owner, TkwNode* node, std::string_view name, TkwXMLModes mode) {
    (owner->*Overrides).SaveOverridesToXML(node, name, mode);
}

template <auto Overrides, class TOwner>
void LoadXmlOverrides(TOwner* owner, TkwNodeSample* child, IkwResultNode* result) {
    (owner->*Overrides).LoadOverridesFromXML(*owner, child, result);
}

// The overrides of the owner's style, in their own child element.
template <auto Overrides, class TOwner>
TkwXmlField XmlDimOverridesField(TOwner* owner) {
    return {kIdProperties,
            XmlChildren<&SaveXmlOverrides<Overrides, TOwner>, &LoadXmlOverrides<Overrides, TOwner>>(
                owner)};
}

template <class TOwner>
TkwXmlField XmlArrowTypeField(TOwner* owner) {
    return {kIdArrowType, XmlProperty<&PutXmlArrowType<TOwner>, &TakeXmlArrowType<TOwner>>(owner)};
}

template <class TOwner>
TkwXmlField XmlArrowSizeField(TOwner* owner) {
    return {kIdArrowSize, XmlProperty<&PutXmlArrowSize<TOwner>, &TakeXmlArrowSize<TOwner>>(owner)};
}

}  // namespace ravlin
