/*
 * Draws texts and shapes in SHX and TrueType fonts and checks which way of drawing each one takes:
 * strokes, device text, outlines or a filled box. The fixture writes its own small SHX fonts to a
 * temporary folder before the scene is built, and its helpers make a style, then a text that uses
 * it. Some tests look at the primitives caught from a Draw, others at the pixels of a rendered
 * bitmap. Tests that go through several cases tear the scene down and set it up again for each, so
 * mode, hooks and entities must be set anew after that.
 */
#include "CAD/render/DrawTexts.h"

#include <gtest/gtest.h>
#include <optional>

#include "CAD/base/Boxes.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/render/SelectionMatrix.h"
#include "RenderScene.h"
#include "tests/CAD/base/ShxWriter.h"
#include "tests/support/Golden.h"
#include "tests/support/ShxFolder.h"
#include "tests/support/TestFonts.h"

namespace rendertest {
namespace {

TEST(DeviceText, AdvancesCarryTheirFractions) {
    // Each advance is the whole part of the running sum less what was already given out. Four
    // widths of 2.3 run to 2.3, 4.6, 6.9 and 9.2, so the advances are 2, 2, 2 and 3, and the line
    // ends at 9 where cutting each width alone would end at 8. A sum just short of a whole number
    // counts as that number: 0.995 gives 1.
    const std::pair<std::vector<double>, std::vector<int32_t>> cases[] = {
        {{1.5, 1.5, 1.5, 1.5}, {1, 2, 1, 2}},
        {{2.3, 2.3, 2.3, 2.3}, {2, 2, 2, 3}},
        {{3, 4}, {3, 4}},
        {{0.995}, {1}},
        {{}, {}},
    };
    for (const auto& [widths, advances] : cases) EXPECT_EQ(CarriedAdvances(widths), advances);
}

// Texts drawn 1:1 on 100 x 100 pixels with an SHX font of glyphs 10 units high and the pinned
// TrueType fonts.
class TextDrawingTest : public RoutinesTest {
protected:
    // The font files and the SHX folder have to be in place before the base class builds the
    // scene; TearDown undoes the two in the opposite order. Tests call the pair again between
    // cases, and `dir` lives through that.
    void SetUp() override {
        qeltest::PinTestFonts();
        dir.Write("txt.shx",
                  shxtest::NormalFont({shxtest::Info("txt", 10, 2),
                                       {'A', "", {1, 0xA4, 0x60, 0xAC, 0x68, 2, 0x80, 0}},
                                       {'B', "", {1, 0xA4, 0x6E, 0x68, 2, 0x80, 0}},
                                       {'.', "", {1, 2, 0x20, 0}},
                                       {'?', "", {1, 0x40, 0}}}));
        // The number 5 is what the shape test asks for with SetShapeNumber.
        dir.Write("shapes.shx", shxtest::NormalFont({{5, "box", {1, 0x14, 0x10, 0x1C, 0x18, 0}}}));
        shx.emplace(dir.Path().string(), "txt.shx");
        RoutinesTest::SetUp();
    }
    void TearDown() override {
        RoutinesTest::TearDown();
        shx.reset();
    }

    // LoadHooks comes after both font names are set. A caller that changes the style later, as the
    // shape test does with its flags, has to run it again.
    TkwDXFStyle* Style(const char* name, const char* primary, const char* face = "") {
        auto* style = dynamic_cast<TkwDXFStyle*>(conv->StyleByName(name));
        EXPECT_NE(style, nullptr);
        style->SetPrimaryFont(primary);
        style->SetFontName(face);
        style->LoadHooks(conv);
        return style;
    }
    // A `width` other than 1 is more than a matter of looks: in the automatic mode it turns a
    // TrueType text from device text into outlines, and several tests use 0.8 for just that.
    TkwDXFText* AddText(std::string_view s, TkwDXFStyle* style, TFPoint at, double height,
                        int32_t color = 5, double width = 1) {
        auto t = MakeEntity<TkwDXFText>();
        t->SetStyle(style);
        t->SetText(s);
        t->SetPoint(at);
        t->SetHeight(height);
        t->SetScale(width);
        return Add(model, std::move(t), "0", color);
    }
    // Adds up the polygons of all calls, so a test with several cases sets the counter back to
    // zero before each. Device text leaves the counter at zero, which is how the tests tell it
    // from filled outlines.
    void HookPolygons() {
        image->Pass().Exp.ExpPolyPolygon = [this](const DevPoint*, const int32_t*, int32_t n) {
            polyPolygons += n;
        };
    }

    static constexpr int32_t kIndexBlueText = 5;
    shxtest::TempFolder dir;
    // Optional, so that it can start after the fonts are written and end in TearDown. It is
    // declared after `dir` and so is destroyed before the folder it refers to.
    std::optional<qeltest::ScopedShxFolder> shx;
    int polyPolygons = 0;
};

TEST_F(TextDrawingTest, SHXTextDrawsItsStrokes) {
    TkwDXFText* t = AddText("AB", Style("SHX", "txt.shx"), {10, 10, 0}, 20);
    ASSERT_FALSE(IsBadFRect(t->Box()));
    Draw();
    ASSERT_EQ(out.polyPolylines.size(), 1u);
    // The box of "A", then the stroke of "B".
    const auto& parts = out.polyPolylines[0];
    ASSERT_EQ(parts.size(), 2u);
    // Device y runs downward: the text's point (10, 10) is pixel (10, 90), and its height of 20
    // takes the first stroke up to y 70.
    EXPECT_EQ(parts[0].front(), (DevPoint{10, 90}));
    EXPECT_EQ(parts[0][1], (DevPoint{10, 70}));
}

TEST_F(TextDrawingTest, TrueTypeTakesOutlinesOrDeviceText) {
    struct Case {
        const char* name;
        double width, z;
        TkwTTFMode mode;
        bool outlines;
    };
    // In automatic mode a text stays device text only with width 1 and z 0. The two other modes
    // here override that: ttfGDI keeps device text even at width 0.8, and ttfPolyPolygon takes
    // outlines even for a plain text.
    const Case cases[] = {
        {"plain", 1, 0, ttfAuto, false},        {"narrow", 0.8, 0, ttfAuto, true},
        {"raised", 1, 5, ttfAuto, true},        {"device", 0.8, 0, ttfGDI, false},
        {"filled", 1, 0, ttfPolyPolygon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already set the fixture up, so each case first clears that scene or
        // the one of the case before. The last one is left for the framework to tear down.
        TearDown();
        SetUp();
        polyPolygons = 0;
        AddText("Ab", Style("TT", "arial.ttf", "Arial"), {10, 40, c.z}, 20, 5, c.width);
        image->TTFMode = c.mode;
        HookPolygons();
        Draw();
        EXPECT_EQ(polyPolygons > 0, c.outlines);
    }
}

TEST_F(TextDrawingTest, ATextUnderTwoPixelsIsItsFilledBox) {
    // Wide enough not to be a single pixel.
    TkwDXFText* t = AddText("Abcdefghijkl", Style("TT", "arial.ttf", "Arial"), {10, 40, 0}, 0.9);
    ASSERT_FALSE(IsBadFRect(t->Box()));
    Draw();
    ASSERT_EQ(out.polygons.size(), 1u);
    EXPECT_EQ(out.polygons[0].size(), 4u);
}

TEST_F(TextDrawingTest, AMissingSHXFontDrawsInTrueType) {
    SHXSettings().DefaultFont = "nothere.shx";
    TearDown();
    // Only the base class is set up here; the fixture's own SetUp would put the folder with
    // txt.shx back.
    RoutinesTest::SetUp();
    // The width of 0.8 makes the TrueType text come as outlines, which the polygon counter can
    // see.
    AddText("AB", Style("LOST", "lost.shx"), {10, 40, 0}, 20, 5, 0.8);
    HookPolygons();
    Draw();
    EXPECT_TRUE(out.polyPolylines.empty());
    EXPECT_GT(polyPolygons, 0);
}

TEST_F(TextDrawingTest, ShapesDrawAsText) {
    TkwDXFStyle* shapes = Style("SHAPES", "shapes.shx");
    shapes->SetFlags(TkwDXFStyle::FlagShapeFile);
    // Style() has already loaded the hooks once, but before the shape-file flag was set.
    shapes->LoadHooks(conv);
    auto s = MakeEntity<TkwDXFShape>();
    s->SetShapeNumber(5);
    s->SetPoint({20, 20, 0});
    s->SetHeight(30);
    Add(model, std::move(s), "0", 5);
    Draw();
    ASSERT_EQ(out.polyPolylines.size(), 1u);
    EXPECT_EQ(out.polyPolylines[0][0].size(), 5u);
}

TEST_F(TextDrawingTest, TextsOfEveryWayOfDrawingPickAsThemselves) {
    struct Case {
        const char* name;
        const char* primary;
        const char* face;
        double width;
        TkwTTFMode mode;
    };
    const Case cases[] = {
        {"SHX strokes", "txt.shx", "", 1, ttfAuto},
        {"device text", "arial.ttf", "Arial", 1, ttfAuto},
        {"device text asked for", "arial.ttf", "Arial", 1, ttfGDI},
        {"outlines", "arial.ttf", "Arial", 0.8, ttfAuto},
        {"outlines only", "arial.ttf", "Arial", 1, ttfPolyPolyline},
        {"filled outlines", "arial.ttf", "Arial", 1, ttfPolyPolygon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TkwDXFText* text =
            AddText("AB", Style("S", c.primary, c.face), {10, 30, 0}, 40, kIndexBlueText, c.width);
        image->TTFMode = c.mode;
        // The matrix and its mode are set before Render, so that one pass fills both the picture
        // and the matrix. The visible area has the size of the picture, so the same x and y
        // address the same spot in both.
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        image->SetMatrixMode(1);
        image->SetVisibleArea({101, 101});
        const Bitmap b = Render(model, 101, 101);
        TkwSelectionMatrix& pick = *image->SelectionMatrix();
        pick.SetPrecision(0);
        int inked = 0, inkedPicked = 0, picked = 0, blended = 0;
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x) {
                const platform::TColor code = pick.Bitmap().Pixel(x, y) & 0xFFFFFF;
                // Codes of elements are taken to lie below CurrColor. A colour at or above it that
                // is not the empty one belongs to no element, and can only come from mixing.
                if (code != TkwSelectionMatrix::EmptyColor && code >= uint32_t(pick.CurrColor()))
                    ++blended;
                const bool isText = pick.GetElementInMatrix(x, y).Entity == text;
                picked += isText;
                if (b.Pixel(x, y) == kBlue) {
                    ++inked;
                    inkedPicked += isText;
                }
            }
        // Stops the case when hardly anything was drawn, since the ratio below would hold for zero
        // pixels too.
        ASSERT_GT(inked, 20);
        EXPECT_GT(picked, 20);
        // A click on a letter's stroke finds the text.
        EXPECT_GE(inkedPicked * 10, inked * 9) << inkedPicked << " of " << inked;
        EXPECT_EQ(blended, 0) << "smoothed edges mix the codes of elements";
    }
}

TEST_F(TextDrawingTest, TextsOfEveryKindMatchTheirReference) {
    // One text for each way of drawing, SHX strokes, device text and outlines, set in rows far
    // enough apart not to overlap.
    AddText("AB", Style("SHX", "txt.shx"), {5, 80, 0}, 12, 1);
    TkwDXFStyle* tt = Style("TT", "arial.ttf", "Arial");
    AddText("Text", tt, {5, 45, 0}, 16, 5);
    AddText("Curved", tt, {5, 10, 0}, 16, 3, 0.8);
    const Bitmap b = Render(model, 101, 101);
    qeltest::ExpectMatchesReference(b, "texts-shx-device-outline");
}

}  // namespace
}  // namespace rendertest

// Device text cannot mirror: a text turned over by a negative extrusion runs from its start to
// the left, as its own coordinate system goes, in model space and on a sheet alike.
TEST_F(TextDrawingTest, ATextTurnedOverByItsExtrusionDrawsMirrored) {
    for (const bool onSheet : {false, true}) {
        SCOPED_TRACE(onSheet ? "sheet" : "model");
        TearDown();
        SetUp();
        TkwDXFLayout* layout = onSheet ? sheet : model;
        if (onSheet) {
            // Two lines of zero length at opposite corners stretch the sheet's extents to 0..100
            // both ways, so that a drawing unit is a pixel and the text's box can be compared with
            // pixel columns.
            AddLine(sheet, {0, 0, 0}, {0, 0, 0}, "0");
            AddLine(sheet, {100, 100, 0}, {100, 100, 0}, "0");
        }
        auto t = MakeEntity<TkwDXFText>();
        t->SetStyle(Style("TT", "arial.ttf", "Arial"));
        t->SetText("Abc");
        t->SetPoint({-70, 40, 0});  // (70, 40) in the world
        t->SetHeight(20);
        t->SetExtrusion({0, 0, -1});
        TkwDXFText* text = Add(layout, std::move(t), "0", 5);
        const TFRect box = text->Box();
        // The text starts at x 70 and runs left, so its right side stays there, with half a unit
        // to spare. Running right, it would pass 70.5.
        ASSERT_LT(box.Right, 70.5);
        const Bitmap b = Render(layout, 101, 101);
        // The first and last columns are left out of the count because the corner lines of the
        // sheet case fall on them. A pixel within one column of the box still counts as inside,
        // which allows for rounding.
        int inside = 0, outside = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 1; x < b.Width() - 1; ++x)
                if (b.Pixel(x, y) != platform::clWhite)
                    ++(x >= box.Left - 1 && x <= box.Right + 1 ? inside : outside);
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
    }
}

// Glyph outlines are smoothed for pictures people look at, and only then: the edges of the
// letters take shades between the text's colour and the ground.
TEST_F(TextDrawingTest, SmoothTextShadesTheEdgesOfGlyphOutlines) {
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "plain");
        TearDown();
        SetUp();
        // A width factor takes the outlines.
        AddText("Ab", Style("TT", "arial.ttf", "Arial"), {10, 40, 0}, 20, 5, 0.8);
        image->SmoothText = smooth;
        const Bitmap b = Render(model, 101, 101);
        int text = 0, shades = 0;
        // The letters stand on row 60 and are about 20 pixels high, so this window holds them and
        // leaves out the picture's edges.
        for (int y = 20; y < 90; ++y)
            for (int x = 5; x < 95; ++x) {
                const platform::TColor p = b.Pixel(x, y);
                text += p == rendertest::kBlue;
                // Anything neither pure blue nor white counts as a shade, so the plain case must
                // consist of exactly these two colours within the window.
                shades += p != rendertest::kBlue && p != platform::clWhite;
            }
        EXPECT_GT(text, 20);
        if (smooth)
            EXPECT_GT(shades, 10);
        else
            EXPECT_EQ(shades, 0);
    }
}
