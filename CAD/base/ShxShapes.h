#pragma once
// The shape codes of compiled stroke fonts: what a vector byte's direction means. The
// interpreter itself is TkwSHXFont::InterpretShape.
#include <array>
#include <utility>

namespace ravlin {

// Direction d (low nibble of a vector byte) -> unit step in X and Y.
inline constexpr std::array<std::pair<double, double>, 16> kSHXDirections{{
    {1, 0},
    {1, 0.5},
    {1, 1},
    {0.5, 1},
    {0, 1},
    {-0.5, 1},
    {-1, 1},
    {-1, 0.5},
    {-1, 0},
    {-1, -0.5},
    {-1, -1},
    {-0.5, -1},
    {0, -1},
    {0.5, -1},
    {1, -1},
    {1, -0.5},
}};

}  // namespace ravlin
