/*
 * Checks that drawing kept by a RecordingCanvas and played back from its Picture matches drawing
 * done directly. DrawPictureScene takes any Canvas, so the same calls go once to a bitmap and once
 * to a recorder, and the two results are compared pixel by pixel. TakePicture hands the recording
 * over and leaves the recorder empty. Other tests play a picture under a clip, stretched, and
 * through extreme transforms, and check that the target gets its own state back.
 */
#include "platform/graphics/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "tests/platform/graphics/Scenes.h"

using namespace platform;

namespace {

// A scene that touches every kind of output and every piece of state a recording keeps.
void DrawPictureScene(Canvas& c) {
    scenes::DrawShapes(c);
    TFont f;
    f.Height = -15;
    f.Color = RGBColor(0, 0, 0);
    // Tenths of a degree: the text is turned by 30 degrees.
    f.Escapement = 300;
    c.SetFont(f);
    c.SetBrushStyle(bsClear);
    c.SetTextAlign(TA_LEFT | TA_BASELINE);
    // One advance for each character: along the baseline the letters start at 0, 9 and 21.
    int32_t dx[] = {9, 12, 9};
    c.ExtTextOut(20, 110, 0, nullptr, "Axz", dx);
    c.TextOut(70, 110, "plain");
    // This bitmap is gone when the function returns, before the picture is replayed, so the
    // recording can't lean on it.
    Bitmap bmp(3, 2, pf24bit);
    bmp.SetPixel(0, 0, RGBColor(255, 255, 0));
    bmp.SetPixel(2, 1, RGBColor(0, 255, 255));
    c.StretchDraw({100, 60, 118, 72}, bmp);
    c.SetAntialiasing(true);
    // The second colour has an alpha of 0x80, so the result depends on what was drawn beneath and
    // the replay must keep the order of calls.
    c.FillRectF({70, 80, 40, 20},
                TFill::Linear({70, 80}, {110, 80}, {{0, 0xFFFF0000}, {1, 0x800000FF}}));
    c.FillEllipseF({10, 100, 30, 18},
                   TFill::Path({10, 100, 30, 18}, {20, 105}, {{0, 0xFFFFFFFF}, {1, 0xFF008000}}));
    c.DrawLineF({0, 119}, {119, 100}, 2.5, TFill::Solid(0x80FF00FF));
    // Three corners set a slanted target; the fourth follows from them as (105, 115).
    TPointF dest[3] = {{90, 90}, {110, 95}, {85, 110}};
    c.DrawImage(bmp, dest, {0, 0, 3, 2}, {});
    // Antialiasing goes off again so that the scenes below are drawn with hard edges, which also
    // tests that the recording keeps the switch.
    c.SetAntialiasing(false);
    scenes::DrawPathAndRegion(c);
    scenes::DrawXorAndInverted(c);
}

}  // namespace

TEST(Picture, ReplayEqualsDirectDrawingPixelForPixel) {
    Bitmap direct(120, 120, pf32bit);
    // Both bitmaps must start out alike, as the blended and XOR parts of the scene mix with what
    // is already there.
    direct.Fill(clWhite);
    DrawPictureScene(direct.GetCanvas());

    RecordingCanvas rec({120, 120});
    DrawPictureScene(rec);
    Picture pic = rec.TakePicture();
    EXPECT_FALSE(pic.Empty());
    EXPECT_TRUE(rec.GetPicture().Empty());

    Bitmap replayed(120, 120, pf32bit);
    replayed.Fill(clWhite);
    pic.Replay(replayed.GetCanvas());
    EXPECT_EQ(scenes::CountDifferences(direct, replayed), 0);
    // Setting this variable to a folder saves the directly drawn scene there for a look by eye;
    // the test's result does not depend on it.
    if (const char* out = std::getenv("QEL_RENDER_OUT"))
        direct.SaveToFile(std::string(out) + "/picture-scene.png");
}

TEST(Picture, ReplayLeavesTheTargetStateAndRespectsItsClip) {
    RecordingCanvas rec({10, 10});
    rec.SetPenColor(RGBColor(255, 0, 0));
    rec.SetBrushColor(RGBColor(0, 0, 255));
    rec.FillRect({0, 0, 10, 10});
    Picture pic = rec.TakePicture();

    Bitmap target(10, 10, pf32bit);
    target.Fill(clWhite);
    Canvas& c = target.GetCanvas();
    // Leaves columns 0 to 4 open, while the recorded fill covers all ten.
    c.IntersectClipRect({0, 0, 5, 10});
    c.SetBrushColor(RGBColor(1, 2, 3));
    pic.Replay(c);
    EXPECT_EQ(target.Pixel(4, 4), RGBColor(0, 0, 255));
    EXPECT_EQ(target.Pixel(5, 4), clWhite);  // the target's clip still holds
    // The recording sets a blue brush and a red pen; afterwards the target has its own brush and
    // its untouched black pen again.
    EXPECT_EQ(c.Brush().Color, RGBColor(1, 2, 3));
    EXPECT_EQ(c.Pen().Color, clBlack);
}

TEST(Picture, StretchDrawScalesTheRecording) {
    RecordingCanvas rec({10, 10});
    rec.SetBrushColor(RGBColor(0, 0, 255));
    rec.FillRect({0, 0, 5, 5});
    Picture pic = rec.TakePicture();
    Bitmap target(40, 40, pf32bit);
    target.Fill(clWhite);
    // A picture of 10 by 10 in a box of 20 by 20 doubles in size: the fill from 0 to 5 lands on 10
    // to 20, so pixel 19 is blue and pixel 20 is not.
    target.GetCanvas().StretchDraw(TRect{10, 10, 30, 30}, pic);
    EXPECT_EQ(target.Pixel(10, 10), RGBColor(0, 0, 255));
    EXPECT_EQ(target.Pixel(19, 19), RGBColor(0, 0, 255));
    EXPECT_EQ(target.Pixel(20, 20), clWhite);
    EXPECT_EQ(target.Pixel(9, 9), clWhite);
}

TEST(Picture, RecordingCanvasIsAMetafileWithoutPixels) {
    RecordingCanvas rec({50, 20});
    EXPECT_TRUE(rec.IsMetafile());
    EXPECT_EQ(rec.DeviceSize(), (TSize{50, 20}));
    rec.SetPixel(1, 1, clBlack);
    // The point lies inside the device and was just set, but a recording has no pixels to read
    // back.
    EXPECT_EQ(rec.GetPixel(1, 1), clInvalid);
    EXPECT_EQ(rec.ClipBox(), (TRect{0, 0, 50, 20}));
}

// A large text played at scales far apart on the two axes, in every direction: glyphs of
// thousands of pixels by a fraction of one once overran Qt's glyph rasteriser. Legible cases
// must still ink inside the text's cell; the rest must only play without a crash.
TEST(Picture, TextPlaysAtLopsidedAndMirroredScales) {
    TFont f;
    f.Name = "Courier New";
    f.Height = -198;
    f.Color = clBlack;
    RecordingCanvas rec({400, 400});
    rec.SetFont(f);
    rec.SetBrushStyle(bsClear);
    rec.TextOut(0, 0, "LR");
    // Measured on the recorder while the font is set, in the units of the recording; each legible
    // case maps this cell to the target.
    const TSize cell = rec.TextExtent("LR");
    Picture pic = rec.TakePicture();

    struct Case {
        const char* name;
        // The first and fourth numbers scale x and y and the last two shift. A font height of 198
        // comes to under half a pixel at 0.0024 and to 2376 pixels at 12.
        TAffine world;
        bool legible;
    };
    const Case cases[] = {
        {"wide and flat", {12, 0, 0, 0.0024, 0, 32}, false},
        {"narrow and tall", {0.0024, 0, 0, 12, 32, 0}, false},
        {"wide, flat, mirrored left", {-12, 0, 0, 0.0024, 63, 32}, false},
        {"wide, flat, upside down", {12, 0, 0, -0.0024, 0, 32}, false},
        {"narrow, tall, upside down", {0.0024, 0, 0, -12, 32, 63}, false},
        {"narrow, tall, both mirrored", {-0.0024, 0, 0, -12, 32, 63}, false},
        {"wide and flat, turned", {8.5, 8.5, -0.0017, 0.0017, 0, 0}, false},
        {"far too small", {1e-6, 0, 0, 1e-6, 10, 10}, false},
        {"far too large", {100, 0, 0, 100, -50, -50}, false},
        {"flat", {0.25, 0, 0, 0.02, 2, 20}, true},
        {"flat, mirrored left", {-0.25, 0, 0, 0.02, 62, 20}, true},
        {"thin", {0.02, 0, 0, 0.25, 20, 2}, true},
        {"thin, upside down", {0.02, 0, 0, -0.25, 20, 62}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap target(64, 64, pf32bit);
        target.Fill(clWhite);
        Canvas& canvas = target.GetCanvas();
        canvas.SetWorldTransform(c.world);
        pic.Replay(canvas);
        if (!c.legible) continue;
        // Mirroring swaps the mapped corners, so the checks below take the smaller and larger of
        // each pair.
        TPointF a = c.world.Map({0, 0}), b = c.world.Map({double(cell.cx), double(cell.cy)});
        int inked = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if (target.Pixel(x, y) == clWhite) continue;
                ++inked;
                // One pixel of slack on each side allows for glyph edges that spill past the cell.
                EXPECT_GE(x + 1, std::min(a.X, b.X));
                EXPECT_LE(x - 1, std::max(a.X, b.X));
                EXPECT_GE(y + 1, std::min(a.Y, b.Y));
                EXPECT_LE(y - 1, std::max(a.Y, b.Y));
            }
        // Without this a blank bitmap would pass, since the bounds are checked on inked pixels
        // alone.
        EXPECT_GT(inked, 4);
    }
}
