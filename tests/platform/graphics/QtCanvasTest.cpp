#include "platform/graphics/QtCanvas.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfWriter>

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
