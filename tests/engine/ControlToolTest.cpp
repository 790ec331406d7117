// The control tool: pixels to drawing positions and back, moving a position under a pixel, the
// rotation centre, and the graphic of the visible part.
#include <gtest/gtest.h>

#include <numbers>

#include "CAD/base/Matrices.h"
#include "NavigatorFixtures.h"
#include "engine/ControlTool.h"
#include "engine/RecordedGraphic.h"
#include "platform/graphics/Bitmap.h"

using namespace navtest;

namespace {

// A view matrix as the navigator makes them: a rotation, a uniform scale with Y downwards, an
// offset.
TFMatrix ViewMatrix(TkwAxes axis, double degrees, double scale, TFPoint offset) {
    // The order matters: the offset is set after scaling and so stays in pixels. With no rotation,
    // scale 2 and offset (10, 190), the point (25, 10) lands on (10 + 50, 190 - 20), which is (60,
    // 170).
    TFMatrix m = MakeAxisRotationMatrix(axis, 0, degrees * std::numbers::pi / 180);
    m = ApplyScaleToMatrix(m, {scale, -scale, scale});
    m.E0 = offset;
    return m;
}

TEST_F(NavigatorTest, PixelToDrawingToPixelHoldsForRotatedViews) {
    TkwCADImage* image = ShowBox(100, 50);
    TkwControlTool& tool = nav->Tool();
    // The tests set the matrix through the tool and read it from the image, so both must mean the
    // same picture.
    ASSERT_EQ(tool.Img(), image);
    struct Case {
        TkwAxes axis;
        double degrees, scale;
        TFPoint offset;
    } cases[] = {
        {axisZ, 0, 2, {10, 190, 0}},    {axisZ, 30, 2.5, {150, 100, 0}},
        {axisZ, 90, 0.5, {-20, 40, 3}}, {axisX, 45, 3, {100, 100, 0}},
        {axisY, -60, 1.25, {0, 0, 7}},  {axisZ, 200, 1e-3, {1e4, -1e4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << int(c.axis) << " " << c.degrees << "deg");
        tool.SetDrawMatrix(ViewMatrix(c.axis, c.degrees, c.scale, c.offset));
        for (const TPoint pixel : {TPoint{0, 0}, TPoint{150, 100}, TPoint{299, 7}}) {
            // A pixel fixes two of the three coordinates, so the position is not compared with a
            // fixed value. It is sent back through the matrix, and the tolerance is then in pixels
            // at any scale.
            const TFPoint pos = tool.PointToPosition(pixel);
            const TFPoint back = TransformFPoint(pos, image->DrawMatrix());
            EXPECT_NEAR(back.X, pixel.X, 1e-6);
            EXPECT_NEAR(back.Y, pixel.Y, 1e-6);
            // GetPoint must return the exact pixel although the way back is only good to 1e-6;
            // cutting 149.9999999 down to 149 would fail here.
            EXPECT_EQ(image->GetPoint(pos), pixel);
        }
    }
}

TEST_F(NavigatorTest, MovePositionToPointPutsItUnderThePixel) {
    TkwCADImage* image = ShowBox(100, 50);
    TkwControlTool& tool = nav->Tool();
    tool.SetDrawMatrix(ViewMatrix(axisZ, 30, 2, {0, 0, 0}));
    // The target has fractions of a pixel, so the move must not round to whole pixels.
    tool.MovePositionToPoint({25, 10, 0}, {40.5, 60.25});
    const TFPoint p = TransformFPoint({25, 10, 0}, image->DrawMatrix());
    EXPECT_NEAR(p.X, 40.5, 1e-9);
    EXPECT_NEAR(p.Y, 60.25, 1e-9);
}

TEST_F(NavigatorTest, PictureRectIsTheLayoutBoxOnTheScreen) {
    ShowBox(100, 50);
    TkwControlTool& tool = nav->Tool();
    tool.SetDrawMatrix(ViewMatrix(axisZ, 0, 2, {10, 190, 0}));
    const TF2DRect r = tool.GetPictureRect2D();
    // The box is 100 by 50 at scale 2: x runs from 10 to 10 + 200. Y is turned over, so the lower
    // edge lies at 190 and the upper one at 190 - 100, which is 90.
    EXPECT_NEAR(r.Left, 10, 1e-9);
    EXPECT_NEAR(r.Right, 210, 1e-9);
    EXPECT_NEAR(r.Top, 90, 1e-9);
    EXPECT_NEAR(r.Bottom, 190, 1e-9);
}

TEST_F(NavigatorTest, ToolWithoutDrawingAnswersIdentityAndUnchangedPoints) {
    // A plain picture is not a CAD drawing, so the tool has no image to work on and must still
    // answer its calls.
    ShowPlain(100, 50);
    TkwControlTool& tool = nav->Tool();
    EXPECT_EQ(tool.Img(), nullptr);
    EXPECT_FALSE(tool.IsNotCustomDraw());
    EXPECT_EQ(tool.GetDrawMatrix(), IdentityMatrix());
    EXPECT_EQ(tool.GetRealImageMatrix(), IdentityMatrix());
    const TFPoint p = tool.ConvertUnits({1, 2, 3});
    EXPECT_EQ(p.X, 1);
    EXPECT_EQ(p.Z, 3);
}

TEST_F(NavigatorTest, ResetRotCenterTakesThePositionUnderThePixel) {
    TkwCADImage* image = ShowBox(100, 50);
    TkwControlTool& tool = nav->Tool();
    tool.ResetRotCenter({150, 100});
    // Pixel (150, 100) shows the middle of the 100 by 50 box in the view the fixture starts with.
    const TFPoint o = image->Offset();
    EXPECT_NEAR(o.X, 50, 1e-6);
    EXPECT_NEAR(o.Y, 25, 1e-6);
    // With the automatic target on, the pixel no longer counts: the corner (0, 0) is passed, yet
    // the centre of the drawing is taken.
    nav->SetOrbitAutoTarget(true);
    tool.ResetRotCenter({0, 0});
    EXPECT_EQ(image->Offset().X, image->Center().X);
}

TEST_F(NavigatorTest, VisiblePartOfAPlainPictureIsRecorded) {
    CountingGraphic g(100, 50);
    // The picture at (10, 20) - (210, 120); the part (60, 70) - (160, 120) cut out.
    auto part = CreateClippedGraphic(g, {10, 20, 210, 120}, {60, 70, 160, 120}, EmptyFRect(), true);
    auto* recorded = dynamic_cast<TkwRecordedGraphic*>(part.get());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(part->Width(), 100);
    EXPECT_EQ(part->Height(), 50);
    // Checked before the part is played back: creating it draws the source once into the record.
    EXPECT_EQ(g.Draws, 1);
    platform::Bitmap b(100, 50);
    b.Fill(platform::clWhite);
    part->Draw(b.GetCanvas(), {0, 0, 100, 50});
    // The bitmap was filled with white, so another colour in the middle shows that the record
    // holds the picture.
    EXPECT_EQ(b.Pixel(50, 25), 0x0000FFu);
    // Unclipped: the whole picture rectangle, moved to the origin.
    auto whole = CreateClippedGraphic(g, {10, 20, 210, 120}, {}, EmptyFRect(), false);
    // An empty view rectangle with clipping off gives the size of the picture rectangle: 210 - 10
    // by 120 - 20.
    EXPECT_EQ(whole->Width(), 200);
    EXPECT_EQ(whole->Height(), 100);
}

TEST_F(NavigatorTest, VisiblePartOfADrawingSharesItAndClipsToTheBox) {
    TkwCADImage* image = ShowBox(100, 50);
    // The cut ends at pixel 150, the middle of the box, and covers its full height. That leaves 50
    // of the 100 units across and all 50 down.
    auto part = CreateClippedGraphic(*image, nav->PictureRect2D(), {0, 0, 150, 200},
                                     {0, 50, 0, 50, 0, 0}, true);
    auto* copy = dynamic_cast<TkwCADImage*>(part.get());
    ASSERT_NE(copy, nullptr);
    // Both images point to one converter, so the drawing's data is not copied for the part.
    EXPECT_EQ(copy->Converter(), image->Converter());
    ASSERT_NE(copy->ClippingRect(), nullptr);
    // The left half of the box, measured from the extents' top-left corner.
    const TFRect* clip = copy->ClippingRect();
    EXPECT_NEAR(clip->Right - clip->Left, 50, 1e-6);
    EXPECT_NEAR(clip->Bottom - clip->Top, 50, 1e-6);
    EXPECT_TRUE(copy->IsWithoutBorder());
    // The navigator's own picture is untouched.
    EXPECT_EQ(image->ClippingRect(), nullptr);
    // In the view-rectangle mode the navigator hands out the visible part for printing.
    nav->SetViewRectMode(true);
    platform::TGraphic* actual = nav->ActualGraphic();
    auto* actualImage = dynamic_cast<TkwCADImage*>(actual);
    ASSERT_NE(actualImage, nullptr);
    EXPECT_EQ(actualImage->Printing, pntDirectColor);
    // The shown image had no clip a moment ago, so this one comes with the view-rectangle mode.
    EXPECT_NE(actualImage->ClippingRect(), nullptr);
}

}  // namespace
