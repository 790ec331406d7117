#pragma once
// Small helpers for the XML attributes of model objects, addressed by their attribute ids.
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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

inline TkwData* XmlValue(TkwNodeSample* node) {
    return node ? node->GetValueData() : nullptr;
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

// One attribute of a class's XML form, so that one table of them, in the order they are
// written, serves both the XML save and the XML load of the class. A uint8_t or int32_t field is
// written as an integer, a uint64_t field as a handle, a 2-D point as a point with Z 0. The save
// writes the attribute only when it is Present, and then only when it Differs from its default
// unless defaults are asked for; help lists every attribute it could write, unless not Listed.
struct TkwXmlField {
    uint8_t Id;
    std::variant<TFPoint*, TF2DPoint*, double*, float*, int32_t*, uint8_t*, bool*, uint64_t*,
                 std::string*, TkwColorCAD*, TkwXmlAccess>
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

// The load of an attribute written for readers of the file only: taken, not read back.
inline TkwXmlTaken XmlUnread(TkwData&) {
    return TkwXmlTaken::Yes;
}

// Adds the attributes of the fields in the order of the table.
void SaveXmlFields(TkwNode* node, TkwXMLModes mode, std::span<const TkwXmlField> fields);

// Reads the attribute into the field of its id: -1 when no field has the id or the node holds
// no value, 1 when the value is refused (an error names the attribute), otherwise 0.
int32_t LoadXmlFields(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                      std::span<const TkwXmlField> fields);

// "$" and a hexadecimal handle; 0 for anything else.
inline uint64_t HandleOfXMLValue(std::string_view value) {
    if (value.size() < 2 || value[0] != '$') return 0;
    uint64_t handle = 0;
    auto [end, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), handle, 16);
    return (ec == std::errc() && end == value.data() + value.size()) ? handle : 0;
}

}  // namespace ravlin
