#pragma once
// The table of the CGM elements the reader knows: the code of each (class and id, as the
// binary encoding writes them), its clear-text keyword and a descriptive name. An element's
// index is its place in the table: -1 the unknown element, 0 the no-op element, then the 171
// elements of classes 0 to 9 in the order of their ids.
#include <cstdint>
#include <span>
#include <string_view>

namespace ravlin {

struct TkwCgmElementEntry {
    uint8_t Class;
    uint8_t Id;
    std::string_view Keyword;
    std::string_view Name;
};

inline constexpr int32_t kCgmUnknownElement = -1;
inline constexpr int32_t kCgmNoOpElement = 0;
inline constexpr int32_t kCgmElementCount = 171;

// Every entry, the unknown element first (so entry i has index i - 1).
std::span<const TkwCgmElementEntry> CgmElementTable();
// The entry of an index from -1 to 171; the unknown element for any other.
const TkwCgmElementEntry& CgmElement(int32_t AIndex);
// The index of an element by class and id, -1 when the table does not hold it.
int32_t CgmElementByCode(uint8_t AClass, uint8_t AId);
// The index of an element by its clear-text keyword in any letter case, -1 when unknown.
int32_t CgmElementByKeyword(std::string_view AKeyword);

}  // namespace ravlin
