#pragma once
// Lookup of one key in a range kept sorted by a projection of its elements.
#include <algorithm>
#include <functional>
#include <iterator>
#include <ranges>

namespace ravlin {

// The first element of R whose projection equals Key, R being sorted ascending by that
// projection (std::ranges::less); the end of R when there is none.
template <std::ranges::forward_range R, class T, class Proj = std::identity>
std::ranges::borrowed_iterator_t<R> FindSorted(R&& r, const T& key, Proj proj = {}) {
    auto it = std::ranges::lower_bound(r, key, std::ranges::less{}, proj);
    if (it != std::ranges::end(r) && std::invoke(proj, *it) == key) return it;
    return std::ranges::end(r);
}

}  // namespace ravlin
