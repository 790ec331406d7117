/*
 * Adds a text value to the dictionary's XML, copying and naming. Saving and loading share the
 * table from XmlFields, so an entry there serves both directions. The integer is copied by
 * AssignEntity but has no entry in that table.
 */
#include "CAD/model/DictionaryVariables.h"

#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFDictionaryVar, TkwDXFDictionary, {})

std::array<TkwXmlField, 1> TkwDXFDictionaryVar::XmlFields() {
    return {{{kIdDictValue,
              XmlProperty<&TkwDXFDictionaryVar::Value, &TkwDXFDictionaryVar::SetValue>(this)}}};
}

int32_t TkwDXFDictionaryVar::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFDictionary::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFDictionaryVar::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                              IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFDictionary::LoadXMLAttribute(id, node, result, isChild);
    // The own table is tried only for an id the base class did not handle.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFDictionaryVar::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFDictionary::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFDictionaryVar*>(source);
    // A source of another class still passes on its base part; only the two values are left alone.
    if (!s || s == this) return;
    FValue = s->FValue;
    FIntVal = s->FIntVal;
}

std::string TkwDXFDictionaryVar::EntName() const {
    std::string name = Name();
    return name.empty() ? TkwDXFDictionary::EntName() : name;
}

}  // namespace ravlin
