/*
 * Keeps an entity's dimension style and its override object in step. A style may be set directly,
 * found through a link or taken by name, and goes through SetStyle or TakeStyle, which differ in
 * what happens to earlier overrides. Properties makes the override object on demand, and from then
 * on the text style is read through it. The owner is passed into the calls that make, move or drop
 * that object, since it is not stored here.
 */
#include "CAD/model/DimStyleOverrides.h"

#include <utility>

#include "CAD/base/ExtendedData.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"

namespace ravlin {

TkwDXFDimensionStyle* TkwDimStyleOverrides::Style() const {
    return dynamic_cast<TkwDXFDimensionStyle*>(FStyleItem.Item());
}

void TkwDimStyleOverrides::SetStyle(TkwDXFEntity* value) {
    FStyleItem.SetItem(value);
    if (FProperties) FProperties->RebaseOnStyle(Style());
}

void TkwDimStyleOverrides::TakeStyle(TkwDXFEntity* value) {
    FStyleItem.SetItem(value);
    if (!FProperties) return;
    // An override object made before any style was known has no owner style; it only gets one
    // here, so its values stay. One already based on a style is re-based.
    if (!FProperties->OwnerStyle())
        FProperties->SetOwnerStyle(Style());
    else
        FProperties->RebaseOnStyle(Style());
}

void TkwDimStyleOverrides::TakeDefaultStyle(TkwDXFConverter* converter) {
    // A pending link means the entity did name a style, so the default must not take its place
    // before ResolveReferences runs.
    if (!Style() && !StyleLink() && converter)
        TakeStyle(converter->DimensionStyleByName("STANDARD"));
}

void TkwDimStyleOverrides::ResolveReferences(TkwDXFConverter* converter) {
    if (FProperties) FProperties->ResolveReferences(converter);
    if (!converter) return;
    // A link that finds nothing leaves the present style as it is.
    if (TkwLinkObject* link = StyleLink())
        if (TkwDXFEntity* style = link->GetObject(converter->GetSection(csDimStyles)))
            TakeStyle(style);
}

TkwDXFDimensionStyle* TkwDimStyleOverrides::Properties(const TkwDXFEntity& owner) {
    // An existing object is returned without re-basing, which would forget its overrides.
    if (FProperties) return FProperties.Get();
    TkwDXFDimensionProperties* made =
        FProperties.Take(owner, owner.Converter(), MakeEntity<TkwDXFDimensionProperties>());
    made->RebaseOnStyle(Style());
    return made;
}

TkwDXFEntity* TkwDimStyleOverrides::TextStyle() const {
    if (FProperties) return FProperties->TextStyle();
    return Style() ? Style()->TextStyle() : nullptr;
}

void TkwDimStyleOverrides::Assign(const TkwDXFEntity& owner, const TkwDimStyleOverrides& source) {
    // The style goes first: setting it after the copy would re-base the object and lose the copied
    // overrides.
    SetStyle(source.Style());
    if (source.FProperties)
        Properties(owner)->AssignEntity(source.FProperties.Get());
    else
        DropOverrides(owner);
}

void TkwDimStyleOverrides::AttachConverter(const TkwDXFEntity& owner, TkwDXFConverter* converter) {
    FProperties.Attach(owner, converter);
    if (FProperties) FProperties->AttachConverter(converter);
}

void TkwDimStyleOverrides::DropOverrides(const TkwDXFEntity& owner) {
    FProperties.Drop(owner);
}

bool TkwDimStyleOverrides::WriteDStyleHeader(TkwCADExtendedData& data, std::string_view appID) {
    if (appID != "ACAD") return false;
    data.AddString(1001, "ACAD");
    data.AddString(1000, "DSTYLE");
    data.AddString(1002, "{");
    return true;
}

// Closes the brace of WriteDStyleHeader, so call it only after that returned true.
void TkwDimStyleOverrides::WriteDStyleFooter(TkwCADExtendedData& data) {
    data.AddString(1002, "}");
}

void TkwDimStyleOverrides::TakeCurrentStyle(TkwDXFConverter* converter) {
    if (!Style() && converter)
        SetStyle(converter->DimensionStyleByName(converter->HeadVarStruct().DimStyle));
}

TkwDXFEntity* TkwDimStyleOverrides::StyleOfXML(TkwDXFConverter* converter, TkwData& value) {
    const TkwDXFGroup* styles = converter ? converter->GetSection(csDimStyles) : nullptr;
    if (!styles) return nullptr;
    const std::string text = value.ValueAsStr();
    // "$2F" is looked up as a handle, "STANDARD" as a name.
    if (!text.empty() && text[0] == '$')
        return styles->FindEntByHandle(value.ValueAsHandle(), false, false);
    return styles->FindEntByName(text);
}

void TkwDimStyleOverrides::SaveOverridesToXML(TkwNode* node, std::string_view name,
                                              TkwXMLModes mode) const {
    if (mode.Contains(xmCallHelp)) {
        node->AddChildNV(name, {});
        return;
    }
    if (!FProperties) return;
    // Collected in a scratch node first, so that no empty child is added when nothing is
    // overridden. Only attributes are carried over.
    TkwNode child;
    FProperties->SaveOverridesToXML(&child, mode);
    if (child.AttributeNodesCount() == 0) return;
    TkwNode* props = node->AddChildNV(name, {});
    for (int32_t i = 0; i < child.AttributeNodesCount(); ++i) {
        const TkwNodeSample* a = child.GetAttributeNode(i);
        props->AddAttribNV(a->Name(), a->ValueAsStr());
    }
}

void TkwDimStyleOverrides::LoadOverridesFromXML(const TkwDXFEntity& owner, TkwNodeSample* node,
                                                IkwResultNode* result) {
    TkwDXFDimensionStyle* p = Properties(owner);
    // An object that has a style and already marks overrides is not re-based, so values read
    // earlier survive.
    if (!p->OwnerStyle() || p->PropertiesInit().Empty()) p->RebaseOnStyle(Style());
    p->FromXML(node, result);
}

}  // namespace ravlin
