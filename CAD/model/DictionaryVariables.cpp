#include "CAD/model/DictionaryVariables.h"

#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFDictionaryVar, TkwDXFDictionary, {})

int32_t TkwDXFDictionaryVar::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFDictionary::SaveToXMLNode(node, mode);
    if (!node) return 0;
    if (TkwData* v = AddXmlAttribute(node, kIdDictValue, mode)) v->SetValueAsStr(FValue);
    return 0;
}

int32_t TkwDXFDictionaryVar::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                              IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFDictionary::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1 || id.Id != kIdDictValue) return r;
    TkwData* value = XmlValue(node);
    if (!value) return -1;
    SetValue(value->ValueAsStr());
    return 0;
}

void TkwDXFDictionaryVar::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFDictionary::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFDictionaryVar*>(source);
    if (!s || s == this) return;
    FValue = s->FValue;
    FIntVal = s->FIntVal;
}

std::string TkwDXFDictionaryVar::EntName() const {
    std::string name = Name();
    return name.empty() ? TkwDXFDictionary::EntName() : name;
}

}  // namespace ravlin
