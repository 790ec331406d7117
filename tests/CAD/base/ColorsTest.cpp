/*
 * Checks how colours move between a 32-bit value with red in the low byte, a palette index and
 * stored text. Special values for by layer, by block and foreground are not mixtures of channels,
 * so the conversions treat them apart from real colours. TkwColorCAD carries a kind, a value and
 * an album name, and the kind decides whether the value is an index or a colour. The line weight
 * test covers a similar mapping from millimetres to codes and file indexes.
 */
#include "CAD/base/Colors.h"

#include <gtest/gtest.h>

#include "platform/core/ConvertError.h"

using namespace ravlin;

namespace {

// Each channel must fit in 8 bits, or it would spill into the next one. Rgb(255, 128, 0) gives
// 0x0080FF, the reverse of the usual hex notation.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

TkwColorCAD Index(uint32_t i) {
    return {acIndexColor, i, ""};
}
TkwColorCAD RgbColor(uint32_t v) {
    return {acRGBColor, v, ""};
}

}  // namespace

TEST(Colors, PaletteEntries) {
    struct Case {
        int index;
        uint32_t r, g, b;
    } cases[] = {
        {0, 0, 0, 0},         {1, 255, 0, 0},      {7, 255, 255, 255}, {9, 192, 192, 192},
        {10, 255, 0, 0},      {11, 255, 127, 127}, {18, 76, 0, 0},     {21, 255, 159, 127},
        {30, 255, 127, 0},    {140, 0, 191, 255},  {249, 76, 38, 47},  {250, 51, 51, 51},
        {255, 255, 255, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(ACIPalette[c.index], Rgb(c.r, c.g, c.b)) << c.index;
}

TEST(Colors, NearestPaletteIndex) {
    EXPECT_EQ(FindNearestPaletteIndex(Rgb(255, 0, 0), false),
              1);  // first of equal distances, not 10
    // With black skipped, the dark red (76, 0, 0) at index 18 is the expected nearest entry to
    // black, ahead of the grey (51, 51, 51) at 250.
    EXPECT_EQ(FindNearestPaletteIndex(0, true), 18);
    EXPECT_EQ(FindNearestPaletteIndex(0, false), 0);
    EXPECT_EQ(FindNearestPaletteIndex(Rgb(250, 160, 125), false), 21);
    EXPECT_EQ(FindNearestPaletteIndex(ColorValueForeground, true), 7);
    EXPECT_EQ(FindNearestPaletteIndex(ColorValueByLayer, true), 256);
    EXPECT_EQ(FindNearestPaletteIndex(ColorValueByBlock, true), 0);
    // A palette whose entry 0 is not black keeps it with SkipBlack.
    TkwPalette custom = ACIPalette;
    custom[0] = Rgb(1, 1, 1);
    // Entry 0 is (1, 1, 1) here, so it stays a candidate and is the nearest to black.
    EXPECT_EQ(FindNearestPaletteIndex(0, true, &custom), 0);
}

TEST(Colors, IndexAndValueConversions) {
    EXPECT_EQ(ACIIndexToColor(0), ColorValueByBlock);
    EXPECT_EQ(ACIIndexToColor(7), ColorValueForeground);
    EXPECT_EQ(ACIIndexToColor(256), ColorValueByLayer);
    // Indexes above 256 are treated as by layer, while a negative index passes through as its
    // unsigned bit pattern.
    EXPECT_EQ(ACIIndexToColor(300), ColorValueByLayer);
    EXPECT_EQ(ACIIndexToColor(-5), static_cast<uint32_t>(-5));
    EXPECT_EQ(ACIIndexToColor(5), Rgb(0, 0, 255));

    // Black becomes index 7, the foreground entry, instead of index 0, which would mean by block.
    EXPECT_EQ(ColorToColorCADPal(0x000000, nullptr), Index(7));
    EXPECT_EQ(ColorToColorCADPal(0x0000FF, nullptr), Index(1));
    // Only an exact palette match becomes an index; 0x000080 has none, so it stays a colour value.
    EXPECT_EQ(ColorToColorCADPal(0x000080, nullptr), RgbColor(0x000080));
    EXPECT_EQ(ColorToColorCADPal(ColorValueByLayer, nullptr), Index(256));
    EXPECT_EQ(ColorToColorCADPal(ColorValueByBlock, nullptr), Index(0));
    EXPECT_EQ(ColorToColorCADPal(Rgb(255, 255, 255), nullptr), Index(7));
    // Unlike the palette version above, this one keeps white and the foreground value as colours,
    // though it still finds index 140.
    EXPECT_EQ(ColorToColorCAD(0xFFFFFF), RgbColor(0xFFFFFF));
    EXPECT_EQ(ColorToColorCAD(ColorValueForeground), RgbColor(ColorValueForeground));
    EXPECT_EQ(ColorToColorCAD(Rgb(0, 191, 255)), Index(140));

    EXPECT_EQ(ColorCADToIndexDefault(RgbColor(Rgb(254, 1, 1))), 1);
    EXPECT_EQ(ColorCADToIndex(Index(42), true, nullptr), 42);
    EXPECT_EQ(ColorCADToIndex(RgbColor(0), true, nullptr), 18);
    EXPECT_EQ(ColorCADToRGB(Index(3)), Rgb(0, 255, 0));
    EXPECT_EQ(ColorCADToRGB(Index(256)), ColorValueByLayer);
    EXPECT_EQ(ColorCADToRGB(RgbColor(0x123456)), 0x123456u);

    TkwColorCAD named{acRGBColor, 5, "BOOK$RED"};
    TkwColorCAD plain{acRGBColor, 5, ""};
    // The album name takes no part in the comparison, and MakeColorCAD below leaves it untouched.
    EXPECT_TRUE(IsEqualColorCAD(named, plain));
    MakeColorCAD(acIndexColor, 1, named);
    EXPECT_EQ(named.AlbumString, "BOOK$RED");
    EXPECT_TRUE(IsEqualColorCADPal(Index(1), RgbColor(Rgb(255, 0, 0)), nullptr));
    EXPECT_TRUE(IsEqualColorCADPal(RgbColor(Rgb(255, 0, 0)), Index(1), nullptr));
    // A mixed pair is equal when the palette entry has the same colour. Index 256 has no palette
    // entry, so it does not equal the by layer value.
    EXPECT_FALSE(IsEqualColorCADPal(Index(256), RgbColor(ColorValueByLayer), nullptr));
    EXPECT_FALSE(IsEqualColorCADPal(Index(2), Index(3), nullptr));
}

TEST(Colors, Channels) {
    EXPECT_EQ(MakeDWordFromBytes(1, 2, 3, 4), 0x04030201u);
    // The top byte 0x7F is dropped, not carried over.
    EXPECT_EQ(SwapRedBlue(0x7F112233), 0x00332211u);
    uint8_t r, g, b;
    ColorToRGBBytes(0x00332211, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0x11, 0x22, 0x33}));
    CMYKToRGBBytes(0, 100, 200, 100, r, g, b);
    // Each channel is 255 minus its ink minus black, held at 0: 255 - 100 - 100 = 55, and 255 -
    // 200 - 100 = -45 becomes 0.
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{155, 55, 0}));
    EXPECT_EQ(CMYKToColor(255, 0, 0, 0), Rgb(0, 255, 255));
    // Black is a special case that turns into white.
    EXPECT_EQ(ColorToGray(0), Rgb(255, 255, 255));
    EXPECT_EQ(ColorToGray(Rgb(255, 255, 255)), Rgb(178, 178, 178));  // 178.5, to even
    EXPECT_EQ(ColorToGray(Rgb(0, 255, 0)), Rgb(128, 128, 128));      // 127.68
}

TEST(Colors, TextForm) {
    EXPECT_EQ(ColorCADToStr(Index(256)), "0;256;");
    EXPECT_EQ(ColorCADToStr(RgbColor(Rgb(255, 128, 0))), "1;$FF8000;");
    // The text has red first and drops leading zeros, so pure blue, 0000FF, is written as FF.
    EXPECT_EQ(ColorCADToStr(RgbColor(0xFF0000)), "1;$FF;");
    // The album name comes last, so a semicolon inside it needs no escaping.
    EXPECT_EQ(ColorCADToStr({acIndexColor, 5, "PANTONE;1"}), "0;5;PANTONE;1");

    for (const TkwColorCAD& cc :
         {Index(0), Index(256), RgbColor(0xFF0000), RgbColor(0), RgbColor(ColorValueForeground),
          TkwColorCAD{acRGBColor, 0x102030, "BOOK;PAGE"}}) {
        EXPECT_EQ(StrToColorCAD(ColorCADToStr(cc)), cc) << ColorCADToStr(cc);
    }
    // Text that cannot be split, or whose value cannot be read, falls back to by layer. A kind
    // that is not a number throws instead.
    EXPECT_EQ(StrToColorCAD("no semicolon"), Index(256));
    EXPECT_EQ(StrToColorCAD("7;#FF8000"), RgbColor(Rgb(255, 128, 0)));
    EXPECT_EQ(StrToColorCAD("0;x;"), Index(256));
    EXPECT_THROW(StrToColorCAD("x;5;"), platform::EConvertError);

    EXPECT_EQ(StrToColorValue("", '#'), 0u);
    EXPECT_EQ(StrToColorValue("#FF8000", '#'), Rgb(255, 128, 0));
    EXPECT_EQ(StrToColorValue("(10,20,30)", '#'), Rgb(10, 20, 30));
    EXPECT_EQ(StrToColorValue("(10,20", '#'), Rgb(10, 20, 0));
    EXPECT_EQ(StrToColorValue("(10,x,30)junk", '#'), Rgb(10, 0, 30));
    // A plain decimal is read with red in the high byte, so 255 is blue.
    EXPECT_EQ(StrToColorValue("255", '#'), Rgb(0, 0, 255));
    EXPECT_EQ(StrToColorValue("bad", '#'), 0u);
    EXPECT_EQ(ColorToHexText(Rgb(1, 2, 3), "#"), "#10203");
}

// The code is hundredths of a millimetre, taken down to the nearest standard value: 0.33 gives 30
// although 35 is closer, and 2.10 gives 200 instead of 211. Values above the range stop at 211.
// Negative values keep their number as the code, and those other than -2 and -3 share the index
// 29.
TEST(Colors, LineWeights) {
    struct Case {
        double mm;
        int32_t code, dwgIndex;
    } cases[] = {
        {0.33, 30, 8}, {0.30, 30, 8}, {0.0, 0, 29},    {5.0, 211, 23},
        {-2, -2, 30},  {-1, -1, 29},  {-3, -3, 31},    {-7, -7, 29},
        {0.004, 0, 0}, {0.05, 5, 1},  {2.11, 211, 23}, {2.10, 200, 22},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MMToLineWeightCode(c.mm), c.code) << c.mm;
        EXPECT_EQ(LineWeightToDWGIndex(c.mm), c.dwgIndex) << c.mm;
    }
    double mm = 0;
    EXPECT_TRUE(LineWeightCodeToMM(53, mm));
    EXPECT_DOUBLE_EQ(mm, 0.53);
    EXPECT_FALSE(LineWeightCodeToMM(54, mm));
    EXPECT_TRUE(LineWeightCodeToMM(-2, mm));
    EXPECT_EQ(mm, -2);
    EXPECT_FALSE(LineWeightCodeToMM(-4, mm));
    // Every standard value goes to its own DWG index and back.
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(LineWeightCodeToMM(LineWeightValues[i], mm));
        // Exactly 0 mm gives index 29, the same as -1, so the first standard value does not return
        // to index 0.
        EXPECT_EQ(LineWeightToDWGIndex(mm), i == 0 ? 29 : i) << i;
    }
}
