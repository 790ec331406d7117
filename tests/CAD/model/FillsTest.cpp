/*
 * Checks how a fill lays out a pixel buffer for its pattern, when it refuses one, who owns its
 * style, and how it becomes an image entity. The buffer cases build a rectangular fill, give it a
 * pattern, call LoadHooks and then ask for the layout under a matrix that takes drawing units to
 * pixels. No real drawing happens: FakePicture stands for the buffer, and a callback in
 * PictureServices takes the place of the exporter.
 */
#include "CAD/model/Fills.h"

#include <gtest/gtest.h>

#include <limits>

#include "CAD/base/Matrices.h"
#include "CAD/model/Lines.h"
#include "CAD/model/RasterImages.h"
#include "FakePicture.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using testing::FakePicture;

// A fill over the box with a polyline boundary.
TkwOwned<TkwCADFill> FillOver(double w, double h) {
    auto fill = MakeEntity<TkwCADFill>();
    auto poly = std::make_unique<Tkw2DPolyline>();
    for (const TF2DPoint& p : {TF2DPoint{0, 0}, {w, 0}, {w, h}, {0, h}}) poly->AddVertex(p);
    poly->SetClosed(true);
    fill->AddBoundaryList(kBoundaryExternal | kBoundaryPolyline)->Add(std::move(poly));
    return fill;
}

TEST(CADFill, APatternTileOfTenPixelsCoversTheBufferFromThePhaseOffset) {
    FakeConverter conv;
    auto fill = FillOver(95, 40);
    TkwCADStylePattern pattern;
    pattern.SetPoint1({3, 4, 0});    // tile origin
    pattern.SetPoint2({10, 10, 0});  // tile size
    fill->SetStyleFill(&pattern);
    fill->LoadHooks(&conv);
    EXPECT_EQ(fill->GradientType(), gtOther);

    TkwFillBufferLayout layout;
    ASSERT_TRUE(fill->GetBufferLayout(IdentityMatrix(), layout));
    EXPECT_EQ(layout.Width, 95);
    EXPECT_EQ(layout.Height, 40);
    EXPECT_EQ(layout.TileWidth, 10);
    EXPECT_EQ(layout.TileHeight, 10);
    // Tile edges lie at -7, 3, 13 and so on, and the tile that covers pixel 0 starts at 3 - 10 =
    // -7. In the same way Y starts at 4 - 10 = -6.
    EXPECT_EQ(layout.PhaseX, -7) << "tiles start on the grid through the origin (3, 4)";
    EXPECT_EQ(layout.PhaseY, -6);
    // The last tile reaches past the far edges.
    EXPECT_GE(layout.PhaseX + layout.Columns() * layout.TileWidth, layout.Width);
    // Five rows are needed: four would end at -6 + 40 = 34, short of 40. Across, ten columns would
    // end at 93, short of 95, so it takes eleven.
    EXPECT_GE(layout.PhaseY + layout.Rows() * layout.TileHeight, layout.Height);
}

TEST(CADFill, AreasOrTilesOf4096PixelsAreNotBuffered) {
    FakeConverter conv;
    auto fill = FillOver(95, 40);
    TkwCADStylePattern pattern;
    pattern.SetPoint2({10, 10, 0});
    fill->SetStyleFill(&pattern);
    fill->LoadHooks(&conv);
    // Set beforehand so that the refusal below can be seen to drop it. Scaled by 100, the area
    // becomes 9500 x 4000 pixels.
    fill->SetBMPImage(std::make_unique<FakePicture>(95, 40));
    TkwFillBufferLayout layout;
    EXPECT_FALSE(fill->GetBufferLayout(UniformScaleMatrix(100), layout)) << "area too large";
    EXPECT_EQ(fill->BMPImage(), nullptr) << "the old buffer goes";
    // Here the area is small again and the tile only 1 high, so its width of 5000 alone must cause
    // the refusal.
    pattern.SetPoint2({5000, 1, 0});
    fill->SetStyleFill(&pattern);
    EXPECT_FALSE(fill->GetBufferLayout(IdentityMatrix(), layout)) << "tile too large";

    auto plain = FillOver(10, 10);
    EXPECT_FALSE(plain->GetBufferLayout(IdentityMatrix(), layout)) << "no pattern";
}

// Sizes given as percentages of the area come from files: ones no buffer can hold are refused
// before they become pixel counts (under UBSan a cast of them would fail the test).
TEST(CADFill, TileSizesInPercentOfTheAreaOutsideTheBuffersRangeAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // With 10 and 25 percent of 95 x 40 the tile is 9.5 x 10 units. A size of 0 is still accepted
    // and ends up as at least one pixel, while NaN, infinity and huge values are refused, in the
    // origin as well as in the size.
    struct Case {
        double width, height, x1;
        bool buffered;
    } cases[] = {
        {10, 25, 0, true},      {nan, 25, 0, false},    {10, nan, 0, false},
        {1e300, 25, 0, false},  {10, -1e300, 0, false}, {inf, 25, 0, false},
        {10, 25, 1e300, false}, {10, 25, nan, false},   {0, 0, 0, true},
    };
    FakeConverter conv;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " from " << c.x1);
        auto fill = FillOver(95, 40);
        TkwCADStylePattern pattern;
        pattern.SetUnits(sfObjectBoundingBox);
        pattern.SetPoint1({c.x1, 0, 0});
        pattern.SetPoint2({c.width, c.height, 0});
        fill->SetStyleFill(&pattern);
        fill->LoadHooks(&conv);
        TkwFillBufferLayout layout;
        EXPECT_EQ(fill->GetBufferLayout(IdentityMatrix(), layout), c.buffered);
        if (c.buffered) {
            EXPECT_GE(layout.TileWidth, 1);
            EXPECT_GE(layout.TileHeight, 1);
        }
    }
}

TEST(CADFill, ALocalStyleFillIsCopiedAndASharedOneOnlyNamed) {
    auto fill = MakeEntity<TkwCADFill>();
    TkwCADStyleGradient local;
    local.SetLocal(true);
    local.AddStops(0xFF, 0);
    fill->SetStyleFill(&local);
    ASSERT_NE(fill->StyleFill(), &local);
    // Added to the source after the copy was made, so the source now has two stops and the fill's
    // copy still one.
    local.AddStops(0xFF00, 100);
    EXPECT_EQ(static_cast<const TkwCADStyleGradient*>(fill->StyleFill())->Stops()->size(), 1u)
        << "the copy does not follow its source";

    TkwCADStyleGradient shared;
    // A style not marked local is kept by pointer, so it has to outlive the fill's use of it.
    fill->SetStyleFill(&shared);
    EXPECT_EQ(fill->StyleFill(), &shared);
    fill.reset();
    shared.AddStops(1, 0);  // still alive: the fill did not free it
}

TEST(CADFill, ConvertToImageEntAsksForAMetafileWithALongSideOf4096000) {
    FakeConverter conv;
    auto fill = FillOver(200, 100);
    fill->LoadHooks(&conv);
    int32_t askedW = 0, askedH = 0;
    // Starts as true so that the check below also fails if the callback is never run.
    bool bufferedWhileDrawn = true;
    // Reads UseBuffer during the export, because the flag is off only for that time and is back
    // when ConvertToImageEnt returns.
    PictureServices().ExportFill = [&](TkwCADFill& f, int32_t w, int32_t h) {
        askedW = w, askedH = h;
        bufferedWhileDrawn = f.UseBuffer();
        return std::make_unique<FakePicture>(800, 400);
    };
    TkwOwned<TkwDXFImageEnt> image = fill->ConvertToImageEnt(&conv);
    // The callback refers to locals of this test, so it must not stay behind after they are gone.
    PictureServices().ExportFill = nullptr;
    EXPECT_EQ(askedW, 4096000);
    EXPECT_EQ(askedH, 2048000);
    EXPECT_FALSE(bufferedWhileDrawn);
    EXPECT_TRUE(fill->UseBuffer()) << "the fill's flags come back";
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->OwnsPicture());
    // The box follows the fill's 200 x 100 extent and not the 800 x 400 of the returned picture.
    const TFRect box = image->Box();
    EXPECT_NEAR(box.Left, 0, 1e-9);
    EXPECT_NEAR(box.Right, 200, 1e-9);
    EXPECT_NEAR(box.Bottom, 0, 1e-9);
    EXPECT_NEAR(box.Top, 100, 1e-9);
}

TEST(CADFill, MetafileSizeKeepsTheRatioAndTakesNoExtentAsOne) {
    struct Case {
        TFRect box;
        int32_t w, h;
    };
    // A box lists left, top, z, right, bottom, z. The second is 100 wide and 300 high, so its
    // width becomes 4096000 * 100 / 300 = 1365333. The third has no extent either way; both sides
    // count as 1, which gives a square.
    const Case cases[] = {
        {{0, 100, 0, 200, 0, 0}, 4096000, 2048000},
        {{0, 300, 0, 100, 0, 0}, 1365333, 4096000},
        {{5, 5, 0, 5, 5, 0}, 4096000, 4096000},
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        ASSERT_TRUE(TkwCADFill::ImageMetafileSize(c.box, w, h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

}  // namespace
}  // namespace ravlin
