// The editor's Edit, Image and Tools commands through its window: Undo, the clipboard commands
// on a selection, and the dialogs (answered by the test) with OK and with Cancel.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest/QTest>
#include <functional>

#include "companions/imageeditor/EditorDialogs.h"
#include "companions/imageeditor/ImageGeometry.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"

using namespace rastiv;
using qeltest::ImageEditorTest;
using qeltest::RampImage;
using qeltest::TMouse;

namespace {

// Answers every dialog the caller's own way, restoring the runner after the scope.
class ScopedRunner {
public:
    explicit ScopedRunner(platform::TDialogRunner runner)
        : FOld(platform::SetDialogRunner(std::move(runner))) {}
    // Runs on every way out of the scope, a failed ASSERT's early return included, so a later test
    // never meets this runner.
    ~ScopedRunner() { platform::SetDialogRunner(std::move(FOld)); }

private:
    platform::TDialogRunner FOld;
};

// Plays the user in a dialog of type D: shows it, lets set change its controls, grabs it if a file
// name is given, and reports OK without pressing the button. A dialog of another type is rejected,
// so the command behind it sees a Cancel.
template <typename D>
int32_t RunDialog(QDialog& dialog, const std::function<void(D&)>& set, const std::string& grab) {
    auto* d = dynamic_cast<D*>(&dialog);
    if (!d) return QDialog::Rejected;
    d->show();
    set(*d);
    // Lets the changes made by set be laid out and painted before the grab.
    QApplication::processEvents();
    if (!grab.empty()) {
        const QPixmap picture = d->grab();
        EXPECT_FALSE(picture.isNull()) << grab;
        // The picture is written only when this variable names a folder, but the grab is made and
        // checked either way.
        if (const char* out = std::getenv("QEL_RENDER_OUT"))
            picture.save(QString::fromStdString(std::string(out) + "/" + grab));
    }
    return QDialog::Accepted;
}

}  // namespace

TEST_F(ImageEditorTest, UndoRestoresOnceAndASecondUndoDoesNothing) {
    const QImage ramp = RampImage(60, 40);
    TMainForm& form = Start({Picture("x.png", ramp)});
    EXPECT_FALSE(form.Action(actUndo)->isEnabled());
    form.Action(actNegative)->trigger();
    // The ramp's blue is 90 here, so its negative is 165. Red and green are worked out from the
    // ramp itself.
    EXPECT_EQ(form.View().Image().pixel(5, 5),
              qRgb(255 - qRed(ramp.pixel(5, 5)), 255 - qGreen(ramp.pixel(5, 5)), 255 - 90));
    EXPECT_TRUE(form.Action(actUndo)->isEnabled());
    // A second change on top of the negative, so one Undo has to bring back the negative and not
    // the ramp.
    form.Action(actVerticalFlip)->trigger();
    form.Action(actUndo)->trigger();
    EXPECT_EQ(form.View().Image().pixel(5, 5),
              qRgb(255 - qRed(ramp.pixel(5, 5)), 255 - qGreen(ramp.pixel(5, 5)), 255 - 90))
        << "only the last command is undone";
    EXPECT_FALSE(form.Action(actUndo)->isEnabled());
    const QImage before = form.View().Image();
    // Calls the method directly, because triggering a disabled action does nothing and would prove
    // nothing.
    form.Undo();
    EXPECT_EQ(form.View().Image(), before) << "the second Undo keeps the picture";
    // The menu update enables Undo only with something to undo.
    QEvent activate(QEvent::WindowActivate);
    // The event is sent by hand so that the window updates its menu without really being
    // activated.
    QApplication::sendEvent(&form, &activate);
    EXPECT_FALSE(form.Action(actUndo)->isEnabled());
    form.Action(actGrayScale)->trigger();
    QApplication::sendEvent(&form, &activate);
    EXPECT_TRUE(form.Action(actUndo)->isEnabled());
    form.Action(actUndo)->trigger();
    EXPECT_EQ(form.View().Image(), before);
}

TEST_F(ImageEditorTest, CancelInEveryDialogLeavesThePicture) {
    TMainForm& form = Start({Picture("x.png", RampImage(50, 30))});
    const QImage before = form.View().Image();
    const int32_t filter = form.View().ZoomFilter();
    int shown = 0;
    ScopedRunner runner([&](QDialog&) {
        ++shown;
        return QDialog::Rejected;
    });
    for (TMainAction a : {actReduceColors, actConvertBW, actResize, actResample, actRotate,
                          actZoomProperties, actColorAdjust, actEffects, actPrint}) {
        SCOPED_TRACE(form.Action(a)->text().toStdString());
        form.Action(a)->trigger();
        EXPECT_EQ(form.View().Image(), before);
        // A cancelled command must not leave an undo step, or Undo would be offered with nothing
        // to take back.
        EXPECT_FALSE(form.CanUndo());
    }
    EXPECT_EQ(shown, 8) << "Reduce colors asks through an input box";
    EXPECT_EQ(RequestsOf(platform::TDialogKind::InputQuery).size(), 1u);
    EXPECT_EQ(RequestsOf(platform::TDialogKind::InputQuery)[0]->Caption, "Reduce Colors");
    EXPECT_EQ(RequestsOf(platform::TDialogKind::InputQuery)[0]->Text, "Insert colors of image:");
    // Zoom properties changes the view and not the picture, so its Cancel can only be checked
    // through the filter.
    EXPECT_EQ(form.View().ZoomFilter(), filter);
}

TEST_F(ImageEditorTest, ReduceColorsTakesTheTypedNumber) {
    TMainForm& form = Start({Picture("x.png", RampImage(80, 60))});
    const QImage before = form.View().Image();
    // Each is answered with OK, yet none is a usable count: the first is no number, the others are
    // below two.
    for (const char* text : {"abc", "1", "0"}) {
        Answer = [&](const platform::TDialogRequest&) { return platform::TDialogAnswer{1, text}; };
        form.Action(actReduceColors)->trigger();
        EXPECT_EQ(form.View().Image(), before) << text;
    }
    Answer = [](const platform::TDialogRequest&) { return platform::TDialogAnswer{1, "4"}; };
    form.Action(actReduceColors)->trigger();
    QSet<QRgb> colors;
    const QImage& out = form.View().Image();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) colors.insert(out.pixel(x, y));
    // Four is a limit, not a target: fewer colours would pass as well.
    EXPECT_LE(colors.size(), 4);
}

TEST_F(ImageEditorTest, ResizeDialogKeepsTheAspectRatioWhileItIsChecked) {
    // The flag picks the title, false for Resize and true for Resample. The size is the picture's,
    // and its 4:3 ratio ties the two fields together.
    TfResize dialog(QSize(400, 300), false);
    EXPECT_EQ(dialog.windowTitle(), "Resize");
    EXPECT_EQ(dialog.WidthEdit()->text(), "400");
    EXPECT_EQ(dialog.FilterList()->currentText(), "None");
    dialog.WidthEdit()->clear();
    // The height follows what is typed: 200 x 300 / 400 = 150.
    QTest::keyClicks(dialog.WidthEdit(), "200");
    EXPECT_EQ(dialog.HeightEdit()->text(), "150");
    dialog.HeightEdit()->clear();
    // The tie works the other way too: 75 x 400 / 300 = 100.
    QTest::keyClicks(dialog.HeightEdit(), "75");
    EXPECT_EQ(dialog.WidthEdit()->text(), "100");
    dialog.AspectBox()->setChecked(false);
    dialog.WidthEdit()->clear();
    QTest::keyClicks(dialog.WidthEdit(), "333");
    // With the box off, the height keeps the 75 typed before.
    EXPECT_EQ(dialog.HeightEdit()->text(), "75");
    // 1 x 3 / 2 is a half: to the even neighbour.
    TfResize odd(QSize(2, 3), true);
    EXPECT_EQ(odd.windowTitle(), "Resample");
    odd.WidthEdit()->clear();
    QTest::keyClicks(odd.WidthEdit(), "1");
    EXPECT_EQ(odd.HeightEdit()->text(), "2");
    odd.WidthEdit()->clear();
    // Text that is no number counts as 0, and so does the side worked out from it.
    QTest::keyClicks(odd.WidthEdit(), "x");
    EXPECT_EQ(odd.HeightEdit()->text(), "0");
}

TEST_F(ImageEditorTest, DialogsChangeThePictureOnOk) {
    TMainForm& form = Start({Picture("x.png", RampImage(400, 300))});
    struct Case {
        TMainAction Action;
        std::function<int32_t(QDialog&)> Answer;
        QSize Size;
    };
    // Makes the answer to a size dialog. The outer lambda copies its values because it is kept in
    // the table and runs long after this call has returned. The inner one may use references, as
    // it runs inside RunDialog.
    auto resize = [](const char* w, const char* h, bool aspect, int filter) {
        return [=](QDialog& d) {
            return RunDialog<TfResize>(
                d,
                [&](TfResize& r) {
                    // Set before the sizes, so that 100 by 60 isn't held to the picture's 4:3
                    // while the fields are filled.
                    r.AspectBox()->setChecked(aspect);
                    r.WidthEdit()->setText(w);
                    r.HeightEdit()->setText(h);
                    r.FilterList()->setCurrentIndex(filter);
                },
                "rastiv-resize.png");
        };
    };
    // Size is the picture's size afterwards. A side of 0 or -1 is refused even with OK, so those
    // cases expect the original 400 by 300. The quarter turn swaps the sides.
    const Case cases[] = {
        {actResize, resize("200", "150", true, 0), QSize(200, 150)},
        {actResample, resize("100", "60", false, 4), QSize(100, 60)},
        {actResize, resize("0", "150", true, 0), QSize(400, 300)},
        {actResample, resize("100", "-1", true, 0), QSize(400, 300)},
        {actRotate,
         [](QDialog& d) {
             return RunDialog<TfRotate>(
                 d, [](TfRotate& r) { r.AngleEdit()->setValue(90); }, "");
         },
         QSize(300, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(form.Action(c.Action)->text().toStdString() + " " +
                     std::to_string(c.Size.width()));
        ScopedRunner runner(c.Answer);
        const QImage before = form.View().Image();
        form.Action(c.Action)->trigger();
        EXPECT_EQ(form.View().Image().size(), c.Size);
        // An unchanged size marks a refused case, and then every pixel must be the same. A new
        // case that is accepted therefore needs a size other than 400 by 300.
        if (c.Size == before.size()) {
            EXPECT_EQ(form.View().Image(), before);
        } else {
            EXPECT_TRUE(form.StatusText(1).startsWith(
                QString("Size= %1 x %2").arg(c.Size.width()).arg(c.Size.height())));
        }
        // Brings back 400 by 300 for the next case. After a refused case there is nothing to undo
        // and the call does nothing.
        form.Undo();
    }
}

TEST_F(ImageEditorTest, RotatePreviewShowsTheTurnedPicture) {
    QImage bar(200, 100, QImage::Format_RGB32);
    bar.fill(Qt::white);
    // A black bar 20 rows high through the middle, so the direction of the turn can be read from
    // single pixels.
    for (int y = 40; y < 60; ++y)
        for (int x = 0; x < 200; ++x) bar.setPixel(x, y, qRgb(0, 0, 0));
    TMainForm& form = Start({Picture("bar.png", bar)});
    ScopedRunner runner([&](QDialog& d) {
        return RunDialog<TfRotate>(
            d,
            [&](TfRotate& r) {
                EXPECT_EQ(r.Angle(), 0);
                EXPECT_FALSE(r.Antialias());
                EXPECT_EQ(r.PreviewImage().width(), 280) << "as wide as the preview";
                r.AntialiasBox()->setChecked(true);
                r.AngleEdit()->setValue(45);
                // The bar now runs from bottom left to top right.
                const QImage& p = r.PreviewImage();
                // A turned picture needs a wider frame: 280 by 140 at 45 degrees takes about (280
                // + 140) / 1.414 = 297.
                EXPECT_GT(p.width(), 280);
                EXPECT_EQ(qGray(p.pixel(p.width() / 2, p.height() / 2)), 0);
                // The upper left quarter point is light and the lower left one dark, so a positive
                // angle turns counterclockwise. Turned the other way, the two would change places.
                EXPECT_GT(qGray(p.pixel(p.width() / 4, p.height() / 4)), 200);
                EXPECT_LT(qGray(p.pixel(p.width() / 4 + 5, p.height() * 3 / 4 - 5)), 60);
                EXPECT_EQ(r.AngleEdit()->minimum(), -359);
                EXPECT_EQ(r.AngleEdit()->maximum(), 359);
            },
            "rastiv-rotate-preview.png");
    });
    form.Action(actRotate)->trigger();
    const QImage& turned = form.View().Image();
    // At 45 degrees the frame's width is (200 + 100) / 1.414, about 212.
    EXPECT_NEAR(turned.width(), std::lround((200 + 100) / std::sqrt(2.0)), 2);
    // The frame's corner lies outside the turned picture and takes the background colour.
    EXPECT_EQ(turned.pixel(2, 2), ProcessorBackground);
}

TEST_F(ImageEditorTest, BlackAndWhiteAndZoomDialogs) {
    TfConvBW bw;
    EXPECT_TRUE(bw.ThresholdChoice()->isChecked());
    bw.ValueEdit()->setText("77");
    EXPECT_EQ(bw.Threshold(), 77);
    bw.AutoButton()->setChecked(true);
    // -1 is the dialog's way of saying automatic; the typed 77 stays in the field but isn't used.
    EXPECT_EQ(bw.Threshold(), -1) << "Auto ignores the value";
    EXPECT_FALSE(bw.ValueEdit()->isEnabled());
    bw.OrderedChoice()->setChecked(true);
    EXPECT_FALSE(bw.ThresholdGroup()->isEnabled());
    EXPECT_TRUE(bw.Ordered());

    QImage two(40, 10, QImage::Format_RGB32);
    // Two greys, 60 and 180. An automatic threshold has to fall between them to make the left half
    // black and the right half white.
    two.fill(qRgb(60, 60, 60));
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x) two.setPixel(x, y, qRgb(180, 180, 180));
    TMainForm& form = Start({Picture("two.png", two)});
    {
        ScopedRunner runner([](QDialog& d) {
            return RunDialog<TfConvBW>(
                d, [](TfConvBW& b) { b.AutoButton()->setChecked(true); }, "rastiv-bw.png");
        });
        form.Action(actConvertBW)->trigger();
    }
    EXPECT_EQ(form.View().Image().pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(form.View().Image().pixel(30, 5), qRgb(255, 255, 255));
    {
        ScopedRunner runner([](QDialog& d) {
            return RunDialog<TfZProp>(
                d,
                [](TfZProp& z) {
                    EXPECT_EQ(z.FilterList()->currentIndex(), 4) << "the view's filter";
                    EXPECT_FALSE(z.DelayedBox()->isChecked());
                    z.FilterList()->setCurrentIndex(6);
                    z.DelayedBox()->setChecked(true);
                },
                "rastiv-zoom-properties.png");
        });
        form.Action(actZoomProperties)->trigger();
    }
    // The list's index is the filter's number, with no mapping between them.
    EXPECT_EQ(form.View().ZoomFilter(), 6);
    EXPECT_TRUE(form.View().DelayedFiltering());
}

TEST_F(ImageEditorTest, SelectionCommandsCropFillCopyAndPaste) {
    const QImage ramp = RampImage(120, 80);
    TMainForm& form = Start({Picture("x.png", ramp)});
    TImageView& view = form.View();
    view.SetZoom(100);
    const TMouse mouse{view};
    mouse.Drag(QPoint(10, 20), QPoint(29, 39));
    // Both ends of a drag belong to the selection: 10 to 29 is 20 pixels.
    ASSERT_EQ(view.SelectionRect(), QRect(10, 20, 20, 20));
    form.Action(actCopy)->trigger();
    const QImage clip = QApplication::clipboard()->image();
    ASSERT_EQ(clip.size(), QSize(20, 20));
    EXPECT_EQ(clip.pixel(0, 0), ramp.pixel(10, 20));

    // Colours are 0x00BBGGRR, so 0x0000FF, the fill, is red.
    form.SetAnnotationStyle({0x000000, 0x0000FF, 1, "Sans Serif", 10, 0});
    mouse.Drag(QPoint(10, 20), QPoint(29, 39));
    form.Action(actFillSelected)->trigger();
    EXPECT_EQ(view.Image().pixel(10, 20), qRgb(255, 0, 0)) << "the fill colour";
    EXPECT_EQ(view.Image().pixel(29, 39), qRgb(255, 0, 0));
    // One column right of the selection, so the fill must stop at its edge.
    EXPECT_EQ(view.Image().pixel(30, 39), ramp.pixel(30, 39));
    // Every command here starts from the untouched ramp, which the expected pixels are taken from.
    form.Undo();

    // Paste to point: the next click puts the clip there.
    form.Action(actPasteToPoint)->trigger();
    EXPECT_TRUE(form.PasteAtPointPending());
    mouse.Click(QPoint(70, 50));
    EXPECT_FALSE(form.PasteAtPointPending());
    EXPECT_EQ(view.Image().pixel(70, 50), ramp.pixel(10, 20));
    // The click sets the clip's top left corner: 20 pixels from (70, 50) end at (89, 69).
    EXPECT_EQ(view.Image().pixel(89, 69), ramp.pixel(29, 39));
    EXPECT_TRUE(view.SelectionPoints().empty()) << "the click selected nothing";
    form.Undo();

    // Paste to rectangle: scaled into the selection.
    mouse.Drag(QPoint(60, 10), QPoint(99, 49));
    // The selection is 40 by 40 and the clip 20 by 20, so the clip is doubled.
    form.Action(actPasteToRect)->trigger();
    // Scaled smoothly: near the clip's corner colour, the picture's own just outside.
    const QRgb corner = view.Image().pixel(61, 11), clipCorner = ramp.pixel(10, 20);
    EXPECT_NEAR(qRed(corner), qRed(clipCorner), 8);
    EXPECT_NEAR(qGreen(corner), qGreen(clipCorner), 8);
    EXPECT_EQ(view.Image().pixel(100, 50), ramp.pixel(100, 50));
    form.Undo();

    mouse.Drag(QPoint(10, 20), QPoint(29, 39));
    form.Action(actCrop)->trigger();
    ASSERT_EQ(view.Image().size(), QSize(20, 20));
    EXPECT_EQ(view.Image().pixel(0, 0), ramp.pixel(10, 20));
    // The next drag is in the full picture's coordinates, so the crop has to be taken back first.
    form.Undo();
    mouse.Drag(QPoint(10, 20), QPoint(29, 39));
    form.Action(actCut)->trigger();
    EXPECT_EQ(view.Image().pixel(15, 25), ProcessorBackground);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(20, 20));
    form.Action(actClear)->trigger();
    // Outside the rectangle cut before, so Clear emptied the whole picture and not just a part.
    // Its size stays.
    EXPECT_EQ(view.Image().pixel(100, 70), ProcessorBackground);
    EXPECT_EQ(view.Image().size(), ramp.size());
}
