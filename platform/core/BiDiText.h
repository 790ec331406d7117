#pragma once
// Text in the order its characters show on screen, from left to right, by the Unicode
// bidirectional algorithm: for screens and canvases that draw characters one after the other
// and do no reordering of their own.
#include <string>
#include <string_view>

namespace platform {

// Each line of a UTF-8 text in visual order, laid out in a paragraph of the given base direction
// (right-to-left for Hebrew and Arabic texts). Mirrored characters such as brackets turn within
// right-to-left runs. Line breaks stay where they are; invalid bytes become U+FFFD.
std::string VisualOrder(std::string_view utf8, bool rightToLeftBase = true);

}  // namespace platform
