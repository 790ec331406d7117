/*
 * Checks the generator that flattens arcs, ellipses, Bezier curves and splines into points. A
 * caller sets the resolution and an output first; each Create call then appends its points to that
 * output, which is why tests clear the list between curves. Results are compared with closed
 * formulas or with another route to the same curve, and the point counts are checked because they
 * show which path ran. Damaged knots and steps must end in a bounded number of finite points.
 */
#include "CAD/base/CurveGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "CAD/base/VectorMath.h"

using namespace ravlin;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tolerance is absolute and applies to each axis. The default suits double arithmetic; curves
// with weights stored as float need a wider one.
void ExpectPointNear(const TFPoint& a, const TFPoint& b, double eps = 1e-12) {
    EXPECT_NEAR(a.X, b.X, eps);
    EXPECT_NEAR(a.Y, b.Y, eps);
    EXPECT_NEAR(a.Z, b.Z, eps);
}

// This is the Bernstein form, a reference that does not use the generator. At t = 0.5 the weights
// are 1/8, 3/8, 3/8 and 1/8; they sum to 1 for any t, so the ends are met at 0 and 1.
TFPoint Bezier3(const TFPoint* p, double t) {
    const double u = 1 - t;
    const double b[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    TFPoint r;
    for (int i = 0; i < 4; ++i) r = AddFPoint(r, MultiplyFPoint(p[i], b[i]));
    return r;
}

// A NaN can slip through a count check, so the tests with damaged input look at each coordinate.
bool AllFinite(const TFPointList& l) {
    for (const TFPoint& p : l)
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return false;
    return true;
}

// A generator writing into its own point list.
struct Flattener {
    TkwGeneratorShapeEdge gen;
    TFPointList out;
    // The generator keeps the address of out for later Create calls, so both have to stay together
    // in this object.
    Flattener() { gen.SetBaseList(&out); }
};

}  // namespace

TEST(CurveGenerator, ResolutionLimits) {
    TkwGeneratorShapeEdge g;
    EXPECT_EQ(g.NumberCirclePart(), 48u);
    EXPECT_EQ(g.NumberSplinePart(), 24u);
    EXPECT_EQ(g.DistanceToleranceSquare(), 0.5);
    EXPECT_EQ(g.DistanceToleranceManhattan(), 4);
    // Both part counts are held between 3 and 255, so a value out of range is corrected and not
    // rejected.
    g.SetNumberCirclePart(2);
    EXPECT_EQ(g.NumberCirclePart(), 3u);
    g.SetNumberCirclePart(1000);
    EXPECT_EQ(g.NumberCirclePart(), 255u);
    g.SetNumberSplinePart(0);
    EXPECT_EQ(g.NumberSplinePart(), 3u);
    // Quality stops at 6. A higher quality lowers both tolerances, which makes the quadratic curve
    // split further.
    g.SetQualityApproximation(9);
    EXPECT_EQ(g.QualityApproximation(), 6u);
    EXPECT_DOUBLE_EQ(g.DistanceToleranceSquare(), 0.005);
    EXPECT_DOUBLE_EQ(g.DistanceToleranceManhattan(), 0.4);
    // Degrees 2 and 9 are accepted, but 3 is not, because cubic splines have their own routine.
    EXPECT_TRUE(TkwGeneratorShapeEdge::IsBSpline(2));
    EXPECT_FALSE(TkwGeneratorShapeEdge::IsBSpline(3));
    EXPECT_TRUE(TkwGeneratorShapeEdge::IsBSpline(9));
    EXPECT_FALSE(TkwGeneratorShapeEdge::IsBSpline(10));
}

TEST(CurveGenerator, BulgeArcCounterClockwise) {
    Flattener f;
    // The bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees. With these
    // ends the centre is the origin and the radius is 1.
    const TkwArcR arc = f.gen.CreateBulgesArc({1, 0, 0}, {-1, 0, 0}, 1);
    ExpectPointNear(arc.Center, {0, 0, 0});
    EXPECT_NEAR(arc.Radius, 1, 1e-15);
    EXPECT_NEAR(arc.AngleS, 0, 1e-12);
    EXPECT_NEAR(arc.AngleE, 180, 1e-12);
    // The 48 parts give 49 points, since both ends are included. Point 24 is therefore the middle
    // of the arc, at 90 degrees.
    ASSERT_EQ(f.out.Count(), 49);
    EXPECT_EQ(f.out.First(), FPoint(1, 0, 0));
    EXPECT_EQ(f.out.Last(), FPoint(-1, 0, 0));
    ExpectPointNear(f.out[24], {0, 1, 0});
    // The points must lie on the circle itself, not merely near the chord.
    for (const TFPoint& p : f.out) EXPECT_NEAR(std::hypot(p.X, p.Y), 1, 1e-12);
}

TEST(CurveGenerator, BulgeArcClockwiseAndRising) {
    Flattener f;
    // A negative bulge runs clockwise. The returned angles still increase, from -180 at the second
    // vertex to 0 at the first, but the points are written from the first vertex to the second.
    const TkwArcR arc = f.gen.CreateBulgesArc({1, 0, 0}, {-1, 0, 4}, -1);
    EXPECT_NEAR(arc.AngleS, -180, 1e-12);
    EXPECT_NEAR(arc.AngleE, 0, 1e-12);
    ASSERT_EQ(f.out.Count(), 49);
    ExpectPointNear(f.out[24], {0, -1, 2});  // Z runs linearly from P1 to P2
    EXPECT_EQ(f.out.Last(), FPoint(-1, 0, 4));
}

TEST(CurveGenerator, BulgeArcQuarterTurnAndOffCentre) {
    Flattener f;
    f.gen.SetNumberCirclePart(4);
    // A quarter circle around (5, 5) from (6, 5) to (5, 6).
    const TkwArcR arc = f.gen.CreateBulgesArc({6, 5, 0}, {5, 6, 0}, std::tan(std::numbers::pi / 8));
    ExpectPointNear(arc.Center, {5, 5, 0});
    EXPECT_NEAR(arc.AngleS, 0, 1e-9);
    EXPECT_NEAR(arc.AngleE, 90, 1e-9);
    // The part count applies to the arc at hand, not to a full circle: a quarter turn also gets
    // all 4 parts, so point 2 lies at 45 degrees.
    ASSERT_EQ(f.out.Count(), 5);
    ExpectPointNear(f.out[2], {5 + std::sqrt(0.5), 5 + std::sqrt(0.5), 0});
}

TEST(CurveGenerator, BulgeArcWithoutOutputStillAnswers) {
    TkwGeneratorShapeEdge g;
    // The arc data is returned even when no output is set, so a caller can ask for centre and
    // angles alone.
    const TkwArcR arc = g.CreateBulgesArc({1, 0, 0}, {-1, 0, 0}, 1);
    EXPECT_NEAR(arc.AngleE, 180, 1e-12);
    // A zero bulge is a straight segment: no circle, only the two vertices.
    Flattener f;
    // A straight segment has no finite centre, so this case has to be kept away from the circle
    // formula.
    f.gen.CreateBulgesArc({0, 0, 0}, {2, 0, 0}, 0);
    EXPECT_EQ(f.out.Count(), 2);
}

TEST(CurveGenerator, EllipticArc) {
    Flattener f;
    // Equal angles mean a sweep of zero and not a full turn: the usual 49 points are written, all
    // at the same place.
    f.gen.CreateEllipticArc({1, 2, 3}, {2, 0, 0}, 0.5, 30, 30);
    ASSERT_EQ(f.out.Count(), 49);
    for (const TFPoint& p : f.out) EXPECT_EQ(p, f.out.First());

    f.out.Clear();
    // The end angle is smaller than the start, so the sweep passes through 360: from 270 to 450
    // degrees, with the middle at 0 degrees, the tip of the major axis. The minor axis is 2 * 0.5
    // = 1 long.
    f.gen.CreateEllipticArc({0, 0, 0}, {2, 0, 0}, 0.5, 270, 90);
    ASSERT_EQ(f.out.Count(), 49);
    ExpectPointNear(f.out.First(), {0, -1, 0});
    ExpectPointNear(f.out[24], {2, 0, 0});
    ExpectPointNear(f.out.Last(), {0, 1, 0});

    // A rotated major axis.
    f.out.Clear();
    // Angles are measured from the major axis, and the minor axis is that axis turned by 90
    // degrees counter-clockwise, so here it points to -X.
    f.gen.CreateEllipticArc({0, 0, 0}, {0, 2, 0}, 0.5, 0, 90);
    ExpectPointNear(f.out.First(), {0, 2, 0});
    ExpectPointNear(f.out.Last(), {-1, 0, 0});

    TkwGeneratorShapeEdge none;
    none.CreateEllipticArc({0, 0, 0}, {1, 0, 0}, 1, 0, 360);  // no output, nothing happens
}

TEST(CurveGenerator, CubicBezier) {
    Flattener f;
    const TFPoint c[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}};
    f.gen.CreateCubicSpline(c[0], c[1], c[2], c[3]);
    // The count is the first control point, 24 steps from t = 0 to 23/24, and the last control
    // point. Index i + 1 therefore holds t = i / 24, which puts t = 0.5 at index 13.
    ASSERT_EQ(f.out.Count(), 26);
    EXPECT_EQ(f.out[0], c[0]);
    EXPECT_EQ(f.out[1], c[0]);  // the first point twice: directly and as t = 0
    ExpectPointNear(f.out[13], Bezier3(c, 0.5));
    EXPECT_EQ(f.out.Last(), c[3]);
    ExpectPointNear(f.out[24], Bezier3(c, 23.0 / 24));
}

TEST(CurveGenerator, QuadraticBezier) {
    Flattener f;
    // Collinear, middle point between the ends: one point, the middle of the middle points.
    f.gen.CreateQuadraticSpline({0, 0, 0}, {1, 0, 0}, {4, 0, 0});
    ASSERT_EQ(f.out.Count(), 1);
    ExpectPointNear(f.out[0], {1.5, 0, 0});

    f.out.Clear();
    const TFPoint p0{0, 0, 0}, p1{50, 100, 0}, p2{100, 0, 0};
    f.gen.CreateQuadraticSpline(p0, p1, p2);
    EXPECT_GT(f.out.Count(), 4);
    for (const TFPoint& p : f.out) {
        // Each point is a subdivision midpoint, so it lies on the curve: y = 2x - x^2/50.
        EXPECT_NEAR(p.Y, 2 * p.X - p.X * p.X / 50, 1e-9);
    }
    // A strict increase shows that the two halves of each split are written in curve order and
    // that no point is repeated.
    for (int i = 1; i < f.out.Count(); ++i) EXPECT_GT(f.out[i].X, f.out[i - 1].X);

    // A finer quality gives more points; the depth limit keeps it bounded.
    const int coarse = f.out.Count();
    f.out.Clear();
    f.gen.SetQualityApproximation(6);
    f.gen.CreateQuadraticSpline(p0, p1, p2);
    EXPECT_GT(f.out.Count(), coarse);
    f.out.Clear();
    f.gen.SetQualityApproximation(6);
    // At this size the distances stay far above the tolerance for many splits, so the depth limit
    // has to end the recursion.
    f.gen.CreateQuadraticSpline({0, 0, 0}, {5e9, 1e10, 0}, {1e10, 0, 0});
    EXPECT_LE(f.out.Count(), 1 << 16);
}

TEST(CurveGenerator, CubicSplineByKnotsMatchesBezier) {
    Flattener f;
    const std::vector<TFPoint> c{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    // Four equal knots at each end reduce the cubic spline to a single Bezier curve, so a step of
    // 1/24 must give the same points as CreateCubicSpline.
    const std::vector<float> k{0, 0, 0, 0, 1, 1, 1, 1};
    f.gen.CreateSplineByKnots(c, k, 1.0 / 24);
    ASSERT_EQ(f.out.Count(), 26);
    EXPECT_EQ(f.out.First(), c[0]);
    for (int i = 0; i < 24; ++i) ExpectPointNear(f.out[i + 1], Bezier3(c.data(), i / 24.0));
    EXPECT_EQ(f.out.Last(), c[3]);

    // A step that does not divide the span: t = 0, 0.3, 0.6, 0.9.
    f.out.Clear();
    f.gen.CreateSplineByKnots(c, k, 0.3);
    // Four parameters and the two ends make 6 points. The last control point closes the gap that
    // remains after t = 0.9.
    ASSERT_EQ(f.out.Count(), 6);
    ExpectPointNear(f.out[4], Bezier3(c.data(), 0.9));
}

TEST(CurveGenerator, SplineByKnotsOverSeveralSpans) {
    Flattener f;
    const std::vector<TFPoint> c{{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 1, 0}, {4, 0, 0}};
    // The inner knot splits the curve into two spans, and the step is a fraction of a span, not of
    // the knot range: 0.25 gives 4 points in each. With the two ends that makes 10.
    const std::vector<float> k{0, 0, 0, 0, 0.5f, 1, 1, 1, 1};
    f.gen.CreateSplineByKnots(c, k, 0.25);
    ASSERT_EQ(f.out.Count(), 2 + 2 * 4);
    // The curve is continuous across the inner knot and its points stay in the hull.
    for (const TFPoint& p : f.out) {
        EXPECT_GE(p.X, 0);
        EXPECT_LE(p.X, 4);
    }
    // Index 4 is the last point of the first span and index 5 the first of the second, so a jump
    // at the inner knot would show here.
    EXPECT_LT(DistanceFPoint2D(f.out[4], f.out[5]), 1);
}

// Knots that cannot be used leave only the two end points, and too few knots are padded with the
// last one. A step that is zero, negative or NaN is replaced by the default of 24 parts, and a
// tiny one is limited to 4096 points in a span. Near 1e30 adding 0.001 to a knot value would
// change nothing, yet the loop must still end after 1000 steps.
TEST(CurveGenerator, MalformedKnotsForCubicSplines) {
    const std::vector<TFPoint> c{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    struct Case {
        const char* name;
        std::vector<float> knots;
        double inc;
        int count;
    } cases[] = {
        {"empty", {}, 0.25, 2},
        {"one knot", {0}, 0.25, 2},
        {"too short", {0, 0, 0, 0, 1}, 0.25, 6},  // padded with the last knot
        {"NaN", {0, 0, 0, 0, NAN, 1, 1, 1}, 0.25, 2},
        {"decreasing", {0, 0, 0, 1, 0, 0, 0, 0}, 0.25, 2},
        {"step lost in magnitude",
         {1e30f, 1e30f, 1e30f, 1e30f, 1.0000001e30f, 2e30f, 2e30f, 2e30f},
         1e-3,
         2 + 1000},
        {"zero step", {0, 0, 0, 0, 1, 1, 1, 1}, 0, 2 + 24},
        {"negative step", {0, 0, 0, 0, 1, 1, 1, 1}, -1, 2 + 24},
        {"NaN step", {0, 0, 0, 0, 1, 1, 1, 1}, kNaN, 2 + 24},
        {"tiny step", {0, 0, 0, 0, 1, 1, 1, 1}, 1e-300, 2 + 4096},
    };
    for (const auto& tc : cases) {
        Flattener f;
        f.gen.CreateSplineByKnots(c, tc.knots, tc.inc);
        EXPECT_EQ(f.out.Count(), tc.count) << tc.name;
        EXPECT_TRUE(AllFinite(f.out)) << tc.name;
        if (f.out.Count() > 0) {
            // Whatever the knots contain, the curve still joins its neighbours, because the end
            // points come straight from the controls.
            EXPECT_EQ(f.out.First(), c.front()) << tc.name;
            EXPECT_EQ(f.out.Last(), c.back()) << tc.name;
        }
    }
    // The padding does not grow the caller's knots, and it reads as the full vector.
    Flattener full, padded;
    full.gen.CreateSplineByKnots(c, std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}, 0.25);
    padded.gen.CreateSplineByKnots(c, std::vector<float>{0, 0, 0, 0, 1}, 0.25);
    ASSERT_EQ(full.out.Count(), padded.out.Count());
    for (int i = 0; i < full.out.Count(); ++i) EXPECT_EQ(full.out[i], padded.out[i]);
    // Fewer than four control points: only the ends.
    Flattener few;
    few.gen.CreateSplineByKnots(std::vector<TFPoint>{{0, 0, 0}, {1, 1, 0}},
                                std::vector<float>{0, 1}, 0.25);
    EXPECT_EQ(few.out.Count(), 2);
    Flattener none;
    // Without control points there are no ends to write, so the output stays empty.
    none.gen.CreateSplineByKnots({}, std::vector<float>{0, 1}, 0.25);
    EXPECT_EQ(none.out.Count(), 0);
}

TEST(CurveGenerator, BSplineOfDegreeTwoIsAQuadraticBezier) {
    Flattener f;
    // In this routine a span includes both of its borders, so 4 parts give 5 points and no end
    // points are added separately.
    f.gen.SetNumberSplinePart(4);
    const std::vector<TFPoint> c{{0, 0, 0}, {1, 2, 0}, {2, 0, 1}};
    f.gen.CreateBSpline(c, std::vector<float>{0, 0, 0, 1, 1, 1}, {}, 2);
    ASSERT_EQ(f.out.Count(), 5);  // one non-empty span, NumberSplinePart + 1 points
    // These are the quadratic Bernstein weights, which the clamped knots reduce the spline to.
    for (int e = 0; e <= 4; ++e) {
        const double t = e / 4.0, u = 1 - t;
        const TFPoint expected =
            AddFPoint(AddFPoint(MultiplyFPoint(c[0], u * u), MultiplyFPoint(c[1], 2 * t * u)),
                      MultiplyFPoint(c[2], t * t));
        ExpectPointNear(f.out[e], expected);
    }
}

TEST(CurveGenerator, NurbsWithUnitWeightsEqualsTheNonRationalCurve) {
    const std::vector<TFPoint> c{{0, 0, 0}, {1, 3, 1}, {2, -1, 0}, {4, 2, 2},
                                 {5, 0, 1}, {6, 4, 0}, {8, 1, 3}};
    // A full knot vector has controls + degree + 1 entries, here 7 + 4 + 1 = 12. Its non-empty
    // spans are 0 to 1, 1 to 2 and 2 to 3.
    const std::vector<float> k{0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3};  // degree 4, 7 controls
    const std::vector<float> ones(c.size(), 1.0f);
    Flattener plain, rational;
    plain.gen.CreateBSpline(c, k, {}, 4);
    rational.gen.CreateBSpline(c, k, ones, 4);
    // Each of the 3 spans writes 24 + 1 points, so the point at an inner knot appears twice.
    ASSERT_EQ(plain.out.Count(), 3 * 25);
    ASSERT_EQ(plain.out.Count(), rational.out.Count());
    for (int i = 0; i < plain.out.Count(); ++i) ExpectPointNear(plain.out[i], rational.out[i]);
    ExpectPointNear(plain.out.First(), c.front());
    ExpectPointNear(plain.out.Last(), c.back());
}

TEST(CurveGenerator, RationalQuarterCircle) {
    Flattener f;
    const std::vector<TFPoint> c{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // A middle weight of cos 45 degrees makes this quadratic an exact quarter circle. It is
    // rounded to float, which is why the radius is checked only to 1e-7.
    const std::vector<float> w{1, float(std::sqrt(0.5)), 1};
    f.gen.CreateBSpline(c, std::vector<float>{0, 0, 0, 1, 1, 1}, w, 2);
    ASSERT_EQ(f.out.Count(), 25);
    for (const TFPoint& p : f.out) EXPECT_NEAR(std::hypot(p.X, p.Y), 1, 1e-7);
}

TEST(CurveGenerator, BSplineListOverloads) {
    TFPointList controls;
    controls.AppendArray({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    TkwSingleList knots, weights;
    knots.AppendArray({0, 0, 0, 1, 1, 1});
    weights.AppendArray({1, float(std::sqrt(0.5)), 1});
    Flattener f;
    f.gen.CreateBSpline(controls, knots, &weights, 2);
    ASSERT_EQ(f.out.Count(), 25);
    ExpectPointNear(f.out[12], {std::sqrt(0.5), std::sqrt(0.5), 0}, 1e-7);
    f.out.Clear();
    f.gen.CreateBSpline(controls, knots, nullptr, 2);
    // A null weight list gives the plain curve, whose middle is 0.25 * 1 + 0.5 * 1 + 0.25 * 0 =
    // 0.75 in X instead of 0.7071.
    EXPECT_NEAR(f.out[12].X, 0.75, 1e-12);
}

TEST(CurveGenerator, MalformedKnotsForBSplines) {
    const std::vector<TFPoint> c{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 0}};
    // Knot vectors that cannot be evaluated (all of them, or in part) end on the last control
    // point; a short one reads as padded with its last knot.
    struct Case {
        const char* name;
        std::vector<float> knots;
        int degree;
        int count;  // -1: only bounded
        bool endsOnLastControl;
    } cases[] = {
        {"empty", {}, 2, 1, true},
        {"one knot", {0}, 2, 1, true},
        {"too short", {0, 0, 1}, 2, 25, false},
        {"too short for the degree", {0, 0, 0, 1, 2, 3}, 9, 1, true},
        {"too long", {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}, 2, -1, true},
        {"NaN", {0, 0, 0, NAN, 2, 3, 3, 3}, 2, 1, true},
        {"infinite", {0, 0, 0, INFINITY, 2, 3, 3, 3}, 2, 1, true},
        {"decreasing", {0, 0, 0, 2, 1, 3, 3, 3}, 2, 1, true},
        {"all equal", {1, 1, 1, 1, 1, 1, 1, 1}, 2, 0, false},
        {"degree 9, few controls",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         9,
         1,
         true},
    };
    for (const auto& tc : cases) {
        Flattener f;
        f.gen.CreateBSpline(c, tc.knots, {}, tc.degree);
        EXPECT_TRUE(AllFinite(f.out)) << tc.name;
        // The longest knot vector that draws spans has 13 knots, and a span yields 25 points, so
        // this bound catches a runaway loop without fixing the exact count.
        EXPECT_LE(f.out.Count(), 13 * 25) << tc.name;
        if (tc.count >= 0) {
            EXPECT_EQ(f.out.Count(), tc.count) << tc.name;
        }
        // Equal knots have no span to draw and write nothing, so the end point is checked only
        // where the case promises one.
        if (tc.endsOnLastControl) {
            ASSERT_GT(f.out.Count(), 0) << tc.name;
            EXPECT_EQ(f.out.Last(), c.back()) << tc.name;
        }
    }
    Flattener f;
    f.gen.CreateBSpline(c, std::vector<float>{0, 0, 0, 1, 2, 3, 3, 3}, {}, 3);
    EXPECT_EQ(f.out.Count(), 0);  // degree 3 belongs to CreateSplineByKnots
    // The list needs no clearing, as the call before it wrote nothing. Two weights for five
    // controls must not cut the curve short: all 3 spans are still drawn.
    f.gen.CreateBSpline(c, std::vector<float>{0, 0, 0, 1, 2, 3, 3, 3}, std::vector<float>{1, 1}, 2);
    EXPECT_EQ(f.out.Count(), 3 * 25);  // weights shorter than the controls
    EXPECT_TRUE(AllFinite(f.out));
}

// One generator is pointed at different outputs in turn, and each Set call replaces the previous
// target. With 4 parts an arc gives 5 points, which the counts below build on.
TEST(CurveGenerator, OutputKinds) {
    TkwGeneratorShapeEdge g;
    g.SetNumberCirclePart(4);

    TF2DPointList points2D;
    g.SetBaseList(&points2D);
    g.CreateBulgesArc({1, 0, 5}, {-1, 0, 5}, 1);
    ASSERT_EQ(points2D.Count(), 5);
    EXPECT_EQ(points2D.Last(), F2DPoint(-1, 0));

    TkwDoubleList doubles;
    g.SetBaseList(&doubles);
    g.CreateBulgesArc({1, 0, 5}, {-1, 0, 5}, 1);
    // A list of doubles takes X, Y and Z one after another, so 5 points fill 15 entries and index
    // 14 is the Z of the last point.
    ASSERT_EQ(doubles.Count(), 15);
    EXPECT_EQ(doubles[14], 5);

    TkwIntegerList ints;  // not a point output: takes nothing
    g.SetBaseList(&ints);
    g.CreateBulgesArc({1, 0, 5}, {-1, 0, 5}, 1);
    EXPECT_EQ(ints.Count(), 0);

    TList list;
    // The callbacks capture nothing, so they report through static variables. These keep their
    // contents if the test is repeated in one process, hence the clearing.
    static std::vector<TFPoint> made;
    made.clear();
    // The creating callback is called once per point, and each call leads to one entry in the
    // list.
    g.SetListAndProc(&list, nullptr, [](double x, double y, double z) -> void* {
        made.push_back({x, y, z});
        return &made;
    });
    g.CreateCubicSpline({0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0});
    EXPECT_EQ(list.Count(), 26);
    EXPECT_EQ(made.size(), 26u);

    TList plain;
    static int added;
    added = 0;
    // An adding callback takes over storage completely: it is called for the 5 points, but the
    // generator itself puts nothing into the list.
    g.SetListAndProc(
        &plain, [](TList*, const TFPoint&) { ++added; }, nullptr);
    g.CreateEllipticArc({0, 0, 0}, {1, 0, 0}, 1, 0, 90);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(plain.Count(), 0);

    // Null for all three switches the output off, and the next curve must be ignored without using
    // the old list.
    g.SetListAndProc(nullptr, nullptr, nullptr);
    g.CreateCubicSpline({0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0});
    // Lock returns the nesting depth, and each Lock needs its own Unlock before another thread
    // could enter.
    EXPECT_EQ(g.Lock(), 1);
    EXPECT_EQ(g.Lock(), 2);  // recursive within a thread
    g.Unlock();
    g.Unlock();
}
