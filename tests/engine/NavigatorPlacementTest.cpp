// Placement of the navigator's picture: fit, zoom with its limit, moves, the view stack,
// rotation and loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CAD/model/VPortRecord.h"
#include "CAD/model/ViewState.h"
#include "CAD/model/Views.h"
#include "NavigatorFixtures.h"
#include "engine/ControlTool.h"
#include "engine/ViewportViewBox.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/RasterPictures.h"

using namespace navtest;

namespace {

// Checks a rectangle side by side, in the order left, top, right, bottom. EXPECT rather than
// ASSERT lets one run report every side that is off, and the tolerance of 1e-9 only absorbs
// floating-point rounding.
void ExpectRect(const TF2DRect& r, double l, double t, double rt, double b) {
    EXPECT_NEAR(r.Left, l, 1e-9);
    EXPECT_NEAR(r.Top, t, 1e-9);
    EXPECT_NEAR(r.Right, rt, 1e-9);
    EXPECT_NEAR(r.Bottom, b, 1e-9);
}

TEST_F(NavigatorTest, EmptyNavigatorHasScaleOneAndCannotZoomOut) {
    EXPECT_TRUE(nav->Empty());
    EXPECT_EQ(nav->Scale(), 1);
    EXPECT_FALSE(nav->ZoomOutEnable());
    // With nothing shown the rectangle is 2 x 2 rather than empty, so its width and height are not
    // zero.
    ExpectRect(nav->PictureRect2D(), 0, 0, 2, 2);
    EXPECT_EQ(nav->MaxDim(), TkwDrawingNavigator::MaxDimVector);
}

TEST_F(NavigatorTest, FitRectangleCentresTheLayoutBoxInTheClient) {
    ShowPlain(100, 50);
    // The fit leaves half a pixel free at each end of the tighter direction. Here that is the
    // width: 299 pixels over 100 units give 2.99, so the height is 50 * 2.99 = 149.5 and the top
    // is (200 - 149.5) / 2 = 25.25.
    ExpectRect(nav->FitRect(300, 200), 0.5, 25.25, 299.5, 174.75);
    // A plain picture takes it as its rectangle when it comes.
    ExpectRect(nav->PictureRect2D(), 0.5, 25.25, 299.5, 174.75);
    EXPECT_EQ(nav->MaxDim(), TkwDrawingNavigator::MaxDimRaster);
    EXPECT_NEAR(nav->Scale(), 299.0 / 100, 1e-12);
}

TEST_F(NavigatorTest, DrawingIsFittedThroughItsDrawMatrix) {
    TkwCADImage* image = ShowBox(100, 50);
    EXPECT_EQ(nav->MaxDim(), TkwDrawingNavigator::MaxDimVector);
    EXPECT_FALSE(image->CustomDraw());
    // The layout box on the screen lies inside the fit rectangle, keeping its proportions,
    // centred, the image's border around it.
    const TF2DRect r = nav->PictureRect2D();
    EXPECT_NEAR((r.Left + r.Right) / 2, 150, 1e-6);
    EXPECT_NEAR((r.Top + r.Bottom) / 2, 100, 1e-6);
    EXPECT_NEAR((r.Right - r.Left) / (r.Bottom - r.Top), 2, 1e-9);
    EXPECT_GT(r.Left, 0.5);
    EXPECT_LT(r.Right, 299.5);
    // The corners of the box show at the rectangle's corners.
    const TPoint lowLeft = image->GetPoint({0, 0, 0}), topRight = image->GetPoint({100, 50, 0});
    // Drawing Y points up and screen Y points down, so the box's low corner is compared with the
    // rectangle's Bottom and its high corner with Top.
    EXPECT_NEAR(lowLeft.X, r.Left, 1);
    EXPECT_NEAR(lowLeft.Y, r.Bottom, 1);
    EXPECT_NEAR(topRight.X, r.Right, 1);
    EXPECT_NEAR(topRight.Y, r.Top, 1);
}

TEST_F(NavigatorTest, AlterScaleRefusesFactorsOfZeroAndBelow) {
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing ? "drawing" : "plain picture");
        Show(drawing);
        const TF2DRect before = nav->PictureRect2D();
        int scaleEvents = 0;
        nav->OnChangeScale = [&](TkwDrawingNavigator*) { ++scaleEvents; };
        // 1e-7 is above zero and still refused, so the lower bound is not zero itself. Each factor
        // is tried both as a relative step and as an absolute scale.
        for (const double f : {0.0, -1.0, -0.5, 1e-7}) {
            EXPECT_FALSE(nav->AlterScale(f, false, nav->Center())) << f;
            EXPECT_FALSE(nav->AlterScale(f, true, nav->Center())) << f;
        }
        ExpectRect(nav->PictureRect2D(), before.Left, before.Top, before.Right, before.Bottom);
        EXPECT_EQ(scaleEvents, 0);
    }
}

TEST_F(NavigatorTest, ZoomKeepsThePointUnderThePosition) {
    TkwCADImage* image = ShowBox(100, 50);
    const TPoint at{100, 80};
    // The drawing point under the pixel is taken before the zoom and mapped back to the screen
    // after it. It must land on the same pixel, give or take one.
    const TFPoint before = nav->Tool().PointToPosition(at);
    ASSERT_TRUE(nav->AlterScale(2, false, at));
    const TPoint after = image->GetPoint(before);
    EXPECT_NEAR(after.X, at.X, 1);
    EXPECT_NEAR(after.Y, at.Y, 1);
    EXPECT_TRUE(nav->ZoomOutEnable());
    // Absolute: back to what real size gives.
    ASSERT_TRUE(nav->AlterScale(1, true, nav->Center()));
    // With the second argument true the factor is the new scale itself; it does not multiply the
    // doubled scale left by the step above.
    EXPECT_NEAR(nav->Scale(), 1, 1e-9);
}

TEST_F(NavigatorTest, ZoomingInStopsShortOfTheLimit) {
    ShowPlain(100, 50);
    // The cap of 10 steps ends the loop even if the zoom never reaches its limit; the count below
    // then fails instead of the test hanging.
    int steps = 0;
    while (nav->AlterScale(10, false, nav->Center()) && steps < 10) ++steps;
    // 299 -> 2990 -> 29900; the next step is cut below 32767 and then nothing changes.
    EXPECT_EQ(steps, 3);
    const double width = nav->PictureRectWidth();
    EXPECT_LT(width, TkwDrawingNavigator::MaxDimRaster);
    EXPECT_GT(width, TkwDrawingNavigator::MaxDimRaster - 2);
    EXPECT_FALSE(nav->ZoomInEnable());
    const TF2DRect limit = nav->PictureRect2D();
    EXPECT_FALSE(nav->AlterScale(10, false, nav->Center()));
    // At the limit a small step about another point is refused too, and a refused step must not
    // shift the rectangle either.
    EXPECT_FALSE(nav->AlterScale(1.25, false, {10, 10}));
    ExpectRect(nav->PictureRect2D(), limit.Left, limit.Top, limit.Right, limit.Bottom);
}

TEST_F(NavigatorTest, MovesBelowAPixelRaiseNoEvent) {
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing ? "drawing" : "plain picture");
        Show(drawing);
        int moves = 0, scales = 0;
        nav->OnPictureMove = [&](TkwDrawingNavigator*) { ++moves; };
        nav->OnChangeScale = [&](TkwDrawingNavigator*) { ++scales; };
        // Rounding would turn -0.6 into a whole pixel, yet the move still counts as less than one:
        // it answers false and raises nothing.
        EXPECT_FALSE(nav->MovePictureRect2D(0.4, -0.6));
        EXPECT_EQ(moves, 0);
        EXPECT_TRUE(nav->MovePictureRect2D(3, -2));
        EXPECT_EQ(moves, 1);
        // A move changes the position but not the size, so only the move event is due.
        EXPECT_EQ(scales, 0);
        // The handlers refer to counters that die with this pass, so they are taken off before the
        // next Show can raise them.
        nav->OnPictureMove = nullptr;
        nav->OnChangeScale = nullptr;
    }
}

TEST_F(NavigatorTest, PreviousViewStopsAtTheBaseView) {
    ShowBox(100, 50);
    const TRect base = nav->PictureRect();
    ASSERT_NE(nav->CurrentView(), nullptr);
    EXPECT_EQ(nav->CurrentView()->ViewCount(), 1u);
    ASSERT_TRUE(nav->AlterScale(2, false, nav->Center()));
    ASSERT_TRUE(nav->AlterScale(2, false, {50, 50}));
    // Each successful zoom pushes one view: the base and two zooms make 3, and the two steps back
    // below leave 1.
    EXPECT_EQ(nav->CurrentView()->ViewCount(), 3u);
    EXPECT_TRUE(nav->CallPreviousView());
    EXPECT_TRUE(nav->CallPreviousView());
    EXPECT_EQ(nav->PictureRect(), base);
    // Going back further must neither pop the base nor move the picture. The answer of these calls
    // is left unchecked.
    for (int i = 0; i < 3; ++i) {
        nav->CallPreviousView();
        EXPECT_EQ(nav->PictureRect(), base);
        EXPECT_EQ(nav->CurrentView()->ViewCount(), 1u);
    }
}

TEST_F(NavigatorTest, ViewStackKeepsTheBaseAndTheNewest256Views) {
    ShowBox(100, 50);
    const TRect base = nav->CurrentView()->ActiveView();
    // The base plus 300 pushes exceeds what the stack keeps, so views 1 to 44 drop out and 45 to
    // 300 remain above the base: 257 in all.
    for (int32_t i = 1; i <= 300; ++i) nav->PushView({i, i, i + 100, i + 50});
    TkwView* view = nav->CurrentView();
    EXPECT_EQ(view->ViewCount(), 257u);
    EXPECT_EQ(view->ActiveView(), (TRect{300, 300, 400, 350}));
    // The same rectangle twice, or an empty one, is not pushed.
    nav->PushView({300, 300, 400, 350});
    nav->PushView({7, 7, 7, 7});
    EXPECT_EQ(view->ViewCount(), 257u);
    // These pops take off 300 down to 45. Finding the base underneath shows that the overflow
    // dropped the oldest pushed views and not the base.
    for (int i = 0; i < 256; ++i) view->PopView();
    EXPECT_EQ(view->ActiveView(), base);
}

TEST_F(NavigatorTest, RotateAnswersFalseWhenTheImageFails) {
    TkwCADImage* image = ShowBox(100, 50);
    EXPECT_TRUE(nav->Rotate(axisZ, 90));
    // The first turn succeeded, so the failure below comes from this handler. Rotate must turn the
    // exception into false and still close its update bracket and clear its state.
    image->OnGetBox = [](TkwCADImage*, TFRect&) -> bool { throw std::runtime_error("box"); };
    EXPECT_FALSE(nav->Rotate(axisZ, 90));
    EXPECT_EQ(nav->UpdateCount(), 0);
    EXPECT_TRUE(nav->State().Empty());
    // Nothing to turn without a drawing.
    nav->Clear();
    EXPECT_FALSE(nav->Rotate(axisZ, 90));
}

TEST_F(NavigatorTest, QuarterTurnShowsTheBoxUpright) {
    ShowBox(100, 50);
    ASSERT_TRUE(nav->Rotate(axisZ, 90));
    // The turned box is 50 wide and 100 high, hence the ratio of 2 after the fit.
    nav->FitToSize();
    const TF2DRect r = nav->PictureRect2D();
    EXPECT_NEAR((r.Bottom - r.Top) / (r.Right - r.Left), 2, 1e-6);
}

TEST_F(NavigatorTest, UnknownExtensionRaisesAfterTheUpdateBracketCloses) {
    const auto file = std::filesystem::temp_directory_path() / "qel-nav-test.nosuchformat";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file) << "x";
    // A picture is shown first so that an empty navigator afterwards can only come from the failed
    // load.
    ShowPlain(100, 50);
    EXPECT_THROW(nav->LoadFromFile(file.string()), platform::EInvalidGraphic);
    EXPECT_EQ(nav->UpdateCount(), 0);
    EXPECT_TRUE(nav->State().Empty());
    EXPECT_TRUE(nav->Empty());  // cleared before the load
    std::filesystem::remove(file);
}

TEST_F(NavigatorTest, ShowRectShowsTheBoxOverTheClient) {
    TkwCADImage* image = ShowBox(100, 50);
    ASSERT_TRUE(nav->ShowRect({10, 40, 0, 30, 30, 0}));
    // The box, 20 x 10, fills the 300-pixel width; its centre is at the client's centre.
    const TPoint c = image->GetPoint({20, 35, 0});
    // The scale is 300 / 20 = 15 pixels a unit, so the box's 10 units of height take 150 of the
    // 200 pixels and the width decides.
    EXPECT_NEAR(c.X, 150, 1);
    EXPECT_NEAR(c.Y, 100, 1);
    EXPECT_NEAR(image->GetPoint({30, 35, 0}).X - image->GetPoint({10, 35, 0}).X, 300, 1);
}

TEST_F(NavigatorTest, PlainPictureZoomsToAClientRectangle) {
    ShowPlain(100, 50);
    const TF2DRect base = nav->PictureRect2D();
    // 149 pixels of the picture fill the client's 300, centred upright.
    ASSERT_TRUE(nav->ZoomToClientRect({150, 100, 1, 25}, base));
    // The corners were given in reverse, 150 to 1 and 100 to 25, and count as 149 x 75. At this
    // scale the 75 rows take about 151 pixels, which leaves about 24.5 above and below.
    const double s = 300.0 / 149;
    EXPECT_NEAR(nav->PictureRectWidth(), 299 * s, 1e-6);
    EXPECT_NEAR(nav->PictureRect2D().Left, (base.Left - 1) * s, 1e-6);
    EXPECT_NEAR(nav->PictureRect2D().Top, (base.Top - 25) * s + (200 - 75 * s) / 2, 1e-6);
    // A rectangle without width would give no finite scale and is refused.
    EXPECT_FALSE(nav->ZoomToClientRect({10, 10, 10, 40}, base));
}

TEST_F(NavigatorTest, DrawingCoordinatesComeBackFromTheirPixels) {
    ShowBox(100, 50);
    const TF2DRect r = nav->PictureRect2D();
    const TFPoint lowLeft = nav->GetRealPoint(r.Left, r.Bottom);
    EXPECT_NEAR(lowLeft.X, 0, 1e-6);
    EXPECT_NEAR(lowLeft.Y, 0, 1e-6);
    const TFPoint mid = nav->GetDrawingInternalCoords(150, 100);
    EXPECT_NEAR(mid.X, 50, 0.5);
    EXPECT_NEAR(mid.Y, 25, 0.5);
}

}  // namespace

namespace {

TEST_F(NavigatorTest, LayoutSwitchFitsTheNewLayoutAndComesBackToTheOldView) {
    TkwCADImage* image = ShowBox(100, 50);
    auto* sheet = dynamic_cast<TkwDXFLayout*>(image->GetLayout(1));
    ASSERT_NE(sheet, nullptr);
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {10, 40, 0}});
    // Ownership passes to the sheet on the next line, so a plain pointer is kept for the converter
    // call.
    TkwDXFLine* raw = line.get();
    AddOwnedEntity(sheet, std::move(line));
    image->Converter()->Loads(raw);
    image->GetExtents();
    // Zooming away from the fit first lets the last check tell a restored view from a fresh fit.
    ASSERT_TRUE(nav->AlterScale(3, false, {40, 40}));
    const TRect zoomed = nav->PictureRect();
    image->SetCurrentLayout(sheet);
    // The sheet's box, 10 x 40, is fitted upright.
    const TF2DRect r = nav->PictureRect2D();
    EXPECT_NEAR((r.Bottom - r.Top) / (r.Right - r.Left), 4, 1e-6);
    EXPECT_NEAR((r.Top + r.Bottom) / 2, 100, 1e-6);
    // The model comes back as it was left.
    image->SetCurrentLayout(image->GetLayout(0));
    EXPECT_EQ(nav->PictureRect(), zoomed);
}

TEST_F(NavigatorTest, ActiveViewportSetsTheView) {
    TkwCADImage* image = ShowBox(100, 50);
    TkwDXFVport* vport = GetActiveVPort(*image->Converter());
    ASSERT_NE(vport, nullptr);
    vport->SetViewCenterPoint({20, 10, 0});
    vport->SetViewHeight(20);
    image->Converter()->ViewTwistMatrix = IdentityMatrix();
    nav->ApplyVPortView();
    // 20 units over the 200-pixel height, centred on (20, 10).
    const TPoint c = image->GetPoint({20, 10, 0});
    EXPECT_NEAR(c.X, 150, 1);
    EXPECT_NEAR(c.Y, 100, 1);
    // The point lies 10 units above the centre, half the view height. At 10 pixels a unit that is
    // 100 pixels up, the top edge.
    EXPECT_NEAR(image->GetPoint({20, 20, 0}).Y, 0, 1);
    // Without a height the extents are shown.
    vport->SetViewHeight(0);
    nav->ApplyVPortView();
    // In the previous view these ends lay near -50 and 950, so both being inside the client shows
    // that the view did change.
    EXPECT_GT(image->GetPoint({0, 0, 0}).X, -1);
    EXPECT_LT(image->GetPoint({100, 0, 0}).X, 301);
}

// A navigator that counts what the converter's walk hands it.
class CountingNavigator : public TkwDrawingNavigator {
public:
    int Entities = 0, Finished = 0;

protected:
    // Counts the entity and then answers 0 through the comma operator, without calling the base
    // class.
    int32_t ConverterIterateProc(TkwDXFEntity*) override { return ++Entities, 0; }
    int32_t ConverterFinishProc(TkwDXFEntity*) override { return ++Finished, 0; }
};

TEST_F(NavigatorTest, LoadFromConverterWalksTheCurrentLayout) {
    auto image = BoxDrawing(100, 50);
    CountingNavigator counting;
    EXPECT_FALSE(counting.LoadedFromConverter());
    // The image keeps its owner here and is declared before the navigator, so it outlives it.
    counting.LoadFromConverter(image->Converter(), image.get());
    EXPECT_EQ(counting.Entities, 4);
    EXPECT_TRUE(counting.LoadedFromConverter());
    EXPECT_TRUE(image->Converter()->AutoInsert);
    counting.Clear();
    EXPECT_FALSE(counting.LoadedFromConverter());
}

}  // namespace

namespace {

TEST_F(NavigatorTest, RasterFileLoadsAsAPlainPictureByItsExtension) {
    // The loader is chosen by extension, so the raster formats must be registered before
    // LoadFromFile.
    platform::RegisterRasterPictureFormats();
    // The upper-case extension checks that the lookup ignores case.
    const auto file = std::filesystem::temp_directory_path() / "qel-nav-raster.PNG";
    ASSERT_TRUE(platform::Bitmap(100, 50).SaveToFile(file.string()));
    nav->LoadFromFile(file.string());
    // The file can go at once, as the checks below use only the loaded picture.
    std::filesystem::remove(file);
    ASSERT_NE(nav->Graphic(), nullptr);
    EXPECT_EQ(nav->CADImage(), nullptr);
    EXPECT_EQ(nav->MaxDim(), TkwDrawingNavigator::MaxDimRaster);
    ExpectRect(nav->PictureRect2D(), 0.5, 25.25, 299.5, 174.75);
    EXPECT_EQ(GetVPortViewBox(nav->Graphic()), EmptyFRect());
    EXPECT_TRUE(nav->State().Empty());
    // Its pixels as drawing coordinates: Y up from the bottom.
    const TFPoint p = nav->GetRealPoint(0.5, 174.75);
    EXPECT_NEAR(p.X, 0, 1e-9);
    EXPECT_NEAR(p.Y, 0, 1e-9);
}

}  // namespace
