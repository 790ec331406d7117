#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ProgramUtils.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class ListingFrv : public Tfrv {
public:
    std::vector<std::pair<std::string, std::string>> Opened;
    std::vector<std::vector<std::string>> Drags;
    void ShellOpen(const std::string& path, const std::string& verb) override {
        Opened.emplace_back(path, verb);
    }
    void StartFileDrag(const std::vector<std::string>& files) override { Drags.push_back(files); }
};

void SetTime(const fs::path& path, int64_t secondsAgo) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

class FolderListingTest : public qeltest::PrivateHome {
protected:
    void SetUp() override {
        PrivateHome::SetUp();
        Dir = Root / "w";
        fs::create_directories(Dir);
        FAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Shown.push_back(r.Text);
                return platform::TDialogAnswer{platform::IDOK, {}};
            });
        Frv = std::make_unique<ListingFrv>();
    }
    void TearDown() override {
        Frv->close();
        Frv.reset();
        FAnswerer.reset();
        PrivateHome::TearDown();
    }
    void File(const std::string& name, const std::string& bytes, int64_t secondsAgo = 100) {
        qeltest::WriteFile(Dir / name, bytes);
        SetTime(Dir / name, secondsAgo);
    }
    std::string Folder() const { return Dir.native() + "/"; }
    void List() {
        Frv->FCurrentDir = Folder();
        Frv->ListFolder(Folder());
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i)
            out.push_back(Frv->RecordOfItem(Frv->ListView1->topLevelItem(i))->Name);
        return out;
    }
    QTreeWidgetItem* Row(const std::string& name) const {
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i)
            if (Frv->RecordOfItem(Frv->ListView1->topLevelItem(i))->Name == name)
                return Frv->ListView1->topLevelItem(i);
        return nullptr;
    }
    TFileObject* Record(const std::string& name) const {
        int32_t i = Frv->FFileList.IndexOfFile(name);
        return i < 0 ? nullptr : Frv->FFileList[i];
    }
    void SortBy(const char* action) {
        for (const char* a : {"Sbname", "sbsize", "sbDate", "Sbtype"})
            Frv->Action(a)->setChecked(false);
        if (action) Frv->Action(action)->setChecked(true);
    }
    void Select(std::initializer_list<const char*> names) {
        Frv->ListView1->clearSelection();
        for (const char* n : names) Row(n)->setSelected(true);
        Frv->ListView1->setCurrentItem(Row(*names.begin()), 0, QItemSelectionModel::NoUpdate);
        Frv->FCurrentObject = Record(*names.begin());
    }
    std::string Status() const { return Frv->StatusBar1[0]->text().toStdString(); }

    fs::path Dir;
    std::unique_ptr<ListingFrv> Frv;
    std::vector<std::string> Shown;

private:
    std::unique_ptr<platform::TScopedDialogAnswerer> FAnswerer;
};

TEST_F(FolderListingTest, ListsUpFolderFirstThenFoldersThenFilesInCollationOrder) {
    File("b.dwg", "x");
    File("a.txt", "x");
    File("C.dxf", "x");
    fs::create_directory(Dir / "sub");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SortBy("Sbname");
    List();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "sub", "a.txt", "b.dwg", "C.dxf"}));
    EXPECT_EQ(Frv->windowTitle().toStdString(),
              "QEL - " + Folder() + " (" + Frv->FFilterMask + ")");
    EXPECT_EQ(Frv->FFileList.IndexOfFile("."), -1);
}

TEST_F(FolderListingTest, SortKindsAndDescendingKeepUpFolderAndFoldersFirst) {
    File("small.dwg", std::string(10, 'x'), 10);
    File("big.dwg", std::string(300, 'x'), 300);
    File("mid.txt", std::string(100, 'x'), 100);
    fs::create_directory(Dir / "sub");
    struct Case {
        const char* Action;
        bool Descending;
        std::vector<std::string> Files;
    } cases[] = {
        {"sbsize", false, {"big.dwg", "mid.txt", "small.dwg"}},
        {"sbDate", false, {"small.dwg", "mid.txt", "big.dwg"}},
        {"Sbtype", false, {"big.dwg", "small.dwg", "mid.txt"}},
        {"sbsize", true, {"small.dwg", "mid.txt", "big.dwg"}},
        {"Sbname", true, {"small.dwg", "mid.txt", "big.dwg"}},
    };
    for (const Case& c : cases) {
        SortBy(c.Action);
        Frv->FSortDescending = c.Descending;
        List();
        std::vector<std::string> want{"..", "sub"};
        want.insert(want.end(), c.Files.begin(), c.Files.end());
        EXPECT_EQ(Rows(), want) << c.Action << (c.Descending ? " descending" : "");
    }
}

TEST_F(FolderListingTest, KindsOfFiles) {
    File("ps.plt", "junk%!PS-Adobe");
    File("hp.plt", "IN;SP1;PU0,0;");
    File("a.dwg", "AC1015");
    File("pic.png", "x");
    File("x.lnk", "x");
    File("long.jpeg", "x");
    fs::create_directory(Dir / "sub");
    fs::create_symlink(Dir / "a.dwg", Dir / "tofile");
    fs::create_symlink(Dir / "sub", Dir / "todir");
    fs::create_symlink(Dir / "missing", Dir / "dangling");
    List();
    struct Case {
        const char* Name;
        TFileKind Kind;
    } cases[] = {{"ps.plt", fkOther},   {"hp.plt", fkPlot},    {"a.dwg", fkDwg},
                 {"pic.png", fkRaster}, {"x.lnk", fkOther},    {"long.jpeg", fkOther},
                 {"sub", fkOther},      {"..", fkFolder},      {"tofile", fkShortcut},
                 {"todir", fkFolder},   {"dangling", fkFolder}};
    for (const Case& c : cases) {
        ASSERT_NE(Record(c.Name), nullptr) << c.Name;
        EXPECT_EQ(Record(c.Name)->Kind, c.Kind) << c.Name;
    }
    EXPECT_TRUE(Record("todir")->IsFolder);
    EXPECT_TRUE(Record("sub")->IsFolder);
    EXPECT_EQ(Frv->GetPathFileKind(Folder() + "tofile"), fkDwg);
}

TEST_F(FolderListingTest, DataCadPreviewBitmapHasNoCell) {
    File("a.dc5", "x");
    File("a.bmp", "x");
    File("b.bmp", "x");
    Frv->FDataCad = true;
    List();
    EXPECT_EQ(Frv->FThumbCount, 2);
    EXPECT_EQ(Record("a.bmp")->Kind, fkDataCadPreview);
    std::vector<std::string> cells;
    for (const TThumbCell& c : Frv->FThumbCells) cells.push_back(c.Record->Name);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::string>{"a.dc5", "b.bmp"}));
}

TEST_F(FolderListingTest, StatusShowsCountAndTotal) {
    for (const char* n : {"1.dwg", "2.dwg", "3.dwg"}) File(n, std::string(1024, 'x'));
    List();
    EXPECT_EQ(Status(), "Total 4 files (3.00 K)");
}

TEST_F(FolderListingTest, SparseFileOfThreeGibibytesKeepsItsSize) {
    const int64_t size = int64_t(3) << 30;
    File("big.dwg", "");
    fs::resize_file(Dir / "big.dwg", size);
    List();
    EXPECT_EQ(Record("big.dwg")->Size, size);
    EXPECT_EQ(Frv->FTotalSize, size);
    EXPECT_EQ(Row("big.dwg")->text(1).toStdString(), FormatFileSize(size));
}

TEST_F(FolderListingTest, NamesThatDifferInCaseOrAreNotUtf8AreTheirOwnFiles) {
    File("a.dwg", "x");
    File("A.dwg", "yy");
    const std::string odd = "bad\xff\xfe.dwg";
    File(odd, "z");
    List();
    ASSERT_NE(Record("a.dwg"), Record("A.dwg"));
    EXPECT_EQ(Record("A.dwg")->Size, 2);
    ASSERT_NE(Record(odd), nullptr);
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
    Select({odd.c_str()});
    Frv->ListView1DblClick();
    ASSERT_EQ(Frv->Opened.size(), 1u);
    EXPECT_EQ(Frv->Opened[0].first, Folder() + odd);
    EXPECT_EQ(Frv->Opened[0].second, "");
}

TEST_F(FolderListingTest, VanishedFileLosesItsRowOnceAndLaterRefreshesSeeNoChange) {
    File("plan", "x");
    File("plan_old.dwg", "x");
    File("keep.dwg", "x");
    SortBy("Sbname");
    List();
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
    fs::remove(Dir / "plan");
    // A record without a row must not take another file's row whose name starts alike.
    TFileObject* gone = Record("plan");
    delete static_cast<QTreeWidgetItem*>(gone->ListItem);
    gone->ListItem = nullptr;
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    EXPECT_EQ(gone->Name, GoneRecordName);
    EXPECT_EQ(gone->ListPosition, -2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "keep.dwg", "plan_old.dwg"}));
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
    EXPECT_EQ(Status(), "Total 3 files (" + FormatFileSize(2) + ")");
}

TEST_F(FolderListingTest, GoneFileIsReportedUntilItsRemovalIsApplied) {
    File("a.dwg", "x");
    List();
    fs::remove(Dir / "a.dwg");
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    EXPECT_EQ(Row("a.dwg"), nullptr);
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
}

TEST_F(FolderListingTest, NewAndRewrittenFilesAreApplied) {
    File("a.dwg", "x", 500);
    List();
    File("a.dwg", std::string(2048, 'y'), 5);
    File("new.dxf", "z");
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    EXPECT_EQ(Row("a.dwg")->text(1).toStdString(), FormatFileSize(2048));
    EXPECT_EQ(Row("a.dwg")->text(2).toStdString(),
              FormatFileTime(FileTimeToSystem(Record("a.dwg")->WriteTime)));
    ASSERT_NE(Row("new.dxf"), nullptr);
    EXPECT_EQ(Record("new.dxf")->Kind, fkDxf);
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
}

TEST_F(FolderListingTest, SelectionAndFocusSurviveARebuild) {
    for (const char* n : {"a.dwg", "b.dwg", "c.dwg"}) File(n, "x");
    SortBy("Sbname");
    List();
    Select({"b.dwg", "c.dwg"});
    File("0.dwg", "x");
    ASSERT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    EXPECT_TRUE(Row("b.dwg")->isSelected());
    EXPECT_TRUE(Row("c.dwg")->isSelected());
    EXPECT_FALSE(Row("a.dwg")->isSelected());
    EXPECT_EQ(Frv->ListView1->currentItem(), Row("b.dwg"));
}

QMouseEvent Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return QMouseEvent(type, QPointF(at), QPointF(at), button, buttons, mods);
}

TEST_F(FolderListingTest, DragStartsTenPixelsAwayWithoutModifiersAndOnlyWithFiles) {
    File("a.dwg", "x");
    File("b.dwg", "x");
    fs::create_directory(Dir / "sub");
    SortBy("Sbname");
    List();
    Select({"a.dwg", "b.dwg", "sub"});
    struct Case {
        QPoint To;
        Qt::KeyboardModifiers Mods;
        bool Drags;
    } cases[] = {{{109, 100}, Qt::NoModifier, false},
                 {{100, 91}, Qt::NoModifier, false},
                 {{110, 100}, Qt::ControlModifier, false},
                 {{110, 100}, Qt::NoModifier, true}};
    for (const Case& c : cases) {
        Frv->Drags.clear();
        auto press = Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        Frv->ListView1MouseDown(&press);
        auto move = Mouse(QEvent::MouseMove, c.To, Qt::NoButton, Qt::LeftButton, c.Mods);
        Frv->ListView1MouseMove(&move);
        EXPECT_EQ(!Frv->Drags.empty(), c.Drags) << c.To.x() << "," << c.To.y();
    }
    // The folder is left out and the folder is looked at again.
    File("late.dwg", "x");
    Select({"a.dwg", "b.dwg", "sub"});
    Frv->Drags.clear();
    auto press = Mouse(QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    Frv->ListView1MouseDown(&press);
    auto move = Mouse(QEvent::MouseMove, {0, 12}, Qt::NoButton, Qt::LeftButton);
    Frv->ListView1MouseMove(&move);
    ASSERT_EQ(Frv->Drags.size(), 1u);
    EXPECT_EQ(Frv->Drags[0], (std::vector<std::string>{Folder() + "a.dwg", Folder() + "b.dwg"}));
    EXPECT_NE(Row("late.dwg"), nullptr);
}

TEST_F(FolderListingTest, OpenFileLocationOfAPlainFileSaysItIsNoLink) {
    File("a.dwg", "x");
    List();
    Select({"a.dwg"});
    Frv->Openfilelocation1Click();
    EXPECT_EQ(Shown, (std::vector<std::string>{"The file " + Folder() + "a.dwg is not LINK"}));
}

TEST_F(FolderListingTest, DoubleClickEntersFoldersAndGoesUp) {
    fs::create_directory(Dir / "sub");
    File("sub/in.dwg", "x");
    Frv->GoToPath(Folder());
    ASSERT_EQ(Frv->FCurrentDir, Folder());
    Select({"sub"});
    Frv->ListView1DblClick();
    EXPECT_EQ(Frv->FCurrentDir, Folder() + "sub/");
    EXPECT_NE(Row("in.dwg"), nullptr);
    Select({".."});
    Frv->ListView1DblClick();
    EXPECT_EQ(Frv->FCurrentDir, Folder());
    EXPECT_TRUE(Frv->Opened.empty());
}

TEST_F(FolderListingTest, GrabListedFolder) {
    for (const char* n : {"a.dwg", "b.dxf", "c.png", "d.txt"}) File(n, std::string(700, 'x'));
    fs::create_directory(Dir / "sub");
    Frv->resize(1000, 700);
    Frv->show();
    SortBy("Sbname");
    List();
    const char* out = std::getenv("QEL_RENDER_OUT");
    fs::path folder = out ? fs::path(out) : Root;
    fs::create_directories(folder);
    EXPECT_TRUE(
        Frv->grab().save(QString::fromStdString((folder / "qeldesk-listing.png").string())));
}

}  // namespace
