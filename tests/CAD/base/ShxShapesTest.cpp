/*
 * Checks how the codes of a shape definition turn into strokes. Each test wraps hand-written codes
 * in a normal font, loads it and draws a shape, then compares every point, bulge and pen state
 * with values worked out by hand. Two tables cover single commands, complete and cut short; the
 * later tests cover what goes beyond one definition, namely subshapes, reference cycles, nesting
 * depth and the bounding box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "CAD/base/ShxFont.h"
#include "ShxWriter.h"

using namespace ravlin;
using shxtest::Shape;

namespace {

// One expected stroke point. Bulge and Down describe the segment that ends here, not the one that
// leaves; the first point is the start, with the pen up.
struct P {
    double X, Y, Bulge;
    bool Down;
};

std::unique_ptr<TkwSHXFont> MakeShapeFont(const shxtest::TempFolder& dir, const std::string& name,
                                          const std::vector<uint8_t>& bytes) {
    auto font = std::make_unique<TkwSHXFont>(dir.Write(name, bytes));
    EXPECT_TRUE(font->Load());
    return font;
}

void ExpectStrokes(const TkwSHXStrokeList& got, const std::vector<P>& want,
                   const std::string& what) {
    // ASSERT leaves only this helper, so it guards the indexing below while the caller's loop goes
    // on to its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].Bulge, want[i].Bulge, 1e-9) << what << " point " << i;
        EXPECT_EQ(got[i].PenDown, want[i].Down) << what << " point " << i;
    }
}

const double kS2 = std::sqrt(2.0);

}  // namespace

TEST(ShxShapes, CodesGiveExactStrokes) {
    struct Case {
        const char* what;
        // Offsets and bulges are signed bytes: 0xFD is -3, while 127 and 0x81 give bulges 1 and
        // -1, which are half circles. In a slanted vector the larger part takes the full length,
        // so 0x1F moves by (1, -0.5). A 0 ends the definition only where a command is expected; in
        // {12, 2, 0, 127, 0} the first 0 is a dy.
        std::vector<uint8_t> codes;
        // Decides what code 14 does: in horizontal text it skips the next command with all its
        // operands. For code 9 and 13 that means the list up to its (0,0) pair, which has no bulge
        // even in code 13. Skipping too little would run operands as commands.
        bool vertical;
        // With five pushes, the positions 0, 1, 2 and 3 fill the stack and the push at 4 is
        // ignored, so the pops return to 3, 2, 1 and 0. Each of these adds a pen-up point; the
        // fifth pop adds none.
        std::vector<P> strokes;
        double endX, endY;
    };
    // In an arc byte the top bit means clockwise, bits 4 to 6 give the starting octant and the low
    // three the number of octants, 0 standing for 8. 0x02 with radius 1 starts at 0 degrees, so
    // the centre is (-1, 0) and a quarter turn ends at (-1, 1); the bulge is the tangent of a
    // quarter of the angle, tan(pi / 8). 0x92 runs clockwise from 45 to -45 degrees, a chord of
    // sqrt(2) straight down. A full circle takes two halves, since a bulge can't describe a
    // segment that ends where it starts.
    const Case cases[] = {
        {"vector 0x4C is 4 units down",
         {0x4C, 0},
         false,
         {{0, 0, 0, false}, {0, -4, 0, true}},
         0,
         -4},
        {"vector 0x1F", {0x1F, 0}, false, {{0, 0, 0, false}, {1, -0.5, 0, true}}, 1, -0.5},
        {"code 14 skips a vector in horizontal text",
         {14, 0x44, 0x10, 0},
         false,
         {{0, 0, 0, false}, {1, 0, 0, true}},
         1,
         0},
        {"code 14 runs a vector in vertical text",
         {14, 0x44, 0x10, 0},
         true,
         {{0, 0, 0, false}, {0, 4, 0, true}, {1, 4, 0, true}},
         1,
         4},
        {"code 14 skips a whole code 9 list",
         {14, 9, 3, 4, 5, 6, 0, 0, 0x10, 0},
         false,
         {{0, 0, 0, false}, {1, 0, 0, true}},
         1,
         0},
        {"code 14 skips a whole code 13 list",
         {14, 13, 3, 4, 127, 5, 6, 0x81, 0, 0, 0x10, 0},
         false,
         {{0, 0, 0, false}, {1, 0, 0, true}},
         1,
         0},
        {"code 14 skips pen up",
         {14, 2, 0x10, 0},
         false,
         {{0, 0, 0, false}, {1, 0, 0, true}},
         1,
         0},
        {"pen up and down",
         {2, 0x10, 1, 0x10, 0},
         false,
         {{0, 0, 0, false}, {1, 0, 0, false}, {2, 0, 0, true}},
         2,
         0},
        {"code 8 signed offsets",
         {8, 0xFD, 5, 0},
         false,
         {{0, 0, 0, false}, {-3, 5, 0, true}},
         -3,
         5},
        {"code 9 list",
         {9, 1, 2, 0xFF, 0, 0, 0},
         false,
         {{0, 0, 0, false}, {1, 2, 0, true}, {0, 2, 0, true}},
         0,
         2},
        {"code 12 bulge", {12, 2, 0, 127, 0}, false, {{0, 0, 0, false}, {2, 0, 1, true}}, 2, 0},
        {"code 13 list",
         {13, 2, 0, 0x81, 0, 2, 0, 0, 0, 0},
         false,
         {{0, 0, 0, false}, {2, 0, -1, true}, {2, 2, 0, true}},
         2,
         2},
        {"code 3 with 0 changes nothing",
         {3, 0, 0x10, 0},
         false,
         {{0, 0, 0, false}, {1, 0, 0, true}},
         1,
         0},
        {"code 3 divides", {3, 2, 0x10, 0}, false, {{0, 0, 0, false}, {0.5, 0, 0, true}}, 0.5, 0},
        {"code 4 multiplies", {4, 3, 0x10, 0}, false, {{0, 0, 0, false}, {3, 0, 0, true}}, 3, 0},
        {"code 4 with 0 makes vectors zero-length",
         {4, 0, 0x10, 0x20, 0},
         false,
         {{0, 0, 0, false}, {0, 0, 0, true}, {0, 0, 0, true}},
         0,
         0},
        {"push and pop",
         {5, 0x20, 6, 0},
         false,
         {{0, 0, 0, false}, {2, 0, 0, true}, {0, 0, 0, false}},
         0,
         0},
        {"fifth push ignored, pop on empty stack does nothing",
         {5, 0x10, 5, 0x10, 5, 0x10, 5, 0x10, 5, 0x10, 6, 6, 6, 6, 6, 0},
         false,
         {{0, 0, 0, false},
          {1, 0, 0, true},
          {2, 0, 0, true},
          {3, 0, 0, true},
          {4, 0, 0, true},
          {5, 0, 0, true},
          {3, 0, 0, false},
          {2, 0, 0, false},
          {1, 0, 0, false},
          {0, 0, 0, false}},
         0,
         0},
        {"octant arc 0x40: full circle counter-clockwise",
         {10, 2, 0x40, 0},
         false,
         {{0, 0, 0, false}, {4, 0, -1, true}, {0, 0, -1, true}},
         0,
         0},
        {"octant arc 0xC0: full circle clockwise",
         {10, 2, 0xC0, 0},
         false,
         {{0, 0, 0, false}, {4, 0, 1, true}, {0, 0, 1, true}},
         0,
         0},
        {"octant arc 0x92: clockwise from octant 1 over 2 octants",
         {10, 1, 0x92, 0},
         false,
         {{0, 0, 0, false}, {0, -kS2, -std::tan(std::numbers::pi / 8), true}},
         0,
         -kS2},
        {"octant arc 0x02: quarter circle counter-clockwise",
         {10, 1, 0x02, 0},
         false,
         {{0, 0, 0, false}, {-1, 1, std::tan(std::numbers::pi / 8), true}},
         -1,
         1},
        {"fractional arc with end offset 0 runs to the end of the last octant",
         {11, 0, 0, 0, 1, 0x04, 0},
         false,
         {{0, 0, 0, false}, {-2, 0, 1, true}},
         -2,
         0},
        {"code 0 ends the definition",
         {0x10, 0, 0x10},
         false,
         {{0, 0, 0, false}, {1, 0, 0, true}},
         1,
         0},
    };
    shxtest::TempFolder dir;
    int n = 0;
    for (const Case& c : cases) {
        auto font =
            MakeShapeFont(dir, "case" + std::to_string(n++) + ".shx",
                          shxtest::NormalFont({shxtest::Info("t", 10, 2), {'A', "", c.codes}}));
        TkwFontProcParams params;
        params.Vertical = c.vertical;
        TkwSHXStrokeList poly;
        double x = -1, y = -1;
        ASSERT_TRUE(font->GetSymbol('A', 0, 0, &params, poly, x, y)) << c.what;
        ExpectStrokes(poly, c.strokes, c.what);
        EXPECT_NEAR(x, c.endX, 1e-9) << c.what;
        EXPECT_NEAR(y, c.endY, 1e-9) << c.what;
    }
}

// Each definition ends inside a command; the next definition's bytes ("ZZ" = 90, 90) would be
// taken as operands if reading ran past the end.
TEST(ShxShapes, CommandsCutShortEndTheShapeInsideTheDefinition) {
    struct Case {
        const char* what;
        // What was complete before the cut stays and the unfinished item adds nothing: {9, 1, 1,
        // 2} draws to (1, 1) and drops the lone 2, while {13, 1, 1} lacks the bulge and draws
        // nothing.
        std::vector<uint8_t> codes;
        std::vector<P> strokes;
    };
    const Case cases[] = {
        {"code 8 without dy", {0x10, 8, 1}, {{0, 0, 0, false}, {1, 0, 0, true}}},
        {"code 9 without its (0,0) end", {9, 1, 1}, {{0, 0, 0, false}, {1, 1, 0, true}}},
        {"code 9 with half a pair", {9, 1, 1, 2}, {{0, 0, 0, false}, {1, 1, 0, true}}},
        {"code 13 without its bulge", {13, 1, 1}, {{0, 0, 0, false}}},
        {"code 13 without its (0,0) end", {13, 1, 1, 0}, {{0, 0, 0, false}, {1, 1, 0, true}}},
        {"code 10 without octants", {10, 1}, {{0, 0, 0, false}}},
        {"code 11 cut", {11, 0, 0, 0}, {{0, 0, 0, false}}},
        {"code 7 without a number", {7}, {{0, 0, 0, false}}},
        {"code 3 without a divisor", {0x10, 3}, {{0, 0, 0, false}, {1, 0, 0, true}}},
        {"code 12 cut", {12, 1, 1}, {{0, 0, 0, false}}},
        {"skipped list cut", {14, 9, 1, 1}, {{0, 0, 0, false}}},
    };
    shxtest::TempFolder dir;
    int n = 0;
    for (const Case& c : cases) {
        auto font = MakeShapeFont(
            dir, "cut" + std::to_string(n++) + ".shx",
            shxtest::NormalFont(
                {shxtest::Info("t", 10, 2), {'A', "", c.codes}, {'B', "ZZ", {0x5A, 0x5A, 0}}}));
        TkwSHXStrokeList poly;
        double x, y;
        // A cut definition is still a success. Null params act as horizontal text here, so the
        // case starting with 14 skips its list.
        ASSERT_TRUE(font->GetSymbol('A', 0, 0, nullptr, poly, x, y)) << c.what;
        ExpectStrokes(poly, c.strokes, c.what);
    }
}

TEST(ShxShapes, SubshapeIsPlacedAtThePenWithTheScale) {
    shxtest::TempFolder dir;
    auto font = MakeShapeFont(dir, "sub.shx",
                              shxtest::NormalFont({shxtest::Info("t", 10, 2),
                                                   {'A', "", {0x20, 0}},
                                                   {'B', "", {0x10, 4, 2, 7, 'A', 0x10, 0}}}));
    TkwSHXStrokeList poly;
    double x, y;
    ASSERT_TRUE(font->GetSymbol('B', 0, 0, nullptr, poly, x, y));
    // 0x10 ends at x 1 before code 4 doubles the scale. The call of 'A' adds a pen-up point at the
    // pen, its 2 units become 4 and end at 5, and the last 0x10, still doubled, ends at 7.
    ExpectStrokes(
        poly,
        {{0, 0, 0, false}, {1, 0, 0, true}, {1, 0, 0, false}, {5, 0, 0, true}, {7, 0, 0, true}},
        "B");
    EXPECT_DOUBLE_EQ(x, 7);
}

TEST(ShxShapes, CyclicReferencesFailOnlyTheirShapes) {
    shxtest::TempFolder dir;
    // 'E' calls for a check of the shapes currently open, not of all shapes seen so far: its
    // second use of 'D' comes after the first has finished.
    std::vector<Shape> shapes{
        shxtest::Info("t", 10, 2),     {'A', "", {7, 'A', 0}},  // itself
        {'B', "", {0x10, 7, 'C', 0}},                           // B -> C -> B
        {'C', "", {7, 'B', 0}},        {'D', "", {0x10, 0}},
        {'E', "", {7, 'D', 7, 'D', 0}}};  // the same subshape twice is no cycle
    // A chain 100 -> 101 -> ... -> 139, deeper than any font needs.
    for (uint16_t n = 100; n < 140; ++n)
        shapes.push_back({n, "", {0x10, 7, static_cast<uint8_t>(n + 1 < 140 ? n + 1 : 'D'), 0}});
    auto font = MakeShapeFont(dir, "cycle.shx", shxtest::NormalFont(shapes));
    for (uint16_t c : {'A', 'B', 'C'}) {
        TkwSHXStrokeList poly;
        // 42 can't come from drawing these shapes, so it shows that a failed draw leaves the
        // position untouched.
        double x = 42, y = 42;
        EXPECT_FALSE(font->GetSymbol(c, 0, 0, nullptr, poly, x, y)) << char(c);
        EXPECT_TRUE(poly.empty());
        EXPECT_EQ(x, 42);
    }
    TkwSHXStrokeList poly;
    double x, y;
    EXPECT_TRUE(font->GetSymbol('E', 0, 0, nullptr, poly, x, y));
    EXPECT_DOUBLE_EQ(x, 2);
    // Each shape of the chain draws one unit and the last one calls 'D'. From 100 that is 40 + 1 =
    // 41 levels, which is refused; from 120 it is 20 + 1 = 21, which must still work even after
    // the longer chain through the same shapes has failed. The depth limit has to lie between the
    // two.
    EXPECT_FALSE(font->GetSymbol(100, 0, 0, nullptr, poly, x, y));
    EXPECT_TRUE(font->GetSymbol(120, 0, 0, nullptr, poly, x, y));  // 21 levels
    EXPECT_DOUBLE_EQ(x, 21);
}

TEST(ShxShapes, BoxOfTheOutlineCoversArcs) {
    shxtest::TempFolder dir;
    // A counter-clockwise half circle from (0,0) to (2,0) through (1,-1), then a move up.
    auto font = MakeShapeFont(dir, "box.shx",
                              shxtest::NormalFont({shxtest::Info("t", 10, 2),
                                                   {'A', "", {10, 1, 0x44, 2, 0x34, 0}},
                                                   {' ', "", {2, 0x80, 0}}}));
    TkwSHXPositionStack stack;
    int32_t pen = -1;
    bool ok = false;
    // Takes a record index, not a shape number, hence the IndexOfShape call. The result isn't
    // freed here, and its values are read before the next call.
    const TkwSHXPolyData* d = font->GetShapePoly(font->IndexOfShape('A'), false, &stack, ok, pen);
    ASSERT_TRUE(ok);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->FirstDown, 0, 1e-9);
    EXPECT_NEAR(d->LastDown, 2, 1e-9);
    // Both ends of the arc lie at y 0, so a box made of stroke points alone would miss the lowest
    // point at (1, -1). The pen-up move to (2, 3) counts for Xoff and Yoff but not for Top, which
    // stays 0.
    EXPECT_NEAR(d->Bottom, -1, 0.01);  // sampled
    EXPECT_NEAR(d->Top, 0, 1e-9);
    EXPECT_NEAR(d->Xoff, 2, 1e-9);
    EXPECT_NEAR(d->Yoff, 3, 1e-9);
    d = font->GetShapePoly(font->IndexOfShape(' '), false, &stack, ok, pen);
    ASSERT_TRUE(ok);
    // The blank moves 8 to the right with the pen up: it has an advance but no drawn extent.
    EXPECT_EQ(d->FirstDown, 0);  // nothing drawn
    EXPECT_EQ(d->LastDown, 0);
    EXPECT_EQ(d->Xoff, 8);
}
