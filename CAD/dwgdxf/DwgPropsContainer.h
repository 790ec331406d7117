#pragma once
// Named values the DWG reader keeps for an object that is not made yet, applied once every
// object is read.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace ravlin {

using TdwgVariant = std::variant<std::monostate, int64_t, double, std::string>;

struct TdwgPropValue {
    TdwgVariant Value;
};

class TdwgPropsContainer {
public:
    // Copies the value of the name into Value; leaves Value as it is and answers false when the
    // name is absent.
    bool GetValue(std::string_view name, TdwgVariant& value) const;
    // Adds the value, or overwrites the one the name has.
    void SetValue(std::string_view name, const TdwgVariant& value);
    bool Empty() const { return FValues.empty(); }

private:
    std::map<std::string, TdwgPropValue, std::less<>> FValues;
};

}  // namespace ravlin
