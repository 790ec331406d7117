/*
 * Linear searches that report a miss by value instead of failing.
 */
#include "CAD/model/StringLookups.h"

#include <algorithm>

namespace ravlin {

int32_t IndexOfString(std::string_view text, std::span<const std::string> strings,
                      int32_t highIndex) {
    // A highIndex of -1 searches nothing, and one beyond the list is cut to its size.
    const size_t n = std::min(strings.size(), size_t(std::max(highIndex + 1, 0)));
    for (size_t i = 0; i < n; ++i)
        if (strings[i] == text) return int32_t(i);
    return -1;
}

int32_t PosOfWideChar(std::u16string_view text, char16_t ch) {
    const size_t at = text.find(ch);
    return at == std::u16string_view::npos ? 0 : int32_t(at + 1);
}

}  // namespace ravlin
