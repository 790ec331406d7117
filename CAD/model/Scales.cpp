#include "CAD/model/Scales.h"

#include "CAD/base/Constants.h"
#include "CAD/base/XmlIds.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFScale, TkwDXFOwneredItem, {})

int32_t TkwDXFScale::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFOwneredItem::SaveToXMLNode(node, mode);
    if (!node) return 0;
    const bool help = mode.Contains(xmCallHelp);
    TkwNodeAttrib* a = node->AddAttribNV(XMLIdItems[kIdDescription].Name, {});
    if (!help) a->ValueData()->SetValueAsStr(FDescription);
    a = node->AddAttribNV(XMLIdItems[kIdLayoutScale].Name, {});
    if (!help) a->ValueData()->SetValueAsDouble(FLayoutScale);
    a = node->AddAttribNV(XMLIdItems[kIdModelScale].Name, {});
    if (!help) a->ValueData()->SetValueAsDouble(FModelScale);
    return 0;
}

int32_t TkwDXFScale::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFOwneredItem::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    TkwData* value = node ? node->GetValueData() : nullptr;
    if (!value) return -1;
    switch (id.Id) {
        case kIdDescription:
            FDescription = value->ValueAsStr();
            return 0;
        case kIdLayoutScale:
            FLayoutScale = value->ValueAsDouble();
            return 0;
        case kIdModelScale:
            FModelScale = value->ValueAsDouble();
            return 0;
        default:
            return -1;
    }
}

}  // namespace ravlin
