#pragma once
// Small helpers for the XML attributes of model objects, addressed by their attribute ids.
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "CAD/base/Constants.h"
#include "CAD/base/ObjectRoot.h"
#include "CAD/base/TypedListXml.h"
#include "CAD/base/XmlDocument.h"
#include "CAD/base/XmlIds.h"
#include "CAD/base/XmlValues.h"

namespace ravlin {

// Adds the attribute; null when only the names are asked for (xmCallHelp).
inline TkwData* AddXmlAttribute(TkwNode* node, uint8_t id, TkwXMLModes mode) {
    TkwNodeAttrib* a = node->AddAttribNV(XMLIdItems[id].Name, {});
    return mode.Contains(xmCallHelp) ? nullptr : a->ValueData();
}

inline TkwData* XmlValue(TkwNodeSample* node) {
    return node ? node->GetValueData() : nullptr;
}

// The value of the node's attribute of that id; null when it has none.
inline TkwData* XmlAttributeValue(TkwNodeSample* node, uint8_t id) {
    return node ? XmlValue(node->GetAttributeByName(XMLIdItems[id].Name)) : nullptr;
}

// What a load did with an attribute's value.
enum class TkwXmlTaken : uint8_t {
    Yes,
    Unknown,  // not an attribute of the object after all: reported as unsupported
    Refused,  // out of range: an error names the attribute and the load stops
    Noted,    // not usable: an error names the attribute and the load goes on
};

// An attribute reached through the object's own functions: Save puts its value, Load takes one.
// Without Save the attribute is only read; without Load it is only written.
struct TkwXmlAccess {
    void* Self = nullptr;
    void (*Save)(const void* self, TkwData& value) = nullptr;
    TkwXmlTaken (*Load)(void* self, TkwData& value) = nullptr;
};

// Child elements named by a field's id: Save adds them under the object's node (an element
// holding a part of the object, or one element per item of a collection; it decides what help
// lists), Load reads one such element back.
struct TkwXmlChildren {
    void* Self = nullptr;
    // Not const: the parts written are objects, whose saves are not.
    void (*Save)(void* self, TkwNode* node, std::string_view name, TkwXMLModes mode) = nullptr;
    TkwXmlTaken (*Load)(void* self, TkwNodeSample* child, IkwResultNode* result) = nullptr;
};

// One attribute or child element of a class's XML form, so that one table of them, in the
// order they are written, serves both the XML save and the XML load of the class. A uint8_t or
// int32_t field is written as an integer, a uint64_t field as a handle, a 2-D point as a point
// with Z 0. The save writes the attribute only when it is Present, and then only when it Differs
// from its default unless defaults are asked for; help lists every attribute it could write,
// unless not Listed. Children are written when Present (help: when Listed), as their Save says.
struct TkwXmlField {
    uint8_t Id;
    std::variant<TFPoint*, TF2DPoint*, double*, float*, int32_t*, uint8_t*, bool*, uint64_t*,
                 std::string*, TkwColorCAD*, TkwXmlAccess, TkwXmlChildren>
        Field;
    bool Differs = true;
    bool Present = true;
    bool Listed = true;
};

// The field, written only when its value is not the default or defaults are asked for.
inline TkwXmlField XmlUnlessDefault(TkwXmlField field, bool atDefault) {
    field.Differs = !atDefault;
    return field;
}

// The field, written only when there is something to write.
inline TkwXmlField XmlIfPresent(TkwXmlField field, bool present) {
    field.Present = present;
    return field;
}

// The field, part of this object's form only when present: help does not list it otherwise.
inline TkwXmlField XmlOnlyIf(TkwXmlField field, bool present) {
    field.Present = field.Listed = present;
    return field;
}

template <class T>
struct TkwXmlIsOptional : std::false_type {};
template <class T>
struct TkwXmlIsOptional<std::optional<T>> : std::true_type {};

template <class T>
void PutXmlValue(TkwData& v, const T& value) {
    if constexpr (TkwXmlIsOptional<T>::value)
        PutXmlValue(v, *value);
    else if constexpr (std::is_same_v<T, bool>)
        v.SetValueAsBool(value);
    else if constexpr (std::is_floating_point_v<T>)
        v.SetValueAsDouble(value);
    else if constexpr (std::is_same_v<T, uint64_t>)
        v.SetValueAsHandle(value);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        v.SetValueAsInt(int32_t(value));
    else if constexpr (std::is_same_v<T, TFPoint>)
        v.SetValueAsFPoint(value);
    else if constexpr (std::is_same_v<T, TkwColorCAD>)
        v.SetValueAsColorCAD(value);
    else
        v.SetValueAsStr(value);
}

template <class T>
T TakeXmlValue(TkwData& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v.ValueAsBool();
    else if constexpr (std::is_floating_point_v<T>)
        return T(v.ValueAsDouble());
    else if constexpr (std::is_same_v<T, uint64_t>)
        return v.ValueAsHandle();
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return T(v.ValueAsInt());
    else if constexpr (std::is_same_v<T, TFPoint>)
        return v.ValueAsFPoint();
    else if constexpr (std::is_same_v<T, TkwColorCAD>)
        return v.ValueAsColorCAD();
    else
        return T(v.ValueAsStr());
}

template <class F>
struct TkwXmlSetterOf;
template <class C, class R, class P>
struct TkwXmlSetterOf<R (C::*)(P)> {
    using Arg = std::remove_cvref_t<P>;
};
template <class C, class R, class P>
struct TkwXmlSetterOf<R (*)(C*, P)> {
    using Arg = std::remove_cvref_t<P>;
};

// An attribute through a getter and a setter of self (or nullptr for none). The getter may be a
// const member giving the value or writing it into a TkwData&; the setter a member taking the
// value, or a member or free function taking the TkwData& and answering a TkwXmlTaken.
template <auto Get, auto Set = nullptr, class C>
TkwXmlAccess XmlProperty(C* self) {
    TkwXmlAccess a;
    a.Self = self;
    if constexpr (!std::is_null_pointer_v<decltype(Get)>)
        a.Save = [](const void* s, TkwData& v) {
            const C* c = static_cast<const C*>(s);
            if constexpr (std::is_invocable_v<decltype(Get), const C*, TkwData&>)
                std::invoke(Get, c, v);
            else
                PutXmlValue(
                    v, std::remove_cvref_t<decltype(std::invoke(Get, c))>(std::invoke(Get, c)));
        };
    if constexpr (!std::is_null_pointer_v<decltype(Set)>)
        a.Load = [](void* s, TkwData& v) -> TkwXmlTaken {
            C* c = static_cast<C*>(s);
            if constexpr (std::is_invocable_r_v<TkwXmlTaken, decltype(Set), TkwData&>) {
                return Set(v);
            } else if constexpr (std::is_invocable_r_v<TkwXmlTaken, decltype(Set), C*, TkwData&>) {
                return std::invoke(Set, c, v);
            } else {
                // A setter taking a view is handed a string that outlives the call.
                using Arg = typename TkwXmlSetterOf<decltype(Set)>::Arg;
                using Held =
                    std::conditional_t<std::is_same_v<Arg, std::string_view>, std::string, Arg>;
                std::invoke(Set, c, TakeXmlValue<Held>(v));
                return TkwXmlTaken::Yes;
            }
        };
    return a;
}

// Calls f(args...); a function answering nothing has taken the value.
template <auto F, class... A>
TkwXmlTaken XmlTakenBy(A&&... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<decltype(F), A...>>) {
        std::invoke(F, std::forward<A>(args)...);
        return TkwXmlTaken::Yes;
    } else {
        return std::invoke(F, std::forward<A>(args)...);
    }
}

// Reads a child element through load (self, child, result), or (self, child) when the load
// reports nothing of its own.
template <auto Load, class C>
TkwXmlTaken XmlLoadChild(C* self, TkwNodeSample* child, IkwResultNode* result) {
    if constexpr (std::is_invocable_v<decltype(Load), C*, TkwNodeSample*, IkwResultNode*>)
        return XmlTakenBy<Load>(self, child, result);
    else
        return XmlTakenBy<Load>(self, child);
}

// Child elements through functions of self (or nullptr for none): Save (node, name, mode), a
// member or a function of C*, adds them; Load (child[, result]) reads one and may answer a
// TkwXmlTaken or nothing (taken).
template <auto Save, auto Load, class C>
TkwXmlChildren XmlChildren(C* self) {
    TkwXmlChildren c;
    c.Self = self;
    if constexpr (!std::is_null_pointer_v<decltype(Save)>)
        c.Save = [](void* s, TkwNode* node, std::string_view name, TkwXMLModes mode) {
            std::invoke(Save, static_cast<C*>(s), node, name, mode);
        };
    if constexpr (!std::is_null_pointer_v<decltype(Load)>)
        c.Load = [](void* s, TkwNodeSample* child, IkwResultNode* result) {
            return XmlLoadChild<Load>(static_cast<C*>(s), child, result);
        };
    return c;
}

// A part of the object that has an XML form of its own (a member of C), in one child element:
// written by its save, with the caller's modes or, when Whole, always whole; read back into it
// after Clear, a member of C, has emptied it.
template <auto Part, auto Clear, bool Whole = false, class C>
TkwXmlChildren XmlPartChild(C* self) {
    TkwXmlChildren c;
    c.Self = self;
    c.Save = [](void* s, TkwNode* node, std::string_view name, TkwXMLModes mode) {
        (static_cast<C*>(s)->*Part)
            .SaveToXMLNode(node->AddChildNV(name, {}), Whole ? TkwXMLModes{} : mode);
    };
    c.Load = [](void* s, TkwNodeSample* child, IkwResultNode* result) {
        C* self = static_cast<C*>(s);
        std::invoke(Clear, self);
        (self->*Part).FromXML(child, result);
        return TkwXmlTaken::Yes;
    };
    return c;
}

template <class T>
struct TkwXmlIsOwned : std::false_type {};
template <class T>
struct TkwXmlIsOwned<std::unique_ptr<T>> : std::true_type {};

template <class T>
T* XmlItemOf(T& item) {
    return &item;
}
template <class T>
T* XmlItemOf(std::unique_ptr<T>& item) {
    return item.get();
}

// A collection as a run of child elements, one per item of the container Items (a member of
// C; a null item writes nothing): SaveItem (item, element, mode) fills each element, LoadItem
// (element[, result]), a member of C, reads one into a new item. Help writes one empty element.
template <auto Items, auto SaveItem, auto LoadItem, class C>
TkwXmlChildren XmlEachChild(C* self) {
    TkwXmlChildren c;
    c.Self = self;
    c.Save = [](void* s, TkwNode* node, std::string_view name, TkwXMLModes mode) {
        if (mode.Contains(xmCallHelp)) {
            node->AddChildNV(name, {});
            return;
        }
        for (auto& item : static_cast<C*>(s)->*Items)
            if (auto* i = XmlItemOf(item)) SaveItem(*i, node->AddChildNV(name, {}), mode);
    };
    c.Load = [](void* s, TkwNodeSample* child, IkwResultNode* result) {
        return XmlLoadChild<LoadItem>(static_cast<C*>(s), child, result);
    };
    return c;
}

// A typed list (a member of C, or one it owns through a pointer made on load) in a child
// element holding its type, count and values, written when it has items; help writes the
// element empty. A load finding the element of another type answers Refused.
template <auto List, TkwXmlTaken Refused = TkwXmlTaken::Refused, class C>
TkwXmlChildren XmlListChild(C* self) {
    using Member = std::remove_cvref_t<decltype(std::declval<C&>().*List)>;
    TkwXmlChildren c;
    c.Self = self;
    c.Save = [](void* s, TkwNode* node, std::string_view name, TkwXMLModes mode) {
        const TkwBaseList* list = XmlItemOf(static_cast<C*>(s)->*List);
        const bool help = mode.Contains(xmCallHelp);
        if (!help && (!list || list->Count() == 0)) return;
        TkwNode* child = node->AddChildNV(name, {});
        if (!help) ListToXML(*list, child);
    };
    c.Load = [](void* s, TkwNodeSample* child, IkwResultNode*) {
        Member& member = static_cast<C*>(s)->*List;
        if constexpr (TkwXmlIsOwned<Member>::value) {
            if (!member) member = std::make_unique<typename Member::element_type>();
            return ListFromXML(*member, child) ? TkwXmlTaken::Yes : Refused;
        } else {
            return ListFromXML(member, child) ? TkwXmlTaken::Yes : Refused;
        }
    };
    return c;
}

// The load of an attribute written for readers of the file only: taken, not read back.
inline TkwXmlTaken XmlUnread(TkwData&) {
    return TkwXmlTaken::Yes;
}

// Adds the attributes and child elements of the fields in the order of the table.
void SaveXmlFields(TkwNode* node, TkwXMLModes mode, std::span<const TkwXmlField> fields);

// Reads the attribute (or child element) into the field of its id: -1 when no field has the id
// or the node holds no value, 1 when the value is refused (an error names the attribute),
// otherwise 0.
int32_t LoadXmlFields(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                      std::span<const TkwXmlField> fields);

// Reads every attribute and child element of a node that is not an object of its own (a record
// of an object's) into the field of its id; what no field has an id for is passed over.
void LoadXmlNodeFields(TkwNodeSample* node, std::span<const TkwXmlField> fields);

// "$" and a hexadecimal handle; 0 for anything else.
inline uint64_t HandleOfXMLValue(std::string_view value) {
    if (value.size() < 2 || value[0] != '$') return 0;
    uint64_t handle = 0;
    auto [end, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), handle, 16);
    return (ec == std::errc() && end == value.data() + value.size()) ? handle : 0;
}

}  // namespace ravlin
