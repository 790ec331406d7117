/*
 * Checks the arithmetic that leads from a drawing's box to the ranges shown and on to a size in
 * pixels. RangesWithMargin turns a box by a matrix, adds a margin and may widen a thin result,
 * while Pure keeps the turned box without the margin. ZoomForSize picks a scale from the two
 * sides, and PixelSide applies it to one of them. The grey that contrasts with a background is
 * checked on its own. The tests share only a constant matrix, so their order does not matter.
 */
#include "CAD/render/ImageExtents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CAD/render/ViewTransform.h"

using namespace ravlin;

namespace {
// A default-constructed matrix must leave a box as it is; the first test relies on this when it
// expects Pure to equal its input.
const TFMatrix kIdentity;
}

TEST(RangesWithMargin, MarginsByRatioAndByDrawingUnits) {
    // The members run left, top, z, right, bottom, z, so this box is 100 wide and 40 high.
    const TFRect box{0, 40, 0, 100, 0, 0};
    struct Case {
        TkwBorder border;
        double xmin, xmax, ymin, ymax;
    };
    // A ratio is taken of each side by itself: 0.125 adds 12.5 to either end of the width of 100
    // and 5 to either end of the height of 40. btGlobal adds the same units both ways. With the
    // last member true the box keeps its size although a ratio is given.
    const Case cases[] = {
        {{btRatio, 0.125, false}, -12.5, 112.5, -5, 45}, {{btGlobal, 2, false}, -2, 102, -2, 42},
        {{btGlobal, -2, false}, -2, 102, -2, 42},   // the size counts, not its sign
        {{btRatio, -0.5, false}, -1, 101, -1, 41},  // a negative margin becomes one unit
        {{btRatio, 0.125, true}, 0, 100, 0, 40},
    };
    for (const Case& c : cases) {
        const TkwImageRanges r = RangesWithMargin(box, kIdentity, c.border, false);
        EXPECT_DOUBLE_EQ(r.XMin, c.xmin) << c.border.Type << " " << c.border.Size;
        EXPECT_DOUBLE_EQ(r.XMax, c.xmax) << c.border.Type << " " << c.border.Size;
        EXPECT_DOUBLE_EQ(r.YMin, c.ymin) << c.border.Type << " " << c.border.Size;
        EXPECT_DOUBLE_EQ(r.YMax, c.ymax) << c.border.Type << " " << c.border.Size;
        EXPECT_EQ(r.Pure, box);
    }
}

TEST(RangesWithMargin, TheMarginFollowsTheTurnedBox) {
    const TFRect box{0, 40, 0, 100, 0, 0};
    // Turned by 90 degrees, the box is 40 wide and 100 high. The default border adds an eighth at
    // each end, which gives 50 and 125; margins taken before the turn would go to the wrong sides.
    const TkwImageRanges r = RangesWithMargin(box, AxisRotationDeg(axisZ, 90), {}, false);
    EXPECT_DOUBLE_EQ(r.Pure.Right - r.Pure.Left, 40);
    EXPECT_DOUBLE_EQ(r.XMax - r.XMin, 50);
    EXPECT_DOUBLE_EQ(r.YMax - r.YMin, 125);
    EXPECT_EQ(r.Extents(), (TFRect{r.XMin, r.YMax, r.ZMin, r.XMax, r.YMin, r.ZMax}));
}

TEST(RangesWithMargin, ThinDrawingsAreWidenedToASquareWhenAsked) {
    const TFRect tall{0, 100, 0, 1, 0, 0};
    const TkwImageRanges r = RangesWithMargin(tall, kIdentity, {}, true);
    EXPECT_DOUBLE_EQ(r.XMax - r.XMin, r.YMax - r.YMin);
    // With margins the box is 1.25 x 125, so each side moves out by 61.875 to make it square.
    EXPECT_DOUBLE_EQ(r.XShift, (125 - 1.25) / 2);
    EXPECT_EQ(r.YShift, 0);
    const TFRect wide{0, 0, 0, 50, 0, 0};  // no height at all
    const TkwImageRanges w = RangesWithMargin(wide, kIdentity, {}, true);
    EXPECT_DOUBLE_EQ(w.YMax - w.YMin, w.XMax - w.XMin);
    // Off, or within the ratio of 16, nothing is widened.
    EXPECT_EQ(RangesWithMargin(tall, kIdentity, {}, false).XShift, 0);
    // 100 to 10 is a ratio of 10, below the limit.
    const TFRect mild{0, 10, 0, 100, 0, 0};
    EXPECT_EQ(RangesWithMargin(mild, kIdentity, {}, true).YShift, 0);
}

TEST(RangesWithMargin, BadBoxesBecomeTheUnitBox) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first box is inside out, with its left beyond its right, and the second holds a NaN.
    // Both give the unit box with no margin, although the default border and the widening are
    // asked for.
    for (const TFRect& bad :
         {TFRect{1e20, -1e20, 1e20, -1e20, 1e20, -1e20}, TFRect{nan, 1, 0, 1, 0, 0}}) {
        const TkwImageRanges r = RangesWithMargin(bad, kIdentity, {}, true);
        EXPECT_EQ(r.Extents(), kUnitBox);
        EXPECT_EQ(r.Pure, kUnitBox);
    }
}

TEST(ZoomAndPixelSize, LargeDrawingsStayWithinTheGraphicLimit) {
    EXPECT_DOUBLE_EQ(ZoomForSize(100000, 50000), 32767.0 / 100000);
    EXPECT_DOUBLE_EQ(ZoomForSize(50000, 100000), 32767.0 / 100000);
    // 50000 * 0.32767 is 16383.5, and the half added before rounding makes it 16384.
    EXPECT_EQ(PixelSide(50000, ZoomForSize(100000, 50000)), 16384);
    EXPECT_EQ(ZoomForSize(5000, 20), 1);
    // Small and empty drawings are drawn ten pixels a unit.
    EXPECT_EQ(ZoomForSize(1, 1), 10);
    EXPECT_EQ(ZoomForSize(0, 0), 10);
    EXPECT_EQ(PixelSide(1, 10), 10);  // round(10.5) is 10: ties go to even
    // Nothing, a NaN or a negative side still gives one pixel.
    EXPECT_EQ(PixelSide(0, 10), 1);
    EXPECT_EQ(PixelSide(std::numeric_limits<double>::quiet_NaN(), 1), 1);
    EXPECT_EQ(PixelSide(-5, 1), 1);
}

TEST(ContrastingGrey, StandsOutAgainstTheBackground) {
    struct Case {
        uint32_t background;
        uint8_t grey;
    };
    // Red is in the low byte, so 0x0000FF is red and 0xFF0000 blue. The grey is not the plain
    // opposite of the background: white gives 178, not 0.
    const Case cases[] = {
        {0x000000, 255}, {0xFFFFFF, 178}, {0x0000FF, 38}, {0x00FF00, 128}, {0xFF0000, 13},
    };
    for (const Case& c : cases) EXPECT_EQ(ContrastingGrey(c.background), c.grey) << c.background;
}
