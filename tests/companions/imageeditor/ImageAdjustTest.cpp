// The preview dialogs' adjustments and effects on pictures made in the test, and the dialogs
// themselves through the window.
#include <QSlider>
#include <QTabWidget>
#include <functional>

#include "companions/imageeditor/ImageAdjust.h"
#include "companions/imageeditor/ImageFrequencies.h"
#include "companions/imageeditor/PreviewDialog.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

using namespace rastiv;
using qeltest::FlatImage;
using qeltest::ImageEditorTest;
using qeltest::RampImage;

TEST(ImageAdjustments, PointAdjustmentsGiveTheExpectedColours) {
    struct Case {
        const char* Name;
        std::function<QImage(const QImage&)> Adjust;
        QRgb From, To;
    };
    // Values past the range stop at its end: blue 100 + 300 gives 255. With no contrast every
    // channel falls to the middle, 128. Taking the saturation from pure red in HSV leaves its full
    // value, which is white.
    const Case cases[] = {
        {"no change", [](const QImage& i) { return ContrastBrightness(i, 0, 0); },
         qRgb(100, 30, 200), qRgb(100, 30, 200)},
        {"brightest", [](const QImage& i) { return ContrastBrightness(i, 0, 100); },
         qRgb(100, 100, 100), qRgb(255, 255, 255)},
        {"no contrast", [](const QImage& i) { return ContrastBrightness(i, -100, 0); },
         qRgb(10, 240, 100), qRgb(128, 128, 128)},
        {"hue 120", [](const QImage& i) { return AdjustHsl(i, 120, 0, 0); }, qRgb(255, 0, 0),
         qRgb(0, 255, 0)},
        {"no lightness", [](const QImage& i) { return AdjustHsl(i, 0, 0, -100); },
         qRgb(200, 100, 50), qRgb(0, 0, 0)},
        {"hue 240", [](const QImage& i) { return AdjustHsv(i, 240, 0, 0); }, qRgb(255, 0, 0),
         qRgb(0, 0, 255)},
        {"no saturation", [](const QImage& i) { return AdjustHsv(i, 0, -100, 0); }, qRgb(255, 0, 0),
         qRgb(255, 255, 255)},
        {"rgb", [](const QImage& i) { return AdjustRgb(i, 10, -10, 300); }, qRgb(100, 100, 100),
         qRgb(110, 90, 255)},
        {"identity filter",
         [](const QImage& i) {
             // Nine weights with a 1 in the middle and a divisor of 1: each pixel is only itself.
             return UserFilter(i, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1);
         },
         qRgb(1, 2, 3), qRgb(1, 2, 3)},
        {"sharpen flat", [](const QImage& i) { return Sharpened(i, 300); }, qRgb(9, 99, 199),
         qRgb(9, 99, 199)},
        {"relief of a flat picture", [](const QImage& i) { return BumpMapped(i, 5, 0); },
         qRgb(9, 99, 199), qRgb(128, 128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage out = c.Adjust(FlatImage(6, 5, c.From));
        ASSERT_EQ(out.size(), QSize(6, 5));
        // Away from the border, so filters that look at neighbours have real ones on every side.
        const QRgb p = out.pixel(3, 2);
        // One step of tolerance allows for rounding on the way through HSL or HSV and back.
        EXPECT_NEAR(qRed(p), qRed(c.To), 1);
        EXPECT_NEAR(qGreen(p), qGreen(c.To), 1);
        EXPECT_NEAR(qBlue(p), qBlue(c.To), 1);
    }
}

TEST(ImageAdjustments, EqualizationSharpeningAndEffects) {
    QImage two = FlatImage(10, 2, qRgb(50, 50, 50));
    for (int y = 0; y < 2; ++y)
        for (int x = 5; x < 10; ++x) two.setPixel(x, y, qRgb(60, 60, 60));
    // Two levels only 10 apart, each on half the pixels, are spread to the ends of the range.
    const QImage equal = Equalized(two);
    EXPECT_EQ(equal.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(equal.pixel(9, 0), qRgb(255, 255, 255));

    QImage step = FlatImage(10, 3, qRgb(100, 100, 100));
    for (int y = 0; y < 3; ++y)
        for (int x = 5; x < 10; ++x) step.setPixel(x, y, qRgb(200, 200, 200));
    const QImage sharp = Sharpened(step, 100);
    // Sharpening overshoots on both sides of the edge between columns 4 and 5. The middle row is
    // read, with neighbours above and below.
    EXPECT_LT(qRed(sharp.pixel(4, 1)), 100) << "darker before the edge";
    EXPECT_GT(qRed(sharp.pixel(5, 1)), 200) << "lighter after it";

    // The lens shows what lies nearer its middle; its rim and beyond stay.
    const QImage ramp = RampImage(100, 100);
    const QImage lens = Lensed(ramp, QPoint(50, 50), 30, 2);
    EXPECT_EQ(lens.pixel(50, 50), ramp.pixel(50, 50));
    // Red rises with x in the ramp, so a lower red at x = 60 means the pixel was fetched from
    // nearer the centre at 50.
    EXPECT_LT(qRed(lens.pixel(60, 50)), qRed(ramp.pixel(60, 50)));
    // 40 from the centre and so beyond the radius of 30.
    EXPECT_EQ(lens.pixel(90, 50), ramp.pixel(90, 50));

    EXPECT_EQ(Waved(ramp, 0, 10, 0), ramp);
    const QImage wave = Waved(ramp, 5, 40, 90);
    // The phase of 90 degrees starts the wave at its crest, where the sine is 1, so row 0 moves by
    // the full 5 pixels: 20 shows what was at 15.
    EXPECT_EQ(wave.pixel(20, 0), ramp.pixel(15, 0)) << "the first row shifted by the amplitude";

    QImage dot = FlatImage(9, 9, qRgb(0, 0, 0));
    dot.setPixel(4, 4, qRgb(255, 255, 255));
    EXPECT_EQ(Morphed(dot, mfErode, 3), FlatImage(9, 9, qRgb(0, 0, 0)));
    const QImage grown = Morphed(dot, mfDilate, 3);
    // The 3 by 3 window grows the dot at (4, 4) by one pixel each way, so it reaches (3, 3) but
    // not (2, 2).
    EXPECT_EQ(grown.pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(grown.pixel(2, 2), qRgb(0, 0, 0));
    // Open erodes first, and the dot is gone before it could grow back. Close dilates first, so
    // the erosion after it returns the dot.
    EXPECT_EQ(Morphed(dot, mfOpen, 3), FlatImage(9, 9, qRgb(0, 0, 0)));
    EXPECT_EQ(Morphed(dot, mfClose, 3), dot);
}

TEST_F(ImageEditorTest, PreviewDialogsApplyTheirCurrentPage) {
    TMainForm& form = Start({Picture("x.png", FlatImage(60, 40, qRgb(100, 100, 100)))});
    const platform::TDialogRunner old = platform::SetDialogRunner([](QDialog& d) {
        auto* previews = dynamic_cast<TfPreviews*>(&d);
        if (!previews) return int32_t(QDialog::Rejected);
        previews->show();
        const int32_t page = previews->Pages()->count() == 6 ? 5 : 2;  // Rotate, or RGB
        previews->Pages()->setCurrentIndex(page);
        // One value serves both dialogs: slider 0 is red on the RGB page and the angle on the
        // Rotate page.
        previews->Slider(page, 0)->setValue(90);
        EXPECT_FALSE(previews->PreviewImage().isNull());
        if (const char* out = std::getenv("QEL_RENDER_OUT"))
            previews->grab().save(QString(out) + "/rastiv-previews-" +
                                  QString::number(previews->Pages()->count()) + ".png");
        // Accepting applies the page that is current, so the page has to be chosen before.
        return int32_t(QDialog::Accepted);
    });
    form.Action(actColorAdjust)->trigger();
    EXPECT_EQ(form.View().Image().pixel(5, 5), qRgb(190, 100, 100)) << "red raised by 90";
    form.Action(actEffects)->trigger();
    EXPECT_EQ(form.View().Image().size(), QSize(40, 60)) << "turned by 90";
    platform::SetDialogRunner(old);
    const QStringList adjust = {"Contrast",         "HSL",          "RGB",
                                "User filter",      "Equalization", "FFT",
                                "Gamma Correction", "Sharpen"};
    const auto pages = ColorAdjustPages();
    ASSERT_EQ(pages.size(), size_t(adjust.size()));
    // The order matters as well as the names, since the runner above picks the RGB page by its
    // index, 2.
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].Name, adjust[qsizetype(i)]);
}

TEST(ImageAdjustments, FrequencyFilterKeepsTheChosenRing) {
    // A fine checker is all high frequency around a mean grey.
    QImage checker(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(200, 100, 0) : qRgb(0, 100, 200));
    EXPECT_EQ(FrequencyFiltered(checker, 0, 100), checker) << "everything kept";
    // The lower half of the range loses the checker and leaves each channel's mean: 200 and 0 give
    // 100.
    const QImage low = FrequencyFiltered(checker, 0, 50);
    for (QPoint p : {QPoint(0, 0), QPoint(5, 9)}) EXPECT_EQ(low.pixel(p), qRgb(100, 100, 100));
    const QImage high = FrequencyFiltered(checker, 60, 100);
    // The mean is kept even though the range starts at 60. Without it, red would only swing around
    // 0 and couldn't reach 200.
    EXPECT_EQ(high.pixel(1, 0), checker.pixel(1, 0));
    // Not a power of two: padded, and the flat picture stays flat.
    const QImage flat = FlatImage(13, 7, qRgb(40, 80, 120));
    // Compared pixel by pixel, so the padding must not bleed into the edges.
    EXPECT_EQ(FrequencyFiltered(flat, 0, 30), flat);
}
