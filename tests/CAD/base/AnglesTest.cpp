/*
 * Pins down the angle, arc, quadratic and point helpers with fixed inputs and known results. The
 * tests share no state and can run in any order. Where there are many inputs, a local table feeds
 * one loop, and several loops stream the inputs so that a failing row can be told apart. Exact
 * comparison is used where a result must not drift, and a small tolerance where trigonometric
 * rounding may enter.
 */
#include "CAD/base/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ravlin;

// Unit 0 gives degrees and 1 radians, while signY -1 mirrors Y, so (0, 1) reads 270 instead of 90.
// A zero vector yields 90. The first row would be about -5.7e-11 degrees unsnapped, which the
// 1e-12 tolerance rejects.
TEST(Angles, DirectionOfVector) {
    struct Case {
        TFPoint to;
        int unit;
        double signY, expected;
    } cases[] = {
        {{1, -1e-12, 0}, 0, 1, 0},  // not a value just below 360
        {{0, 0, 0}, 0, 1, 90},     {{0, 1, 0}, 0, -1, 270},
        {{-1, 1, 0}, 0, 1, 135},   {{-1, -1, 0}, 0, 1, 225},
        {{1, -1, 0}, 0, 1, 315},   {{0, -1, 0}, 1, 1, 3 * std::numbers::pi / 2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GetAngleOfVector({0, 0, 0}, c.to, c.unit, c.signY, 1), c.expected, 1e-12)
            << c.to.X << "," << c.to.Y;
    EXPECT_EQ(AngleOfXYDeg(0, -1), 270);
    EXPECT_NEAR(AngleOfXYDeg(-1, -1), 225, 1e-12);
}

// An arc runs counter-clockwise and includes both ends, so 350..10 passes through 0 and holds 355
// but not 180. Equal ends mean a single direction, not a full circle: 11 is outside 10..10. The
// angle is not reduced by whole turns first, as 400 is outside 0..90 although 40 would be inside.
TEST(Angles, AngleInArc) {
    struct Case {
        double angle, start, end;
        bool in;
    } cases[] = {
        {0, 350, 10, true},   {360, 350, 10, true}, {180, 350, 10, false}, {10, 10, 10, true},
        {11, 10, 10, false},  {45, 0, 90, true},    {90, 0, 90, true},     {91, 0, 90, false},
        {355, 350, 10, true}, {10, 350, 10, true},  {-1e-12, 0, 90, true}, {400, 0, 90, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAngleInArc(c.angle, c.start, c.end), c.in)
            << c.angle << " in " << c.start << ".." << c.end;
}

TEST(Angles, NormalizeArcAngles) {
    struct Case {
        double s, e, ns, ne;
    } cases[] = {
        {-90, 270, 270, 630},  // equal after normalising: a full circle
        {-400, 0, -40, 0},     // 360 is added only once
        {370, 730, 10, 370},
        {0, 90, 0, 90},
    };
    // Each row is copied because the call rewrites both angles in place. For 370 and 730 both
    // reduce to 10, then the end is raised by 360 to 370 to stay above the start.
    for (auto c : cases) {
        NormalizeArcAngles(c.s, c.e);
        EXPECT_EQ(c.s, c.ns);
        EXPECT_EQ(c.e, c.ne);
    }
    const TkwArcR arc = NormalizeArcRAngles({{0, 0, 0}, 1, 370, 360});
    EXPECT_EQ(arc.AngleS, 10);
    EXPECT_EQ(arc.AngleE, 360);
}

// The middle is taken along the counter-clockwise sweep and brought back below 360: 270 to 100 is
// 270 to 460, whose middle 365 becomes 5. Equal angles count as an empty sweep, so 0 and 0 give 0
// and not 180.
TEST(Angles, MidAngle) {
    EXPECT_EQ(GetMidAngle(350, 10), 0);
    EXPECT_EQ(GetMidAngle(0, 0), 0);
    EXPECT_EQ(GetMidAngle(100, 50), 255);
    EXPECT_EQ(GetMidAngle(30, 90), 60);
    EXPECT_EQ(GetMidAngle(270, 100), 5);
}

// Coefficients go from the constant term upwards, so {-6, 1, 1} is x^2 + x - 6 with roots 2 and
// -3. With c2 zero the equation is solved as linear: 3 + 2x gives -1.5. All zeros report no roots,
// although any x would fit.
TEST(Angles, SolveQuadratic) {
    struct Case {
        double c0, c1, c2;
        int n;
        double x1, x2;
    } cases[] = {
        {-4, 0, 1, 2, 2, -2}, {1, 2, 1, 1, -1, 0},   {1, 0, 1, 0, 0, 0}, {5, 1, 1, 0, 0, 0},
        {-6, 1, 1, 2, 2, -3}, {3, 2, 0, 1, -1.5, 0}, {0, 0, 0, 0, 0, 0}, {7, 0, 0, 0, 0, 0},
        {0, 0, 1, 1, 0, 0},  // x^2 = 0 has the one root 0
        {0, 0, -3, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // The 99 is no expected root, so a root that is counted but not written fails the
        // comparison.
        double x1 = 99, x2 = 99;
        ASSERT_EQ(SolveQuadratic(c.c0, c.c1, c.c2, x1, x2), c.n)
            << c.c0 << " " << c.c1 << " " << c.c2;
        if (c.n >= 1) {
            EXPECT_DOUBLE_EQ(x1, c.x1);
        }
        if (c.n == 2) {
            EXPECT_DOUBLE_EQ(x2, c.x2);
        }
    }
}

TEST(Angles, Scalars) {
    // The remainder keeps the sign of the dividend, so it is -10 and not 350.
    EXPECT_EQ(FloatMod(-370, 360), -10);
    double a = 725;
    EXPECT_TRUE(ReduceAngle(a, false));
    EXPECT_EQ(a, 5);
    a = 1e12;
    // An angle this large is refused, and the caller's value must stay untouched.
    EXPECT_FALSE(ReduceAngle(a, false));
    EXPECT_EQ(a, 1e12);
    EXPECT_TRUE(IsEqualAngles(10, 730));
    EXPECT_FALSE(IsEqualAngles(10, 20));
    // The true root is 1e-5, so tiny inputs are flattened to zero.
    EXPECT_EQ(SafeSqrt(1e-10), 0);
    EXPECT_EQ(SafeArcSin(2), std::numbers::pi / 2);
    EXPECT_TRUE(IsEven(-4));
    EXPECT_FALSE(IsEven(-3));
    EXPECT_DOUBLE_EQ(RelativeTolerance(1e3), 1e-6);
    // The tolerance grows with the magnitude, 1e3 giving 1e-6, but does not shrink to 5e-10 here.
    EXPECT_EQ(RelativeTolerance(0.5), 1e-9);
    EXPECT_NEAR(ArcLengthDeg(2, 0, 90), std::numbers::pi, 1e-15);
}

TEST(Angles, VectorAngles) {
    // A zero-length vector gives cosine 1 instead of a division by zero.
    EXPECT_EQ(CosBetweenVectors({0, 0, 0}, {1, 0, 0}, true), 1);
    EXPECT_NEAR(GetAngleBetweenVectors({1, 0, 1}, {1, 0, 0}, false, false), 0, 1e-12);
    // The last flag brings Z in: the same pair is 0 degrees apart in plan and 45 in space.
    EXPECT_NEAR(GetAngleBetweenVectors({1, 0, 1}, {1, 0, 0}, false, true), 45, 1e-12);
    EXPECT_NEAR(GetAngleBetweenVectors({1, 0, 0}, {-1, 0, 0}, true, true), std::numbers::pi, 0);
    EXPECT_TRUE(IsAcuteFromOrigin({1, 1, 0}, {1, -0.5, 0}, {0, 0, 0}));
    EXPECT_FALSE(IsAcuteFromOrigin({1, 0, 0}, {-1, 0.5, 0}, {0, 0, 0}));
    EXPECT_NEAR(GetAngleAtVertex({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 90, 1e-12);
    // An arm of zero length has no direction, and the result is then 90.
    EXPECT_EQ(GetAngleAtVertex({0, 0, 0}, {0, 0, 0}, {0, 1, 0}), 90);
    EXPECT_EQ(GetAngleAtVertex({0, 0, 0}, {1, 0, 0}, {-1, 0, 0}), 180);
    // The mapping drops Y, so (1, 1) lands on (1, 0) and both arms coincide; unmapped, the angle
    // would be 45.
    const double mapped =
        GetAngleAtVertexMapped({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, [](const TFPoint& p, TFPoint& q) {
            q = {p.X, 0, 0};
        });
    EXPECT_EQ(mapped, 0);
}

TEST(Angles, PointsByAngleAndDistance) {
    // The angle is in degrees here and Z is reset to 0, whereas RotateAroundCenter below takes
    // radians and keeps Z.
    const TFPoint p = GetPolarPoint({1, 1, 5}, false, 2, 90);
    EXPECT_NEAR(p.X, 1, 1e-15);
    EXPECT_NEAR(p.Y, 3, 1e-15);
    EXPECT_EQ(p.Z, 0);
    EXPECT_EQ(GetPolarPointInt({0, 0}, 2.5, 0), (TPoint{2, 0}));
    const TFPoint r = RotateAroundCenter({2, 0, 7}, {1, 0, 0}, false, std::numbers::pi / 2);
    EXPECT_NEAR(r.X, 1, 1e-15);
    EXPECT_NEAR(r.Y, 1, 1e-15);
    EXPECT_EQ(r.Z, 7);
    EXPECT_EQ(MovePointToward({0, 0, 0}, {0, 0, 10}, 1e-9, 3), FPoint(0, 0, 3));
    EXPECT_EQ(MovePointToward({1, 1, 1}, {1, 1, 1}, 0, 3), FPoint(1, 1, 1));
    // A step of 2.2 lands on 3, while the polar version above turns 2.5 into 2, so the two integer
    // helpers do not round alike.
    EXPECT_EQ(MovePointTowardInt({0, 0}, {10, 0}, 2.2), (TPoint{3, 0}));
    // Right of the +X direction is -Y, so Y goes from 5 to 3.
    const TFPoint right = OffsetPointRight({0, 0, 0}, {1, 0, 0}, {5, 5, 1}, 2);
    EXPECT_NEAR(right.X, 5, 1e-15);
    EXPECT_NEAR(right.Y, 3, 1e-15);
    EXPECT_EQ(GetUnitVector({1, 1, 1}, {1, 1, 1}), FPoint(0, 0, 0));
    EXPECT_EQ(GetUnitVector({1, 1, 1}, {1, 1, 3}), FPoint(0, 0, 1));
    // Length 0 means the distance between the two direction points, here 2; any other length, such
    // as 5 below, replaces it.
    EXPECT_EQ(MakeDirectedSegment({1, 0, 0}, {0, 0, 0}, {0, 2, 0}, 0).Point2, FPoint(1, 2, 0));
    EXPECT_EQ(MakeDirectedSegment({1, 0, 0}, {0, 0, 0}, {0, 2, 0}, 5).Point2, FPoint(1, 5, 0));
}

// Kinds 1 to 9 run row by row from the top left, and 0 gives the same point as 1. Z comes from the
// first corner, 3, not from the second.
TEST(Angles, BoxAnchorPoints) {
    const TkwLine box{{0, 10, 3}, {20, 0, 4}};
    struct Case {
        int kind;
        TFPoint expected;
    } cases[] = {
        {1, {0, 10, 3}}, {2, {10, 10, 3}}, {3, {20, 10, 3}}, {5, {10, 5, 3}},
        {7, {0, 0, 3}},  {9, {20, 0, 3}},  {10, {0, 3, 3}},  {0, {0, 10, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(GetBoxAnchorPoint(c.kind, box, 4), c.expected) << c.kind;
}
