// Where two objects cross inside the box around the mouse.
#include "CAD/render/SnapCross.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CAD/base/Intersections.h"
#include "CAD/model/Solids.h"
#include "RenderScene.h"

using namespace rendertest;

namespace {

// Corners go in as left, top, Z, right, bottom, Z, with Y growing upward, so the top is the larger
// Y. Around(5, 0, 1) covers X 4 to 6 and Y -1 to 1, both at Z 0.
TFRect Around(double x, double y, double half) {
    return {x - half, y + half, 0, x + half, y - half, 0};
}

// The helpers build an entity, hand its ownership to the scene's model and return a plain pointer,
// so a test can use one object in several checks without freeing it.
class SnapCrossTest : public SceneTest {
protected:
    TkwDXFLine* Line(TFPoint a, TFPoint b) { return AddLine(model, a, b, "0"); }
    TkwDXFCircle* Circle(TFPoint c, double r) { return AddCircle(model, c, r, 7); }
    TkwDXFArc* Arc(TFPoint c, double r, double start, double end) {
        auto arc = MakeEntity<TkwDXFArc>();
        arc->SetArc({c, r, start, end});
        return Add(model, std::move(arc), "0", 7);
    }
    // The corners go in zigzag order: p to p1 is one side and p2 to p3 the opposite one. The
    // outline therefore runs p, p1, p3, p2; corners listed in order round a square would give
    // crossed edges.
    TkwDXFSolid* Solid(TFPoint p, TFPoint p1, TFPoint p2, TFPoint p3) {
        auto solid = MakeEntity<TkwDXFSolid>();
        solid->SetLine({p, p1});
        solid->SetPoint2(p2);
        solid->SetPoint3(p3);
        return Add(model, std::move(solid), "0", 7);
    }
    // Bulges go with the vertex they start from.
    template <class T = TkwDXFPolyline>
    T* Poly(const std::vector<TFPoint>& points, bool closed = false,
            const std::vector<double>& bulges = {}) {
        auto poly = MakeEntity<T>();
        for (size_t i = 0; i < points.size(); ++i) {
            auto v = MakeEntity<TkwDXFVertex>();
            v->SetPoint(points[i]);
            // The bulge list may be shorter than the points: vertices past its end keep the bulge
            // they were made with.
            if (i < bulges.size()) v->SetBulge(bulges[i]);
            // A negative result means the vertex was not added. Reporting it here keeps a polyline
            // that lacks a point from showing up later as a puzzling missed crossing.
            EXPECT_GE(AddOwnedEntity(poly.get(), std::move(v)), 0);
        }
        poly->SetClosed(closed);
        return Add(model, std::move(poly), "0", 7);
    }

    // The crossing, or nullopt-like {NAN} when none.
    TFPoint Cross(const TkwDXFEntity* a, const TkwDXFEntity* b, const TFRect& box) {
        // A fresh searcher for each call keeps a point found earlier from passing as this result.
        TkwSnapCross cross;
        // NAN fails every EXPECT_NEAR, so ExpectCross reports a missing crossing without a check
        // of its own.
        if (!cross.IsCross(a, b, box)) return {NAN, NAN, NAN};
        return cross.CrossPoint();
    }
    void ExpectCross(const TkwDXFEntity* a, const TkwDXFEntity* b, const TFRect& box, TFPoint want,
                     double tol = 1e-9) {
        // The answer must not depend on which object comes first, so the pair is tried both ways
        // round. Z is not compared.
        for (const auto& [first, second] : {std::pair{a, b}, std::pair{b, a}}) {
            const TFPoint p = Cross(first, second, box);
            EXPECT_NEAR(p.X, want.X, tol);
            EXPECT_NEAR(p.Y, want.Y, tol);
        }
    }
    void ExpectNone(const TkwDXFEntity* a, const TkwDXFEntity* b, const TFRect& box) {
        TkwSnapCross cross;
        EXPECT_FALSE(cross.IsCross(a, b, box));
        EXPECT_FALSE(cross.IsCross(b, a, box));
        // After two failed searches the point must still be the origin, not a candidate that fell
        // outside the box.
        EXPECT_EQ(cross.CrossPoint(), (TFPoint{0, 0, 0}));
    }
};

TEST(SnapCross, SegmentCrossingTable) {
    struct Case {
        const char* name;
        TkwLine s1, s2;
        bool found;
        TFPoint at;
    };
    const Case cases[] = {
        {"cross", {{0, 0, 2}, {10, 10, 2}}, {{0, 10, 0}, {10, 0, 0}}, true, {5, 5, 2}},
        {"shared end", {{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {10, 10, 0}}, true, {10, 0, 0}},
        {"just past the end",
         {{0, 0, 0}, {10, 0, 0}},
         {{10.000001, -1, 0}, {10.000001, 1, 0}},
         true,
         {10.000001, 0, 0}},
        {"beyond the end", {{0, 0, 0}, {10, 0, 0}}, {{10.1, -1, 0}, {10.1, 1, 0}}, false, {}},
        {"parallel", {{0, 0, 0}, {10, 0, 0}}, {{0, 1, 0}, {10, 1, 0}}, false, {}},
        {"collinear overlap", {{0, 0, 0}, {10, 0, 0}}, {{5, 0, 0}, {15, 0, 0}}, false, {}},
        {"zero length", {{3, 3, 0}, {3, 3, 0}}, {{0, 0, 0}, {10, 10, 0}}, false, {}},
        {"tiny denominator", {{0, 0, 0}, {1e-4, 0, 0}}, {{0, 0, 0}, {0, 1e-3, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFPoint p{-1, -1, -1};
        EXPECT_EQ(CrossSegments(c.s1, c.s2, p), c.found);
        if (c.found) {
            EXPECT_NEAR(p.X, c.at.X, 1e-9);
            EXPECT_NEAR(p.Y, c.at.Y, 1e-9);
            // The height comes from the first segment: in the first row s1 lies at Z 2 and s2 at Z
            // 0, and the result has 2.
            EXPECT_EQ(p.Z, c.at.Z);
        }
    }
}

// The extrusion decides how a circle is searched: turned to (0, 0, -1) it counts as a polyline,
// not as an arc. A null pointer is accepted and gets the same undefined kind as a point entity.
TEST_F(SnapCrossTest, KindsOfObjects) {
    auto* circle = Circle({0, 0, 0}, 5);
    auto* tilted = Circle({0, 0, 0}, 5);
    tilted->SetExtrusion({0, 0, -1});
    auto point = MakeEntity<TkwDXFPoint>();
    EXPECT_EQ(GetSnapType(circle), TkwSnapType::stArc);
    EXPECT_EQ(GetSnapType(Arc({0, 0, 0}, 5, 0, 90)), TkwSnapType::stArc);
    EXPECT_EQ(GetSnapType(tilted), TkwSnapType::stPolyline);
    EXPECT_EQ(GetSnapType(Line({0, 0, 0}, {1, 1, 0})), TkwSnapType::stLine);
    EXPECT_EQ(GetSnapType(Solid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0})), TkwSnapType::stSolid);
    EXPECT_EQ(GetSnapType(Poly({{0, 0, 0}, {1, 0, 0}})), TkwSnapType::stPolyline);
    EXPECT_EQ(GetSnapType(point.get()), TkwSnapType::stUndefined);
    EXPECT_EQ(GetSnapType(nullptr), TkwSnapType::stUndefined);
    ExpectNone(point.get(), Line({-1, -1, 0}, {1, 1, 0}), Around(0, 0, 5));
}

// With radius 10 the crossings are (-10, 0) and (10, 0). A box reaching 11 holds both, and the
// first one listed must win; boxes reaching 1 around either point pick it alone; a box reaching 9
// holds neither.
TEST_F(SnapCrossTest, LineAndCircleTakeTheFirstPointInTheBox) {
    auto* circle = Circle({0, 0, 0}, 10);
    auto* line = Line({-20, 0, 0}, {20, 0, 0});
    TFPoint first, second;
    // Taking the order from IntersectArcAndLine itself keeps the test from assuming which end of
    // the line comes first.
    ASSERT_EQ(IntersectArcAndLine({{0, 0, 0}, 10, 0, 360}, line->Line(), &first, &second), 2);
    ExpectCross(circle, line, Around(0, 0, 11), first);
    ExpectCross(circle, line, Around(first.X, 0, 1), first);
    ExpectCross(circle, line, Around(second.X, 0, 1), second);
    ExpectNone(circle, line, Around(0, 0, 9));
    // A tangent line touches at one point; an arc away from the crossings gives none.
    ExpectCross(circle, Line({-20, 10, 0}, {20, 10, 0}), Around(0, 10, 1), {0, 10, 0});
    // From 45 to 135 degrees the arc stays above Y 7, so the line at Y 0 misses it. The next arc,
    // 135 to 225, includes 180 degrees but not 0, which leaves just (-10, 0).
    ExpectNone(Arc({0, 0, 0}, 10, 45, 135), line, Around(0, 0, 11));
    ExpectCross(Arc({0, 0, 0}, 10, 135, 225), line, Around(0, 0, 11), {-10, 0, 0});
}

// Line entities are treated as endless. The extensions meet at (5, 0), one unit past the end of
// the base and one below the other line, and the box alone decides whether that counts. Parallel,
// collinear and zero-length partners give nothing, nor does a line with itself.
TEST_F(SnapCrossTest, LinesCrossWhereTheirExtensionsMeet) {
    auto* base = Line({0, 0, 0}, {4, 0, 0});
    ExpectCross(base, Line({5, 1, 0}, {5, 3, 0}), Around(5, 0, 0.5), {5, 0, 0});
    ExpectNone(base, Line({5, 1, 0}, {5, 3, 0}), Around(2, 0, 0.5));
    ExpectNone(base, Line({0, 1, 0}, {4, 1, 0}), Around(2, 0, 10));
    ExpectNone(base, Line({2, 0, 0}, {8, 0, 0}), Around(3, 0, 10));
    ExpectNone(base, Line({1, 1, 0}, {1, 1, 0}), Around(1, 0, 10));
    ExpectNone(base, base, Around(2, 0, 10));
}

// Centres 8 apart with radii of 5 cross at X 4 and Y 3 or -3, since 25 - 16 = 9, and the box picks
// one. Centres 10 apart touch once; coinciding circles and circles 20 apart give nothing.
TEST_F(SnapCrossTest, CirclesAndArcs) {
    auto* a = Circle({0, 0, 0}, 5);
    ExpectCross(a, Circle({10, 0, 0}, 5), Around(5, 0, 1), {5, 0, 0});
    ExpectCross(a, Circle({8, 0, 0}, 5), Around(4, 3, 0.5), {4, 3, 0});
    ExpectCross(a, Circle({8, 0, 0}, 5), Around(4, -3, 0.5), {4, -3, 0});
    ExpectNone(a, Circle({0, 0, 0}, 5), Around(5, 0, 10));
    ExpectNone(a, a, Around(5, 0, 10));
    ExpectNone(a, Circle({20, 0, 0}, 5), Around(10, 0, 10));
    // Seen from (8, 0), the point (4, -3) lies at about 217 degrees, outside this arc's 90 to 180,
    // though the full circle passes through it.
    ExpectNone(a, Arc({8, 0, 0}, 5, 90, 180), Around(4, -3, 0.5));
}

TEST_F(SnapCrossTest, SolidEdges) {
    auto* solid = Solid({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0});
    // Edges run along the outline; a line crosses an edge's extension as well.
    ExpectCross(solid, Line({5, -5, 0}, {5, -1, 0}), Around(5, 0, 0.5), {5, 0, 0});
    // The extended line at Y 5 meets the sides at X 0 and X 10, and the box keeps the second. The
    // next check looks at the middle, where an edge from the second corner to the third would
    // pass; nothing is found there.
    ExpectCross(solid, Line({-5, 5, 0}, {-1, 5, 0}), Around(10, 5, 0.5), {10, 5, 0});
    ExpectNone(solid, Line({-5, 5, 0}, {-1, 5, 0}), Around(5, 5, 0.5));
    // The circle also meets the top side at (7, 10); the small box leaves only (10, 7), 3 below
    // the centre.
    ExpectCross(solid, Circle({10, 10, 0}, 3), Around(10, 7, 0.5), {10, 7, 0});
    ExpectCross(solid, Solid({5, 5, 0}, {15, 5, 0}, {5, 15, 0}, {15, 15, 0}), Around(10, 5, 0.5),
                {10, 5, 0});
}

TEST_F(SnapCrossTest, PolylineSegments) {
    auto* open = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    auto* closed = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true);
    auto* across = Line({-5, 5, 0}, {5, 5, 0});
    // Segments, unlike lines, do not reach beyond their ends.
    ExpectNone(open, across, Around(5, 5, 1));
    // Closing adds the segment from (10, 10) to (0, 0), which passes through (5, 5), exactly where
    // the line ends.
    ExpectCross(closed, across, Around(5, 5, 1), {5, 5, 0});
    ExpectCross(open, Line({5, 5, 0}, {5, -5, 0}), Around(5, 0, 1), {5, 0, 0});
    ExpectCross(open, Circle({10, 5, 0}, 2), Around(10, 3, 0.5), {10, 3, 0});
    ExpectCross(open, Solid({2, -2, 0}, {4, -2, 0}, {2, 2, 0}, {4, 2, 0}), Around(4, 0, 0.5),
                {4, 0, 0});
    ExpectCross(open, Poly({{5, -5, 0}, {5, 5, 0}}), Around(5, 0, 1), {5, 0, 0});
    // A repeated vertex is a zero-length segment: the crossing at it is still found, once.
    auto* repeated = Poly({{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    ExpectCross(repeated, Line({5, -5, 0}, {5, 5, 0}), Around(5, 0, 1), {5, 0, 0});
}

// Polylines of 127 points are searched and one of 128 is not, so the limit lies between them. A
// single point makes no segment to cross.
TEST_F(SnapCrossTest, LongPolylinesAreNotSearched) {
    // Points alternate between Y -1 and 1 at whole X, so each segment crosses Y 0 halfway, the
    // first at X 0.5. A box reaching 0.1 holds just that one.
    const auto comb = [&](int n) {
        std::vector<TFPoint> points;
        for (int i = 0; i < n; ++i) points.push_back({double(i), i % 2 == 0 ? -1.0 : 1.0, 0});
        return Poly(points);
    };
    auto* line = Line({-1, 0, 0}, {200, 0, 0});
    ExpectCross(comb(127), line, Around(0.5, 0, 0.1), {0.5, 0, 0});
    ExpectNone(comb(128), line, Around(0.5, 0, 0.1));
    ExpectNone(comb(1), line, Around(0, 0, 10));
}

// Given the same polyline twice, the search tries its segments against each other. Neighbours
// count, so a plain corner is a crossing at its vertex. In the bowtie the first and third segments
// cross at (5, 5).
TEST_F(SnapCrossTest, PolylineAgainstItself) {
    auto* corner = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    ExpectCross(corner, corner, Around(10, 0, 1), {10, 0, 0});
    ExpectNone(corner, corner, Around(5, 5, 1));
    auto* bowtie = Poly({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}});
    ExpectCross(bowtie, bowtie, Around(5, 5, 1), {5, 5, 0});
    // The closing segment counts while searching a closed polyline.
    auto* closed = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true);
    ExpectCross(closed, closed, Around(0, 0, 1), {0, 0, 0});
    // A circle drawn as points never crosses itself.
    auto* tilted = Circle({0, 0, 0}, 5);
    tilted->SetExtrusion({0, 0, -1});
    ExpectNone(tilted, tilted, Around(5, 0, 10));
}

TEST_F(SnapCrossTest, LightweightPolylineWithAnArcAgainstItself) {
    // A half circle bulging down from (0, 0) to (10, 0), then up over it and down across it.
    auto* lw =
        Poly<TkwDXFLWPolyline>({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, -8, 0}}, false, {1, 0, 0});
    // More points than the four vertices show that the arc was expanded; otherwise the checks
    // below would have no arc to work on.
    ASSERT_GT(lw->PolyPoints().Count(), 4);
    // The half circle has its centre at (5, 0) and radius 5, so the run down X 5 meets it at (5,
    // -5). The wide tolerance allows for the arc being a chain of short chords.
    ExpectCross(lw, lw, Around(5, -5, 0.1), {5, -5, 0}, 0.1);
    // Where the straight run crosses the arc's chord nothing is found: the chord is no segment.
    ExpectNone(lw, lw, Around(5, 0, 0.1));
    // The arc's own points are no crossings, unlike the corners of plain segments.
    const TFPoint onArc = lw->PolyPoints()[1];
    ExpectNone(lw, lw, Around(onArc.X, onArc.Y, 0.01));
    // The shared vertex of the arc and the straight run that follows it.
    ExpectCross(lw, lw, Around(10, 0, 0.1), {10, 0, 0});
}

// Seen from above the lines cross at (5, 5), but one rising to Z 5 or lying at Z 1 is refused.
// CrossSegments accepts a segment at Z 2, so this rule belongs to IsCross.
TEST_F(SnapCrossTest, ObjectsOffThePlaneNeverCross) {
    auto* raised = Line({0, 0, 0}, {10, 10, 5});
    auto* flat = Line({0, 10, 0}, {10, 0, 0});
    ExpectNone(raised, flat, Around(5, 5, 10));
    ExpectNone(Line({0, 0, 1}, {10, 10, 1}), flat, Around(5, 5, 10));
    ExpectCross(Line({0, 0, 0}, {10, 10, 0}), flat, Around(5, 5, 10), {5, 5, 0});
}

TEST_F(SnapCrossTest, TiltedCircleCrossesALineAsAPolyline) {
    auto* tilted = Circle({0, 0, 0}, 10);
    tilted->SetExtrusion({0, 0, -1});
    tilted->BuildPoints();
    auto* line = Line({-20, 0, 0}, {20, 0, 0});
    ASSERT_EQ(GetSnapType(tilted), TkwSnapType::stPolyline);
    const TFPoint p = Cross(tilted, line, Around(10, 0, 1));
    // The tight tolerance needs a vertex of the point chain practically at (10, 0). The middle of
    // a chord falls short of the radius: with 64 points by about 0.012.
    EXPECT_NEAR(std::fabs(p.X), 10, 1e-6);
    EXPECT_NEAR(p.Y, 0, 1e-9);
}

TEST_F(SnapCrossTest, CrossSnapGivesTheIntersectionMode) {
    auto* a = Line({0, 0, 0}, {10, 10, 0});
    auto* b = Line({0, 10, 0}, {10, 0, 0});
    TFPoint p{-1, -1, -1};
    EXPECT_EQ(CrossSnap(a, b, Around(5, 5, 1), p), (TObjectSnapState{osIntersection}));
    EXPECT_EQ(p, (TFPoint{5, 5, 0}));
    // The point is reset to a value no crossing here has, to show that CrossSnap leaves the
    // caller's point alone when it finds nothing in the box.
    p = {-1, -1, -1};
    EXPECT_TRUE(CrossSnap(a, b, Around(0, 0, 1), p).Empty());
    EXPECT_EQ(p, (TFPoint{-1, -1, -1}));
}

}  // namespace
