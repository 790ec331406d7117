/*
 * Checks where a hatch line crosses the boundaries of a region. Loops become boundary polylines,
 * ClipHatchLines or a reusable TkwParserLineHatch appends the crossings to the caller's list, and
 * ExpectPoints compares them within a tolerance. Successive points pair up as the ends of drawn
 * pieces, so their order matters: by rising X, or by rising Y on a vertical line, whichever way
 * the line was given.
 */
#include "CAD/base/HatchClipping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ravlin;

namespace {

using Loop = std::vector<TF2DPoint>;

// Closed as the poly-polygon stores its boundaries: the first point repeated at the end.
Loop Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

std::vector<TF2DPoint> Clip(const std::vector<Loop>& loops, TF2DPoint p1, TF2DPoint p2) {
    std::vector<TkwBoundaryPolyline> spans(loops.begin(), loops.end());
    std::vector<TF2DPoint> out;
    ClipHatchLines(spans, p1, p2, out);
    return out;
}

std::string Text(const std::vector<TF2DPoint>& points) {
    std::string s;
    for (const TF2DPoint& p : points)
        s.append("(")
            .append(std::to_string(p.X))
            .append(",")
            .append(std::to_string(p.Y))
            .append(")");
    return s;
}

// The size check is fatal because the loop indexes both lists by the length of got. It returns
// from this helper only, so the calling test goes on with its next case.
void ExpectPoints(const std::vector<TF2DPoint>& got, const std::vector<TF2DPoint>& want,
                  const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what << ": " << Text(got);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << what << " point " << i;
    }
}

const Loop kSquare = Square(0, 0, 10, 10);
// Runs round in the same direction as kSquare, so a hole is known by lying inside another loop,
// not by its winding.
const Loop kHole = Square(3, 3, 7, 7);
// A line at Y = 5 passes exactly through two vertices, each shared by two edges, and each must
// still give one point.
const Loop kDiamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}};

}  // namespace

TEST(HatchClipping, EntersAndLeavesInOrderAlongTheLine) {
    // With the hole, the line at Y = 5 enters the square at 0, meets the hole at 3, leaves it at 7
    // and leaves the square at 10, so 0 to 3 and 7 to 10 are drawn. The order of the loops does
    // not change this.
    struct Case {
        const char* what;
        std::vector<Loop> loops;
        TF2DPoint p1, p2;
        std::vector<TF2DPoint> want;
    } cases[] = {
        {"across a square", {kSquare}, {-5, 5}, {15, 5}, {{0, 5}, {10, 5}}},
        {"drawn right to left: still left to right",
         {kSquare},
         {15, 5},
         {-5, 5},
         {{0, 5}, {10, 5}}},
        {"a square with a hole",
         {kSquare, kHole},
         {-5, 5},
         {15, 5},
         {{0, 5}, {3, 5}, {7, 5}, {10, 5}}},
        {"the hole listed first",
         {kHole, kSquare},
         {-5, 5},
         {15, 5},
         {{0, 5}, {3, 5}, {7, 5}, {10, 5}}},
        {"vertical, bottom to top", {kSquare}, {4, 20}, {4, -20}, {{4, 0}, {4, 10}}},
        {"diagonal through two corners", {kSquare}, {-1, -1}, {11, 11}, {{0, 0}, {10, 10}}},
        {"through two vertices of a diamond", {kDiamond}, {-5, 5}, {15, 5}, {{0, 5}, {10, 5}}},
        {"ending on the boundary", {kSquare}, {0, 2}, {10, 2}, {{0, 2}, {10, 2}}},
        {"missing the boundary", {kSquare}, {-5, 20}, {15, 20}, {}},
        {"an open two-point boundary is crossed but encloses nothing",
         {Loop{{5, -5}, {5, 15}}},
         {0, 5},
         {10, 5},
         {{5, 5}}},
    };
    for (const Case& c : cases) ExpectPoints(Clip(c.loops, c.p1, c.p2), c.want, c.what);
}

TEST(HatchClipping, LinesAlongEdgesAndThroughVerticesDrawNothingThere) {
    // Along the bottom edge: the piece on the edge counts as outside, so no pair is left.
    EXPECT_LT(Clip({kSquare}, {-5, 0}, {15, 0}).size(), 2u);
    // Along the hole's top edge: the pieces left and right of the hole are drawn, the edge not.
    ExpectPoints(Clip({kSquare, kHole}, {-5, 7}, {15, 7}), {{0, 7}, {3, 7}, {7, 7}, {10, 7}},
                 "along the hole's edge");
    // Touching a vertex from outside: the two edges meet in one point, and nothing is inside.
    ExpectPoints(Clip({kDiamond}, {-5, 10}, {15, 10}), {{5, 10}}, "through the top vertex");
}

TEST(HatchClipping, VanishingEdgesAndRepeatedPointsAreOnePoint) {
    // A point doubled within 1e-6 is one vertex; the line through it gives one point there.
    const Loop doubled = {{5, 0}, {10, 5}, {5, 10}, {5, 10 + 1e-7}, {0, 5}, {5, 0}};
    ExpectPoints(Clip({doubled}, {-5, 10}, {15, 10}), {{5, 10}}, "doubled vertex");
    // This line stays clear of the doubled vertex, so the result must equal that of the plain
    // diamond.
    ExpectPoints(Clip({doubled}, {-5, 5}, {15, 5}), {{0, 5}, {10, 5}}, "doubled vertex, across");
}

TEST(HatchClipping, EarlierPointsStayAndTheParserIsReusable) {
    std::vector<Loop> loops = {kSquare, kHole};
    std::vector<TkwBoundaryPolyline> spans(loops.begin(), loops.end());
    TkwParserLineHatch parser;
    parser.SetBoundaries(spans);
    // These points run towards smaller X, so sorting the whole list instead of only the new
    // crossings would swap them.
    std::vector<TF2DPoint> out = {{-100, -100}, {-200, -200}};
    parser.Parse({-5, 5}, {15, 5}, out);
    // The boundaries are set once and serve both lines. Y = 1 passes below the hole, which starts
    // at 3, so this call adds two points after the four of the first.
    parser.Parse({-5, 1}, {15, 1}, out);
    ExpectPoints(out,
                 {{-100, -100}, {-200, -200}, {0, 5}, {3, 5}, {7, 5}, {10, 5}, {0, 1}, {10, 1}},
                 "two lines after two earlier points");

    std::vector<TF2DPoint> none = {{1, 1}};
    // With no boundaries nothing is added, and the list keeps what it held.
    ClipHatchLines({}, {-5, 5}, {15, 5}, none);
    ExpectPoints(none, {{1, 1}}, "no boundaries");
}
