/*
 * Checks how circles, arcs and ellipses are measured and flattened into points. A curve is set up,
 * run through its load hooks with a converter that supplies the number of parts and the line type
 * scale, and then asked for its points, box or measures. The later tests depend on when things are
 * asked: the box is known after the load while the points may still be put off, and both routes
 * must agree exactly. Angles are set in degrees, and a curve of n parts has n + 1 points.
 */
#include "CAD/model/Circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/LinePattern.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;

void ExpectCircleNear(const TFPoint& a, const TFPoint& b, const std::string& what = {}) {
    EXPECT_NEAR(a.X, b.X, 1e-9) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-9) << what;
    EXPECT_NEAR(a.Z, b.Z, 1e-9) << what;
}

// Runs the load on the curve and hands its ownership back. Setters come before this call, so that
// the box and the points follow from the final values.
template <class T>
TkwOwned<T> Loaded(TkwOwned<T> e, TkwDXFConverter* converter) {
    e->LoadHooks(converter);
    return e;
}

// The arc is returned without being loaded, which is enough for measures that need no points;
// tests that look at points wrap it in Loaded.
TkwOwned<TkwDXFArc> MakeArc(const TFPoint& centre, double r, double start, double end) {
    auto arc = MakeEntity<TkwDXFArc>();
    arc->SetArc({centre, r, start, end});
    return arc;
}

TEST(Circle, FlattenedWithTheDrawingsCircleParts) {
    FakeConverter conv;
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint({1, 1, 0});
    circle->SetRadius(2);
    circle = Loaded(std::move(circle), &conv);
    // 48 parts give 49 points, the last repeating the first. Point 12 is a quarter of the way
    // round, so it lies at (1, 1 + 2, 0).
    ASSERT_EQ(circle->PointCount(), 49);
    ExpectCircleNear(circle->GetPolyPoint(0), {3, 1, 0});
    ExpectCircleNear(circle->GetPolyPoint(48), {3, 1, 0});
    ExpectCircleNear(circle->GetPolyPoint(12), {1, 3, 0});
    EXPECT_TRUE(circle->IsPLinegen());
    EXPECT_NEAR(circle->Box().Left, -1, 1e-9);
    EXPECT_NEAR(circle->Box().Top, 3, 1e-9);
    EXPECT_EQ(circle->Layer()->Name(), "0");

    circle->SetRadius(0);  // refused
    EXPECT_EQ(circle->Radius(), 2);
    // The radius is still 2, where area and length happen to be the same number: pi times 2
    // squared and 2 pi times 2.
    EXPECT_NEAR(circle->Area(), 4 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(circle->Length(), 4 * std::numbers::pi, 1e-12);
}

// A database with its own curve quality.
class PartsConverter : public FakeConverter {
public:
    int32_t Parts = 48;
    double Scale = 1;
    int32_t NumberOfPartsInCircle() const override { return Parts; }
    double LTScale() const override { return Scale; }
};

TEST(Circle, ThicknessAppendsTheRaisedCopy) {
    PartsConverter conv;
    conv.Parts = 8;
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetRadius(1);
    circle->SetZThick(2);
    circle = Loaded(std::move(circle), &conv);
    // 8 parts give 9 points, and the raised copy doubles them to 18. Index 9 is therefore the
    // first point again, lifted by the thickness.
    ASSERT_EQ(circle->PointCount(), 18);
    ExpectCircleNear(circle->GetPolyPoint(9), {1, 0, 2});
    EXPECT_EQ(circle->Box().Z2, 2);
}

TEST(Circle, ExtrusionMapsThePoints) {
    FakeConverter conv;
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint({5, 0, 1});
    circle->SetRadius(1);
    circle->SetExtrusion({0, 0, -1});
    circle = Loaded(std::move(circle), &conv);
    // An extrusion of (0, 0, -1) turns the X and Z axes round. The first point is (5 + 1, 0, 1) in
    // the circle's own coordinates and (-6, 0, -1) in the world.
    ExpectCircleNear(circle->GetPolyPoint(0), {-6, 0, -1});
}

TEST(Arc, SweepAndMeasures) {
    struct Case {
        double start, end;
        TFPoint first, last;
        double sweep;
        bool closed;
    } cases[] = {
        {350,
         10,
         {std::cos(350 * std::numbers::pi / 180), std::sin(350 * std::numbers::pi / 180), 0},
         {std::cos(10 * std::numbers::pi / 180), std::sin(10 * std::numbers::pi / 180), 0},
         20,
         false},
        {370,
         20,
         {std::cos(10 * std::numbers::pi / 180), std::sin(10 * std::numbers::pi / 180), 0},
         {std::cos(20 * std::numbers::pi / 180), std::sin(20 * std::numbers::pi / 180), 0},
         10,
         false},
        {0, 180, {1, 0, 0}, {-1, 0, 0}, 180, false},
        {0, 360, {1, 0, 0}, {1, 0, 0}, 360, true},
        {90, 450, {0, 1, 0}, {0, 1, 0}, 360, true},
    };
    FakeConverter conv;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.start) + ".." + std::to_string(c.end);
        auto arc = Loaded(MakeArc({0, 0, 0}, 1, c.start, c.end), &conv);
        // The 48 parts are spread over the sweep, however short it is, so the count is the same
        // for every case. An arc from 350 to 10 runs through 0 and sweeps 20 degrees; 370 counts
        // as 10.
        ASSERT_EQ(arc->PointCount(), 49) << what;
        ExpectCircleNear(arc->GetPolyPoint(0), c.first, what);
        ExpectCircleNear(arc->GetPolyPoint(48), c.last, what);
        EXPECT_NEAR(arc->Length(), c.sweep * std::numbers::pi / 180, 1e-12) << what;
        EXPECT_EQ(arc->Closed(), c.closed) << what;
    }
}

TEST(Arc, HeightAreaAndEndPoints) {
    auto arc = MakeArc({0, 0, 0}, 2, 0, 180);
    // Half a circle rises by its whole radius, 2, and covers half the disc, 4 pi / 2. None of
    // these measures needs the arc to be loaded.
    EXPECT_NEAR(arc->GetArcHeight(), 2, 1e-12);
    EXPECT_NEAR(arc->Area(), 2 * std::numbers::pi, 1e-9);
    ExpectCircleNear(arc->StartPoint(), {2, 0, 0});
    ExpectCircleNear(arc->EndPoint(), {-2, 0, 0});
    arc->SetExtrusion({0, 0, -1});
    ExpectCircleNear(arc->StartPoint(), {-2, 0, 0});

    TkwNode parent;
    TkwNode* n = arc->ToXML(&parent, {});
    EXPECT_NE(n->GetAttributeByName("Height"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("EndAngle")->ValueAsStr(), "180");
    EXPECT_EQ(n->GetAttributeByName("Radius")->ValueAsStr(), "2");
}

TEST(Ellipse, ExtrudedEllipseEndsAtItsWorldPosition) {
    FakeConverter conv;
    auto ellipse = MakeEntity<TkwDXFEllipse>();
    ellipse->SetPoint({5, 0, 0});  // world coordinates, as read
    ellipse->SetRadPt({2, 0, 0});
    ellipse->SetRatio(0.5);
    ellipse->SetExtrusion({0, 0, -1});
    ellipse = Loaded(std::move(ellipse), &conv);
    ASSERT_EQ(ellipse->PointCount(), 49);
    // The centre is already in world coordinates, so it must stay at X = 5 and not be mirrored to
    // -5 by the extrusion. The major axis then adds 2, and the ratio makes the half height 2 * 0.5
    // = 1.
    ExpectCircleNear(ellipse->GetPolyPoint(0), {7, 0, 0});
    const TFRect box = ellipse->Box();
    EXPECT_NEAR(box.Left, 3, 1e-9);
    EXPECT_NEAR(box.Right, 7, 1e-9);
    EXPECT_NEAR(box.Top, 1, 1e-9);
    EXPECT_NEAR(box.Bottom, -1, 1e-9);

    // A second load does not convert again.
    ellipse->AfterLoad(&conv);
    ExpectCircleNear(ellipse->GetPolyPoint(0), {7, 0, 0});
}

TEST(Ellipse, AxisAngleAndParameterRange) {
    auto ellipse = MakeEntity<TkwDXFEllipse>();
    ellipse->SetRadPt({0, -3, 0});
    // The axis angle comes in radians and is counted from 0 up to a full turn, so an axis pointing
    // down gives 270 degrees and not -90. The start and end angles below are in degrees.
    EXPECT_NEAR(ellipse->Angle(), 270 * std::numbers::pi / 180, 1e-12);
    ellipse->SetRadPt({-1, 1, 0});
    EXPECT_NEAR(ellipse->Angle(), 135 * std::numbers::pi / 180, 1e-12);

    ellipse->SetStartAngle(90);
    ellipse->SetEndAngle(500);
    const TkwCurveParams c = ellipse->GetCurveParams();
    EXPECT_EQ(c.StartAngle, 90);
    // From 90 to 500 would be 410 degrees, so the end is cut to 90 + 360.
    EXPECT_EQ(c.EndAngle, 450);  // never more than a whole turn

    TkwNode parent;
    TkwNode* n = ellipse->ToXML(&parent, {xmlGetDefaultValue});
    EXPECT_EQ(n->GetAttributeByName("LineWeight"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Radius"), nullptr);
    EXPECT_NE(n->GetAttributeByName("RadPt"), nullptr);
    EXPECT_NE(n->GetAttributeByName("StartAngle"), nullptr);
}

// A line type whose pattern the test controls.
class PatternLineType : public TkwDXFOwneredItem {
public:
    TkwLines Pattern;
    TkwLines* Lines() const override { return const_cast<TkwLines*>(&Pattern); }
};

TEST(FlatCurve, ThickCurveOnADashedLineTypeBecomesDashPairs) {
    PartsConverter conv;
    conv.Parts = 8;
    conv.Scale = 2;
    auto type = MakeEntity<PatternLineType>();
    type->SetName("DASHED");
    type->SetOwner(conv.LineTypes.get());
    type->Pattern.Initialize({0.5, -0.25});
    type->Pattern.Loaded(nullptr);
    PatternLineType* dashed = type.get();
    // The table takes over the line type here. The plain pointer was fetched before the move and
    // stays usable because the object itself does not move.
    AddOwnedEntity(conv.LineTypes.get(), std::move(type));

    for (double thickness : {0.0, 1.0}) {
        auto circle = MakeEntity<TkwDXFCircle>();
        circle->SetRadius(10);
        circle->SetLineType(dashed);
        circle->SetZThick(thickness);
        circle = Loaded(std::move(circle), &conv);
        // Without thickness the curve keeps its 9 points and is not cut into dashes. With it, each
        // dash becomes a pair of points and each pair gets a raised copy, hence a multiple of 4,
        // and more than the 18 points of an undashed thick circle.
        if (thickness == 0) {
            EXPECT_EQ(circle->PointCount(), 9);
            EXPECT_EQ(circle->Flags() & TkwCADBasePolyline::FlagDashed, 0);
        } else {
            EXPECT_NE(circle->Flags() & TkwCADBasePolyline::FlagDashed, 0);
            EXPECT_GT(circle->PointCount(), 18);
            EXPECT_EQ(circle->PointCount() % 4, 0);  // pairs, then their raised copies
        }
        // The drawing's scale is 2, but other curves may use the same pattern, so a changed scale
        // must not remain in it.
        EXPECT_EQ(dashed->Pattern.Scale(), 1.0);  // the shared pattern keeps its scale
    }
}

TEST(FlatCurve, BoxPointsOfShortAndLongChains) {
    PartsConverter conv;
    for (int parts : {7, 8}) {
        conv.Parts = parts;
        auto circle = MakeEntity<TkwDXFCircle>();
        circle->SetRadius(1);
        circle = Loaded(std::move(circle), &conv);
        std::vector<TFPoint> got;
        EXPECT_FALSE(circle->GetBoxPoints([&](const TFPoint& p) { got.push_back(p); }, true));
        // Both cases deliver eight points, but for different reasons. 7 parts make exactly eight
        // curve points, which are passed on as they are; 8 parts make nine, and the eight corners
        // of the box stand in for them.
        ASSERT_EQ(got.size(), 8u);
        if (parts == 7) {
            EXPECT_EQ(got[3], circle->GetPolyPoint(3));  // eight points: themselves
        } else {
            const TFRect b = circle->Box();
            EXPECT_EQ(got[0], (TFPoint{b.Left, b.Top, b.Z1}));  // nine: the box corners
        }
    }
}

// A plain curve's points are made when first asked for; its box, set by the load, and the
// points are exactly those of a curve flattened step by step while loading.
TEST(FlatCurve, PointsMadeLaterAreTheFlattenedCurvesAndFitTheBox) {
    struct Case {
        const char* what;
        int parts;
        double start, end;  // an arc when they differ
        TFPoint extrusion;
    } cases[] = {
        {"circle", 48, 0, 0, {0, 0, 1}},
        {"circle of odd parts", 7, 0, 0, {0, 0, 1}},
        {"tilted circle", 36, 0, 0, {0.6, 0, 0.8}},
        {"arc", 48, 30, 250, {0, 0, 1}},
        {"circle of more parts than the table keeps", 5000, 0, 0, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        PartsConverter conv;
        conv.Parts = c.parts;
        const TFPoint centre{1234.5678, -87.125, 3};
        const double radius = 17.3;
        TkwOwned<TkwDXFCircle> curve =
            c.start == c.end ? TkwOwned<TkwDXFCircle>(MakeEntity<TkwDXFCircle>())
                             : TkwOwned<TkwDXFCircle>(MakeArc(centre, radius, c.start, c.end));
        curve->SetPoint(centre);
        curve->SetRadius(radius);
        curve->SetExtrusion(c.extrusion);
        curve = Loaded(std::move(curve), &conv);
        const TFRect box = curve->Box();

        const TkwCurveParams p = curve->GetCurveParams();
        const double start = DegreesToRadians(p.StartAngle);
        const double step = (DegreesToRadians(p.EndAngle) - start) / c.parts;
        ASSERT_EQ(curve->PointCount(), c.parts + 1) << c.what;
        TFRect expected = EmptyFRect();
        double a = start;
        // The angle is summed up step by step instead of computed as start + i * step. The two
        // round differently, and the points are compared without a tolerance.
        for (int i = 0; i <= c.parts; ++i, a += step) {
            const double x = p.Major * std::cos(a), y = p.Minor * std::sin(a);
            TFPoint q{centre.X + x * p.Cos - y * p.Sin, centre.Y + x * p.Sin + y * p.Cos, centre.Z};
            if (c.extrusion.Z != 1) OCSPointToWorld(q, c.extrusion);
            ASSERT_EQ(curve->GetPolyPoint(i), q) << c.what << " point " << i;
            ExpandFRect(expected, q);
        }
        EXPECT_EQ(box, expected) << c.what;
        EXPECT_EQ(curve->Box(), expected) << c.what;
    }
}

// A plain circle's box, asked for before its points are made, is the box those points then
// have, bit for bit: also where a side is zero, whose sign only the walk over the points gives,
// and for curves the table of a whole turn does not serve.
TEST(FlatCurve, BoxBeforeThePointsIsTheBoxOfThePoints) {
    struct Case {
        TFPoint centre;
        double radius;
        int parts;
        double start = 0, end = 0;  // an arc when they differ
    };
    // The first two cases put a side of the box at zero, such as 1 - 1 on the left. At 1e300 a
    // radius of 3 is lost in rounding, so the box has no width. The whole turn from 90 to 450 and
    // the short arc do not start at 0 or do not close.
    std::vector<Case> cases = {
        {{1, 0, 0}, 1, 48},          {{0, -1, -0.0}, 1, 48},       {{-0.0, 0.0, 0}, 2, 48},
        {{0, 0, 0}, 1, 4},           {{1e300, -1e-300, 0}, 3, 48}, {{5, 5, 5}, 1, 5000},
        {{1, 0, 0}, 1, 48, 90, 450}, {{3, 4, 0}, 2, 36, 10, 80},
    };
    // The fixed seed repeats the same circles on each run. Their part counts go from 5 to 104.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-1000, 1000), size(1e-6, 500);
    for (int i = 0; i < 200; ++i)
        cases.push_back({{coordinate(random), coordinate(random), coordinate(random)},
                         size(random),
                         5 + i % 100});
    for (const Case& c : cases) {
        PartsConverter conv;
        conv.Parts = c.parts;
        TkwOwned<TkwDXFCircle> curve =
            c.start == c.end ? TkwOwned<TkwDXFCircle>(MakeEntity<TkwDXFCircle>())
                             : TkwOwned<TkwDXFCircle>(MakeArc(c.centre, c.radius, c.start, c.end));
        curve->SetPoint(c.centre);
        curve->SetRadius(c.radius);
        curve = Loaded(std::move(curve), &conv);
        // Has to be read before PolyPoints, which makes the points; otherwise both boxes would
        // come from the finished points.
        const TFRect before = curve->Box();
        TFRect walked = EmptyFRect();
        for (const TFPoint& p : curve->PolyPoints()) ExpandFRect(walked, p);
        const TFRect after = curve->Box();
        // Compares bytes because == takes 0.0 and -0.0 for equal, and the sign of a zero side is
        // part of what is tested.
        EXPECT_EQ(std::memcmp(&before, &walked, sizeof before), 0)
            << c.centre.X << "," << c.centre.Y << " r " << c.radius << " parts " << c.parts;
        EXPECT_EQ(std::memcmp(&after, &walked, sizeof after), 0) << c.centre.X;
    }
}

// A curve drawn with every stride-th of its points: the points are those it makes, bit for bit,
// whether still put off or made, the last one always among them, and the stride is the longest
// that keeps every chord within the height of the curve and a closed curve at four chords.
TEST(FlatCurve, FewerPointsKeepTheirChordsWithinTheHeight) {
    // A stride must divide the number of parts, or the last point would be missed. For radius 10
    // and height 1 a chord may span about 51.7 degrees. The circle's parts are 7.5 degrees, so 6
    // fits and 8 does not; the arc's are 220 / 48, about 4.6, so 8 fits and 12 does not. A large
    // height stops the circle at 48 / 4 = 12, while the open arc may shrink to one chord of 48.
    struct Case {
        const char* what;
        int parts;
        double start, end;  // an arc when they differ
        double ratio;       // an ellipse when not 0
        double thickness;
        double height;
        int stride;
    } cases[] = {
        {"circle, a tenth of its radius", 48, 0, 0, 0, 0, 1, 6},
        {"circle, a hundredth", 48, 0, 0, 0, 0, 0.1, 2},
        {"circle, a ten-thousandth", 48, 0, 0, 0, 0, 0.001, 1},
        {"circle, past its radius", 48, 0, 0, 0, 0, 50, 12},
        {"circle of odd parts", 7, 0, 0, 0, 0, 50, 1},
        {"no height", 48, 0, 0, 0, 0, 0, 1},
        {"thick circle", 48, 0, 0, 0, 2, 1, 1},
        {"arc, a tenth", 48, 30, 250, 0, 0, 1, 8},
        {"arc, past its radius", 48, 30, 250, 0, 0, 50, 48},
        {"ellipse, a tenth of its major radius", 48, 0, 0, 0.5, 0, 1, 6},
    };
    for (const Case& c : cases) {
        PartsConverter conv;
        conv.Parts = c.parts;
        const auto make = [&c, &conv] {
            TkwOwned<TkwDXFCircle> curve;
            if (c.ratio != 0) {
                auto ellipse = MakeEntity<TkwDXFEllipse>();
                ellipse->SetRadPt({10, 0, 0});
                ellipse->SetRatio(c.ratio);
                curve = std::move(ellipse);
            } else if (c.start != c.end) {
                curve = MakeArc({}, 10, c.start, c.end);
            } else {
                curve = MakeEntity<TkwDXFCircle>();
            }
            curve->SetPoint({-3.25, 7.5, 1});
            curve->SetRadius(10);
            curve->SetZThick(c.thickness);
            return Loaded(std::move(curve), &conv);
        };
        // Two equal curves are needed, since asking one for its points ends the state in which
        // they are put off. The stride must be the same for both.
        TkwOwned<TkwDXFCircle> putOff = make(), made = make();
        const int32_t stride = putOff->PointStride(c.height);
        EXPECT_EQ(stride, c.stride) << c.what;
        const TFPointList& all = made->PolyPoints();
        EXPECT_EQ(made->PointStride(c.height), stride) << c.what << ", points made";
        if (c.thickness != 0) continue;
        std::vector<TFPoint> drawn;
        ASSERT_TRUE(putOff->PutOffPoints(drawn, stride)) << c.what;
        ASSERT_EQ(int(drawn.size()), c.parts / stride + 1) << c.what;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const TFPoint expected = all[int32_t(i) * stride];
            ASSERT_EQ(std::memcmp(&drawn[i], &expected, sizeof(TFPoint)), 0)
                << c.what << " point " << i;
        }
        // A stride of 1 already uses every point, so it may miss the height: at 48 parts the
        // chords of this circle are about 0.02 off, more than the 0.001 of the third case.
        if (stride == 1) continue;
        const TkwCurveParams p = putOff->GetCurveParams();
        const double chord =
            stride * (DegreesToRadians(p.EndAngle) - DegreesToRadians(p.StartAngle)) / c.parts;
        // The largest distance between a chord and its arc is r * (1 - cos(half the angle)), with
        // r = 10 here.
        EXPECT_LE(10 * (1 - std::cos(chord / 2)), c.height) << c.what;
    }
}

}  // namespace
}  // namespace ravlin
