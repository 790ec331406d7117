/*
 * Builds SVG text runs and texts on paths in a drawing and checks what lands in their blocks: text
 * entities in the fill colour, and polylines along the glyph outlines where a stroke calls for
 * them. Text makes a ready-styled run, Build loads it into the drawing, and Texts picks the text
 * entities out of the result. Outlining and text on a path work from glyph contours, so those
 * tests register the Arial glyphs before they build.
 */
#include "CAD/import/svg/SvgTexts.h"

#include <gtest/gtest.h>

#include "CAD/base/TextGlyphs.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "SvgDrawing.h"

namespace ravlin {
namespace {

using testing::SvgDrawing;

// A rectangle with an ID, which gives a text path a target that exists but is not a path.
TkwOwned<TkwSVGRect> MarkedSquare(double side, std::string_view id) {
    auto rect = MakeEntity<TkwSVGRect>();
    rect->SetSize({side, side, 0});
    rect->SetID(id);
    return rect;
}

// Black fill without a stroke is the default, which gives text entities and no outlines. The
// position (10, 20) is what later expectations count from.
TkwOwned<TkwSVGText> Text(std::string_view text, uint32_t fill = 0, uint32_t stroke = clSvgNone) {
    auto t = MakeEntity<TkwSVGText>();
    t->SetText(text);
    t->SetFillColor(MakeFillColor(fill));
    t->SetStrokeColor(stroke);
    t->SetPoint1({10, 20, 0});
    return t;
}

// An element without a block gives an empty list, and outlines in the block are passed over.
std::vector<TkwDXFText*> Texts(const TkwSVGContainer& element) {
    std::vector<TkwDXFText*> texts;
    const TkwDXFBlock* block = element.OwnBlock();
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (auto* t = dynamic_cast<TkwDXFText*>(block->GetEntity(i))) texts.push_back(t);
    return texts;
}

TEST_F(SvgDrawing, ATextRunBecomesTextsInItsFillColour) {
    TkwSVGText* t = Build(Text("  A&amp;B &#65; "));
    // 12 points are 12 * 96 / 72 = 16 pixels, and half of that is 8.
    EXPECT_DOUBLE_EQ(t->FontHeight(), 8) << "12 points at 96 pixels an inch, halved";
    const std::vector<TkwDXFText*> texts = Texts(*t);
    ASSERT_EQ(texts.size(), 1u);
    // The outer blanks are cut and &amp; is decoded. The numeric reference stays a code in the
    // entity's own notation: 65 is hexadecimal 41.
    EXPECT_EQ(texts[0]->Text(), "A&B \\U+0041");
    EXPECT_DOUBLE_EQ(texts[0]->Height(), 8);
    EXPECT_EQ(texts[0]->Point(), (TFPoint{10, 20, 0}));
    EXPECT_TRUE(texts[0]->Backward());
    EXPECT_EQ(texts[0]->ColorCAD(), TkwSVGContainer::svgConvertARGBToColorCAD(0));

    // No fill and no stroke: nothing.
    EXPECT_TRUE(BlockEntities(*Build(Text("x", clSvgNone))).empty());
}

// A position takes one character, and the last one takes the rest of the run: "a" stands at the
// first and "bc" at the second. The offset (0, 1) applies to the first part and moves it from y 2
// to y 3.
TEST_F(SvgDrawing, PositionsPerCharacterSplitTheRun) {
    auto text = Text("abc");
    text->SetPoints1({{1, 2, 0}, {5, 2, 0}});
    text->SetPointsD({{0, 1, 0}});
    TkwSVGText* t = Build(std::move(text));
    const std::vector<TkwDXFText*> texts = Texts(*t);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Text(), "a");
    EXPECT_EQ(texts[0]->Point(), (TFPoint{1, 3, 0}));
    EXPECT_EQ(texts[1]->Text(), "bc");
    EXPECT_EQ(texts[1]->Point(), (TFPoint{5, 2, 0})) << "an offset list too short adds nothing";
}

TEST_F(SvgDrawing, TheAnchorMovesTheRunByPartOfItsWidth) {
    // An unshifted run of the same text supplies the width that the anchored runs are measured
    // against.
    TkwSVGText* start = Build(Text("Wide text"));
    const TFRect box = Texts(*start)[0]->Box();
    const double width = box.Right - box.Left;
    ASSERT_GT(width, 1);
    for (const uint8_t anchor : {1, 2}) {
        auto text = Text("Wide text");
        text->SetTextAnchor(anchor);
        TkwSVGText* t = Build(std::move(text));
        // Anchor 1 is the middle and moves the run back by half its width; anchor 2 is the end and
        // moves it by the whole.
        EXPECT_NEAR(Texts(*t)[0]->Point().X, 10 - width * (anchor == 1 ? 0.5 : 1), 1e-6);
    }
}

TEST_F(SvgDrawing, AStrokeOfAnotherColourOutlinesTheGlyphs) {
    ContainerOfTextGlyphs().FindOrAdd("Arial", {});
    TkwSVGText* outlined = Build(Text("O", 0, 0x0000FF));
    const std::vector<TkwDXFEntity*> block = BlockEntities(*outlined);
    // The text itself comes first, then at least one contour in the stroke colour.
    ASSERT_GE(block.size(), 2u);
    EXPECT_NE(dynamic_cast<TkwDXFText*>(block[0]), nullptr);
    for (size_t i = 1; i < block.size(); ++i) {
        EXPECT_EQ(block[i]->EntType(), ceLWPolyline);
        EXPECT_EQ(block[i]->ColorCAD(), TkwSVGContainer::svgConvertARGBToColorCAD(0x0000FF));
    }
    EXPECT_EQ(BlockEntities(*Build(Text("O", 0, 0))).size(), 1u) << "same colour: no outline";
}

// The style name is the font name, an underscore and a letter for each style: B for bold, and U
// for underline, which decoration 1 asks for.
TEST_F(SvgDrawing, TextStylesAreNamedAfterFontAndStyles) {
    auto text = Text("s");
    text->SetFontName("Arial");
    text->SetTextDecoration(1);
    text->SetFontStyles({fmBold});
    EXPECT_EQ(text->TextStyleName(), "Arial_BU");
    TkwSVGText* t = Build(std::move(text));
    TkwDXFStyle* style = Texts(*t)[0]->Style();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->FontName(), "Arial");
    EXPECT_EQ(style->FontStyle(), (TmvFontStyles{fmBold, fmUnderline}));
    // A second text of the same font takes the same style.
    auto again = Text("t");
    // This run sets no font name and still gets the Arial style, as Arial is the default.
    again->SetTextDecoration(1);
    again->SetFontStyles({fmBold});
    EXPECT_EQ(Texts(*Build(std::move(again)))[0]->Style(), style);
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

using testing::SvgDrawing;

TEST_F(SvgDrawing, TextAlongAPathStopsWhereThePathEnds) {
    ContainerOfTextGlyphs().FindOrAdd("Arial", {});
    auto path = MakeEntity<TkwSVGPath>();
    path->SetID("base");
    // A straight baseline 100 units long, which makes the limits on x below simple.
    ParsePathData(path->Data(), "M 0 0 L 100 0");
    Build(std::move(path));
    Build(MarkedSquare(5, "square"));

    auto along = MakeEntity<TkwSVGTextPath>();
    along->SetHref("base");
    // Sixty letters are far more than the path can hold at this size.
    along->SetText(std::string(60, 'H'));
    along->SetFontSize(30);
    along->SetStrokeColor(0);
    along->SetFillColor(MakeFillColor(clSvgNone));
    TkwSVGTextPath* t = Build(std::move(along));
    const std::vector<TkwDXFEntity*> block = BlockEntities(*t);
    ASSERT_FALSE(block.empty());
    // Each H is one contour; those past the end of the path are not drawn.
    EXPECT_LT(block.size(), 60u);
    // Start values outside the expected range, so the first vertex replaces both.
    double low = 1e9, high = -1e9;
    for (TkwDXFEntity* e : block) {
        auto* polyline = dynamic_cast<TkwDXFLWPolyline*>(e);
        ASSERT_NE(polyline, nullptr);
        for (int32_t i = 0; i < polyline->VertexCount(); ++i) {
            low = std::min(low, polyline->GetVertex(i)->Point().X);
            high = std::max(high, polyline->GetVertex(i)->Point().X);
        }
    }
    EXPECT_GE(low, -0.5);
    // The last letter may begin before the end of the path and reach past it, hence one font
    // height of room.
    EXPECT_LE(high, 100 + t->FontHeight());

    auto wrong = MakeEntity<TkwSVGTextPath>();
    // The reference is found, but a rectangle gives no line to set text on.
    wrong->SetHref("square");
    wrong->SetText("H");
    EXPECT_TRUE(BlockEntities(*Build(std::move(wrong))).empty()) << "only a path carries text";
}

}  // namespace
}  // namespace ravlin
