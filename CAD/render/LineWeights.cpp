/*
 * Reads the host's colour-to-width lines and works out pen widths from them.
 * ParseColorToLineWeight keeps the order of the lines, and MappedLineWeight relies on that order
 * to let a later entry override an earlier one. LineWeightPixels is a separate step that brings
 * millimetres to the scale of the device.
 */
#include "CAD/render/LineWeights.h"

#include <charconv>
#include <cmath>

#include "CAD/base/Colors.h"
#include "CAD/base/TextUtils.h"
#include "platform/core/IniFile.h"

namespace ravlin {

namespace {

uint32_t ReadColor(std::string_view text) {
    int32_t color = 0;
    return platform::TextToColor(text, color) ? static_cast<uint32_t>(color) : 0;
}

double ReadMillimetres(std::string_view text) {
    double value = 0;
    // from_chars takes no notice of the locale and stops at the first character it cannot use:
    // "0.25mm" gives 0.25, "0,25" gives 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && std::isfinite(value) ? value : 0;
}

}  // namespace

std::vector<TkwColorWeight> ParseColorToLineWeight(const std::vector<std::string>& ALines) {
    std::vector<TkwColorWeight> map;
    for (const std::string& line : ALines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        map.push_back({ReadColor(TrimSpaces(std::string_view(line).substr(0, eq))),
                       ReadMillimetres(TrimSpaces(std::string_view(line).substr(eq + 1)))});
    }
    return map;
}

std::optional<double> MappedLineWeight(const std::vector<TkwColorWeight>& AMap, uint32_t APenColor,
                                       uint32_t ADefaultDrawColor) {
    std::optional<double> width;
    for (const TkwColorWeight& entry : AMap) {
        const bool matches =
            entry.Color == APenColor || (APenColor == ColorValueForeground && entry.Color == 0) ||
            (entry.Color == ColorValueForeground && ADefaultDrawColor == APenColor);
        if (matches) width = entry.Millimetres;
    }
    return width;
}

double LineWeightPixels(double AMillimetres, double AMmPerPixel, double ANullWidth) {
    // At 0.25 mm per pixel, 0.5 mm gives 2 pixels. A scale of 0 leaves the millimetres undivided.
    const double pixels = AMmPerPixel != 0 ? AMillimetres / AMmPerPixel : AMillimetres;
    return pixels < 0 || std::fabs(pixels) <= 1e-9 ? ANullWidth : pixels;
}

}  // namespace ravlin
