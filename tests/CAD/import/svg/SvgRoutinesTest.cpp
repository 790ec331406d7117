/*
 * Checks the small functions the SVG import builds on, by feeding them values and comparing the
 * results with ones worked out by hand. They cover reading transform lists, view boxes and
 * references, building the matrix that fits a view box into a size, finding arc centres and
 * bulges, and converting colours and font sizes. The tests share no state. Matrices are checked by
 * the points they move, not by their elements.
 */
#include "CAD/import/svg/SvgRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"

namespace ravlin {
namespace {

TF2DPoint Map(const TFMatrix& m, double x, double y) {
    const TFPoint p = TransformFPoint({x, y, 0}, m);
    return {p.X, p.Y};
}

void ExpectNear(const TF2DPoint& a, const TF2DPoint& b, const std::string& what) {
    EXPECT_NEAR(a.X, b.X, 1e-9) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-9) << what;
}

// The rightmost function acts first: translate(5) scale(2) takes (1, 1) to (2, 2) and then to (7,
// 2), the missing Y of the move being 0. The rotation turns the offset (10, 0) from its centre
// into (0, 10), so (20, 10) goes to (10, 20). Unknown functions and wrong argument counts are
// passed over, and the rest of the list still applies.
TEST(SvgTransforms, FunctionsMapPointsAsSvgDefines) {
    struct Case {
        const char* text;
        TF2DPoint in, out;
    } cases[] = {
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"translate(5) scale(2)", {1, 1}, {7, 2}},
        {"translate(10,0) scale(2)", {1, 1}, {12, 2}},
        {"translate(10  20)", {0, 0}, {10, 20}},
        {"translate(10, 20)", {0, 0}, {10, 20}},
        {"translate(10\n\t20)", {0, 0}, {10, 20}},
        {"  TRANSLATE ( 10 20 ) ", {0, 0}, {10, 20}},
        {"translate(10)   ", {1, 1}, {11, 1}},
        {"matrix(1 0 0 1 3 4)", {1, 1}, {4, 5}},
        {"scale(2,3)", {1, 1}, {2, 3}},
        {"skewX(45)", {0, 2}, {2, 2}},
        {"skewY(45)", {2, 0}, {2, 2}},
        {"skewX()", {3, 4}, {3, 4}},
        {"none", {3, 4}, {3, 4}},
        {"rotate(1 2)", {3, 4}, {3, 4}},
        {"wobble(3) translate(1 1)", {0, 0}, {1, 1}},
        {"", {3, 4}, {3, 4}},
    };
    for (const Case& c : cases)
        ExpectNear(Map(ParseTransformList(c.text), c.in.X, c.in.Y), c.out, c.text);
}

// Two values are a width and a height at the origin; three make no box and give zeros.
TEST(SvgViewBoxes, ValuesSplitAtAnyWhiteSpaceAndCommas) {
    struct Case {
        const char* text;
        double x, y, w, h;
    } cases[] = {
        {"0 0 100 50", 0, 0, 100, 50},
        {"100,50", 0, 0, 100, 50},
        {"0, 0, 100, 50", 0, 0, 100, 50},
        {" 0,0,100,50", 0, 0, 100, 50},
        {"1\n2\t100  50", 1, 2, 100, 50},
        {"1 2 3", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TkwViewBox b = ParseViewBoxValues(c.text);
        EXPECT_EQ(b.Mode, 0) << c.text;
        EXPECT_DOUBLE_EQ(b.X, c.x) << c.text;
        EXPECT_DOUBLE_EQ(b.Y, c.y) << c.text;
        EXPECT_DOUBLE_EQ(b.Width, c.w) << c.text;
        EXPECT_DOUBLE_EQ(b.Height, c.h) << c.text;
    }
    std::optional<TkwViewBox> box;
    SetViewBoxFromText(box, "0\n0\n100\n50");
    ASSERT_TRUE(box.has_value());
    // A box made from text starts as xMidYMid meet, mode 5, whereas ParseViewBoxValues alone
    // leaves the mode at 0.
    EXPECT_EQ(box->Mode, 5);
    EXPECT_DOUBLE_EQ(box->Width, 100);
    box->Mode = 11;
    SetViewBoxFromText(box, "1 2 30 40");
    EXPECT_EQ(box->Mode, 11) << "an existing box keeps its alignment";
    EXPECT_DOUBLE_EQ(box->X, 1);
    // A zero width removes the box that was there.
    SetViewBoxFromText(box, "0 0 0 50");
    EXPECT_FALSE(box.has_value());
}

// Mode 0 is none. The alignments run from 1 to 9 with X changing fastest, and slice adds 10:
// xMinYMax is 1 + 0 + 3 * 2 = 7, with slice 17. Text that cannot be read gives 5.
TEST(SvgViewBoxes, AspectRatioValues) {
    struct Case {
        const char* text;
        uint8_t mode;
    } cases[] = {
        {"none", 0},          {"xMaxYMid slice", 16}, {"", 5},          {"xMinYMax slice", 17},
        {"xMinYMin meet", 1}, {"garbage", 5},         {"slice meet", 5}};
    for (const Case& c : cases) EXPECT_EQ(ParseAspectRatio(c.text), c.mode) << c.text;
}

TEST(SvgViewBoxes, TheMatrixScalesAlignsAndSlices) {
    const TFRect box{0, 50, 0, 100, 0, 0};
    const TF2DPoint at{10, 20}, size{200, 200};
    struct Case {
        uint8_t mode;
        TF2DPoint corner;  // where (100, 50) of a 100 x 50 view box goes
        TF2DPoint origin;  // where (0, 0) goes
    } cases[] = {
        {1, {210, 120}, {10, 20}},    // xMinYMin meet: scale 2
        {5, {210, 170}, {10, 70}},    // xMidYMid: the spare 100 split
        {9, {210, 220}, {10, 120}},   // xMaxYMax
        {0, {210, 220}, {10, 20}},    // none: stretched
        {15, {310, 220}, {-90, 20}},  // xMidYMid slice: scale 4
    };
    // Meet takes the smaller of 200 / 100 = 2 and 200 / 50 = 4, slice the larger. In the slice
    // case the picture becomes 400 wide, 200 too much; half of that goes off to the left, so the
    // origin lands at 10 - 100 = -90.
    for (const Case& c : cases) {
        const TkwViewBox vb{c.mode, 0, 0, 100, 50};
        const TFMatrix m = ViewBoxMatrix(&vb, &at, &size, box);
        const std::string what = "mode " + std::to_string(c.mode);
        ExpectNear(Map(m, 100, 50), c.corner, what);
        ExpectNear(Map(m, 0, 0), c.origin, what);
    }
    // Without a size only the move; a bad box changes nothing.
    ExpectNear(Map(ViewBoxMatrix(nullptr, &at, nullptr, box), 1, 1), {11, 21}, "no size");
    ExpectNear(Map(ViewBoxMatrix(nullptr, &at, &size, EmptyFRect()), 1, 1), {1, 1}, "bad box");
}

TEST(SvgRoutines, ReferencesQuotesAndOptionalValues) {
    // The prefix must be in lower case and the bracket closed, otherwise the reference is empty;
    // text after the bracket is ignored.
    EXPECT_EQ(ParseUrlRef("url(#grad1)"), "grad1");
    EXPECT_EQ(ParseUrlRef("url( #a ) red"), "a");
    EXPECT_EQ(ParseUrlRef("URL(#a)"), "");
    EXPECT_EQ(ParseUrlRef("url(#a"), "");
    EXPECT_EQ(StripHash("#x"), "x");
    EXPECT_EQ(StripHash("x#"), "x#");
    // Spaces go both outside and inside the quotes, and single quotes are left alone.
    EXPECT_EQ(StripDoubleQuotes(" \" Times New Roman\" "), "Times New Roman");
    EXPECT_EQ(StripDoubleQuotes("'Arial'"), "'Arial'");

    std::optional<double> d;
    // Zero is kept as no value at all, so setting it empties the optional.
    SetOptionalDouble(d, 2);
    EXPECT_EQ(d, 2.0);
    SetOptionalDouble(d, 0);
    EXPECT_FALSE(d.has_value());

    std::optional<TF2DPoint> p;
    // Index 0 is X and 1 is Y. The point goes away once both are zero, and 1e-12 below counts as
    // zero.
    SetOptionalPointCoord(p, 1, 5);
    EXPECT_DOUBLE_EQ(OptionalPointCoord(p, 1), 5);
    SetOptionalPointCoord(p, 0, 0);
    EXPECT_TRUE(p.has_value()) << "its Y is still set";
    SetOptionalPointCoord(p, 1, 0);
    EXPECT_FALSE(p.has_value());
    SetOptionalPoint(p, {0, 1e-12});
    EXPECT_FALSE(p.has_value());
    EXPECT_DOUBLE_EQ(OptionalPointToFPoint(p).X, 0);
}

// Flag 1 asks for the large arc and 2 for the sweep. With radius 10 over a chord of 10 the centre
// lies sqrt(100 - 25) = 8.66 off the chord, and the flags pick the side. In the last case the
// angle of 90 lays rx along the vertical chord, so rx grows from 2 to half of 8.
TEST(SvgRoutines, ArcCentres) {
    struct Case {
        uint8_t flags;
        double rx, ry, angle;
        TFPoint start, end;
        TFPoint center;
        double outRx;
    } cases[] = {
        {2, 5, 5, 0, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 5},
        {1, 10, 10, 0, {0, 0, 0}, {10, 0, 0}, {5, 8.660254037844386, 0}, 10},
        {0, 10, 10, 0, {0, 0, 0}, {10, 0, 0}, {5, -8.660254037844386, 0}, 10},
        // Radii too small and negative ones: scaled and made positive, centred on the chord.
        {2, 1, 1, 0, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 5},
        {2, -5, -5, 0, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 5},
        {2, 2, 1, 90, {0, 0, 0}, {0, 8, 0}, {0, 4, 0}, 4},
    };
    for (const Case& c : cases) {
        TFPoint centre;
        // Copies, because the call writes the corrected radii back.
        double rx = c.rx, ry = c.ry;
        ASSERT_TRUE(SvgArcCenter(c.flags, centre, c.angle, rx, ry, c.start, c.end));
        EXPECT_NEAR(centre.X, c.center.X, 1e-9);
        EXPECT_NEAR(centre.Y, c.center.Y, 1e-9);
        EXPECT_NEAR(rx, c.outRx, 1e-9);
        EXPECT_GT(ry, 0);
    }
    TFPoint centre;
    double rx = 0, ry = 5;
    // A zero radius, or a start equal to the end, has no centre and gives false.
    EXPECT_FALSE(SvgArcCenter(2, centre, 0, rx, ry, {0, 0, 0}, {10, 0, 0}));
    rx = 5;
    EXPECT_FALSE(SvgArcCenter(2, centre, 0, rx, ry, {1, 1, 0}, {1, 1, 0}));
}

TEST(SvgRoutines, BulgesColoursAndFonts) {
    // A quarter circle of radius 2: the bulge is tan(90 / 4 degrees) = sqrt(2) - 1.
    EXPECT_NEAR(ArcBulgeByRadius({8, 0, 0}, {10, 2, 0}, 2), std::sqrt(2.0) - 1, 1e-12);
    EXPECT_DOUBLE_EQ(ArcBulgeByRadius({0, 0, 0}, {10, 0, 0}, 5), 0);
    EXPECT_DOUBLE_EQ(ArcBulgeByRadius({0, 0, 0}, {0, 0, 0}, 5), 0);

    // The top byte holds transparency, not opacity: 0.75 * 255 = 191.25, cut to 0xBF. Full opacity
    // clears that byte, and the by-block and by-layer words come back unchanged.
    EXPECT_EQ(ApplyAlphaToColor(0xFF0000, 0.25), 0xBFFF0000u);
    EXPECT_EQ(ApplyAlphaToColor(0x12345678, 1), 0x00345678u);
    EXPECT_EQ(ApplyAlphaToColor(0x123456, 0), 0xFF123456u);
    EXPECT_EQ(ApplyAlphaToColor(clSvgByBlock, 0.5), clSvgByBlock);
    EXPECT_EQ(ApplyAlphaToColor(clSvgByLayer, 1), clSvgByLayer);
    // White at the opacities whose transparency byte would make a special word stays a colour.
    for (int step = 0; step <= 1000; ++step) {
        const uint32_t c = ApplyAlphaToColor(0xFFFFFF, step / 1000.0);
        EXPECT_NE(c, clSvgNone) << step;
        EXPECT_NE(c, clSvgByLayer) << step;
        EXPECT_NE(c, clSvgByBlock) << step;
        EXPECT_EQ(c & 0xFFFFFF, 0xFFFFFFu);
    }

    EXPECT_EQ(DecorationToFontStyles(1), TmvFontStyles{fmUnderline});
    EXPECT_EQ(DecorationToFontStyles(4), TmvFontStyles{fmStrikeOut});
    EXPECT_EQ(DecorationToFontStyles(3), (TmvFontStyles{fmUnderline, fmStrikeOut}));
    EXPECT_DOUBLE_EQ(FontSizeToHeight("Arial", 12), 8);
    // 11.6 * 2 / 3 would be 7.73; the result is a whole height.
    EXPECT_DOUBLE_EQ(FontSizeToHeight("Arial", 11.6), 8);
    EXPECT_DOUBLE_EQ(FontHeightToSize("Arial", 8), 12);
    EXPECT_EQ(ClampSegments(48, 0), 48);
    EXPECT_EQ(ClampSegments(0, 24), 24);
    // Raised to 3, while a zero in either argument above leaves the other one in force.
    EXPECT_EQ(ClampSegments(2, 1), 3);
}

}  // namespace
}  // namespace ravlin
