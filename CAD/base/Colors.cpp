/*
 * Builds the standard palette at compile time and converts colours between packed values, palette
 * indexes, index-or-RGB records and text, then maps line weights to their codes. The three special
 * values (by layer, by block, foreground) carry marker bits in the high byte, so functions test
 * for them before any channel arithmetic. Palette lookups go through one helper that replaces a
 * null palette with the standard one, and nearest-entry search is the base of the conversions to
 * an index. Malformed text mostly falls back to defaults; only a bad first field of a colour
 * record raises.
 */
#include "CAD/base/Colors.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ConvertError.h"
#include "platform/core/NumberText.h"

namespace ravlin {

namespace {

// Channels are not masked, so each must be 0 to 255; a larger one would spill into its neighbour.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

constexpr TkwPalette MakeACIPalette() {
    TkwPalette p{};
    const uint32_t first[10] = {Rgb(0, 0, 0),      Rgb(255, 0, 0),     Rgb(255, 255, 0),
                                Rgb(0, 255, 0),    Rgb(0, 255, 255),   Rgb(0, 0, 255),
                                Rgb(255, 0, 255),  Rgb(255, 255, 255), Rgb(128, 128, 128),
                                Rgb(192, 192, 192)};
    for (int i = 0; i < 10; ++i) p[i] = first[i];
    // 24 hues of 10 shades: full and half-saturated pairs at five brightness levels.
    const uint32_t levels[5] = {255, 204, 153, 127, 76};
    // Index 41 gives h = 3 and s = 1, so v = 255, m = 127, sector 0 and k = 3; up is 127 + 128 * 3
    // / 4 = 223 and the entry is (255, 223, 127).
    for (int i = 10; i < 250; ++i) {
        int h = (i - 10) / 10, s = (i - 10) % 10;
        uint32_t v = levels[s / 2];
        uint32_t m = s % 2 == 0 ? 0 : v / 2;
        int sector = h / 4, k = h % 4;
        // Within a sector one channel climbs from m or falls from v in quarter steps, so each
        // sector starts on a pure hue: red at 10, yellow at 50, green at 90, cyan at 130, blue at
        // 170, magenta at 210.
        uint32_t up = m + (v - m) * k / 4;
        uint32_t down = m + (v - m) * (4 - k) / 4;
        switch (sector) {
            case 0:
                p[i] = Rgb(v, up, m);
                break;
            case 1:
                p[i] = Rgb(down, v, m);
                break;
            case 2:
                p[i] = Rgb(m, v, up);
                break;
            case 3:
                p[i] = Rgb(m, down, v);
                break;
            case 4:
                p[i] = Rgb(up, m, v);
                break;
            default:
                p[i] = Rgb(v, m, down);
                break;
        }
    }
    const uint32_t greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; ++i) p[250 + i] = Rgb(greys[i], greys[i], greys[i]);
    return p;
}

const TkwPalette& PaletteOrDefault(const TkwPalette* palette) {
    return palette ? *palette : ACIPalette;
}

// Squared distance over the three low bytes; the high byte is ignored. Signed 64-bit differences
// keep the subtraction from wrapping, and no root is needed because results are only compared with
// each other.
int64_t Distance(uint32_t a, uint32_t b) {
    int64_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int64_t x = int64_t(a >> shift & 0xFF) - int64_t(b >> shift & 0xFF);
        d += x * x;
    }
    return d;
}

// A whole number in the class library's integer syntax ("$" for hexadecimal), kept to 32 bits.
bool TryReadInt32(std::string_view text, int32_t& value) {
    int64_t v = 0;
    if (!platform::TryParseInt(text, v)) return false;
    // Hexadecimal up to $FFFFFFFF reads as the 32-bit pattern.
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
    // The double cast keeps the bit pattern, so "$FFFFFFFF" reads as -1. On failure the caller's
    // value is left untouched.
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
    int32_t v = 0;
    return TryReadInt32(text, v) ? v : def;
}

}  // namespace

constexpr TkwPalette kACIPalette = MakeACIPalette();
// Constant-initialised, so static initialisers of other units can already read it.
const TkwPalette ACIPalette = kACIPalette;

void ColorToRGBBytes(uint32_t color, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = color & 0xFF;
    g = color >> 8 & 0xFF;
    b = color >> 16 & 0xFF;
}

// The sums are done in int and clamped at 0: c = 200 with k = 100 gives -45, which would wrap to
// 211 if cast directly.
void CMYKToRGBBytes(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g,
                    uint8_t& b) {
    r = static_cast<uint8_t>(std::max(255 - c - k, 0));
    g = static_cast<uint8_t>(std::max(255 - m - k, 0));
    b = static_cast<uint8_t>(std::max(255 - y - k, 0));
}

uint32_t CMYKToColor(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    uint8_t r, g, b;
    CMYKToRGBBytes(c, m, y, k, r, g, b);
    return Rgb(r, g, b);
}

// Pure red gives 2126 * 255 * 7 = 3794910, hence 37 with rest 94910, rounded to 38. White lands
// exactly on 178.5 and stays at the even 178.
uint32_t ColorToGray(uint32_t color) {
    if (color == 0) return Rgb(255, 255, 255);
    uint8_t r, g, b;
    ColorToRGBBytes(color, r, g, b);
    // (0.2126 R + 0.7152 G + 0.0722 B) * 0.7 in exact integers, rounded half to even.
    int64_t scaled = (2126 * int64_t(r) + 7152 * int64_t(g) + 722 * int64_t(b)) * 7;
    int64_t l = scaled / 100000, rest = scaled % 100000;
    if (rest > 50000 || (rest == 50000 && l % 2 == 1)) ++l;
    return Rgb(uint32_t(l), uint32_t(l), uint32_t(l));
}

// Leaves AlbumString as it was.
void MakeColorCAD(TkwActiveColor active, uint32_t color, TkwColorCAD& result) {
    result.Active = active;
    result.Color = color;
}

bool IsEqualColorCAD(const TkwColorCAD& a, const TkwColorCAD& b) {
    return a.Active == b.Active && a.Color == b.Color;
}

// Two index colours are compared by number, not through the palette. In a mixed pair an index
// above 255, such as by layer, has no entry and equals no RGB colour.
bool IsEqualColorCADPal(const TkwColorCAD& a, const TkwColorCAD& b, const TkwPalette* palette) {
    if (a.Active == b.Active) return a.Color == b.Color;
    const TkwColorCAD& index = a.Active == acIndexColor ? a : b;
    const TkwColorCAD& rgb = a.Active == acIndexColor ? b : a;
    if (index.Color > 255) return false;
    return PaletteOrDefault(palette)[index.Color] == rgb.Color;
}

int32_t FindNearestPaletteIndex(uint32_t color, bool skipBlack, const TkwPalette* palette) {
    // These tests must come first: the low 24 bits of all three special values are FFFFFF, so
    // Distance would take them for white.
    if (color == ColorValueForeground) return 7;
    if (color == ColorValueByLayer) return 256;
    if (color == ColorValueByBlock) return 0;
    const TkwPalette& p = PaletteOrDefault(palette);
    int32_t best = skipBlack && p[0] == 0 ? 1 : 0;
    int64_t bestDistance = Distance(color, p[best]);
    // Stops at an exact match. The strict comparison below keeps the lowest index on a tie, so
    // white gives 7 in the standard palette although 255 is white too.
    for (int32_t i = best + 1; i < 256 && bestDistance > 0; ++i) {
        int64_t d = Distance(color, p[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The early returns leave only 1 to 255 for the array access. Entry 7 is never read here, so a
// custom palette cannot change the foreground.
uint32_t ACIIndexToColor(int32_t index, const TkwPalette* palette) {
    if (index < 0) return static_cast<uint32_t>(index);
    if (index == 0) return ColorValueByBlock;
    if (index == 7) return ColorValueForeground;
    if (index >= 256) return ColorValueByLayer;
    return PaletteOrDefault(palette)[index];
}

// An index is returned unclamped, while an RGB colour gives 0 to 255, or 256 for the by-layer
// value.
int32_t ColorCADToIndex(const TkwColorCAD& cc, bool skipBlack, const TkwPalette* palette) {
    if (cc.Active == acIndexColor) return static_cast<int32_t>(cc.Color);
    return FindNearestPaletteIndex(cc.Color, skipBlack, palette);
}

int32_t ColorCADToIndexDefault(const TkwColorCAD& cc) {
    return ColorCADToIndex(cc, false, &ACIPalette);
}

uint32_t ColorCADToRGB(TkwActiveColor active, uint32_t color, const TkwPalette* palette) {
    if (active == acRGBColor) return color;
    return ACIIndexToColor(static_cast<int32_t>(color), palette);
}

TkwColorCAD ColorToColorCADPal(uint32_t value, const TkwPalette* palette) {
    TkwColorCAD result;
    if (value == ColorValueForeground || value == ColorValueByLayer || value == ColorValueByBlock) {
        MakeColorCAD(acIndexColor, static_cast<uint32_t>(FindNearestPaletteIndex(value, false)),
                     result);
        return result;
    }
    // The search uses the standard palette, then the caller's palette must hold the same value at
    // that index; a match elsewhere in the caller's palette is not looked for and the colour stays
    // RGB.
    int32_t i = FindNearestPaletteIndex(value, false, &ACIPalette);
    if (PaletteOrDefault(palette)[i] == value) {
        // Index 0 means by block, so black is stored as 7 instead.
        MakeColorCAD(acIndexColor, i == 0 ? 7 : static_cast<uint32_t>(i), result);
    } else {
        MakeColorCAD(acRGBColor, value, result);
    }
    return result;
}

TkwColorCAD ColorToColorCAD(uint32_t value) {
    // White would otherwise become index 7, which ACIIndexToColor turns into the foreground value
    // rather than white.
    if (value == 0xFFFFFF || value == ColorValueForeground) {
        TkwColorCAD result;
        MakeColorCAD(acRGBColor, value, result);
        return result;
    }
    return ColorToColorCADPal(value, nullptr);
}

std::string ColorToHexText(uint32_t color, std::string_view prefix) {
    // Red first; the high byte stays so that the text reads back to the same value.
    uint32_t swapped = SwapRedBlue(color) | (color & 0xFF000000);
    std::string text(prefix);
    text += platform::FormatHex(swapped);
    return text;
}

std::string ColorCADToStr(const TkwColorCAD& cc) {
    std::string text = std::to_string(static_cast<int>(cc.Active));
    text += ';';
    text += cc.Active == acRGBColor ? ColorToHexText(cc.Color, "$") : std::to_string(cc.Color);
    text += ';';
    text += cc.AlbumString;
    return text;
}

uint32_t StrToColorValue(std::string_view text, char hexPrefix) {
    if (text.empty()) return 0;
    if (text[0] == '(') {
        std::string_view inner = text.substr(1);
        inner = inner.substr(0, inner.find(')'));
        uint32_t channels[3] = {0, 0, 0};
        // Missing or unreadable channels stay 0, extra ones are ignored, and each is cut to its
        // low byte, so 300 becomes 44.
        for (int n = 0; n < 3; ++n) {
            size_t comma = inner.find(',');
            channels[n] = static_cast<uint32_t>(StrToIntDef(inner.substr(0, comma), 0)) & 0xFF;
            if (comma == std::string_view::npos) break;
            inner.remove_prefix(comma + 1);
        }
        return Rgb(channels[0], channels[1], channels[2]);
    }
    std::string number(text);
    if (number[0] == hexPrefix) number[0] = '$';
    auto value = static_cast<uint32_t>(StrToIntDef(number, 0));
    return SwapRedBlue(value) | (value & 0xFF000000);
}

// Text without ";" gives by layer. "1;$FF0000;Book" gives an RGB colour of value 0x0000FF with the
// album name "Book". An unreadable colour field falls back to 0 for RGB and 256 for an index.
TkwColorCAD StrToColorCAD(std::string_view text) {
    TkwColorCAD result;
    MakeColorCAD(acIndexColor, 256, result);
    size_t first = text.find(';');
    if (first == std::string_view::npos) return result;
    std::string_view activeField = text.substr(0, first);
    std::string_view rest = text.substr(first + 1);
    size_t second = rest.find(';');
    std::string_view colorField = rest.substr(0, second);
    int32_t active = 0;
    if (!TryReadInt32(activeField, active))
        throw platform::EConvertError::InvalidInteger(activeField);
    result.Active = active >= 1 ? acRGBColor : acIndexColor;
    if (result.Active == acRGBColor) {
        result.Color = StrToColorValue(colorField, '#');
    } else {
        result.Color = static_cast<uint32_t>(StrToIntDef(colorField, 256));
    }
    // The colour-book name is the rest, so that a name holding ";" survives.
    if (second != std::string_view::npos) result.AlbumString = std::string(rest.substr(second + 1));
    return result;
}

bool LineWeightCodeToMM(int32_t code, double& mm) {
    if (code >= LineWeightDefault && code <= LineWeightByLayer) {
        mm = code;
        return true;
    }
    if (std::find(LineWeightValues.begin(), LineWeightValues.end(), code) == LineWeightValues.end())
        return false;
    mm = code / 100.0;
    return true;
}

int32_t MMToLineWeightCode(double mm) {
    // NaN must leave before the conversions to int32_t below, whose result would be undefined.
    if (std::isnan(mm)) return 0;
    if (mm <= 0) {
        double r = std::nearbyint(mm);
        return r >= INT32_MIN ? static_cast<int32_t>(r) : INT32_MIN;
    }
    double r = std::nearbyint(mm * 100);
    if (r >= 211) return 211;
    // The first table value is 0 and r is at least 0, so next is past the beginning. For 0.27 mm,
    // r is 27, next points at 30 and the answer is 25.
    auto next =
        std::upper_bound(LineWeightValues.begin(), LineWeightValues.end(), static_cast<int32_t>(r));
    return *(next - 1);
}

int32_t LineWeightToDWGIndex(double mm) {
    // Written as a negation so that NaN enters here as well. Codes 0, -1, -2 and -3 pick their
    // slot in special; zero width thus gives by layer, not index 0.
    if (!(mm > 0)) {
        static constexpr int32_t special[4] = {DWGLineWeightByLayer, DWGLineWeightByLayer,
                                               DWGLineWeightByBlock, DWGLineWeightDefault};
        int32_t code = MMToLineWeightCode(mm);
        if (code < -3 || code > 0) return DWGLineWeightByLayer;
        return special[-code];
    }
    int32_t code = MMToLineWeightCode(mm);
    // For 0.25 mm the code is 25, found at position 7.
    auto it = std::find(LineWeightValues.begin(), LineWeightValues.end(), code);
    return it == LineWeightValues.end() ? DWGLineWeightByLayer
                                        : static_cast<int32_t>(it - LineWeightValues.begin());
}

}  // namespace ravlin
