#include "CAD/model/XmlAttributes.h"

namespace ravlin {

void SaveXmlFields(TkwNode* node, TkwXMLModes mode, std::span<const TkwXmlField> fields) {
    struct Put {
        TkwData& v;
        void operator()(const TFPoint* p) const { v.SetValueAsFPoint(*p); }
        void operator()(const TF2DPoint* p) const { v.SetValueAsFPoint({p->X, p->Y, 0}); }
        void operator()(const double* d) const { v.SetValueAsDouble(*d); }
        void operator()(const float* d) const { v.SetValueAsDouble(*d); }
        void operator()(const int32_t* i) const { v.SetValueAsInt(*i); }
        void operator()(const uint8_t* i) const { v.SetValueAsInt(*i); }
        void operator()(const bool* b) const { v.SetValueAsBool(*b); }
        void operator()(const uint64_t* h) const { v.SetValueAsHandle(*h); }
        void operator()(const std::string* s) const { v.SetValueAsStr(*s); }
        void operator()(const TkwColorCAD* c) const { v.SetValueAsColorCAD(*c); }
        void operator()(const TkwXmlAccess& a) const { a.Save(a.Self, v); }
    };
    const bool help = mode.Contains(xmCallHelp);
    const bool defaults = mode.Contains(xmlGetDefaultValue);
    for (const TkwXmlField& f : fields) {
        if (const auto* a = std::get_if<TkwXmlAccess>(&f.Field); a && !a->Save) continue;
        if (help ? !f.Listed : !(f.Present && (f.Differs || defaults))) continue;
        if (TkwData* v = AddXmlAttribute(node, f.Id, mode)) std::visit(Put{*v}, f.Field);
    }
}

int32_t LoadXmlFields(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                      std::span<const TkwXmlField> fields) {
    struct Get {
        TkwData& v;
        TkwXmlTaken operator()(TFPoint* p) const {
            *p = v.ValueAsFPoint();
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(TF2DPoint* p) const {
            const TFPoint f = v.ValueAsFPoint();
            *p = {f.X, f.Y};
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(double* d) const {
            *d = v.ValueAsDouble();
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(float* d) const {
            *d = float(v.ValueAsDouble());
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(int32_t* i) const {
            *i = v.ValueAsInt();
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(uint8_t* i) const {
            *i = uint8_t(v.ValueAsInt());
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(bool* b) const {
            *b = v.ValueAsBool();
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(uint64_t* h) const {
            *h = v.ValueAsHandle();
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(std::string* s) const {
            *s = v.ValueAsStr();
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(TkwColorCAD* c) const {
            *c = v.ValueAsColorCAD();
            return TkwXmlTaken::Yes;
        }
        TkwXmlTaken operator()(const TkwXmlAccess& a) const {
            return a.Load ? a.Load(a.Self, v) : TkwXmlTaken::Unknown;
        }
    };
    for (const TkwXmlField& f : fields) {
        if (f.Id != id.Id) continue;
        TkwData* v = XmlValue(node);
        if (!v) return -1;
        switch (std::visit(Get{*v}, f.Field)) {
            case TkwXmlTaken::Yes:
                return 0;
            case TkwXmlTaken::Unknown:
                return -1;
            case TkwXmlTaken::Refused:
                AddXMLError(nullptr, result ? result->GetResultNode() : nullptr, 0, f.Id, node);
                return 1;
            case TkwXmlTaken::Noted:
                AddXMLError(nullptr, result ? result->GetResultNode() : nullptr, 0, f.Id, node);
                return 0;
        }
    }
    return -1;
}

}  // namespace ravlin
