#pragma once
// Line weights on the device: millimetres to pixels, and the host's map that gives pen colours
// a width of their own ("colour=millimetres" lines).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ravlin {

struct TkwColorWeight {
    uint32_t Color = 0;
    double Millimetres = 0;
};

// Lines without "=" are skipped; the colour is a colour name, a decimal or a "$" hexadecimal
// number (0 when unreadable), the width the readable start of a number with "." (0 when none).
std::vector<TkwColorWeight> ParseColorToLineWeight(const std::vector<std::string>& ALines);

// The width the map gives a pen colour, the last matching line winning; nothing when none
// matches. The default colour matches the entry of colour 0, and the default entry the pen in
// the default colour.
std::optional<double> MappedLineWeight(const std::vector<TkwColorWeight>& AMap, uint32_t APenColor,
                                       uint32_t ADefaultDrawColor);

// Millimetres to device pixels; nothing or a negative width gives the null width.
double LineWeightPixels(double AMillimetres, double AMmPerPixel, double ANullWidth);

}  // namespace ravlin
