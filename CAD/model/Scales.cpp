/*
 * Reads and writes the scale's own three values as XML after the base class has had its turn; one
 * field table serves both directions, so a field added there is saved and loaded alike.
 */
#include "CAD/model/Scales.h"

#include "CAD/base/Constants.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFScale, TkwDXFOwneredItem, {})

std::array<TkwXmlField, 3> TkwDXFScale::XmlFields() {
    return {{{kIdDescription, &FDescription},
             {kIdLayoutScale, &FLayoutScale},
             {kIdModelScale, &FModelScale}}};
}

int32_t TkwDXFScale::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFOwneredItem::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFScale::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFOwneredItem::LoadXMLAttribute(id, node, result, isChild);
    // A result of -1 means the base did not take the attribute; any other result is final.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

}  // namespace ravlin
