#pragma once
// Description texts put in the order their characters show when they are laid out right to
// left: the screen's pass and the canvas's pass of the description displays.
#include <string>
#include <string_view>

namespace qeldesk {

// The text in display order as the screen lays out right-to-left text.
std::string ReorderBiDiText(std::string_view text);
// The text in display order on a canvas showing right-to-left descriptions; unchanged when
// descriptions are shown left to right or the text is empty.
std::string ReorderBiDiTextOnCanvas(bool rightToLeftText, std::string_view text);

}  // namespace qeldesk
