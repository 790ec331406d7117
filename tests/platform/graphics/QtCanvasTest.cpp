#include "platform/graphics/QtCanvas.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfWriter>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Region.h"

using namespace platform;

// The same canvas draws on any paint device: here a PDF page, as albums and plots are written.
TEST(QtCanvas, DrawsOnAPdfWriter) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(72);
        QtCanvas c(&pdf);
        EXPECT_GT(c.DeviceSize().cx, 0);
        EXPECT_EQ(c.DpiX(), 72);
        c.SetPenColor(RGBColor(255, 0, 0));
        c.MoveTo(10, 10);
        c.LineTo(200, 100);
        c.TextOut(20, 40, "Plan");
        c.Flush();
    }
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 500);
}

TEST(QtCanvas, DrawsOnAQtImageAndLetsItBeReadBetweenCalls) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QtCanvas c(&img);
    c.SetBrushColor(RGBColor(0, 0, 255));
    c.FillRect({0, 0, 5, 5});
    c.Flush();
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 255));
    c.FillRect({5, 5, 10, 10});  // the painter starts again after a flush
    c.Flush();
    EXPECT_EQ(img.pixel(7, 7), qRgb(0, 0, 255));
}

// A clip of several rectangles, set after a rectangle clip was dropped and something was drawn
// without a clip, still limits what is drawn: a sheet's second viewport with a hole in it.
TEST(QtCanvas, ARegionClipHoldsAfterTheClipWasDropped) {
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QtCanvas c(&img);
    c.SetPenColor(RGBColor(255, 0, 0));
    const int32_t saved = c.SaveDC();
    const Region first(TRect{0, 0, 5, 10});
    c.SelectClipRegion(&first);
    c.MoveTo(0, 1);
    c.LineTo(20, 1);
    c.RestoreDC(saved);
    c.MoveTo(0, 3);
    c.LineTo(2, 3);
    Region band(TRect{5, 0, 15, 10});
    const Region hole(TRect{8, 0, 12, 10});
    band.CombineWith(hole, RGN_XOR);
    c.SelectClipRegion(&band);
    c.MoveTo(0, 5);
    c.LineTo(20, 5);
    c.Flush();
    std::string row;
    for (int x = 0; x < 20; ++x) row += img.pixel(x, 5) == qRgb(255, 255, 255) ? '.' : '#';
    EXPECT_EQ(row, ".....###....###.....");
}

namespace {

// Lines of a fixed seed, some leaving the device, with the pen changed now and then.
void DrawScene(Canvas& c, int32_t kind) {
    uint32_t seed = 7;
    auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(range)) - 10;
    };
    const TColor colours[] = {RGBColor(255, 0, 0), RGBColor(0, 128, 0), RGBColor(0, 0, 255)};
    for (int32_t i = 0; i < 300; ++i) {
        if (i % 7 == 0) c.SetPenColor(colours[(i / 7) % 3]);
        if (kind == 1 && i == 150) {
            // A clip set in the middle of a run of one pen.
            const Region band(TRect{10, 5, 50, 40});
            c.SelectClipRegion(&band);
        }
        if (kind == 2 && i % 50 == 25) {
            c.SetBrush({RGBColor(200, 200, 0), bsSolid});
            c.FillRect({next(60), next(60), next(60) + 20, next(60) + 20});
        }
        if (kind == 3 && i == 100) c.SetPenMode(pmXor);
        if (kind == 4 && i % 40 == 0) c.SetPenWidth(i % 80 == 0 ? 3 : 1);
        if (i % 5 == 3) {
            const TPoint poly[4] = {{next(80), next(80)},
                                    {next(80), next(80)},
                                    {next(80), next(80)},
                                    {next(80), next(80)}};
            if (i % 2) {
                c.Polyline(poly, 4);
            } else {
                // A closed outline, as curves are stroked.
                c.BeginPath();
                c.Polyline(poly, 4);
                c.CloseFigure();
                c.EndPath();
                c.StrokePath();
            }
        } else {
            c.MoveTo(next(80), next(80));
            c.LineTo(next(80), next(80));
        }
    }
}

}  // namespace

// Lines held back in a batch come out as the same pixels as lines drawn one call each, whatever
// changes between them: pens, clips, fills, raster modes and widths.
TEST(QtCanvas, ABatchDrawsThePixelsOfSingleCalls) {
    for (int32_t kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        QImage single(64, 64, QImage::Format_RGB32), batched(64, 64, QImage::Format_RGB32);
        single.fill(Qt::white);
        batched.fill(Qt::white);
        {
            QtCanvas c(&single);
            DrawScene(c, kind);
        }
        {
            QtCanvas c(&batched);
            c.BeginBatch();
            DrawScene(c, kind);
            c.EndBatch();
            c.Flush();
        }
        EXPECT_TRUE(single == batched);
    }
}

// What a batch holds back is drawn before anything reads or draws over it.
TEST(QtCanvas, ABatchIsDrawnBeforeAPixelIsReadOrCovered) {
    Bitmap bmp(20, 20);
    bmp.Fill(clWhite);
    Canvas& c = bmp.GetCanvas();
    c.BeginBatch();
    c.SetPenColor(RGBColor(255, 0, 0));
    c.MoveTo(0, 5);
    c.LineTo(20, 5);
    EXPECT_EQ(c.GetPixel(10, 5), RGBColor(255, 0, 0));
    c.MoveTo(0, 10);
    c.LineTo(20, 10);
    // A fill over the second line comes after it.
    c.SetBrush({RGBColor(0, 0, 255), bsSolid});
    c.FillRect({8, 8, 12, 12});
    c.EndBatch();
    EXPECT_EQ(bmp.Pixel(10, 10), RGBColor(0, 0, 255));
    EXPECT_EQ(bmp.Pixel(3, 10), RGBColor(255, 0, 0));
}
