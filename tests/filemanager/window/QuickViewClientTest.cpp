// The quick view as QELdesk drives it: the engine's functions replaced by a recorder and the
// selection timer by a clock the test moves. A drawing opens 500 ms after the selection stops,
// every selection closes what was shown, and the preview panel keeps a size per mode.
#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QStatusTipEvent>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/window/ClockTimer.h"

using namespace qeldesk;
namespace fs = std::filesystem;

namespace {

struct TShowCall {
    void* Parent;
    std::string File;
    int32_t Width, Height;
};

// Built piece by piece: g++ 12 warns wrongly of a chain of string additions.
std::string Drawing(int i) {
    std::string name = "d";
    name += std::to_string(i);
    return name += ".dwg";
}

class QuickViewClientTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        CadExports() = {};
        CadExports().fshowcad = [this](void* parent, const char* file, const char*, int32_t,
                                       int32_t, int32_t w, int32_t h) {
            Shown.push_back({parent, file, w, h});
            Log.push_back("show");
        };
        CadExports().fclosecad = [this] { Log.push_back("close"); };
        CadExports().fresizecad = [this](int32_t w, int32_t h) { Resized.emplace_back(w, h); };
    }
    void TearDown() override {
        WindowTest::TearDown();
        CadExports() = {};
    }
    // A shown window with quick view on, listing the test's folder, on the test's clock.
    void Open(bool quickView = true) {
        Make();
        Show();
        Frv->seltimer->SetClock([this] { return Now; });
        Frv->Action(MainAction::btnFastview)->setChecked(quickView);
        List();
    }
    void Wait(int64_t ms) {
        Now += ms;
        Frv->seltimer->Poll();
    }
    int Count(const std::string& what) const {
        return int(std::count(Log.begin(), Log.end(), what));
    }

    int64_t Now = 1000;
    std::vector<TShowCall> Shown;
    std::vector<std::string> Log;
    std::vector<std::pair<int32_t, int32_t>> Resized;
};

TEST_F(QuickViewClientTest, TenQuickSelectionsOpenOnlyTheLastDrawing) {
    for (int i = 0; i < 10; ++i) File(Drawing(i), "AC1015");
    Open();
    for (int i = 0; i < 10; ++i) {
        Select(Drawing(i));
        Wait(499);
    }
    EXPECT_TRUE(Shown.empty());
    Wait(1);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].File, Folder() + "d9.dwg");
    EXPECT_EQ(Shown[0].Parent, Frv->Panel2);
    EXPECT_EQ(Shown[0].Width, Frv->Panel2->width());
    EXPECT_EQ(Shown[0].Height, Frv->Panel2->height());
    EXPECT_EQ(Count("close"), 10);  // one for each selection
    Wait(5000);
    EXPECT_EQ(Shown.size(), 1u);  // one shot
}

TEST_F(QuickViewClientTest, WhatArmsTheQuickView) {
    File("a.dwg", "AC1015");
    File("b.DXF", "0\nSECTION\n");
    File("c.plt", "IN;");
    File("d.PLT", "%!PS-Adobe-3.0");  // PostScript: no plot file, yet its extension arms
    File("e.doc", "x");
    File("f.d", "x");
    File("g.png", "x");
    Open();
    const struct {
        const char* Name;
        bool Opens;
    } cases[] = {{"a.dwg", true},  {"b.DXF", true}, {"c.plt", true}, {"d.PLT", true},
                 {"e.doc", false}, {"f.d", false},  {"g.png", false}};
    for (const auto& c : cases) {
        Shown.clear();
        Select(c.Name);
        Wait(500);
        EXPECT_EQ(Shown.size(), c.Opens ? 1u : 0u) << c.Name;
    }
}

TEST_F(QuickViewClientTest, ADocumentWithinTheDelayOpensNothingAndClosesTheDrawing) {
    File("a.dwg", "AC1015");
    File("b.doc", "x");
    Open();
    Select("a.dwg");
    Wait(500);
    ASSERT_EQ(Shown.size(), 1u);
    Log.clear();
    Select("b.doc");
    EXPECT_EQ(Log, std::vector<std::string>{"close"});
    Select("a.dwg");
    Wait(200);
    Select("b.doc");
    Wait(2000);
    EXPECT_EQ(Count("show"), 0);
    EXPECT_FALSE(Frv->Image1->isHidden());
}

TEST_F(QuickViewClientTest, WithQuickViewOffNothingOpens) {
    File("a.dwg", "AC1015");
    Open(false);
    Select("a.dwg");
    Wait(1000);
    EXPECT_TRUE(Shown.empty());
}

TEST_F(QuickViewClientTest, APostScriptPltShowsItsIcon) {
    File("d.PLT", "%!PS-Adobe-3.0\n");
    Open();
    Select("d.PLT");
    const QImage picture = Frv->Image1->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixel(0, 0), qRgb(128, 128, 128));
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(128, 128, 128));
    Wait(500);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].File, Folder() + "d.PLT");
}

TEST_F(QuickViewClientTest, SwitchingKeepsAPanelSizeForEachMode) {
    File("a.dwg", "AC1015");
    Open(false);
    auto sizes = [this] { return std::pair(Frv->Panel1->width(), Frv->Panel2->height()); };
    auto setSizes = [this](int width, int height) {
        const int across = Frv->Splitter1->sizes()[0] + Frv->Splitter1->sizes()[1];
        Frv->Splitter1->setSizes({width, across - width});
        const int down = Frv->PreviewSplitter->sizes()[0] + Frv->PreviewSplitter->sizes()[1];
        Frv->PreviewSplitter->setSizes({down - height, height});
        ASSERT_EQ(Frv->Panel1->width(), width);
        ASSERT_EQ(Frv->Panel2->height(), height);
    };
    const auto normal = sizes();
    QAction* fastView = Frv->Action(MainAction::btnFastview);
    fastView->setChecked(true);
    EXPECT_EQ(sizes(), normal);  // nothing remembered yet for the quick view
    EXPECT_TRUE(Frv->Image1->isHidden());
    setSizes(300, 250);
    fastView->setChecked(false);
    EXPECT_EQ(sizes(), normal);
    EXPECT_FALSE(Frv->Image1->isHidden());
    setSizes(220, 120);
    fastView->setChecked(true);
    EXPECT_EQ(sizes(), std::pair(300, 250));
    fastView->setChecked(false);
    EXPECT_EQ(sizes(), std::pair(220, 120));
}

TEST_F(QuickViewClientTest, SwitchingOnShowsTheFocusedDrawingAndOffClosesIt) {
    File("a.dwg", "AC1015");
    Open(false);
    Select("a.dwg");
    Wait(1000);
    EXPECT_TRUE(Shown.empty());
    Frv->Action(MainAction::btnFastview)->setChecked(true);
    Wait(500);
    ASSERT_EQ(Shown.size(), 1u);
    Log.clear();
    Frv->Action(MainAction::btnFastview)->setChecked(false);
    EXPECT_EQ(Log, std::vector<std::string>{"close"});
}

TEST_F(QuickViewClientTest, ResizingThePanelResizesTheView) {
    File("a.dwg", "AC1015");
    Open();
    Select("a.dwg");
    Wait(500);
    Resized.clear();
    const int down = Frv->PreviewSplitter->sizes()[0] + Frv->PreviewSplitter->sizes()[1];
    Frv->PreviewSplitter->setSizes({down - 210, 210});
    QApplication::sendPostedEvents();
    ASSERT_FALSE(Resized.empty());
    EXPECT_EQ(Resized.back(), std::pair(Frv->Panel2->width(), 210));
}

TEST(ClockTimer, FiresOnceWhenItsClockReachesTheInterval) {
    qeltest::App();
    int64_t now = 0;
    int fired = 0;
    TClockTimer timer(500, nullptr);
    timer.SetClock([&] { return now; });
    timer.OnTimer = [&] { ++fired; };
    timer.Start();
    now = 300;
    timer.Start();  // starts over
    now = 799;
    timer.Poll();
    EXPECT_EQ(fired, 0);
    now = 800;
    timer.Poll();
    timer.Poll();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.IsActive());
    timer.Start();
    timer.Stop();
    now = 5000;
    timer.Poll();
    EXPECT_EQ(fired, 1);
}

}  // namespace

// The engine tells why it cannot show a file by a status tip from inside the preview panel;
// the status bar's first panel shows it.
TEST_F(QuickViewClientTest, WhyADrawingCannotBeShownGoesToTheStatusBar) {
    File("a.dwg", "AC1015");
    Open();
    CadExports().fshowcad = [](void* parent, const char* file, const char*, int32_t, int32_t,
                               int32_t, int32_t) {
        auto* panel = static_cast<QWidget*>(parent);
        auto* view = new QWidget(panel);  // the engine's window
        QStatusTipEvent tip(QString("Cannot show ") + file + ": unexpected end of file");
        QCoreApplication::sendEvent(view, &tip);
        delete view;
    };
    Select("a.dwg");
    Wait(500);
    ASSERT_FALSE(Frv->StatusBar1.empty());
    EXPECT_EQ(Frv->StatusBar1[0]->text().toStdString(),
              "Cannot show " + Folder() + "a.dwg: unexpected end of file");
}

// The panel width the quick view was given is not kept as the normal width: after a restart
// the tree has the width it had before the quick view was switched on.
TEST_F(QuickViewClientTest, TheQuickViewWidthIsNotKeptAsTheNormalWidth) {
    File("a.dwg", "AC1015");
    Open(false);
    const int normal = Frv->Panel1->width();
    Frv->Action(MainAction::btnFastview)->setChecked(true);
    QSplitterHandle* handle = Frv->Splitter1->handle(1);
    ASSERT_NE(handle, nullptr);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + QPoint(400, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(400, 0));
    ASSERT_GT(Frv->Panel1->width(), normal + 200);
    Frv->close();
    Frv.reset();
    Make();
    Show();
    EXPECT_EQ(Frv->Panel1->width(), normal);
}

// A drawing shown belongs to its folder and its file: leaving the folder, or the file going
// away, closes the quick view and greys the preview.
TEST_F(QuickViewClientTest, ADrawingOfAFolderLeftOrAFileGoneIsNoLongerShown) {
    File("a.dwg", "AC1015");
    File("b.dwg", "AC1015");
    const fs::path other = Root / "other";
    fs::create_directories(other);
    qeltest::WriteFile(other / "c.txt", "text");
    Open();
    auto grey = [this] {
        const QImage shown = Frv->Image1->pixmap().toImage();
        return !shown.isNull() &&
               shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(128, 128, 128);
    };
    const struct {
        const char* Label;
        std::function<void()> Leave;
    } cases[] = {
        {"another folder", [&] { Frv->GoToPath(other.native()); }},
        {"the file deleted",
         [&] {
             fs::remove(Dir / "a.dwg");
             Frv->RefreshFilePanel(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        List();
        Select("a.dwg");
        Wait(500);
        ASSERT_FALSE(Shown.empty());
        ASSERT_EQ(Shown.back().File, Folder() + "a.dwg");
        Log.clear();
        Frv->Image1->setPixmap(QPixmap());
        c.Leave();
        EXPECT_EQ(Log, std::vector<std::string>{"close"});
        EXPECT_TRUE(grey());
        Wait(1000);
        EXPECT_EQ(Log, std::vector<std::string>{"close"});  // nothing armed opens it again
    }
}
