/*
 * Checks how pen state turns colours and widths into canvas settings or hook calls, and how draw
 * modes and a colour map give the final colours and line weights. Once a hook is set, it receives
 * the values in place of the canvas, with special colours already resolved.
 */
#include "CAD/render/Pens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/render/LineWeights.h"
#include "platform/graphics/Bitmap.h"

using namespace ravlin;

namespace {

TEST(Pens, ColoursGoToTheCanvasOrAllToTheHook) {
    platform::Bitmap b(4, 4, platform::pf32bit);
    TkwPens pens;
    pens.FCanvas = &b.GetCanvas();
    pens.DefaultDrawColor = 0x00FF00;
    pens.BackgroundDrawColor = 0x111111;
    // The foreground value is not a colour in itself; it is replaced by DefaultDrawColor before it
    // reaches the pen.
    pens.SetColor(ColorValueForeground, ctPen);
    EXPECT_EQ(b.GetCanvas().Pen().Color, 0x00FF00u);
    EXPECT_EQ(pens.FColorPen, 0x00FF00u);
    pens.SetColor(0x0000FF, ctBrush);
    EXPECT_EQ(b.GetCanvas().Brush().Color, 0x0000FFu);
    // The colour passed with ctBrushClear is ignored: the brush takes BackgroundDrawColor, not 0.
    pens.SetColor(0, ctBrushClear);
    EXPECT_EQ(b.GetCanvas().Brush().Style, platform::bsClear);
    EXPECT_EQ(b.GetCanvas().Brush().Color, 0x111111u);
    // The same brush colour again still sets it: the canvas brush is clear.
    pens.SetColor(0x111111, ctBrush);
    EXPECT_EQ(b.GetCanvas().Brush().Style, platform::bsSolid);

    std::vector<std::pair<uint32_t, TkwColorType>> seen;
    pens.Hooks.ExpSetColor = [&](uint32_t c, TkwColorType t) { seen.emplace_back(c, t); };
    pens.SetColor(0xABCDEF, ctPen);
    pens.SetColor(ColorValueForeground, ctFont);
    EXPECT_EQ(b.GetCanvas().Pen().Color, 0x00FF00u);  // untouched
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, TkwColorType>>{{0xABCDEF, ctPen},
                                                                    {0x00FF00, ctFont}}));
}

TEST(Pens, PenWidthIsRoundedUpForTheCanvasAndExactForTheHook) {
    platform::Bitmap b(4, 4, platform::pf32bit);
    TkwPens pens;
    pens.FCanvas = &b.GetCanvas();
    pens.SetPenWidth(2.2);
    EXPECT_EQ(b.GetCanvas().Pen().Width, 3);
    pens.SetPenWidth(1e300);  // no device is that wide
    EXPECT_EQ(pens.FPenWidth, 32767);
    // Converting a NaN to an integer is undefined in C++, so it has to be caught first and becomes
    // width 0.
    pens.SetPenWidth(std::nan(""));
    EXPECT_EQ(pens.FPenWidth, 0);
    std::vector<double> widths;
    pens.Hooks.ExpSetPenWidth = [&](double w) { widths.push_back(w); };
    // The same width twice must reach the hook twice; repeats are not filtered out.
    pens.SetPenWidth(0.5);
    pens.SetPenWidth(0.5);
    EXPECT_EQ(widths, (std::vector<double>{0.5, 0.5}));
}

TEST(Pens, DrawModeColours) {
    struct Case {
        uint32_t color;
        TkwDXFDrawMode mode;
        uint32_t background;
        uint32_t result;
    } cases[] = {
        {0x0000FF, dmBlack, 0xFFFFFF, 0xFF000000},               // red on white: black
        {0xFFFFFF, dmBlack, 0xFFFFFF, 0xFFFFFFFF},               // white stays white
        {0x0000FF, dmBlack, 0x000000, 0xFFFFFFFF},               // red on black: white
        {0x000000, dmBlack, 0x000000, 0xFF000000},               // black stays black
        {0x0000FF, dmBlack, 0x808080, 0xFF000000 | 0x0000FF00},  // other ground: default
        {0x0000FF, dmGray, 0xFFFFFF, 0xFF808080},
        {0x0000FF, dmNormal, 0xFFFFFF, 0xFFFF0000},    // red as 0xAARRGGBB
        {0x400000FF, dmNormal, 0xFFFFFF, 0xBFFF0000},  // high byte: transparency
        // The special values carry no transparency in their high byte.
        {ColorValueByLayer, dmNormal, 0xFFFFFF, 0xFF00FF00},
    };
    // Colours go in with red in the low byte and come out with alpha on top and red below it. A
    // high byte of 0x40 is transparency, so alpha becomes 0xFF - 0x40 = 0xBF.
    for (const Case& c : cases)
        EXPECT_EQ(DrawModeColor(c.color, c.mode, c.background, 0x00FF00), c.result)
            << std::hex << c.color << " mode " << int(c.mode);
}

TEST(LineWeights, TheColourMapAndPixels) {
    const std::vector<TkwColorWeight> map = ParseColorToLineWeight(
        {"255=0.5", "no equals sign", " clBlue = 0.7mm", "$FF00=2", "junk=x", "255=0.6"});
    // Six lines give five entries: the one without an equals sign is dropped, while "junk=x" stays
    // as colour 0 with weight 0.
    ASSERT_EQ(map.size(), 5u);
    EXPECT_EQ(map[1].Color, 0xFF0000u);
    EXPECT_DOUBLE_EQ(map[1].Millimetres, 0.7);
    EXPECT_EQ(map[3].Color, 0u);
    EXPECT_DOUBLE_EQ(map[3].Millimetres, 0);
    // The later line for red wins; blue and green have theirs; the default colour takes the
    // entry of colour 0.
    EXPECT_EQ(MappedLineWeight(map, 0x0000FF, 0), 0.6);
    EXPECT_EQ(MappedLineWeight(map, 0xFF0000, 0), 0.7);
    // This 0.0 is a weight that was found, in the entry "junk=x" left behind. A colour with no
    // entry gives nullopt instead, so the two can be told apart.
    EXPECT_EQ(MappedLineWeight(map, ColorValueForeground, 0), 0.0);
    EXPECT_EQ(MappedLineWeight(map, 0x123456, 0), std::nullopt);

    // 0.5 divided by 0.25 gives 2 pixels. A zero or negative weight yields the third argument, and
    // a zero divisor returns the weight undivided.
    EXPECT_DOUBLE_EQ(LineWeightPixels(0.5, 0.25, 1), 2);
    EXPECT_DOUBLE_EQ(LineWeightPixels(0, 0.25, 1), 1);
    EXPECT_DOUBLE_EQ(LineWeightPixels(-1, 0.25, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(LineWeightPixels(0.5, 0, 1), 0.5);
}

}  // namespace
