// The image editor's window on pictures made in the test: starting, loading, stepping through
// a folder, the files it deletes at its end, the zoom box, the keys and the settings.
#include <QComboBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <cmath>
#include <fstream>

#include "companions/imageeditor/ImageFiles.h"
#include "platform/core/IniFile.h"
#include "tests/companions/imageeditor/ImageEditorTestSupport.h"
#include "tests/companions/imaging/CalsFixtures.h"
#include "tests/companions/imaging/Jpeg2000Fixtures.h"

namespace fs = std::filesystem;
using namespace rastiv;
using qeltest::ImageEditorTest;
using qeltest::RampImage;

namespace {

// The alpha byte is masked off, so the test holds for formats with and without alpha.
bool IsRed(const QImage& image, int x, int y) {
    return (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
}

// The records must name the same 40 x 24 as the encoded picture. The folder has to exist already,
// and the stream closes at the end of its statement, so the file is complete when its path is
// returned.
std::string CalsPicture(const fs::path& folder, const std::string& name) {
    const ::TBitmap bitmap = ::TestPicture(40, 24);
    const std::string data = ::Group4(bitmap, folder.string());
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << ::CalsFile(::CalsRecords(40, 24), data);
    return path.string();
}

// What rastiv made in the temporary folder and has not removed.
std::vector<fs::path> EditorFolders(const fs::path& tmp) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().starts_with("rastiv-")) out.push_back(e.path());
    return out;
}

}  // namespace

TEST_F(ImageEditorTest, StartedWithAPictureShowsItAndFitsItWhenLarger) {
    struct Case {
        int Width, Height;
        bool Fits;
    };
    // The window is 640 x 480, so the first picture is too large for it and must be scaled down,
    // while the second has room and must stay at 100 and not be enlarged.
    for (const Case& c : {Case{1600, 1200, true}, Case{120, 80, false}}) {
        const std::string file = Picture("pic.png", RampImage(c.Width, c.Height));
        TMainForm& form = Start({file});
        EXPECT_EQ(form.View().Image().size(), QSize(c.Width, c.Height));
        EXPECT_EQ(Caption(), "QEL Image View:  " + file);
        EXPECT_EQ(QApplication::applicationDisplayName().toStdString(), "QEL Lumo:" + file);
        EXPECT_EQ(form.StatusText(1).toStdString(), "Size= " + std::to_string(c.Width) + " x " +
                                                        std::to_string(c.Height) +
                                                        ", DPI=96 FileType=PNG");
        EXPECT_EQ(form.StatusText(2), "BitsPerPixel=24");
        // This is the room without scroll bars, so a fitted picture must need neither of them.
        const QSize room = form.View().maximumViewportSize();
        if (c.Fits) {
            EXPECT_LT(form.View().Zoom(), 100);
            EXPECT_LE(std::lround(c.Width * form.View().Zoom() / 100), room.width());
            EXPECT_LE(std::lround(c.Height * form.View().Zoom() / 100), room.height());
            GrabWindow("rastiv-fitted.png");
        } else {
            EXPECT_EQ(form.View().Zoom(), 100);
        }
        // The box shows whole percents while the view keeps the fraction: a zoom of 36.6 would
        // read 37.
        EXPECT_EQ(form.ZoomBox()->currentText().toStdString(),
                  std::to_string(std::lround(form.View().Zoom())));
        // The window is closed within the round, because Start would otherwise build the next one
        // while this one still lives.
        Exit();
    }
    // No parameters: nothing is loaded.
    TMainForm& form = Start({});
    EXPECT_TRUE(form.View().Image().isNull());
    EXPECT_EQ(Caption(), "QEL Image Editor");
}

TEST_F(ImageEditorTest, TheDeleteSwitchDeletesOnlyTheCommandLineFileOnExit) {
    const fs::path tmp = Dir() / "tmp";
    fs::create_directories(tmp);
    // Set before any window starts, so that temporary folders are made under the scratch folder
    // and can be counted there.
    qeltest::ScopedEnv tmpdir("TMPDIR", tmp.string());
    struct Case {
        const char* File;
        const char* Switch;  // "" for none
        // True when the user moves on to other files before the exit. The switch must stay bound
        // to the file of the command line, not to the one shown last.
        bool Navigate;
        bool FileStays;
    };
    const Case cases[] = {
        {"x.tif", "/d", false, false}, {"x.tif", "-d", true, false},  {"x.tif", "/D", true, false},
        {"x.tif", "-D", false, false}, {"x.tif", "", true, true},     {"x.tif", "/x", false, true},
        {"x.gp4", "", false, true},    {"x.gp4", "/d", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + c.Switch);
        const fs::path folder = Dir() / "case";
        // The last round may have deleted its file or left it, and a leftover would join the files
        // that NextImage steps through.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string file =
            fs::path(c.File).extension() == ".gp4"
                ? CalsPicture(folder, c.File)
                : Picture("case/" + std::string(c.File), RampImage(30, 20), "TIFF");
        const std::string other = Picture("case/y.tif", RampImage(10, 10), "TIFF");
        const std::string opened = Picture("elsewhere.png", RampImage(8, 8));
        std::vector<std::string> args{file};
        // For a case without a switch the parameter is left out altogether, not passed as an empty
        // one.
        if (*c.Switch) args.push_back(c.Switch);
        TMainForm& form = Start(args);
        // The comparison with std::string goes by content. Both prefixes and both cases of the
        // letter count; another letter, such as /x, does not.
        EXPECT_EQ(form.DeleteSwitch(),
                  c.Switch == std::string("/d") || c.Switch == std::string("-d") ||
                      c.Switch == std::string("/D") || c.Switch == std::string("-D"));
        EXPECT_FALSE(form.View().Image().isNull());
        if (fs::path(file).extension() == ".gp4") {
            EXPECT_EQ(Caption(), "QEL Image View:  " + file);
            // The caption names the file the user gave, although a converted copy exists in one
            // folder of the editor's own while the picture is open. That folder must be gone after
            // Exit.
            EXPECT_EQ(EditorFolders(tmp).size(), 1u);
        }
        if (c.Navigate) {
            // The step goes from x.tif to y.tif, the other file of the same extension in the
            // folder.
            form.NextImage();
            EXPECT_EQ(form.NavigationFile(), other);
            // The answer 1 accepts the file dialog with the path given; the function refers to
            // this round's path, so it is taken out again before the round ends.
            Answer = [&](const platform::TDialogRequest&) {
                return platform::TDialogAnswer{1, opened};
            };
            form.Action(actOpen)->trigger();
            EXPECT_EQ(Caption(), "QEL Image View:  " + opened);
            Answer = nullptr;
        }
        Exit();
        // With a switch only the command line's file goes; the file stepped to and the file opened
        // by dialog stay in every case.
        EXPECT_EQ(fs::exists(file), c.FileStays);
        EXPECT_TRUE(fs::exists(other));
        EXPECT_TRUE(fs::exists(opened));
        EXPECT_TRUE(EditorFolders(tmp).empty()) << "the converted TIFF is left behind";
    }
}

TEST_F(ImageEditorTest, SaveAsUnderTheDeleteSwitchProposesThePicturesFolder) {
    qeltest::ScopedEnv home("HOME", (Dir() / "home").string());
    // Redirected as well as HOME, because the desktop's user-dirs.dirs in the configuration folder
    // may name another pictures folder.
    qeltest::ScopedEnv config("XDG_CONFIG_HOME", (Dir() / "home" / ".config").string());
    fs::create_directories(Dir() / "home" / "Pictures");
    const std::string file = Picture("arc/x.tif", RampImage(30, 20), "TIFF");
    // The user saves over the temporary copy anyway; the answer to the question decides.
    for (int32_t answer : {platform::mrNo, platform::mrYes}) {
        // Written anew in each round, so neither the last save nor a deletion affects the next
        // start.
        Picture("arc/x.tif", RampImage(30, 20), "TIFF");
        TMainForm& form = Start({file, "/d"});
        Answer = [&](const platform::TDialogRequest& r) {
            if (r.Kind == platform::TDialogKind::SaveFile) return platform::TDialogAnswer{1, file};
            return platform::TDialogAnswer{answer, {}};
        };
        // Drops what start-up may have asked, so that the counts below belong to the saving and
        // the exit.
        Requests.clear();
        form.Action(actSaveAs)->trigger();
        const auto saves = RequestsOf(platform::TDialogKind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        // The proposal keeps the file's name but moves it to the pictures folder, since the file's
        // own place is due for deletion.
        EXPECT_EQ(saves[0]->Value, (Dir() / "home" / "Pictures" / "x.tif").string());
        EXPECT_EQ(saves[0]->Flags, uint32_t(sfTiff));
        EXPECT_EQ(Caption(), file);
        Exit();
        // Counted after the exit, so one question covers the saving and the closing together. Yes
        // lets the file go, and No keeps what was saved.
        ASSERT_EQ(RequestsOf(platform::TDialogKind::MessageDlg).size(), 1u);
        EXPECT_EQ(fs::exists(file), answer == platform::mrNo);
    }
    // Without a pictures folder the home folder.
    fs::remove_all(Dir() / "home" / "Pictures");
    Picture("arc/x.tif", RampImage(30, 20), "TIFF");
    TMainForm& form = Start({file, "-d"});
    Requests.clear();
    form.SaveAs();
    ASSERT_EQ(RequestsOf(platform::TDialogKind::SaveFile).size(), 1u);
    EXPECT_EQ(RequestsOf(platform::TDialogKind::SaveFile)[0]->Value,
              (Dir() / "home" / "x.tif").string());
}

TEST_F(ImageEditorTest, PreviousAndNextWalkTheFilesOfTheSameExtension) {
    // The widths run from 20 for a.jpg to 29 for j.jpg, so the width alone tells which picture is
    // shown.
    for (char c = 'a'; c <= 'j'; ++c)
        Picture(std::string(1, c) + ".jpg", RampImage(20 + c - 'a', 10), "JPEG");
    // These two hold JPEG data as well but have another extension, so they must stay out of the
    // list of ten. Without that rule k.jpeg would follow j.jpg.
    Picture("b.jpeg", RampImage(5, 5), "JPEG");
    Picture("k.jpeg", RampImage(5, 5), "JPEG");
    auto path = [&](char c) { return (Dir() / (std::string(1, c) + ".jpg")).string(); };
    TMainForm& form = Start({path('e')});
    ASSERT_EQ(form.FolderList().size(), 10u);
    EXPECT_EQ(form.FolderIndex(), 4);
    // Four steps lead from e to a; the fifth must stay at the first file and not wrap round to the
    // last.
    for (int i = 0; i < 5; ++i) form.PreviousImage();
    EXPECT_EQ(form.NavigationFile(), path('a'));
    EXPECT_EQ(form.View().Image().width(), 20);
    EXPECT_EQ(Caption(), "QEL Image View:  " + path('a'));
    // Nine steps lead from a to j, and the other three must change nothing.
    for (int i = 0; i < 12; ++i) form.NextImage();
    EXPECT_EQ(form.NavigationFile(), path('j'));
    EXPECT_EQ(form.View().Image().width(), 29);
    form.NextImage();
    EXPECT_EQ(form.FolderIndex(), 9);
}

TEST_F(ImageEditorTest, FilesAreAcceptedByExtensionOrContent) {
    std::ofstream(Dir() / "readme.xyz") << "Just some text, no picture at all.\n";
    // The capitals show that the extension is matched without regard to case.
    std::ofstream(Dir() / "broken.EMF") << "not a metafile";
    // A grey picture of 26 x 14 whose level is nine times the column. It is stored under an
    // extension that says nothing, so only its content can identify it.
    const std::vector<uint8_t> jp2 = qeltest::Encode(
        26, 14, {{8, false, [](int32_t x, int32_t) { return x * 9; }}}, OPJ_CLRSPC_GRAY, true);
    std::ofstream(Dir() / "scan.xyz", std::ios::binary)
        .write(reinterpret_cast<const char*>(jp2.data()), std::streamsize(jp2.size()));
    struct Case {
        std::string File;
        bool Unknown;     // "Unknown file format"
        bool ErrorShown;  // the load itself reports its failure
        QSize Shown;
    };
    // A known extension is enough to be accepted; otherwise the content decides. A missing file
    // with a known extension gives a picture of 300 x 300 under the file's name, without a
    // message.
    const Case cases[] = {
        {Picture("photo.xyz", RampImage(33, 21)), false, false, QSize(33, 21)},
        {(Dir() / "scan.xyz").string(), false, false, QSize(26, 14)},
        {(Dir() / "readme.xyz").string(), true, false, QSize(0, 0)},
        // Taken by its name, so its content is only looked at by the load.
        {(Dir() / "broken.EMF").string(), false, true, QSize(0, 0)},
        {(Dir() / "missing.emf").string(), false, false, QSize(300, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Requests.clear();
        TMainForm& form = Start({c.File});
        const auto messages = RequestsOf(platform::TDialogKind::MessageDlg);
        // At most one message per file: an unknown format and a failed load are never both
        // reported.
        ASSERT_EQ(messages.size(), c.Unknown || c.ErrorShown ? 1u : 0u);
        if (c.Unknown) {
            EXPECT_EQ(messages[0]->Text, "Unknown file format");
            EXPECT_EQ(messages[0]->DlgType, platform::mtInformation);
        }
        if (c.ErrorShown) {
            EXPECT_NE(messages[0]->Text, "Unknown file format");
        }
        EXPECT_EQ(form.View().Image().size(), c.Shown);
        if (c.File.ends_with("scan.xyz")) {
            // Column 3 has the level 3 * 9 = 27, which is 0x1B in each channel.
            EXPECT_EQ(form.View().Image().pixel(3, 5) & 0xFFFFFF, 0x1B1B1Bu);
            EXPECT_TRUE(form.StatusText(1).endsWith("FileType=JPEG 2000"));
        }
        if (c.Shown == QSize(300, 300)) {
            EXPECT_EQ(Caption(), "QEL Image View:  " + c.File);
        }
        Exit();
    }
}

TEST_F(ImageEditorTest, CompareMarksDifferingPixelsRedInAPrivateFile) {
    const fs::path tmp = Dir() / "tmp";
    fs::create_directories(tmp);
    qeltest::ScopedEnv tmpdir("TMPDIR", tmp.string());
    // Another program's file of the old fixed name is left alone.
    std::ofstream(tmp / "$$$.png") << "someone else's";
    QImage big = RampImage(100, 100);
    QImage small = big.copy(0, 0, 50, 50);
    small.setPixel(10, 20, qRgb(1, 2, 3));
    // The last pixel of the area both pictures share, so a comparison that stops one short would
    // miss it.
    small.setPixel(49, 49, qRgb(1, 2, 3));
    big.setPixel(70, 70, qRgb(9, 9, 9));  // outside the second picture: not compared
    const std::string first = Picture("first.png", big);
    const std::string second = Picture("second.bmp", small, "BMP");
    TMainForm& form = Start({first});
    Answer = [&](const platform::TDialogRequest& r) {
        EXPECT_EQ(r.Caption, "Compare Images: Open the Second Image");
        return platform::TDialogAnswer{1, second};
    };
    form.Action(actCompare)->trigger();
    // Two pixels were changed inside the shared 50 x 50 area; the third change lies beyond it and
    // does not count.
    EXPECT_EQ(form.DifferingPixels(), 2);
    const QImage& shown = form.View().Image();
    ASSERT_EQ(shown.size(), QSize(100, 100));
    EXPECT_TRUE(IsRed(shown, 10, 20));
    EXPECT_TRUE(IsRed(shown, 49, 49));
    EXPECT_FALSE(IsRed(shown, 70, 70));
    EXPECT_EQ(shown.pixel(60, 5), big.pixel(60, 5));
    // The caption is the only place that shows the result's path, so its fixed beginning is cut
    // off here.
    const fs::path result = Caption().substr(std::string("QEL Image View:  ").size());
    EXPECT_EQ(result.filename(), "$$$.png");
    EXPECT_NE(result.parent_path(), tmp);
    // The private folder is already removed while its picture is still on view, so the view must
    // not need the file any more.
    EXPECT_FALSE(fs::exists(result.parent_path()));
    EXPECT_TRUE(fs::exists(tmp / "$$$.png"));
    // With itself: the first picture again.
    Answer = [&](const platform::TDialogRequest&) { return platform::TDialogAnswer{1, first}; };
    form.Compare();
    EXPECT_EQ(form.DifferingPixels(), 0);
    // Without a difference no result is shown; the window goes back to the first file, and the red
    // marks are gone.
    EXPECT_EQ(Caption(), "QEL Image View:  " + first);
    EXPECT_EQ(form.View().Image().pixel(70, 70), big.pixel(70, 70));
}

TEST_F(ImageEditorTest, ZoomBoxAndFitButtons) {
    TMainForm& form = Start({Picture("pic.png", RampImage(800, 600))});
    form.ApplyZoomText("33");
    EXPECT_EQ(form.View().Zoom(), 33);
    form.ApplyZoomText("250.7");
    // The fraction is cut off, not rounded: 250.7 gives 250, where rounding would give 251.
    EXPECT_EQ(form.View().Zoom(), 250);
    const QSize room = form.View().maximumViewportSize();
    form.ApplyZoomText("Fit");
    // The tighter of the two directions decides. In a room of 600 x 420, for example, 800 x 600
    // would allow 75 and 70, and the fit is 70.
    const double fit = std::min(room.width() * 100.0 / 800, room.height() * 100.0 / 600);
    EXPECT_DOUBLE_EQ(form.View().Zoom(), fit);
    EXPECT_EQ(form.ZoomBox()->currentText().toStdString(), std::to_string(std::lround(fit)));
    Requests.clear();
    form.ApplyZoomText("big");
    // Text that is not a number leaves the zoom as it was and raises one message with the text
    // quoted.
    EXPECT_DOUBLE_EQ(form.View().Zoom(), fit);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Text, "'big' is not a valid integer value");
    form.Action(actZoomWidth)->trigger();
    // Only the width counts here, so the picture may be taller than the view.
    EXPECT_DOUBLE_EQ(form.View().Zoom(), room.width() * 100.0 / 800);
    // Moves the zoom away from the fit, so that the button has something to change.
    form.ApplyZoomText("100");
    form.Action(actZoomFit)->trigger();
    EXPECT_DOUBLE_EQ(form.View().Zoom(), fit);
}

TEST_F(ImageEditorTest, KeysNavigateZoomAndScroll) {
    // The pictures are about 2100 x 1500, far larger than the window, so that scrolling has room
    // both ways and a fit lands well below 50 percent.
    for (char c : {'a', 'b', 'c'}) Picture(std::string(1, c) + ".png", RampImage(2000 + c, 1500));
    TMainForm& form = Start({(Dir() / "b.png").string()});
    TImageView& view = form.View();
    auto send = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(view.viewport(), &press);
        QApplication::sendEvent(view.viewport(), &release);
    };
    struct Case {
        int Key;
        Qt::KeyboardModifiers Mods;
        std::function<void()> Check;
    };
    view.SetZoom(100);
    // Measured at zoom 100, where both scroll bars take up room, because the arrows are tried at
    // that zoom too.
    const int quarter = view.viewport()->width() / 4;
    // The order matters, as each key acts on what the last one left: forward to the third file,
    // back to the second, then fit, enlarge and shrink. With a fit of about 30, the plus key gives
    // about 45 and the minus key leads back to 30.
    const Case cases[] = {
        {Qt::Key_PageDown, Qt::NoModifier, [&] { EXPECT_EQ(form.FolderIndex(), 2); }},
        {Qt::Key_PageUp, Qt::NoModifier, [&] { EXPECT_EQ(form.FolderIndex(), 1); }},
        {Qt::Key_Home, Qt::NoModifier, [&] { EXPECT_LT(view.Zoom(), 50); }},
        {Qt::Key_Plus, Qt::KeypadModifier, [&] { EXPECT_LT(view.Zoom(), 75); }},
        {Qt::Key_Minus, Qt::KeypadModifier, [&] { EXPECT_LT(view.Zoom(), 50); }},
    };
    for (const Case& c : cases) {
        const double before = view.Zoom();
        send(c.Key, c.Mods);
        c.Check();
        if (c.Key == Qt::Key_Plus) {
            EXPECT_DOUBLE_EQ(view.Zoom(), before * 1.5);
        }
        if (c.Key == Qt::Key_Minus) {
            EXPECT_DOUBLE_EQ(view.Zoom(), before / 1.5);
        }
    }
    // Arrows scroll by a quarter of the view's width, up and down too.
    view.SetZoom(100);
    // Starts away from both ends, so that a step in any of the four directions is not cut short.
    view.horizontalScrollBar()->setValue(500);
    view.verticalScrollBar()->setValue(500);
    const std::pair<int, QPoint> arrows[] = {{Qt::Key_Left, {-1, 0}},
                                             {Qt::Key_Right, {1, 0}},
                                             {Qt::Key_Up, {0, -1}},
                                             {Qt::Key_Down, {0, 1}}};
    for (const auto& [key, way] : arrows) {
        const QPoint before(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
        send(key);
        EXPECT_EQ(QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()),
                  before + way * quarter)
            << key;
    }
    // Escape closes the window, so nothing may be sent to it after this.
    send(Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ImageEditorTest, SettingsRoundTrip) {
    for (int32_t filter = 0; filter < ZoomFilterCount; ++filter) {
        SCOPED_TRACE(filter);
        TMainForm& form = Start({});
        // The first round finds no settings and gets the default; each later one finds the filter
        // that the round before it stored.
        EXPECT_EQ(form.View().ZoomFilter(), filter == 0 ? DefaultZoomFilter : filter - 1);
        form.View().SetZoomFilter(filter);
        // Width, font size and the last field change with the round, so values left from the round
        // before would not pass as the new ones.
        TAnnotationStyle style{0x123456, 0x00FF00, 3 + filter, "DejaVu Sans", 8 + filter, filter};
        form.SetAnnotationStyle(style);
        form.setWindowState(filter % 2 ? Qt::WindowMaximized : Qt::WindowNoState);
        Exit();
        const platform::TIniFile ini(Settings);
        EXPECT_EQ(ini.ReadInteger("Zoom", "Filter", -1), filter);
        // The stored value is 0 for a maximized window and 1 for a normal one; odd rounds are
        // maximized.
        EXPECT_EQ(ini.ReadInteger("Formstate", "size", -1), filter % 2 ? 0 : 1);
        // Built directly and not through Start, which would resize and show the window; the state
        // checked is what the constructor restored.
        Form = std::make_unique<TMainForm>(std::vector<std::string>{}, Settings);
        EXPECT_EQ(Form->View().ZoomFilter(), filter);
        EXPECT_EQ(Form->AnnotationStyle(), style);
        EXPECT_EQ(bool(Form->windowState() & Qt::WindowMaximized), filter % 2 == 1);
        Form.reset();
    }
}

TEST_F(ImageEditorTest, SaveAsWritesEveryFormatOfItsList) {
    // Few colours, so GIF keeps them all; JPEG is only near.
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x / 5 + y / 4) % 3 == 0 ? qRgb(200, 30, 30) : qRgb(20, 220, 90));
    const std::string file = Picture("x.tif", image, "TIFF");
    TMainForm& form = Start({file});
    Requests.clear();
    form.SaveAs();
    // No answer is set yet, so this dialog is cancelled. Without the delete switch it proposes the
    // file's own path, with the format it was read in.
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Value, file);
    EXPECT_EQ(Requests[0].Flags, uint32_t(sfTiff));
    EXPECT_EQ(SaveFormats[Requests[0].Flags].Description, std::string("TIFF Bitmap (TIF)"));
    // The number serves both as index into SaveFormats and as the dialog's filter index, so the
    // two lists must keep the same order.
    for (int32_t format = 0; format < int32_t(SaveFormats.size()); ++format) {
        const std::string target =
            (Dir() / ("out" + std::to_string(format) + SaveFormats[size_t(format)].Extension))
                .string();
        SCOPED_TRACE(target);
        Answer = [&](const platform::TDialogRequest&) {
            platform::TDialogAnswer a{1, target};
            a.FilterIndex = format;
            return a;
        };
        form.SaveAs();
        QImage back;
        TImageInfo info;
        std::string error;
        // Reading back goes through the editor's own reader, so each format of the list must be
        // readable as well as writable.
        ASSERT_TRUE(ReadImageFile(target, back, info, error)) << error;
        ASSERT_EQ(back.size(), image.size());
        // Every pixel exact; JPEG near on the whole (its colours are subsampled).
        int64_t total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = back.pixel(x, y);
                const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
                if (format != sfJpeg) {
                    ASSERT_EQ(d, 0) << x << "," << y;
                }
                total += d;
            }
        // The allowance is an average of 90 per pixel over the three channels together.
        EXPECT_LE(total, 90 * image.width() * image.height());
        std::ifstream in(target, std::ios::binary);
        // A BMP file header takes 14 bytes and the size of the next header 4 more, so 18 bytes are
        // enough. Byte 14 is the low byte of that size: 12 for the OS/2 core header, 40 for the
        // Windows one.
        std::string head(18, '\0');
        in.read(head.data(), 18);
        if (format == sfOs2Bitmap) {
            EXPECT_EQ(head[14], 12) << "core header";
        }
        if (format == sfBitmap) {
            EXPECT_EQ(head[14], 40);
        }
        if (format == sfPcx) {
            EXPECT_EQ(head[0], 0x0A);
        }
        if (format == sfGif) {
            EXPECT_EQ(head.substr(0, 3), "GIF");
        }
        // After a save the caption is the bare path, without the words that precede it after
        // loading.
        EXPECT_EQ(Caption(), target);
    }
}

TEST_F(ImageEditorTest, AFailedSaveReportsItAndLeavesTheFileAsItWas) {
    // Wider than a JPEG can be: the writer fails after it has started.
    const QImage wide = RampImage(70000, 1);
    struct Case {
        const char* Name;
        QImage Image;
    };
    for (const Case& c : {Case{"too wide for JPEG", wide}, Case{"no image", QImage()}}) {
        SCOPED_TRACE(c.Name);
        const fs::path target = Dir() / "keep.jpg";
        // Written again for each case, so that each failure meets an existing file that could be
        // lost.
        std::ofstream(target, std::ios::binary) << "the user's old file";
        std::string error;
        EXPECT_FALSE(WriteImageFile(c.Image, target.string(), sfJpeg, error));
        EXPECT_FALSE(error.empty());
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's old file");
        // No window is started in this test, so the target is the only entry the scratch folder
        // may hold.
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1)
            << "no temporary file left";
    }
}

TEST_F(ImageEditorTest, HiddenNewAndSaveAnswerTheirShortcuts) {
    const std::string file = Picture("x.png", RampImage(40, 30));
    TMainForm& form = Start({file});
    struct Case {
        TMainAction Action;
        QKeySequence Keys;
    };
    for (const Case& c : {Case{actNew, QKeySequence(Qt::CTRL | Qt::Key_N)},
                          Case{actSave, QKeySequence(Qt::CTRL | Qt::Key_S)}}) {
        EXPECT_FALSE(form.Action(c.Action)->isVisible());
        // The shortcut must remain on the hidden action, and the action must belong to the window
        // itself and not just to a menu.
        EXPECT_EQ(form.Action(c.Action)->shortcut(), c.Keys);
        EXPECT_TRUE(form.actions().contains(form.Action(c.Action))) << "answers while hidden";
    }
    // Save before any Save As is Save As; after it, Save writes there again.
    const std::string target = (Dir() / "saved.pcx").string();
    Answer = [&](const platform::TDialogRequest&) {
        platform::TDialogAnswer a{1, target};
        a.FilterIndex = sfPcx;
        return a;
    };
    form.Action(actSave)->trigger();
    ASSERT_EQ(RequestsOf(platform::TDialogKind::SaveFile).size(), 1u);
    // A picture of another size is put in, so the file read back proves that the second save
    // wrote: an unchanged file would still be 40 x 30.
    form.View().SetImage(RampImage(12, 9));
    Requests.clear();
    form.Action(actSave)->trigger();
    // The path and the format of the Save As are remembered, so no dialog may appear now.
    EXPECT_TRUE(Requests.empty());
    QImage back;
    TImageInfo info;
    std::string error;
    ASSERT_TRUE(ReadImageFile(target, back, info, error)) << error;
    EXPECT_EQ(back.size(), QSize(12, 9));
    EXPECT_EQ(info.FileType, "PCX");

    // A new picture drops the remembered target. Otherwise the next Save would write over
    // saved.pcx without asking.
    form.Action(actNew)->trigger();
    EXPECT_EQ(form.View().Image().size(), QSize(300, 300));
    EXPECT_EQ(Caption(), "QEL Image View:  New1.jpg");
    Requests.clear();
    form.Action(actSave)->trigger();
    EXPECT_EQ(RequestsOf(platform::TDialogKind::SaveFile).size(), 1u)
        << "a new picture has no file";
}

TEST_F(ImageEditorTest, ActivationReenablesTheMenusAndTheProgressBarIsThin) {
    TMainForm& form = Start({Picture("x.png", RampImage(1200, 900))});
    EXPECT_EQ(form.Progress()->height(), 6);
    EXPECT_FALSE(form.Progress()->isTextVisible());
    EXPECT_EQ(form.Progress()->value(), 0);
    for (TMainAction a : {actSaveAs, actAcquire, actModeHand}) form.Action(a)->setEnabled(false);
    form.ZoomBox()->setEnabled(false);
    // The checked action and the view's mode are made to disagree on purpose. On activation the
    // action wins, and the view goes back to the hand.
    form.Action(actModeHand)->setChecked(true);
    form.View().SetMouseMode(mmSelect);
    // A text that was typed but never applied; activation must replace it with the view's real
    // zoom.
    form.ZoomBox()->setEditText("777");
    QEvent activate(QEvent::WindowActivate);
    // Sent straight to the window, so the test does not depend on the desktop giving it the focus.
    QApplication::sendEvent(&form, &activate);
    for (TMainAction a : {actSaveAs, actAcquire, actModeHand})
        EXPECT_TRUE(form.Action(a)->isEnabled());
    EXPECT_TRUE(form.ZoomBox()->isEnabled());
    EXPECT_EQ(form.View().MouseMode(), mmHand);
    EXPECT_EQ(form.ZoomBox()->currentText().toStdString(),
              std::to_string(std::lround(form.View().Zoom())));
}
