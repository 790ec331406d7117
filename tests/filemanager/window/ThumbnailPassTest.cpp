// The thumbnail pass over a listed folder: its progress and titles, stopping it, a new listing
// in its middle, the cache that spares a second visit, and the grid that shows the pictures.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "WindowFixture.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ThumbCache.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class ThumbnailPassTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Pictures of one colour per file, counted by name. The pass's workers call it: what
        // OnMake does to the window it posts to the window's thread.
        PictureMakers().LoadPreviewBitmap = [this](const TPictureRequest& r) {
            {
                std::lock_guard hold(MadeLock);
                ++Made[r.Name];
            }
            if (OnMake) OnMake(r);
            platform::TColor colour =
                platform::RGBColor(uint8_t(r.Name[0] * 37), uint8_t(r.Name.size() * 20), 90);
            r.Small.Fill(colour);
            if (r.MakeLarge) r.Large.Fill(colour);
            return true;
        };
    }
    void TearDown() override {
        PictureMakers() = {};
        CadExports() = {};
        QApplication::setApplicationDisplayName(QString());
        WindowTest::TearDown();
    }
    static std::string Picture(int i) {
        std::string name = "p";
        name += std::to_string(i);
        return name += ".png";
    }
    void Pictures(int count) {
        for (int i = 0; i < count; ++i) File(Picture(i));
    }
    void ListAndWait() {
        List();
        WaitForPass();
    }
    // Leaves the folder for an empty one and comes back.
    void Revisit() {
        Frv->GoToPath(Home.native());
        WaitForPass();
        ASSERT_EQ(Frv->CurrentFolder(), Home.native() + "/");
        ListAndWait();
    }
    void WaitForPass() { QTRY_VERIFY_WITH_TIMEOUT(!Frv->ThumbnailPassRunning(), 20000); }
    int TotalMade() {
        std::lock_guard hold(MadeLock);
        int total = 0;
        for (const auto& [name, count] : Made) total += count;
        return total;
    }
    TFileObject* Record(const std::string& name) const {
        int32_t index = Frv->FileList().IndexOfFile(name);
        return index < 0 ? nullptr : Frv->FileList()[index];
    }
    std::string CachePath() const {
        return Frv->ThumbStore().CacheFolder() + "/" + CacheFileName(Folder());
    }

    // Runs f on the window's thread, after what is queued there already.
    void OnWindowThread(std::function<void()> f) {
        QMetaObject::invokeMethod(Frv.get(), std::move(f), Qt::QueuedConnection);
    }

    std::mutex MadeLock;
    std::map<std::string, int> Made;
    std::function<void(const TPictureRequest&)> OnMake;
};

TEST_F(ThumbnailPassTest, TitlesCountTheCellsAndEndWithTheProgramsName) {
    Pictures(10);
    Make();
    std::vector<std::string> titles;
    QObject listener;
    QObject::connect(qApp, &QGuiApplication::applicationDisplayNameChanged, &listener, [&] {
        titles.push_back(QApplication::applicationDisplayName().toStdString());
    });
    bool progressShown = false;
    OnMake = [&](const TPictureRequest&) {
        OnWindowThread([&] { progressShown = progressShown || !Frv->stpanel->isHidden(); });
    };
    ListAndWait();
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i) expected.push_back(QString("QEL:%1(10)").arg(i).toStdString());
    expected.push_back("QEL");
    EXPECT_EQ(titles, expected);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(Frv->stpanel->isHidden());
    EXPECT_EQ(TotalMade(), 10);
    EXPECT_EQ(Frv->windowTitle().toStdString(), "QEL - " + Folder() + " (*.*)");
    for (int i = 0; i < 10; ++i) {
        TFileObject* r = Record(Picture(i));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->NoThumbnail);
        EXPECT_EQ(Frv->ThumbStore().StoredPicture(*r, true).size(), Frv->ThumbPanel().LargeSize());
        EXPECT_EQ(Frv->ThumbStore().StoredPicture(*r, false).size(), Frv->ThumbPanel().SmallSize());
    }
}

TEST_F(ThumbnailPassTest, StopAfterThreeCellsLeavesTheRestAsIcons) {
    Pictures(10);
    Make();
    Show();
    // One worker: the stop comes before a fourth file is handed out.
    Frv->ThumbPanel().SetWorkers(1);
    OnMake = [&](const TPictureRequest&) {
        if (TotalMade() == 3) OnWindowThread([&] { Frv->Thumbcancel->click(); });
    };
    ListAndWait();
    EXPECT_EQ(TotalMade(), 3);
    int icons = 0;
    for (const TFileObject* cell : Frv->ThumbPanel().Cells()) icons += cell->NoThumbnail;
    EXPECT_EQ(icons, 7);
    EXPECT_FALSE(Frv->stpanel->isVisible());
    EXPECT_EQ(QApplication::applicationDisplayName(), "QEL");
}

TEST_F(ThumbnailPassTest, ANewListingEndsThePassBeforeItTouchesTheNewRecords) {
    Pictures(6);
    fs::create_directories(Dir / "sub");
    for (const char* n : {"x.png", "y.png"}) qeltest::WriteFile(Dir / "sub" / n, "x");
    Make();
    Frv->ThumbPanel().SetWorkers(1);
    std::vector<std::string> folders;
    OnMake = [&](const TPictureRequest& r) {
        folders.push_back(r.Folder);
        // The user picks another folder while the pass is at its second cell.
        if (folders.size() == 2) OnWindowThread([&] { Frv->GoToPath((Dir / "sub").native()); });
    };
    ListAndWait();
    const std::string sub = (Dir / "sub").native() + "/";
    ASSERT_GE(folders.size(), 4u);
    size_t switched = 0;
    while (switched < folders.size() && folders[switched] == Folder()) ++switched;
    EXPECT_LE(switched, 3u);
    EXPECT_EQ(std::vector<std::string>(folders.begin() + long(switched), folders.end()),
              std::vector<std::string>(2, sub));
    EXPECT_EQ(Frv->CurrentFolder(), sub);
    EXPECT_EQ(Made["x.png"], 1);
    EXPECT_EQ(QApplication::applicationDisplayName(), "QEL");
}

TEST_F(ThumbnailPassTest, WorkersMakeEveryFileAndTheCacheIsWrittenOnceAtTheEnd) {
    constexpr int Files = 40, Workers = 4;
    Pictures(Files);
    Make();
    Frv->ThumbPanel().SetWorkers(Workers);
    // The first files wait for each other: the pass must have them in hand at once.
    std::mutex lock;
    std::condition_variable met;
    int inside = 0, most = 0;
    // The cache file opens with the first look into it; it grows only at the end.
    std::set<uintmax_t> cacheSizes;
    OnMake = [&](const TPictureRequest&) {
        std::unique_lock hold(lock);
        std::error_code ec;
        cacheSizes.insert(fs::file_size(CachePath(), ec));
        most = std::max(most, ++inside);
        met.notify_all();
        met.wait_for(hold, std::chrono::seconds(5), [&] { return most >= Workers; });
        --inside;
    };
    ListAndWait();
    EXPECT_EQ(most, Workers);
    EXPECT_EQ(cacheSizes.size(), 1u) << "nothing is written while the pass runs";
    for (int i = 0; i < Files; ++i) {
        SCOPED_TRACE(Picture(i));
        EXPECT_EQ(Made[Picture(i)], 1);
        TFileObject* r = Record(Picture(i));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->NoThumbnail);
        EXPECT_EQ(Frv->ThumbStore().StoredPicture(*r, true).size(), Frv->ThumbPanel().LargeSize());
        EXPECT_EQ(Frv->ThumbStore().StoredPicture(*r, false).size(), Frv->ThumbPanel().SmallSize());
    }
    EXPECT_GT(fs::file_size(CachePath()), *cacheSizes.begin());
    {
        TThumbCache cache(Frv->ThumbStore().CacheFolder());
        EXPECT_EQ(cache.CacheEntryNames(Folder()).size(), size_t(Files));
    }
    Revisit();
    EXPECT_EQ(TotalMade(), Files) << "the second visit takes every pair from the cache";
}

// A file that takes longer than the limit gives up its cell, which shows the file's icon; the
// other files are made meanwhile and the pass ends. Pictures are made by the workers, drawings
// by the engine on the window's thread: both keep the limit. A worker that does not listen
// keeps its thread, and the pass goes on beside it. The slow file sorts first.
TEST_F(ThumbnailPassTest, AFileOverItsTimeShowsItsIconAndTheOthersGoOn) {
    const struct {
        const char* Slow;
        int Workers;
        bool Deaf;  // never asks whether to stop
    } cases[] = {{"a-slow.png", 2, false}, {"a-slow.dxf", 2, false}, {"a-slow.png", 1, true}};
    for (const auto& c : cases) {
        const std::string slow = c.Slow;
        SCOPED_TRACE(slow + (c.Deaf ? ", deaf" : ""));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Pictures(6);
        File(slow);
        Make();
        Frv->Filters().SetThumbKinds(Frv->Filters().ThumbKinds() + ".DXF ");
        Frv->ThumbPanel().SetWorkers(c.Workers);
        // Far above what a small picture takes on a busy machine: only the hung file reaches it.
        Frv->ThumbPanel().SetTimeLimit(std::chrono::seconds(2));
        const std::string cacheFolder = Frv->ThumbStore().CacheFolder();
        // Held until told to stop (or, deaf, let go), as a load that hangs would be.
        std::atomic<bool> told{false}, ended{false}, letGo{false};
        auto hang = [&](const TPictureRequest& r) {
            const auto start = std::chrono::steady_clock::now();
            auto asked = [&] { return !c.Deaf && r.StopRequested && r.StopRequested(); };
            while (!asked() && !letGo &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
                if (QThread::currentThread() == qApp->thread()) QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            told = r.StopRequested && r.StopRequested();
            ended = true;
            return true;
        };
        PictureMakers().RenderCadThumbnail = hang;
        OnMake = [&](const TPictureRequest& r) {
            if (r.Name == slow) hang(r);
        };
        ListAndWait();
        EXPECT_FALSE(Frv->ThumbnailPassRunning());
        if (c.Deaf) {
            EXPECT_FALSE(ended) << "the pass ended beside the deaf worker";
        }
        letGo = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 20000));
        EXPECT_TRUE(told) << "the file was told to give up";
        EXPECT_TRUE(Record(slow)->NoThumbnail);
        for (int i = 0; i < 6; ++i) EXPECT_FALSE(Record(Picture(i))->NoThumbnail) << i;
        Frv.reset();
        TThumbCache cache(cacheFolder);
        EXPECT_FALSE(cache.CacheHasEntry(Folder(), slow));
        EXPECT_EQ(cache.CacheEntryNames(Folder()).size(), 6u);
        PictureMakers().RenderCadThumbnail = nullptr;
        OnMake = nullptr;
    }
}

// Drawings go to the workers when the engine draws on any thread, a shortcut as the file it
// points to; without that call they stay on the window's thread, where the window's draw keeps.
TEST_F(ThumbnailPassTest, DrawingsGoToTheWorkersWhenTheEngineDrawsOnAnyThread) {
    File("a.dxf");
    File("b.plt", "IN;SP1;PD10,10;");
    File("c.dwg");
    Pictures(2);
    fs::create_symlink(Dir / "a.dxf", Dir / "d-link");
    std::mutex lock;
    struct TDrawn {
        std::string Name;
        bool WindowThread, OnWorker;
    };
    std::vector<TDrawn> drawn;
    const TPictureMaker draw = [&](const TPictureRequest& r) {
        {
            std::lock_guard hold(lock);
            drawn.push_back({r.Name, QThread::currentThread() == qApp->thread(), r.OnWorker});
        }
        r.Small.Fill(platform::clBlack);
        if (r.MakeLarge) r.Large.Fill(platform::clBlack);
        return true;
    };
    PictureMakers().RenderCadThumbnail = draw;
    PictureMakers().RenderDwgThumbnail = draw;
    for (const bool anyThread : {false, true}) {
        SCOPED_TRACE(anyThread ? "the engine draws on any thread" : "on the window's only");
        drawn.clear();
        CadExports() = {};
        if (anyThread)
            CadExports().fDrawBmpOnThread = [](const char*, const char*, int32_t, int32_t, int32_t,
                                               int32_t (*)(void*),
                                               void*) -> platform::Bitmap* { return nullptr; };
        Make();
        Frv->Filters().SetThumbKinds(Frv->Filters().ThumbKinds() + ".DXF .PLT DWGH ");
        Frv->ThumbPanel().SetWorkers(2);
        fs::remove_all(Frv->ThumbStore().CacheFolder());
        ListAndWait();
        std::set<std::string> names;
        for (const TDrawn& d : drawn) {
            SCOPED_TRACE(d.Name);
            names.insert(d.Name);
            EXPECT_EQ(d.WindowThread, !anyThread);
            EXPECT_EQ(d.OnWorker, anyThread);
        }
        EXPECT_EQ(names, (std::set<std::string>{"a.dxf", "b.plt", "c.dwg"}));
        for (const char* name : {"a.dxf", "b.plt", "c.dwg", "d-link"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(Record(name));
            EXPECT_FALSE(Record(name)->NoThumbnail);
            EXPECT_FALSE(Frv->ThumbStore().StoredPicture(*Record(name), true).isNull());
        }
        Frv.reset();
    }
}

TEST_F(ThumbnailPassTest, ASecondVisitTakesEveryPictureFromTheCache) {
    Pictures(5);
    Make();
    ListAndWait();
    ASSERT_EQ(TotalMade(), 5);
    QImage first = Frv->ThumbStore().StoredPicture(*Record("p2.png"), true);
    ASSERT_TRUE(fs::exists(CachePath()));
    Revisit();
    EXPECT_EQ(TotalMade(), 5) << "nothing is decoded again";
    EXPECT_EQ(Frv->ThumbStore().StoredPicture(*Record("p2.png"), true), first);
    // A file written since is made again, and only its pair goes to the cache.
    fs::last_write_time(Dir / "p3.png",
                        fs::last_write_time(Dir / "p3.png") + std::chrono::hours(1));
    const auto size = fs::file_size(CachePath());
    Revisit();
    EXPECT_EQ(Made["p3.png"], 2);
    EXPECT_EQ(TotalMade(), 6);
    EXPECT_GT(fs::file_size(CachePath()), size);
    TThumbCache cache(Frv->ThumbStore().CacheFolder());
    Frv->ThumbStore().Save();
    EXPECT_TRUE(cache.CacheHasEntry(Folder(), "p3.png"));
    EXPECT_EQ(cache.EntryCount(), 5);
    EXPECT_EQ(cache.CacheEntryTime(Folder(), "p3.png"), Record("p3.png")->WriteTime);
}

// A cached pair counts only for the very time it was made at: a file replaced by an older
// copy is made again, as is one written since.
TEST_F(ThumbnailPassTest, ACachedPictureOfAnotherTimeIsMadeAgain) {
    Pictures(3);
    Make();
    ListAndWait();
    ASSERT_EQ(TotalMade(), 3);
    const auto written = fs::last_write_time(Dir / "p1.png");
    fs::last_write_time(Dir / "p1.png", written - std::chrono::hours(24));
    Revisit();
    EXPECT_EQ(Made["p1.png"], 2) << "an older copy";
    EXPECT_EQ(TotalMade(), 4);
    fs::last_write_time(Dir / "p1.png", written);
    Revisit();
    EXPECT_EQ(Made["p1.png"], 3) << "back to the newer one";
    Revisit();
    EXPECT_EQ(TotalMade(), 5) << "the time that was made last is cached";
}

TEST_F(ThumbnailPassTest, ADamagedCachedPictureIsLoggedAndMadeAgainNextTime) {
    Pictures(3);
    Make();
    ListAndWait();
    ASSERT_EQ(TotalMade(), 3);
    // The first blob starts the file: its first chunk's marker becomes one of no codec.
    {
        std::fstream cache(CachePath(), std::ios::in | std::ios::out | std::ios::binary);
        cache.seekp(2);
        cache.put('\x11');
    }
    Revisit();
    EXPECT_EQ(TotalMade(), 3) << "cached pairs are taken as they are";
    int missing = 0;
    for (int i = 0; i < 3; ++i)
        missing += Frv->ThumbStore().StoredPicture(*Record(Picture(i)), true).isNull();
    EXPECT_EQ(missing, 1);
    platform::TIniFile log(LogFileName());
    EXPECT_NE(log.ReadString("Cach", "name", ""), "");
    Revisit();
    EXPECT_EQ(TotalMade(), 6) << "the folder's cache was made anew";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Frv->ThumbStore().StoredPicture(*Record(Picture(i)), true).isNull());
}

TEST_F(ThumbnailPassTest, RebuildAndDisabledCacheMakeEveryPicture) {
    Pictures(3);
    Make();
    ListAndWait();
    Frv->GoToPath(Home.native());
    WaitForPass();
    Frv->ThumbStore().SetRebuilding(true);
    ListAndWait();
    EXPECT_EQ(TotalMade(), 6);
    EXPECT_FALSE(Frv->ThumbStore().Rebuilding()) << "cleared at the end of the pass";
    Frv->PagesDlg->SetChecked("cbxCach", true);
    Revisit();
    EXPECT_EQ(TotalMade(), 9);
}

// Refresh deletes the folder's cache file in the cache folder, so that it is written anew
// rather than growing by the replaced pairs; a file of that name elsewhere is left alone.
TEST_F(ThumbnailPassTest, RefreshMakesTheFoldersCacheFileAnew) {
    Pictures(3);
    Make();
    ListAndWait();
    ASSERT_TRUE(fs::exists(CachePath()));
    const auto size = fs::file_size(CachePath());
    // The window moves the working folder with the folder listed, and an earlier test's folder
    // may be gone by now: go back to the temporary folder then.
    std::error_code ec;
    fs::path before = fs::current_path(ec);
    if (ec) before = fs::temp_directory_path();
    fs::current_path(Home);
    qeltest::WriteFile(Home / CacheFileName(Folder()), "not a cache");
    Frv->Action(MainAction::tbRefresh)->trigger();
    const bool deleted = !fs::exists(CachePath());
    WaitForPass();
    fs::current_path(before);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(fs::exists(Home / CacheFileName(Folder())));
    EXPECT_EQ(TotalMade(), 6);
    EXPECT_EQ(fs::file_size(CachePath()), size) << "the same pictures, no dead space";
}

TEST_F(ThumbnailPassTest, AFailingCacheIsLoggedAndThePictureStillMade) {
    Pictures(1);
    Make();
    // A folder where the cache file should be: it cannot be opened.
    fs::create_directories(CachePath());
    ListAndWait();
    EXPECT_EQ(TotalMade(), 1);
    EXPECT_FALSE(Record("p0.png")->NoThumbnail);
    platform::TIniFile log(LogFileName());
    EXPECT_EQ(log.ReadString("Cach", "name", ""), Folder() + "p0.png");
}

TEST_F(ThumbnailPassTest, KindsWithoutAPictureKeepTheirIcons) {
    File("a.pdf");
    File("b.dwg");
    File("c.txt");
    File("d.png");
    Make();
    int shellAsked = 0;
    PictureMakers().LoadShellThumbnail = [&](const TPictureRequest&) {
        ++shellAsked;
        return false;
    };
    ListAndWait();
    EXPECT_EQ(shellAsked, 1) << "only the PDF asks the desktop: other files are not in the filter";
    EXPECT_TRUE(Record("a.pdf")->NoThumbnail);
    EXPECT_TRUE(Record("b.dwg")->NoThumbnail) << "drawings wait for the engine";
    EXPECT_TRUE(Record("c.txt")->NoThumbnail);
    EXPECT_FALSE(Record("d.png")->NoThumbnail);
    EXPECT_EQ(Record("a.pdf")->LargeThumbOffset, -1);
}

// Metafiles and the long spellings of picture extensions get their pictures, switched on and
// off by the thumbnail filter's tokens (".JPG" for ".jpeg"); other long extensions do not.
TEST_F(ThumbnailPassTest, MetafilesAndLongPictureExtensionsGetPictures) {
    const struct {
        const char* Name;
        bool Picture;
    } cases[] = {{"a.emf", true},   {"b.WMF", true}, {"c.jpeg", true},    {"d.JPEG", true},
                 {"e.tiff", true},  {"f.jpg", true}, {"g.backup", false}, {"h.jpegs", false},
                 {"i.text", false}, {"j.png", true}};
    for (const auto& c : cases) File(c.Name);
    Make();
    ListAndWait();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(Record(c.Name), nullptr);
        EXPECT_EQ(Record(c.Name)->Kind, c.Picture ? fkRaster : fkOther);
        EXPECT_EQ(Made.count(c.Name), c.Picture ? 1u : 0u);
        EXPECT_EQ(Record(c.Name)->NoThumbnail, !c.Picture);
    }
    // Without ".JPG" in the filter neither spelling gets a picture.
    Frv->Filters().SetThumbKinds(".BMP .EMF .WMF ");
    Made.clear();
    Revisit();
    EXPECT_TRUE(Record("c.jpeg")->IconOnly);
    EXPECT_TRUE(Record("f.jpg")->IconOnly);
    EXPECT_FALSE(Record("a.emf")->IconOnly);
}

TEST_F(ThumbnailPassTest, GridShowsPicturesAndIconsOnGrey) {
    File("a.pdf");
    Pictures(7);
    Make();
    Show(900, 700);
    PictureMakers().LoadShellThumbnail = [](const TPictureRequest&) { return false; };
    for (const char* view : {"tbLarge", "tbSmall"}) {
        Frv->findChild<QToolButton*>(view)->click();
        ListAndWait();
        ASSERT_TRUE(Frv->ThumbPanel().Grid()->isVisible());
        QApplication::processEvents();
        QImage shot = Frv->ThumbPanel().Grid()->viewport()->grab().toImage();
        shot.save(QString::fromStdString(
            (PictureFolder() / (std::string("grid-") + view + ".png")).native()));
        // a.pdf sorts first with the name order of the folder, or anywhere: find its cell.
        int32_t cell = Record("a.pdf")->CellIndex;
        ASSERT_GE(cell, 0);
        QRect rect = Frv->ThumbPanel().Grid()->CellRect(Frv->ThumbPanel().Grid()->CellColumn(cell),
                                                        Frv->ThumbPanel().Grid()->CellRow(cell));
        EXPECT_EQ(shot.pixelColor(rect.left() + 12, rect.top() + 12), QColor(128, 128, 128))
            << view << ": the icon stands on grey";
        int32_t picture = Record("p4.png")->CellIndex;
        QRect prect =
            Frv->ThumbPanel().Grid()->CellRect(Frv->ThumbPanel().Grid()->CellColumn(picture),
                                               Frv->ThumbPanel().Grid()->CellRow(picture));
        QColor fill = Frv->ThumbStore().StoredPicture(*Record("p4.png"), false).pixelColor(3, 3);
        EXPECT_EQ(shot.pixelColor(prect.center().x(), prect.top() + 10), fill) << view;
    }
}

TEST_F(ThumbnailPassTest, SelectionSurvivesSwitchingViews) {
    Pictures(6);
    Make();
    Show();
    ListAndWait();
    Select("p2.png");
    Frv->ListView1->topLevelItem(4)->setSelected(true);
    std::string second = Frv->ListView1->topLevelItem(4)->text(0).toStdString();
    Frv->findChild<QToolButton*>("tbLarge")->click();
    ASSERT_TRUE(Frv->ThumbViewShown());
    const std::vector<std::string> selected = Frv->SelectedNames();
    const std::set<std::string> names(selected.begin(), selected.end());
    EXPECT_EQ(names, (std::set<std::string>{"p2.png", second}));
    // A click in the grid selects that cell alone and makes its file current.
    int32_t cell = Record("p5.png")->CellIndex;
    QTest::mouseClick(Frv->ThumbPanel().Grid()->viewport(), Qt::LeftButton, {},
                      Frv->ThumbPanel()
                          .Grid()
                          ->CellRect(Frv->ThumbPanel().Grid()->CellColumn(cell),
                                     Frv->ThumbPanel().Grid()->CellRow(cell))
                          .center());
    EXPECT_EQ(Frv->FolderPanel().Focused(), Record("p5.png"));
    Frv->findChild<QToolButton*>("tbList")->click();
    EXPECT_EQ(Frv->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(Frv->ListView1->currentItem()->text(0), "p5.png");
}

}  // namespace
