// The folder watcher: switching it on and off, what it reports and how often, and that its
// reports arrive on the thread that owns it.
#include <QTest>
#include <QThread>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "filemanager/window/DirectoryWatch.h"
#include "platform/core/Exception.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class DirectoryWatchTest : public qeltest::PrivateHome {
protected:
    void SetUp() override {
        PrivateHome::SetUp();
        Dir = Root / "watched";
        fs::create_directories(Dir);
        Watch.OnChange = [this](TDirectoryWatch& sender) {
            EXPECT_EQ(&sender, &Watch);
            EXPECT_EQ(QThread::currentThread(), qeltest::App().thread());
            ++Changes;
        };
    }
    void TearDown() override {
        Watch.SetActive(false);
        PrivateHome::TearDown();
    }
    static std::string Numbered(std::string name, int n) {
        name += std::to_string(n);  // appended: g++ 12 warns wrongly about "literal" + string
        return name;
    }
    std::string Folder() const { return Dir.native() + "/"; }
    // Lets queued reports arrive for a while.
    void Settle(int ms = 300) { QTest::qWait(ms); }
    // Makes files one by one in folder until a report comes, for watches that take over a new
    // folder in their own time; false when none came.
    bool ReportedWhileMaking(const fs::path& folder) {
        int before = Changes;
        for (int i = 0; i < 40 && Changes == before; ++i) {
            qeltest::WriteFile(folder / Numbered("probe", Probe++), "x");
            QTest::qWait(50);
        }
        return Changes > before;
    }
    void ExpectInvalid(const std::function<void()>& action, const std::string& folder) {
        try {
            action();
            ADD_FAILURE() << "no error for " << folder;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid Directory: " + folder);
        }
    }

    fs::path Dir;
    TDirectoryWatch Watch;
    int Changes = 0;
    int Probe = 0;
};

TEST_F(DirectoryWatchTest, SwitchesOnOnlyForAFolderThatExists) {
    EXPECT_FALSE(Watch.Active());
    std::string missing = (Root / "gone").native();
    ExpectInvalid([&] { Watch.SetDirectory(missing); }, missing + "/");
    EXPECT_EQ(Watch.Directory(), "/") << "a refused folder is not stored";

    Watch.SetDirectory(Dir.native());
    EXPECT_EQ(Watch.Directory(), Folder());
    fs::remove(Dir);
    ExpectInvalid([&] { Watch.SetActive(true); }, Folder());
    EXPECT_FALSE(Watch.Active());
    EXPECT_EQ(Watch.WorkersStarted(), 0u);

    fs::create_directories(Dir);
    Watch.SetActive(true);
    EXPECT_TRUE(Watch.Active());
    // The same folder again, with or without its slash, restarts nothing.
    Watch.SetDirectory(Folder());
    Watch.SetDirectory(Dir.native());
    EXPECT_EQ(Watch.WorkersStarted(), 1u);
    // An empty folder switches the watch off.
    Watch.SetDirectory("");
    EXPECT_FALSE(Watch.Active());
    EXPECT_EQ(Watch.Directory(), "");
}

TEST_F(DirectoryWatchTest, AChangeMadeRightAfterSwitchingOnIsReportedOnTheOwnersThread) {
    Watch.SetDirectory(Dir.native());
    Watch.SetActive(true);
    qeltest::WriteFile(Dir / "a.dwg", "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes > 0; }, 5000));
    Settle();
    EXPECT_EQ(Changes, 1);
}

TEST_F(DirectoryWatchTest, ABurstOfChangesIsReportedOnceOrAFewTimes) {
    Watch.SetDirectory(Dir.native());
    Watch.SetActive(true);
    for (int i = 0; i < 100; ++i) qeltest::WriteFile(Dir / Numbered("f", i), "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes > 0; }, 5000));
    Settle();
    EXPECT_GE(Changes, 1);
    EXPECT_LE(Changes, 5);
}

TEST_F(DirectoryWatchTest, FiltersChooseWhatIsReportedAndAChangeRestartsTheWorker) {
    Watch.SetDirectory(Dir.native());
    Watch.SetNotifyFilters({nfDirname});
    Watch.SetActive(true);
    qeltest::WriteFile(Dir / "file.txt", "x");
    Settle();
    EXPECT_EQ(Changes, 0) << "a new file is no change of folder names";
    fs::create_directories(Dir / "sub");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 1; }, 5000));

    Watch.SetNotifyFilters({nfFilename});
    EXPECT_EQ(Watch.WorkersStarted(), 2u);
    EXPECT_TRUE(Watch.Active());
    fs::create_directories(Dir / "sub2");
    Settle();
    EXPECT_EQ(Changes, 1) << "folders no longer count";
    qeltest::WriteFile(Dir / "file2.txt", "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 2; }, 5000));

    // Writing into a file counts only with the size or write-time filters.
    Settle();
    std::ofstream(Dir / "file.txt", std::ios::app) << "more";
    Settle();
    EXPECT_EQ(Changes, 2);
    Watch.SetNotifyFilters({nfFilename, nfLastWrite});
    std::ofstream(Dir / "file.txt", std::ios::app) << "more";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 3; }, 5000));
}

TEST_F(DirectoryWatchTest, ANewFolderIsTakenOverWithoutARestart) {
    fs::create_directories(Root / "other");
    Watch.SetDirectory(Dir.native());
    Watch.SetActive(true);
    Watch.SetDirectory((Root / "other").native());
    EXPECT_EQ(Watch.WorkersStarted(), 1u);
    EXPECT_TRUE(ReportedWhileMaking(Root / "other"));
    Settle();
    int before = Changes;
    qeltest::WriteFile(Dir / "old.txt", "x");
    Settle();
    EXPECT_EQ(Changes, before) << "the folder left is no longer watched";
}

TEST_F(DirectoryWatchTest, SubFoldersCountOnlyWhenAskedFor) {
    fs::create_directories(Dir / "a" / "b");
    Watch.SetDirectory(Dir.native());
    Watch.SetActive(true);
    qeltest::WriteFile(Dir / "a" / "b" / "deep.txt", "x");
    Settle();
    EXPECT_EQ(Changes, 0);
    Watch.SetWatchSubDirs(true);
    EXPECT_EQ(Watch.WorkersStarted(), 2u);
    qeltest::WriteFile(Dir / "a" / "b" / "deep2.txt", "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 1; }, 5000));
    // A folder made while watching is watched as well.
    fs::create_directories(Dir / "c");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Changes == 2; }, 5000));
    EXPECT_TRUE(ReportedWhileMaking(Dir / "c"));
}

TEST_F(DirectoryWatchTest, StoppingEndsTheWorkerAndDropsWhatItHadQueued) {
    Watch.SetDirectory(Dir.native());
    Watch.SetActive(true);
    qeltest::WriteFile(Dir / "a.txt", "x");
    // Give the worker time to queue its report without letting the report arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Watch.SetActive(false);
    EXPECT_FALSE(Watch.Active());
    Settle();
    EXPECT_EQ(Changes, 0);
    qeltest::WriteFile(Dir / "b.txt", "x");
    Settle();
    EXPECT_EQ(Changes, 0);
    // A watch destroyed while its worker runs and a report is queued.
    {
        TDirectoryWatch other;
        other.OnChange = [this](TDirectoryWatch&) { ++Changes; };
        other.SetDirectory(Dir.native());
        other.SetActive(true);
        qeltest::WriteFile(Dir / "c.txt", "x");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Settle();
    EXPECT_EQ(Changes, 0);
}

TEST_F(DirectoryWatchTest, AFolderThatGoesAwayIsWatchedAgainWhenGivenAgain) {
    fs::create_directories(Dir / "x");
    Watch.SetDirectory((Dir / "x").native());
    Watch.SetActive(true);
    fs::remove_all(Dir / "x");
    Settle();
    fs::create_directories(Dir / "y");
    Watch.SetDirectory((Dir / "y").native());
    EXPECT_TRUE(ReportedWhileMaking(Dir / "y"));
}

}  // namespace
