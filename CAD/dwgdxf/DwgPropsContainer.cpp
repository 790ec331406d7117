/*
 * Looks up and stores values in an ordered map, one per name.
 */
#include "CAD/dwgdxf/DwgPropsContainer.h"

namespace ravlin {

bool TdwgPropsContainer::GetValue(std::string_view name, TdwgVariant& value) const {
    const auto it = FValues.find(name);
    if (it == FValues.end()) return false;
    value = it->second.Value;
    return true;
}

void TdwgPropsContainer::SetValue(std::string_view name, const TdwgVariant& value) {
    // The comparator is transparent, so a std::string key is built only for a new name.
    const auto it = FValues.find(name);
    if (it != FValues.end())
        it->second.Value = value;
    else
        FValues.emplace(std::string(name), TdwgPropValue{value});
}

}  // namespace ravlin
