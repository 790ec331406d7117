// Gradients and patterns of SVG documents: the paint servers they register, their units,
// stops and references, and fills that name them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/import/svg/SvgPaintNodes.h"
#include "tests/CAD/import/svg/SvgDocument.h"

namespace ravlin::testing {
namespace {

// Reads whole documents and looks at the paint servers left in the converter, and at the fills of
// elements that refer to them by id.
class SvgPaintNodes : public SvgDocument {
protected:
    // Gives null both when the id is unknown and when it belongs to a pattern, so tests check the
    // result before they use it.
    const TkwCADStyleGradient* Gradient(std::string_view id) const {
        return dynamic_cast<const TkwCADStyleGradient*>(conv->PaintServer(id));
    }
};

TEST_F(SvgPaintNodes, GradientsTakeTheirUnitsAndCoordinates) {
    const struct {
        const char* element;
        TkwStyleFillUnits units;
        double x1, y1, x2, y2, r;
    } cases[] = {
        {R"(<linearGradient id="g"><stop offset="0" stop-color="red"/>
            <stop offset="1" stop-color="blue"/></linearGradient>)",
         sfObjectBoundingBox, 0, 0, 100, 0, 0},
        {R"(<linearGradient id="g" x1="0.25"/>)", sfObjectBoundingBox, 25, 0, 100, 0, 0},
        {R"(<linearGradient id="g" x1="25%"/>)", sfObjectBoundingBox, 25, 0, 100, 0, 0},
        {R"(<linearGradient id="g" x1="25" gradientUnits="userSpaceOnUse"/>)", sfUserSpaceOnUse, 25,
         0, 100, 0, 0},
        // Without any coordinate the units are the box's whatever the attribute says.
        {R"(<linearGradient id="g" gradientUnits="userSpaceOnUse"/>)", sfObjectBoundingBox, 0, 0,
         100, 0, 0},
        // The focus is the centre unless given.
        {R"(<radialGradient id="g" cx="0.3"/>)", sfObjectBoundingBox, 30, 50, 30, 50, 50},
        {R"(<radialGradient id="g" cx="10" cy="20" r="5" fx="12" gradientUnits="userSpaceOnUse"/>)",
         sfUserSpaceOnUse, 10, 20, 12, 20, 5},
    };
    for (const auto& c : cases) {
        // Each case uses the id g again. This works because a new Read starts without the paint
        // servers of the last one; otherwise the first gradient would be found each time.
        Read(std::string("<svg><defs>") + c.element + "</defs></svg>");
        const TkwCADStyleGradient* g = Gradient("g");
        ASSERT_NE(g, nullptr) << c.element;
        EXPECT_EQ(g->Units(), c.units) << c.element;
        EXPECT_DOUBLE_EQ(g->X1(), c.x1) << c.element;
        EXPECT_DOUBLE_EQ(g->Y1(), c.y1) << c.element;
        EXPECT_DOUBLE_EQ(g->X2(), c.x2) << c.element;
        EXPECT_DOUBLE_EQ(g->Y2(), c.y2) << c.element;
        EXPECT_DOUBLE_EQ(g->R(), c.r) << c.element;
        EXPECT_EQ(g->Linear(), std::string_view(c.element).find("linear") != std::string::npos);
    }
    // Nothing without attributes or without an id.
    Read("<svg><linearGradient><stop/></linearGradient><linearGradient x1='1'/></svg>");
    EXPECT_FALSE(conv->HasPaintServer(""));
}

TEST_F(SvgPaintNodes, StopsTakeColourOpacityAndOffset) {
    // The stops cover each source of a colour: a style, an attribute and a class rule. The element
    // that is no stop has an offset of 0.9, which would show up in the list if it were counted.
    Read(R"(<svg><style>.s { stop-color: lime }</style><linearGradient id="g">
        <stop offset="0" style="stop-color:red;stop-opacity:0.5"/>
        <stop offset="0.4" stop-color="#0000ff"/>
        <stop stop-color="black"/>
        <stop offset="60%" class="s"/>
        <notastop offset="0.9"/>
        </linearGradient></svg>)");
    const TkwCADStyleGradient* g = Gradient("g");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->Stops(), nullptr);
    const std::vector<TkwGradientStop>& stops = *g->Stops();
    // Red at half opacity, a stop without offset at the one before, a percentage as its
    // fraction, and the last colour repeated at the end.
    const std::vector<TkwGradientStop> expected = {
        {0x7F0000FF, 0}, {0xFF0000, 40}, {0, 40}, {0x00FF00, 60}, {0x00FF00, 100}};
    // The sizes have to match before the loop, which indexes both lists by one counter.
    ASSERT_EQ(stops.size(), expected.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        EXPECT_EQ(stops[i].Color, expected[i].Color) << i;
        EXPECT_NEAR(stops[i].Offset, expected[i].Offset, 1e-4) << i;
    }
}

TEST_F(SvgPaintNodes, FillsNameGradientsAlsoBeforeTheyStandButPatternsOnlyAfter) {
    // The order of the elements is the point here: one rectangle names the gradient and one the
    // pattern before either is defined, and a third names the pattern afterwards.
    Read(R"X(<svg>
        <rect id="early" fill="url(#g)" width="10" height="10"/>
        <rect id="pattern-early" fill="url(#p)" width="10" height="10"/>
        <linearGradient id="g" x2="0.5"><stop offset="0" stop-color="red"/></linearGradient>
        <linearGradient id="g" x2="0.9"/>
        <linearGradient id="h" href="#g" x1="0.1"/>
        <pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse">
          <rect width="5" height="5" fill="red"/></pattern>
        <pattern id="empty" width="10" height="10"/>
        <rect id="late" fill="url(#p)" width="10" height="10"/>
        </svg>)X");
    const TkwCADStyleGradient* g = Gradient("g");
    ASSERT_NE(g, nullptr);
    // The first element of an id stays.
    EXPECT_DOUBLE_EQ(g->X2(), 50);
    ASSERT_NE(Gradient("h"), nullptr);
    // The gradient h has no stops of its own, so it keeps a reference to g and its effective stops
    // are the very list of g.
    EXPECT_EQ(Gradient("h")->HRef(), g);
    EXPECT_EQ(Gradient("h")->EffectiveStops(), g->Stops());
    const auto elements = Elements();
    // Just the three drawn rectangles count; the one inside the pattern belongs to the pattern.
    ASSERT_EQ(elements.size(), 3u);
    // The fill holds the server's address, so the early rectangle was linked to g once that
    // gradient was known.
    EXPECT_EQ(elements[0]->FillColor(), (TkwFillColor{true, 0, g}));
    // The pattern was unknown when this rectangle was read, and its fill stays plain black even
    // though the pattern follows later.
    EXPECT_EQ(elements[1]->FillColor(), MakeFillColor(0));
    const auto* pattern = dynamic_cast<const TkwCADStylePattern*>(conv->PaintServer("p"));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(elements[2]->FillColor(), (TkwFillColor{true, 0, pattern}));
    // A pattern without content is not registered, so a fill naming it would find nothing.
    EXPECT_EQ(conv->PaintServer("empty"), nullptr);
}

TEST_F(SvgPaintNodes, APatternInTheUserSpaceHoldsOneGroupCutToItsTile) {
    Read(R"(<svg><pattern id="p" x="2" y="3" width="10" height="10" patternUnits="userSpaceOnUse"
        viewBox="0 0 20 20"><circle r="20" fill="red"/><rect width="4" height="4"/></pattern>
        <pattern id="box" width="0.5" height="25%"><rect width="4" height="4"/></pattern></svg>)");
    const auto* p = dynamic_cast<const TkwCADStylePattern*>(conv->PaintServer("p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Units(), sfUserSpaceOnUse);
    EXPECT_EQ(p->Point1(), (TFPoint{2, 3, 0}));
    EXPECT_EQ(p->Size(), (TFPoint{10, 10, 0}));
    EXPECT_EQ(p->ViewBox().Width, 20);
    // The circle and the rectangle are not direct children of the pattern; they share one group,
    // which can be clipped as a whole.
    ASSERT_EQ(p->Count(), 1);
    const auto* group = dynamic_cast<const TkwSVGGroup*>(p->GetEntity(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Children(group).size(), 2u);
    ASSERT_EQ(group->ClipPoints().size(), 1u);
    // The clip outline is the tile of 10 by 10 counted from its own corner. It starts at (0, 0)
    // although the pattern lies at (2, 3), and it follows the tile's size, not the view box of 20.
    EXPECT_EQ(group->ClipPoints()[0],
              (std::vector<TFPoint>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
    const auto* box = dynamic_cast<const TkwCADStylePattern*>(conv->PaintServer("box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Units(), sfObjectBoundingBox);
    // Box units turn 0.5 and 25% into 50 and 25 percent, as they do for gradients.
    EXPECT_EQ(box->Size(), (TFPoint{50, 25, 0}));
    ASSERT_EQ(box->Count(), 1);
    // In box units the tile's real size depends on the shape being filled, so the group has no
    // clip outline here.
    EXPECT_TRUE(dynamic_cast<const TkwSVGGroup*>(box->GetEntity(0))->ClipPoints().empty());
}

}  // namespace
}  // namespace ravlin::testing
