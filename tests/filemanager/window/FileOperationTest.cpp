/*
 * Runs copies, moves, renames and deletions on real files in a private folder and judges them by
 * the result code, the files left on disk and the dialogs asked for. A test sets mode, options,
 * sources and targets on a TFileOperation and then calls Execute. Settings stay in the object
 * between runs, so a second run in the same test states only what changes. Name conflicts go to
 * the OnConflict callback, other questions and error messages to a scripted answerer that records
 * their text. The tests about the progress window use an operation with a real owner widget and
 * look the window up among its children.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "TestSupport.h"
#include "filemanager/window/FileOperation.h"
#include "platform/ui/Dialogs.h"

using namespace qeldesk;
using namespace qeltest;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty source and target folder and an operation without an owner window.
// Dialogs are answered by the fixture, so no test waits for a user.
class FileOperationTest : public PrivateHome {
protected:
    void SetUp() override {
        // The base goes first because both folders are placed below Root.
        PrivateHome::SetUp();
        Src = Root / "src";
        Dst = Root / "dst";
        fs::create_directories(Src);
        fs::create_directories(Dst);
        // The answer is read from the member at the moment of the question, so a test can change
        // Answer between two runs. It starts as yes.
        FAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Shown.push_back(r.Text);
                return platform::TDialogAnswer{Answer, {}};
            });
        Op.SetOptions({fofSilent});
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, so the answerer is gone before the base tidies
        // up.
        FAnswerer.reset();
        PrivateHome::TearDown();
    }
    // native() hands over the bytes of the path unchanged, which the names that are not valid
    // UTF-8 depend on.
    std::string S(const std::string& name) const { return (Src / name).native(); }
    std::string D(const std::string& name) const { return (Dst / name).native(); }
    // Every conflict is answered with choice, and counted.
    void AnswerConflicts(TConflictChoice choice, bool forAll = false) {
        // The choice and the flag are captured by value because the callback is called long after
        // this function has returned.
        Op.OnConflict = [this, choice, forAll](const TFileConflict& c) {
            Conflicts.push_back(c);
            return TConflictAnswer{choice, forAll};
        };
    }
    // A directory iterator promises no order, so the names are sorted before they are compared.
    // Hidden entries are listed too, which lets a leftover temporary file show up as a mismatch.
    // Folders are named but not entered.
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Src, Dst;
    TFileOperation Op{nullptr};
    std::vector<std::string> Shown;
    std::vector<TFileConflict> Conflicts;
    int32_t Answer = platform::mrYes;

private:
    std::unique_ptr<platform::TScopedDialogAnswerer> FAnswerer;
};

// The literal is split because a hex escape takes every hex digit that follows: written in one
// piece, "\xfean" would read the "a" as part of the number.
const std::string kOddName =
    "pl\xff\xfe"
    "an.dwg";  // not valid UTF-8

TEST_F(FileOperationTest, CopiesFilesAndFoldersIntoAFolderKeepingNamesBytesAndModes) {
    WriteFile(S("a.dwg"), "alpha");
    WriteFile(S(kOddName), "odd");
    WriteFile(S("sub/deep/c.txt"), "deep");
    // Read and execute for the owner alone is a mode no new file gets by default, so finding it on
    // the copy shows that it came from the source.
    fs::permissions(S("a.dwg"), fs::perms::owner_read | fs::perms::owner_exec);
    Op.SetMode(foCopy);
    Op.SetSource({S("a.dwg"), S(kOddName), S("sub")});
    // The slash at the end marks a folder that does not exist yet. Without it, a single target
    // that is no folder can be taken as the name of the copy.
    Op.SetDestination({Dst.native() + "/new/"});  // missing target folders are made
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(ReadFile(Dst / "new/a.dwg"), "alpha");
    EXPECT_EQ(ReadFile(Dst / "new" / kOddName), "odd");
    EXPECT_EQ(ReadFile(Dst / "new/sub/deep/c.txt"), "deep");
    EXPECT_EQ(fs::status(Dst / "new/a.dwg").permissions(),
              fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(fs::last_write_time(Dst / "new/a.dwg"), fs::last_write_time(S("a.dwg")));
    EXPECT_EQ(ReadFile(S("a.dwg")), "alpha");  // the sources stay
    EXPECT_EQ(Names(Dst / "new"), (std::vector<std::string>{"a.dwg", kOddName, "sub"}));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(FileOperationTest, OneTargetPerSourceAndASingleExactTarget) {
    WriteFile(S("a.dwg"), "a");
    WriteFile(S("b.dwg"), "b");
    Op.SetMode(foCopy);
    // With fofMultiDestFiles the lists are paired by position: the first source goes to the first
    // target, the second to the second.
    Op.SetOptions({fofSilent, fofMultiDestFiles});
    Op.SetSource({S("a.dwg"), S("b.dwg")});
    Op.SetDestination({D("a.bak"), D("b.bak")});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(Names(Dst), (std::vector<std::string>{"a.bak", "b.bak"}));
    // Without one target per source, a single target that is no folder is the copy's name.
    Op.SetOptions({fofSilent});
    Op.SetSource({S("a.dwg")});
    Op.SetDestination({D("exact.dwg")});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(ReadFile(D("exact.dwg")), "a");
}

// One answer to a conflict and the state it must leave. The source "a.txt" meets an old copy in
// the target folder, while "b.txt" meets nothing and shows whether the run went on.
struct ConflictCase {
    const char* Label;
    TConflictChoice Choice;
    const char* Target;  // the target's text afterwards
    // In sorted order, as Names returns them: "a (2).txt" comes before "a.txt" because a space
    // sorts before a dot.
    std::vector<std::string> Names;
    bool Aborted;
};

TEST_F(FileOperationTest, ConflictAnswersDecideWhatHappensToTheTarget) {
    const ConflictCase cases[] = {
        {"replace", TConflictChoice::Replace, "new", {"a.txt", "b.txt"}, false},
        {"skip", TConflictChoice::Skip, "old", {"a.txt", "b.txt"}, false},
        {"keep both", TConflictChoice::KeepBoth, "old", {"a (2).txt", "a.txt", "b.txt"}, false},
        {"cancel", TConflictChoice::Cancel, "old", {"a.txt"}, true},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // The previous case has changed the target folder, so it is removed whole; writing the old
        // "a.txt" below makes it again.
        fs::remove_all(Dst);
        WriteFile(S("a.txt"), "new");
        WriteFile(S("b.txt"), "b");
        WriteFile(D("a.txt"), "old");
        Conflicts.clear();
        AnswerConflicts(c.Choice);
        Op.SetMode(foCopy);
        Op.SetSource({S("a.txt"), S("b.txt")});
        Op.SetDestination({Dst.native()});
        int32_t result = Op.Execute();
        // Only cancelling counts as a failure. Skipping a file returns 0 and the run goes on to
        // "b.txt", whereas after a cancel "b.txt" is not copied at all.
        EXPECT_EQ(result, c.Aborted ? ECANCELED : 0);
        EXPECT_EQ(Op.AbortByUser(), c.Aborted);
        EXPECT_EQ(ReadFile(D("a.txt")), c.Target);
        EXPECT_EQ(Names(Dst), c.Names);  // no half-written file is ever left
        // One question in every case, since "b.txt" has no counterpart in the target.
        ASSERT_EQ(Conflicts.size(), 1u);
        EXPECT_EQ(Conflicts[0].Source, S("a.txt"));
        EXPECT_EQ(Conflicts[0].Target, D("a.txt"));
        if (c.Choice == TConflictChoice::KeepBoth) {
            EXPECT_EQ(ReadFile(D("a (2).txt")), "new");
        }
    }
}

TEST_F(FileOperationTest, AnAnswerForAllIsAskedOnceAndFoldersMergeEntryByEntry) {
    WriteFile(S("f/a.txt"), "new a");
    WriteFile(S("f/b.txt"), "new b");
    WriteFile(S("f/c.txt"), "c");
    WriteFile(D("f/a.txt"), "old a");
    WriteFile(D("f/b.txt"), "old b");
    WriteFile(D("f/keep.txt"), "keep");
    // The flag extends the answer to later conflicts of the run, so the two old files below "f"
    // are replaced without another question. Replacing a folder by a folder merges them:
    // "keep.txt" has no counterpart in the source and stays.
    AnswerConflicts(TConflictChoice::Replace, true);
    Op.SetMode(foCopy);
    Op.SetSource({S("f")});
    Op.SetDestination({Dst.native()});
    EXPECT_EQ(Op.Execute(), 0);
    ASSERT_EQ(Conflicts.size(), 1u);  // the folder itself; its files follow the answer
    EXPECT_EQ(ReadFile(D("f/a.txt")), "new a");
    EXPECT_EQ(ReadFile(D("f/b.txt")), "new b");
    EXPECT_EQ(ReadFile(D("f/keep.txt")), "keep");
    EXPECT_EQ(ReadFile(D("f/c.txt")), "c");
}

TEST_F(FileOperationTest, AReplacedFileIsSwappedInOneStep) {
    WriteFile(S("a.txt"), "new");
    WriteFile(D("a.txt"), "old");
    // A second name of the old target still sees the old text: the target was not rewritten
    // in place but replaced whole.
    fs::create_hard_link(D("a.txt"), D("link.txt"));
    AnswerConflicts(TConflictChoice::Replace);
    Op.SetMode(foCopy);
    Op.SetSource({S("a.txt")});
    Op.SetDestination({Dst.native()});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(ReadFile(D("a.txt")), "new");
    EXPECT_EQ(ReadFile(D("link.txt")), "old");
}

// A file and a folder of the same name replace each other whole, copied or moved, and nothing
// set aside on the way is left behind.
TEST_F(FileOperationTest, AFileAndAFolderReplaceEachOther) {
    struct Case {
        const char* label;
        TFileMode mode;
        bool folderOverFile;
    } const cases[] = {
        {"copy a folder over a file", foCopy, true},
        {"copy a file over a folder", foCopy, false},
        {"move a folder over a file", foMove, true},
        {"move a file over a folder", foMove, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy leaves its source and a move does not, so both sides are cleared. Otherwise the
        // "x" of one case could be a folder where the next has to write a file.
        fs::remove_all(Src);
        fs::remove_all(Dst);
        fs::create_directories(Dst);
        if (c.folderOverFile) {
            WriteFile(S("x/in.txt"), "new");
            WriteFile(D("x"), "old");
        } else {
            WriteFile(S("x"), "new");
            WriteFile(D("x/in.txt"), "old");
        }
        AnswerConflicts(TConflictChoice::Replace);
        Op.SetMode(c.mode);
        Op.SetSource({S("x")});
        Op.SetDestination({Dst.native()});
        EXPECT_EQ(Op.Execute(), 0);
        EXPECT_EQ(ReadFile(c.folderOverFile ? D("x/in.txt") : D("x")), "new");
        // "x" must be the only name left, which rules out a remnant of the old entry under some
        // other name.
        EXPECT_EQ(Names(Dst), std::vector<std::string>{"x"});
        EXPECT_EQ(fs::exists(S("x")), c.mode == foCopy);
    }
}

// A copy cancelled halfway leaves the folder it was to replace as it was.
TEST_F(FileOperationTest, ACancelledFileOverAFolderBringsTheFolderBack) {
    // Three megabytes are enough for more than one progress report, so the cancel on the second
    // one comes before the copy is complete.
    WriteFile(S("x"), std::string(3 << 20, 'x'));
    WriteFile(D("x/in.txt"), "old");
    AnswerConflicts(TConflictChoice::Replace);
    int steps = 0;
    // The counter is compared for equality, so Cancel is called once, however many reports follow.
    Op.OnProgress = [&steps](TFileOperation& op) {
        if (++steps == 2) op.Cancel();
    };
    Op.SetMode(foCopy);
    Op.SetSource({S("x")});
    Op.SetDestination({Dst.native()});
    EXPECT_EQ(Op.Execute(), ECANCELED);
    EXPECT_EQ(ReadFile(D("x/in.txt")), "old");
    EXPECT_EQ(Names(Dst), std::vector<std::string>{"x"});
}

TEST_F(FileOperationTest, RenamingOntoTheSameFileAsksNothingAndLosesNothing) {
    WriteFile(S("a.dwg"), "a");
    fs::create_hard_link(S("a.dwg"), S("b.dwg"));
    AnswerConflicts(TConflictChoice::Replace);
    Op.SetMode(foRename);
    Op.SetSource({S("a.dwg"), S("b.dwg")});
    // A rename pairs sources and targets by position even without fofMultiDestFiles. The second
    // pair has different names but one and the same file behind them, so comparing paths would not
    // be enough to recognise it.
    Op.SetDestination({S("a.dwg"), S("a.dwg")});  // itself, and a second name of itself
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_TRUE(Conflicts.empty());
    EXPECT_EQ(ReadFile(S("a.dwg")), "a");
    EXPECT_TRUE(Shown.empty());
}

TEST_F(FileOperationTest, RenameReplacesInOneStepOrLeavesBothAndKeepsOddNames) {
    WriteFile(S("a.dwg"), "a");
    WriteFile(S("b.dwg"), "b");
    WriteFile(S(kOddName), "odd");
    AnswerConflicts(TConflictChoice::Replace);
    Op.SetMode(foRename);
    // The first target exists and is replaced after a question. The second is a free name whose
    // raw bytes must come through unchanged.
    Op.SetSource({S("a.dwg"), S(kOddName)});
    Op.SetDestination({S("b.dwg"), S(kOddName + ".bak")});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(Names(Src), (std::vector<std::string>{"b.dwg", kOddName + ".bak"}));
    EXPECT_EQ(ReadFile(S("b.dwg")), "a");
    EXPECT_EQ(ReadFile(S(kOddName + ".bak")), "odd");

    WriteFile(S("c.dwg"), "c");
    // The mode is still foRename. A skipped rename is no error: the result is 0 and both files
    // keep their text.
    AnswerConflicts(TConflictChoice::Skip);
    Op.SetSource({S("c.dwg")});
    Op.SetDestination({S("b.dwg")});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(ReadFile(S("b.dwg")), "a");
    EXPECT_EQ(ReadFile(S("c.dwg")), "c");
}

TEST_F(FileOperationTest, MovesWithinAndAcrossFileSystems) {
    WriteFile(S("a.dwg"), "a");
    WriteFile(S("f/x.txt"), "x");
    Op.SetMode(foMove);
    Op.SetSource({S("a.dwg"), S("f")});
    Op.SetDestination({Dst.native()});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(Names(Src), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(D("f/x.txt")), "x");
    EXPECT_EQ(ReadFile(D("a.dwg")), "a");

    // Another file system, where one can be had: copied, then the source removed.
    fs::path other = "/dev/shm";
    struct stat a {
    }, b{};
    // Different device numbers mean different file systems, between which a plain rename is
    // impossible. Where no second one is writable, the test ends here as skipped, after the move
    // within one file system has already been checked.
    if (::stat(other.c_str(), &a) != 0 || ::stat(Root.c_str(), &b) != 0 || a.st_dev == b.st_dev ||
        ::access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to move to";
    fs::path away = other / ("qel-move-" + std::to_string(::getpid()));
    fs::remove_all(away);
    fs::create_directories(away);
    Op.SetSource({D("a.dwg"), D("f")});
    Op.SetDestination({away.native()});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_EQ(ReadFile(away / "a.dwg"), "a");
    EXPECT_EQ(ReadFile(away / "f/x.txt"), "x");
    // The sources must be gone after the copy, including the folder "f" itself.
    EXPECT_EQ(Names(Dst), std::vector<std::string>{});
    // This folder lies outside Root, so the fixture would not remove it.
    fs::remove_all(away);
}

TEST_F(FileOperationTest, FailuresAreToldAndTheRestIsStillDone) {
    WriteFile(S("b.txt"), "b");
    WriteFile(S("f/x.txt"), "x");
    Op.SetMode(foCopy);
    // The missing file comes first on purpose: its error becomes the result of the run, but
    // "b.txt" after it must still be copied.
    Op.SetSource({S("gone.txt"), S("b.txt")});
    Op.SetDestination({Dst.native()});
    EXPECT_EQ(Op.Execute(), ENOENT);
    EXPECT_EQ(ReadFile(D("b.txt")), "b");
    ASSERT_EQ(Shown.size(), 1u);
    // The part after the colon is the system's own text for ENOENT.
    EXPECT_EQ(Shown[0], "Cannot copy " + S("gone.txt") + ": No such file or directory.");

    // A folder never goes into itself, and a file is never copied onto itself.
    Shown.clear();
    Op.SetOptions({fofSilent, fofMultiDestFiles});
    Op.SetSource({S("f"), S("b.txt")});
    // Copying "f" into "f/inner" would keep meeting the folder it is creating, and opening "b.txt"
    // for writing onto itself would empty it before it was read. Both are refused with a message
    // each, and the run returns the one code EINVAL.
    Op.SetDestination({S("f/inner"), S("b.txt")});
    EXPECT_EQ(Op.Execute(), EINVAL);
    EXPECT_EQ(Shown.size(), 2u);
    EXPECT_FALSE(fs::exists(S("f/inner")));
    EXPECT_EQ(ReadFile(S("b.txt")), "b");
}

TEST_F(FileOperationTest, CancellingStopsMidFileAndLeavesNoPartialCopy) {
    WriteFile(S("big.bin"), std::string(3 << 20, 'x'));
    WriteFile(S("later.txt"), "later");
    int steps = 0;
    Op.OnProgress = [&steps](TFileOperation& op) {
        if (++steps == 2) op.Cancel();
    };
    Op.SetMode(foCopy);
    // The second report falls within "big.bin", so "later.txt" is never begun. The empty target
    // folder afterwards shows that neither file was started and left there in part.
    Op.SetSource({S("big.bin"), S("later.txt")});
    Op.SetDestination({Dst.native()});
    EXPECT_EQ(Op.Execute(), ECANCELED);
    EXPECT_TRUE(Op.AbortByUser());
    EXPECT_EQ(Names(Dst), std::vector<std::string>{});
    // The next run starts afresh.
    Op.OnProgress = nullptr;
    // Mode and target are kept from the cancelled run. Only the mark of the abort has to be
    // cleared by the new Execute.
    Op.SetSource({S("later.txt")});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_FALSE(Op.AbortByUser());
}

TEST_F(FileOperationTest, TheProgressWindowCarriesTheTitleAndItsCancelAborts) {
    WriteFile(S("a.txt"), "a");
    WriteFile(S("b.txt"), "b");
    QString title;
    QWidget owner;
    // The fixture's operation has no owner, so this test makes its own. fofSimpleProgress takes
    // the place of fofSilent, as a silent run would not serve to check the window.
    TFileOperation withOwner(&owner);
    withOwner.SetTitle("QEL:");
    withOwner.SetOptions({fofSimpleProgress});
    withOwner.SetMode(foCopy);
    withOwner.SetSource({S("a.txt"), S("b.txt")});
    withOwner.SetDestination({Dst.native()});
    // The window is cancelled at the first report, before either file is complete, so the target
    // folder must stay empty. A failed ASSERT leaves only this callback, not the test.
    withOwner.OnProgress = [&title, &owner](TFileOperation&) {
        auto* progress = owner.findChild<QProgressDialog*>("FileOperationProgress");
        ASSERT_NE(progress, nullptr);
        title = progress->windowTitle();
        progress->cancel();
    };
    EXPECT_EQ(withOwner.Execute(), ECANCELED);
    EXPECT_TRUE(withOwner.AbortByUser());
    EXPECT_EQ(title, "QEL:");
    EXPECT_EQ(Names(Dst), std::vector<std::string>{});
}

TEST_F(FileOperationTest, DeletionsGoToTheTrashAfterTheQuestion) {
    WriteFile(S("a.dwg"), "a");
    WriteFile(S("f/x.txt"), "x");
    WriteFile(S("b.dwg"), "b");
    Op.SetMode(foDelete);
    Op.SetOptions({fofSilent, fofAllowUndo});
    Op.SetSource({S("a.dwg"), S("f")});
    // Declining counts as a cancel by the user and touches nothing. The question counts the
    // entries in the source list, so "f" is one item whatever it holds.
    Answer = platform::mrNo;
    EXPECT_EQ(Op.Execute(), ECANCELED);
    EXPECT_TRUE(fs::exists(S("a.dwg")));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Move 2 items to the trash?");

    Answer = platform::mrYes;
    // Nothing but the answer has changed since the declined run: the operation still has its mode,
    // options and sources.
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_FALSE(fs::exists(S("a.dwg")));
    // The trash has the freedesktop layout: the item itself goes below "files", and a record with
    // the same name plus ".trashinfo" below "info".
    fs::path trash = Root / "data" / "Trash";
    EXPECT_EQ(ReadFile(trash / "files" / "a.dwg"), "a");
    EXPECT_EQ(ReadFile(trash / "files" / "f" / "x.txt"), "x");
    EXPECT_TRUE(fs::exists(trash / "info" / "a.dwg.trashinfo"));

    // Without undo the file is gone for good; with no question asked.
    Shown.clear();
    // Leaving out fofAllowUndo makes the deletion final, and fofNoConfirmation suppresses the
    // question.
    Op.SetOptions({fofSilent, fofNoConfirmation});
    Op.SetSource({S("b.dwg")});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_FALSE(fs::exists(S("b.dwg")));
    EXPECT_FALSE(fs::exists(trash / "files" / "b.dwg"));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(FileOperationTest, ANameThatIsNotTextStillGoesToTheTrash) {
    WriteFile(S(kOddName), "odd");
    // Only the record exists, with no item beside it, and that alone makes the name taken. Item
    // and record must then move on together to the name with ".2", or they would no longer belong
    // to each other.
    WriteFile(Root / "data" / "Trash" / "info" / (kOddName + ".trashinfo"), "taken");
    Op.SetMode(foDelete);
    Op.SetOptions({fofSilent, fofAllowUndo, fofNoConfirmation});
    Op.SetSource({S(kOddName)});
    EXPECT_EQ(Op.Execute(), 0);
    EXPECT_FALSE(fs::exists(S(kOddName)));
    const fs::path trash = Root / "data" / "Trash";
    EXPECT_EQ(ReadFile(trash / "files" / (kOddName + ".2")), "odd");
    const std::string info = ReadFile(trash / "info" / (kOddName + ".2.trashinfo"));
    // rfind with position 0 tests for a prefix. The bytes FF and FE of the name are written as %FF
    // and %FE, while the slashes of the path stay as they are.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (Src.native() + "/pl%FF%FEan.dwg") + "\n", 0), 0u)
        << info;
    // The date differs from run to run, so only its key is looked for.
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
    EXPECT_TRUE(Shown.empty());
}

// The entries have to exist, since the free number is found by what is on disk. "a (2).txt" is
// taken, so "a.txt" leads to 3. The number goes before a file's extension, but "folder.d" is a
// folder and its dot starts no extension, so the number goes at the end.
TEST_F(FileOperationTest, KeepBothNamesCountUpBesideTheTarget) {
    WriteFile(S("a.txt"), "");
    WriteFile(S("a (2).txt"), "");
    WriteFile(S("noext"), "");
    fs::create_directories(S("folder.d"));
    EXPECT_EQ(KeepBothName(S("a.txt")), S("a (3).txt"));
    EXPECT_EQ(KeepBothName(S("noext")), S("noext (2)"));
    EXPECT_EQ(KeepBothName(S("folder.d")), S("folder.d (2)"));
}

}  // namespace

namespace {

// A window that was never created counts as not shown, just like one that exists but is hidden.
bool ProgressShown(QWidget& owner) {
    auto* progress = owner.findChild<QProgressDialog*>("FileOperationProgress");
    return progress && progress->isVisible();
}

}  // namespace

// A question asked in the middle of an operation is the window on top: no progress window
// covers it however long the user takes, and its buttons answer it.
TEST_F(FileOperationTest, AQuestionIsNeverCoveredByTheProgressWindow) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TFileOperation op(&owner);
    op.SetTitle("QEL:");
    op.SetOptions({fofAllowUndo, fofSimpleProgress});

    // The first file goes over slowly without a question; the second meets its old copy.
    const std::string big(3 << 20, 'a');
    WriteFile(S("a.txt"), big);
    WriteFile(S("b.txt"), "new");
    WriteFile(D("b.txt"), "old");
    bool slow = true;
    op.OnProgress = [&slow](TFileOperation&) {
        // exchange returns the old value and clears the flag, so only the first report sleeps. The
        // 700 ms make the run a slow one by the time "b.txt" raises its question.
        if (std::exchange(slow, false)) std::this_thread::sleep_for(std::chrono::milliseconds(700));
    };
    // Each flag starts at the value that fails the test, so a callback that never runs cannot pass
    // for a success.
    bool coveredAtFirst = true, coveredLater = true, answered = false;
    // Waits for the question to come up, then reads it for a while and answers it.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* question = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ConflictDialog" && w->isVisible()) question = w;
        if (!question) return;
        // Stopped before the wait below, which runs the event loop itself: the timer would fire
        // again there and enter this code a second time.
        look.stop();
        coveredAtFirst = ProgressShown(owner);
        QTest::qWait(900);  // the user reads the question
        // The second look catches a progress window that comes up with a delay, after the question
        // is already open.
        coveredLater = ProgressShown(owner);
        auto* keepBoth = question->findChild<QPushButton*>("btnKeepBoth");
        ASSERT_NE(keepBoth, nullptr);
        QTest::mouseClick(keepBoth, Qt::LeftButton);
        answered = true;
    });
    look.start();
    op.SetMode(foCopy);
    op.SetSource({S("a.txt"), S("b.txt")});
    op.SetDestination({Dst.native()});
    EXPECT_EQ(op.Execute(), 0);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(coveredAtFirst);
    EXPECT_FALSE(coveredLater);
    EXPECT_EQ(ReadFile(D("a.txt")), big);
    // Keeping both leaves the old text under the old name and puts the new file beside it with a
    // number.
    EXPECT_EQ(ReadFile(D("b.txt")), "old");
    EXPECT_EQ(ReadFile(D("b (2).txt")), "new");
    EXPECT_FALSE(ProgressShown(owner));

    // The trash question of a delete, answered slowly, is not covered either.
    bool coveredDelete = true;
    // This answerer takes over from the fixture's until the test ends. It waits in the event loop,
    // which gives a delayed progress window the chance to come up, and looks for it before it
    // answers.
    platform::TScopedDialogAnswerer slowly([&](const platform::TDialogRequest&) {
        QTest::qWait(900);
        coveredDelete = ProgressShown(owner);
        return platform::TDialogAnswer{platform::mrYes, {}};
    });
    // fofAllowUndo is still set from the copy, so this deletion asks the trash question.
    op.SetMode(foDelete);
    op.OnProgress = nullptr;
    op.SetSource({D("b (2).txt")});
    EXPECT_EQ(op.Execute(), 0);
    EXPECT_FALSE(coveredDelete);
    EXPECT_FALSE(fs::exists(D("b (2).txt")));
}

// The progress window shows while slow work runs and is gone when it ends.
TEST_F(FileOperationTest, TheProgressWindowShowsOnlyWhileWorkRuns) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TFileOperation op(&owner);
    op.SetOptions({fofSimpleProgress});
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(S(name), name);
    std::vector<bool> shown;
    op.OnProgress = [&](TFileOperation&) {
        // The look comes before the sleep, so the first report sees a run that has only just begun
        // and must find no window. With at least three reports the last follows 1200 ms or more of
        // sleeping, and by then the window must be up.
        shown.push_back(ProgressShown(owner));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a slow disk
    };
    op.SetMode(foCopy);
    op.SetSource({S("a.txt"), S("b.txt"), S("c.txt")});
    op.SetDestination({Dst.native()});
    EXPECT_EQ(op.Execute(), 0);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_FALSE(shown.front());
    EXPECT_TRUE(shown.back());
    // The owner and the operation are both still alive here, so the window has to be taken away by
    // the end of Execute and not by a destructor.
    EXPECT_FALSE(ProgressShown(owner));
}
