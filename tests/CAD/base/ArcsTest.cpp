/*
 * Checks circles, bulge arcs, ellipses, areas and lengths against shapes whose answers can be
 * worked out by hand. Each test builds its own data and none depends on another. The area and
 * length functions are run on plain vectors first and then on the point list classes, so both
 * kinds of input must agree on the meaning of their arguments.
 */
#include "CAD/base/Arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/TypedLists.h"

using namespace ravlin;

// The centre takes its Z from the first point, as the first row shows with 3. Collinear or
// coincident points have no circle and must return false. The third row has one vertical and one
// horizontal chord, where a slope formula would divide by zero.
TEST(Arcs, CircleThroughThreePoints) {
    struct Case {
        TFPoint p1, p2, p3;
        bool ok;
        TFPoint center;
        double radius;
    } cases[] = {
        {{0, 0, 3}, {2, 0, 0}, {0, 2, 0}, true, {1, 1, 3}, std::sqrt(2.0)},
        {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, true, {0, 0, 0}, 1},
        {{5, 5, 0}, {5, 9, 0}, {1, 5, 0}, true, {3, 7, 0}, std::sqrt(8.0)},
        {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, false, {}, 0},
        {{0, 0, 0}, {0, 0, 0}, {2, 2, 0}, false, {}, 0},
    };
    for (const auto& c : cases) {
        double r = -1;
        TFPoint center{-7, -7, -7};
        ASSERT_EQ(GetCircleBy3Points(c.p1, c.p2, c.p3, r, center), c.ok);
        // After a failure the outputs are not checked, so callers should not rely on them.
        if (!c.ok) continue;
        EXPECT_NEAR(center.X, c.center.X, 1e-12);
        EXPECT_NEAR(center.Y, c.center.Y, 1e-12);
        EXPECT_EQ(center.Z, c.center.Z);
        EXPECT_NEAR(r, c.radius, 1e-12);
    }
}

TEST(Arcs, BulgeCentreAndArc) {
    // A bulge is the tangent of a quarter of the arc's angle: 22.5 * 4 = 90, a quarter circle
    // around the origin.
    const TFPoint c = GetBulgeCenter({1, 0, 0}, {0, 1, 0}, std::tan(22.5 * std::numbers::pi / 180));
    EXPECT_NEAR(c.X, 0, 1e-12);
    EXPECT_NEAR(c.Y, 0, 1e-12);

    // A clockwise half circle, normalised into [0, 360).
    const TkwArcR arc = GetBulgeArc({1, 0, 0}, {-1, 0, 0}, true, -1);
    // Arcs are stored counter-clockwise, so the clockwise path is swapped and starts at the second
    // point, at 180.
    EXPECT_NEAR(arc.AngleS, 180, 1e-12);
    EXPECT_NEAR(arc.AngleE, 0, 1e-12);  // counter-clockwise from 180 round to 0
    EXPECT_NEAR(arc.Radius, 1, 1e-12);
}

TEST(Arcs, Ellipses) {
    // At 90 the major axis adds nothing, so the point lies one minor half-axis from the centre: X
    // is 1 - 1 = 0.
    const TFPoint p = GetEllipsePoint({1, 1, 2}, 0, 1, 1, 3, 90);
    EXPECT_NEAR(p.X, 0, 1e-12);  // minor axis points to -X when the major one is +Y
    EXPECT_NEAR(p.Y, 1, 1e-12);
    EXPECT_EQ(p.Z, 2);
    EXPECT_NEAR(GetEllipseParamAngle({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, true, 0.5), 90, 1e-12);
    // The result is the ellipse parameter, not the direction: the offset is (2 cos 45, 1 sin 45),
    // which is seen from the centre at about 26.6 degrees.
    EXPECT_NEAR(GetEllipseParamAngle({1, 1, 0}, {2, 0, 0},
                                     {1 + std::sqrt(2.0), 1 + std::sqrt(0.5), 0}, true, 0.5),
                45, 1e-9);
    EXPECT_EQ(GetEllipseParamAngle({0, 0, 0}, {0, 0, 0}, {1, 1, 0}, true, 0.5), 90);

    TFPoint axis;
    double ratio = 0;
    EXPECT_TRUE(GetEllipseAxesFromPoints({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, axis, ratio));
    EXPECT_EQ(ratio, 1);
    // With equal lengths the second point supplies the major axis.
    EXPECT_EQ(axis, FPoint(0, 2, 0));
    EXPECT_TRUE(GetEllipseAxesFromRadii(4, 1, axis, ratio));
    EXPECT_EQ(ratio, 0.25);
    EXPECT_EQ(axis, FPoint(4, 0, 0));
    EXPECT_FALSE(GetEllipseAxesFromRadii(0, 1, axis, ratio));
}

TEST(Arcs, ConjugateDiametersGiveTheAxes) {
    // An ellipse with half-axes 3 (along X) and 1, seen through two conjugate half-diameters.
    const double t = 0.7;
    const TFPoint p{3 * std::cos(t), std::sin(t), 0};
    // This is the point at parameter t + 90 degrees, which makes it conjugate to p.
    const TFPoint q{-3 * std::sin(t), std::cos(t), 0};
    TFPoint a1, a2;
    ASSERT_TRUE(GetConjugateEllipseAxes({0, 0, 0}, p, q, a1, a2));
    const double l1 = std::hypot(a1.X, a1.Y), l2 = std::hypot(a2.X, a2.Y);
    // Either axis may come back first, so the lengths are compared as maximum and minimum.
    EXPECT_NEAR(std::max(l1, l2), 3, 1e-9);
    EXPECT_NEAR(std::min(l1, l2), 1, 1e-9);
    EXPECT_NEAR(a1.X * a2.X + a1.Y * a2.Y, 0, 1e-9);
}

TEST(Arcs, AreasAndLengths) {
    const std::vector<TFPoint> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(GetPolygonArea(square, -1), 1);
    // The number is the index of the last point used, so 2 takes three corners, half the square;
    // -1 takes all, and 99 is cut to the end.
    EXPECT_EQ(GetPolygonArea(square, 2), 0.5);
    EXPECT_EQ(GetPolygonArea(std::vector<TFPoint>{{0, 0, 0}, {1, 1, 0}}, -1), 0);
    EXPECT_EQ(GetPolygonArea(square, 99), 1);
    EXPECT_NEAR(GetArcSegmentArea({{0, 0, 0}, 1, 0, 180}), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(GetArcSegmentArea({{0, 0, 0}, 1, 0, 90}), std::numbers::pi / 4 - 0.5, 1e-12);
    // The area lies between arc and chord. Beyond 180 degrees the triangle is added to the sector
    // instead of subtracted: this sweep is 270.
    EXPECT_NEAR(GetArcSegmentArea({{0, 0, 0}, 1, 90, 0}), 3 * std::numbers::pi / 4 + 0.5, 1e-12);
    EXPECT_NEAR(TriangleArea({0, 0, 0}, {4, 0, 0}, {0, 3, 0}), 6, 1e-12);
    EXPECT_EQ(GetPolylineLength(square, false, -1), 3);
    EXPECT_EQ(GetPolylineLength(square, true, -1), 4);
    // Here 2 covers just one unit side, unlike the area's index, and no closing side is added
    // despite the flag.
    EXPECT_EQ(GetPolylineLength(square, true, 2), 1);
}

TEST(Arcs, AreaAndLengthTakeThePointArrayInterface) {
    TFPointList square;
    square.AppendArray({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    EXPECT_EQ(GetPolygonArea(square, -1), 4);
    EXPECT_EQ(GetPolygonArea(square, 1), 0);
    EXPECT_EQ(GetPolylineLength(square, true, -1), 8);
    // A 3-4-5 triangle: area 3 * 4 / 2 = 6, closed length 3 + 4 + 5 = 12.
    TF2DPointList flat;
    flat.AppendArray({{0, 0}, {3, 0}, {3, 4}});
    EXPECT_EQ(GetPolygonArea(flat, -1), 6);
    EXPECT_EQ(GetPolylineLength(flat, true, -1), 12);
}
