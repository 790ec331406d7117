// The "Preview" window over a bitmap or a metafile: zoom steps and limits, fitting, the paper's
// layout, panning, and what it prints, copies, saves and attaches.
#include <QAction>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "WindowFixture.h"
#include "filemanager/drawings/PreviewWindow.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/QtImages.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Fixture with a file window listing the test folder, a 200 by 100 picture, and a record of the
// dialogs asked. Tests build their preview through Open.
class PreviewWindowTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Make();
        Frv->ListFolder(Folder());
        Picture = platform::Bitmap(200, 100, platform::pf24bit);
        Picture.Fill(platform::RGBColor(30, 120, 220));
        // The black row at y = 50 on the blue ground gives the save test a pixel of known colour
        // to look for.
        for (int32_t x = 0; x < 200; ++x) Picture.SetPixel(x, 50, platform::clBlack);
    }
    // Pass either a bitmap or a metafile. The preview is handed bare pointers, so the picture must
    // outlive it; tests declare the picture first for that reason.
    std::unique_ptr<TfmPreview> Open(const platform::Bitmap* bitmap,
                                     platform::TGraphic* metafile = nullptr, int w = 700,
                                     int h = 500) {
        auto preview = std::make_unique<TfmPreview>(Frv.get());
        // The picture is set before show(), because a metafile is fitted at the moment the window
        // is shown.
        preview->FBitmap = bitmap;
        preview->FMetafile = metafile;
        preview->FFileName = "shot.png";
        preview->resize(w, h);
        preview->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
        return preview;
    }
    // The point is in the coordinates of the picture control, which grow with the zoom, not in
    // those of the window.
    void PressPicture(TfmPreview& preview, QPoint at) {
        QTest::mousePress(preview.imgPreview, Qt::LeftButton, {}, at);
        QTest::mouseRelease(preview.imgPreview, Qt::LeftButton, {}, at);
    }
    // Answers the next dialogs with this answer, noting what they asked.
    std::unique_ptr<platform::TScopedDialogAnswerer> Answer(platform::TDialogAnswer answer) {
        // The answer holds as long as the returned object lives, so tests keep it in a block of
        // its own. Asked keeps growing across answerers until a test clears it.
        return std::make_unique<platform::TScopedDialogAnswerer>(
            [this, answer](const platform::TDialogRequest& r) {
                Asked.push_back(r);
                return answer;
            });
    }

    platform::Bitmap Picture;
    std::vector<platform::TDialogRequest> Asked;
};

TEST_F(PreviewWindowTest, ZoomStepsStayBetween20And1000Percent) {
    auto preview = Open(&Picture);
    EXPECT_EQ(preview->Zoom(), 100);
    preview->btnZClick();
    // 100 / 1.5 = 66.67 is expected as 67, and the step back must land on 100 although 67 x 1.5 is
    // 100.5.
    EXPECT_EQ(preview->Zoom(), 67);
    preview->ZoomPreviewClick();
    EXPECT_EQ(preview->Zoom(), 100);
    preview->SetZoom(25);
    preview->btnZClick();
    EXPECT_EQ(preview->Zoom(), 20) << "25 / 1.5 is below the least zoom";
    preview->SetZoom(800);
    // The button only switches the mode; the zoom changes at the press on the picture that
    // follows.
    preview->btnZm->trigger();
    ASSERT_TRUE(preview->btnZm->isChecked());
    PressPicture(*preview, {10, 10});
    EXPECT_EQ(preview->Zoom(), 1000) << "800 x 1.5 is above the greatest zoom";
    preview->btnP->trigger();
    EXPECT_FALSE(preview->btnZm->isChecked()) << "one mode at a time";
}

TEST_F(PreviewWindowTest, MoreBringsThePressedPointToTheMiddle) {
    auto preview = Open(&Picture);
    preview->SetZoom(400);
    preview->btnZm->trigger();
    // A point far enough from the edges to come to the middle.
    const QPoint at(300, 200);
    PressPicture(*preview, at);
    EXPECT_EQ(preview->Zoom(), 600);
    // The same spot of the picture after the zoom: (300, 200) at 400% lies at (450, 300) at 600%.
    // The picture is then 1200 by 600, so on each side of the spot there is more than half a view
    // left to scroll.
    QPoint now = preview->imgPreview->mapTo(preview->scBackgnd->viewport(), at * 600 / 400);
    QSize client = preview->scBackgnd->viewport()->size();
    EXPECT_NEAR(now.x(), client.width() / 2, 2);
    EXPECT_NEAR(now.y(), client.height() / 2, 2);
}

TEST_F(PreviewWindowTest, FitToWindowAndTheEmptyPicture) {
    platform::Bitmap large(1000, 300, platform::pf24bit);
    large.Fill(platform::clWhite);
    auto preview = Open(&large);
    // Measured before the fitting, since a change of zoom can show or hide scroll bars and so
    // alter the viewport. It is measured again before the second fitting for the same reason.
    QSize client = preview->scBackgnd->viewport()->size();
    preview->PageZoomClick();
    // The picture with its margins fitted into the view less 10 and 20 pixels.
    const int fittedWidth =
        std::min(client.width() - 10, int(std::ceil((client.height() - 20) * 1016.0 / 316)));
    // The margins take 16 pixels each way, hence 1016 and 316. In a view of 700 by 450, the width
    // allows 690 and the height 1383; the smaller wins, and (690 - 16) * 100 / 1000 gives 67 after
    // integer division.
    EXPECT_EQ(preview->Zoom(), (fittedWidth - 16) * 100 / 1000);
    client = preview->scBackgnd->viewport()->size();
    preview->WidthZoomClick();
    // Fitting to the width takes the full width of the view, without the 10 pixels held back
    // above, and ignores the height.
    EXPECT_EQ(preview->Zoom(), (client.width() - 16) * 100 / 1000);
    // A capture of a click without a drag has no pixels: the zoom stays.
    platform::Bitmap empty;
    auto blank = Open(&empty);
    blank->PageZoomClick();
    blank->WidthZoomClick();
    EXPECT_EQ(blank->Zoom(), 100);
}

TEST_F(PreviewWindowTest, PaperAndShadowsFollowTheZoom) {
    auto preview = Open(&Picture, nullptr, 900, 600);
    // Measured once for all three zooms, which holds as long as no scroll bars appear: the largest
    // paper, at 250%, needs 516 by 266 in a 900 by 600 window.
    const QSize client = preview->scBackgnd->viewport()->size();
    for (int zoom : {100, 50, 250}) {
        preview->SetZoom(zoom);
        const int w = 200 * zoom / 100, h = 100 * zoom / 100;
        // A paper smaller than the view is centred; a larger one starts at 0, so that scrolling
        // can reach its left and top edges.
        const int left = w + 16 > client.width() ? 0 : (client.width() - (w + 16)) / 2;
        const int top = h + 16 > client.height() ? 0 : (client.height() - (h + 16)) / 2;
        // At 50% the picture is 100 by 50 and the paper 117 by 67. The extra pixel beyond the 16
        // of margin makes the paper overlap each shadow by one, as the shadows start at w + 16 and
        // h + 16.
        EXPECT_EQ(preview->pnPaper->geometry(), QRect(left, top, w + 17, h + 17)) << zoom;
        EXPECT_EQ(preview->shShadowR->geometry(), QRect(left + w + 16, top + 8, 8, h + 16)) << zoom;
        EXPECT_EQ(preview->shShadowB->geometry(), QRect(left + 8, top + h + 16, w + 16, 8)) << zoom;
        EXPECT_EQ(preview->imgPreview->size(), QSize(w, h)) << zoom;
        // Stretching is on only when the picture is not shown at its own size.
        EXPECT_EQ(preview->imgPreview->Stretch(), zoom != 100) << zoom;
    }
}

TEST_F(PreviewWindowTest, PanMovesThePictureWithThePointer) {
    auto preview = Open(&Picture);
    // At 600% the picture is 1200 by 600, larger than the window both ways. Both bars need that
    // range, because a scroll bar clamps a value beyond its maximum.
    preview->SetZoom(600);
    preview->btnP->trigger();
    QScrollBar* across = preview->scBackgnd->horizontalScrollBar();
    QScrollBar* down = preview->scBackgnd->verticalScrollBar();
    across->setValue(300);
    down->setValue(100);
    QTest::mousePress(preview->imgPreview, Qt::LeftButton, {}, {500, 300});
    // Built by hand so that the event states the left button as held; the button that caused it is
    // none, as a move has no such button.
    QMouseEvent move(QEvent::MouseMove, QPointF(460, 270),
                     preview->imgPreview->mapToGlobal(QPointF(460, 270)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(preview->imgPreview, &move);
    // The pointer went 40 left and 30 up, so the view scrolls by the opposite amounts, 300 + 40
    // and 100 + 30, and the picture stays under the pointer.
    EXPECT_EQ(across->value(), 340);
    EXPECT_EQ(down->value(), 130);
    QTest::mouseRelease(preview->imgPreview, Qt::LeftButton, {}, {460, 270});
}

TEST_F(PreviewWindowTest, AttachWritesTheFoldersPictureAndAsksBeforeReplacing) {
    auto preview = Open(&Picture);
    fs::create_directories(Dir / "Plans");
    const fs::path plans = Dir / "Plans" / "Plans.jpg";
    // The attached picture takes the name of the listed folder, here Plans.jpg inside Plans, not
    // the preview's own file name.
    Frv->ListFolder((Dir / "Plans").native() + "/");
    {
        // An answer is installed although no question is expected: an unexpected one would be
        // recorded in Asked and refused.
        auto answer = Answer({platform::mrNo, {}});
        preview->btnAttClick();
        EXPECT_TRUE(Asked.empty()) << "nothing to replace";
    }
    ASSERT_TRUE(fs::exists(plans));
    QImage written(QString::fromStdString(plans.native()));
    EXPECT_EQ(written.size(), QSize(200, 100));
    // Plain text in place of the picture tells the outcomes apart: after No it must still read the
    // same, after Yes the file must load as a 200 by 100 image.
    qeltest::WriteFile(plans, "the user's own picture");
    {
        auto answer = Answer({platform::mrNo, {}});
        preview->btnAttClick();
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].Text, "The file " + plans.native() + " already exists. Replace it?");
    }
    EXPECT_EQ(qeltest::ReadFile(plans), "the user's own picture");
    {
        auto answer = Answer({platform::mrYes, {}});
        preview->btnAttClick();
    }
    EXPECT_EQ(QImage(QString::fromStdString(plans.native())).size(), QSize(200, 100));
    // The root folder has no name for the picture.
    Frv->ListFolder("/");
    Asked.clear();
    // Yes is the answer here so that a question could not be what stops the writing; the missing
    // folder name has to.
    auto answer = Answer({platform::mrYes, {}});
    preview->btnAttClick();
    EXPECT_TRUE(Asked.empty());
    EXPECT_FALSE(fs::exists("/.jpg"));
}

TEST_F(PreviewWindowTest, SaveCopyAndPrint) {
    auto preview = Open(&Picture);
    {
        // The name is given without an extension, and the file is looked for below as saved.bmp,
        // so saving has to add it. The next case shows that .jpeg is kept as typed.
        auto answer = Answer({1, Folder() + "saved"});
        preview->SaveAsBMP1->trigger();
    }
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Value, Folder() + "shot") << "the folder and the name less its extension";
    EXPECT_EQ(Asked[0].Filter, " BMP files (*.bmp) |*.bmp");
    QImage saved(QString::fromStdString(Folder() + "saved.bmp"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.pixelColor(5, 50), QColor(0, 0, 0));
    {
        auto answer = Answer({1, Folder() + "saved.jpeg"});
        preview->SaveAsJPG1->trigger();
    }
    EXPECT_TRUE(fs::exists(Dir / "saved.jpeg"));
    EXPECT_FALSE(preview->SaveAsWMF1->isEnabled());

    preview->btnCopyClick();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(200, 100));

    {
        auto answer = Answer({1, Folder() + "printed.pdf"});
        preview->ToolButton1Click();
    }
    EXPECT_GT(fs::file_size(Dir / "printed.pdf"), 500u);
    {
        // A result of 0 means the dialog was cancelled. A file name comes with it all the same, to
        // show that the result decides and not the name.
        auto answer = Answer({0, Folder() + "cancelled.pdf"});
        preview->ToolButton1Click();
    }
    EXPECT_FALSE(fs::exists(Dir / "cancelled.pdf"));
}

TEST_F(PreviewWindowTest, MetafileIsFittedWhenShownAndTheSizeIsKept) {
    platform::Metafile metafile;
    metafile.SetMMWidth(5000);
    metafile.SetMMHeight(2500);
    {
        // The block ends the canvas, and with it the drawing, before the metafile is shown.
        platform::MetafileCanvas canvas(metafile);
        canvas.SetBrushColor(platform::RGBColor(200, 30, 30));
        canvas.FillRect({0, 0, metafile.Width(), metafile.Height()});
        canvas.SetBrushColor(platform::RGBColor(30, 160, 30));
        // Green covers the middle half each way, so the centre pixel is green at whatever zoom the
        // fitting picks.
        canvas.FillRect({metafile.Width() / 4, metafile.Height() / 4, metafile.Width() * 3 / 4,
                         metafile.Height() * 3 / 4});
    }
    auto preview = Open(nullptr, &metafile, 640, 480);
    EXPECT_NE(preview->Zoom(), 100) << "fitted to the window";
    QImage shown = preview->imgPreview->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(30, 160, 30));
    // Pictures for a person to look at; nothing is asserted about them.
    preview->grab().save(
        QString::fromStdString((PictureFolder() / "preview-metafile.png").native()));
    preview->resize(610, 430);
    preview->close();
    // A new window that is never shown already has the size the closed one was left with, so the
    // size outlives the window object.
    auto again = std::make_unique<TfmPreview>(Frv.get());
    EXPECT_EQ(again->size(), QSize(610, 430));
    auto photo = Open(&Picture, nullptr, 500, 400);
    photo->SetZoom(150);
    photo->grab().save(QString::fromStdString((PictureFolder() / "preview-bitmap.png").native()));
}

TEST_F(PreviewWindowTest, AMetafileIsSavedAsAWmfOfItsSize) {
    platform::Metafile metafile;
    metafile.SetWidth(120);
    metafile.SetHeight(60);
    {
        platform::MetafileCanvas canvas(metafile);
        canvas.SetBrushColor(platform::RGBColor(30, 160, 30));
        // Only the left half is painted. After the round trip, (30, 30) must be green and (90, 30)
        // must still show the white laid under the drawing.
        canvas.FillRect({0, 0, 60, 60});
    }
    auto preview = Open(nullptr, &metafile);
    ASSERT_TRUE(preview->SaveAsWMF1->isEnabled());
    {
        auto answer = Answer({1, Folder() + "drawing"});
        preview->SaveAsWMF1->trigger();
    }
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Filter, " WMF files (*.wmf) |*.wmf");
    platform::Metafile saved;
    std::ifstream file(Dir / "drawing.wmf", std::ios::binary);
    ASSERT_TRUE(file) << "a name without extension gets .wmf";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    saved.LoadFromBytes(bytes);
    EXPECT_EQ(saved.Width(), 120);
    EXPECT_EQ(saved.Height(), 60);
    platform::Bitmap drawn(120, 60, platform::pf24bit);
    drawn.Fill(platform::clWhite);
    saved.Draw(drawn.GetCanvas(), {0, 0, 120, 60});
    EXPECT_EQ(drawn.Pixel(30, 30), platform::RGBColor(30, 160, 30));
    EXPECT_EQ(drawn.Pixel(90, 30), platform::clWhite);
}

}  // namespace
