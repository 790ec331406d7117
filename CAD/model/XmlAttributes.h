#pragma once
// Small helpers for the XML attributes of model objects, addressed by their attribute ids.
#include <charconv>
#include <cstdint>
#include <string_view>

#include "CAD/base/Constants.h"
#include "CAD/base/ObjectRoot.h"
#include "CAD/base/XmlDocument.h"
#include "CAD/base/XmlIds.h"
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

inline void AddXmlDouble(TkwNode* node, uint8_t id, TkwXMLModes mode, double value) {
    if (TkwData* d = AddXmlAttribute(node, id, mode)) d->SetValueAsDouble(value);
}

inline TkwData* XmlValue(TkwNodeSample* node) {
    return node ? node->GetValueData() : nullptr;
}

// "$" and a hexadecimal handle; 0 for anything else.
inline uint64_t HandleOfXMLValue(std::string_view value) {
    if (value.size() < 2 || value[0] != '$') return 0;
    uint64_t handle = 0;
    auto [end, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), handle, 16);
    return (ec == std::errc() && end == value.data() + value.size()) ? handle : 0;
}

}  // namespace ravlin
