#pragma once
// Small helpers for the XML attributes of model objects, addressed by their attribute ids.
#include <cstdint>

#include "CAD/base/Constants.h"
#include "CAD/base/ObjectRoot.h"
#include "CAD/base/XmlDocument.h"
#include "CAD/base/XmlValues.h"

namespace ravlin {

// Adds the attribute; null when only the names are asked for (xmCallHelp).
inline TkwData* AddXmlAttribute(TkwNode* node, uint8_t id, TkwXMLModes mode) {
    TkwNodeAttrib* a = node->AddAttribNV(XMLIdItems[id].Name, {});
    return mode.Contains(xmCallHelp) ? nullptr : a->ValueData();
}

// Adds an attribute that is written only when it differs from its default.
inline TkwData* AddXmlAttributeIf(TkwNode* node, uint8_t id, TkwXMLModes mode, bool differs) {
    if (!differs && !mode.Contains(xmlGetDefaultValue) && !mode.Contains(xmCallHelp))
        return nullptr;
    return AddXmlAttribute(node, id, mode);
}

inline TkwData* XmlValue(TkwNodeSample* node) {
    return node ? node->GetValueData() : nullptr;
}

}  // namespace ravlin
