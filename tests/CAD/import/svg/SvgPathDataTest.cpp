/*
 * Checks how SVG path text becomes points to draw, in two stages. ParsePathData turns the text
 * into one flat list of floats, the cells, where a command's number is followed by its arguments.
 * TkwPathLoader then runs over the cells and gives chains of points, each with a closed flag. The
 * first two tests look at the cells alone, the later ones at the chains or their points. Curves
 * are checked at places that can be worked out by hand, within a tolerance.
 */
#include "CAD/import/svg/SvgPathData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace ravlin {
namespace {

// Stops after the parsing stage, so a mismatch here lies in the cells and not in the loader.
std::vector<float> Cells(std::string_view d) {
    TkwSvgPathData data;
    ParsePathData(data, d);
    return data.Cells();
}

std::vector<TkwPathChain> Chains(std::string_view d) {
    TkwSvgPathData data;
    ParsePathData(data, d);
    TkwPathLoader loader;
    return loader.Run(data, 48, 24);
}

// Z is left out: the loader's points have three coordinates, the expected ones two.
bool Near(const TFPoint& a, const TF2DPoint& b, double eps = 1e-6) {
    return std::fabs(a.X - b.X) < eps && std::fabs(a.Y - b.Y) < eps;
}

// Wants a vertex at p, not just a segment running through it, so p must be a place where the
// loader puts a point, such as the middle of a curve.
bool Passes(const TkwPathChain& chain, const TF2DPoint& p, double eps = 1e-6) {
    for (const TFPoint& q : chain.Points)
        if (Near(q, p, eps)) return true;
    return false;
}

// Upper case commands have even numbers here and their relative forms the next odd one: M is 2, m
// is 3. Arcs are reordered to flags, angle, end, radii, with flags = large + 2 * sweep. In "0110
// 10" each flag is a single digit, so it reads as large 0, sweep 1, then the end (10, 10), which
// gives flags 2. A command short of arguments is dropped whole.
TEST(SvgPathParse, LettersNumbersAndRepeatsBecomeCommands) {
    struct Case {
        const char* d;
        std::vector<float> cells;
    } cases[] = {
        {"M 10 20 30 40", {2, 10, 20, 4, 30, 40}},
        {"m1 2 3 4", {3, 1, 2, 5, 3, 4}},
        {"M0,0L10-5", {2, 0, 0, 4, 10, -5}},
        {"M 0 0 H 5 6 V 7", {2, 0, 0, 12, 5, 12, 6, 14, 7}},
        {"M 0 0 A 5 6 30 1 0 10 11", {2, 0, 0, 10, 1, 30, 10, 11, 5, 6}},
        {"a5 5 0 0110 10", {11, 2, 0, 10, 10, 5, 5}},
        {"M 1 2 L 3", {2, 1, 2}},
        {"M 1 2 Z 5 6 L 1 1", {2, 1, 2, 1, 4, 1, 1}},
        {"10 20 M 1 2", {2, 10, 20, 4, 1, 2}},
        {"M 1.5.5 2", {2, 1.5f, 0.5f}},
        {"M 1e2 -1E-1 +3 .5e1", {2, 100, -0.1f, 4, 3, 5}},
        {"M 1e999 -1e999", {2, FLT_MAX, -FLT_MAX}},
        {"M 1e-999 0", {2, 0, 0}},
        {"C 1 2 3 4 5 6 s 1 2 3 4 Q 1 2 3 4 t 5 6",
         {6, 1, 2, 3, 4, 5, 6, 17, 1, 2, 3, 4, 8, 1, 2, 3, 4, 19, 5, 6}},
        // Wrong data ends the path where it starts.
        {"M 1 2 L 3 4 # L 5 6", {2, 1, 2, 4, 3, 4}},
        {"M 0 0 a 5 5 0 2 0 1 1", {2, 0, 0}},
        {"M 1 2 L 3 4e 5 6", {2, 1, 2, 4, 3, 4}},
        {"", {}},
        {"Z", {1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Cells(c.d), c.cells) << c.d;
}

TEST(SvgPathData, OnlyCommandsAreAdded) {
    TkwSvgPathData data;
    // Six numbers are the most a command takes (cubics and arcs), while pcHorizontal stores just
    // the first. The numbers 0 and 20 are no commands and leave the data empty.
    const float numbers[6] = {1, 2, 3, 4, 5, 6};
    data.AddCommand(0, numbers);
    data.AddCommand(20, numbers);
    EXPECT_TRUE(data.Empty());
    data.AddCommand(pcHorizontal, numbers);
    data.AddCloseFigure();
    EXPECT_EQ(data.Cells(), (std::vector<float>{12, 1, 1}));
    TkwSvgPathData copy;
    copy.Append(data);
    copy.Append(data);
    EXPECT_EQ(copy.Cells().size(), 6u);
}

// Each straight segment adds both its ends, so a corner between two lines appears twice. Closing
// sets the flag and adds no point. A path with no move starts at the origin, and an arc with a
// zero radius becomes its chord.
TEST(SvgPathLoader, StraightSubpaths) {
    struct Case {
        const char* d;
        std::vector<std::vector<TF2DPoint>> chains;
        std::vector<bool> closed;
    } cases[] = {
        {"M 0 0 L 10 0 L 10 10 Z", {{{0, 0}, {10, 0}, {10, 0}, {10, 10}}}, {true}},
        {"M 0 0 Z", {}, {}},
        {"M 0 0 L 10 0 Z Z l 5 5", {{{0, 0}, {10, 0}}, {{0, 0}, {5, 5}}}, {true, false}},
        {"M 0 0 L 10 0 M 20 0 L 30 0", {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}}, {false, false}},
        {"L 10 10", {{{0, 0}, {10, 10}}}, {false}},
        {"M 0 0 L 10 0 L 10 10 Z l 5 0",
         {{{0, 0}, {10, 0}, {10, 0}, {10, 10}}, {{10, 10}, {15, 10}}},
         {true, false}},
        {"m 1 1 2 2 h 3 v -1", {{{1, 1}, {3, 3}, {3, 3}, {6, 3}, {6, 3}, {6, 2}}}, {false}},
        {"M 0 0 A 0 5 0 0 1 10 0", {{{0, 0}, {10, 0}}}, {false}},
        {"T 10 10", {{{10, 10}}}, {false}},
        {"M 0 0 T 10 10", {{{0, 0}, {10, 10}}}, {false}},
    };
    for (const Case& c : cases) {
        const std::vector<TkwPathChain> chains = Chains(c.d);
        // The size checks are ASSERTs because the loops below index the expected lists by the
        // actual counts.
        ASSERT_EQ(chains.size(), c.chains.size()) << c.d;
        for (size_t k = 0; k < chains.size(); ++k) {
            EXPECT_EQ(chains[k].Closed, c.closed[k]) << c.d;
            ASSERT_EQ(chains[k].Points.size(), c.chains[k].size()) << c.d;
            for (size_t j = 0; j < c.chains[k].size(); ++j)
                EXPECT_TRUE(Near(chains[k].Points[j], c.chains[k][j])) << c.d << " point " << j;
        }
    }
}

TEST(SvgPathLoader, ArcsRunFromTheirStartToTheirEnd) {
    struct Case {
        const char* d;
        TF2DPoint first, through, last;
    } cases[] = {
        {"M 0 0 A 5 5 0 0 1 10 0", {0, 0}, {5, -5}, {10, 0}},
        {"M 0 0 A 5 5 0 0 0 10 0", {0, 0}, {5, 5}, {10, 0}},
        {"M 10 10 a 5 5 0 0 1 10 0", {10, 10}, {15, 5}, {20, 10}},
        // Radii too small for the chord, and negative ones, still reach the end.
        {"M 0 0 A 1 1 0 0 1 10 0", {0, 0}, {5, -5}, {10, 0}},
        {"M 0 0 A -5 -5 0 0 1 10 0", {0, 0}, {5, -5}, {10, 0}},
        {"M 0 0 A 2 1 0 0 1 8 0", {0, 0}, {4, -2}, {8, 0}},
        {"M 0 0 A 10 10 0 1 1 10 0", {0, 0}, {5, -8.660254037844386 - 10}, {10, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<TkwPathChain> chains = Chains(c.d);
        ASSERT_EQ(chains.size(), 1u) << c.d;
        const TkwPathChain& chain = chains[0];
        ASSERT_GT(chain.Points.size(), 2u) << c.d;
        EXPECT_TRUE(Near(chain.Points.front(), c.first)) << c.d;
        EXPECT_TRUE(Near(chain.Points.back(), c.last)) << c.d;
        EXPECT_TRUE(Passes(chain, c.through)) << c.d;
    }
}

TEST(SvgPathLoader, CurvesReflectTheirControlPointsAndReachTheirEnds) {
    // The smooth cubic's first control point is the line's start mirrored: (20, 0); its middle
    // then lies at (25, 3.75).
    std::vector<TkwPathChain> chains = Chains("M 0 0 L 10 0 S 30 10 40 0");
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_TRUE(Passes(chains[0], {25, 3.75}));
    EXPECT_TRUE(Near(chains[0].Points.back(), {40, 0}));

    chains = Chains("M 0 0 Q 5 10 10 0 T 20 0");
    ASSERT_EQ(chains.size(), 1u);
    const TkwPathChain& q = chains[0];
    EXPECT_TRUE(Near(q.Points.front(), {0, 0}));
    EXPECT_TRUE(Passes(q, {10, 0}));
    EXPECT_TRUE(Near(q.Points.back(), {20, 0}));
    // The control point (5, 10) lifts the middle of the first curve to 10 / 2 = 5; mirrored about
    // (10, 0) it becomes (15, -10), which gives -5.
    double low = 0, high = 0;
    for (const TFPoint& p : q.Points) {
        low = std::min(low, p.Y);
        high = std::max(high, p.Y);
    }
    // The second curve mirrors the first below the axis.
    EXPECT_NEAR(high, 5, 0.5);
    EXPECT_NEAR(low, -5, 0.5);

    // Replaces the chains that q refers into, so q must not be used from here on.
    chains = Chains("M 0 0 C 0 10 10 10 10 0");
    ASSERT_EQ(chains.size(), 1u);
    // The middle of the cubic: X is (3 * 10 + 10) / 8 = 5 and Y is (3 * 10 + 3 * 10) / 8 = 7.5.
    EXPECT_TRUE(Passes(chains[0], {5, 7.5}));
    EXPECT_TRUE(Near(chains[0].Points.back(), {10, 0}));
}

TEST(SvgPathLoader, HugeAndEndlessValuesStayBounded) {
    std::string d = "M 0 0";
    for (int i = 0; i < 200; ++i) d += " Q 1e38 -1e38 1e30 1e30 A 1e38 1e38 0 1 1 -1e38 3";
    d += " C nan";
    TkwSvgPathData data;
    ParsePathData(data, d);
    // Text cannot bring these in, since the parser clamps overflowing numbers and stops at "nan",
    // so they go straight into the data.
    const float inf[6] = {INFINITY, NAN, 1, 1, NAN, INFINITY};
    data.AddCommand(pcArc, inf);
    data.AddCommand(pcCubic, inf);
    TkwPathLoader loader;
    size_t points = 0;
    for (const TkwPathChain& chain : loader.Run(data, 48, 24)) points += chain.Points.size();
    EXPECT_GT(points, 800u);

    // Past the limit curves become chords, and the path still ends where it should.
    std::string many = "M 0 0";
    for (int i = 0; i < 100; ++i) many += " c 0 10 10 10 10 0 a 5 5 0 0 1 10 0";
    TkwSvgPathData manyData;
    ParsePathData(manyData, many);
    loader.SetMaxPoints(1000);
    const std::vector<TkwPathChain> chains = loader.Run(manyData, 48, 24);
    ASSERT_EQ(chains.size(), 1u);
    // The 200 curves may each add a chord of two points beyond the limit, and 50 more are allowed
    // as slack.
    EXPECT_LE(chains[0].Points.size(), 1000u + 2 * 200 + 50);
    // Every curve moves 10 to the right, so 200 of them end at X 2000.
    EXPECT_TRUE(Near(chains[0].Points.back(), {2000, 0}));
}

}  // namespace
}  // namespace ravlin
