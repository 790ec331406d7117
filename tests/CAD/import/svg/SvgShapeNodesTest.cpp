// The shape elements of SVG documents read into the model: geometry attributes with their units,
// point lists, path data, and what a shape inherits and states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/import/svg/SvgShapeNodes.h"
#include "tests/CAD/import/svg/SvgDocument.h"

namespace ravlin::testing {
namespace {

// Adds nothing of its own; googletest takes the suite name from the class, so these tests get a
// name apart from the fixture they share.
class SvgShapeNodes : public SvgDocument {};

// The cells are one flat list: a command code, then its numbers. A relative command has the code
// one above its absolute form, as M is 2 and m is 3, H is 12 and h is 13. Surplus pairs after a
// move become lines, so "M 10 20 30 40" gives 2 10 20 and 4 30 40, and numbers ahead of the first
// letter read as a move. A second dot or a minus sign starts a new number, and exponents count:
// 1e2-3 reads 100 and -3.
TEST_F(SvgShapeNodes, PathDataBecomesCommandsWithTheirNumbers) {
    const struct {
        const char* d;
        std::vector<float> cells;
    } cases[] = {
        {"M 10 20 30 40", {2, 10, 20, 4, 30, 40}},
        {"10 20 M 30 40", {2, 10, 20, 4, 30, 40}},
        {"M0,0 L10,10 20", {2, 0, 0, 4, 10, 10}},
        // Flags 2 (sweep), rotation 0, the end point, the radii, with the relative code.
        {"a5,5 0 0,1 10,0", {11, 2, 0, 10, 0, 5, 5}},
        {"M1.5.5", {2, 1.5f, 0.5f}},
        {"M1e2-3", {2, 100, -3}},
        {"m 1 1 h 5 v 5 H 0 V 0 c 1 1 2 2 3 3 S 4 4 5 5 q 1 1 2 2 T 6 6 z",
         {3, 1, 1,  13, 5, 15, 5, 12, 0, 14, 0, 7, 1,  1, 2, 2,
          3, 3, 16, 4,  4, 5,  5, 9,  1, 1,  2, 2, 18, 6, 6, 1}},
    };
    for (const auto& c : cases) {
        Read(std::string("<svg><path d='") + c.d + "'/></svg>");
        auto* path = Only<TkwSVGPath>();
        ASSERT_NE(path, nullptr) << c.d;
        // Exact comparison works because the expected numbers, 1.5 and 0.5 included, have exact
        // float forms.
        EXPECT_EQ(path->Data().Cells(), c.cells) << c.d;
    }
    Read("<svg><path/><path d=''/></svg>");
    // A path without data stays in the model as an element with no commands. The cast to a
    // reference throws std::bad_cast if an element is of another type.
    for (TkwSVGContainer* e : Elements()) EXPECT_TRUE(dynamic_cast<TkwSVGPath&>(*e).Data().Empty());
}

// Exponents are not read here: 1E2 gives 12, where path data gives 100. A polygon with an empty
// list is still made, and still closed.
TEST_F(SvgShapeNodes, PointListsGivePairsAndPolygonsClose) {
    const struct {
        const char* element;
        const char* points;
        std::vector<TF2DPoint> expected;
        bool closed;
    } cases[] = {
        {"polygon", "0,0 10,0 10,10", {{0, 0}, {10, 0}, {10, 10}}, true},
        {"polyline", "0,0 10,0 10,10", {{0, 0}, {10, 0}, {10, 10}}, false},
        {"polyline", " 1,2\t3\n4 ", {{1, 2}, {3, 4}}, false},
        // The longest number a text holds: 1-2 reads 1.
        {"polyline", "1-2 3", {{1, 3}}, false},
        // An X without its Y goes.
        {"polyline", "1 2 3", {{1, 2}}, false},
        // Characters that are no part of a number are passed over.
        {"polyline", "+1,2 1E2,3", {{1, 2}, {12, 3}}, false},
        {"polygon", "", {}, true},
    };
    for (const auto& c : cases) {
        Read(std::string("<svg><") + c.element + " points='" + c.points + "'/></svg>");
        auto* poly = Only<TkwSVGPoly>();
        ASSERT_NE(poly, nullptr) << c.points;
        // Ends the test on a wrong count, so the index below stays inside both lists.
        ASSERT_EQ(poly->Points().size(), c.expected.size()) << c.points;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(poly->Points()[i].X, c.expected[i].X) << c.points << " " << i;
            EXPECT_DOUBLE_EQ(poly->Points()[i].Y, c.expected[i].Y) << c.points << " " << i;
        }
        EXPECT_EQ(poly->Closed(), c.closed) << c.points;
    }
}

// Lengths come out at 96 user units an inch: 1in is 96, 3mm is 3 * 96 / 25.4 or about 11.34, and
// 10pt is 10 * 96 / 72 or about 13.33. A rectangle of height 0 stays in the model.
TEST_F(SvgShapeNodes, GeometryAttributesInUserUnits) {
    Read(R"(<svg width="500" height="400">
        <circle cx="10" cy="1in" r="5"/>
        <ellipse cx="1" cy="2" rx="10%" ry="10%" r="9"/>
        <line x1="1" y1="2" x2="3mm" y2="4"/>
        <rect x="1" y="2" width="30" height="20" rx="4" ry="3"/>
        <rect width="10pt" height="0" rx="0"/>
        </svg>)");
    const auto e = Elements();
    ASSERT_EQ(e.size(), 5u);
    auto* circle = dynamic_cast<TkwSVGCircle*>(e[0]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->Point1(), (TFPoint{10, 96, 0}));
    EXPECT_DOUBLE_EQ(circle->Radius(), 5);
    auto* ellipse = dynamic_cast<TkwSVGEllipse*>(e[1]);
    ASSERT_NE(ellipse, nullptr);
    // Percentages of the document's width and height; r means nothing to an ellipse.
    EXPECT_DOUBLE_EQ(ellipse->RX(), 50);
    // Vertical percentages go by the height: 10% of 400 is 40, while RX took 10% of the width 500.
    EXPECT_DOUBLE_EQ(ellipse->RY(), 40);
    EXPECT_EQ(ellipse->Point1(), (TFPoint{1, 2, 0}));
    auto* line = dynamic_cast<TkwSVGLine*>(e[2]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Point1(), (TFPoint{1, 2, 0}));
    EXPECT_NEAR(line->X2(), 3 * 96 / 25.4, 1e-9);
    EXPECT_DOUBLE_EQ(line->Y2(), 4);
    auto* rect = dynamic_cast<TkwSVGRect*>(e[3]);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->Point1(), (TFPoint{1, 2, 0}));
    EXPECT_EQ(rect->Size(), (TFPoint{30, 20, 0}));
    EXPECT_DOUBLE_EQ(rect->RX(), 4);
    EXPECT_DOUBLE_EQ(rect->RY(), 3);
    // Built: the outline lies where the attributes put it.
    EXPECT_NEAR(rect->Box().Left, 1, 1e-6);
    // The right edge is x 1 plus width 30.
    EXPECT_NEAR(rect->Box().Right, 31, 1e-6);
    auto* flat = dynamic_cast<TkwSVGRect*>(e[4]);
    ASSERT_NE(flat, nullptr);
    EXPECT_NEAR(flat->Width(), 10 * 96.0 / 72, 1e-9);
    EXPECT_DOUBLE_EQ(flat->RX(), 0);
}

TEST_F(SvgShapeNodes, ShapesTakeTheirStyleAndInheritTheRest) {
    // The delimiter X is needed because translate(5 6)" contains the two characters that would end
    // a plain raw string.
    Read(R"X(<svg><style>.thick { stroke-width: 4 } rect { fill: blue }</style>
        <g stroke="red" fill-opacity="0.5">
          <rect class="thick" width="10" height="10" transform="translate(5 6)"/>
          <path d="M0 0 L 10 0" style="stroke:#00ff00;stroke-linecap:round" fill="none"/>
        </g></svg>)X");
    const auto groups = Elements();
    ASSERT_EQ(groups.size(), 1u);
    const auto shapes = Children(groups[0]);
    ASSERT_EQ(shapes.size(), 2u);
    // Colours hold red in the low byte, so red is 0x0000FF and the blue fill below is 0xFF0000.
    // The stroke comes from the group, the width from the class rule.
    EXPECT_EQ(shapes[0]->StrokeColor(), 0x0000FFu);
    EXPECT_FLOAT_EQ(shapes[0]->StrokeWidth(), 4);
    EXPECT_EQ(shapes[0]->FillColor(), MakeFillColor(0xFF0000));
    EXPECT_FLOAT_EQ(shapes[0]->FillOpacity(), 0.5f);
    EXPECT_EQ(shapes[0]->TransformMatrix().E0, (TFPoint{5, 6, 0}));
    // The path's own style attribute wins over the red of the group.
    EXPECT_EQ(shapes[1]->StrokeColor(), 0x00FF00u);
    EXPECT_EQ(shapes[1]->StrokeLineCap(), 1);
    // The rect rule does not reach a path, and "none" is kept as the marker clSvgNone rather than
    // as a missing colour.
    EXPECT_EQ(shapes[1]->FillColor(), MakeFillColor(clSvgNone));
}

TEST_F(SvgShapeNodes, AStyleElementWithACommentKeepsItsRules) {
    // The rules stand before the comment, after it, and in a CDATA section after it. Reading just
    // the first child node of the style element would lose the last two.
    for (const char* style : {
             "<style>.c { fill: red } <!-- a note --></style>",
             "<style><!-- a note --> .c { fill: red }</style>",
             "<style><!-- a note --><![CDATA[ .c { fill: red } ]]></style>",
         }) {
        Read(std::string("<svg>") + style + "<rect class='c' width='1' height='1'/></svg>");
        auto* rect = Only<TkwSVGRect>();
        ASSERT_NE(rect, nullptr) << style;
        EXPECT_EQ(rect->FillColor(), MakeFillColor(0x0000FF)) << style;
    }
}

}  // namespace
}  // namespace ravlin::testing
