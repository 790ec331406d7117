#include "platform/graphics/QtCanvas.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfWriter>
#include <string>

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
