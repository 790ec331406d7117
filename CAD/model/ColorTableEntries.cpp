#include "CAD/model/ColorTableEntries.h"

#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFCustomColor, TkwDXFPenTableItem, {})

int32_t TkwDXFCustomColor::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenTableItem::SaveToXMLNode(node, mode);
    if (!node) return 0;
    if (TkwData* v = AddXmlAttribute(node, kIdColor, mode)) v->SetValueAsColorCAD(FColor);
    return 0;
}

int32_t TkwDXFCustomColor::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                            IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFPenTableItem::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1 || id.Id != kIdColor) return r;
    TkwData* value = XmlValue(node);
    if (!value) return -1;
    FColor = value->ValueAsColorCAD();
    return 0;
}

void TkwDXFCustomColor::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFCustomColor*>(source);
    if (s && s != this) FColor = s->FColor;
}

}  // namespace ravlin
