/*
 * Runs the main window on a scratch folder and checks the rows, records, thumbnail cells, status
 * text, tabs and drive bar that result. ListingFrv answers requests for descriptions and drawing
 * data from tables filled by the test and records what was asked, while FolderListingTest owns one
 * such window per test and finds rows and records by file name. Typically a test writes files,
 * calls List, changes the folder, then calls RefreshFolderChanges, which returns true when nothing
 * changed. A refresh only reports; LoadFolder applies the differences, and only then does a later
 * refresh return true again.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <map>
#include <thread>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DriveBar.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTabs.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

std::string NameOf(const std::string& path) {
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole string comes back;
    // "/w/a.dwg" gives "a.dwg".
    return path.substr(path.rfind('/') + 1);
}

// Records what the window asks of the description store and the drawing probes, and answers
// from the test's tables.
class ListingFrv : public Tfrv {
public:
    std::vector<std::pair<std::string, std::string>> Opened;
    std::vector<std::vector<std::string>> Drags;
    std::map<std::string, std::string> Descriptions;  // by file name
    std::map<std::string, uint8_t> DwgVersions;       // by file name
    // Each list gets one entry per call, so its size also shows how often something was asked.
    std::vector<std::string> OpenedStores, Flushed, Purged, VersionReads;

    void ShellOpen(const std::string& path, const std::string& verb) override {
        Opened.emplace_back(path, verb);
    }
    void StartFileDrag(const std::vector<std::string>& files) override { Drags.push_back(files); }
    void OpenFolderDescriptions(const std::string& folder) override {
        OpenedStores.push_back(folder);
    }
    std::string GetDescription(const std::string& name) override {
        // Looked up with find, so asking for an undescribed file adds no entry to the table.
        auto found = Descriptions.find(name);
        return found == Descriptions.end() ? std::string() : found->second;
    }
    // Notes the folder whose descriptions are open at the moment of the call, which shows whether
    // the flush came before the window turned to the next folder.
    void FlushDescriptions() override { Flushed.push_back(DescribedDir()); }
    void PurgeMissingEntries(const std::string& folder, const TFileListing&) override {
        Purged.push_back(folder);
    }
    std::string GetFolderAnnotation() override { return "note of " + CurrentFolder(); }
    void ReadDwgVersion(const std::string& path, TFileObject& record) override {
        VersionReads.push_back(NameOf(path));
        // A name missing from the table gets version 0, because operator[] adds a zero entry for
        // it.
        record.DwgVersion = DwgVersions[NameOf(path)];
    }
    std::string ReadDwgSummaryText(const std::string& path) override {
        // Two lines, so that the tests can see only the first one reach the description column.
        return "summary of " + NameOf(path) + "\n\rsecond line\n\r";
    }
    bool DwgAttributesToText(const std::string& path, std::string& text) override {
        // Names without "attr" play the reader that fails: false is returned and the text is left
        // untouched.
        if (NameOf(path).find("attr") == std::string::npos) return false;
        text = "attributes of " + NameOf(path) + "\n\r";
        return true;
    }
};

void SetTime(const fs::path& path, int64_t secondsAgo) {
    // A larger number makes an older file. Explicit ages keep sorting by date independent of how
    // fast the test writes its files.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

class FolderListingTest : public qeltest::PrivateHome {
protected:
    void SetUp() override {
        PrivateHome::SetUp();
        Dir = Root / "w";
        fs::create_directories(Dir);
        // The swap file's folder lies beside the listed one: made now, it changes no time of
        // the listed folder's "..".
        fs::create_directories(fs::path(SwapFileName()).parent_path());
        // Each message box is answered with OK and its text kept, so no test waits for a user and
        // the wording can be compared. The answerer is in place before the window is made.
        FAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Shown.push_back(r.Text);
                return platform::TDialogAnswer{platform::IDOK, {}};
            });
        Frv = std::make_unique<ListingFrv>();
    }
    void TearDown() override {
        // The window is closed and destroyed while the answerer still exists, so a message during
        // closing is answered too; the base class comes last.
        Frv->close();
        Frv.reset();
        FAnswerer.reset();
        PrivateHome::TearDown();
    }
    void File(const std::string& name, const std::string& bytes, int64_t secondsAgo = 100) {
        qeltest::WriteFile(Dir / name, bytes);
        // The time is set after the writing, which would otherwise renew it.
        SetTime(Dir / name, secondsAgo);
    }
    std::string Folder() const { return Dir.native() + "/"; }
    void List() { Frv->ListFolder(Folder()); }
    // Names are taken from the record behind each row, not from the cell text, and in the order
    // shown.
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i)
            out.push_back(Frv->RecordOfItem(Frv->ListView1->topLevelItem(i))->Name);
        return out;
    }
    // Returns null when no row shows the file, which tests use to check that a row is gone;
    // callers that dereference the result need a name that is listed.
    QTreeWidgetItem* Row(const std::string& name) const {
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i)
            if (Frv->RecordOfItem(Frv->ListView1->topLevelItem(i))->Name == name)
                return Frv->ListView1->topLevelItem(i);
        return nullptr;
    }
    // Searches the records, not the rows: a record may exist while its row does not.
    TFileObject* Record(const std::string& name) const {
        int32_t i = Frv->FileList().IndexOfFile(name);
        return i < 0 ? nullptr : Frv->FileList()[i];
    }
    void SortBy(MainAction action) {
        // All sort kinds are cleared first so that exactly one is checked. The tests list the
        // folder afterwards to see the new order.
        for (MainAction a : SortKindActions) Frv->Action(a)->setChecked(false);
        Frv->Action(action)->setChecked(true);
    }
    void Select(std::initializer_list<const char*> names) {
        Frv->ListView1->clearSelection();
        for (const char* n : names) Row(n)->setSelected(true);
        // NoUpdate moves the current row without touching the selection just made; a plain
        // setCurrentItem would reduce it to one row. The list of names must not be empty, since
        // the first one becomes current and focused.
        Frv->ListView1->setCurrentItem(Row(*names.begin()), 0, QItemSelectionModel::NoUpdate);
        Frv->FolderPanel().SetFocused(Record(*names.begin()));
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
    // Under the C locale names compare by character code, which would put "C.dxf" before "a.txt";
    // an English locale sorts them a, b, C. The C locale is set again after the listing.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SortBy(MainAction::Sbname);
    List();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "sub", "a.txt", "b.dwg", "C.dxf"}));
    EXPECT_EQ(Frv->windowTitle().toStdString(),
              "QEL - " + Folder() + " (" + Frv->Filters().Mask() + ")");
    EXPECT_EQ(Frv->FileList().IndexOfFile("."), -1);
}

TEST_F(FolderListingTest, SortKindsAndDescendingKeepUpFolderAndFoldersFirst) {
    // Size and age grow together (10, 100 and 300), so size and date put the same files in
    // opposite orders: unless reversed, the largest file and the newest file come first.
    File("small.dwg", std::string(10, 'x'), 10);
    File("big.dwg", std::string(300, 'x'), 300);
    File("mid.txt", std::string(100, 'x'), 100);
    fs::create_directory(Dir / "sub");
    struct Case {
        MainAction Action;
        bool Descending;
        std::vector<std::string> Files;
    } cases[] = {
        {MainAction::sbsize, false, {"big.dwg", "mid.txt", "small.dwg"}},
        {MainAction::sbDate, false, {"small.dwg", "mid.txt", "big.dwg"}},
        {MainAction::Sbtype, false, {"big.dwg", "small.dwg", "mid.txt"}},
        {MainAction::sbsize, true, {"small.dwg", "mid.txt", "big.dwg"}},
        {MainAction::Sbname, true, {"small.dwg", "mid.txt", "big.dwg"}},
    };
    for (const Case& c : cases) {
        SortBy(c.Action);
        Frv->FolderPanel().SetDescending(c.Descending);
        List();
        // The up entry and the folder are expected at the top in each case; the descending switch
        // reverses only the files.
        std::vector<std::string> want{"..", "sub"};
        want.insert(want.end(), c.Files.begin(), c.Files.end());
        EXPECT_EQ(Rows(), want) << MainActionDef(c.Action).Name
                                << (c.Descending ? " descending" : "");
    }
}

TEST_F(FolderListingTest, KindsOfFiles) {
    // The mark "%!PS" within the first bytes makes a .plt file PostScript, which is not treated as
    // a plot, while the next file has no such mark and is.
    File("ps.plt", "junk%!PS-Adobe");
    File("hp.plt", "IN;SP1;PU0,0;");
    File("a.dwg", "AC1015");
    File("pic.png", "x");
    File("x.lnk", "x");
    File("long.jpeg", "x");
    File("photo.ecw", "x");
    fs::create_directory(Dir / "sub");
    // Links are judged by their target: one to a file is a shortcut, one to a folder counts as a
    // folder, and so does one whose target is missing.
    fs::create_symlink(Dir / "a.dwg", Dir / "tofile");
    fs::create_symlink(Dir / "sub", Dir / "todir");
    fs::create_symlink(Dir / "missing", Dir / "dangling");
    List();
    // No ECW renderer exists here, so ECW pictures are plain files.
    struct Case {
        const char* Name;
        TFileKind Kind;
    } cases[] = {{"ps.plt", fkOther},   {"hp.plt", fkPlot},     {"a.dwg", fkDwg},
                 {"pic.png", fkRaster}, {"x.lnk", fkOther},     {"long.jpeg", fkRaster},
                 {"sub", fkOther},      {"..", fkFolder},       {"tofile", fkShortcut},
                 {"todir", fkFolder},   {"dangling", fkFolder}, {"photo.ecw", fkOther}};
    for (const Case& c : cases) {
        ASSERT_NE(Record(c.Name), nullptr) << c.Name;
        EXPECT_EQ(Record(c.Name)->Kind, c.Kind) << c.Name;
    }
    EXPECT_TRUE(Record("todir")->IsFolder);
    // A plain folder has the kind fkOther, so IsFolder and not Kind tells whether a record is a
    // folder.
    EXPECT_TRUE(Record("sub")->IsFolder);
    // Asked by path, the kind is that of the link's target, while the record of the same link says
    // fkShortcut.
    EXPECT_EQ(Frv->GetPathFileKind(Folder() + "tofile"), fkDwg);
    EXPECT_FALSE(EcwRendererAvailable());
}

TEST_F(FolderListingTest, PostScriptTestReadsNineteenBytesUpToAZero) {
    // In late.plt the mark starts after 21 bytes, beyond the 19 that are read. For zero.plt the
    // length 8 is given explicitly, since a plain literal would end at the zero byte and the mark
    // would never reach the file.
    const struct {
        const char* Name;
        std::string Bytes;
        bool NotPostScript;
    } cases[] = {
        {"ps.plt", "junk%!PS-Adobe", false},
        {"hp.plt", "IN;SP1;PU0,0;", true},
        {"late.plt", "IN;SP1;PU0,0;PD10,10;%!PS", true},  // past the 19th byte
        {"zero.plt", std::string("IN;\0%!PS", 8), true},  // after a zero byte
        {"empty.plt", "", true},
    };
    for (const auto& c : cases) {
        File(c.Name, c.Bytes);
        EXPECT_EQ(IsNotPostScriptFile(Folder() + c.Name), c.NotPostScript) << c.Name;
    }
    // A file that cannot be read is no plot file either.
    EXPECT_FALSE(IsNotPostScriptFile(Folder() + "missing.plt"));
}

TEST_F(FolderListingTest, DataCadPreviewBitmapHasNoCell) {
    File("a.dc5", "x");
    File("a.bmp", "x");
    File("b.bmp", "x");
    Frv->SetDataCad(true);
    List();
    EXPECT_EQ(Frv->ThumbPanel().Count(), 2);
    // The bitmap named like the .dc5 file stays in the list as a record of its own kind but gets
    // no cell; b.bmp has no such partner and keeps its cell.
    EXPECT_EQ(Record("a.bmp")->Kind, fkDataCadPreview);
    std::vector<std::string> cells;
    for (const TFileObject* c : Frv->ThumbPanel().Cells()) cells.push_back(c->Name);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::string>{"a.dc5", "b.bmp"}));
}

TEST_F(FolderListingTest, StatusCountsFilesAndFoldersApartWithoutTheUpEntry) {
    struct Case {
        std::vector<const char*> Files, Folders;
        const char* Status;
    } cases[] = {
        {{"1.dwg", "2.dwg", "3.dwg"}, {}, "Total 3 files (3.00 K)"},
        {{"1.dwg"}, {"sub"}, "Total 1 file, 1 folder (1.00 K)"},
        {{}, {"a", "b"}, "Total 0 files, 2 folders (0)"},
    };
    for (const Case& c : cases) {
        // Each case starts from an emptied folder, so the counts cannot include files of the case
        // before.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // Files of 1024 bytes make the totals easy to follow: three of them are 3072 bytes, shown
        // as 3.00 K.
        for (const char* n : c.Files) File(n, std::string(1024, 'x'));
        for (const char* n : c.Folders) fs::create_directory(Dir / n);
        List();
        EXPECT_EQ(Status(), c.Status);
    }
}

TEST_F(FolderListingTest, SparseFileOfThreeGibibytesKeepsItsSize) {
    const int64_t size = int64_t(3) << 30;
    File("big.dwg", "");
    // Growing the file by resizing leaves a hole where the file system supports it, so no 3 GiB
    // are written. The size, 3221225472, is above the largest signed 32-bit value and would turn
    // negative if narrowed to one.
    fs::resize_file(Dir / "big.dwg", size);
    List();
    EXPECT_EQ(Record("big.dwg")->Size, size);
    EXPECT_EQ(Frv->FolderPanel().TotalSize(), size);
    EXPECT_EQ(Row("big.dwg")->text(1).toStdString(), FormatFileSize(size));
}

TEST_F(FolderListingTest, NamesThatDifferInCaseOrAreNotUtf8AreTheirOwnFiles) {
    File("a.dwg", "x");
    File("A.dwg", "yy");
    // The bytes ff and fe never occur in valid UTF-8, so a name converted to QString and back
    // would not come out the same.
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
    // The path must reach ShellOpen byte for byte, or the file could not be found under it.
    EXPECT_EQ(Frv->Opened[0].first, Folder() + odd);
    EXPECT_EQ(Frv->Opened[0].second, "");
}

TEST_F(FolderListingTest, VanishedFileLosesItsRowOnceAndLaterRefreshesSeeNoChange) {
    File("plan", "x");
    File("plan_old.dwg", "x");
    File("keep.dwg", "x");
    SortBy(MainAction::Sbname);
    List();
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
    fs::remove(Dir / "plan");
    // A record without a row must not take another file's row whose name starts alike.
    TFileObject* gone = Record("plan");
    // Deleting a QTreeWidgetItem also takes it out of its tree. The record's pointer has to be
    // cleared with it, since it would otherwise point to freed memory.
    delete static_cast<QTreeWidgetItem*>(gone->ListItem);
    gone->ListItem = nullptr;
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    // The record is not freed but marked by name and position, so the pointer taken before
    // LoadFolder can still be read here.
    EXPECT_EQ(gone->Name, GoneRecordName);
    EXPECT_EQ(gone->ListPosition, -2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "keep.dwg", "plan_old.dwg"}));
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
    // A marked record must not be reported as missing again, or each refresh would ask for another
    // reload.
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
    EXPECT_EQ(Status(), "Total 2 files (" + FormatFileSize(2) + ")");
}

TEST_F(FolderListingTest, GoneFileIsReportedUntilItsRemovalIsApplied) {
    File("a.dwg", "x");
    List();
    fs::remove(Dir / "a.dwg");
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    // The second call gives the same answer because the first one changed nothing in the list.
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    EXPECT_EQ(Row("a.dwg"), nullptr);
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
}

TEST_F(FolderListingTest, NewAndRewrittenFilesAreApplied) {
    File("a.dwg", "x", 500);
    List();
    // Both the size and the time change, and a new file arrives as well, so a single refresh and
    // reload have to handle both kinds of difference.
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
    SortBy(MainAction::Sbname);
    List();
    Select({"b.dwg", "c.dwg"});
    // The new name sorts before the others and moves each file row down by one, so a selection
    // remembered by row number would end up on the wrong files.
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
    // The one point serves as both local and global position. The button is the one that changed
    // and the buttons are those held: a move passes NoButton with LeftButton held.
    return QMouseEvent(type, QPointF(at), QPointF(at), button, buttons, mods);
}

TEST_F(FolderListingTest, DragStartsTenPixelsAwayWithoutModifiersAndOnlyWithFiles) {
    File("a.dwg", "x");
    File("b.dwg", "x");
    fs::create_directory(Dir / "sub");
    SortBy(MainAction::Sbname);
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
    // Nine pixels in either direction are too few, ten are enough, and Control prevents the drag
    // even at ten.
    for (const Case& c : cases) {
        Frv->Drags.clear();
        auto press = Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        Frv->ListView1MouseDown(&press);
        auto move = Mouse(QEvent::MouseMove, c.To, Qt::NoButton, Qt::LeftButton, c.Mods);
        Frv->ListView1MouseMove(&move);
        EXPECT_EQ(!Frv->Drags.empty(), c.Drags) << c.To.x() << "," << c.To.y();
    }
    // The folder is left out, the folder is looked at again and its descriptions purged.
    File("late.dwg", "x");
    Select({"a.dwg", "b.dwg", "sub"});
    Frv->Drags.clear();
    Frv->Purged.clear();
    auto press = Mouse(QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    Frv->ListView1MouseDown(&press);
    auto move = Mouse(QEvent::MouseMove, {0, 12}, Qt::NoButton, Qt::LeftButton);
    Frv->ListView1MouseMove(&move);
    ASSERT_EQ(Frv->Drags.size(), 1u);
    EXPECT_EQ(Frv->Drags[0], (std::vector<std::string>{Folder() + "a.dwg", Folder() + "b.dwg"}));
    // The file written after the first listing has a row now, although no test code listed the
    // folder again: starting the drag did.
    EXPECT_NE(Row("late.dwg"), nullptr);
    EXPECT_EQ(Frv->Purged, (std::vector<std::string>{Folder()}));
}

TEST_F(FolderListingTest, TheSecondPanelDragsItsSelectedFilesPastTheDragDistance) {
    File("a.dwg", "x");
    File("b.dwg", "x");
    fs::create_directory(Dir / "sub");
    Frv->Action(MainAction::A2p)->trigger();
    Frv->resize(1000, 700);
    Frv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frv.get()));
    Frv->SecondPanel().SetFolder(Dir.native());
    // QFileSystemModel reads folders in the background, so the test waits up to five seconds for
    // the three entries a.dwg, b.dwg and sub.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Frv->PTShellList1->model()->rowCount(Frv->PTShellList1->rootIndex()) == 3; },
        5000));
    QItemSelectionModel* chosen = Frv->PTShellList1->selectionModel();
    for (const char* name : {"a.dwg", "sub"})
        chosen->select(ShellModel(*Frv)->index(QString::fromStdString(Dir / name)),
                       QItemSelectionModel::Select);
    QWidget* panel = Frv->PTShellList1->viewport();
    // Pending layout work has to finish first, or the rectangle of the row could be empty or out
    // of date.
    QApplication::processEvents();
    const QRect aRect = Frv->PTShellList1->visualRect(
        ShellModel(*Frv)->index(QString::fromStdString(Dir / "a.dwg")));
    ASSERT_FALSE(aRect.isEmpty());
    const QPoint a = aRect.center();
    for (const auto& [by, drags] :
         {std::pair{QPoint(9, 0), false}, std::pair{QPoint(0, 10), true}}) {
        Frv->Drags.clear();
        const QPoint to = a + by;
        auto press = Mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(panel, &press);
        auto move = Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        QApplication::sendEvent(panel, &move);
        // The release ends the gesture, so the button is not still down when the next round
        // presses it again.
        auto release = Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QApplication::sendEvent(panel, &release);
        EXPECT_EQ(!Frv->Drags.empty(), drags) << to.x() << "," << to.y();
    }
    // Only the file goes; the folder stays behind.
    ASSERT_EQ(Frv->Drags.size(), 1u);
    EXPECT_EQ(Frv->Drags[0], std::vector<std::string>{Folder() + "a.dwg"});
}

TEST_F(FolderListingTest, OpenFileLocationSaysWhatIsNoLinkOrPointsNowhere) {
    File("a.dwg", "x");
    fs::create_directory(Dir / "sub");
    fs::create_symlink(Dir / "gone" / "b.dwg", Dir / "dangling");
    List();
    // The message for ".." names the parent itself, without a trailing slash, not the path of the
    // listed folder with ".." added.
    const std::string parent = Dir.parent_path().native();
    struct Case {
        const char* Selected;
        std::string Message;
    } cases[] = {
        {"a.dwg", "The file " + Folder() + "a.dwg is not a link."},
        {"sub", "The folder " + Folder() + "sub is not a link."},
        // ".." is the parent folder to the user.
        {"..", "The folder " + parent + " is not a link."},
        {"dangling", "The link " + Folder() + "dangling points to " + Folder() +
                         "gone/b.dwg, which does not exist."},
    };
    for (const Case& c : cases) {
        Shown.clear();
        Select({c.Selected});
        Frv->Openfilelocation1Click();
        EXPECT_EQ(Shown, (std::vector<std::string>{c.Message})) << c.Selected;
        // Whatever the message says, the window has to stay in the folder it was showing.
        EXPECT_EQ(Frv->CurrentFolder(), Folder());
    }
}

TEST_F(FolderListingTest, OpenFileLocationShowsTheTargetWhereTheActivePaneIs) {
    fs::create_directory(Dir / "far");
    File("far/a.dwg", "x");
    fs::create_symlink(Dir / "far" / "a.dwg", Dir / "link");
    Frv->GoToPath(Folder());
    Frv->Action(MainAction::A2p)->setChecked(true);
    // The action is checked by code, which does not trigger it, so its handler is called directly
    // to open the second panel.
    Frv->A2pExecute();
    Select({"link"});
    Frv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frv.get()));
    qeltest::FocusPane(*Frv, Frv->PTShellList1);
    ASSERT_TRUE(Frv->SecondPanelIsTarget());
    Frv->Openfilelocation1Click();
    // SecondPanel gives its folder without a trailing slash, while CurrentFolder ends with one.
    EXPECT_EQ(Frv->SecondPanel().Folder(), (Dir / "far").native());
    EXPECT_EQ(Frv->CurrentFolder(), Folder()) << "the tree stays where it was";
    // With the list active the tree goes there.
    qeltest::FocusPane(*Frv, Frv->ListView1);
    ASSERT_FALSE(Frv->SecondPanelIsTarget());
    Select({"link"});
    Frv->Openfilelocation1Click();
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "far/");
    // The drive bar remembers one last folder per mount point, so the entry is looked up by the
    // mount point of the test folder.
    EXPECT_EQ(Frv->DriveBar().LastFolders()[PathMountPoint(Folder())], Folder() + "far/");
}

TEST_F(FolderListingTest, DoubleClickEntersFoldersAndGoesUp) {
    fs::create_directory(Dir / "sub");
    File("sub/in.dwg", "x");
    Frv->GoToPath(Folder());
    ASSERT_EQ(Frv->CurrentFolder(), Folder());
    Select({"sub"});
    Frv->ListView1DblClick();
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "sub/");
    EXPECT_NE(Row("in.dwg"), nullptr);
    Select({".."});
    Frv->ListView1DblClick();
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
    // Entering a folder and going up are handled by the window itself; nothing is handed to
    // ShellOpen.
    EXPECT_TRUE(Frv->Opened.empty());
}

TEST_F(FolderListingTest, ADoubleClickOnAFolderEntersItAlsoWhenTheRowsWereRenewedInBetween) {
    fs::create_directory(Dir / "sub");
    File("a.dwg", "x");
    Frv->resize(1000, 700);
    Frv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frv.get()));
    struct Case {
        const char* what;
        bool renew;
    } cases[] = {{"rows kept", false}, {"rows renewed between the clicks", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frv->GoToPath(Folder());
        ASSERT_EQ(Frv->CurrentFolder(), Folder());
        QWidget* rows = Frv->ListView1->viewport();
        // Worked out anew in each round, because GoToPath has listed the folder again and the row
        // may have moved.
        const QPoint at = Frv->ListView1->visualItemRect(Row("sub")).center();
        // The second press and its double click come as the desktop sends them; a refresh
        // that runs while the first click shows its file renews the rows in between.
        auto press = Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(rows, &press);
        auto release = Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QApplication::sendEvent(rows, &release);
        auto again = Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(rows, &again);
        // Listing again replaces the rows after the second press, so the item that was pressed no
        // longer exists when the double click arrives; the folder must still be entered.
        if (c.renew) List();
        auto dbl = Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(rows, &dbl);
        auto last = Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QApplication::sendEvent(rows, &last);
        EXPECT_EQ(Frv->CurrentFolder(), Folder() + "sub/");
    }
    EXPECT_TRUE(Frv->Opened.empty());
}

TEST_F(FolderListingTest, FilterMaskListsMatchingFilesAndEveryFolder) {
    File("a.dwg", "x");
    File("b.bak", "x");
    File("c.txt", "x");
    fs::create_directory(Dir / "sub.bak");
    // Parts are separated by ";" and a leading "-" excludes. The mask applies to files only, so
    // the folder sub.bak is listed although its name fits the excluded pattern.
    Frv->Filters().AddChosen("*.dwg;-*.bak");
    SortBy(MainAction::Sbname);
    List();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "sub.bak", "a.dwg"}));
    EXPECT_EQ(Status(), "Total 1 file, 1 folder (" + FormatFileSize(1) + ")");
    // A refresh sees only the files the filter lets through.
    File("d.txt", "x");
    File("e.DWG", "x");
    EXPECT_FALSE(Frv->RefreshFolderChanges(Folder()));
    // Only e.DWG is reported: the mask ignores case, and d.txt is filtered out before the
    // comparison, so it cannot keep the refresh answering false.
    ASSERT_EQ(Frv->FolderPanel().NewFiles().size(), 1u);
    EXPECT_EQ(Frv->FolderPanel().NewFiles()[0]->Name, "e.DWG");
    Frv->LoadFolder(Folder());
    EXPECT_TRUE(Frv->RefreshFolderChanges(Folder()));
}

TEST_F(FolderListingTest, SwapFileIsMadeEmptyOnceTheFolderHasCells) {
    List();
    EXPECT_FALSE(Frv->ThumbStore().SwapOpen()) << "\"..\" makes no cell";
    File("a.dwg", "x");
    ASSERT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    ASSERT_TRUE(Frv->ThumbStore().SwapOpen());
    EXPECT_EQ(fs::file_size(SwapFileName()), 0u);
    // Leftover bytes are put into the swap file so that the next listing has something to clear.
    qeltest::WriteFile(SwapFileName(), "old thumbnails");
    List();
    ASSERT_TRUE(Frv->ThumbStore().SwapOpen());
    EXPECT_EQ(fs::file_size(SwapFileName()), 0u) << "each listing starts it empty";
}

TEST_F(FolderListingTest, DescriptionColumnShowsTheFirstLineOfTheDescription) {
    File("a.dwg", "x");
    File("b.dwg", "x");
    // The description ends its lines with CR and LF; neither may show up in the column.
    Frv->Descriptions["a.dwg"] = "first line\r\nsecond line\r\n";
    List();
    EXPECT_EQ(Frv->OpenedStores, (std::vector<std::string>{Folder()}));
    EXPECT_EQ(Row("a.dwg")->text(DescriptionColumn).toStdString(), "first line");
    EXPECT_EQ(Row("b.dwg")->text(DescriptionColumn).toStdString(), "");
    EXPECT_EQ(Frv->ListView1->headerItem()->text(DescriptionColumn), "Description");
}

TEST_F(FolderListingTest, DrawingPropertiesFillTheDescriptionColumnWhenSwitchedOn) {
    struct Case {
        const char* Name;
        uint8_t Version;
        const char* Column;
    } cases[] = {
        {"new.dwg", 7, "summary of new.dwg"},       // 2004 and later: the summary section
        {"attr.dwg", 4, "attributes of attr.dwg"},  // 2000: the outside reader
        {"plain.dwg", 4, "from the store"},         // ...which failed: the description stays
        {"old.dwg", 2, "from the store"},           // older drawings have none
        {"unknown.dwg", 0, "from the store"},
    };
    for (const Case& c : cases) {
        File(c.Name, "x");
        Frv->DwgVersions[c.Name] = c.Version;
        Frv->Descriptions[c.Name] = "from the store";
    }
    File("note.txt", "x");
    Frv->Descriptions["note.txt"] = "from the store";
    // This option makes the listing probe drawings and prefer their own texts; a description from
    // the store remains where no text is obtained.
    Frv->PagesDlg->SetChecked("cbxDWGProp", true);
    List();
    for (const Case& c : cases) {
        EXPECT_EQ(Row(c.Name)->text(DescriptionColumn).toStdString(), c.Column) << c.Name;
        EXPECT_EQ(Record(c.Name)->DwgVersion, c.Version) << c.Name;
    }
    EXPECT_EQ(Row("note.txt")->text(DescriptionColumn).toStdString(), "from the store");
    // One read per drawing in the table is expected; note.txt and the up entry cause none.
    EXPECT_EQ(Frv->VersionReads.size(), std::size(cases)) << "only drawings are probed";
    Frv->PagesDlg->SetChecked("cbxDWGProp", false);
    Frv->VersionReads.clear();
    List();
    EXPECT_TRUE(Frv->VersionReads.empty());
    EXPECT_EQ(Row("new.dwg")->text(DescriptionColumn).toStdString(), "from the store");
}

TEST_F(FolderListingTest, ChangedDescriptionStoreRenewsEveryRow) {
    File("a.dwg", "x");
    File("b.txt", "x");
    List();
    Frv->Descriptions["a.dwg"] = "described later";
    Frv->Descriptions["b.txt"] = "also later";
    // Neither listed file changes. The new description file alone has to make the refresh return
    // false and both rows take up their new texts.
    File("QELFILES.XML", "<files/>");
    ASSERT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    EXPECT_EQ(Frv->OpenedStores.size(), 2u);
    EXPECT_EQ(Row("a.dwg")->text(DescriptionColumn).toStdString(), "described later");
    EXPECT_EQ(Row("b.txt")->text(DescriptionColumn).toStdString(), "also later");
}

TEST_F(FolderListingTest, ChangedFileKeepsItsRowWithFreshColumns) {
    File("a.dwg", "x", 500);
    Frv->Descriptions["a.dwg"] = "kept";
    List();
    QTreeWidgetItem* row = Row("a.dwg");
    File("a.dwg", "longer", 5);
    ASSERT_FALSE(Frv->RefreshFolderChanges(Folder()));
    Frv->LoadFolder(Folder());
    // The item itself must be the same, not merely a row with the same name: a changed file has
    // its columns refilled in place.
    EXPECT_EQ(Row("a.dwg"), row);
    EXPECT_EQ(row->text(1).toStdString(), FormatFileSize(6));
    EXPECT_EQ(row->text(DescriptionColumn).toStdString(), "kept");
    EXPECT_TRUE(Frv->Timer1->isActive()) << "every apply starts the ten-second timer";
    EXPECT_EQ(Frv->Timer1->interval(), 10000);
}

TEST_F(FolderListingTest, FolderChangeSavesTheFolderLeftAndFollowsTabsAndDrives) {
    fs::create_directory(Dir / "sub");
    Frv->FolderTabs().Add("sub", {(Dir / "sub").native(), 50});
    int subTab = Frv->TabSet1->count() - 1;
    Frv->GoToPath(Folder());
    // The first GoToPath leaves no described folder behind, so there is nothing to flush yet.
    EXPECT_TRUE(Frv->Flushed.empty()) << "nothing was described before";
    EXPECT_EQ(Frv->FolderTabs().Current(), -1);
    Frv->sg->setItem(0, 1, new QTableWidgetItem("old drawing"));
    QString caption = Frv->sg->item(0, 0)->text();
    Frv->GoToPath(Folder() + "sub/");
    // The recorded folder is the one being left, so its descriptions were flushed while they were
    // still the open ones.
    EXPECT_EQ(Frv->Flushed, (std::vector<std::string>{Folder()}));
    EXPECT_EQ(Frv->FolderTabs().Current(), subTab);
    EXPECT_EQ(Frv->TabSet1->currentIndex(), subTab);
    EXPECT_EQ(Frv->DriveBar().LastFolders()[PathMountPoint(Folder())], Folder() + "sub/");
    EXPECT_EQ(Frv->Panel3->text().toStdString(), "note of " + Folder() + "sub/");
    EXPECT_EQ(Frv->sg->item(0, 0)->text().trimmed(), caption.trimmed())
        << "the bottom panels keep their captions";
    EXPECT_EQ(Frv->sg->item(0, 1)->text(), "");
    // The tree telling of the folder already shown lists nothing again.
    size_t listed = Frv->OpenedStores.size();
    Frv->DirTree1Change(true);
    EXPECT_EQ(Frv->OpenedStores.size(), listed);
    Frv->DirTree1Change(false);
    // With false as the argument the same folder is listed again, which opens its description
    // store once more.
    EXPECT_EQ(Frv->OpenedStores.size(), listed + 1);
}

TEST_F(FolderListingTest, GrabListedFolder) {
    for (const char* n : {"a.dwg", "b.dxf", "c.png", "d.txt"}) File(n, std::string(700, 'x'));
    fs::create_directory(Dir / "sub");
    Frv->resize(1000, 700);
    Frv->show();
    SortBy(MainAction::Sbname);
    List();
    // QEL_RENDER_OUT names the folder that receives the picture; when it is unset the picture goes
    // to the test's own root folder.
    const char* out = std::getenv("QEL_RENDER_OUT");
    fs::path folder = out ? fs::path(out) : Root;
    fs::create_directories(folder);
    EXPECT_TRUE(
        Frv->grab().save(QString::fromStdString((folder / "qeldesk-listing.png").string())));
}

}  // namespace
