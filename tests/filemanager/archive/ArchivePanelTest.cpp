// The archive tab and "Pack files" in a main window: packing the selection and reading the
// archive back into rows, the packer chosen by extension, deleting entries, hostile entries
// refused when extracting, drags out that leave nothing behind, and pictures of both.
#include <gtest/gtest.h>

#include <zlib.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

#include "ArchiveFixtures.h"
#include "WindowFixture.h"
#include "filemanager/archive/ArchiveModule.h"
#include "filemanager/archive/ArchivePanel.h"
#include "filemanager/archive/PackDialog.h"
#include "filemanager/window/DriveBar.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace {

namespace fs = std::filesystem;
using qeldesk::TArchivePanel;

// The fixture runs each test in a real window with its archive panel attached. Dialogs are
// answered by code, and messages the window shows are collected in Shown, which tests clear when
// they need to count afresh.
class ArchivePanelTest : public qeltest::WindowTest {
protected:
    // The panel is registered before the window is made, because the window gets its archive side
    // while it is built; the cast then checks that it really is this panel.
    void SetUp() override {
        WindowTest::SetUp();
        qeldesk::RegisterArchivePanel();
        Make();
        Panel = dynamic_cast<TArchivePanel*>(Frv->Archive());
        ASSERT_NE(Panel, nullptr);
    }
    void TearDown() override {
        WindowTest::TearDown();
        // The maker is set through a free function and outlives the window, so it is cleared here
        // to keep later tests from getting an archive panel they did not ask for.
        qeldesk::SetArchivePortMaker({});
    }
    // Packs the whole selection of the listed folder with the dialog answered by `answer`.
    void PackSelection(const std::function<void(qeldesk::TfrmPack&)>& answer) {
        Frv->ListView1->selectAll();
        // The runner stands in for showing the dialog: it lets the test fill in the fields,
        // presses OK and reports acceptance, so nothing waits for a user. The reference cast
        // throws if some other dialog turns up.
        auto previous = platform::SetDialogRunner([&](QDialog& dialog) {
            auto& pack = dynamic_cast<qeldesk::TfrmPack&>(dialog);
            answer(pack);
            pack.OKBtnClick();
            return int32_t(QDialog::Accepted);
        });
        Panel->btnzipClick();
        // The old runner must come back before this method returns, because the lambda holds
        // references to its locals and its argument.
        platform::SetDialogRunner(previous);
    }
    // The texts come in the order shown, so a test that compares them sorts the list first or
    // relies on the order in the archive.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (int i = 0; i < Frv->ListView2->topLevelItemCount(); ++i)
            out.push_back(Frv->ListView2->topLevelItem(i)->text(column).toStdString());
        return out;
    }
    TArchivePanel* Panel = nullptr;
};

// The list shows a checksum as eight upper-case hex digits with leading zeros; the ninth byte of
// the buffer is the terminator.
std::string CrcText(const std::string& data) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08X",
                  unsigned(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                                 uInt(data.size()))));
    return text;
}

TEST_F(ArchivePanelTest, PackedSelectionReadsBackIntoRowsForEachPacker) {
    const struct {
        const char* Packer;  // a packer of the dialog, or empty to type the path
        const char* Typed;
        const char* File;
    } cases[] = {{"ZIP", "", "w.ZIP"}, {"GZ", "", "w.GZ"}, {"", "w.tar", "w.tar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Each round starts from an empty folder, otherwise the archive of the round before would
        // be selected and packed too.
        fs::remove_all(Dir);
        File("plan.dwg", std::string(2000, 'd'));
        File("sub/notes.txt", "some notes");
        List();
        PackSelection([&](qeldesk::TfrmPack& pack) {
            // With this box on, the target would be a self-extracting .exe instead of a plain
            // archive.
            pack.cbxSfx->setChecked(false);
            if (*c.Packer) {
                for (int i = 0; i < 6; ++i)
                    if (std::string(qeldesk::TfrmPack::kPackers[i]) == c.Packer) pack.SetPacker(i);
                // Recompute brings the proposed path in line with the chosen packer, which is why
                // the expected file is "w.ZIP" or "w.GZ" without any typing.
                pack.Recompute();
            } else {
                // Here the packer follows from the typed extension alone.
                pack.cbxzipfile->setEditText(QString::fromStdString((Dir / c.Typed).string()));
            }
        });
        ASSERT_TRUE(fs::exists(Dir / c.File)) << Shown.size();
        ASSERT_TRUE(Panel->OpenArchive((Dir / c.File).string()));
        // Sorting by name puts the notes at row 0 and the plan at row 1; the column checks below
        // depend on that.
        Frv->ListView2->sortItems(TArchivePanel::colName, Qt::AscendingOrder);
        EXPECT_EQ(Column(TArchivePanel::colName),
                  (std::vector<std::string>{"notes.txt", "plan.dwg"}));
        EXPECT_EQ(Column(TArchivePanel::colFolder), (std::vector<std::string>{"sub/", ""}));
        EXPECT_EQ(Column(TArchivePanel::colSize), (std::vector<std::string>{"10", "2000"}));
        EXPECT_EQ(
            Column(TArchivePanel::colCrc),
            (std::vector<std::string>{CrcText("some notes"), CrcText(std::string(2000, 'd'))}));
        const QDateTime written =
            QFileInfo(QString::fromStdString((Dir / "plan.dwg").string())).lastModified();
        // The text has 14 characters: nine for the date and the blank after it, then five for
        // hours and minutes. Cutting at 9 therefore leaves the time, read from row 1, the plan.
        EXPECT_EQ(Column(TArchivePanel::colDate)[1].substr(9),
                  written.toString("hh:mm").toStdString());
        EXPECT_EQ(Column(TArchivePanel::colDate)[1].size(), 14u);
    }
}

TEST_F(ArchivePanelTest, TargetsWithoutPackerAreRefusedAndWriteNothing) {
    File("plan.dwg");
    List();
    for (const char* target : {"w.RAR", "w.cab", "w.lzh"}) {
        Shown.clear();
        PackSelection([&](qeldesk::TfrmPack& pack) {
            pack.cbxzipfile->setEditText(QString::fromStdString((Dir / target).string()));
        });
        // Exactly one message appears and no file is made: these kinds can be read, but nothing
        // here writes them, and no other format is put in their place.
        EXPECT_EQ(Shown, std::vector<std::string>{qeldesk::kNoCompression}) << target;
        EXPECT_FALSE(fs::exists(Dir / target));
    }
}

TEST_F(ArchivePanelTest, ArchiveExtensionsOfThreeCharactersOrMoreOpenTheTab) {
    // Both files hold good ZIP data, so only the length of the extension decides, counted with its
    // dot: ".zi" has three characters and opens, ".z" has two and does not.
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "a.zi", {{"inside.txt", "x", ""}}));
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "b.z", {{"inside.txt", "x", ""}}));
    File("c.zip", "PK\3\4 not really");
    List();
    Select("a.zi");
    EXPECT_TRUE(Frv->TryOpenArchive());
    EXPECT_EQ(Column(TArchivePanel::colName), std::vector<std::string>{"inside.txt"});
    EXPECT_TRUE(Frv->bpage->isTabVisible(Frv->bpage->indexOf(Frv->ListView2)));
    Select("b.z");
    EXPECT_FALSE(Frv->TryOpenArchive());
    // A damaged archive is named, and its list stays empty.
    Select("c.zip");
    Shown.clear();
    // The result is true although nothing could be read: it says that the file was taken as an
    // archive, not that opening it succeeded.
    EXPECT_TRUE(Frv->TryOpenArchive());
    EXPECT_EQ(Shown,
              std::vector<std::string>{"Error in packed file " + (Dir / "c.zip").string() + "!"});
    EXPECT_EQ(Frv->ListView2->topLevelItemCount(), 0);
}

TEST_F(ArchivePanelTest, DeletingTheOnlyEntryRemovesTheArchive) {
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "one.zip", {{"only.txt", "x", ""}}));
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "two.zip", {{"a.txt", "a", ""}, {"b.txt", "b", ""}}));
    std::vector<std::string> texts;
    // One answerer says yes to each dialog and notes its text, so the order of question and report
    // can be checked at the end.
    platform::TScopedDialogAnswerer yes([&](const platform::TDialogRequest& r) {
        texts.push_back(r.Text);
        return platform::TDialogAnswer{platform::mrYes, {}};
    });
    qeldesk::TdtZip& module = Panel->Module();
    module.FArchive = (Dir / "two.zip").string();
    int32_t deleted = 0;
    // The return value tells whether the archive itself is gone, not whether deleting worked; the
    // number of deleted entries comes through the second argument. Here one of two entries
    // remains, so the result is false with a count of 1.
    EXPECT_FALSE(module.DeleteSelectedEntries({"a.txt"}, &deleted));
    EXPECT_EQ(deleted, 1);
    module.FArchive = (Dir / "one.zip").string();
    EXPECT_TRUE(module.DeleteSelectedEntries({"only.txt"}, &deleted));
    EXPECT_FALSE(fs::exists(Dir / "one.zip"));
    EXPECT_EQ(texts, (std::vector<std::string>{"Delete selected file(s)?", "Deleted : 1 files",
                                               "Delete selected file(s)?", "Deleted : 1 files"}));
    texts.clear();
    // With nothing selected there is no question to confirm, only the one message, and the result
    // is false.
    EXPECT_FALSE(module.DeleteSelectedEntries({}, &deleted));
    EXPECT_EQ(texts, std::vector<std::string>{"No files selected to delete"});
}

// Packing a folder into an archive inside it, again and again, never packs the archive into
// itself; the second pack adds to the first.
TEST_F(ArchivePanelTest, AnArchiveInsideThePackedFolderIsNotPackedIntoItself) {
    File("plan.dwg", "drawing");
    // The module is driven through its fields, without the dialog: source folder, whole-folder
    // mode and target file are what Pack needs here.
    qeldesk::TdtZip& module = Panel->Module();
    module.FSourceDir = Dir.string();
    module.FPackFolder = true;
    module.FTargetFile = (Dir / "w.zip").string();
    ASSERT_TRUE(module.Pack());
    File("later.txt", "later");
    // By now w.zip lies in the folder being packed and has to be skipped. The plan is packed a
    // second time under the same name, so it is still listed once.
    ASSERT_TRUE(module.Pack());
    ASSERT_TRUE(Panel->OpenArchive(module.FTargetFile));
    Frv->ListView2->sortItems(TArchivePanel::colName, Qt::AscendingOrder);
    EXPECT_EQ(Column(TArchivePanel::colName), (std::vector<std::string>{"later.txt", "plan.dwg"}));
}

TEST_F(ArchivePanelTest, PackChoicesAndHistoryAreKeptInThePackSection) {
    qeldesk::TfrmPack& pack = Panel->PackDialog();
    pack.cbxSfx->setChecked(true);
    pack.SetPacker(4);
    for (const char* path : {"/tmp/a.ZIP", "/tmp/b.GZ"}) {
        pack.cbxzipfile->setEditText(path);
        // Pressing OK is what enters the path into the history; typing alone is not enough for it
        // to be kept.
        pack.OKBtnClick();
    }
    platform::TIniFile ini((Root / "kept.ini").string());
    pack.WriteSettings(ini);
    // A second dialog that has seen none of the choices reads them back, so the values can come
    // only from the settings. Packer 4 shows up again by its caption, "GZ".
    qeldesk::TfrmPack again;
    again.ReadSettings(ini);
    EXPECT_TRUE(again.cbxSfx->isChecked());
    EXPECT_EQ(again.PackerCaption(), "GZ");
    ASSERT_EQ(again.cbxzipfile->count(), 2);
    // The path confirmed last stands at the top of the history.
    EXPECT_EQ(again.cbxzipfile->itemText(0), "/tmp/b.GZ");
}

TEST_F(ArchivePanelTest, HistoryKeepsElevenPathsNewestFirst) {
    qeldesk::TfrmPack& pack = Panel->PackDialog();
    // Fifteen paths, a0 to a14, go into a history that holds eleven, so the four oldest, a0 to a3,
    // fall out.
    for (int i = 0; i < 15; ++i) {
        pack.cbxzipfile->setEditText(QString("/tmp/a%1.ZIP").arg(i));
        pack.OKBtnClick();
    }
    // Confirming the newest path again adds no second copy: the count stays at 11 and the oldest
    // kept path, a4, is not pushed out.
    pack.cbxzipfile->setEditText("/tmp/a14.ZIP");
    pack.OKBtnClick();
    ASSERT_EQ(pack.cbxzipfile->count(), 11);
    EXPECT_EQ(pack.cbxzipfile->itemText(0), "/tmp/a14.ZIP");
    EXPECT_EQ(pack.cbxzipfile->itemText(10), "/tmp/a4.ZIP");
}

TEST_F(ArchivePanelTest, ProposedArchivesAreNamedAfterTheirFolder) {
    // The root folder has no name to borrow, so it gets "/root". Any other archive is proposed
    // inside its folder under the folder's own name, and a trailing slash does not lead to an
    // empty name.
    EXPECT_EQ(qeldesk::ProposedArchivePath("/"), "/root");
    EXPECT_EQ(qeldesk::ProposedArchivePath("/home/u/proj/"), "/home/u/proj/proj");
    qeldesk::TfrmPack& pack = Panel->PackDialog();
    pack.cbxSfx->setChecked(false);
    pack.SetPacker(0);
    // The proposal has no extension; the dialog adds the one of the chosen packer, here ".ZIP".
    pack.SetArchivePath(qeldesk::ProposedArchivePath("/"));
    EXPECT_EQ(pack.ArchivePath(), "/root.ZIP");
    pack.cbxSfx->setChecked(true);
    // Recompute swaps the extension for ".exe" rather than adding to it, so the path does not
    // become "/root.ZIP.exe".
    pack.Recompute();
    EXPECT_EQ(pack.ArchivePath(), "/root.exe");
    EXPECT_TRUE(pack.cbxMf->isEnabled());
}

// Entries leading outside, absolute ones and links are named to the user and never written;
// the good entry arrives.
TEST_F(ArchivePanelTest, CopyingHostileEntriesOutWritesOnlyBelowTheTarget) {
    const fs::path target = Dir / "target";
    fs::create_directories(target);
    // Each bad name would land where the test can look: "../x" beside the target in Dir, and the
    // absolute one in Root.
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "evil.zip", {{"../x", "escaped", ""},
                                                        {(Root / "abs.txt").string(), "abs", ""},
                                                        {"link", "", Root.string()},
                                                        {"ok.txt", "fine", ""}}));
    ASSERT_TRUE(Panel->OpenArchive((Dir / "evil.zip").string()));
    Frv->ListView2->selectAll();
    std::vector<std::string> texts;
    platform::TScopedDialogAnswerer answer([&](const platform::TDialogRequest& r) {
        texts.push_back(r.Text);
        // The answer carries the target folder as the dialog's text, as if the user had typed it
        // and pressed OK.
        return platform::TDialogAnswer{platform::IDOK, target.string()};
    });
    Panel->CopyEntries(false);
    EXPECT_EQ(qeltest::FilesBelow(target), std::vector<std::string>{"ok.txt"});
    EXPECT_FALSE(fs::exists(Dir / "x"));
    EXPECT_FALSE(fs::exists(Root / "abs.txt"));
    ASSERT_EQ(texts.size(), 2u);
    // The question counts all selected rows, refused ones included; the refusals follow in a
    // second dialog after the copying.
    EXPECT_EQ(texts[0], "Unpack selected (4) file(s) to:");
    for (const char* name : {"../x", "abs.txt", "link"})
        EXPECT_NE(texts[1].find(name), std::string::npos) << name;
}

TEST_F(ArchivePanelTest, ADragOutTheTargetRefusesLeavesNothingInTheWorkFolder) {
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "a.zip", {{"sub/a.txt", "a", ""}, {"b.txt", "b", ""}}));
    ASSERT_TRUE(Panel->OpenArchive((Dir / "a.zip").string()));
    Frv->ListView2->selectAll();
    std::vector<std::string> offered;
    // The runner replaces the real drag, which would wait for a mouse. It checks that the offered
    // files exist while the drag is under way and then answers as a target that refuses them.
    Panel->DragRunner = [&](QDrag& drag) {
        for (const QUrl& url : drag.mimeData()->urls()) {
            offered.push_back(url.toLocalFile().toStdString());
            EXPECT_TRUE(fs::exists(offered.back()));
        }
        return Qt::IgnoreAction;
    };
    Panel->StartDragOut();
    EXPECT_EQ(offered.size(), 2u);
    const std::string work = Panel->Module().GetWorkFolder();
    // A search from the end limited to position 0 tests whether the path starts with the work
    // folder.
    for (const std::string& path : offered) EXPECT_EQ(path.rfind(work, 0), 0u) << path;
    // After the refusal the extracted copies are gone from the work folder, while the archive they
    // came from stays.
    EXPECT_TRUE(qeltest::FilesBelow(work).empty());
    EXPECT_TRUE(fs::exists(Dir / "a.zip"));
    // Nothing outside the work folder is ever removed through it.
    EXPECT_FALSE(Panel->Module().RemoveFromWork((Dir / "a.zip").string()));
    // This path begins with the work folder as text but leads out of it through "..", so comparing
    // the start of the string would not be enough to keep the removal inside.
    EXPECT_FALSE(Panel->Module().RemoveFromWork(work + "/../" + fs::path(Dir).filename().string()));
    EXPECT_TRUE(fs::exists(Dir / "a.zip"));
}

TEST_F(ArchivePanelTest, SelfExtractingPackagesNeedTheirStubs) {
    File("plan.dwg");
    List();
    PackSelection([&](qeldesk::TfrmPack& pack) {
        pack.cbxSfx->setChecked(true);
        pack.Recompute();
    });
    // Without the stub the package cannot be started, so the user gets one message and no
    // half-made .exe appears in the folder.
    EXPECT_EQ(Shown, std::vector<std::string>{"Can't find the file qelpack.stb in QEL directory"});
    EXPECT_FALSE(fs::exists(Dir / "w.exe"));
}

TEST_F(ArchivePanelTest, ColumnsSortByTheirKindAndReverseOnASecondClick) {
    // The sizes are chosen to tell numbers from text: 9, 20, 100 is the order by value, while as
    // text "100" would come first and "9" last.
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "a.zip", {{"b.txt", std::string(100, 'b'), ""},
                                                     {"A.txt", std::string(9, 'a'), ""},
                                                     {"x/c.txt", std::string(20, 'c'), ""}}));
    ASSERT_TRUE(Panel->OpenArchive((Dir / "a.zip").string()));
    Panel->ColumnClick(TArchivePanel::colName);
    EXPECT_EQ(Column(TArchivePanel::colName),
              (std::vector<std::string>{"A.txt", "b.txt", "c.txt"}));
    // A click on another column begins in ascending order; only a second click on the same column
    // turns it round.
    Panel->ColumnClick(TArchivePanel::colSize);
    EXPECT_EQ(Column(TArchivePanel::colSize), (std::vector<std::string>{"9", "20", "100"}));
    Panel->ColumnClick(TArchivePanel::colSize);
    EXPECT_EQ(Column(TArchivePanel::colSize), (std::vector<std::string>{"100", "20", "9"}));
}

TEST_F(ArchivePanelTest, DroppedFilesAreAddedToTheOpenArchive) {
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "a.zip", {{"old.txt", "old", ""}}));
    File("in/new.dwg", "new drawing");
    File("in/deep/more.txt", "more");
    ASSERT_TRUE(Panel->OpenArchive((Dir / "a.zip").string()));
    // A dropped file goes to the top of the archive, and a dropped folder keeps its own name but
    // not the path above it: "in/deep/more.txt" is stored as "deep/more.txt". The rows are read
    // afterwards without opening the archive again, so dropping also refreshes the list.
    Panel->DropFiles({(Dir / "in" / "new.dwg").string(), (Dir / "in" / "deep").string()});
    Frv->ListView2->sortItems(TArchivePanel::colName, Qt::AscendingOrder);
    EXPECT_EQ(Column(TArchivePanel::colName),
              (std::vector<std::string>{"more.txt", "new.dwg", "old.txt"}));
    EXPECT_EQ(Column(TArchivePanel::colFolder), (std::vector<std::string>{"deep/", "", ""}));
}

// Part sizes that cannot hold the heads of a split package are refused with a message before
// anything is written; a size that can makes the package and its parts.
TEST_F(ArchivePanelTest, SplitPackagesRefuseTooSmallPartsBeforeWriting) {
    const fs::path program = Root / "program";
    // The stubs are plain filler: the test looks at sizes and files and never runs the package.
    qeltest::WriteFile(program / "qelpack.stb", std::string(3000, 's'));
    qeltest::WriteFile(program / "split.stb", std::string(2000, 'j'));
    // Bytes that do not pack smaller, so that the package needs parts.
    std::string noise(300000, '\0');
    // A fixed seed gives the same noise on each run. The unsigned product wraps round at 32 bits
    // by definition, and bits 16 to 23 are taken because the lowest bits of such a generator
    // repeat after a few steps.
    uint32_t seed = 7;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    File("src/big.bin", noise);
    File("src/small.txt", "small");
    // This is a module of its own, apart from the panel's, because it has to be given the program
    // folder that holds the stubs.
    qeldesk::TdtZip module(Frv.get(), program.string());
    module.FSourceDir = (Dir / "src").string();
    module.FPackFolder = true;
    module.FMultiPart = true;
    module.FTargetFile = (Dir / "pkg.exe").string();
    // The sizes are in kilobytes. Besides small positive values the list holds zero and a negative
    // one, and each has to end in a single message.
    for (int32_t kb : {0, 1, 4, -3}) {
        Shown.clear();
        module.FPartSize = kb;
        EXPECT_FALSE(module.MakeSelfExtractor()) << kb;
        ASSERT_EQ(Shown.size(), 1u) << kb;
        EXPECT_EQ(Shown[0].rfind("The part size is too small", 0), 0u) << Shown[0];
        // The folder still holds just the two source files, so the size is checked before the
        // package or any part is created.
        EXPECT_EQ(qeltest::FilesBelow(Dir),
                  (std::vector<std::string>{"src/big.bin", "src/small.txt"}));
    }
    module.FPartSize = 100;
    EXPECT_TRUE(module.MakeSelfExtractor());
    // A full part is exactly 100 * 1024 = 102400 bytes. The noise alone is 300000 bytes, so the
    // rest has to go on into "pkg.01" and beyond.
    EXPECT_EQ(fs::file_size(Dir / "pkg.exe"), 102400u);
    EXPECT_TRUE(fs::exists(Dir / "pkg.01"));
    // The temporary ZIP went with the package made.
    EXPECT_TRUE(qeltest::FilesBelow(module.GetWorkFolder()).empty());
}

TEST_F(ArchivePanelTest, TheWorkFolderGoesWithTheWindow) {
    // The path is copied while the window lives; after the reset neither the panel nor its module
    // may be touched.
    const std::string work = Panel->Module().GetWorkFolder();
    ASSERT_FALSE(work.empty());
    // The file left behind lies in a subfolder, so removing the work folder has to clear its whole
    // content first.
    qeltest::WriteFile(fs::path(work) / "sub" / "left.txt", "x");
    Frv.reset();
    EXPECT_FALSE(fs::exists(work));
}

// The window's shell verb as the test sees it.
class OpeningWindow : public qeldesk::Tfrv {
public:
    // Instead of starting a program the window notes the request. The file is read at once,
    // because the work folder does not outlive the window.
    void ShellOpen(const std::string& path, const std::string& verb) override {
        Opened.push_back({path, qeltest::ReadFile(path), verb});
    }
    struct TOpened {
        std::string Path, Bytes, Verb;
    };
    std::vector<TOpened> Opened;
};

// Enter runs the entry: extracted into the work folder and opened with the desktop's default
// program; Ctrl+A and Ctrl+R select all rows and invert the selection.
TEST_F(ArchivePanelTest, KeysRunSelectAllAndInvertTheSelection) {
    auto* window = Make<OpeningWindow>();
    // Making this window puts it in the place of the one from SetUp, so the panel pointer has to
    // be fetched anew.
    Panel = dynamic_cast<TArchivePanel*>(window->Archive());
    ASSERT_NE(Panel, nullptr);
    ASSERT_TRUE(qeltest::MakeArchive(
        Dir / "a.zip", {{"sub/plan.txt", "the plan", ""}, {"other.txt", "other", ""}}));
    ASSERT_TRUE(Panel->OpenArchive((Dir / "a.zip").string()));
    QTreeWidget* list = window->ListView2;
    // The list acts when a key is let go, so the test sends releases and no presses.
    QTest::keyRelease(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 2);
    QTest::keyRelease(list, Qt::Key_R, Qt::ControlModifier);
    // Inverting a full selection leaves nothing selected, which also clears the way for choosing a
    // single row.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    list->topLevelItem(0)->setSelected(true);
    QTest::keyRelease(list, Qt::Key_Return);
    ASSERT_EQ(window->Opened.size(), 1u);
    const std::string work = Panel->Module().GetWorkFolder();
    // The entry keeps its folder below the work folder, so entries of the same name from different
    // folders would not overwrite each other there.
    EXPECT_EQ(window->Opened[0].Path, work + "/sub/plan.txt");
    EXPECT_EQ(window->Opened[0].Bytes, "the plan");
    EXPECT_EQ(window->Opened[0].Verb, "");
}

TEST_F(ArchivePanelTest, GrabArchiveTabAndPackDialog) {
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "a.zip", {{"plan.dwg", std::string(5000, 'p'), ""},
                                                     {"sub/notes.txt", "notes", ""},
                                                     {"sub/picture.png", "png", ""}}));
    List();
    Select("a.zip");
    Show();
    ASSERT_TRUE(Frv->TryOpenArchive());
    // The pictures are for people to look at: the test checks that they could be saved, not what
    // they show.
    const fs::path folder = PictureFolder();
    EXPECT_TRUE(
        Frv->grab().save(QString::fromStdString((folder / "qeldesk-archive-tab.png").string())));
    qeldesk::TfrmPack& pack = Panel->PackDialog();
    // The dialog is shown directly and not through the pack button, so its label and path are
    // filled in by hand.
    pack.Label1->setText("Pack 3 to the archive");
    pack.SetArchivePath((Dir / "w").string());
    pack.show();
    // The grab waits until the window system has really shown the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pack));
    EXPECT_TRUE(
        pack.grab().save(QString::fromStdString((folder / "qeldesk-pack-files.png").string())));
    pack.hide();
}

}  // namespace

TEST_F(ArchivePanelTest, TheToolButtonAndTheMenuOpenThePackDialog) {
    File("a.txt", "x");
    List();
    Frv->ListView1->selectAll();
    int shown = 0;
    // The runner only counts the pack dialogs and answers Rejected, so both ways in can be tried
    // without packing anything. A failed cast adds 0.
    auto previous = platform::SetDialogRunner([&](QDialog& dialog) {
        shown += dynamic_cast<qeldesk::TfrmPack*>(&dialog) != nullptr;
        return int32_t(QDialog::Rejected);
    });
    // The tool button and the menu entry are separate actions; each has to bring up the dialog
    // once, which makes two.
    for (auto action : {qeldesk::MainAction::btnzip, qeldesk::MainAction::Pack1})
        Frv->Action(action)->trigger();
    platform::SetDialogRunner(previous);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Frv->ToolBar1->actions().contains(Frv->Action(qeldesk::MainAction::btnzip)));
}

TEST_F(ArchivePanelTest, EnteringTheArchiveListShowsItsFolderOnTheDriveBar) {
    ASSERT_TRUE(qeltest::MakeArchive(Dir / "a.zip", {{"inside.txt", "x", ""}}));
    List();
    Select("a.zip");
    ASSERT_TRUE(Frv->TryOpenArchive());
    // A hidden widget cannot hold the keyboard focus, so the window is shown before the list is
    // given it.
    Show();
    // The folders noted so far are cleared, so the one found at the end can come only from
    // entering the list.
    Frv->DriveBar().LastFolders().clear();
    Frv->ListView2->setFocus();
    // Focus changes may still wait in the event queue; this delivers them before the checks.
    QApplication::processEvents();
    ASSERT_TRUE(Frv->ListView2->hasFocus());
    EXPECT_TRUE(Frv->ArchivePaneActive());
    const auto& last = Frv->DriveBar().LastFolders();
    ASSERT_EQ(last.size(), 1u);
    // What is noted is the folder the window is in, not the path of the archive.
    EXPECT_EQ(last.begin()->second, Frv->CurrentFolder());
}
