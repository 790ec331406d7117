/*
 * Ties an object's context data to a scale through a reference holder, writes that scale to XML by
 * name and lets go of it before the object is freed.
 */
#include "CAD/model/ContextData.h"

#include "CAD/base/Constants.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Scales.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFObjectContextData, TkwDXFOwneredItem, {})

TkwDXFScale* TkwDXFObjectContextData::Scale() const {
    return dynamic_cast<TkwDXFScale*>(FScaleItem.Item());
}

int32_t TkwDXFObjectContextData::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFOwneredItem::SaveToXMLNode(node, mode);
    if (!node) return 0;
    // A held item that is not a TkwDXFScale counts as no scale, and the attribute is left out.
    if (const TkwDXFScale* scale = Scale())
        node->AddAttribNV(XMLIdItems[kIdScale].Name, {})->ValueData()->SetValueAsStr(scale->Name());
    return 0;
}

void TkwDXFObjectContextData::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    FScaleItem.Release();
}

}  // namespace ravlin
