/*
 * Gives a pen table entry its own colour, and carries that colour through XML saving, XML loading
 * and assignment. In these three the base class goes first and the colour is handled after it.
 */
#include "CAD/model/ColorTableEntries.h"

#include "CAD/base/Colors.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFCustomColor, TkwDXFPenTableItem, {})

uint32_t TkwDXFCustomColor::Color() const {
    return ColorCADToRGB(FColor.Active, FColor.Color);
}

std::array<TkwXmlField, 1> TkwDXFCustomColor::XmlFields() {
    return {{{kIdColor, &FColor}}};
}

int32_t TkwDXFCustomColor::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenTableItem::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFCustomColor::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                            IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFPenTableItem::LoadXMLAttribute(id, node, result, isChild);
    // A base result other than -1 is final, so the colour is tried just for ids the base did not
    // take.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFCustomColor::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFCustomColor*>(source);
    if (s && s != this) FColor = s->FColor;
}

}  // namespace ravlin
