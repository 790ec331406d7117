#pragma once
// The colour model: the 256-entry CAD colour index palette, the special values for by layer,
// by block and the foreground, conversions between colour values, palette indexes and
// TkwColorCAD, the text form of colours, and the standard line weights.
//
// A colour value is a 32-bit word with red in the lowest byte, then green, then blue.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

inline constexpr uint32_t ColorValueForeground = 0x1FFFFFFF;  // palette index 7
inline constexpr uint32_t ColorValueByLayer = 0x2FFFFFFF;     // index 256
inline constexpr uint32_t ColorValueByBlock = 0x3FFFFFFF;     // index 0

using TkwPalette = std::array<uint32_t, 256>;
// The standard CAD colour index palette.
extern const TkwPalette ACIPalette;

// Channels and packing.
constexpr uint32_t MakeDWordFromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
void ColorToRGBBytes(uint32_t color, uint8_t& r, uint8_t& g, uint8_t& b);
// Exchanges the lowest and third bytes and clears the highest.
constexpr uint32_t SwapRedBlue(uint32_t color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}
void CMYKToRGBBytes(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
uint32_t CMYKToColor(uint8_t c, uint8_t m, uint8_t y, uint8_t k);
// A grey of the colour's weighted lightness, dimmed to 70%; black gives white.
uint32_t ColorToGray(uint32_t color);

// Palette and TkwColorCAD. A null palette stands for ACIPalette.
void MakeColorCAD(TkwActiveColor active, uint32_t color, TkwColorCAD& result);
// Active and Color alike; the colour-book name is not compared.
bool IsEqualColorCAD(const TkwColorCAD& a, const TkwColorCAD& b);
// An index colour equals an RGB colour when its palette entry does.
bool IsEqualColorCADPal(const TkwColorCAD& a, const TkwColorCAD& b, const TkwPalette* palette);
// The closest palette entry (the first of equal distances); the special values give 7, 256
// and 0. SkipBlack leaves out entry 0 when it is black.
int32_t FindNearestPaletteIndex(uint32_t color, bool skipBlack,
                                const TkwPalette* palette = nullptr);
// 0 gives by block, 7 the foreground, 256 and above by layer; a negative index stays as it is.
uint32_t ACIIndexToColor(int32_t index, const TkwPalette* palette = nullptr);
int32_t ColorCADToIndex(const TkwColorCAD& cc, bool skipBlack, const TkwPalette* palette);
int32_t ColorCADToIndexDefault(const TkwColorCAD& cc);
uint32_t ColorCADToRGB(TkwActiveColor active, uint32_t color, const TkwPalette* palette = nullptr);
inline uint32_t ColorCADToRGB(const TkwColorCAD& cc, const TkwPalette* palette = nullptr) {
    return ColorCADToRGB(cc.Active, cc.Color, palette);
}
// An index colour when the value is special or is exactly its nearest standard entry (black
// becoming 7); otherwise an RGB colour.
TkwColorCAD ColorToColorCADPal(uint32_t value, const TkwPalette* palette);
// As ColorToColorCADPal, but white and the foreground value stay RGB colours.
TkwColorCAD ColorToColorCAD(uint32_t value);

// Text form: "Active;Color;ColorBook", the colour an index in decimal or "$RRGGBB".
std::string ColorToHexText(uint32_t color, std::string_view prefix);
std::string ColorCADToStr(const TkwColorCAD& cc);
// "(R,G,B)", or a number with HexPrefix standing for "$", red first.
uint32_t StrToColorValue(std::string_view text, char hexPrefix);
// Raises EConvertError when the first field is not a whole number.
TkwColorCAD StrToColorCAD(std::string_view text);

// Line weights: the standard values in hundredths of a millimetre, by DWG index 0..23.
inline constexpr std::array<int32_t, 24> LineWeightValues = {0,  5,   9,   13,  15,  18,  20,  25,
                                                             30, 35,  40,  50,  53,  60,  70,  80,
                                                             90, 100, 106, 120, 140, 158, 200, 211};
inline constexpr int32_t LineWeightByLayer = -1;
inline constexpr int32_t LineWeightByBlock = -2;
inline constexpr int32_t LineWeightDefault = -3;
inline constexpr int32_t DWGLineWeightByLayer = 29;
inline constexpr int32_t DWGLineWeightByBlock = 30;
inline constexpr int32_t DWGLineWeightDefault = 31;

// True for the special codes (kept as they are) and the standard values (in millimetres).
bool LineWeightCodeToMM(int32_t code, double& mm);
// The standard value at or below MM (211 at most); MM rounded when not positive.
int32_t MMToLineWeightCode(double mm);
int32_t LineWeightToDWGIndex(double mm);
// A reader's line-weight code as the model keeps it: by layer, by block and default stay as they
// are, any other negative code reads as by layer, and the rest are hundredths of a millimetre.
inline double LineWeightOfCode(int32_t code) {
    if (code >= 0) return code / 100.0;
    return code >= LineWeightDefault ? code : LineWeightByLayer;
}

}  // namespace ravlin
