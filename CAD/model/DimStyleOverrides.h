#pragma once
// The dimension style of an entity that draws with dimension variables (dimensions, leaders)
// and the entity's private override object on it. The override object is made on first use,
// lives in the entity's database once the entity joins one, and is based on the style so that
// every variable not overridden reads the style's value.
#include <memory>
#include <string_view>

#include "CAD/base/XmlDocument.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/OwnPart.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

class TkwDimStyleOverrides {
public:
    TkwDimStyleOverrides() = default;
    TkwDimStyleOverrides(const TkwDimStyleOverrides&) = delete;
    TkwDimStyleOverrides& operator=(const TkwDimStyleOverrides&) = delete;

    TkwDXFDimensionStyle* Style() const;
    TkwLinkObject* StyleLink() const { return FStyleItem.Link(); }
    // Re-bases the override object: every override is forgotten.
    void SetStyle(TkwDXFEntity* value);
    void SetStyleLink(std::unique_ptr<TkwLinkObject> link) { FStyleItem.SetLink(std::move(link)); }
    void ReleaseStyle() { FStyleItem.Release(); }
    // The style found for an entity that had none or only a link: overrides set or read before
    // it was known belong to the entity and stay.
    void TakeStyle(TkwDXFEntity* value);
    // "STANDARD" for an entity that names no style at all.
    void TakeDefaultStyle(TkwDXFConverter* converter);
    // The linked style once the database's styles are known.
    void ResolveReferences(TkwDXFConverter* converter);

    // The override object, null until something overrides a variable.
    TkwDXFDimensionProperties* Overrides() const { return FProperties.Get(); }
    // The override object of owner, made and based on the style on first use.
    TkwDXFDimensionStyle* Properties(const TkwDXFEntity& owner);
    // The overrides' text style, else the style's.
    TkwDXFEntity* TextStyle() const;
    // The same style, and a copy of the overrides or none.
    void Assign(const TkwDXFEntity& owner, const TkwDimStyleOverrides& source);
    // Moves an override object made before owner joined converter into it.
    void AttachConverter(const TkwDXFEntity& owner, TkwDXFConverter* converter);
    // Frees the override object through owner's database.
    void DropOverrides(const TkwDXFEntity& owner);

    // The "ACAD" extended data that carry the overrides open with "DSTYLE" and a brace; false,
    // writing nothing, for any other application.
    static bool WriteDStyleHeader(TkwCADExtendedData& data, std::string_view appID);
    static void WriteDStyleFooter(TkwCADExtendedData& data);

    // The drawing's current dimension style for an entity read from XML without one.
    void TakeCurrentStyle(TkwDXFConverter* converter);
    // The style an XML value names: "$" and a handle, else a name; null when none is found.
    static TkwDXFEntity* StyleOfXML(TkwDXFConverter* converter, TkwData& value);
    // The child of that name holding what the override object overrides, if anything.
    void SaveOverridesToXML(TkwNode* node, std::string_view name, TkwXMLModes mode) const;
    // Overrides read from their child element, on the style when nothing is overridden yet.
    void LoadOverridesFromXML(const TkwDXFEntity& owner, TkwNodeSample* node,
                              IkwResultNode* result);

private:
    TkwTableItem FStyleItem;
    TkwOwnPart<TkwDXFDimensionProperties> FProperties;
};

}  // namespace ravlin
