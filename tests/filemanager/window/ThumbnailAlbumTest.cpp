// The thumbnail album: its page layouts, the files it takes from the list, a list file and the
// main list, the picture of each kind of file, and the albums themselves read back with poppler
// (pdfinfo for the pages, pdftoppm for what a page shows).
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "WindowFixture.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/common/PictureMakers.h"
#include "filemanager/window/ThumbnailAlbum.h"
#include "platform/graphics/Canvas.h"
#include "tests/support/RunCommand.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

bool SameLayout(const TAlbumLayout& a, const TAlbumLayout& b) {
    return a.Columns == b.Columns && a.ColumnWidth == b.ColumnWidth &&
           a.PictureWidth == b.PictureWidth && a.PictureHeight == b.PictureHeight &&
           a.RowHeight == b.RowHeight && a.Rows == b.Rows;
}

TEST(AlbumLayout, PagesHoldTheirGridOfThumbnails) {
    struct Case {
        const char* Name;
        TAlbumLayout Got, Expected;
    };
    const Case cases[] = {
        // The PDF page with three columns: 15 thumbnails a page.
        {"pdf 3", PdfAlbumLayout(3), {3, 175, 157, 98, 127, 5}},
        {"pdf 1", PdfAlbumLayout(1), {1, 524, 471, 295, 364, 1}},
        // A column count of 0 lays out one column.
        {"pdf 0", PdfAlbumLayout(0), {1, 524, 471, 295, 364, 1}},
        // A4 at 600 pixels an inch, the caption font 67 pixels high.
        {"a4", PrintedAlbumLayout(4961, 7016, 67, 3), {3, 1554, 1398, 877, 1119, 5}},
        // Column widths round halves to the even neighbour: 2.5 to 2, 3.5 to 4.
        {"half down", PrintedAlbumLayout(305, 2000, 10, 2), {2, 2, 1, 0, 10, 165}},
        {"half up", PrintedAlbumLayout(307, 2000, 10, 2), {2, 4, 3, 1, 11, 150}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameLayout(c.Got, c.Expected))
            << c.Name << ": " << c.Got.ColumnWidth << " " << c.Got.PictureWidth << "x"
            << c.Got.PictureHeight << " rows " << c.Got.RowHeight << " x " << c.Got.Rows;
    }
    EXPECT_EQ(PdfAlbumLayout(3).PerPage(), 15);
}

class ThumbnailAlbumTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Pdf = Root / "album.pdf";
        FMakers = PictureMakers();
        FCad = CadExports();
        // Pictures are solid red; the DWG preview is blue.
        PictureMakers().LoadAlbumPicture = [this](const std::string& folder,
                                                  const std::string& name, platform::Bitmap& b) {
            Asked.push_back(folder + name);
            Fill(b, platform::RGBColor(255, 0, 0));
            return true;
        };
        PictureMakers().DwgPreviewToBitmap = [this](const std::string& folder,
                                                    const std::string& name, platform::Bitmap& b,
                                                    bool monochrome) {
            Asked.push_back(folder + name + (monochrome ? " mono" : ""));
            Fill(b, platform::RGBColor(0, 0, 255));
            return true;
        };
    }
    void TearDown() override {
        PictureMakers() = FMakers;
        CadExports() = FCad;
        WindowTest::TearDown();
    }
    static void Fill(platform::Bitmap& b, platform::TColor colour) {
        b.GetCanvas().SetBrushColor(colour);
        b.GetCanvas().FillRect({0, 0, b.Width(), b.Height()});
    }
    // Runs a command of the window whose dialog is set up by setUp and closed with OK; the save
    // and print dialogs are answered with the PDF file.
    void RunAlbum(MainAction command, const std::function<void(TdlgAlbum&)>& setUp) {
        platform::TScopedDialogAnswerer answerer([this](const platform::TDialogRequest& r) {
            if (r.Kind == platform::TDialogKind::SaveFile || r.Kind == platform::TDialogKind::Print)
                return platform::TDialogAnswer{1, Pdf.native()};
            Shown.push_back(r.Text);
            return platform::TDialogAnswer{platform::IDOK, {}};
        });
        auto previous = platform::SetDialogRunner([&](QDialog& dialog) {
            setUp(dynamic_cast<TdlgAlbum&>(dialog));
            return QDialog::Accepted;
        });
        Frv->Action(command)->trigger();
        platform::SetDialogRunner(previous);
    }
    int PdfPages() const {
        const std::string info = qeltest::RunCommand("pdfinfo '" + Pdf.native() + "'").Output;
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    // Page n at 72 pixels an inch, one pixel a point; kept as a PNG where pictures go.
    QImage Render(int page, const std::string& name) const {
        const fs::path prefix = PictureFolder() / name;
        qeltest::RunCommand("pdftoppm -png -r 72 -singlefile -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " '" + Pdf.native() + "' '" + prefix.native() +
                            "'");
        return QImage(QString::fromStdString(prefix.native() + ".png"));
    }
    static std::string PictureName(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.png", i);
        return name;
    }
    void Pictures(int count) {
        for (int i = 0; i < count; ++i) File(PictureName(i));
    }
    // The colour in the middle of the first cells of a printed page (three columns) rendered at
    // 72 pixels an inch, from a printer of that resolution.
    static std::string CellColours(const QImage& page, int resolution, int cells) {
        const double scale = 72.0 / resolution;
        const int h = int(std::lround(8.0 * resolution / 72));
        const TAlbumLayout layout = PrintedAlbumLayout(
            int(std::lround(page.width() / scale)), int(std::lround(page.height() / scale)), h, 3);
        std::string colours;
        for (int cell = 0; cell < cells; ++cell) {
            const int x = (cell % 3) * layout.ColumnWidth + 150 + layout.PictureWidth / 2;
            const int y = (cell / 3) * layout.RowHeight + 5 * h + 150 + layout.PictureHeight / 2;
            const QColor c = page.pixelColor(int(x * scale), int(y * scale));
            colours += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 'w'
                       : c.blue() > 200                                   ? 'b'
                       : c.red() > 200                                    ? 'r'
                       : c.green() > 100                                  ? 'g'
                                                                          : '?';
        }
        return colours;
    }
    static void SetColumns(TdlgAlbum& dialog, int columns) {
        dialog.findChild<QSpinBox*>("SpinEdit1")->setValue(columns);
    }
    static void Choose(TdlgAlbum& dialog, const char* caption) {
        for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
            if (button->text() == caption) button->setChecked(true);
    }

    fs::path Pdf;
    std::vector<std::string> Asked;

private:
    TPictureMakers FMakers;
    TCadExports FCad;
};

TEST_F(ThumbnailAlbumTest, PdfPagesHoldFifteenFramedThumbnailsInThreeColumns) {
    fs::create_directories(Dir / "folder");
    Pictures(16);
    File("notes.txt");
    Make();
    List();
    struct Case {
        const char* Choice;
        int Files, Pages;
    };
    // All sixteen pictures, then exactly a page of them.
    for (const Case c : {Case{"Print &All", 16, 2}, Case{"Print &Selected", 15, 1}}) {
        SCOPED_TRACE(c.Choice);
        Frv->ListView1->clearSelection();
        for (int i = 0; i < 15; ++i) Row(PictureName(i))->setSelected(true);
        Asked.clear();
        RunAlbum(MainAction::mmPdf, [&](TdlgAlbum& dialog) {
            // The PDF album has no printer to set up.
            EXPECT_FALSE(dialog.findChild<QToolButton*>("SpeedButton1")->isVisibleTo(&dialog));
            EXPECT_EQ(dialog.windowTitle(), "Export to Pdf");
            SetColumns(dialog, 3);
            dialog.findChild<QLineEdit*>("Edit1")->setText("Site plans");
            Choose(dialog, c.Choice);
        });
        // Only the pictures, in list order.
        std::vector<std::string> listed;
        for (const std::string& name : Rows())
            if (name.ends_with(".png") && (c.Files == 16 || Row(name)->isSelected()))
                listed.push_back(Folder() + name);
        ASSERT_EQ(listed.size(), size_t(c.Files));
        EXPECT_EQ(Asked, listed);
        EXPECT_EQ(PdfPages(), c.Pages);
    }
    // The last album's first page: the pictures of 157 x 98 points fitted (156 x 98, centred)
    // in their frames, 175 points apart, rows 127 points apart from 60 points below the top.
    const QImage page = Render(1, "qeldesk-album-page");
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(596, 842));
    auto red = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int x = 36 + 175 * column, y = 60 + 127 * row;
            EXPECT_TRUE(red(x + 78, y + 49)) << row << " " << column;
            EXPECT_TRUE(red(x + 3, y + 3)) << row << " " << column;
            EXPECT_TRUE(red(x + 153, y + 95)) << row << " " << column;
            // Outside the box: white between the columns and under the captions.
            EXPECT_EQ(page.pixelColor(x + 166, y + 49), QColor(Qt::white));
            EXPECT_EQ(page.pixelColor(x + 78, y + 120), QColor(Qt::white));
        }
    }
    // Nothing below the fifth row.
    EXPECT_EQ(page.pixelColor(114, 60 + 5 * 127 + 49), QColor(Qt::white));
    // The title is in the header line.
    const std::string text =
        qeltest::RunCommand("pdftotext -f 1 -l 1 '" + Pdf.native() + "' -").Output;
    EXPECT_NE(text.find("Site plans"), std::string::npos);
    EXPECT_NE(text.find("pg."), std::string::npos);
    EXPECT_NE(text.find("p00.png"), std::string::npos);
}

TEST_F(ThumbnailAlbumTest, WithNoPrintableFileNothingIsPrinted) {
    File("notes.txt");
    File("plan.dxf");  // drawn only when a list file names it
    fs::create_directories(Dir / "folder");
    Make();
    List();
    for (MainAction command : {MainAction::mnAlbum, MainAction::mmPdf}) {
        Shown.clear();
        RunAlbum(command, [](TdlgAlbum& dialog) { Choose(dialog, "Print &All"); });
        EXPECT_EQ(Shown, std::vector<std::string>{"Nothing to print!"});
    }
    EXPECT_FALSE(fs::exists(Pdf));
    EXPECT_TRUE(Asked.empty());
}

TEST_F(ThumbnailAlbumTest, APdfFileThatCannotBeCreatedIsReported) {
    File("a.png");
    Make();
    List();
    Pdf = Root / "missing" / "album.pdf";
    RunAlbum(MainAction::mmPdf, [](TdlgAlbum& dialog) { Choose(dialog, "Print &All"); });
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("Cannot create file \"" + Pdf.native() + "\"", 0), 0u) << Shown[0];
    // The hourglass is gone again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ThumbnailAlbumTest, AListFileNamesDrawingsByTheFourCharactersFromItsFirstDot) {
    fs::create_directories(Dir / "v1.2");
    for (const char* name : {"a.dwg", "b.DXF", "c.plt", "v1.2/d.dwg", "e.txt"}) File(name);
    const std::string d = Folder();
    qeltest::WriteFile(Root / "list.txt", d + "a.dwg\n" + d + "b.DXF\r\n" + d +
                                              "c.plt and the rest\n" + d + "v1.2/d.dwg\n" + d +
                                              "missing.dwg\n" + d + "e.txt\nno dot\n" + d + "a.d");
    const std::vector<tprec> expected = {
        {d, "a.dwg", fkDwg}, {d, "b.DXF", fkDxf}, {d, "c.plt", fkPlot}};
    EXPECT_EQ(ReadAlbumList((Root / "list.txt").native()), expected);
    EXPECT_TRUE(ReadAlbumList((Root / "none.txt").native()).empty());
}

TEST_F(ThumbnailAlbumTest, EachKindOfFileHasItsOwnPicture) {
    struct Case {
        TFileKind Kind;
        bool Monochrome;
        const char* Asked;
    };
    const Case cases[] = {
        {fkDwg, false, "/d/x.dwg"},         {fkDwg, true, "/d/x.dwg mono"},
        {fkPlot, false, "/d/thumbs/x.PNG"}, {fkDataCad, false, "/d/x.BMP"},
        {fkRaster, true, "/d/x.dwg"},
    };
    for (const Case& c : cases) {
        Asked.clear();
        platform::Bitmap picture(180, 113, platform::pf24bit);
        EXPECT_TRUE(LoadAlbumThumbnail({"/d/", "x.dwg", c.Kind}, c.Monochrome, picture));
        EXPECT_EQ(Asked, std::vector<std::string>{c.Asked});
    }
    // Without the drawing features there is no picture, and the box stays white.
    PictureMakers() = {};
    platform::Bitmap picture(180, 113, platform::pf24bit);
    EXPECT_FALSE(LoadAlbumThumbnail({"/d/", "x.png", fkRaster}, false, picture));
    EXPECT_EQ(picture.GetCanvas().GetPixel(90, 56), platform::clWhite);
}

TEST_F(ThumbnailAlbumTest, PrintedAlbumsFillPagesAndTheVectorAlbumKeepsFoldersApart) {
    fs::create_directories(Dir / "one");
    fs::create_directories(Dir / "two");
    for (const char* name : {"one/a.dwg", "one/b.plt", "two/c.dxf"}) File(name);
    const fs::path list = Root / "list.txt";
    qeltest::WriteFile(
        list, Folder() + "one/a.dwg\n" + Folder() + "one/b.plt\n" + Folder() + "two/c.dxf\n");
    std::vector<std::string> drawn;
    // The engine's pictures are green.
    CadExports().fDrawBmp = [&](const char* file, const char*, int32_t left, int32_t top,
                                int32_t right, int32_t bottom, int32_t) {
        drawn.push_back(fs::path(file).filename().native());
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
        auto* bitmap = new platform::Bitmap(right, bottom, platform::pf24bit);
        Fill(*bitmap, platform::RGBColor(0, 160, 0));
        return bitmap;
    };
    CadExports().fFreeBmp = [](platform::Bitmap* bitmap) { delete bitmap; };
    Make();
    List();
    // What the first cells of each page show: b(lue) a DWG's preview, r(ed) another picture,
    // g(reen) the engine's drawing, w(hite) nothing.
    struct Case {
        const char* Kind;
        std::vector<std::string> Pages;
    };
    const Case cases[] = {{"Bitmap Thumbnail", {"brrw"}}, {"Vector Thumbnail", {"ggww", "gwww"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        drawn.clear();
        int resolution = 0;
        RunAlbum(MainAction::mnAlbum, [&](TdlgAlbum& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Print Album");
            Choose(dialog, "Print from list");
            Choose(dialog, c.Kind);
            EXPECT_TRUE(dialog.findChild<QLineEdit*>("FilenameEdit1")->isVisibleTo(&dialog));
            dialog.findChild<QLineEdit*>("FilenameEdit1")
                ->setText(QString::fromStdString(list.native()));
            // The printer set-up, answered with a PDF file to print into.
            dialog.findChild<QToolButton*>("SpeedButton1")->click();
            resolution = dialog.Printer().resolution();
        });
        ASSERT_GT(resolution, 0);
        ASSERT_EQ(PdfPages(), int(c.Pages.size()));
        for (size_t n = 0; n < c.Pages.size(); ++n) {
            const QImage page = Render(int(n) + 1, "qeldesk-album-printed-" + std::to_string(n));
            EXPECT_EQ(CellColours(page, resolution, 4), c.Pages[n]) << "page " << n + 1;
        }
    }
    // The vector album's second page starts at the second folder.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a.dwg", "b.plt", "c.dxf"}));
}

TEST_F(ThumbnailAlbumTest, TheDialogStartsAtOneColumnAndRemembersItsChoices) {
    Make();
    {
        TdlgAlbum dialog(Frv.get(), "Print Album", true);
        auto* columns = dialog.findChild<QSpinBox*>("SpinEdit1");
        EXPECT_EQ(columns->value(), 3);
        // No column count of 0: the layout divides by it.
        EXPECT_EQ(columns->minimum(), 1);
        columns->setValue(0);
        EXPECT_EQ(dialog.Columns(), 1);
        // The list file only with "Print from list".
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("FilenameEdit1")->isVisibleTo(&dialog));
        columns->setValue(4);
        dialog.findChild<QCheckBox*>("cbxB_w")->setChecked(true);
        Choose(dialog, "Vector Thumbnail");
        Choose(dialog, "Print &All");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.grab().save(
            QString::fromStdString((PictureFolder() / "qeldesk-album-dialog.png").native())));
        dialog.accept();
    }
    TdlgAlbum again(Frv.get(), "Print Album", true);
    EXPECT_EQ(again.Columns(), 4);
    EXPECT_TRUE(again.BlackWhite());
    EXPECT_TRUE(again.VectorThumbnails());
    EXPECT_EQ(again.Selection(), TdlgAlbum::asAll);
}

}  // namespace
