/*
 * Checks where a text lands relative to its two points: the start point, height, width factor and
 * rotation that come out of AlignText, and the box that LayoutSHXText puts round the glyphs. The
 * placement cases fill a TkwTextPlacement, usually through Justified, hand over a measured height
 * and width, and compare the results with numbers worked out by hand. AlignText writes back into
 * the placement it is given, so the looped cases build a fresh one each time round. The last case
 * turns pen strokes into points under a matrix, once as separate parts and once as flat arrays
 * with counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CAD/base/Matrices.h"
#include "CAD/base/TextLayout.h"

using namespace ravlin;

namespace {

// Fields not set here keep their defaults, and the cases rely on them: the first point lies at the
// origin and the width factor is 1.
TkwTextPlacement Justified(uint8_t h, uint8_t v, TFPoint point1, double height = 1) {
    TkwTextPlacement p;
    p.HAlign = h;
    p.VAlign = v;
    p.Point1 = point1;
    p.Height = height;
    return p;
}

}  // namespace

// The text measures 5 wide and the span is 10, so it has to grow by 10 / 5 = 2. A fit text takes
// that as its width factor and keeps height 1; an aligned text takes it as height 2 and keeps
// factor 1. The rotation follows the direction from the first point to the second.
TEST(TextLayout, FitAndAlignedTextsSpanTheirPoints) {
    struct Case {
        uint8_t halign;
        TFPoint point1;
        double height, scale, rotation;
    };
    const Case cases[] = {
        {thaFit, {10, 0, 0}, 1, 2, 0},
        {thaFit, {0, 10, 0}, 1, 2, 90},
        {thaFit, {-10, 0, 0}, 1, 2, 180},
        {thaAligned, {10, 0, 0}, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point1.X + 100 * c.point1.Y + 1000 * c.halign);
        TkwTextPlacement p = Justified(c.halign, tvaBaseline, c.point1);
        TFPoint start;
        EXPECT_TRUE(AlignText(p, 1, 1, 5, start));
        EXPECT_DOUBLE_EQ(p.Height, c.height);
        EXPECT_DOUBLE_EQ(p.Scale, c.scale);
        EXPECT_NEAR(p.Rotation, c.rotation, 1e-9);
        EXPECT_EQ(start, (TFPoint{0, 0, 0}));
    }
}

// A backward (mirrored) text measures a negative width; stretched, it still covers the span
// between its two points, whichever way its glyphs run: they start at the far point when they
// run back towards the first.
TEST(TextLayout, MirroredFitAndAlignedTextsSpanTheirPoints) {
    struct Case {
        uint8_t halign;
        bool backward, upsideDown;
        TFPoint point1;
        // Equals backward in each row: being upside down alone does not move the start to the
        // second point.
        bool startsAtSecond;
    };
    const Case cases[] = {
        {thaFit, true, false, {10, 0, 0}, true},       {thaAligned, true, false, {10, 0, 0}, true},
        {thaFit, true, false, {0, 10, 0}, true},       {thaFit, true, false, {-10, 0, 0}, true},
        {thaFit, true, true, {10, 0, 0}, true},        {thaAligned, true, true, {0, 10, 0}, true},
        {thaFit, false, true, {10, 0, 0}, false},      {thaFit, false, false, {0, 10, 0}, false},
        {thaAligned, false, false, {10, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.halign) << " backward " << c.backward << " upside down "
                     << c.upsideDown << " to " << c.point1.X << "," << c.point1.Y);
        // At height 1 one font unit is 1 / Above = 0.1, so the 20 units of width measure 2. Over a
        // span of 10 that is a stretch of 5, taken as width factor by the fit rows and as height
        // by the aligned ones.
        TkwFontParams metrics;
        metrics.Above = 10;
        metrics.Width = 20;
        metrics.Left = 0, metrics.Right = 20, metrics.Top = 10, metrics.Bottom = 0;
        TkwTextPlacement p = Justified(c.halign, tvaBaseline, c.point1);
        p.Backward = c.backward;
        p.UpsideDown = c.upsideDown;
        TkwTextFrame frame;
        ASSERT_TRUE(LayoutSHXText(p, metrics, frame));
        const TFPoint start = c.startsAtSecond ? c.point1 : TFPoint{};
        EXPECT_NEAR(frame.StartPoint.X, start.X, 1e-9);
        EXPECT_NEAR(frame.StartPoint.Y, start.Y, 1e-9);
        // Along the span the box reaches from one point to the other; across it, an aligned
        // text is as high as the fit made it (a width of 2 at height 1 over a span of 10).
        const TFRect& b = frame.Box;
        const bool alongX = c.point1.Y == 0;
        // The box stays ordered when the span runs backwards: for the second point (-10, 0) its
        // left edge is expected at -10 and its right edge at 0, hence the min and max below.
        const double lo = alongX ? b.Left : b.Bottom, hi = alongX ? b.Right : b.Top;
        const double end = alongX ? c.point1.X : c.point1.Y;
        EXPECT_NEAR(lo, std::min(0.0, end), 1e-9);
        EXPECT_NEAR(hi, std::max(0.0, end), 1e-9);
        const double across = alongX ? b.Top - b.Bottom : b.Right - b.Left;
        EXPECT_NEAR(across, c.halign == thaAligned ? 5 : 1, 1e-9);
    }
}

// A mirrored TrueType text that is upside down as well is turned round: its glyphs run forward
// again, so it starts at the first point.
TEST(TextLayout, MirroredTrueTypeFitTextStartsWhereItsGlyphsRunFrom) {
    for (const bool upsideDown : {false, true}) {
        TkwTextPlacement p = Justified(thaFit, tvaBaseline, {10, 0, 0});
        p.WinFont = p.Backward = true;
        p.UpsideDown = upsideDown;
        TFPoint start;
        // The mirroring arrives as signs on the measured size: width -5 for backward, height -1
        // for upside down. The factor still comes out as 10 / 5 = 2, so the sign of the width must
        // not reach it.
        AlignText(p, 1, upsideDown ? -1 : 1, -5, start);
        EXPECT_NEAR(start.X, upsideDown ? 0 : 10, 1e-12) << upsideDown;
        EXPECT_DOUBLE_EQ(p.Scale, 2) << upsideDown;
    }
}

TEST(TextLayout, StretchNeedsAWidthAndADistance) {
    // No width, or the second point on the first: height, factor and rotation stay.
    for (auto [w, point1] : {std::pair{0.0, TFPoint{10, 0, 0}}, {5.0, TFPoint{0, 0, 0}}}) {
        TkwTextPlacement p = Justified(thaFit, tvaBaseline, point1);
        // An angle that neither point pair would give, so a rotation taken from the points would
        // show.
        p.Rotation = 30;
        TFPoint start;
        EXPECT_FALSE(AlignText(p, 1, 1, w, start));
        EXPECT_EQ(p.Scale, 1);
        EXPECT_EQ(p.Rotation, 30);
    }
}

// The start is the second point less the part of the text that lies before it. Right takes off the
// whole width, 10 - 4 = 6, and center half of it, 10 - 2 = 8; top drops by the height, 5 - 2 = 3,
// and middle by half of it, 5 - 1 = 4.
TEST(TextLayout, JustificationOffsets) {
    struct Case {
        uint8_t h, v;
        TFPoint start;
    };
    // Height 2, width 4, second point (10, 5).
    const Case cases[] = {
        {thaRight, tvaBaseline, {6, 5, 0}}, {thaCenter, tvaBaseline, {8, 5, 0}},
        {thaLeft, tvaTop, {10, 3, 0}},      {thaLeft, tvaBottom, {10, 5 + 2.0 / 3, 0}},
        {thaLeft, tvaMiddle, {10, 4, 0}},   {thaMiddle, tvaBaseline, {8, 4.5, 0}},
        {thaLeft, tvaBaseline, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(10 * c.h + c.v);
        TkwTextPlacement p = Justified(c.h, c.v, {10, 5, 0}, 2);
        // Differs from the second point, so the left baseline row, which expects (1, 1), shows
        // that this one justification starts at the first point and ignores the second.
        p.Point = {1, 1, 0};
        TFPoint start;
        AlignText(p, 1, 2, 4, start);
        EXPECT_NEAR(start.X, c.start.X, 1e-12);
        EXPECT_NEAR(start.Y, c.start.Y, 1e-12);
    }
}

// Unrotated, the start would lie 4 to the left of the second point. Turned by 90 degrees with the
// text, the offset (-4, 0) becomes (0, -4), which gives (10, -4).
TEST(TextLayout, OffsetTurnsWithTheText) {
    TkwTextPlacement p = Justified(thaRight, tvaBaseline, {10, 0, 0});
    p.Rotation = 90;
    TFPoint start;
    AlignText(p, 1, 1, 4, start);
    EXPECT_NEAR(start.X, 10, 1e-12);
    EXPECT_NEAR(start.Y, -4, 1e-12);
}

TEST(TextLayout, MirroredTrueTypeTextTurnsRound) {
    for (uint8_t h : {thaFit, thaAligned, thaLeft}) {
        TkwTextPlacement p = Justified(h, tvaMiddle, {10, 0, 0});
        p.WinFont = p.Backward = p.UpsideDown = true;
        // Turning round takes half a turn off, 200 - 180 = 20. The expected 20 comes from this
        // angle and not from the span, whose direction is 0; a left justified text keeps its 200.
        p.Rotation = 200;
        TFPoint start;
        AlignText(p, 1, -1, 5, start);
        EXPECT_EQ(p.Rotation, h == thaLeft ? 200 : 20) << int(h);
    }
}

// The slant sits in the X part of the matrix's Y axis as the tangent of the oblique angle over the
// width factor, here tan(30 degrees) / 2. The factor itself is not in the matrix, which is why a
// factor of 0 can still give the identity.
TEST(TextLayout, SlantDividesByTheWidthFactor) {
    TkwTextPlacement p;
    EXPECT_EQ(TextBaseMatrix(p), IdentityMatrix());
    p.ObliqueAngle = 30;
    p.Scale = 2;
    EXPECT_NEAR(TextBaseMatrix(p).EY.X, std::tan(std::numbers::pi / 6) / 2, 1e-15);
    // A factor of 0 cannot carry a slant: no slant, and no infinity in the matrix.
    p.Scale = 0;
    EXPECT_EQ(TextBaseMatrix(p), IdentityMatrix());
    p.Scale = 1;
    // Without this flag the Y axis points the other way, so EY.Y is -1.
    p.CrossoverMatrix = false;
    EXPECT_EQ(TextBaseMatrix(p).EY.Y, -1);
}

// One font unit is 2.5 / 10 = 0.25 high and, with the factor 2, 0.5 wide. The width of 20 units
// becomes 10, so the start is 100 - 10 = 90; the box edges 1 and 19 become 0.5 and 9.5, while 10
// and -2 become 2.5 and -0.5 without the factor.
TEST(TextLayout, SHXTextScalesFontUnitsToItsHeight) {
    TkwFontParams metrics;
    metrics.Above = 10;
    metrics.Width = 20;
    metrics.Left = 1, metrics.Right = 19, metrics.Top = 10, metrics.Bottom = -2;
    TkwTextPlacement p = Justified(thaRight, tvaBaseline, {100, 0, 0}, 2.5);
    p.Scale = 2;
    TkwTextFrame frame;
    ASSERT_TRUE(LayoutSHXText(p, metrics, frame));
    // Width 5 at factor 2 ends at the second point.
    EXPECT_NEAR(frame.StartPoint.X, 90, 1e-12);
    EXPECT_NEAR(frame.Box.Left, 90 + 0.5, 1e-12);
    EXPECT_NEAR(frame.Box.Right, 90 + 9.5, 1e-12);
    EXPECT_NEAR(frame.Box.Top, 2.5, 1e-12);
    EXPECT_NEAR(frame.Box.Bottom, -0.5, 1e-12);
    // With nothing above the baseline there is no unit to divide the height by, so the layout has
    // to refuse.
    metrics.Above = 0;
    EXPECT_FALSE(LayoutSHXText(p, metrics, frame));
}

TEST(TextLayout, BaseOfABox) {
    TkwTextPlacement p = Justified(thaRight, tvaBottom, {10, 0, 0});
    TFPoint base, start;
    // The base is the point the text hangs on, and the start is given relative to it: the second
    // point is the base here, and the start lies the width of 4 to its left.
    GetTextBase(p, 4, 2, base, start);
    EXPECT_EQ(base, (TFPoint{10, 0, 0}));
    EXPECT_EQ(start, (TFPoint{-4, 2, 0}));
    p = Justified(thaAligned, tvaBaseline, {8, 0, 0}, 1);
    start = {};
    // An aligned box hangs on the first point. The span of 8 over the width of 4 gives 2, which
    // here goes into both the height and the width factor.
    GetTextBase(p, 4, 2, base, start);
    EXPECT_EQ(base, (TFPoint{0, 0, 0}));
    EXPECT_EQ(p.Height, 2);
    EXPECT_EQ(p.Scale, 2);
    EXPECT_DOUBLE_EQ(start.Y, 3.2);
}

TEST(TextLayout, StrokesBecomePartsWithoutSinglePoints) {
    // A dot (pen lifted after one point), a line, another lone point, a half circle.
    const TkwSHXStrokeList strokes{
        {0, 0, 0, false}, {1, 0, 0, false}, {2, 0, 0, true},
        {5, 5, 0, false}, {6, 0, 0, false}, {8, 0, 1, true},
    };
    // The flag of a stroke tells whether the pen draws from the previous point to this one, so a
    // false flag starts a new part. The third value bends the line: 1 makes the half circle from
    // (6, 0) to (8, 0), which four segments turn into five points. Doubled, its centre is (14, 0)
    // and its lowest point (14, -2).
    const TFMatrix m = ScaleMatrix(2, 2, 1);
    std::vector<std::vector<TFPoint>> parts;
    SHXStrokesToParts(strokes, m, 4, parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], (std::vector<TFPoint>{{2, 0, 0}, {4, 0, 0}}));
    ASSERT_EQ(parts[1].size(), 5u);
    EXPECT_NEAR(parts[1][2].X, 14, 1e-12);
    EXPECT_NEAR(parts[1][2].Y, -2, 1e-12);
    EXPECT_EQ(parts[1].back(), (TFPoint{16, 0, 0}));

    std::vector<TPoint> points;
    std::vector<int32_t> counts;
    SHXStrokesToDevice(strokes, m, 4, points, counts);
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 5}));
    ASSERT_EQ(points.size(), 7u);
    // The parts lie one after the other without gaps, so index 4 is the third point of the arc:
    // two points of the line, then two of the arc before it.
    EXPECT_EQ(points[4], (TPoint{14, -2}));
}
