/*
 * Draws through the GDI+ style classes on small bitmaps and checks colours, matrices, statuses,
 * brushes, images and recorded pictures. A drawing test hands a lambda to Render, which runs it on
 * a white bitmap; the test then checks a few telling pixels against worked values, and in most
 * cases passes the bitmap to ExpectMatchesReference for a comparison with a stored PNG. The single
 * pixels state what must hold whatever the rasteriser, while the stored picture covers the rest
 * within kTolerance. Expectations inside a lambda count for the test too, because Render calls it
 * at once.
 */
#include "platform/graphics/GdiPlus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "platform/graphics/DibBitmap.h"

using namespace platform;

namespace {

// Gradients may differ by a few levels between rasterisers: every channel of every pixel must lie
// within this many levels of the reference.
constexpr int kTolerance = 4;

// Takes the bytes at shifts 0, 8, 16 and 24 in turn and keeps the largest absolute difference, so
// 0xFF102030 against 0xFF122430 gives 4, from the green byte.
int ChannelDifference(TARGB a, TARGB b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Compares with tests/data/graphics/<name>.png. A missing or differing reference makes the test
// write the new picture to QEL_RENDER_OUT (or a temporary folder) and say where.
void ExpectMatchesReference(const Bitmap& image, const std::string& name) {
    std::string refPath = std::string(QEL_TEST_DATA) + "/graphics/" + name + ".png";
    Bitmap ref;
    // Stays empty only when the reference loads, has the same size and holds no pixel beyond the
    // tolerance; any text here leads to the new picture being written and the test failing.
    std::string problem;
    if (!ref.LoadFromFile(refPath)) {
        problem = "no reference " + refPath;
    } else if (ref.Width() != image.Width() || ref.Height() != image.Height()) {
        problem = "reference " + refPath + " has another size";
    } else {
        // Both bitmaps are read at the same coordinates below, which is why equal sizes are
        // settled first.
        int worst = 0, bad = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                // Forcing both alpha bytes to 255 makes that channel differ by 0, so only red,
                // green and blue are judged, whatever alpha the two bitmaps carry.
                int d = ChannelDifference(image.PixelARGB(x, y) | 0xFF000000u,
                                          ref.PixelARGB(x, y) | 0xFF000000u);
                worst = std::max(worst, d);
                // Adds 0 or 1, so this counts pixels rather than channels, and a difference of
                // exactly kTolerance still passes.
                bad += d > kTolerance;
            }
        if (bad)
            problem = std::to_string(bad) + " pixels differ from " + refPath + " (worst by " +
                      std::to_string(worst) + ")";
    }
    if (problem.empty()) return;
    const char* env = std::getenv("QEL_RENDER_OUT");
    // A variable that is set but empty counts as unset and leads to the temporary folder.
    std::filesystem::path dir =
        env && *env ? std::filesystem::path(env)
                    : std::filesystem::temp_directory_path() / "qel-graphics-references";
    std::filesystem::create_directories(dir);
    std::string out = (dir / (name + ".png")).string();
    image.SaveToFile(out);
    std::cout << "new picture for " << name << " written to " << out << "\n";
    // A missing reference fails as well, so a new drawing passes only once its picture stands at
    // refPath. The failure is not fatal, and the calling test goes on.
    ADD_FAILURE() << problem << "; the new picture is " << out;
}

// Fills the bitmap white before drawing, so a pixel the callback leaves alone reads as clWhite in
// the tests. InitParams comes before the callback, which can therefore draw at once.
Bitmap Render(int w, int h, const std::function<void(TkwGDIPlusGraphics&)>& draw) {
    Bitmap b(w, h, pf32bit);
    b.Fill(clWhite);
    TkwGDIPlusGraphics g(b.GetCanvas());
    g.InitParams();
    draw(g);
    return b;
}

// The arguments run alpha, red, green, blue: kGreen is 0xFF00A000 and kYellow 0xFFFFDC00.
constexpr TkwGColor kGdiRed = MakeColor(255, 255, 0, 0);
constexpr TkwGColor kGdiBlue = MakeColor(255, 0, 0, 255);
constexpr TkwGColor kGreen = MakeColor(255, 0, 160, 0);
constexpr TkwGColor kYellow = MakeColor(255, 255, 220, 0);
constexpr TkwGColor kWhite = MakeColor(255, 255, 255, 255);

}  // namespace

TEST(GdiPlus, RecordHelpers) {
    EXPECT_EQ(MakeColor(0x1FF, 1, 2, 3), 0xFF010203u);  // each byte masked
    EXPECT_EQ(ColorToARGB(RGBColor(10, 20, 30)), 0xFF0A141Eu);
    // The last two numbers are a width and a height: -5 / 2 gives -2 and -3 - 2 = -5, while 7 / 2
    // gives 3. Rounding the half downwards would give -6 across.
    EXPECT_EQ(GetGRectCenter(MakeGRect(-3, 0, -5, 7)),
              (TkwGPoint{-5, 3}));  // halves rounded towards zero
    // Right and bottom turn into extents: 10 - 2 = 8 and 7 - 3 = 4.
    EXPECT_EQ(GRectCornersToSize({2, 3, 10, 7}), (TkwGRect{2, 3, 8, 4}));
    TkwGPointF f = GPointToGPointF({4, -2});
    EXPECT_EQ(f.X, 4.0f);
    EXPECT_EQ(f.Y, -2.0f);
}

TEST(GdiPlus, RotateAtTurnsAboutTheCentreInEitherOrder) {
    for (TkwGMatrixOrder order : {MatrixOrderPrepend, MatrixOrderAppend}) {
        // The matrix starts as the identity, so the order cannot matter here. The point (20, 10)
        // lies ten to the right of the centre and a quarter turn takes it ten below, to (10, 20).
        TkwGDIPlusMatrix m;
        EXPECT_EQ(m.RotateAt(90, {10, 10}, order), Ok);
        TPointF p = m.Elements().Map({20, 10});
        EXPECT_NEAR(p.X, 10, 1e-9);
        EXPECT_NEAR(p.Y, 20, 1e-9);  // clockwise on a y-down device
    }
    // After a translation the orders differ: appended rotates the moved point, prepended the
    // original.
    TkwGDIPlusMatrix a(1, 0, 0, 1, 5, 0), b(1, 0, 0, 1, 5, 0);
    // Appended, the origin first moves to (5, 0) and then turns to (0, 5). Prepended, it turns
    // about itself, stays put and then moves to (5, 0).
    a.RotateAt(90, {0, 0}, MatrixOrderAppend);
    b.RotateAt(90, {0, 0}, MatrixOrderPrepend);
    EXPECT_NEAR(a.Elements().Map({0, 0}).Y, 5, 1e-9);
    EXPECT_NEAR(b.Elements().Map({0, 0}).X, 5, 1e-9);
}

TEST(GdiPlus, StatusesReportAndReset) {
    TkwGDIPlusLinearGradientBrush brush(MakeGRect(0, 0, 10, 10), kGdiRed, kGdiBlue,
                                        LinearGradientModeHorizontal);
    EXPECT_EQ(brush.SetInterpolationColors(nullptr, nullptr, 0), InvalidParameter);
    // Reading the status also clears it: the first read returns the failure of the call above, the
    // second returns Ok. An extra read in between would break this pair.
    EXPECT_EQ(brush.GetStatusOfFunction(), InvalidParameter);
    EXPECT_EQ(brush.GetStatusOfFunction(), Ok);
    // Equal end points give the gradient no direction. A constructor returns nothing, so its
    // failure has to be fetched from the object.
    TkwGDIPlusLinearGradientBrush flat(TkwGPoint{3, 3}, TkwGPoint{3, 3}, kGdiRed, kGdiBlue);
    EXPECT_NE(flat.GetStatusOfFunction(), Ok);
    TkwGDIPlusGraphicsPath two;
    two.AddEllipse(0, 0, 4, 4);
    two.AddEllipse(5, 5, 4, 4);
    TkwGDIPlusPathGradientBrush unsupported(two);
    EXPECT_EQ(unsupported.GetStatusOfFunction(), NotImplemented);
    Bitmap b(4, 4);
    TkwGDIPlusGraphics g(b.GetCanvas());
    TkwGDIPlusBitmap img(b);
    TkwGPoint pts[2] = {{0, 0}, {1, 1}};
    // Two points do not fix a parallelogram; the image test further down passes three.
    EXPECT_EQ(g.DrawImage(img, pts, 2), InvalidParameter);
    EXPECT_EQ(g.SetPageUnit(UnitWorld), InvalidParameter);
    auto clone = brush.Clone();
    EXPECT_NE(dynamic_cast<TkwGDIPlusLinearGradientBrush*>(clone.get()), nullptr);
}

TEST(GdiPlus, AlphaFillBlendsWithWhatIsBelow) {
    Bitmap b = Render(32, 16, [](TkwGDIPlusGraphics& g) {
        // Blue covers rows 0 to 7 and the half-transparent red covers rows 4 to 15 of columns 8 to
        // 23, so red lies over blue in rows 4 to 7 and over white below them.
        g.FillRectangle(TkwGDIPlusSolidBrush(kGdiBlue), 0, 0, 32, 8);
        // A colour whose transparency byte is 128 is drawn at alpha 127.
        g.FillRectangle(TkwGDIPlusSolidBrush(MakeColor(127, 255, 0, 0)), 8, 4, 16, 12);
    });
    auto near = [](TColor got, int r, int g, int bl) {
        return std::abs(GetRValue(got) - r) <= 1 && std::abs(GetGValue(got) - g) <= 1 &&
               std::abs(GetBValue(got) - bl) <= 1;
    };
    // Over white, red stays 255 and green and blue keep 255 * 128 / 255 = 128. Over blue, red is
    // 127 and blue keeps 128.
    EXPECT_TRUE(near(b.Pixel(10, 12), 255, 128, 128)) << std::hex << b.Pixel(10, 12);  // over white
    EXPECT_TRUE(near(b.Pixel(10, 5), 127, 0, 128)) << std::hex << b.Pixel(10, 5);      // over blue
    // Columns 7 and 24 are the first ones outside the red rectangle, so an edge that bled by one
    // pixel would show.
    EXPECT_EQ(b.Pixel(7, 12), clWhite);
    EXPECT_EQ(b.Pixel(24, 12), clWhite);
    ExpectMatchesReference(b, "alpha-fill");
}

TEST(GdiPlus, LinearGradientBetweenPointsRepeats) {
    Bitmap b = Render(48, 12, [](TkwGDIPlusGraphics& g) {
        g.FillRectangle(
            TkwGDIPlusLinearGradientBrush(TkwGPoint{0, 0}, TkwGPoint{16, 0}, kGdiRed, kGdiBlue), 0,
            0, 48, 12);
    });
    EXPECT_GT(GetRValue(b.Pixel(0, 5)), 230);
    // Column 15 is 15/16 of the way to blue, about 239 of 255, just before the pattern starts over
    // at column 16.
    EXPECT_GT(GetBValue(b.Pixel(15, 5)), 220);
    EXPECT_GT(GetRValue(b.Pixel(16, 5)), 230);  // tiled: the next period starts red again
    ExpectMatchesReference(b, "linear-points");
}

TEST(GdiPlus, LinearGradientWithBlendFactors) {
    Bitmap b = Render(40, 12, [](TkwGDIPlusGraphics& g) {
        TkwGDIPlusLinearGradientBrush brush(MakeGRect(0, 0, 40, 12), kGdiRed, kYellow,
                                            LinearGradientModeHorizontal);
        // A factor is the share of the second colour. Column 20 of 40 lies at position 0.5 and is
        // full yellow, whereas column 39 lies at 0.975, where the factor has dropped to 0.05 and
        // green to about 11.
        const float factors[] = {0, 1, 0}, positions[] = {0, 0.5f, 1};
        EXPECT_EQ(brush.SetBlend(factors, positions, 3), Ok);
        g.FillRectangle(brush, 0, 0, 40, 12);
    });
    // A cylinder: the second colour in the middle, the first at both edges.
    EXPECT_GT(GetGValue(b.Pixel(20, 6)), 200);
    EXPECT_LT(GetGValue(b.Pixel(0, 6)), 20);
    EXPECT_LT(GetGValue(b.Pixel(39, 6)), 20);
    ExpectMatchesReference(b, "linear-blend");
}

TEST(GdiPlus, LinearGradientAtAnAngleWithPresetColours) {
    Bitmap b = Render(32, 32, [](TkwGDIPlusGraphics& g) {
        TkwGDIPlusLinearGradientBrush brush(MakeGRect(0, 0, 32, 32), kGdiRed, kGdiBlue, 45.0f,
                                            false);
        const TkwGColor colors[] = {kGdiRed, kWhite, kGreen};
        const float positions[] = {0, 0.3f, 1};
        // The preset colours replace the red and blue given to the constructor, so the far corner
        // must come out green and not blue.
        EXPECT_EQ(brush.SetInterpolationColors(colors, positions, 3), Ok);
        g.FillRectangle(brush, 0, 0, 32, 32);
    });
    // At 45 degrees over a square the position grows with x + y: (0, 0) is at the start, (31, 31)
    // almost at the end, and (5, 20) and (20, 5) both add up to 25.
    EXPECT_GT(GetRValue(b.Pixel(0, 0)), 220);
    EXPECT_LT(GetRValue(b.Pixel(31, 31)), 30);
    EXPECT_GT(GetGValue(b.Pixel(31, 31)), 130);
    EXPECT_EQ(b.Pixel(5, 20), b.Pixel(20, 5));  // the same band across the diagonal
    ExpectMatchesReference(b, "linear-angle");
}

TEST(GdiPlus, PathGradientOnAnEllipse) {
    Bitmap b = Render(40, 32, [](TkwGDIPlusGraphics& g) {
        g.FillRectangle(TkwGDIPlusSolidBrush(kGreen), 0, 0, 40, 32);
        TkwGDIPlusGraphicsPath path;
        path.AddEllipse(4, 2, 32, 28);
        TkwGDIPlusPathGradientBrush brush(path);
        // An ellipse is held as four Bezier curves: one starting point and three more for each
        // curve, 1 + 4 * 3 = 13.
        EXPECT_EQ(brush.GetPointCount(), 13);
        brush.SetCenterColor(kYellow);
        int32_t count = 1;
        TkwGColor surround = kGreen;
        // One colour serves the whole outline, and count must still be 1 after the call.
        EXPECT_EQ(brush.SetSurroundColors(&surround, count), Ok);
        EXPECT_EQ(count, 1);
        // Moves the centre away from the middle of the ellipse, which is (20, 16); the yellow is
        // looked for at the new place.
        brush.SetCenterPoint({14, 12});
        g.FillPath(brush, path);
    });
    TColor centre = b.Pixel(14, 12);
    EXPECT_GT(GetRValue(centre), 230);
    EXPECT_GT(GetGValue(centre), 200);
    EXPECT_EQ(b.Pixel(0, 0), RGBColor(0, 160, 0));
    ExpectMatchesReference(b, "path-gradient");
}

TEST(GdiPlus, ImagesThroughThreePointsWithAColourKey) {
    TkwBitmap dib;
    dib.SetPixelFormat(pf24bit);
    dib.SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A 24-bit pixel takes three bytes in the order blue, green, red. Squares of two by
            // two pixels alternate between white and a colour whose green is 0, so no coloured
            // square can match the white key.
            uint8_t* p = dib.ScanLine(y) + 3 * x;
            bool white = ((x / 2) + (y / 2)) % 2 == 0;
            p[0] = white ? 255 : uint8_t(40 * y);
            p[1] = white ? 255 : 0;
            p[2] = white ? 255 : uint8_t(255 - 30 * x);
        }
    TkwGDIPlusBitmap image(dib);
    ASSERT_NE(image.Pixels(), nullptr);
    Bitmap b = Render(40, 40, [&](TkwGDIPlusGraphics& g) {
        g.FillRectangle(TkwGDIPlusSolidBrush(MakeColor(255, 200, 200, 200)), 0, 0, 40, 40);
        TkwGDIPlusImageAttributes keys;
        // With both ends of the key at white, only pure white drops out and the grey ground shows
        // through those squares.
        EXPECT_EQ(keys.SetColorKey(kWhite, kWhite), Ok);
        // The points receive the top left, top right and bottom left corners of the image. The
        // fourth corner follows as (38 + 2 - 20, 20 + 20 - 2) = (20, 38).
        TkwGPoint turned[3] = {{20, 2}, {38, 20}, {2, 20}};  // a quarter-turned diamond
        g.DrawImage(image, turned, 3, 0, 0, 8, 8, UnitPixel, &keys);
    });
    EXPECT_EQ(b.Pixel(1, 1), RGBColor(200, 200, 200));
    ExpectMatchesReference(b, "image-affine");
}

TEST(GdiPlus, RecordedPicturesDrawAsImages) {
    RecordingCanvas rec({10, 10});
    rec.SetBrushColor(RGBColor(0, 0, 255));
    rec.FillRect({0, 0, 5, 5});
    TkwGDIPlusMetaFile meta(std::make_shared<Picture>(rec.TakePicture()));
    EXPECT_EQ(meta.Width(), 10);
    // The picture doubles in size, so its blue square of 5 pixels covers columns and rows 0 to 9:
    // (9, 9) is the last blue pixel and (10, 10) is untouched.
    Bitmap b = Render(
        20, 20, [&](TkwGDIPlusGraphics& g) { EXPECT_EQ(g.DrawImage(meta, 0, 0, 20, 20), Ok); });
    EXPECT_EQ(b.Pixel(9, 9), RGBColor(0, 0, 255));
    EXPECT_EQ(b.Pixel(10, 10), clWhite);
}

TEST(GdiPlus, BitmapsFromStreams) {
    Bitmap src(3, 3);
    src.Fill(RGBColor(1, 2, 3));
    auto dir = std::filesystem::temp_directory_path() / "qel-gdiplus-stream";
    std::filesystem::create_directories(dir);
    src.SaveToFile((dir / "s.png").string());
    TMemoryStream s;
    s.LoadFromFile(dir / "s.png");
    s.SetPosition(0);
    TkwGDIPlusBitmap fromStream(s, false);
    EXPECT_EQ(fromStream.GetStatusOfFunction(), Ok);
    ASSERT_NE(fromStream.Pixels(), nullptr);
    EXPECT_EQ(fromStream.Pixels()->Pixel(2, 2), RGBColor(1, 2, 3));
    TMemoryStream junk;
    junk.WriteString("not a picture");
    // Writing leaves the position behind the text, so it goes back to 0 and the decoder refuses
    // the bytes themselves rather than an exhausted stream.
    junk.SetPosition(0);
    TkwGDIPlusBitmap bad(junk, false);
    EXPECT_EQ(bad.GetStatusOfFunction(), UnknownImageFormat);
    std::filesystem::remove_all(dir);
}
