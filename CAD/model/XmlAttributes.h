#pragma once
// Small helpers for the XML attributes of model objects, addressed by their attribute ids.
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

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

// An attribute kept whole in one field of an object, so that one table of them serves both the
// XML save and the XML load of a class. A uint64_t field is a handle; a 2-D point is written
// as a point with Z 0.
struct TkwXmlField {
    uint8_t Id;
    std::variant<TFPoint*, TF2DPoint*, double*, float*, int32_t*, bool*, uint64_t*> Field;
};

// Adds the attributes of the fields in the order of the table.
inline void SaveXmlFields(TkwNode* node, TkwXMLModes mode, std::span<const TkwXmlField> fields) {
    struct Put {
        TkwData* v;
        void operator()(const TFPoint* p) const { v->SetValueAsFPoint(*p); }
        void operator()(const TF2DPoint* p) const { v->SetValueAsFPoint({p->X, p->Y, 0}); }
        void operator()(const double* d) const { v->SetValueAsDouble(*d); }
        void operator()(const float* d) const { v->SetValueAsDouble(*d); }
        void operator()(const int32_t* i) const { v->SetValueAsInt(*i); }
        void operator()(const bool* b) const { v->SetValueAsBool(*b); }
        void operator()(const uint64_t* h) const { v->SetValueAsHandle(*h); }
    };
    for (const TkwXmlField& f : fields)
        if (TkwData* v = AddXmlAttribute(node, f.Id, mode)) std::visit(Put{v}, f.Field);
}

// Reads the value into the field of the attribute id; false when no field has that id.
inline bool LoadXmlField(uint8_t id, TkwData& value, std::span<const TkwXmlField> fields) {
    struct Get {
        TkwData& v;
        void operator()(TFPoint* p) const { *p = v.ValueAsFPoint(); }
        void operator()(TF2DPoint* p) const {
            const TFPoint f = v.ValueAsFPoint();
            *p = {f.X, f.Y};
        }
        void operator()(double* d) const { *d = v.ValueAsDouble(); }
        void operator()(float* d) const { *d = static_cast<float>(v.ValueAsDouble()); }
        void operator()(int32_t* i) const { *i = v.ValueAsInt(); }
        void operator()(bool* b) const { *b = v.ValueAsBool(); }
        void operator()(uint64_t* h) const { *h = v.ValueAsHandle(); }
    };
    for (const TkwXmlField& f : fields)
        if (f.Id == id) {
            std::visit(Get{value}, f.Field);
            return true;
        }
    return false;
}

// "$" and a hexadecimal handle; 0 for anything else.
inline uint64_t HandleOfXMLValue(std::string_view value) {
    if (value.size() < 2 || value[0] != '$') return 0;
    uint64_t handle = 0;
    auto [end, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), handle, 16);
    return (ec == std::errc() && end == value.data() + value.size()) ? handle : 0;
}

}  // namespace ravlin
