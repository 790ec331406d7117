/*
 * Checks the choice of paper and the scale that fits a drawing's box into the printable area. The
 * scale is always 1 to a denominator, set by the tighter of the two directions.
 */
#include "CAD/base/PrintScale.h"

#include <gtest/gtest.h>

namespace ravlin {
namespace {

TEST(PrintScale, DefaultPaperIsLandscapeA4) {
    std::string name;
    TF2DRect margins;
    TF2DPoint size;
    GetPaperFormatForBox({0, 10, 0, 10, 0, 0}, name, &margins, size);
    EXPECT_EQ(name, "A4");
    EXPECT_DOUBLE_EQ(size.X, 297.0);
    EXPECT_DOUBLE_EQ(size.Y, 210.0);
    EXPECT_DOUBLE_EQ(margins.Left, 3.2);
    EXPECT_DOUBLE_EQ(margins.Bottom, 3.2);
    GetPaperFormatForBox({0, 10, 0, 10, 0, 0}, name, nullptr, size);  // margins are optional
}

TEST(PrintScale, BoxFitsThePrintableArea) {
    // These margins leave 297 - 6.4 = 290.6 by 210 - 6.4 = 203.6 for printing.
    const TF2DRect m{3.2, 3.2, 3.2, 3.2};
    const TF2DPoint a4{297, 210};
    struct Case {
        const char* name;
        // Corners in the order left, top, z, right, bottom, z, so {0, 50, 0, 100, 0, 0} is 100
        // wide and 50 high.
        TFRect box;
        bool inMM, swap;
        double denominator;
    } cases[] = {
        // 290.6 / 100 = 2.906 limits before 203.6 / 50.
        {"millimetres", {0, 50, 0, 100, 0, 0}, true, false, 1 / 2.906},
        {"inches", {0, 50, 0, 100, 0, 0}, false, false, 25.4 / 2.906},
        {"swapped area", {0, 100, 0, 50, 0, 0}, true, true, 1 / 2.906},
        // A zero width counts as ratio 1, below the height's 203.6 / 50.
        {"zero width", {7, 50, 0, 7, 0, 0}, true, false, 1.0},
        {"zero width, large height", {7, 1000, 0, 7, 0, 0}, true, false, 1000 / 203.6},
        {"no extent", {7, 5, 0, 7, 5, 0}, true, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkwPlotScale s = GetPrintScale(c.box, m, a4, c.inMM, c.swap);
        EXPECT_DOUBLE_EQ(s.Numerator, 1.0);
        EXPECT_NEAR(s.Denomenator, c.denominator, 1e-12);
    }
}

TEST(PrintScale, NoPrintableAreaKeepsOneToOne) {
    // The two margins of 5 use up the full 10 of paper, so no ratio can be formed and the scale
    // stays 1.
    TkwPlotScale s = GetPrintScale({0, 50, 0, 100, 0, 0}, {5, 0, 5, 0}, {10, 10}, true, false);
    EXPECT_DOUBLE_EQ(s.Denomenator, 1.0);
}

}  // namespace
}  // namespace ravlin
