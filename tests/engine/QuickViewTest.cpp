// The quick-view exports driven as a host drives them: one window reused, colours by
// extension, plot files without selection, closing at any time, also during a load.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <optional>

#include "ExportFixtures.h"
#include "NavigatorFixtures.h"
#include "engine/Exports.h"
#include "engine/PdfConversion.h"
#include "engine/QuickView.h"
#include "engine/SelectionManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempFolder.h"

using namespace ravlin;
using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// Calls the exports fshowcad, fresizecad and fclosecad as a host program would and inspects the
// Tfastdwg window they make inside a host widget. Tests write small files into a temporary folder,
// show them and find the window again among the host's children, since the tests get no handle
// from the exports. A fake plot format runs a hook in the middle of its load, which lets a test
// close the window or ask for another file while loading is under way. The exports keep their
// window between calls, so each test closes it before its host is destroyed. The last test calls
// the PDF converter directly, without a window.
class QuickViewTest : public ::testing::Test {
protected:
    QuickViewTest() { navtest::App(); }
    void SetUp() override {
        RegisterFakePlot();
        // Font types are looked for in the host's config folder first.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir.Path() / "config").string()));
        host = std::make_unique<QWidget>();
        host->resize(640, 480);
        host->show();
    }
    void TearDown() override {
        // The window is the host's child, so it is closed through the exports while its parent
        // still exists.
        fclosecad();
        // The hook outlives the test and captures the test's locals by reference, so it must not
        // stay set.
        FakePlotImage::Hook = nullptr;
        host.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }
    // The 10 and 20 ahead of the size are a position that the window does not take: it sits at (0,
    // 0) of its parent.
    void Show(const fs::path& file, int w = 400, int h = 300) {
        fshowcad(host.get(), file.c_str(), "", 10, 20, w, h);
    }
    // The windows inside the host, the one the exports made among them.
    QList<Tfastdwg*> Windows() const { return host->findChildren<Tfastdwg*>(); }
    // Gives null for no window and also for more than one, so a test that expects a window fails
    // too if a second one was made.
    Tfastdwg* Window() const {
        const QList<Tfastdwg*> all = Windows();
        return all.size() == 1 ? all.front() : nullptr;
    }
    fs::path Dxf(const std::string& name) { return Write(dir.Path() / name, BoxDxf(100, 50)); }
    // Asks Qt afresh at each call, so it gives the test's own folder only after SetUp has set
    // XDG_CONFIG_HOME.
    static fs::path Config() {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    }
    fs::path Plot() { return Write(dir.Path() / "pen.plt", "IN;"); }

    qeltest::TempFolder dir{"quick-view"};
    std::unique_ptr<QWidget> host;
};

TEST_F(QuickViewTest, SecondFileReusesTheWindowAtTheParentsOrigin) {
    Show(Dxf("first.dxf"));
    Tfastdwg* first = Window();
    ASSERT_NE(first, nullptr);
    Show(Dxf("second.dxf"), 320, 200);
    ASSERT_EQ(Window(), first);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 320, 200));
    ASSERT_NE(first->Img(), nullptr);
    EXPECT_EQ(fs::path(first->Img()->FileName()).filename(), "second.dxf");
    EXPECT_FALSE(first->StopButton()->isVisible());
    EXPECT_TRUE(first->Layouts()->isEnabled());
    EXPECT_GT(first->Layouts()->count(), 0);
    navtest::KeepGrab(*first, "quick-view-dxf");
}

TEST_F(QuickViewTest, DxfIsBlackOnWhiteAndTwoSwapsComeBack) {
    Show(Dxf("box.dxf"));
    TkwCADImage* img = Window()->Img();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->BackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(img->DefaultColor(), 0x000000u);
    // The selection works on the navigator only while it is attached to it; for a plot file the
    // same call gives null.
    EXPECT_EQ(Window()->Manager().DNavigator(), Window()->Navigator());
    // A swap exchanges background and drawing colour together, so black on white turns into white
    // on black.
    Window()->SwapBackground();
    EXPECT_EQ(img->BackgroundColor(), 0x000000u);
    EXPECT_EQ(img->DefaultColor(), 0xFFFFFFu);
    Window()->SwapBackground();
    EXPECT_EQ(img->BackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(img->DefaultColor(), 0x000000u);
}

TEST_F(QuickViewTest, ALoneRayOrXlineIsDrawn) {
    for (const char* kind : {"RAY", "XLINE"}) {
        SCOPED_TRACE(kind);
        // The endless line is the file's sole content, so no finite shape helps the view to find
        // its place.
        Show(Write(dir.Path() / (std::string(kind) + ".dxf"), RayDxf(kind, 250, -80, 1, 0.5)));
        ASSERT_NE(Window(), nullptr);
        TkwDrawingNavigator* nav = Window()->Navigator();
        ASSERT_NE(nav, nullptr);
        const QImage shown = nav->grab().toImage().convertToFormat(QImage::Format_RGB32);
        navtest::KeepGrab(*nav, std::string("quick-view-lone-") + kind);
        // The line is drawn in black on the white of a DXF view.
        int ink = 0;
        // RGB32 pixels carry a full alpha byte, so pure black reads 0xFF000000. Blended edge
        // pixels are not counted, hence the low bound below.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) ink += shown.pixel(x, y) == 0xFF000000u;
        EXPECT_GT(ink, 20);
    }
}

// A block DOOR of one diagonal, referenced with one attribute, inside a 100 x 50 frame.
std::string DoorDxf() {
    const std::string frame =
        LinesDxf({{0, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, 0}});
    // The diagonal runs from (0, 0) to (40, 40) in the block. Inserted at (30, 5) it reaches (70,
    // 45), which is inside the frame.
    const std::string blocks =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nDOOR\n70\n2\n10\n0\n20\n0\n30\n0\n"
        "3\nDOOR\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n40\n21\n40\n31\n0\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n";
    const std::string insert =
        "0\nINSERT\n8\n0\n66\n1\n2\nDOOR\n10\n30\n20\n5\n30\n0\n"
        "0\nATTRIB\n8\n0\n10\n80\n20\n5\n30\n0\n40\n3\n1\n90\n2\nWIDTH\n70\n0\n"
        "0\nSEQEND\n8\n0\n";
    // The insert goes in front of the frame's lines.
    std::string entities = frame;
    // The search runs before the blocks are joined on. In the joined text the first LINE would be
    // the one inside DOOR, and the insert would land in the block's own definition.
    entities.insert(entities.find("0\nLINE"), insert);
    return blocks + entities;
}

TEST_F(QuickViewTest, APickedBlockOpensItsDialogOnceAndAZoomWindowDoesNotAgain) {
    Show(Write(dir.Path() / "door.dxf", DoorDxf()));
    Tfastdwg* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Img(), nullptr);
    TkwDrawingNavigator* nav = w->Navigator();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav));
    nav->Repaint();
    // Looks for a pixel that picks the block, row by row from the top, so the test does not depend
    // on the scale at which the drawing was fitted. Both loops stop at the first hit.
    std::optional<QPoint> door;
    for (int y = 0; !door && y < nav->height(); ++y)
        for (int x = 0; !door && x < nav->width(); ++x)
            if (TkwDXFEntity* e = w->Manager().FindEntity({x, y}); e && e->EntType() == ceInsert)
                door = QPoint(x, y);
    ASSERT_TRUE(door.has_value()) << "the block shows nowhere";
    // Every dialog that opens is noted and closed, as a user would.
    std::vector<QString> opened;
    // A modal dialog runs its own event loop inside the mouse click below, so the click would not
    // return by itself. The timer also fires in that loop and closes the dialog from there.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened.push_back(dialog->windowTitle());
            dialog->close();
        }
    });
    closer.start(10);
    QTest::mouseClick(nav, Qt::LeftButton, Qt::NoModifier, *door);
    ASSERT_EQ(opened, std::vector<QString>{" Block:   DOOR"});
    // A zoom window over the block keeps it selected but picks nothing.
    const QPoint from(door->x() - 30, door->y() - 30), to(door->x() + 30, door->y() + 30);
    QTest::mousePress(nav, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(nav, to);
    QTest::mouseRelease(nav, Qt::LeftButton, Qt::NoModifier, to);
    // Gives the 10 ms timer several turns, so that a dialog opened late would still be noted
    // before the count is checked.
    QTest::qWait(50);
    // The one entity is the block from the click before; the zoom window neither clears nor
    // extends the selection.
    EXPECT_EQ(w->Manager().Entities().size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(QuickViewTest, DwgInAnyCaseIsWhiteOnBlack) {
    fs::path sample;
    // Takes the first drawing of a version the test can use. The corpus is optional, so without
    // one the test is skipped and does not fail.
    for (const fs::path& file : qeltest::CorpusFiles(".dwg"))
        if (sample.empty() && !qeltest::DwgBeforeR13(qeltest::DwgVersionText(file))) sample = file;
    if (sample.empty()) GTEST_SKIP() << "no R13 or later DWG in the corpus (set QEL_CORPUS)";
    const fs::path upper = dir.Path() / "SAMPLE.DWG";
    // The copy gives the file an upper-case extension whatever the sample was called, as the
    // colours are chosen by extension.
    fs::copy_file(sample, upper);
    Show(upper);
    ASSERT_NE(Window()->Img(), nullptr);
    EXPECT_EQ(Window()->Img()->BackgroundColor(), 0x000000u);
    EXPECT_EQ(Window()->Img()->DefaultColor(), 0xFFFFFFu);
    // Asks whether the button would show if its window did, so the answer does not depend on the
    // host being on screen.
    EXPECT_TRUE(Window()->PreviousViewButton()->isVisibleTo(Window()));
    navtest::KeepGrab(*Window(), "quick-view-dwg");
}

TEST_F(QuickViewTest, PlotKeepsItsColoursWithoutSelectionOrItsTwoButtons) {
    Show(Plot());
    Tfastdwg* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Img(), nullptr);
    EXPECT_EQ(w->Img()->BackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(w->Img()->DefaultColor(), 0x000000u);
    EXPECT_EQ(w->Manager().DNavigator(), nullptr);
    EXPECT_FALSE(w->PreviousViewButton()->isVisibleTo(w));
    EXPECT_FALSE(w->SwapButton()->isVisibleTo(w));
    // A drawing after it brings them back.
    Show(Dxf("box.dxf"));
    // The pointer w is still good here because a second file reuses the window.
    EXPECT_TRUE(w->PreviousViewButton()->isVisibleTo(w));
    EXPECT_TRUE(w->SwapButton()->isVisibleTo(w));
}

TEST_F(QuickViewTest, CloseWithoutAWindowOrTwiceDoesNothing) {
    fclosecad();
    // With no window there is nothing to resize, and the call must simply return.
    fresizecad(100, 100);
    Show(Dxf("box.dxf"));
    ASSERT_EQ(Windows().size(), 1);
    fresizecad(200, 150);
    EXPECT_EQ(Window()->size(), QSize(200, 150));
    fclosecad();
    // No events are processed in between, so outside a load the window must be gone from the host
    // by the time fclosecad returns.
    EXPECT_TRUE(Windows().isEmpty());
    fclosecad();
    fresizecad(100, 100);
    EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(QuickViewTest, WithoutFontTypesFileTheDictionaryIsEmptyAndTheNameSet) {
    Show(Dxf("box.dxf"));
    EXPECT_TRUE(Window()->FontTypes().empty());
    EXPECT_EQ(Window()->FontTypesFile(), (Config() / "HebFonts.txt").string());
    EXPECT_EQ(HebFontsPath(), Window()->FontTypesFile());
}

TEST_F(QuickViewTest, FontTypesComeFromTheConfigFolder) {
    // The redirected config folder does not exist yet; it has to be made before the file can be
    // written.
    fs::create_directories(Config());
    Write(Config() / "HebFonts.txt", "[Fonts]\nhebsimp=DosEnglish\n");
    Show(Dxf("box.dxf"));
    ASSERT_EQ(Window()->FontTypes().size(), 1u);
    // The file spells the name in lower case, but the dictionary holds it in upper case, so a
    // lookup must use HEBSIMP.
    EXPECT_EQ(Window()->FontTypes().at("HEBSIMP"), DosEnglish);
}

TEST_F(QuickViewTest, StopLoadingShowsOnlyWhileLoading) {
    // Stays empty if the hook never runs, so the check below fails for a load that skipped it as
    // well as for a hidden button.
    std::optional<bool> during;
    FakePlotImage::Hook = [&] {
        for (Tfastdwg* w : Windows()) during = w->StopButton()->isVisible();
    };
    Show(Plot());
    EXPECT_EQ(during, true);
    EXPECT_FALSE(Window()->StopButton()->isVisible());
}

TEST_F(QuickViewTest, CloseDuringALoadWaitsForTheLoadToUnwind) {
    // A QPointer turns null when its object is deleted, which shows whether the window was freed
    // during the load or after it.
    QPointer<Tfastdwg> during;
    FakePlotImage::Hook = [&] {
        during = Window();
        fclosecad();  // as a host's selection does while the load lets events run
        EXPECT_FALSE(during.isNull()) << "freed under the running load";
        // The window disappears for the user at once; just its deletion waits, because the load is
        // still using it further up the call stack.
        EXPECT_FALSE(during->isVisible());
    };
    Show(Plot());
    // The deletion has happened before fshowcad returns, without a further turn of the event loop.
    EXPECT_TRUE(during.isNull()) << "not freed after the load";
    EXPECT_TRUE(Windows().isEmpty());
    // The next show makes a new window.
    FakePlotImage::Hook = nullptr;
    Show(Dxf("box.dxf"));
    EXPECT_EQ(Windows().size(), 1);
}

TEST_F(QuickViewTest, NewFileDuringALoadIsShownAfterIt) {
    const fs::path next = Dxf("next.dxf");
    FakePlotImage::Hook = [&] {
        FakePlotImage::Hook = nullptr;
        Show(next);
    };
    Show(Plot());
    ASSERT_EQ(Windows().size(), 1);
    ASSERT_NE(Window()->Img(), nullptr);
    // The plot file was asked for first, but the request made during its load is the one left on
    // show.
    EXPECT_EQ(fs::path(Window()->Img()->FileName()).filename(), "next.dxf");
    EXPECT_FALSE(Window()->Loading());
}

TEST_F(QuickViewTest, UnreadableFileLeavesAnEmptyWindow) {
    Show(Write(dir.Path() / "broken.dwg", "not a drawing"));
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->StopButton()->isVisible());
    // A failed load has to reset the loading state too, or the window would go on looking busy.
    EXPECT_FALSE(Window()->Loading());
}

// Counts the status tips that reach the host, as a host's main window would show them.
class TipCatcher : public QObject {
public:
    QStringList Tips;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StatusTip) {
            Tips << static_cast<QStatusTipEvent*>(event)->tip();
            // Ends the event here, so the host itself does not handle it.
            return true;
        }
        return false;
    }
};

// A file the readers cannot read says so where the drawing would be and to the host; the next
// file that loads takes the message away.
TEST_F(QuickViewTest, AFileThatCannotBeShownSaysWhy) {
    const std::string dxf = BoxDxf(100, 50);
    // The cut DWG starts with a proper version mark followed by zero bytes, so it fails only past
    // that mark. The cut DXF keeps the first 12 characters of a good file.
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"empty.dwg", ""},
        {"text.dwg", "not a drawing"},
        {"cut.dwg", std::string("AC1015") + std::string(40, '\0')},
        {"empty.dxf", ""},
        {"cut.dxf", dxf.substr(0, 12)},
    };
    TipCatcher catcher;
    // The catcher is a local and goes before the host does; Qt drops a destroyed filter by itself.
    host->installEventFilter(&catcher);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops whatever the good file of the previous round sent, so the comparison below sees
        // only this case's tips.
        catcher.Tips.clear();
        Show(Write(dir.Path() / c.Name, c.Bytes));
        Tfastdwg* w = Window();
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w->LoadError().find(c.Name), std::string::npos)
            << w->LoadError() << (w->Img() != nullptr) << w->Navigator()->Empty();
        EXPECT_TRUE(w->ErrorLabel()->isVisible());
        EXPECT_EQ(w->ErrorLabel()->text().toStdString(), w->LoadError());
        // Exactly one tip per failure, with the same words as the label in the view.
        EXPECT_EQ(catcher.Tips, QStringList{QString::fromStdString(w->LoadError())});
        Show(Dxf("good.dxf"));
        EXPECT_TRUE(w->LoadError().empty());
        EXPECT_FALSE(w->ErrorLabel()->isVisible());
        EXPECT_FALSE(w->Navigator()->Empty());
    }
}

// The view fits the drawing as it is, whatever the file's header says of the extents (stale, or
// reaching far away): every side of its frame shows whole, with the view's margin around it.
TEST_F(QuickViewTest, EveryFrameShowsWholeInsideTheView) {
    // The box is 100 x 50 in each case and only the header differs. Trusting the stale one would
    // cut the box off at 10 units; trusting the far one, 14000 units wide, would shrink it to
    // under one percent of the width.
    const struct Case {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"extents of the drawing", BoxDxf(100, 50)},
        {"stale extents", ExtentsHeaderDxf(0, 0, 10, 10) + BoxDxf(100, 50)},
        {"far extents", ExtentsHeaderDxf(-5000, -5000, 9000, 9000) + BoxDxf(100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Show(Write(dir.Path() / "frame.dxf", c.Text));
        ASSERT_NE(Window(), nullptr);
        TkwDrawingNavigator* nav = Window()->Navigator();
        ASSERT_NE(nav, nullptr);
        QCoreApplication::processEvents();
        const QImage shown = nav->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto ink = [&](int x, int y) { return shown.pixel(x, y) == 0xFF000000u; };
        // The bounds start inside out, so with no ink at all right stays -1 and the assertion
        // after the loop stops the test.
        int left = shown.width(), right = -1, top = shown.height(), bottom = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (ink(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        // A margin all round, and the frame fills the view along one of its sides.
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, shown.width() - 1);
        EXPECT_LT(bottom, shown.height() - 1);
        EXPECT_GT(
            std::max(double(right - left) / shown.width(), double(bottom - top) / shown.height()),
            0.5);
        // Counts the ink along the outermost columns and rows. Were a side cut off, the outermost
        // column would hold little more than the ends of the two level lines, far less than half
        // its height.
        int column[2] = {0, 0}, row[2] = {0, 0};
        for (int y = top; y <= bottom; ++y) column[0] += ink(left, y), column[1] += ink(right, y);
        for (int x = left; x <= right; ++x) row[0] += ink(x, top), row[1] += ink(x, bottom);
        for (int n : column) EXPECT_GT(n * 2, bottom - top);
        for (int n : row) EXPECT_GT(n * 2, right - left);
    }
}

// The drawing follows the window's size until the user zooms; Fit makes it follow again.
TEST_F(QuickViewTest, TheDrawingIsFittedAgainOnResizeUntilTheUserZooms) {
    Show(Dxf("box.dxf"), 200, 150);
    Tfastdwg* w = Window();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    const double small = w->Navigator()->Scale();
    fresizecad(600, 450);
    // Two rounds, so that work which the resize puts off to a later event is done as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double large = w->Navigator()->Scale();
    // The window grows threefold each way, from 200 x 150 to 600 x 450, so the scale should grow
    // about as much; 2.5 leaves some slack.
    EXPECT_GT(large, small * 2.5);
    EXPECT_TRUE(w->FollowsSize());
    w->ZoomBy(2.0);
    const double zoomed = w->Navigator()->Scale();
    EXPECT_FALSE(w->FollowsSize());
    fresizecad(300, 220);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Must match to the last digits, since a resize after a zoom does not touch the scale.
    EXPECT_DOUBLE_EQ(w->Navigator()->Scale(), zoomed);
    w->FitToWindow();
    fresizecad(600, 450);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Back at 600 x 450, the fit must give the scale it gave there before, within one percent.
    EXPECT_NEAR(w->Navigator()->Scale(), large, large * 0.01);
}

// A block that holds a construction line far from the rest: the line is endless and gives the
// insert no size, so the drawing opens on what is drawn.
TEST_F(QuickViewTest, AConstructionLineInABlockDoesNotStretchTheFirstView) {
    const std::string dxf =
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n8\n0\n2\nPLAN\n70\n0\n10\n0\n20\n0\n30\n0\n3\nPLAN\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n"
        "0\nXLINE\n8\n0\n10\n2700000\n20\n-2700000\n30\n0\n11\n0.7071\n21\n0.7071\n31\n0\n"
        "0\nRAY\n8\n0\n10\n-2700000\n20\n25\n30\n0\n11\n1\n21\n0\n31\n0\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nINSERT\n8\n0\n2\nPLAN\n10\n10\n20\n20\n30\n0\n"
        "0\nENDSEC\n0\nEOF\n";
    Show(Write(dir.Path() / "plan.dxf", dxf));
    Tfastdwg* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Img(), nullptr);
    // The block's line runs from (0, 0) to (100, 50) and is inserted at (10, 20), which gives 10
    // to 110 across and 20 to 70 up. Counting the base points of the endless lines would stretch
    // this to millions.
    const TFRect e = w->Img()->PureExtents();
    EXPECT_NEAR(e.Left, 10, 1);
    EXPECT_NEAR(e.Right, 110, 1);
    EXPECT_NEAR(e.Bottom, 20, 1);
    EXPECT_NEAR(e.Top, 70, 1);
}

// In a narrow panel the layout list gives way, so the whole tool bar stays inside.
TEST_F(QuickViewTest, TheToolBarFitsANarrowPanel) {
    Show(Dxf("box.dxf"), 260, 140);
    Tfastdwg* w = Window();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    for (QWidget* child : w->findChildren<QWidget*>()) {
        // Children of children are left out because their geometry is relative to their own
        // parent, not to the window.
        if (!child->isVisible() || child->parentWidget() != w || child == w->Navigator()) continue;
        SCOPED_TRACE(child->metaObject()->className());
        // QRect's right() is the last column inside the rectangle, so the limit is the width less
        // one.
        EXPECT_LE(child->geometry().right(), w->width() - 1);
    }
}

// A one-rectangle metafile under a ".pdf" name: the fake converter copies it.
fs::path MetafileAsPdf(const fs::path& file) {
    platform::Metafile emf;
    emf.SetMMWidth(2000);
    emf.SetMMHeight(1000);
    {
        // The inner block ends the canvas before the metafile is saved.
        platform::MetafileCanvas canvas(emf);
        canvas.SetBrush({0x0000FF, platform::bsSolid});
        canvas.FillRect({0, 0, 50, 20});
    }
    emf.SaveToFile(file.string());
    return file;
}

TEST_F(QuickViewTest, PdfShowsThroughAMetafileOfItsOwnFolder) {
    const fs::path pdf = MetafileAsPdf(dir.Path() / "sheet.pdf");
    // A file of the same name in the shared temporary folder is not the window's to delete.
    const fs::path shared = fs::temp_directory_path() / "sheet.emf";
    const bool sharedExisted = fs::exists(shared);
    // Written only if no such file is there already, and removed at the end only in that case, so
    // a real file of that name survives the test.
    if (!sharedExisted) Write(shared, "someone else's");
    Show(pdf);
    Tfastdwg* w = Window();
    ASSERT_NE(w, nullptr);
    const fs::path emf = w->TempEmf();
    ASSERT_FALSE(emf.empty());
    EXPECT_NE(emf.parent_path(), fs::temp_directory_path());
    EXPECT_EQ(emf.filename(), "sheet.emf");
    EXPECT_TRUE(fs::exists(emf));
    // The page is shown as a plain graphic, not as a CAD image, so code that uses Img() must
    // expect null here.
    EXPECT_EQ(w->Img(), nullptr);
    ASSERT_NE(w->Navigator()->Graphic(), nullptr);
    EXPECT_FALSE(w->Navigator()->Graphic()->Empty());
    EXPECT_FALSE(w->SwapButton()->isVisibleTo(w));
    fclosecad();
    EXPECT_FALSE(fs::exists(emf));
    EXPECT_TRUE(fs::exists(shared));
    if (!sharedExisted) fs::remove(shared);
}

TEST_F(QuickViewTest, APictureThatIsNoDrawingTurnsAsAWhole) {
    Show(MetafileAsPdf(dir.Path() / "turn.pdf"));
    Tfastdwg* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Navigator()->Graphic(), nullptr);
    const int width = w->Navigator()->Graphic()->Width();
    const int height = w->Navigator()->Graphic()->Height();
    ASSERT_GT(width, height);
    // The box at the top left goes to the bottom left by a quarter turn to the left.
    w->RotateBy(90);
    platform::TGraphic* turned = w->Navigator()->Graphic();
    ASSERT_NE(turned, nullptr);
    // Width and height change places; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(turned->Width(), height, 1);
    EXPECT_NEAR(turned->Height(), width, 1);
    platform::Bitmap picture(turned->Width(), turned->Height(), platform::pf24bit);
    picture.Fill(0xFFFFFF);
    picture.GetCanvas().StretchDraw({0, 0, picture.Width(), picture.Height()}, *turned);
    // Five pixels in from the bottom left lies in the box after the turn. The old place at the top
    // left must now be white, which rules out a picture that merely changed its size.
    EXPECT_EQ(picture.Pixel(5, picture.Height() - 5), platform::TColor(0x0000FF));
    EXPECT_EQ(picture.Pixel(5, 5), platform::TColor(0xFFFFFF));
    w->RotateBy(-90);
    EXPECT_NEAR(w->Navigator()->Graphic()->Width(), width, 1);
    EXPECT_NEAR(w->Navigator()->Graphic()->Height(), height, 1);
}

TEST_F(QuickViewTest, PdfThatDoesNotConvertShowsAnEmptyView) {
    // The bytes are the same as for the other PDF tests; just the name differs, and the fake
    // converter goes by it.
    Show(MetafileAsPdf(dir.Path() / "fail.pdf"));
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->TempEmf().empty());
    EXPECT_TRUE(Window()->Navigator()->Empty());
}

TEST(PdfConversion, ConverterOnlyByAbsolutePathAndOnlyWhenPresent) {
    qeltest::TempFolder dir{"pdf-conversion"};
    const fs::path pdf = MetafileAsPdf(dir.Path() / "a.pdf"), emf = dir.Path() / "a.emf";
    // A bare library name is refused, although the same file loads below by its full path.
    EXPECT_FALSE(SavePdfToEmf("libvornap.so", pdf, emf, 1));
    EXPECT_FALSE(SavePdfToEmf((dir.Path() / "libvornap.so").string(), pdf, emf, 1));
    // Neither refused call may leave an output file behind.
    EXPECT_FALSE(fs::exists(emf));
    EXPECT_TRUE(SavePdfToEmf(LibraryFolder() + "/libvornap.so", pdf, emf, 1));
    EXPECT_TRUE(fs::exists(emf));
}

}  // namespace
