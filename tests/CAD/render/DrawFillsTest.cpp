// Hatches, gradients, style fills, MPolygons, flat hatches and wipeouts as drawn: one reference
// picture per kind, and the pixels where a value matters.
#include "CAD/render/DrawFills.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAD/model/DrawingProps.h"
#include "CAD/model/Fills.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/ObjectEntity.h"
#include "CAD/model/RasterImages.h"
#include "CAD/render/GraphicPicture.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Golden.h"

using namespace ravlin;
using namespace rendertest;

namespace {

using Loop = std::vector<TF2DPoint>;

// The corners run counter-clockwise from the lower left, in drawing units. The first is not
// repeated at the end, because AddLoops closes the polyline itself.
Loop Square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Puts each loop into a boundary list of its own as one closed polyline. A hole gets the same
// flags as an outer loop, so only the way loops combine can cut it out.
template <class T>
void AddLoops(T& polygon, const std::vector<Loop>& loops) {
    for (const Loop& loop : loops) {
        auto poly = std::make_unique<Tkw2DPolyline>();
        for (const TF2DPoint& p : loop) poly->AddVertex(p);
        poly->SetClosed(true);
        polygon.AddBoundaryList(kBoundaryExternal | kBoundaryPolyline)->Add(std::move(poly));
    }
}

// Picture draws what the model holds at the moment of the call, so a test can change a setting and
// call it again on the same scene.
class FillDrawingTest : public RoutinesTest {
protected:
    // The model on a white picture, 1:1 with Y up.
    Bitmap Picture(platform::TColor background = platform::clWhite) {
        image->SetIsWithoutBorder(true);
        image->SetBackgroundColor(background);
        image->SetCurrentLayout(model);
        image->GetExtents();
        // The rectangle 0..100 includes both its ends, hence 101 pixels a side. A drawing point
        // (x, y) lands on column x and row 100 - y, so (20, 40) is read at Pixel(20, 60).
        Bitmap b(101, 101, platform::pf32bit);
        b.Fill(background);
        image->Draw(b.GetCanvas(), {0, 0, 100, 100});
        return b;
    }
    // The loops go in while the entity is still held here, because Add takes it over. The returned
    // pointer lets a test change or read the entity once the model owns it.
    template <class T>
    T* AddArea(TkwOwned<T> area, const std::vector<Loop>& loops, int32_t color) {
        AddLoops(*area, loops);
        return Add(model, std::move(area), "0", color);
    }
    TkwCADHatch* AddHatch(const std::vector<Loop>& loops, TkwFillStyle style, int32_t color) {
        auto hatch = MakeEntity<TkwCADHatch>();
        hatch->SetFillStyle(style);
        return AddArea(std::move(hatch), loops, color);
    }
    TkwCADGradientPolygon* AddGradient(const Loop& loop, const char* name, double angle,
                                       bool centred) {
        auto g = MakeEntity<TkwCADCurvePolygon>();
        g->SetGradientName(name);
        g->SetGradientAngle(angle);
        g->SetGradientUseCenter(centred);
        // Red sits in the lowest byte, so the gradient runs between red, 0x0000FF, and cyan,
        // 0xFFFF00.
        g->SetGradientColorCAD(0, {acRGBColor, 0x0000FF, {}});
        g->SetGradientColorCAD(1, {acRGBColor, 0xFFFF00, {}});
        return AddArea(std::move(g), {loop}, 7);
    }
};

// ----- one reference picture per kind

struct FillCase {
    // Names the reference picture and, with its dashes replaced, the test case.
    const char* name;
    // Takes the base fixture, since FillPictureTest needs this struct as its parameter and is
    // declared after it.
    std::function<void(FillDrawingTest&)> build;
    platform::TColor background = platform::clWhite;
};

class FillPictureTest : public FillDrawingTest, public ::testing::WithParamInterface<FillCase> {
public:
    // The builders are lambdas inside FillScenes::All that call protected helpers of the fixture.
    // Friendship with this class opens those helpers through a FillPictureTest, not through a
    // plain FillDrawingTest.
    friend struct FillScenes;
};

// All runs while the parameters of the suite are gathered, when no fixture exists yet, so a case
// holds a function that builds its scene and not the entities.
struct FillScenes {
    static std::vector<FillCase> All();
};

std::vector<FillCase> FillScenes::All() {
    using T = FillDrawingTest;
    // The cast holds because MatchesReference passes itself, a FillPictureTest, to build.
    auto self = [](T& t) -> FillPictureTest& { return static_cast<FillPictureTest&>(t); };
    return {
        {"fill-cross-hatch-hole",
         [self](T& t) {
             // The inner loop is a hole: loops combine by exclusive or.
             self(t).AddHatch({Square(10, 10, 80), Square(35, 35, 30)}, fsCross, 1);
         }},
        {"fill-gradients",
         [self](T& t) {
             const char* names[] = {"LINEAR",           "CYLINDER",     "INVCYLINDER",
                                    "SPHERICAL",        "INVSPHERICAL", "HEMISPHERICAL",
                                    "INVHEMISPHERICAL", "CURVED",       "INVCURVED"};
             // Squares of 28 units in a 3 by 3 grid with a step of 32, from the bottom row up: i =
             // 5 gives column 2 and row 1, a square from (68, 36) to (96, 64). Only the first
             // gradient is turned, and those with an even i are centred.
             for (int i = 0; i < 9; ++i)
                 self(t).AddGradient(Square(4 + (i % 3) * 32, 4 + (i / 3) * 32, 28), names[i],
                                     i == 0 ? 30 : 0, i % 2 == 0);
         }},
        {"fill-pattern-lines",
         [self](T& t) {
             auto hatch = MakeEntity<TkwCADHatch>();
             TkwHatchPatternData& f = hatch->AddPatternData({0, 0, 0}, 45, 1);
             // As a vector, (-5, 5) is at right angles to the 45 degree direction and about 7.07
             // units long.
             f.Offset = {-5, 5, 0};
             // A positive length is a dash and a negative one a gap, so the pattern repeats every
             // 9 units. DashNum matches the number of lengths.
             f.Lines = {6, -3};
             f.IsDash = true;
             f.DashNum = 2;
             self(t).AddArea(std::move(hatch), {Square(10, 10, 80), Square(40, 40, 20)}, 5);
         }},
        {"fill-mpolygon-offset",
         [self](T& t) {
             auto mp = MakeEntity<TkwCADMPolygon>();
             mp->SetSolidFill(true);
             // The fill colour 3 differs from the entity's own colour 1, so a picture that mixed
             // up the two would not match.
             mp->SetFillColor({acIndexColor, 3, {}});
             mp->SetOffset({20, 10, 0});
             self(t).AddArea(std::move(mp), {Square(10, 10, 50), Square(25, 25, 20)}, 1);
         }},
        {"fill-flat-hatch",
         [self](T& t) {
             auto& s = self(t);
             auto flat = MakeEntity<TkwFlatHatch>();
             // A polygon of one boundary, and one of two: a square with a square hole.
             for (const std::vector<Loop>& loops :
                  {std::vector<Loop>{Square(10, 10, 40)},
                   std::vector<Loop>{Square(55, 55, 40), Square(65, 65, 20)}}) {
                 auto polygon = MakeEntity<TkwCADCurvePolygon>();
                 AddLoops(*polygon, loops);
                 polygon->SetColorCAD({acIndexColor, 6, {}});
                 polygon->LoadHooks(s.conv);
                 // Each polygon is destroyed at the end of its turn, before anything is drawn, so
                 // the flat hatch cannot lean on it after Add returns.
                 EXPECT_TRUE(flat->Add(polygon.get()));
             }
             s.Add(s.model, std::move(flat), "0", 6);
         }},
        {"fill-wipeout-frame-hidden",
         [self](T& t) {
             auto& s = self(t);
             for (int y = 10; y <= 90; y += 10)
                 s.AddLine(s.model, {0, double(y), 0}, {100, double(y), 0}, "0", 5);
             auto w = MakeEntity<TkwCADWipeout>();
             w->AddPoint(0, 0);
             w->AddPoint(50, 40);
             // The two boundary points are opposite corners. With the insertion point they give
             // the area 25..75 by 30..70, which leaves the lines at 10, 20, 80 and 90 whole.
             w->SetSize({50, 40, 0});
             w->SetPoint({25, 30, 0});
             s.Add(s.model, std::move(w), "0", 1);
             // Set through the converter and not on the wipeout, so it has to be in place before
             // the picture is drawn.
             SetHideWipeouts(*s.conv, true);
         }},
    };
}

TEST_P(FillPictureTest, MatchesReference) {
    GetParam().build(*this);
    qeltest::ExpectMatchesReference(Picture(GetParam().background), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FillPictureTest, ::testing::ValuesIn(FillScenes::All()),
                         [](const auto& info) {
                             // gtest takes only letters, digits and underscores in a case name, so
                             // fill-flat-hatch becomes fill_flat_hatch.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// ----- values

TEST_F(FillDrawingTest, ASolidFillWithAlpha128IsBlendedAt127) {
    auto fill = MakeEntity<TkwCADCurvePolygon>();
    fill->SetColorCAD({acRGBColor, 0x0000FF, {}});
    // AddArea passes index colour 1 along, so the colour under test is set once more when the fill
    // is in the model.
    TkwDXFEntity* raw = AddArea(std::move(fill), {Square(10, 10, 80)}, 1);
    // The high byte of the colour the pass resolves is the transparency.
    raw->SetColorCAD({acRGBColor, 0x800000FF, {}});
    // Green under red keeps the two shares in separate bytes. The transparency 0x80 is 128, which
    // leaves 255 - 128 = 127 for the fill.
    const Bitmap b = Picture(0x00FF00);
    const platform::TColor mixed = b.Pixel(50, 50);
    // 127 of red over 128 of green.
    EXPECT_NEAR(int(mixed & 0xFF), 127, 1);
    EXPECT_NEAR(int((mixed >> 8) & 0xFF), 128, 1);
    EXPECT_EQ(b.Pixel(5, 5), 0x00FF00u) << "nothing outside the boundary";
    qeltest::ExpectMatchesReference(b, "fill-solid-alpha");
}

TEST_F(FillDrawingTest, AHatchWithoutItsPatternLinesDrawsNothing) {
    auto hatch = MakeEntity<TkwCADHatch>();  // fsCAD without records
    AddArea(std::move(hatch), {Square(10, 10, 80)}, 1);
    const Bitmap b = Picture();
    // Of the 10201 pixels exactly two may differ from white, so any stroke of the hatch or its
    // boundary would break the count.
    EXPECT_EQ(CountColor(b, platform::clWhite), 101 * 101 - 2);
}

TEST_F(FillDrawingTest, AWipeoutPaintsTheBackgroundAndItsFrameUnlessHidden) {
    // Added first, the line lies under the wipeout, which covers 30..70 in both directions.
    AddLine(model, {0, 50, 0}, {100, 50, 0}, "0", 5);
    auto w = MakeEntity<TkwCADWipeout>();
    w->AddPoint(0, 0);
    w->AddPoint(40, 40);
    w->SetSize({40, 40, 0});
    w->SetPoint({30, 30, 0});
    Add(model, std::move(w), "0", 1);
    // One scene is drawn twice and only the setting changes in between, so the setting has to act
    // at drawing time.
    for (const bool hidden : {false, true}) {
        SetHideWipeouts(*conv, hidden);
        const Bitmap b = Picture();
        EXPECT_EQ(b.Pixel(50, 50), platform::clWhite) << "the line under it is wiped out";
        EXPECT_EQ(b.Pixel(10, 50), kBlue) << "the line beside it stays";
        // Red is the wipeout's own colour, index 1, so red pixels stand for its frame.
        EXPECT_EQ(CountColor(b, kRed) > 0, !hidden) << hidden;
    }
}

TEST_F(FillDrawingTest, ABufferedPatternIsRenderedOncePerScaleAndCoversItsArea) {
    TkwCADStylePattern pattern;
    pattern.SetPoint1({3, 4, 0});
    pattern.SetPoint2({10, 10, 0});
    auto dot = MakeEntity<TkwDXFLine>();
    dot->SetLine({{0, 0, 0}, {10, 10, 0}});
    dot->SetColorCAD({acIndexColor, 1, {}});
    pattern.AddEntity(std::move(dot));
    pattern.Loaded(conv);
    auto fill = MakeEntity<TkwCADFill>();
    fill->SetStyleFill(&pattern);
    // The area is 95 by 40 units, which at one pixel per unit is the size expected of the buffer
    // below.
    TkwCADFill* raw = AddArea(std::move(fill), {{{2, 50}, {97, 50}, {97, 90}, {2, 90}}}, 7);
    const Bitmap first = Picture();
    const TkwModelPicture* buffer = raw->BMPImage();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Width(), 95);
    EXPECT_EQ(buffer->Height(), 40);
    const Bitmap second = Picture();
    // The address is compared, since a buffer built anew could hold the very same pixels.
    EXPECT_EQ(raw->BMPImage(), buffer) << "the same scale draws from the same buffer";
    EXPECT_GT(CountColor(second, kRed), 200);
    // ASSERT ends the test at the first difference instead of reporting thousands of them.
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            ASSERT_EQ(first.Pixel(x, y), second.Pixel(x, y)) << x << "," << y;
    // Tiles reach both ends of the area.
    int leftmost = 101, rightmost = -1;
    // Units 50..90 lie on rows 50..10, and the two edge rows are left out. The start values 101
    // and -1 make both checks below fail if no red is found.
    for (int y = 11; y < 50; ++y)
        for (int x = 0; x < 101; ++x)
            if (second.Pixel(x, y) == kRed)
                leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
    // The area spans columns 2 to 97, so each end has two pixels of play.
    EXPECT_LE(leftmost, 4);
    EXPECT_GE(rightmost, 95);
    qeltest::ExpectMatchesReference(second, "fill-style-pattern");
}

TEST_F(FillDrawingTest, TilesInPercentOfTheAreaLieAlikeFromTheBufferAndAsVectors) {
    TkwCADStylePattern pattern;
    pattern.SetUnits(sfObjectBoundingBox);
    pattern.SetPoint2({25, 50, 0});  // tiles of 20 x 20 over the 80 x 40 area below
    auto diagonal = MakeEntity<TkwDXFLine>();
    diagonal->SetLine({{0, 0, 0}, {10, 10, 0}});
    diagonal->SetColorCAD({acIndexColor, 1, {}});
    pattern.AddEntity(std::move(diagonal));
    pattern.Loaded(conv);
    auto fill = MakeEntity<TkwCADFill>();
    fill->SetStyleFill(&pattern);
    TkwCADFill* raw = AddArea(std::move(fill), {{{10, 10}, {90, 10}, {90, 50}, {10, 50}}}, 7);
    // Both ways of drawing are held to the same points, so a tile shifted in one of them only is
    // noticed.
    for (const bool buffered : {true, false}) {
        raw->SetUseBuffer(buffered);
        const Bitmap b = Picture();
        // Each tile's diagonal passes through its centre.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) {
                // A centre lies 10 units into its 20 unit tile, and the first tile starts at (10,
                // 10). So c = 3 and r = 1 give the point (80, 40), read at row 60. The neighbours
                // on either side are accepted for rounding.
                const int x = 20 + 20 * c, y = 100 - (20 + 20 * r);
                const bool red =
                    b.Pixel(x, y) == kRed || b.Pixel(x + 1, y) == kRed || b.Pixel(x - 1, y) == kRed;
                EXPECT_TRUE(red) << "tile " << c << "," << r << (buffered ? " buffered" : "");
            }
    }
}

TEST_F(FillDrawingTest, APatternTileIsDrawnOverABitmapOfAtMost4096ASide) {
    TkwCADStylePattern pattern;
    pattern.SetPoint2({10, 10, 0});
    auto diagonal = MakeEntity<TkwDXFLine>();
    diagonal->SetLine({{0, 0, 0}, {10, 10, 0}});
    diagonal->SetColorCAD({acIndexColor, 1, {}});
    pattern.AddEntity(std::move(diagonal));
    pattern.Loaded(conv);
    TkwCADFill fill;
    fill.SetStyleFill(&pattern);
    struct Case {
        int32_t w, h, expectW, expectH;
    };
    // A width of 5000 is cut to 4096 while the height stays 20, so the limit does not keep
    // proportions. A width of 0 gives an empty bitmap, not one of 0 by 20.
    const Case cases[] = {{20, 20, 20, 20}, {5000, 20, 4096, 20}, {0, 20, 0, 0}};
    for (const Case& c : cases) {
        const Bitmap tile = CreateBMPPattern(fill, c.w, c.h);
        EXPECT_EQ(tile.Width(), c.expectW) << c.w;
        EXPECT_EQ(tile.Height(), c.expectH) << c.w;
        if (tile.Empty()) continue;
        EXPECT_TRUE(tile.Transparent());
        // White doubles as the transparent colour, so the ground off the diagonal lets what lies
        // beneath the tile show.
        EXPECT_EQ(tile.TransparentColor(), platform::clWhite);
        EXPECT_GT(CountColor(tile, kRed), c.expectH / 2) << "the diagonal, stretched";
        // With Y up the diagonal runs from the lower left to the upper right, so the lower right
        // corner must stay white.
        EXPECT_EQ(tile.Pixel(tile.Width() - 2, tile.Height() - 1), platform::clWhite)
            << "white off the diagonal";
    }
    TkwCADStyleGradient gradient;
    fill.SetStyleFill(&gradient);
    EXPECT_TRUE(CreateBMPPattern(fill, 20, 20).Empty()) << "a gradient has no tile";
}

TEST_F(FillDrawingTest, ConvertToImageEntShowsTheFill) {
    TkwCADStyleGradient gradient;
    gradient.SetLinear(true);
    gradient.SetUnits(sfObjectBoundingBox);
    // In bounding box units the end point is a percentage, so (100, 0) spreads the stops from left
    // to right over the full width of 200.
    gradient.SetPoint2({100, 0, 0});
    gradient.AddStops(0x0000FF, 0);
    gradient.AddStops(0xFF0000, 100);
    auto fill = MakeEntity<TkwCADFill>();
    fill->SetStyleFill(&gradient);
    TkwCADFill* raw = AddArea(std::move(fill), {Square(0, 0, 200)}, 7);
    TkwOwned<TkwDXFImageEnt> image = raw->ConvertToImageEnt(conv);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->Picture(), nullptr);
    EXPECT_TRUE(image->Picture()->IsMetafile());
    const TFRect box = image->Box();
    EXPECT_NEAR(box.Right - box.Left, 200, 1e-6);
    EXPECT_NEAR(box.Top - box.Bottom, 200, 1e-6);
    EXPECT_EQ(raw->Converter(), conv) << "the fill is back in its own drawing";
    Bitmap shown(40, 40, platform::pf32bit);
    shown.Fill(platform::clWhite);
    shown.GetCanvas().StretchDraw({0, 0, 40, 40}, AsGraphicPicture(image->Picture())->Graphic());
    // Column 2 of 40 lies about 6 percent along, where an even blend still has a red of about 239,
    // and column 37 mirrors it for blue. The limit of 200 leaves room for coarser colour steps.
    const platform::TColor left = shown.Pixel(2, 20), right = shown.Pixel(37, 20);
    EXPECT_GT(left & 0xFF, 200u) << "red at the start of the gradient";
    EXPECT_GT((right >> 16) & 0xFF, 200u) << "blue at its end";

    // Formats without style fills take the image from the fill's generated group.
    SetGeneratedGroupFactory([]() -> TkwOwned<> {
        auto group = MakeEntity<TkwDXFGroup>();
        group->DetachListHandler();
        return group;
    });
    const int32_t built = raw->BuildGeneratedGroup();
    // The factory is global and is taken back before the next ASSERT, since a failing one leaves
    // the test at once and the lambda would then serve later tests.
    SetGeneratedGroupFactory(nullptr);
    ASSERT_EQ(built, 1);
    ASSERT_EQ(raw->GeneratedGroup()->Count(), 1);
    EXPECT_EQ(raw->GeneratedGroup()->GetEntity(0)->EntType(), ceImageEnt);
}

}  // namespace
