#include "CAD/base/Intersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"

using namespace ravlin;

namespace {

void ExpectCrossingNear(const TFPoint& a, const TFPoint& b, double eps = 1e-12) {
    EXPECT_NEAR(a.X, b.X, eps);
    EXPECT_NEAR(a.Y, b.Y, eps);
}

}  // namespace

TEST(Intersections, Segments) {
    struct Case {
        TFPoint a, b, c, d;
        int result;
        TFPoint p;
    } cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 2, {1, 0}},
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, 1, {2, 0}},
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, 2, {1, 0}},  // meeting at an end point
        {{0, 0}, {1, 1}, {0, 1}, {1, 0}, 2, {0.5, 0.5}},
        {{0, 0}, {1, 0}, {0.5, 2}, {0.5, 1}, 1, {0.5, 0}},
    };
    for (const auto& c : cases) {
        TFPoint p{-9, -9, -9};
        EXPECT_EQ(IntersectSegmentsCoords(c.a.X, c.a.Y, c.b.X, c.b.Y, c.c.X, c.c.Y, c.d.X, c.d.Y,
                                          1e-9, &p),
                  c.result);
        ExpectCrossingNear(p, c.p);
    }
    TFPoint untouched{-9, -9, -9};
    EXPECT_EQ(IntersectSegmentsCoords(0, 0, 1, 0, 0, 1, 1, 1, 1e-9, &untouched), 0);
    EXPECT_EQ(untouched, FPoint(-9, -9, -9));
    EXPECT_EQ(IntersectSegmentsCoords(0, 0, 2, 0, 1, -1, 1, 1, 1e-9), 2);
    EXPECT_FALSE(IntersectSegmentsXY({0, 0}, {1, 0}, {2, -1}, {2, 1}, nullptr, 1e-9));
    EXPECT_TRUE(IntersectLinesThroughPoints({0, 0}, {1, 0}, {2, -1}, {2, 1}, nullptr, 1e-9));
    TFPoint p;
    EXPECT_TRUE(IntersectLinesXY({{0, 0}, {1, 1}}, {{0, 2}, {1, 1.5}}, &p));
    ExpectCrossingNear(p, {4.0 / 3, 4.0 / 3});
}

TEST(Intersections, SlopeForm) {
    int status = -1;
    TFPoint p;
    IntersectLinesBySlope({{1, 0}, {1, 5}}, {{1, 2}, {1, 3}}, status, p);
    EXPECT_EQ(status, 2);
    IntersectLinesBySlope({{1, 0}, {1, 5}}, {{2, 2}, {2, 3}}, status, p);
    EXPECT_EQ(status, 0);
    IntersectLinesBySlope({{1, 0}, {1, 5}}, {{0, 0}, {2, 2}}, status, p);
    EXPECT_EQ(status, 1);
    ExpectCrossingNear(p, {1, 1});
    IntersectLinesBySlope({{0, 0}, {2, 2}}, {{3, 0}, {3, 1}}, status, p);
    ExpectCrossingNear(p, {3, 3});
    IntersectLinesBySlope({{0, 0}, {1, 1}}, {{0, 1}, {1, 2}}, status, p);
    EXPECT_EQ(status, 0);
    IntersectLinesBySlope({{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}, status, p);
    EXPECT_EQ(status, 2);
}

TEST(Intersections, ClipLineByBox) {
    const TFRect box{0, 10, 0, 10, 0, 0};
    struct Case {
        TkwLine line;
        int status;
        TFPoint p1, p2;
    } cases[] = {
        {{{0, 5}, {10, 5}}, 2, {0, 5}, {10, 5}},
        {{{-3, 5}, {-1, 5}}, 2, {0, 5}, {10, 5}},  // the infinite line counts
        {{{0, 0}, {10, 10}}, 2, {0, 0}, {10, 10}},
        {{{5, 0}, {5, 1}}, 2, {5, 10}, {5, 0}},  // equal X keeps the side order
        {{{0, 20}, {10, 20}}, 0, {}, {}},
        {{{-5, 5}, {5, -5}}, 1, {0, 0}, {}},  // touches one corner
    };
    for (const auto& c : cases) {
        int status = -1;
        TkwLine pair;
        ClipLineByFRect(box, c.line, status, pair);
        EXPECT_EQ(status, c.status);
        if (c.status >= 1) ExpectCrossingNear(pair.Point1, c.p1);
        if (c.status == 2) ExpectCrossingNear(pair.Point2, c.p2);
    }
    // Top and Bottom given the other way round.
    int status;
    TkwLine pair;
    ClipLineByFRect({0, 0, 0, 10, 10, 0}, {{0, 5}, {1, 5}}, status, pair);
    EXPECT_EQ(status, 2);
}

TEST(Intersections, RayAndBox) {
    const TFRect box{0, 10, 0, 10, 0, 10};
    TFPoint p;
    EXPECT_TRUE(IntersectRayBox({-5, 5, 5}, {1, 0, 0}, box, &p));
    EXPECT_EQ(p, FPoint(0, 5, 5));
    EXPECT_FALSE(IntersectRayBox({-5, 5, 5}, {-1, 0, 0}, box, &p));
    EXPECT_FALSE(IntersectRayBox({-5, 15, 5}, {1, 0, 0}, box, &p));
    EXPECT_TRUE(IntersectRayBox({5, 5, 5}, {0, 0, 0}, box, &p));
    EXPECT_EQ(p, FPoint(5, 5, 5));
    EXPECT_TRUE(IntersectRayBox({-10, -10, 5}, {1, 1, 0}, box, &p));
    ExpectCrossingNear(p, {0, 0});
    // A ray crosses the planes of two faces; it enters where it meets the later one, and of
    // its two hits on the box the nearer one is taken.
    struct Case {
        TFPoint origin, dir, hit;
    } cases[] = {
        {{-5, -1, 5}, {1, 1, 0}, {0, 4, 5}},  {{-1, -5, 5}, {1, 1, 0}, {4, 0, 5}},
        {{-2, 5, -8}, {1, 0, 1}, {6, 5, 0}},  {{15, 5, 5}, {-1, 0, 0}, {10, 5, 5}},
        {{5, 12, 5}, {0, -2, 0}, {5, 10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.X << "," << c.origin.Y << "," << c.origin.Z);
        ASSERT_TRUE(IntersectRayBox(c.origin, c.dir, box, &p));
        EXPECT_NEAR(p.X, c.hit.X, 1e-12);
        EXPECT_NEAR(p.Y, c.hit.Y, 1e-12);
        EXPECT_NEAR(p.Z, c.hit.Z, 1e-12);
    }
}

TEST(Intersections, PointAndSegment) {
    EXPECT_EQ(ClassifyPointToSegment({0.5, 1e-10}, {0, 0}, {1, 0}, 0), 4);
    struct Case {
        TFPoint p;
        double eps;
        int code;
    } cases[] = {
        {{0.5, 1}, 0, 0},    {{0.5, -1}, 0, 1},  {{2, 0}, 0, 2},        {{-1, 0}, 0, 3},
        {{0, 0}, 0, 5},      {{1, 0}, 0, 6},     {{1, 0.01}, 0.1, 6},   {{0, 0.01}, 0.1, 5},
        {{1.05, 0}, 0.1, 6}, {{1.5, 0}, 0.1, 2}, {{0.5, 0.05}, 0.1, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyPointToSegment(c.p, {0, 0}, {1, 0}, c.eps), c.code)
            << c.p.X << "," << c.p.Y;
    EXPECT_TRUE(IsPointOnLineSeg({{0, 0}, {2, 2}}, {1, 1}, 0));
    EXPECT_FALSE(IsPointOnLineSeg({{0, 0}, {2, 2}}, {3, 3}, 0));
    EXPECT_FALSE(IsPointOnLineSeg({{0, 0}, {2, 2}}, {1, 1.1}, 0));
    TFPoint foot;
    EXPECT_TRUE(ProjectPointOnSegment({{0, 0}, {2, 2}}, {2, 0}, &foot));
    ExpectCrossingNear(foot, {1, 1});
    EXPECT_FALSE(ProjectPointOnSegment({{0, 0}, {2, 2}}, {5, 5}, &foot));
    ExpectCrossingNear(PerpendicularFoot({{3, 0}, {3, 1}}, {0, 7}), {3, 7});
    EXPECT_TRUE(AreLinesParallel({{0, 0}, {1, 1}}, {{5, 0}, {7, 2}}, 1e-9));
    EXPECT_FALSE(AreLinesParallel({{0, 0}, {1, 1}}, {{5, 0}, {7, 3}}, 1e-9));
}

TEST(Intersections, PointInPolygon) {
    const std::vector<TFPoint> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(PointInPolygon(square, {0.5, 0.5}, nullptr, 0), 1);
    EXPECT_EQ(PointInPolygon(square, {1, 0.5}, nullptr, 0), 2);
    EXPECT_EQ(PointInPolygon(square, {2, 0.5}, nullptr, 0), 0);
    EXPECT_EQ(PointInPolygon(std::vector<TFPoint>{{0, 0}}, {0, 0}, nullptr, 0), 0);
    // A concave polygon: the notch is outside.
    const std::vector<TFPoint> u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    EXPECT_EQ(PointInPolygon(u, {1.5, 2}, nullptr, 0), 0);
    EXPECT_EQ(PointInPolygon(u, {0.5, 2}, nullptr, 0), 1);
    // Even-odd over a polygon with a hole.
    const std::vector<TFPoint> hole{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
    const std::span<const TFPoint> polys[] = {square, hole};
    EXPECT_FALSE(PointInPolygons(polys, {0.5, 0.5}, {}, 0));
    EXPECT_TRUE(PointInPolygons(polys, {0.1, 0.5}, {}, 0));
}

// Points level with a vertex: the ray towards +X passes the vertex, and each edge counts only
// when the point's Y lies above its lower end and not above its upper one.
TEST(Intersections, PointInPolygonLevelWithAVertex) {
    struct Case {
        std::vector<TFPoint> polygon;
        TFPoint p;
        int result;
    } cases[] = {
        // Passing a right vertex between a rising and a falling edge: one crossing.
        {{{0, 0}, {2, 1}, {0, 2}}, {1, 1}, 1},
        {{{0, 2}, {2, 1}, {0, 0}}, {1, 1}, 1},
        // Level with a peak or a valley: both edges or neither.
        {{{0, 0}, {4, 0}, {2, 2}}, {0.5, 2}, 0},
        {{{0, 0}, {2, 2}, {4, 0}}, {0.5, 2}, 0},
        {{{2, 0}, {4, 2}, {0, 2}}, {0.5, 0}, 0},
        {{{2, 0}, {0, 2}, {4, 2}}, {0.5, 0}, 0},
        // Level with the bottom of a notch, left of it: inside.
        {{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, {0.5, 1}, 1},
        // On the top edge of a square; level with the bottom of a V cut into a square's top.
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0.5, 1}, 2},
        {{{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, {0.5, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y << " in " << c.polygon.size());
        EXPECT_EQ(PointInPolygon(c.polygon, c.p, nullptr, 0), c.result);
    }
}

// The edge from the last point back to the first is an edge like the others.
TEST(Intersections, PointInPolygonClosesTheRing) {
    const std::vector<TFPoint> square{{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    EXPECT_EQ(PointInPolygon(square, {0.5, 0.5}, nullptr, 0), 1);
    EXPECT_EQ(PointInPolygon(square, {1, 0.5}, nullptr, 0), 2);
    EXPECT_EQ(PointInPolygon(square, {-0.5, 0.5}, nullptr, 0), 0);
    const std::vector<TFPoint> reversed{{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(PointInPolygon(reversed, {0.5, 0.5}, nullptr, 0), 1);
    EXPECT_EQ(PointInPolygon(reversed, {1, 0.5}, nullptr, 0), 2);
    // Two points only: the closing edge lies on the first one.
    const std::vector<TFPoint> sliver{{0, 0}, {2, 2}};
    EXPECT_EQ(PointInPolygon(sliver, {1, 1}, nullptr, 0), 2);
}

TEST(Intersections, SelfIntersection) {
    struct Case {
        std::vector<TFPoint> points;
        bool closed, crossing;
    } cases[] = {
        {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, true, true},
        {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, true, true},  // through the closing edge
        {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, false, false},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, false},
        {{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true, false},  // repeated points
        {{{0, 0}, {1, 0}}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPolygonSelfIntersecting(c.points, c.closed), c.crossing);
}

TEST(Intersections, Circles) {
    TFPoint p1, p2;
    EXPECT_EQ(IntersectCircles({0, 0}, {2, 0}, &p1, 1, 1, &p2), 1);
    ExpectCrossingNear(p1, {1, 0});
    EXPECT_EQ(IntersectCircles({0, 0}, {1, 0}, &p1, 1, 1, &p2), 2);
    ExpectCrossingNear(p1, {0.5, -std::sqrt(0.75)});
    ExpectCrossingNear(p2, {0.5, std::sqrt(0.75)});
    EXPECT_EQ(IntersectCircles({0, 0}, {0, 0}, &p1, 1, 2, &p2), 0);
    EXPECT_EQ(IntersectCircles({0, 0}, {5, 0}, &p1, 1, 1, &p2), 0);
    EXPECT_EQ(IntersectCircles({0, 0}, {1, 0}, &p1, 3, 1, &p2), 0);  // one inside the other
    EXPECT_EQ(IntersectCircles({0, 0}, {1, 0}, &p1, 2, 1, &p2), 1);  // inner tangency
    ExpectCrossingNear(p1, {2, 0});
    EXPECT_EQ(IntersectCircles({0, 0}, {1, 0}, nullptr, 1, 1, nullptr), 2);

    EXPECT_EQ(IntersectCircleAndLine({0, 0}, {{0, -5}, {0, 5}}, &p1, &p2, 1), 2);
    ExpectCrossingNear(p1, {0, 1});
    ExpectCrossingNear(p2, {0, -1});
    EXPECT_EQ(IntersectCircleAndLine({0, 0}, {{-5, 1}, {5, 1}}, &p1, &p2, 1), 1);
    ExpectCrossingNear(p1, {0, 1});
    EXPECT_EQ(IntersectCircleAndLine({0, 0}, {{-5, 2}, {5, 2}}, &p1, &p2, 1), 0);
    EXPECT_EQ(IntersectCircleAndLine({1, 1}, {{0, 0}, {1, 1}}, &p1, &p2, std::sqrt(2.0)), 2);
    ExpectCrossingNear(p1, {2, 2});
    ExpectCrossingNear(p2, {0, 0});
}

TEST(Intersections, Arcs) {
    TFPoint p1{-9, -9}, p2{-9, -9};
    // Two unit arcs whose circles meet at (0.5, +-0.866); only the upper point lies on both.
    EXPECT_EQ(IntersectArcs({{0, 0}, 1, 0, 180}, {{1, 0}, 1, 0, 180}, &p1, &p2), 1);
    ExpectCrossingNear(p1, {0.5, std::sqrt(0.75)});
    EXPECT_EQ(IntersectArcs({{0, 0}, 1, 0, 360}, {{1, 0}, 1, 0, 360}, &p1, &p2), 2);
    EXPECT_EQ(IntersectArcs({{0, 0}, 1, 0, 30}, {{1, 0}, 1, 150, 170}, &p1, &p2), 0);
    // Segment through the unit arc from 0 to 90: only (0, 1) is on the arc.
    EXPECT_EQ(IntersectArcAndLine({{0, 0}, 1, 0, 90}, {{0, -2}, {0, 2}}, &p1, &p2), 1);
    ExpectCrossingNear(p1, {0, 1});
    // The segment stops short of (0, 1).
    EXPECT_EQ(IntersectArcAndLine({{0, 0}, 1, 0, 360}, {{0, -2}, {0, 0}}, &p1, &p2), 1);
    ExpectCrossingNear(p1, {0, -1});
    EXPECT_TRUE(IsPointOnArc({0, 0}, {0, 1}, 1, 0, 90));
    EXPECT_FALSE(IsPointOnArc({0, 0}, {0, -1}, 1, 0, 90));
    EXPECT_FALSE(IsPointOnArc({0, 0}, {0, 1.1}, 1, 0, 90));

    int count = 2;
    TFPoint a{0, -1}, b{1, 0.1};
    KeepPointsOnArc({0, 0}, count, a, b, -90, 45);  // -90 normalises to 270: through 0
    EXPECT_EQ(count, 2);
    count = 2;
    b = {0, 1};
    KeepPointsOnArc({0, 0}, count, a, b, 0, 180);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(a, FPoint(0, 1));
}

TEST(Intersections, Tangents) {
    TFPoint t1, t2;
    EXPECT_EQ(GetTangentPoints({0, 0}, {2, 0}, &t1, &t2, 1), 2);
    ExpectCrossingNear(t1, {0.5, -std::sqrt(0.75)});
    ExpectCrossingNear(t2, {0.5, std::sqrt(0.75)});
    EXPECT_EQ(GetTangentPoints({0, 0}, {0.5, 0}, &t1, &t2, 1), 0);
    EXPECT_EQ(GetTangentPointsOnArc({0, 0}, {2, 0}, &t1, &t2, 1, 0, 180), 1);
    ExpectCrossingNear(t1, {0.5, std::sqrt(0.75)});

    // Ellipse with half-axes 2 and 1; from (4, 0) the tangents touch at x = 1.
    EXPECT_EQ(GetTangentPointsOnEllipticArc({0, 0}, {2, 0}, {4, 0}, &t1, &t2, 0, 360, 0.5), 2);
    EXPECT_NEAR(t1.X, 1, 1e-12);
    EXPECT_NEAR(t2.X, 1, 1e-12);
    EXPECT_NEAR(std::fabs(t1.Y), std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(t1.Y, -t2.Y, 1e-12);
    EXPECT_EQ(GetTangentPointsOnEllipticArc({0, 0}, {2, 0}, {4, 0}, &t1, &t2, 0, 180, 0.5), 1);
    EXPECT_GT(t1.Y, 0);
    // The same ellipse turned by 90 degrees.
    EXPECT_EQ(GetTangentPointsOnEllipticArc({0, 0}, {0, 2}, {0, 4}, &t1, &t2, 0, 360, 0.5), 2);
    EXPECT_NEAR(t1.Y, 1, 1e-12);
}

TEST(Intersections, PolygonTestsTakeThePointArrayInterface) {
    // Points reached through a pointer list, as the model's vertex lists hand them out.
    std::vector<TFPoint> storage{{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    TkwPointerList bowTie;
    for (TFPoint& p : storage) bowTie.Add(&p);
    bowTie.SetFPointProc([](void* item) { return *static_cast<TFPoint*>(item); });
    EXPECT_TRUE(IsPolygonSelfIntersecting(bowTie, true));

    TFPointList square;
    square.AppendArray({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_FALSE(IsPolygonSelfIntersecting(square, true));
    EXPECT_EQ(PointInPolygon(square, {0.5, 0.5}, nullptr, 0), 1);
    EXPECT_EQ(PointInPolygon(square, {1, 0.5}, nullptr, 0), 2);
    EXPECT_EQ(PointInPolygon(square, {2, 0.5}, nullptr, 0), 0);
    const TFRect box{0, 1, 0, 1, 0, 0};
    EXPECT_EQ(PointInPolygon(square, {0.5, 0.5}, &box, 0), 1);
    TkwPointerList noProc;  // without a point procedure it offers no points
    noProc.Add(&storage[0]);
    EXPECT_EQ(PointInPolygon(noProc, {0, 0}, nullptr, 0), 0);
}
