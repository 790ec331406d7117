/*
 * Checks how splines and helices become the chain of points that is drawn. The tests fill in
 * controls, knots, fit points or helix values, call LoadHooks, and then compare the resulting
 * points with curves worked out independently. LoadHooks must come after the data is set, since it
 * builds the chain from what is stored and may also tidy the fit list. A helix goes through the
 * same stages: it first produces fit points on the true helix, and the drawn chain then follows
 * from those.
 */
#include "CAD/model/Splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CAD/base/XmlParser.h"
#include "CAD/model/Helix.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;

// The text is shown on failure and names the case or the index, since one helper serves many
// points.
void ExpectSplineNear(const TFPoint& a, const TFPoint& b, const std::string& what = {},
                      double eps = 1e-9) {
    EXPECT_NEAR(a.X, b.X, eps) << what;
    EXPECT_NEAR(a.Y, b.Y, eps) << what;
    EXPECT_NEAR(a.Z, b.Z, eps) << what;
}

// Values are added without any check that the counts agree, which lets tests build splines with
// missing knots or with fit points alone.
TkwOwned<TkwDXFSpline> MakeSpline(std::initializer_list<TFPoint> controls,
                                  std::initializer_list<double> knots,
                                  std::initializer_list<TFPoint> fits, uint8_t degree = 3) {
    auto s = MakeEntity<TkwDXFSpline>();
    s->SetDegree(degree);
    for (const TFPoint& p : controls) s->AddControl(p);
    for (double k : knots) s->AddKnot(k);
    for (const TFPoint& p : fits) s->AddFit(p);
    return s;
}

// Looks for a vertex at p, not for a segment running through it, so the curve must have been
// sampled at that very parameter.
bool Passes(const TkwCADBasePolyline& curve, const TFPoint& p, double eps = 1e-6) {
    for (const TFPoint& q : curve.PolyPoints())
        if (std::fabs(q.X - p.X) < eps && std::fabs(q.Y - p.Y) < eps && std::fabs(q.Z - p.Z) < eps)
            return true;
    return false;
}

// The four distinct fit points make three spans of 24 points, 72 in total, so spans begin at 0, 24
// and 48. The final slot, 71, holds the last fit point itself. The repeated point has to go first,
// because a span of zero length has no direction or usable parameter range.
TEST(Spline, FitPointInterpolation) {
    FakeConverter conv;
    const TFPoint fits[] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}};
    auto s = MakeSpline({}, {}, {fits[0], fits[1], fits[1], fits[2], fits[3]});
    s->SetExtrusion({0, 0, -1});
    s->LoadHooks(&conv);
    EXPECT_EQ(s->FitCount(), 4);  // the repeated point left the list
    // The fit points are used as they stand, and the extrusion is cleared on loading so that it is
    // not applied to them later.
    EXPECT_FALSE(s->HasExtrusion());
    ASSERT_EQ(s->PointCount(), 72);
    ExpectSplineNear(s->GetPolyPoint(0), fits[0]);
    ExpectSplineNear(s->GetPolyPoint(24), fits[1]);
    ExpectSplineNear(s->GetPolyPoint(48), fits[2]);
    ExpectSplineNear(s->GetPolyPoint(71), fits[3]);
    EXPECT_GT(s->Length(), 0);
}

// One tangent has unit length and the other does not, so both readings of a stored tangent are
// used. Both point along X = Y, and the curve must not leave that line whatever their lengths.
TEST(Spline, StraightFitPointsStayStraight) {
    FakeConverter conv;
    auto s = MakeSpline({}, {}, {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}});
    s->SetBeginningTangent({std::sqrt(0.5), std::sqrt(0.5), 0});
    s->SetEndingTangent({6, 6, 0});  // a stored derivative along the line
    s->LoadHooks(&conv);
    ASSERT_EQ(s->PointCount(), 48);
    for (const TFPoint& p : s->PolyPoints()) EXPECT_NEAR(p.X, p.Y, 1e-9);
}

// A two-point fit spline with end tangents is one cubic: the control-point form of the same
// curve has P1 = F0 + D0 / 3 and P2 = F1 - D1 / 3 for the end derivatives D0, D1.
TEST(Spline, EndTangentsAsDirectionsOrAsDerivatives) {
    FakeConverter conv;
    const TFPoint f0{250.459, 17.426, 0}, f1{259.225, 27.288, 0};
    const double chord = std::hypot(f1.X - f0.X, f1.Y - f0.Y);
    struct Case {
        const char* what;
        TFPoint t0, t1;  // as stored
        TFPoint d0, d1;  // the derivatives they stand for
    };
    const Case cases[] = {
        // Newer DWG: the derivative itself, as its DXF twin's control points show.
        {"stored derivatives",
         {12.765, 32.487, 0},
         {-0.490, 29.353, 0},
         {12.765, 32.487, 0},
         {-0.490, 29.353, 0}},
        // DXF: unit directions, scaled by the chord length.
        {"unit directions", {0.6, 0.8, 0}, {0, 1, 0}, {0.6 * chord, 0.8 * chord, 0}, {0, chord, 0}},
    };
    // The length of a stored tangent tells the two forms apart. The chord here is about 13.195, so
    // the unit direction (0.6, 0.8) stands for the derivative (7.917, 10.556), while (12.765,
    // 32.487), about 34.9 long, is taken as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fit = MakeSpline({}, {}, {f0, f1});
        fit->SetBeginningTangent(c.t0);
        fit->SetEndingTangent(c.t1);
        fit->LoadHooks(&conv);
        const TFPoint p1{f0.X + c.d0.X / 3, f0.Y + c.d0.Y / 3, 0};
        const TFPoint p2{f1.X - c.d1.X / 3, f1.Y - c.d1.Y / 3, 0};
        // The cubic of those control points at t; the chain holds it at k / parts for every k
        // but the last, which is the end point itself.
        const auto bezier = [&](double t) {
            const double s = 1 - t;
            const double a = s * s * s, b = 3 * s * s * t, d = 3 * s * t * t, e = t * t * t;
            return TFPoint{a * f0.X + b * p1.X + d * p2.X + e * f1.X,
                           a * f0.Y + b * p1.Y + d * p2.Y + e * f1.Y, 0};
        };
        const int32_t count = fit->PointCount();
        ASSERT_GT(count, 2);
        // The parameter is k / count, not k / (count - 1): the last slot is replaced by the end
        // point, so the step before it is shorter than a full run to t = 1 would suggest. That
        // slot is checked on its own below.
        for (int32_t k = 0; k + 1 < count; ++k)
            ExpectSplineNear(fit->GetPolyPoint(k), bezier(double(k) / count), std::to_string(k),
                             1e-6 * chord);
        ExpectSplineNear(fit->GetPolyPoint(count - 1), f1);
    }
    // The DXF twin of the first case stores these control points.
    EXPECT_NEAR(f0.X + 12.765 / 3, 254.7137711095261, 1e-3);
    // Worked through, 17.426 + 32.487 / 3 = 28.255. The tolerance of 1e-3 allows for the tangents
    // being given to three decimals.
    EXPECT_NEAR(f0.Y + 32.487 / 3, 28.25498136499163, 1e-3);
    EXPECT_NEAR(f1.X + 0.490 / 3, 259.3879640869438, 1e-3);
    EXPECT_NEAR(f1.Y - 29.353 / 3, 17.50312151541948, 1e-3);
}

// The inner point is the curve at t = 0.5. For the quadratic, (P0 + 2 P1 + P2) / 4 gives (1, 0.5);
// for the cubic, (P0 + 3 P1 + 3 P2 + P3) / 8 gives (2, 3). Without knots no curve can be
// evaluated, so the controls themselves become the chain.
TEST(Spline, ControlPointCurves) {
    FakeConverter conv;
    struct Case {
        const char* what;
        TkwOwned<TkwDXFSpline> spline;
        TFPoint first, inner, last;
    };
    Case cases[] = {
        {"quadratic Bezier",
         MakeSpline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {}, 2),
         {0, 0, 0},
         {1, 0.5, 0},
         {2, 0, 0}},
        {"cubic Bezier",
         MakeSpline({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, {}),
         {0, 0, 0},
         {2, 3, 0},
         {4, 0, 0}},
        {"no knots: the control polygon",
         MakeSpline({{0, 0, 0}, {5, 5, 0}, {9, 0, 0}}, {}, {}),
         {0, 0, 0},
         {5, 5, 0},
         {9, 0, 0}},
    };
    // Not const, because loading changes the spline held by the case.
    for (Case& c : cases) {
        c.spline->LoadHooks(&conv);
        ASSERT_GT(c.spline->PointCount(), 2) << c.what;
        ExpectSplineNear(c.spline->GetPolyPoint(0), c.first, c.what);
        ExpectSplineNear(c.spline->GetPolyPoint(c.spline->PointCount() - 1), c.last, c.what);
        EXPECT_TRUE(Passes(*c.spline, c.inner)) << c.what;
    }
}

// With all weights equal to 1 the weighted sum is divided by the sum of the basis functions, which
// is 1, so both paths must give the same points. The ten knots are what five controls of degree 4
// need: 5 + 4 + 1.
TEST(Spline, RationalWithUnitWeightsMatchesPlain) {
    FakeConverter conv;
    auto plain = MakeSpline({{0, 0, 0}, {1, 3, 0}, {3, 3, 1}, {4, 0, 0}, {6, 1, 0}},
                            {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {}, 4);
    auto rational = MakeEntity<TkwDXFSpline>();
    // Copied before either spline is loaded, so that each builds its own chain and the comparison
    // is between two calculations.
    rational->AssignEntity(plain.get());
    rational->SetFlags(TkwDXFSpline::FlagRational);
    for (int i = 0; i < 5; ++i) rational->AddWeight(1);
    plain->LoadHooks(&conv);
    rational->LoadHooks(&conv);
    ASSERT_GT(plain->PointCount(), 2);
    ASSERT_EQ(rational->PointCount(), plain->PointCount());
    for (int32_t i = 0; i < plain->PointCount(); ++i)
        ExpectSplineNear(rational->GetPolyPoint(i), plain->GetPolyPoint(i), "", 1e-9);
}

TEST(Spline, ListAccessorsAndFitPolyline) {
    FakeConverter conv;
    // Reading past the end of a list gives zero or the origin rather than failing. On a closed
    // spline the fit index equal to the count, here 3, wraps to the first point; index 4 is out of
    // range again.
    auto s = MakeSpline({{1, 1, 1}}, {0.5}, {{0, 0, 5}, {0, 0, 5}, {1, 0, 5}});
    EXPECT_EQ(s->GetKnot(0), 0.5);
    EXPECT_EQ(s->GetKnot(1), 0);
    EXPECT_EQ(s->GetWeight(0), 0);
    EXPECT_EQ(s->GetControlPoint(3), (TFPoint{}));
    EXPECT_TRUE(s->IsByAngles());
    s->SetClosed(true);
    EXPECT_EQ(s->GetFitPoint(3), (TFPoint{0, 0, 5}));
    EXPECT_EQ(s->GetFitPoint(4), (TFPoint{}));

    s->SetFlagsExtented(TkwDXFSpline::FlagExtFitPolyline);
    s->LoadHooks(&conv);
    // The repeated fit point is drawn once, giving two vertices from three fit points, but the
    // stored list is left alone, unlike in the interpolated case.
    ASSERT_EQ(s->PointCount(), 2);
    EXPECT_EQ(s->FitCount(), 3);  // a straight chain keeps its fit points
}

TEST(Spline, SingleFitPointDrawsFlat) {
    FakeConverter conv;
    auto s = MakeSpline({}, {}, {{2, 3, 4}});
    s->LoadHooks(&conv);
    ASSERT_EQ(s->PointCount(), 1);
    // The height 4 is dropped: a lone fit point is drawn at Z = 0.
    EXPECT_EQ(s->GetPolyPoint(0), (TFPoint{2, 3, 0}));
}

// The flags are offered as extended data only under the library's own application name and only
// when they are not zero. A request under another name fails and leaves the caller's data empty.
TEST(Spline, ExtendedFlagsGoUnderTheLibrarysName) {
    auto s = MakeSpline({}, {}, {});
    TkwCADExtendedData none;
    EXPECT_FALSE(s->GetExtData(none, GetInternalAppName()));
    s->SetFlagsExtented(1);
    TkwCADExtendedData other;
    EXPECT_FALSE(s->GetExtData(other, "SOMEAPP"));
    EXPECT_EQ(other.DataCount(), 0);
    TkwCADExtendedData own;
    EXPECT_TRUE(s->GetExtData(own, GetInternalAppName()));
    EXPECT_EQ(own.DataCount(), 5);
}

TEST(Spline, XmlRoundTrip) {
    auto s = MakeSpline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {}, 2);
    s->SetBeginningTangent({1, 0, 0});
    TkwNode parent;
    TkwNode* n = s->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("Degree")->ValueAsStr(), "2");
    auto back = MakeEntity<TkwDXFSpline>();
    // Zero means success. The six knots are 3 + 2 + 1 for three controls of degree 2, and the
    // empty fit list must come back empty.
    ASSERT_EQ(back->FromXML(n, nullptr), 0);
    EXPECT_EQ(back->Degree(), 2);
    EXPECT_EQ(back->ControlCount(), 3);
    EXPECT_EQ(back->KnotCount(), 6);
    EXPECT_EQ(back->FitCount(), 0);
    EXPECT_EQ(back->GetControlPoint(1), (TFPoint{1, 1, 0}));
    EXPECT_EQ(back->BeginningTangent(), (TFPoint{1, 0, 0}));
}

// ---------------------------------------------------------------------------------------------

TkwOwned<TkwCADHelix> MakeHelix(double turns, double endRadius, bool clockwise) {
    auto h = MakeEntity<TkwCADHelix>();
    h->SetPoint({10, 0, 0});
    h->SetStart({12, 0, 1});
    h->SetRadius(endRadius);
    h->SetTurns(turns);
    h->SetTurnHeight(4);
    h->SetClockwise(clockwise);
    return h;
}

// There are 16 steps per turn, so 2.5 turns give 40 steps and 41 points. Point 4 is a quarter
// turn: it stands at (10, 2) and has risen by 4 / 4 to height 2. Point 40 is half a turn past two
// full ones, at (8, 0), with height 1 + 2.5 * 4 = 11.
TEST(Helix, FitPoints) {
    FakeConverter conv;
    auto h = MakeHelix(2.5, 2, false);
    h->LoadHooks(&conv);
    ASSERT_EQ(h->FitCount(), 41);
    ExpectSplineNear(h->GetFitPoint(0), {12, 0, 1});
    ExpectSplineNear(h->GetFitPoint(4), {10, 2, 2});  // a quarter turn up
    ExpectSplineNear(h->GetFitPoint(40), {8, 0, 11});
    for (int32_t i = 0; i < 41; ++i)
        EXPECT_NEAR(std::hypot(h->GetFitPoint(i).X - 10, h->GetFitPoint(i).Y), 2, 1e-9);
    EXPECT_GT(h->PointCount(), 41);

    auto cw = MakeHelix(1, 3, true);
    cw->LoadHooks(&conv);
    ASSERT_EQ(cw->FitCount(), 17);
    EXPECT_LT(cw->GetFitPoint(1).Y, 0);  // turning the other way
    EXPECT_NEAR(std::hypot(cw->GetFitPoint(16).X - 10, cw->GetFitPoint(16).Y), 3, 1e-9);
}

// Every drawn point lies on the helix: the angle about the axis fixes the radius and height the
// helix has there.
TEST(Helix, DrawnChainFollowsTheHelix) {
    FakeConverter conv;
    struct Case {
        double turns, endRadius;
        bool clockwise;
    };
    for (const Case& c : {Case{2.5, 2, false}, Case{1, 3, true}, Case{0.3, 2, false}}) {
        SCOPED_TRACE(std::to_string(c.turns) + " turns to radius " + std::to_string(c.endRadius));
        auto h = MakeHelix(c.turns, c.endRadius, c.clockwise);
        h->LoadHooks(&conv);
        ASSERT_GT(h->PointCount(), 2);
        const double total = c.turns * 2 * std::numbers::pi;
        double angle = 0, previous = 0;
        double worst = 0;
        for (const TFPoint& p : h->PolyPoints()) {
            // For a clockwise helix the angle is negated, so that it grows along the chain in both
            // directions of turning.
            double a = std::atan2(p.Y, p.X - 10);
            if (c.clockwise) a = -a;
            double step = a - previous;
            // atan2 jumps by a full turn at the negative X side. Going from 3.0 to -3.0 gives a
            // raw step of -6.0; taking away the nearest whole number of turns makes it +0.283.
            // This holds as long as neighbouring points are less than half a turn apart.
            step -= 2 * std::numbers::pi * std::round(step / (2 * std::numbers::pi));
            angle += step;
            previous = a;
            const double share = angle / total;
            const double r = 2 + (c.endRadius - 2) * share;
            const double z = 1 + c.turns * 4 * share;
            worst = std::max(worst, std::fabs(std::hypot(p.X - 10, p.Y) - r));
            worst = std::max(worst, std::fabs(p.Z - z));
        }
        EXPECT_LE(worst, 0.002 * 2);
        // The chain must also cover the whole sweep; one that stopped early would still pass the
        // distance check. The 0.3-turn case matters here, since 0.3 * 16 = 4.8 is not a whole
        // number of steps.
        EXPECT_NEAR(angle, total, 1e-9);
    }
}

// Turns come from a file and set how many points are allocated, so a count that is not positive,
// not finite or too large gives no points. NaN needs care, because each ordered comparison with it
// is false and a plain range test can let it through.
TEST(Helix, StepCountFromTheFileIsBounded) {
    FakeConverter conv;
    for (double turns : {0.0, -2.0, 1e12, double(NAN), double(INFINITY)}) {
        auto h = MakeHelix(turns, 2, false);
        h->LoadHooks(&conv);
        EXPECT_EQ(h->FitCount(), 0) << turns;
        EXPECT_EQ(h->PointCount(), 0) << turns;
    }
    auto largest = MakeHelix(TkwCADHelix::MaxSteps / TkwCADHelix::StepsPerTurn, 2, false);
    largest->LoadHooks(&conv);
    // The limit itself is still accepted; there is one more point than there are steps.
    EXPECT_EQ(largest->FitCount(), TkwCADHelix::MaxSteps + 1);
}

}  // namespace
}  // namespace ravlin
