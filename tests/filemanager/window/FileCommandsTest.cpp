/*
 * Runs the file manager's copy, move, rename, delete, clipboard, drop and folder commands on real
 * files and compares what is left on the disk with what was expected. Dir is the folder the window
 * shows and Out is the other one. A typical test writes files, opens the window, selects rows by
 * name, prepares the answer to the target dialog and then calls a command. The prepared answer
 * hangs on the window's own dialog, so it has to be set after the window is opened and again for
 * each new window. Questions and messages are answered by scoped answerers, many of which also
 * collect the texts in Shown.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "WindowFixture.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/window/CopyDialog.h"
#include "filemanager/window/FileCommands.h"
#include "filemanager/window/FileOperation.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/OptionsDialog.h"

using namespace qeldesk;
using namespace qeltest;
namespace fs = std::filesystem;

namespace {

// A window whose network test and refresh steps the test decides.
class TestWindow : public Tfrv {
public:
    bool Network = false;
    std::vector<std::string> Failing;  // refresh steps that raise
    std::vector<std::vector<std::string>> PropertiesAsked;
    bool PropertiesAnswer = false;

    // One flag answers for every folder; the path is not looked at.
    bool IsNetworkFolder(const std::string&) override { return Network; }
    // Fail comes first, so a step named in Failing raises before the real refresh has done
    // anything. With no name listed the window refreshes as usual.
    void RefreshFilePanel(bool purge) override {
        Fail("file panel");
        Tfrv::RefreshFilePanel(purge);
    }
    void RefreshSecondPanel() override {
        Fail("second panel");
        Tfrv::RefreshSecondPanel();
    }
    void RefreshTree() override {
        Fail("tree");
        Tfrv::RefreshTree();
    }
    void PurgeMissingEntries(const std::string& folder, const TFileListing& files) override {
        Fail("purge");
        Tfrv::PurgeMissingEntries(folder, files);
    }
    // Replaces the request to the desktop: the paths are kept for the test, and PropertiesAnswer
    // decides whether the window believes that somebody answered.
    bool ShowItemProperties(const std::vector<std::string>& paths) override {
        PropertiesAsked.push_back(paths);
        return PropertiesAnswer;
    }

private:
    // Steps are matched by their exact text. A name in Failing that no override passes here has no
    // effect.
    void Fail(const std::string& step) {
        if (std::find(Failing.begin(), Failing.end(), step) != Failing.end())
            throw std::runtime_error(step);
    }
};

// Adds the second folder, the prepared dialog answer and the selection by name to the window
// fixture.
class FileCommandsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Out = Root / "out";
        fs::create_directories(Out);
    }
    // The window belongs to Frv, so the returned pointer is good only until Frv is reset. It is
    // needed just for the switches that TestWindow adds.
    TestWindow* Open() {
        TestWindow* w = Make<TestWindow>();
        Show();
        List();
        return w;
    }
    // Answers the copy dialog with target, or cancels it when target is null; remembers what
    // the dialog was shown with.
    void AnswerDialog(const char* answer, bool withDescription = false) {
        // The text is copied because the hook runs later, when the command opens the dialog.
        // Callers pass c_str() of temporaries that are gone by then.
        const bool cancel = !answer;
        std::string target = answer ? answer : "";
        // The hook stays until it is replaced, so one call can serve several commands in a row.
        Frv->FileCommands().TargetDialog().OnExecute = [this, cancel, target,
                                                        withDescription](TfdlgCopy& d) {
            // Label and proposal are read before the target is overwritten, and in the cancelled
            // case too.
            ShownLabel = d.Label1->text().toStdString();
            ShownTarget = d.TargetText().toStdString();
            if (cancel) return int(QDialog::Rejected);
            d.SetTargetText(target);
            d.CheckBox1->setChecked(withDescription);
            // Goes through the dialog's own OK handling, which splits the target into folder and
            // mask and enters it into the list. Returning Accepted alone would skip that.
            d.OKBtnClick();
            return int(QDialog::Accepted);
        };
    }
    // The row of the file of that name, by its bytes.
    QTreeWidgetItem* FileRow(const std::string& name) const {
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = Frv->ListView1->topLevelItem(i);
            // A row without a record is passed over. Comparing the record's name and not the row's
            // text also finds names that are not valid UTF-8.
            if (TFileObject* r = Frv->RecordOfItem(item); r && r->Name == name) return item;
        }
        return nullptr;
    }
    // The list must not be empty, since its first name becomes the current row. A missing name
    // ends only this helper and not the test, because ASSERT returns from the function it stands
    // in.
    void SelectNames(const std::vector<std::string>& names) {
        Frv->ListView1->clearSelection();
        for (const std::string& n : names) {
            ASSERT_NE(FileRow(n), nullptr) << n;
            FileRow(n)->setSelected(true);
        }
        // NoUpdate moves the current row without touching the selection; the default would reduce
        // several selected rows to one.
        Frv->ListView1->setCurrentItem(FileRow(names.front()), 0, QItemSelectionModel::NoUpdate);
        // The commands take their files from the pane that has the focus, so a selection alone is
        // not enough.
        FocusPane(Frv->ListView1);
    }
    // Sorted because a directory is read in no fixed order. The order is by bytes, capitals first,
    // so README stands before plan.dwg in the expected lists.
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A fresh folder holding plan.dwg and README, an empty other folder, and a window on them.
    void OpenPlanAndReadme() {
        // Emptying both folders lets a test loop over cases without files of one case showing up
        // in the next.
        fs::remove_all(Dir);
        fs::remove_all(Out);
        fs::create_directories(Out);
        File("plan.dwg", "plan");
        File("README", "readme");
        Open();
    }

    fs::path Out;
    // What the last prepared dialog showed; each new run overwrites it.
    std::string ShownLabel, ShownTarget;
};

// InOut has to match the other folder completely, while the names in InDir only have to exist in
// the folder shown.
struct CopyCase {
    const char* Label;
    std::vector<std::string> Selected;
    std::string Target;  // "<out>" stands for the other folder
    std::vector<std::string> InOut, InDir;
};

TEST_F(FileCommandsTest, CopyTurnsEachNameIntoItsTargetByTheMask) {
    const CopyCase cases[] = {
        {"several, *.*", {"plan.dwg", "README"}, "<out>*.*", {"README", "plan.dwg"}, {}},
        {"several, *.bak", {"plan.dwg", "README"}, "<out>*.bak", {"README", "plan.bak"}, {}},
        {"one, exact path", {"plan.dwg"}, "<out>exact.dwg", {"exact.dwg"}, {}},
        {"one, into this folder", {"plan.dwg"}, "new*", {}, {"newplan.dwg"}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.Label);
        OpenPlanAndReadme();
        SelectNames(c.Selected);
        // Cuts the five characters of "<out>" and puts the real folder in front: "<out>*.bak"
        // becomes Out, a slash and "*.bak". A target without the mark, such as "new*", is passed
        // on bare and so lands in the folder shown.
        std::string target =
            c.Target.rfind("<out>", 0) == 0 ? Out.native() + "/" + c.Target.substr(5) : c.Target;
        AnswerDialog(target.c_str());
        Frv->btnCopyClick();
        // README has no extension for "*.bak" to replace and keeps its name, while plan.dwg
        // becomes plan.bak.
        EXPECT_EQ(Names(Out), c.InOut);
        for (const std::string& made : c.InDir) EXPECT_TRUE(fs::exists(Dir / made)) << made;
        EXPECT_EQ(ReadFile(Dir / "plan.dwg"), "plan");
        // Closes the window before the next case removes the folders it shows.
        Frv.reset();
    }
}

TEST_F(FileCommandsTest, TheDialogProposesTheTargetAndKeepsElevenDistinctEntries) {
    File("plan.dwg");
    File("b.dwg");
    Open();
    SelectNames({"plan.dwg"});
    // Cancelled both times, so only the proposals are tested: the full path for one file, "*.*"
    // and a count for several.
    AnswerDialog(nullptr);
    Frv->btnCopyClick();
    EXPECT_EQ(ShownLabel, "Copy \"" + Folder() + "plan.dwg\" to");
    EXPECT_EQ(ShownTarget, Folder() + "plan.dwg");
    SelectNames({"plan.dwg", "b.dwg"});
    Frv->btnCopyClick();
    EXPECT_EQ(ShownLabel, "Copy 2 files to Directory:");
    EXPECT_EQ(ShownTarget, "*.*");

    TfdlgCopy& d = Frv->FileCommands().TargetDialog();
    // Fourteen different targets for a list of eleven, newest first. t13 ends up at index 0 and t3
    // at index 10, while t0 to t2 drop out.
    for (int i = 0; i < 14; ++i) {
        d.SetTargetText(Out.native() + "/t" + std::to_string(i) + "/*.*");
        d.OKBtnClick();
    }
    d.SetTargetText(Out.native() + "/t13/*.*");  // chosen again: not added twice
    d.OKBtnClick();
    ASSERT_EQ(d.hcmb->count(), TfdlgCopy::MaxTargets);
    EXPECT_EQ(d.hcmb->itemText(0).toStdString(), Out.native() + "/t13/*.*");
    EXPECT_EQ(d.hcmb->itemText(10).toStdString(), Out.native() + "/t3/*.*");
    // The accepted text is split at the last slash: the folder keeps its slash and the rest is the
    // mask.
    EXPECT_EQ(d.FTargetDir, Out.native() + "/t13/");
    EXPECT_EQ(d.FMask, "*.*");
    // The list and "With description" outlive the window.
    d.CheckBox1->setChecked(true);
    Frv.reset();
    // A new dialog has only the stored settings to go by, so finding the entries here shows that
    // they were saved.
    TfdlgCopy again;
    EXPECT_EQ(again.hcmb->count(), TfdlgCopy::MaxTargets);
    EXPECT_EQ(again.hcmb->itemText(0).toStdString(), Out.native() + "/t13/*.*");
    EXPECT_TRUE(again.CheckBox1->isChecked());
}

TEST_F(FileCommandsTest, MovingSeveralFilesAppliesTheMaskAndOneFileTakesTheName) {
    File("a.dwg", "a");
    File("b.dwg", "b");
    File("c.dwg", "c");
    Open();
    SelectNames({"a.dwg", "b.dwg"});
    AnswerDialog((Out.native() + "/*.bak").c_str());
    Frv->btnMoveClick();
    EXPECT_EQ(Names(Out), (std::vector<std::string>{"a.bak", "b.bak"}));
    // The moved files have left the list without a refresh by the test; the row ".." is part of
    // what Rows returns.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "c.dwg"}));
    SelectNames({"c.dwg"});
    // For one file a last part without wildcards is the new name, so c.dwg arrives as moved.dwg.
    AnswerDialog((Out.native() + "/moved.dwg").c_str());
    Frv->btnMoveClick();
    EXPECT_EQ(ReadFile(Out / "moved.dwg"), "c");
}

TEST_F(FileCommandsTest, CopyPassesDotDotOnWhileMoveDeleteAndRenameSkipIt) {
    File("a.dwg");
    Open();
    SelectNames({"..", "a.dwg"});
    AnswerDialog((Out.native() + "/*.*").c_str());
    // Answers a conflict during the copy or the move with Skip, so neither stops at a question.
    Frv->FileCommands().Operation().OnConflict = [](const TFileConflict&) {
        return TConflictAnswer{TConflictChoice::Skip, true};
    };
    Frv->btnCopyClick();
    // Looks at the list handed to the operation and not at the disk, because only there it shows
    // whether ".." was passed on.
    EXPECT_EQ(Frv->FileCommands().Operation().Source(),
              (std::vector<std::string>{Folder() + "..", Folder() + "a.dwg"}));
    Shown.clear();
    // Without this the move would meet the copy made above, and the Skip answer would leave a.dwg
    // where it is.
    fs::remove(Out / "a.dwg");

    SelectNames({"..", "a.dwg"});
    Frv->btnMoveClick();
    EXPECT_EQ(Frv->FileCommands().Operation().Source(),
              std::vector<std::string>{Folder() + "a.dwg"});
    EXPECT_TRUE(fs::exists(Out / "a.dwg"));

    File("b.dwg");
    // The file was written behind the window's back; without a refresh SelectNames would find no
    // row for it.
    Frv->RefreshFilePanel(false);
    SelectNames({"..", "b.dwg"});
    AnswerDialog("*.txt");
    Frv->btnRenameClick();
    EXPECT_EQ(Names(Dir), std::vector<std::string>{"b.txt"});

    SelectNames({"..", "b.txt"});
    Frv->tbDeleteClick();  // the question is answered with OK, which is no Yes
    // The list is filled although the deletion is not confirmed, so it can be checked without
    // losing the file.
    EXPECT_EQ(Frv->FileCommands().Operation().Source(),
              std::vector<std::string>{Folder() + "b.txt"});
}

TEST_F(FileCommandsTest, RenamingWithAMaskLosesNoFileAndReplacesOnlyWhenTold) {
    File("a.dwg", "a");
    File("b.dwg", "b");
    File("b.bak", "old b");
    Open();
    SelectNames({"a.dwg", "b.dwg"});
    // "*.*" gives a.dwg the name a.dwg again. Such a rename must neither ask about replacing the
    // file by itself nor remove it.
    AnswerDialog("*.*");
    Frv->btnRenameClick();
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"a.dwg", "b.bak", "b.dwg"}));
    EXPECT_TRUE(Shown.empty());  // nothing asked: every name stays itself

    SelectNames({"a.dwg", "b.dwg"});
    AnswerDialog("*.bak");
    {
        // Lives only in this block, so the answer Yes further down does not overlap with it.
        platform::TScopedDialogAnswerer no([this](const platform::TDialogRequest& r) {
            Shown.push_back(r.Text);
            return platform::TDialogAnswer{platform::mrNo, {}};
        });
        Frv->btnRenameClick();
    }
    // a.dwg becomes a.bak freely. The new name of b.dwg is taken, and after the No both b.dwg and
    // the old b.bak stay, with one question for the two files.
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"a.bak", "b.bak", "b.dwg"}));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Whould you like to replace the existing file " + Folder() + "b.bak");
    EXPECT_EQ(ReadFile(Dir / "b.bak"), "old b");

    Shown.clear();
    // The answer "*.bak" is still in place. Only b.dwg is left to rename, and this time the old
    // b.bak is given up.
    SelectNames({"b.dwg"});
    {
        platform::TScopedDialogAnswerer yes([this](const platform::TDialogRequest& r) {
            Shown.push_back(r.Text);
            return platform::TDialogAnswer{platform::mrYes, {}};
        });
        Frv->btnRenameClick();
    }
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"a.bak", "b.bak"}));
    EXPECT_EQ(ReadFile(Dir / "b.bak"), "b");
}

TEST_F(FileCommandsTest, ANameThatIsNotUtf8CopiesAndRenamesUnchanged) {
    // The bytes ff and fe cannot occur in UTF-8, so a trip through a converted text would change
    // them. The literal is split because the "a" after \xfe would otherwise be read as one more
    // hexadecimal digit.
    const std::string odd =
        "pl\xff\xfe"
        "an.dwg";
    File(odd, "odd");
    Open();
    SelectNames({odd});
    ASSERT_EQ(Frv->SelectedNames(), std::vector<std::string>{odd});
    AnswerDialog((Out.native() + "/*.*").c_str());
    Frv->btnCopyClick();
    EXPECT_EQ(Names(Out), std::vector<std::string>{odd});
    EXPECT_EQ(ReadFile(Out / odd), "odd");
    AnswerDialog("*.bak");
    Frv->btnRenameClick();
    // Only the extension changes; the odd bytes in front of it come through the mask as they were.
    EXPECT_EQ(Names(Dir), std::vector<std::string>{"pl\xff\xfe"
                                                   "an.bak"});
}

TEST_F(FileCommandsTest, DeletionsGoToTheTrashAndNetworkFoldersPassThroughBak) {
    File("a.dwg", "a");
    File("b.dwg", "b");
    TestWindow* w = Open();
    // The option is a check box on the options pages, found by its object name. Toggling it
    // directly lets both ways of deleting run in one window.
    auto* backup = Frv->PagesDlg->findChild<QCheckBox*>("cbxNetbk");
    ASSERT_NE(backup, nullptr);
    const fs::path trash = Root / "data" / "Trash" / "files";
    const fs::path bak = Frv->BackupFolder(Folder());
    // The backup folder repeats the whole path of the original under BAK: for a folder /t/dir it
    // is BAK/t/dir/ in the data folder. Equal file names from different folders thus stay apart.
    EXPECT_EQ(bak.native(), DataFolder() + "BAK" + Dir.native() + "/");
    auto yes = [this](const platform::TDialogRequest& r) {
        Shown.push_back(r.Text);
        return platform::TDialogAnswer{platform::mrYes, {}};
    };
    // Stays in force to the end of the test and answers Yes to both deletions.
    platform::TScopedDialogAnswerer answer(yes);

    // Remote, but the option is off: as on a local drive.
    w->Network = true;
    backup->setChecked(false);
    SelectNames({"a.dwg"});
    Frv->tbDeleteClick();
    // The wording tells the two ways apart: this question has the full path and names the trash,
    // the one for a network folder has the bare file name.
    EXPECT_EQ(Shown, std::vector<std::string>{"Move " + Folder() + "a.dwg to the trash?"});
    EXPECT_EQ(ReadFile(trash / "a.dwg"), "a");
    EXPECT_FALSE(fs::exists(bak));

    Shown.clear();
    backup->setChecked(true);
    SelectNames({"b.dwg"});
    Frv->tbDeleteClick();
    EXPECT_EQ(Shown, std::vector<std::string>{"Are you sure to delete b.dwg ?"});
    EXPECT_EQ(ReadFile(trash / "b.dwg"), "b");
    EXPECT_FALSE(fs::exists(Dir / "b.dwg"));
    EXPECT_FALSE(fs::exists(bak));  // emptied and gone
    // The desktop's trash keeps a .trashinfo record beside the file, which is needed to restore
    // it. It must bear the name from the original folder even though the file came by way of BAK.
    EXPECT_TRUE(fs::exists(Root / "data" / "Trash" / "info" / "b.dwg.trashinfo"));
    EXPECT_EQ(Rows(), std::vector<std::string>{".."});
}

TEST_F(FileCommandsTest, EachFailingRefreshStepIsToldAndTheNextStillRuns) {
    File("a.dwg");
    TestWindow* w = Open();
    // The order here does not matter, since Fail only looks a name up. The order of the messages
    // below comes from the order in which the window runs its steps.
    w->Failing = {"file panel", "purge", "second panel", "tree"};
    platform::TScopedDialogAnswerer yes([this](const platform::TDialogRequest& r) {
        Shown.push_back(r.Text);
        return platform::TDialogAnswer{platform::mrYes, {}};
    });
    SelectNames({"a.dwg"});
    Frv->tbDeleteClick();
    // First the question of the deletion itself, then one message for each failing step: file
    // panel, purge, second panel, tree. The same answerer replies to all of them, so none blocks
    // the test.
    EXPECT_EQ(Shown, (std::vector<std::string>{"Move " + Folder() + "a.dwg to the trash?",
                                               "Problem with updating directory",
                                               "Problem with Sincronization of directory",
                                               "Problem with refreshing of Right Panel",
                                               "Problem with refreshing of the Rtee"}));
}

TEST_F(FileCommandsTest, DropsCopyOnlyFilesFromElsewhere) {
    File("here.dwg", "here");
    WriteFile(Out / "there.dwg", "there");
    Open();
    // A file dropped on the folder it already lies in would be copied onto itself; it is left out
    // and the folder stays as it was.
    Frv->DropFileTarget2Drop({Folder() + "here.dwg"});
    EXPECT_EQ(Names(Dir), std::vector<std::string>{"here.dwg"});
    // A mixed drop is sorted file by file: the one that is already here is left out and the other
    // still arrives.
    Frv->DropFileTarget2Drop({Folder() + "here.dwg", (Out / "there.dwg").native()});
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"here.dwg", "there.dwg"}));
    EXPECT_EQ(ReadFile(Out / "there.dwg"), "there");  // a drop copies
    EXPECT_NE(Row("there.dwg"), nullptr);
}

// Drags the files over the view's viewport to a point and drops them there, as the desktop
// delivers a drop; whether the view took the drop.
bool DropOn(QAbstractScrollArea* view, QPoint at, const std::vector<fs::path>& files) {
    // The events only refer to this object, so it has to live until all three are delivered.
    // Sending them one after another needs no real drag and no pointer.
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    data.setUrls(urls);
    // Both actions are offered, as a desktop would, so it is up to the view to make a copy of it.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Item views receive drag events through their viewport, and positions count from its corner,
    // the same origin visualItemRect uses.
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QApplication::processEvents();
    // The move event is where a view shows whether it would take the files at that point, so both
    // answers count.
    return move.isAccepted() && drop.isAccepted();
}

TEST_F(FileCommandsTest, FilesDropIntoTheFolderUnderThePointer) {
    File("a.dwg", "a");
    fs::create_directories(Dir / "sub");
    fs::create_directories(Out / "deep");
    WriteFile(Out / "b.dwg", "b");
    Open();
    Frv->Action(MainAction::A2p)->trigger();
    Frv->SecondPanel().SetFolder(Out.native());
    // The panel's model reads the folder in the background. Its two entries, "deep" and b.dwg,
    // must be there before their positions can be asked for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Frv->PTShellList1->model()->rowCount(Frv->PTShellList1->rootIndex()) == 2; },
        5000));
    Frv->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frv.get()));
    // Set before the drops, so the last check can tell whether one of them took the focus away.
    Frv->ListView1->setFocus();
    Shown.clear();
    const auto rowAt = [&](const std::string& name) {
        return Frv->ListView1->visualItemRect(FileRow(name)).center();
    };
    // Three pixels above the lower edge, where the few rows of this list do not reach.
    const QPoint below(5, Frv->ListView1->viewport()->height() - 3);
    const auto panelEntry = [&](const char* name) {
        return Frv->PTShellList1
            ->visualRect(ShellModel(*Frv)->index(QString::fromStdString(Out / name)))
            .center();
    };
    // The position is a function because earlier drops add rows and move the others. It is worked
    // out just before the drop it belongs to.
    struct Case {
        const char* what;
        QAbstractScrollArea* view;
        std::function<QPoint()> at;
        fs::path file;
        bool taken;
        fs::path arrives;
    };
    // The cases share one window and run in this order without a reset, so files made by one are
    // there for the next. A drop copies, which is why a.dwg and b.dwg can be dragged again and
    // again. A file row is no target of its own: its folder counts, so files from elsewhere are
    // taken there and files already in it refused.
    const Case cases[] = {
        {"own file onto a folder row", Frv->ListView1, [&] { return rowAt("sub"); }, Dir / "a.dwg",
         true, Dir / "sub" / "a.dwg"},
        {"other file onto a folder row", Frv->ListView1, [&] { return rowAt("sub"); },
         Out / "b.dwg", true, Dir / "sub" / "b.dwg"},
        {"own file onto a file row",
         Frv->ListView1,
         [&] { return rowAt("a.dwg"); },
         Dir / "a.dwg",
         false,
         {}},
        {"own file below the rows",
         Frv->ListView1,
         [&] { return below; },
         Dir / "a.dwg",
         false,
         {}},
        {"other file below the rows", Frv->ListView1, [&] { return below; }, Out / "b.dwg", true,
         Dir / "b.dwg"},
        {"onto a folder of the tree", Frv->PTTree,
         [&] {
             return Frv->PTTree->visualRect(TreeModel(*Frv)->IndexOfPath(Out / "deep")).center();
         },
         Dir / "a.dwg", true, Out / "deep" / "a.dwg"},
        {"onto a folder of the second panel", Frv->PTShellList1, [&] { return panelEntry("deep"); },
         Out / "b.dwg", true, Out / "deep" / "b.dwg"},
        {"onto a file of the second panel", Frv->PTShellList1, [&] { return panelEntry("b.dwg"); },
         Dir / "a.dwg", true, Out / "a.dwg"},
        {"the panel's own file onto itself",
         Frv->PTShellList1,
         [&] { return panelEntry("b.dwg"); },
         Out / "b.dwg",
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rectangle of a tree node is of use only while the node is in view, so the tree is
        // scrolled before the position is asked for.
        if (c.view == Frv->PTTree) {
            Frv->PTTree->scrollTo(TreeModel(*Frv)->IndexOfPath(Out / "deep"));
            QApplication::processEvents();
        }
        EXPECT_EQ(DropOn(c.view, c.at(), {c.file}), c.taken);
        // A refused drop has no arrival to look for; what it must not have done shows in the
        // folder's contents after the loop.
        if (!c.arrives.empty()) {
            EXPECT_TRUE(fs::exists(c.arrives)) << c.arrives;
        }
    }
    // b.dwg came with the drop below the rows and "sub" was there before. The refused drops added
    // nothing.
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"a.dwg", "b.dwg", "sub"}));
    EXPECT_EQ(Shown, std::vector<std::string>{}) << "no copy onto itself";
    EXPECT_EQ(QApplication::focusWidget(), Frv->ListView1) << "the keys go where they went";
}

TEST_F(FileCommandsTest, CopyAndCutPutFilesOnTheClipboardAndPasteBringsThemHere) {
    WriteFile(Out / "c.dwg", "c");
    WriteFile(Out / "m.dwg", "m");
    Open();
    // What another program's copy looks like: a URI list.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((Out / "c.dwg").native()))});
    // The clipboard takes ownership of the data, so it is not deleted here. It has plain URLs and
    // no mark for a cut, which makes the paste a copy.
    QApplication::clipboard()->setMimeData(data);
    Frv->EditPaste1Execute();
    EXPECT_EQ(ReadFile(Dir / "c.dwg"), "c");
    EXPECT_TRUE(fs::exists(Out / "c.dwg"));

    // Our own cut, from the window showing the other folder, pasted here: a move.
    Frv->GoToPath(Out.native());
    SelectNames({"m.dwg"});
    Frv->EditCut1Execute();
    const QMimeData* cut = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(cut->hasUrls());
    // The first line of this format is the verb, and the URIs follow it. The plain URL list has no
    // room for that difference, so paste needs this entry to know that it should move.
    EXPECT_TRUE(cut->data("x-special/gnome-copied-files").startsWith("cut\nfile://"));
    EXPECT_TRUE(fs::exists(Out / "m.dwg"));  // nothing leaves before the paste
    List();
    Frv->EditPaste1Execute();
    EXPECT_EQ(ReadFile(Dir / "m.dwg"), "m");
    EXPECT_FALSE(fs::exists(Out / "m.dwg"));

    SelectNames({"c.dwg"});
    Frv->EditCopy1Execute();
    // Fetched anew: a pointer from the clipboard is good only until its contents change, so the
    // one taken for the cut must not be used again.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_EQ(copied->urls().size(), 1);
    EXPECT_EQ(copied->urls()[0].toLocalFile().toStdString(), Folder() + "c.dwg");
    EXPECT_TRUE(copied->data("x-special/gnome-copied-files").startsWith("copy\n"));
}

TEST_F(FileCommandsTest, TheSecondPanelCopiesAndMovesIntoTheFolderShown) {
    WriteFile(Out / "c.dwg", "c");
    WriteFile(Out / "m.dwg", "m");
    Open();
    Frv->Action(MainAction::A2p)->setChecked(true);
    Frv->A2pExecute();
    Frv->SecondPanel().SetFolder(Out.native());
    const QModelIndex root = Frv->PTShellList1->rootIndex();
    // The model fills in the background, and without the wait the indexes of the two files might
    // not be usable yet.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Frv->PTShellList1->model()->rowCount(root) == 2; }, 5000));
    // Makes the file the only selected one and gives the panel the focus, so that the copy and
    // move buttons take it as their source and not the rows of the main list.
    auto choose = [this](const char* name) {
        QModelIndex item = ShellModel(*Frv)->index(QString::fromStdString((Out / name).native()));
        Frv->PTShellList1->setCurrentIndex(item);
        Frv->PTShellList1->selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
        FocusPane(Frv->PTShellList1);
    };
    choose("c.dwg");
    AnswerDialog((Folder() + "c.dwg").c_str());
    Frv->btnCopyClick();
    EXPECT_EQ(ShownLabel, "Copy \"" + Out.native() + "/c.dwg\" to");
    // From the second panel the proposal is the folder shown in the main list with the file's own
    // name. From the main list, an earlier test gets the file's own path instead.
    EXPECT_EQ(ShownTarget, Folder() + "c.dwg");
    EXPECT_EQ(ReadFile(Dir / "c.dwg"), "c");
    EXPECT_TRUE(fs::exists(Out / "c.dwg"));
    choose("m.dwg");
    AnswerDialog((Folder() + "m.dwg").c_str());
    Frv->btnMoveClick();
    EXPECT_EQ(ReadFile(Dir / "m.dwg"), "m");
    EXPECT_FALSE(fs::exists(Out / "m.dwg"));
    EXPECT_NE(Row("m.dwg"), nullptr);
}

TEST_F(FileCommandsTest, KeepSelectedInHistoryMakesNumberedCopies) {
    File("plan.dwg", "v1");
    Open();
    SelectNames({"plan.dwg"});
    Frv->KeepSelectedinHistory1Click();
    // Only the contents change; the row stays selected, so the second call keeps the same file
    // again.
    File("plan.dwg", "v2");
    Frv->KeepSelectedinHistory1Click();
    // The number goes before the extension and counts up from 1. The first copy must still hold
    // "v1", since a kept state may not be overwritten by a later one.
    EXPECT_EQ(ReadFile(Dir / "History" / "plan~1.dwg"), "v1");
    EXPECT_EQ(ReadFile(Dir / "History" / "plan~2.dwg"), "v2");
}

TEST_F(FileCommandsTest, PropertiesAskTheDesktopAndSaySoWhenNoneAnswers) {
    File("plan.dwg");
    TestWindow* w = Open();
    SelectNames({"plan.dwg"});
    Frv->Property1Click();
    ASSERT_EQ(w->PropertiesAsked.size(), 1u);
    EXPECT_EQ(w->PropertiesAsked[0], std::vector<std::string>{Folder() + "plan.dwg"});
    // The refused request gives one message. After the answer is switched to true the count must
    // stay at one, which shows that success is silent.
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0],
              "No file manager of the desktop answers, so the properties cannot be shown.");
    w->PropertiesAnswer = true;
    Frv->Property1Click();
    EXPECT_EQ(Shown.size(), 1u);
}

TEST_F(FileCommandsTest, FoldersAreMadeDeletedAndRenamed) {
    Open();
    Shown.clear();
    {
        // Plays the user typing a name with a slash in it; both levels are then made in one go.
        platform::TScopedDialogAnswerer name([this](const platform::TDialogRequest& r) {
            Shown.push_back(r.Caption + ": " + r.Text);
            return platform::TDialogAnswer{platform::IDOK, "sub/deeper"};
        });
        Frv->NewSubfolder();
    }
    EXPECT_EQ(Shown, std::vector<std::string>{"QEL: New sub directory"});
    EXPECT_TRUE(fs::is_directory(Dir / "sub" / "deeper"));
    EXPECT_NE(Row("sub"), nullptr);

    // The tree renames in place and never over another folder.
    fs::create_directories(Dir / "other");
    Frv->SelectTreeFolder((Dir / "sub").native());
    QModelIndex node = Frv->PTTree->currentIndex();
    ASSERT_TRUE(node.isValid());
    EXPECT_TRUE(TreeModel(*Frv)->flags(node) & Qt::ItemIsEditable);
    // "other" exists, so setData returns false and leaves the folder alone. The next call succeeds
    // on the same index, so a refused rename does not spoil it.
    EXPECT_FALSE(TreeModel(*Frv)->setData(node, "other", Qt::EditRole));
    EXPECT_TRUE(TreeModel(*Frv)->setData(node, "renamed", Qt::EditRole));
    EXPECT_TRUE(fs::is_directory(Dir / "renamed" / "deeper"));

    // Selected again under the new path, because DeleteFolder1Click works on the tree's selection.
    Frv->SelectTreeFolder((Dir / "renamed").native());
    platform::TScopedDialogAnswerer yes([](const platform::TDialogRequest&) {
        return platform::TDialogAnswer{platform::mrYes, {}};
    });
    Frv->DeleteFolder1Click();
    EXPECT_FALSE(fs::exists(Dir / "renamed"));
    // The folder goes to the trash as a whole, under the name it had last.
    EXPECT_TRUE(fs::is_directory(Root / "data" / "Trash" / "files" / "renamed"));
}

}  // namespace

// The dialog opened by F5, as a user sees it: its width settles, the combo box is the form's
// width less 20 pixels, and OK and Cancel lie on the screen, even after a placement kept from
// a form that had grown beyond it.
TEST_F(FileCommandsTest, TheCopyDialogKeepsItsWidthAndItsButtonsOnTheScreen) {
    // Has to be written before the window opens, since the dialog takes its placement from here.
    // The width of 5312 stands for a form that had grown, and the entry of more than 300
    // characters gives the combo box a reason to ask for more room.
    WriteFile(IniPath(),
              "[Copy]\r\nLeft=0\r\nTop=0\r\nWidth=5312\r\nHeight=160\r\n"
              "hcmb.Items.Count=1\r\nhcmb.Items.Item0=" +
                  Out.native() + "/" + std::string(300, 'x') + "/*.*\r\n");
    File("a.dwg");
    File("b.dwg");
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The second round uses the same window, so it also shows that the first showing left no bad
    // size behind.
    for (bool several : {false, true}) {
        SCOPED_TRACE(several ? "two files" : "one file");
        SelectNames(several ? std::vector<std::string>{"a.dwg", "b.dwg"}
                            : std::vector<std::string>{"a.dwg"});
        std::vector<int> widths;
        bool inside = false, narrower = false, cancelled = false, busy = false;
        TfdlgCopy& d = Frv->FileCommands().TargetDialog();
        // Looks at the dialog once it is up, as long as a user would, then presses Cancel.
        QTimer look;
        look.setInterval(20);
        // btnCopyClick does not return while the dialog is open, so the test can look at it only
        // from a timer that runs inside the dialog's event loop.
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (busy || !d.isVisible()) return;
            // qWait below runs the event loop again; this flag and the stopped timer keep the
            // inspection from starting a second time inside itself.
            busy = true;
            look.stop();
            // Six widths over about 900 milliseconds. A form that grows a little with each layout
            // would have a larger last value than the first.
            for (int i = 0; i < 6; ++i) {
                QTest::qWait(150);
                widths.push_back(d.width());
            }
            narrower = d.hcmb->width() == d.width() - 20;
            // The whole rectangle of each button is tested in screen coordinates, so a button that
            // is cut off at the edge fails as well.
            inside = screen.contains(
                         QRect(d.CancelBtn->mapToGlobal(QPoint(0, 0)), d.CancelBtn->size())) &&
                     screen.contains(QRect(d.OKBtn->mapToGlobal(QPoint(0, 0)), d.OKBtn->size()));
            QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
            cancelled = true;
        });
        look.start();
        // Without a hook the command shows the real dialog; a prepared answer would bypass
        // everything looked at here.
        d.OnExecute = nullptr;
        Frv->btnCopyClick();
        look.stop();
        ASSERT_TRUE(cancelled);
        ASSERT_EQ(widths.size(), 6u);
        EXPECT_EQ(widths.front(), widths.back());
        EXPECT_LE(widths.back(), screen.width());
        EXPECT_TRUE(narrower);
        EXPECT_TRUE(inside);
    }
    // Both dialogs were cancelled, so nothing may have been copied.
    EXPECT_TRUE(Names(Out).empty());
}

// Made is the complete contents of the folder concerned. A rename case therefore lists README even
// when only plan.dwg was selected.
struct MaskCase {
    const char* Command;  // "copy", "move" or "rename"
    std::vector<std::string> Selected;
    std::string Mask;
    std::vector<std::string> Made;  // in the other folder, or here for a rename
};

// What a mask makes of each selected name, for one file and for several, in every command;
// the mask itself never becomes a name.
TEST_F(FileCommandsTest, EveryCommandGivesEachFileItsNameByTheMask) {
    // A "*" before the dot keeps the base name and "new*" puts "new" before the whole name. An
    // empty mask keeps the names. A last part without wildcards is a new name for one file, as in
    // "other.dwg", but a folder for several, as in "sub".
    const MaskCase cases[] = {
        {"copy", {"plan.dwg"}, "*.bak", {"plan.bak"}},
        {"copy", {"plan.dwg"}, "new*", {"newplan.dwg"}},
        {"copy", {"plan.dwg", "README"}, "*.bak", {"README", "plan.bak"}},
        {"copy", {"plan.dwg", "README"}, "new*", {"newREADME", "newplan.dwg"}},
        {"copy", {"plan.dwg", "README"}, "", {"README", "plan.dwg"}},
        {"copy", {"plan.dwg", "README"}, "sub", {"sub"}},
        {"move", {"plan.dwg"}, "*.bak", {"plan.bak"}},
        {"move", {"plan.dwg"}, "new*", {"newplan.dwg"}},
        {"move", {"plan.dwg"}, "other.dwg", {"other.dwg"}},
        {"move", {"plan.dwg", "README"}, "*.bak", {"README", "plan.bak"}},
        {"move", {"plan.dwg", "README"}, "new*", {"newREADME", "newplan.dwg"}},
        {"move", {"plan.dwg", "README"}, "sub", {"sub"}},
        {"rename", {"plan.dwg"}, "*.bak", {"README", "plan.bak"}},
        {"rename", {"plan.dwg"}, "new*", {"README", "newplan.dwg"}},
        {"rename", {"plan.dwg", "README"}, "*.bak", {"README", "plan.bak"}},
        {"rename", {"plan.dwg", "README"}, "new*", {"newREADME", "newplan.dwg"}},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + std::to_string(c.Selected.size()) +
                     " file(s) to \"" + c.Mask + "\"");
        OpenPlanAndReadme();
        SelectNames(c.Selected);
        const std::string command = c.Command;
        // A rename stays in its folder and gets the mask alone; copy and move get the other folder
        // in front of it. For "*.bak" that is Out, a slash and "*.bak".
        AnswerDialog(command == "rename" ? c.Mask.c_str() : (Out.native() + "/" + c.Mask).c_str());
        if (command == "copy")
            Frv->btnCopyClick();
        else if (command == "move")
            Frv->btnMoveClick();
        else
            Frv->btnRenameClick();
        const fs::path where = command == "rename" ? Dir : Out;
        EXPECT_EQ(Names(where), c.Made);
        // Searches both folders to the bottom, because a mask taken literally could have made a
        // file or a folder at any level.
        for (const fs::path& folder : {Dir, Out})
            for (const auto& e : fs::recursive_directory_iterator(folder))
                EXPECT_EQ(e.path().filename().native().find_first_of("*?"), std::string::npos)
                    << e.path();
        // Only the cases with "sub" make this folder, and both selected files must lie in it under
        // their own names.
        if (fs::is_directory(Out / "sub")) {
            EXPECT_EQ(Names(Out / "sub"), (std::vector<std::string>{"README", "plan.dwg"}));
        }
        Frv.reset();
    }
}

// After a rename the file keeps the focus under its new name; after a delete the row after it
// (or, at the end, the one before) has it, so the keyboard goes on from there.
TEST_F(FileCommandsTest, RenameAndDeleteLeaveAFocusedRowForTheKeyboard) {
    for (const char* name : {"a.dwg", "b.dwg", "c.dwg", "d.dwg"}) File(name);
    Open();
    // A row counts only if it is current and selected, since the next key needs both: a place to
    // start from and a file to act on.
    auto focused = [this]() -> std::string {
        QTreeWidgetItem* item = Frv->ListView1->currentItem();
        if (!item || !item->isSelected()) return "(none)";
        TFileObject* record = Frv->RecordOfItem(item);
        return record ? record->Name : "(none)";
    };
    SelectNames({"b.dwg"});
    AnswerDialog("bb.dwg");
    QTest::keyClick(Frv->ListView1, Qt::Key_F2);
    ASSERT_TRUE(fs::exists(Dir / "bb.dwg"));
    EXPECT_EQ(focused(), "bb.dwg");

    platform::TScopedDialogAnswerer yes([](const platform::TDialogRequest&) {
        return platform::TDialogAnswer{platform::mrYes, {}};
    });
    // First a row in the middle, then the last one. With the rows in name order, deleting bb.dwg
    // leads to c.dwg, the row after it; deleting d.dwg then leads back to c.dwg, as nothing
    // follows.
    for (bool last : {false, true}) {
        const std::vector<std::string> before = Rows();
        const std::string name = last ? before.back() : "bb.dwg";
        SCOPED_TRACE(name);
        const size_t at = std::find(before.begin(), before.end(), name) - before.begin();
        ASSERT_LT(at, before.size()) << ::testing::PrintToString(before);
        // Worked out from the rows before the deletion, when the neighbours are still known. The
        // row "..", listed first, leaves a row before the last file for at - 1.
        const std::string expected = at + 1 < before.size() ? before[at + 1] : before[at - 1];
        SelectNames({name});
        QTest::keyClick(Frv->ListView1, Qt::Key_Delete);
        ASSERT_FALSE(fs::exists(Dir / name));
        EXPECT_EQ(focused(), expected);
    }
}

// The file views answer the bottom bar's keys on release with the bar's commands; copy and move
// go into the other folder, the bar's buttons do the same.
TEST_F(FileCommandsTest, TheBottomBarsKeysAndButtonsRunItsCommands) {
    // InDir and InOut are the full contents of both folders afterwards, so a copy that removes its
    // source or a deletion that leaves a file in Out would show.
    struct KeyCase {
        const char* What;
        Qt::Key Key;  // or, with none, the button named
        const char* Button;
        std::vector<std::string> InDir, InOut;
    } cases[] = {
        {"F5", Qt::Key_F5, nullptr, {"README", "plan.dwg"}, {"plan.dwg"}},
        {"F6", Qt::Key_F6, nullptr, {"README"}, {"plan.dwg"}},
        {"F8", Qt::Key_F8, nullptr, {"README"}, {}},
        {"Delete", Qt::Key_Delete, nullptr, {"README"}, {}},
        {"btnCopy", Qt::Key_unknown, "btnCopy", {"README", "plan.dwg"}, {"plan.dwg"}},
        {"btnMove", Qt::Key_unknown, "btnMove", {"README"}, {"plan.dwg"}},
        {"btnDelete", Qt::Key_unknown, "btnDelete", {"README"}, {}},
    };
    // Says Yes to the question before a deletion; it is made once and serves all the windows
    // opened in the loop.
    platform::TScopedDialogAnswerer yes([](const platform::TDialogRequest&) {
        return platform::TDialogAnswer{platform::mrYes, {}};
    });
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.What);
        OpenPlanAndReadme();
        SelectNames({"plan.dwg"});
        // A folder with nothing after the slash keeps the file's name. The delete cases do not
        // open this dialog and leave the answer unused.
        AnswerDialog((Out.native() + "/").c_str());
        // A case names either a button or a key. Buttons are found by object name in the current
        // window, so the search has to be made anew in each round.
        if (c.Button)
            Frv->findChild<QToolButton*>(c.Button)->click();
        else
            QTest::keyClick(Frv->ListView1, c.Key);
        EXPECT_EQ(Names(Dir), c.InDir);
        EXPECT_EQ(Names(Out), c.InOut);
        Frv.reset();
    }
}
