/*
 * Walks a table of fields to write an object's XML and to read it back. A field holds a pointer or
 * a set of functions in a variant; std::visit hands it to Put or Take, where the held type picks
 * the PutField or TakeField overload, and child elements go to their own functions. The outer
 * functions choose the fields: by presence and defaults when saving, by id when loading. The
 * tables point into the object, so it must stay alive during the call.
 */
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

namespace {

void PutField(TkwData& v, const TFPoint* p) {
    v.SetValueAsFPoint(*p);
}
void PutField(TkwData& v, const TF2DPoint* p) {
    v.SetValueAsFPoint({p->X, p->Y, 0});
}
void PutField(TkwData& v, const double* d) {
    v.SetValueAsDouble(*d);
}
void PutField(TkwData& v, const float* d) {
    v.SetValueAsDouble(*d);
}
void PutField(TkwData& v, const int32_t* i) {
    v.SetValueAsInt(*i);
}
void PutField(TkwData& v, const uint8_t* i) {
    v.SetValueAsInt(*i);
}
void PutField(TkwData& v, const bool* b) {
    v.SetValueAsBool(*b);
}
void PutField(TkwData& v, const uint64_t* h) {
    v.SetValueAsHandle(*h);
}
void PutField(TkwData& v, const std::string* s) {
    v.SetValueAsStr(*s);
}
void PutField(TkwData& v, const TkwColorCAD* c) {
    v.SetValueAsColorCAD(*c);
}
// Save is not null here, because SaveXmlFields passes over an access without one before visiting.
void PutField(TkwData& v, const TkwXmlAccess& a) {
    a.Save(a.Self, v);
}

TkwXmlTaken TakeField(TkwData& v, TFPoint* p) {
    *p = v.ValueAsFPoint();
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, TF2DPoint* p) {
    const TFPoint f = v.ValueAsFPoint();
    *p = {f.X, f.Y};
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, double* d) {
    *d = v.ValueAsDouble();
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, float* d) {
    *d = float(v.ValueAsDouble());
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, int32_t* i) {
    *i = v.ValueAsInt();
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, uint8_t* i) {
    *i = uint8_t(v.ValueAsInt());
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, bool* b) {
    *b = v.ValueAsBool();
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, uint64_t* h) {
    *h = v.ValueAsHandle();
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, std::string* s) {
    *s = v.ValueAsStr();
    return TkwXmlTaken::Yes;
}
TkwXmlTaken TakeField(TkwData& v, TkwColorCAD* c) {
    *c = v.ValueAsColorCAD();
    return TkwXmlTaken::Yes;
}
// Without Load the answer is Unknown, which LoadXmlFields turns into -1 as if no field had the id.
TkwXmlTaken TakeField(TkwData& v, const TkwXmlAccess& a) {
    return a.Load ? a.Load(a.Self, v) : TkwXmlTaken::Unknown;
}

// An attribute is added and given its value; children are added as their field says.
struct Put {
    TkwNode* Node;
    uint8_t Id;
    TkwXMLModes Mode;
    void operator()(const TkwXmlChildren& c) const {
        if (c.Save) c.Save(c.Self, Node, XMLIdItems[Id].Name, Mode);
    }
    template <class T>
    void operator()(const T& field) const {
        // When only names are asked for, the attribute is added but null comes back, so the
        // field's value is not read.
        if (TkwData* v = AddXmlAttribute(Node, Id, Mode)) PutField(*v, field);
    }
};

// An attribute is read from its value; a child element is handed over whole.
struct Take {
    TkwNodeSample* Node;
    IkwResultNode* Result;
    TkwXmlTaken operator()(const TkwXmlChildren& c) const {
        return c.Load && Node ? c.Load(c.Self, Node, Result) : TkwXmlTaken::Unknown;
    }
    template <class T>
    TkwXmlTaken operator()(const T& field) const {
        TkwData* v = XmlValue(Node);
        // A node without a value leaves the field as it was.
        return v ? TakeField(*v, field) : TkwXmlTaken::Unknown;
    }
};

}  // namespace

void SaveXmlFields(TkwNode* node, TkwXMLModes mode, std::span<const TkwXmlField> fields) {
    const bool help = mode.Contains(xmCallHelp);
    const bool defaults = mode.Contains(xmlGetDefaultValue);
    for (const TkwXmlField& f : fields) {
        if (const auto* a = std::get_if<TkwXmlAccess>(&f.Field); a && !a->Save) continue;
        // Help looks at Listed alone. Otherwise a field that is Present but does not differ is
        // written only with xmlGetDefaultValue, and one not Present is left out even then.
        if (help ? !f.Listed : !(f.Present && (f.Differs || defaults))) continue;
        std::visit(Put{node, f.Id, mode}, f.Field);
    }
}

int32_t LoadXmlFields(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                      std::span<const TkwXmlField> fields) {
    for (const TkwXmlField& f : fields) {
        // The first field with the id decides the result; a later one with the same id is not
        // reached.
        if (f.Id != id.Id) continue;
        switch (std::visit(Take{node, result}, f.Field)) {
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

// The result of LoadXmlFields is dropped, so a refused value does not stop the remaining nodes
// from being read. Attributes are loaded before child elements, whatever the order of the table.
void LoadXmlNodeFields(TkwNodeSample* node, std::span<const TkwXmlField> fields) {
    const auto load = [&](TkwNodeSample* n) {
        TkwXMLNodeId id;
        id.Id = GetXMLIdByName(n->Name());
        if (id.Id != 0) LoadXmlFields(id, n, nullptr, fields);
    };
    for (int32_t i = 0, n = node->AttributeNodesCount(); i < n; ++i)
        load(node->GetAttributeNode(i));
    for (int32_t i = 0, n = node->ChildNodesCount(); i < n; ++i) load(node->GetChildNode(i));
}

}  // namespace ravlin
