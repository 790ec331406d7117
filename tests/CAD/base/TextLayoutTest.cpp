#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CAD/base/Matrices.h"
#include "CAD/base/TextLayout.h"

using namespace ravlin;

namespace {

TkwTextPlacement Justified(uint8_t h, uint8_t v, TFPoint point1, double height = 1) {
    TkwTextPlacement p;
    p.HAlign = h;
    p.VAlign = v;
    p.Point1 = point1;
    p.Height = height;
    return p;
}

}  // namespace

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

TEST(TextLayout, StretchNeedsAWidthAndADistance) {
    // No width, or the second point on the first: height, factor and rotation stay.
    for (auto [w, point1] : {std::pair{0.0, TFPoint{10, 0, 0}}, {5.0, TFPoint{0, 0, 0}}}) {
        TkwTextPlacement p = Justified(thaFit, tvaBaseline, point1);
        p.Rotation = 30;
        TFPoint start;
        EXPECT_FALSE(AlignText(p, 1, 1, w, start));
        EXPECT_EQ(p.Scale, 1);
        EXPECT_EQ(p.Rotation, 30);
    }
}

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
        p.Point = {1, 1, 0};
        TFPoint start;
        AlignText(p, 1, 2, 4, start);
        EXPECT_NEAR(start.X, c.start.X, 1e-12);
        EXPECT_NEAR(start.Y, c.start.Y, 1e-12);
    }
}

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
        p.Rotation = 200;
        TFPoint start;
        AlignText(p, 1, -1, 5, start);
        EXPECT_EQ(p.Rotation, h == thaLeft ? 200 : 20) << int(h);
    }
}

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
    p.CrossoverMatrix = false;
    EXPECT_EQ(TextBaseMatrix(p).EY.Y, -1);
}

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
    metrics.Above = 0;
    EXPECT_FALSE(LayoutSHXText(p, metrics, frame));
}

TEST(TextLayout, BaseOfABox) {
    TkwTextPlacement p = Justified(thaRight, tvaBottom, {10, 0, 0});
    TFPoint base, start;
    GetTextBase(p, 4, 2, base, start);
    EXPECT_EQ(base, (TFPoint{10, 0, 0}));
    EXPECT_EQ(start, (TFPoint{-4, 2, 0}));
    p = Justified(thaAligned, tvaBaseline, {8, 0, 0}, 1);
    start = {};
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
    EXPECT_EQ(points[4], (TPoint{14, -2}));
}
