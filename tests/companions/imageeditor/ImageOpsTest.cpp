// The editing commands' picture functions on pictures made in the test: colours, black and
// white, geometry, resampling, pasting, noise, edges and skew.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>
#include <cmath>
#include <functional>

#include "companions/imageeditor/ImageColors.h"
#include "companions/imageeditor/ImageFilters.h"
#include "companions/imageeditor/ImageGeometry.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

using namespace rastiv;
using qeltest::FlatImage;
using qeltest::RampImage;

namespace {

// The alpha byte is forced to 255, so a colour counts once whatever alpha it carries, and the
// set's members compare equal to qRgb values.
QSet<QRgb> ColorsOf(const QImage& image) {
    QSet<QRgb> colors;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colors.insert(image.pixel(x, y) | 0xFF000000u);
    return colors;
}

int Grey(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y));
}

}  // namespace

// Each case sends a flat picture through one command and looks at one pixel. Negative takes each
// channel from 255, so (10, 200, 255) gives (245, 55, 0). The two threshold cases fix the border:
// at threshold 100, level 99 turns black and level 100 itself turns white.
TEST(ImageCommands, PointOperationsGiveTheExpectedPixels) {
    struct Case {
        const char* Name;
        std::function<QImage(const QImage&)> Command;
        QRgb From, To;
    };
    const Case cases[] = {
        {"negative", Negative, qRgb(10, 200, 255), qRgb(245, 55, 0)},
        {"grey scale", GreyScale, qRgb(10, 200, 255),
         qRgb(qGray(10, 200, 255), qGray(10, 200, 255), qGray(10, 200, 255))},
        {"threshold below", [](const QImage& i) { return ThresholdBW(i, 100); }, qRgb(99, 99, 99),
         qRgb(0, 0, 0)},
        {"threshold at", [](const QImage& i) { return ThresholdBW(i, 100); }, qRgb(100, 100, 100),
         qRgb(255, 255, 255)},
        {"clear", [](const QImage& i) { return Cleared(i); }, qRgb(1, 2, 3), 0xFFEBF2FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage out = c.Command(FlatImage(5, 4, c.From));
        ASSERT_EQ(out.size(), QSize(5, 4));
        EXPECT_EQ(out.pixel(2, 3), c.To);
    }
    // Clear fills with the processor's background, 16773867 as a colour value.
    const QRgb background = Cleared(FlatImage(1, 1, 0)).pixel(0, 0);
    // Red sits in the lowest byte here, unlike in a QRgb: 235 + 242 * 256 + 255 * 65536 =
    // 16773867.
    EXPECT_EQ(qRed(background) | qGreen(background) << 8 | qBlue(background) << 16, 16773867);
}

TEST(ImageCommands, ReduceColorsKeepsAtMostTheAskedNumber) {
    const QImage ramp = RampImage(120, 90);
    // The ramp has 120 x 90 = 10800 different colours, so even the largest limit tried below
    // forces a real reduction.
    ASSERT_GT(ColorsOf(ramp).size(), 256);
    for (int32_t n : {2, 16, 256}) {
        SCOPED_TRACE(n);
        const QImage out = ReduceColors(ramp, n);
        ASSERT_EQ(out.size(), ramp.size());
        EXPECT_LE(ColorsOf(out).size(), n);
        // The lower bound keeps a result that collapses to very few colours from passing: for 16
        // asked, at least 8 must appear.
        EXPECT_GE(ColorsOf(out).size(), n / 2) << "the colours are used";
        // Each pixel near its own colour: closer the more colours are kept.
        int64_t error = 0;
        for (int y = 0; y < ramp.height(); ++y)
            for (int x = 0; x < ramp.width(); ++x) {
                const QRgb a = ramp.pixel(x, y), b = out.pixel(x, y);
                error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
            }
        const double mean = double(error) / (ramp.width() * ramp.height());
        // The mean is the sum of the three channel differences per pixel, at most 765, and the
        // allowance tightens from 140 to 40 to 12 as more colours are kept.
        EXPECT_LT(mean, n == 2 ? 140 : n == 16 ? 40 : 12);
    }
    // Few colours stay as they are; fewer than two asked changes nothing.
    const QImage two = FlatImage(4, 4, qRgb(1, 2, 3));
    EXPECT_EQ(ReduceColors(two, 16), two);
    EXPECT_EQ(ReduceColors(ramp, 0), ramp.convertToFormat(QImage::Format_RGB32));
}

TEST(ImageCommands, BlackAndWhiteByThresholdAutomaticallyAndByDither) {
    // Two grey levels: the automatic threshold parts them.
    QImage two = FlatImage(40, 20, qRgb(60, 60, 60));
    // The temporary painter ends with this statement, so the picture is no longer being painted on
    // when it is read below.
    QPainter(&two).fillRect(20, 0, 20, 20, QColor(180, 180, 180));
    const int32_t t = AutomaticThreshold(two);
    // A level equal to the threshold turns white, so the threshold must lie above 60 to keep the
    // dark half black, but may be 180 itself.
    EXPECT_GT(t, 60);
    EXPECT_LE(t, 180);
    // Passing -1 instead of a level makes the command find the threshold itself.
    const QImage automatic = ThresholdBW(two, -1);
    EXPECT_EQ(automatic.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(automatic.pixel(35, 5), qRgb(255, 255, 255));
    // Ordered dither: only black and white, as much white as the grey level asks for.
    for (int level : {0, 64, 128, 191, 255}) {
        SCOPED_TRACE(level);
        const QImage out = OrderedDitherBW(FlatImage(32, 32, qRgb(level, level, level)));
        EXPECT_TRUE(ColorsOf(out).subtract({qRgb(0, 0, 0), qRgb(255, 255, 255)}).isEmpty());
        int white = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) white += out.pixel(x, y) == qRgb(255, 255, 255);
        // The tolerance of 1/64 is 16 of the 1024 pixels. Level 64 asks for 64 / 255 of them,
        // about 257 white ones.
        EXPECT_NEAR(white / 1024.0, level / 255.0, 1.0 / 64);
    }
}

TEST(ImageCommands, FlipsAndRotationsTurnToTheLeft) {
    // The sides are odd and unequal, so a swapped axis or a turn the wrong way shows in the size
    // or in the pixels.
    const QImage ramp = RampImage(7, 5);
    const QImage vertical = Flipped(ramp, true), horizontal = Flipped(ramp, false);
    // A turn by 270 to the left is a quarter turn to the right. It is asked for with smoothing on,
    // and the exact pixel checks below show that right angles are still copied without blending.
    const QImage left = Rotated(ramp, 90, false), right = Rotated(ramp, 270, true);
    ASSERT_EQ(left.size(), QSize(5, 7));
    ASSERT_EQ(right.size(), QSize(5, 7));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(vertical.pixel(x, 4 - y), ramp.pixel(x, y));
            EXPECT_EQ(horizontal.pixel(6 - x, y), ramp.pixel(x, y));
            // To the left: the top-right corner comes to the top left.
            EXPECT_EQ(left.pixel(y, 6 - x), ramp.pixel(x, y)) << x << "," << y;
            EXPECT_EQ(right.pixel(4 - y, x), ramp.pixel(x, y)) << x << "," << y;
        }
    // 45 degrees: the corners get the background; antialiasing blends the edges.
    const QImage black = FlatImage(40, 40, qRgb(0, 0, 0));
    const QImage smooth = Rotated(black, 45, true), sharp = Rotated(black, 45, false);
    // The diagonal of a 40 x 40 square is 40 * 1.414 = 56.6, and one pixel is left for rounding.
    EXPECT_NEAR(smooth.width(), 57, 1);
    EXPECT_EQ(smooth.pixel(1, 1), ProcessorBackground);
    EXPECT_EQ(smooth.pixel(smooth.width() / 2, smooth.height() / 2), qRgb(0, 0, 0));
    EXPECT_GT(ColorsOf(smooth).size(), 4) << "blended edge pixels";
    // Without smoothing only black and the background may occur.
    EXPECT_LE(ColorsOf(sharp).size(), 2);
    // Turned left by 45: a mark at the middle of the top edge moves towards the left.
    QImage marked = FlatImage(40, 40, qRgb(255, 255, 255));
    QPainter(&marked).fillRect(18, 0, 4, 4, Qt::black);
    const QImage turned = Rotated(marked, 45, false);
    QPoint dark;
    for (int y = 0; y < turned.height(); ++y)
        for (int x = 0; x < turned.width(); ++x)
            if (turned.pixel(x, y) == qRgb(0, 0, 0)) dark = QPoint(x, y);
    // The mark starts about 18 above the centre. Turned left by 45 degrees it lies about 13 left
    // of the centre and 13 above it, so both coordinates must fall in the first half.
    EXPECT_LT(dark.x(), turned.width() / 2);
    EXPECT_LT(dark.y(), turned.height() / 2);
}

TEST(ImageCommands, CanvasResizeAndResampling) {
    const QImage ramp = RampImage(40, 30);
    // One call grows the width and cuts the height, so both directions are covered: columns from
    // 40 on are new, rows from 20 on are gone.
    const QImage canvas = ResizedCanvas(ramp, 50, 20);
    ASSERT_EQ(canvas.size(), QSize(50, 20));
    EXPECT_EQ(canvas.pixel(39, 19), ramp.pixel(39, 19)) << "unscaled at the top left";
    EXPECT_EQ(canvas.pixel(45, 5), ProcessorBackground);
    // A side of zero or less is refused by handing the picture back unchanged, in both functions.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}}) {
        EXPECT_EQ(ResizedCanvas(ramp, w, h), ramp);
        EXPECT_EQ(Resampled(ramp, w, h, 3), ramp);
    }
    // None takes the nearest pixel.
    const QImage doubled = Resampled(ramp, 80, 60, 0);
    // At double size each source pixel covers a 2 x 2 block, so (21, 41) comes from (10, 20).
    EXPECT_EQ(doubled.pixel(21, 41), ramp.pixel(10, 20));
    // Every filter: a flat picture stays flat (the shared resampler leaves its weights unscaled,
    // so shrinking may drift by a few levels), a fine checker shrinks to its mean grey.
    QImage checker(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
    for (int32_t filter = 0; filter < 7; ++filter) {
        SCOPED_TRACE(filter);
        const QImage flat = Resampled(FlatImage(30, 20, qRgb(90, 140, 30)), 13, 7, filter);
        ASSERT_EQ(flat.size(), QSize(13, 7));
        const QRgb c = flat.pixel(6, 3);
        EXPECT_NEAR(qRed(c), 90, 4);
        EXPECT_NEAR(qGreen(c), 140, 4);
        EXPECT_NEAR(qBlue(c), 30, 4);
        // Filter 0 picks single pixels, so from the checker it would return 0 or 200 and not the
        // mean of 100.
        if (filter == 0) continue;
        const QImage small = Resampled(checker, 16, 16, filter);
        EXPECT_NEAR(Grey(small, 8, 8), 100, 12);
    }
}

TEST(ImageCommands, CropFillAndPaste) {
    const QImage ramp = RampImage(40, 30);
    const QImage crop = Cropped(ramp, QRect(5, 6, 10, 8));
    ASSERT_EQ(crop.size(), QSize(10, 8));
    EXPECT_EQ(crop.pixel(0, 0), ramp.pixel(5, 6));
    EXPECT_EQ(Cropped(ramp, QRect(100, 100, 5, 5)), ramp) << "nothing inside";
    // The mask has the picture's size, one byte per pixel; 255 marks a pixel to fill and 0 leaves
    // it alone.
    QImage mask(40, 30, QImage::Format_Grayscale8);
    mask.fill(0);
    mask.setPixel(3, 4, 255);
    const QImage filled = rastiv::Filled(ramp, mask, qRgb(1, 2, 3));
    EXPECT_EQ(filled.pixel(3, 4), qRgb(1, 2, 3));
    EXPECT_EQ(filled.pixel(4, 4), ramp.pixel(4, 4));
    const QImage clip = FlatImage(4, 2, qRgb(250, 0, 0));
    // The 4 x 2 clip covers columns 10 to 13 and rows 20 to 21, so (13, 21) is its last pixel and
    // (14, 21) the first one beside it.
    const QImage atPoint = PastedAt(ramp, clip, QPoint(10, 20));
    EXPECT_EQ(atPoint.pixel(10, 20), qRgb(250, 0, 0));
    EXPECT_EQ(atPoint.pixel(13, 21), qRgb(250, 0, 0));
    EXPECT_EQ(atPoint.pixel(14, 21), ramp.pixel(14, 21));
    // The rectangle starts at 2 and is 20 x 10, so its last pixel is (21, 11), far beyond the
    // clip's own size; only scaling fills it.
    const QImage toRect = PastedToRect(ramp, clip, QRect(2, 2, 20, 10));
    EXPECT_EQ(toRect.pixel(2, 2), qRgb(250, 0, 0));
    EXPECT_EQ(toRect.pixel(21, 11), qRgb(250, 0, 0)) << "scaled to the rectangle";
    EXPECT_EQ(toRect.pixel(22, 12), ramp.pixel(22, 12));
}

TEST(ImageCommands, NoiseEdgesAndSkew) {
    QImage noisy = FlatImage(30, 30, qRgb(120, 120, 120));
    // One of the specks sits in the corner (29, 0), where part of the neighbourhood lies outside
    // the picture.
    for (QPoint p : {QPoint(3, 3), QPoint(15, 20), QPoint(29, 0)})
        noisy.setPixel(p, qRgb(255, 0, 0));
    EXPECT_EQ(ColorsOf(NoiseRemoved(noisy)), QSet<QRgb>{qRgb(120, 120, 120)});

    QImage square = FlatImage(40, 40, qRgb(255, 255, 255));
    QPainter(&square).fillRect(10, 10, 20, 20, Qt::black);
    const QImage edges = Edges(square);
    // The square covers 10 to 29 both ways, so columns 10 and 29 are its outermost black ones.
    // Areas of one colour must come out as exactly 0, whether black or white.
    EXPECT_GT(Grey(edges, 10, 20), 128) << "the border";
    EXPECT_GT(Grey(edges, 29, 20), 128);
    EXPECT_EQ(Grey(edges, 20, 20), 0) << "inside";
    EXPECT_EQ(Grey(edges, 3, 3), 0) << "outside";

    // Ruled lines turned 3 degrees to the left: measured and straightened.
    QImage page = FlatImage(400, 300, qRgb(255, 255, 255));
    {
        QPainter painter(&page);
        for (int y = 20; y < 300; y += 25) painter.fillRect(30, y, 340, 3, Qt::black);
    }
    // The new corners are filled with white like the page, so they add no dark shapes to what
    // SkewAngle measures.
    const QImage skewed = Rotated(page, 3, true, qRgb(255, 255, 255));
    const double angle = SkewAngle(skewed);
    // The result is the turn that straightens the page, not the turn it has had: a page turned by
    // 3 gives -3, and turning by that value brings the next measurement near 0.
    EXPECT_NEAR(angle, -3, 0.2);
    EXPECT_NEAR(SkewAngle(Rotated(skewed, angle, true, qRgb(255, 255, 255))), 0, 0.2);
    EXPECT_NEAR(SkewAngle(page), 0, 0.05);
    // A page without any dark pixel gives exactly 0.
    EXPECT_EQ(SkewAngle(FlatImage(20, 20, qRgb(255, 255, 255))), 0);
}

TEST(ImageCommands, MagicWandModesTakeConnectedHolesOrEveryNearPixel) {
    // White ground; a black square ring with a white hole; a separate black block; one pixel
    // of the ring a little lighter than black.
    QImage image = FlatImage(40, 20, qRgb(255, 255, 255));
    QPainter painter(&image);
    painter.fillRect(2, 2, 12, 12, Qt::black);
    painter.fillRect(5, 5, 6, 6, Qt::white);
    painter.fillRect(30, 5, 4, 4, Qt::black);
    painter.end();
    // The difference from black is 10, so this pixel belongs to the ring at tolerance 15 and not
    // at 0.
    image.setPixel(2, 8, qRgb(10, 10, 10));
    // The ring has 144 - 36 = 108 pixels, the hole 36 and the block 16, so the four cases expect
    // 108, 144, 124 and 107.
    const int ring = 12 * 12 - 6 * 6, hole = 6 * 6, block = 4 * 4;
    const struct {
        const char* Name;
        int32_t Mode, Tolerance;
        int Count;
    } cases[] = {
        {"exclusive: the ring only", wmExclusive, 15, ring},
        {"inclusive: the ring and its hole", wmInclusive, 15, ring + hole},
        {"general: every near pixel", wmGeneral, 15, ring + block},
        {"the lighter pixel is left out at tolerance 0", wmExclusive, 0, ring - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The click at (3, 3) falls in the ring, whose left and top sides cover 2 to 4.
        const QImage mask = MagicWandMask(image, {3, 3}, c.Tolerance, c.Mode);
        ASSERT_EQ(mask.size(), image.size());
        int count = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) count += mask.constScanLine(y)[x] == 255;
        EXPECT_EQ(count, c.Count);
        EXPECT_EQ(mask.constScanLine(0)[0], 0) << "the ground is never taken";
    }
    EXPECT_EQ(MagicWandMask(image, {-1, 3}, 15, wmGeneral).pixel(3, 3) & 0xFF, 0u)
        << "a click outside the picture takes nothing";
}
