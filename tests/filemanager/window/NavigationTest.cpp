// Getting to a folder: the folder tree and its places, the path box, and a folder or file
// handed over on the command line.
#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeView>

#include "WindowFixture.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/FolderTabs.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/RecentList.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Drives a real main window through key presses, tree selections, menu actions and direct handler
// calls, then reads back the folder listed, the list rows, the menus, the tabs and the messages
// recorded. Frv is used after Make() has run, either called by the test itself or through the
// Folders helper of HistoryTest. HotFolderTest and TabTest build on HistoryTest and share its way
// of reducing a path to its last name. Two tests need no window: one works on a tree model alone,
// the other on the start parameters. Files and folders made on disk are the input, so the order of
// making, listing and removing them is part of what is tested.
class NavigationTest : public qeltest::WindowTest {
protected:
    std::string TreeCaption(const QModelIndex& index) const {
        return index.data(Qt::DisplayRole).toString().toStdString();
    }
};

TEST_F(NavigationTest, TreeStartsAtHomeAndStillReachesTheRoot) {
    Make();
    QAbstractItemModel* tree = Frv->PTTree->model();
    // The first and the last top row are checked by position; other places may stand between them,
    // so the exact count is left open.
    ASSERT_GE(tree->rowCount(), 2);
    QModelIndex first = tree->index(0, 0);
    EXPECT_EQ(TreeCaption(first), "Home");
    EXPECT_EQ(qeltest::TreeModel(*Frv)->PathOf(first), NormalPath(HomeFolder()));
    QModelIndex last = tree->index(tree->rowCount() - 1, 0);
    EXPECT_EQ(qeltest::TreeModel(*Frv)->PathOf(last), "/");
    // A folder in the home folder is reached through Home, any other through the root.
    fs::create_directories(Home / "projects" / "bridge");
    // The selection has to open the branch level by level: bridge lies under projects, which lies
    // under Home, so two parent steps from the current index lead back to Home.
    Frv->SelectTreeFolder((Home / "projects" / "bridge").native());
    QModelIndex at = Frv->PTTree->currentIndex();
    EXPECT_EQ(TreeCaption(at), "bridge");
    EXPECT_EQ(TreeCaption(at.parent().parent()), "Home");
    EXPECT_EQ(Frv->CurrentFolder(), (Home / "projects" / "bridge").native() + "/");
    Frv->SelectTreeFolder(Dir.native());
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
    // The test folder is not under Home, so climbing from it must end at the root item. An index
    // without a valid parent is a top row.
    QModelIndex top = Frv->PTTree->currentIndex();
    while (top.parent().isValid()) top = top.parent();
    EXPECT_EQ(qeltest::TreeModel(*Frv)->PathOf(top), "/");
}

TEST_F(NavigationTest, TreeShowsFoldersMadeAndRemovedOnDisk) {
    fs::create_directories(Dir / "b");
    // The model is used without a tree view, with one top item called Work, so nothing but the
    // test itself asks for its children.
    TFolderTreeModel tree({{"Work", Dir.native(), {}}});
    QModelIndex work = tree.index(0, 0);
    // Children are read on demand: the row under Work is counted after fetchMore, and a tree view
    // would make the same two calls when a branch is opened.
    ASSERT_TRUE(tree.canFetchMore(work));
    tree.fetchMore(work);
    ASSERT_EQ(tree.rowCount(work), 1);
    fs::create_directories(Dir / "a");
    fs::remove(Dir / "b");
    // The change on disk reaches the model through the event loop, which qWaitFor keeps running.
    // The row count is 1 both before (b) and after (a), so the name is compared too; the count
    // alone would be satisfied at once.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return tree.rowCount(work) == 1 && tree.index(0, 0, work).data().toString() == "a";
    })) << "rows: "
        << tree.rowCount(work);
    EXPECT_EQ(tree.PathOf(tree.index(0, 0, work)), (Dir / "a").native());
    // A path no longer in the tree gives an invalid index, not the nearest folder above it.
    EXPECT_FALSE(tree.IndexOfPath((Dir / "b").native()).isValid());
}

TEST_F(NavigationTest, PathBoxGoesWhereTheTypedPathLeadsAndShowsTheFolderListed) {
    fs::create_directories(Dir / "sub" / "deeper");
    File("plan.dwg");
    Make();
    List();
    // The cases run in order and the relative ones start from the folder the case before has left:
    // sub leads to sub/, then deeper/ to sub/deeper/, then ../.. back to the test folder. Moving
    // or removing a case changes what the later ones mean.
    struct Case {
        std::string Typed;
        std::string Listed;  // with a trailing "/"
        // The file expected to be the one selected row. When it is empty the selection is not
        // checked.
        std::string Selected;
        // The message expected, or empty when none may appear. The last case also shows that a
        // failed path leaves the folder listed as it was.
        std::string Message;
    } cases[] = {
        {"sub", Folder() + "sub/", "", ""},
        {"deeper/", Folder() + "sub/deeper/", "", ""},
        {"../..", Folder(), "", ""},
        {(Dir / "sub").native(), Folder() + "sub/", "", ""},
        {"~", Home.native() + "/", "", ""},
        {Dir.native() + "/plan.dwg", Folder(), "plan.dwg", ""},
        {"no such folder", Folder(), "",
         "The folder " + Folder() + "no such folder does not exist."},
    };
    QLineEdit* box = Frv->PTShellCombo1->lineEdit();
    for (const Case& c : cases) {
        // The messages add up over the loop, so those of the case before are dropped first.
        Shown.clear();
        box->clear();
        // Real key events are sent instead of setting the text, so whatever reacts to typing in
        // the box takes part.
        QTest::keyClicks(box, QString::fromStdString(c.Typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(Frv->CurrentFolder(), c.Listed) << c.Typed;
        // CurrentFolder ends in a slash, while the box and its drop-down are compared in the form
        // NormalPath gives.
        std::string listed = NormalPath(c.Listed);
        EXPECT_EQ(Frv->PTShellCombo1->currentText().toStdString(), listed) << c.Typed;
        // The drop-down holds the folder and the folders above it, nothing typed.
        ASSERT_GE(Frv->PTShellCombo1->count(), 1);
        // The entries run upwards: the folder listed comes first and the root last, which is why
        // index 1 below is the parent folder.
        EXPECT_EQ(Frv->PTShellCombo1->itemText(0).toStdString(), listed);
        EXPECT_EQ(Frv->PTShellCombo1->itemText(Frv->PTShellCombo1->count() - 1), "/");
        if (!c.Selected.empty()) {
            ASSERT_EQ(Frv->ListView1->selectedItems().size(), 1) << c.Typed;
            EXPECT_EQ(Frv->ListView1->selectedItems()[0]->text(0).toStdString(), c.Selected);
        }
        if (c.Message.empty())
            EXPECT_TRUE(Shown.empty()) << c.Typed;
        else
            EXPECT_EQ(Shown, (std::vector<std::string>{c.Message}));
    }
    // A folder above, chosen from the drop-down, is listed.
    Frv->PTShellCombo1->setCurrentIndex(1);
    // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it itself.
    emit Frv->PTShellCombo1->activated(1);
    EXPECT_EQ(Frv->CurrentFolder(), Dir.parent_path().native() + "/");
}

// Typing a folder above the one listed and pressing Enter goes there: the box never completes
// the text by itself into a folder below it.
TEST_F(NavigationTest, TypingAFolderAboveGoesThereNotToTheCompletedChild) {
    fs::create_directories(Dir / "sub" / "deeper");
    // Shares its first letters with sub, so the typed text is the beginning of more than one
    // folder name.
    fs::create_directories(Dir / "subway");
    Make();
    Show();
    Frv->GoToPath((Dir / "sub" / "deeper").native());
    ASSERT_EQ(Frv->CurrentFolder(), Folder() + "sub/deeper/");
    QLineEdit* box = Frv->PTShellCombo1->lineEdit();
    for (const std::string& typed : {(Dir / "sub").native(), Dir.native()}) {
        box->setFocus();
        box->selectAll();
        // With the whole text selected, one Backspace empties the box, and the path is then typed
        // from nothing as a user would.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromStdString(typed));
        // Checked before Enter, so text added by a completion is caught here and not just by the
        // folder reached.
        EXPECT_EQ(box->text().toStdString(), typed);
        // Enter goes to the widget that has the focus, as a real key press does, and not straight
        // to the box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(Frv->CurrentFolder(), typed + "/");
        // Returns to the deepest folder, so that the next path typed is again above the one
        // listed.
        Frv->GoToPath((Dir / "sub" / "deeper").native());
    }
}

// Backspace goes up and focuses the folder just left, so Enter goes back into it.
TEST_F(NavigationTest, BackspaceFocusesTheFolderJustLeft) {
    // A second folder beside sub, so that sub is not focused merely for being the only one.
    fs::create_directories(Dir / "alpha");
    fs::create_directories(Dir / "sub" / "deeper");
    File("plan.dwg");
    Make();
    Show();
    Frv->GoToPath((Dir / "sub" / "deeper").native());
    // Each Backspace goes one level up: from sub/deeper to sub with deeper focused, then to the
    // test folder with sub focused.
    for (const std::string left : {"deeper", "sub"}) {
        Frv->ListView1->setFocus();
        QTest::keyClick(Frv->ListView1, Qt::Key_Backspace);
        QTreeWidgetItem* item = Frv->ListView1->currentItem();
        ASSERT_NE(item, nullptr) << left;
        EXPECT_EQ(item->text(0).toStdString(), left);
        // The current item and the selection are separate states in a tree widget, so both are
        // checked.
        EXPECT_TRUE(item->isSelected()) << left;
    }
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
}

// The tab strip under the list marks a tab as current only while the folder shown is that
// tab's folder; elsewhere no tab looks chosen.
TEST_F(NavigationTest, AFolderTabLooksCurrentOnlyInItsOwnFolder) {
    fs::create_directories(Dir / "sub");
    Make();
    Show();
    Frv->GoToPath((Dir / "sub").native());
    // Adds a tab for the folder shown, which makes sub the second tab, index 1.
    Frv->LockClick();
    ASSERT_EQ(Frv->TabSet1->count(), 2);  // the default tab and "sub"
    // Renders the strip to an image, because the claim is about how the tabs look; the index from
    // Current() would not show a tab still painted as chosen.
    auto strip = [this] { return Frv->TabSet1->grab().toImage(); };
    const QImage inSub = strip();
    Frv->GoToPath(Dir.native());
    EXPECT_EQ(Frv->FolderTabs().Current(), -1);
    const QImage elsewhere = strip();
    EXPECT_NE(elsewhere, inSub);
    // The default tab looks the same as the "sub" tab once neither is current.
    const QRect first = Frv->TabSet1->tabRect(0), second = Frv->TabSet1->tabRect(1);
    const QImage a = elsewhere.copy(first), b = elsewhere.copy(second);
    // One pixel near the top edge, halfway across, stands for the look of a tab. Whole images
    // could not be compared, since the two captions differ.
    const QColor ca = a.pixelColor(a.width() / 2, 2), cb = b.pixelColor(b.width() / 2, 2);
    EXPECT_EQ(ca, cb);
    Frv->GoToPath((Dir / "sub").native());
    EXPECT_EQ(Frv->FolderTabs().Current(), 1);
    // Back in its folder the strip must match the first picture pixel for pixel, so nothing of the
    // time without a current tab is left behind.
    EXPECT_EQ(strip(), inSub);
}

// A deep folder of a long name is shown whole in a narrow tree: the tree scrolls sideways.
TEST_F(NavigationTest, TreeItemsShowTheirWholeNames) {
    const std::string name = "a folder with a rather long name";
    const fs::path deep = Dir / "one" / "two" / "three" / name;
    fs::create_directories(deep);
    Make();
    Show();
    Frv->GoToPath(deep.native());
    QTreeView* tree = Frv->PTTree;
    const QModelIndex node = tree->currentIndex();
    ASSERT_TRUE(node.isValid());
    tree->scrollTo(node);
    // Lets pending layout and scroll events run before the geometry is read.
    QCoreApplication::processEvents();
    // visualRect is relative to the visible part, so the scroll offset is added to get the
    // position within the column. With a left edge of 40 and a scroll value of 60, the name starts
    // at 100, and the column must reach 100 plus the width of the text.
    const int needed = tree->visualRect(node).left() + tree->horizontalScrollBar()->value() +
                       tree->fontMetrics().horizontalAdvance(QString::fromStdString(name));
    EXPECT_GE(tree->columnWidth(0), needed);
}

TEST_F(NavigationTest, MessagesStandOverTheMainWindow) {
    Make();
    Show();
    List();
    // The text is set and the accept handler called directly, as this test is about which window
    // the message belongs to and not about the keys.
    Frv->PTShellCombo1->setEditText("missing");
    Frv->PTShellCombo1Accept();
    ASSERT_EQ(Parents.size(), 1u);
    EXPECT_EQ(Parents[0], Frv.get());
    EXPECT_EQ(Frv->PagesDlg->parentWidget(), Frv.get()) << "the Options stay over the window";
}

TEST_F(NavigationTest, AFileGivenAtStartOrLaterIsShownSelectedInItsFolder) {
    fs::create_directories(Dir / "sub");
    File("sub/b.dwg");
    File("a.dwg");
    Make();
    // Takes the start parameters as a list; a file among them leads to its folder being listed and
    // the file focused.
    Frv->InitOnFirstIdle({(Dir / "sub" / "b.dwg").native()});
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "sub/");
    ASSERT_NE(Frv->FolderPanel().Focused(), nullptr);
    // The panel and the list widget each hold a focused entry, and the two must name the same
    // file.
    EXPECT_EQ(Frv->FolderPanel().Focused()->Name, "b.dwg");
    EXPECT_EQ(Frv->ListView1->currentItem(), Row("b.dwg"));
    // The path arrives while the window already shows sub, so the folder must change and a.dwg
    // must be the one row selected.
    Frv->HandleInstanceCommand(1, (Dir / "a.dwg").native());
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
    ASSERT_EQ(Frv->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(Frv->ListView1->selectedItems()[0], Row("a.dwg"));
}

TEST(ProgramStart, StartPathsAreMadeAbsoluteAgainstTheStartsOwnFolder) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path base = fs::temp_directory_path() / ("qel-start-" + std::to_string(::getpid()));
    fs::create_directories(base / "a" / "b");
    struct Case {
        std::vector<std::string> Params;
        // What the parameters hold after the call. Started in a, the parameter b becomes base/a/b,
        // ./b/ gives the same without the dot and the last slash, and .. becomes base.
        std::vector<std::string> Handed;
        // True when a problem text must come back. The missing path is still made absolute, so the
        // text can name it in full.
        bool Missing;
    } cases[] = {
        {{"b"}, {(base / "a" / "b").native()}, false},
        {{"./b/"}, {(base / "a" / "b").native()}, false},
        {{".."}, {base.native()}, false},
        {{(base / "a").native() + "/"}, {(base / "a").native()}, false},
        {{"nothing"}, {(base / "a" / "nothing").native()}, true},
        {{"/f", "b"}, {"/f", "b"}, false},  // the find switch is no path
        {{}, {}, false},
    };
    for (Case& c : cases) {
        // ResolveStartPath rewrites the list it is given, so the result is read from this same
        // variable.
        std::vector<std::string> params = c.Params;
        // The folder to start from is passed in; the test never changes its own working directory.
        std::string problem = ResolveStartPath(params, (base / "a").native());
        EXPECT_EQ(params, c.Handed);
        EXPECT_EQ(!problem.empty(), c.Missing) << problem;
        if (c.Missing) {
            EXPECT_NE(problem.find(c.Handed[0]), std::string::npos) << problem;
        }
    }
    fs::remove_all(base);
}

}  // namespace

namespace {

// Visits folders through the tree and reads the back and forward menus. The folder first listed
// appears in those menus as w, the last part of the test folder's path.
class HistoryTest : public qeltest::WindowTest {
protected:
    // Makes the folders and lists the test folder.
    void Folders(std::initializer_list<const char*> names) {
        for (const char* n : names) fs::create_directories(Dir / n);
        Make();
        List();
    }
    void Visit(const std::string& name) { Frv->SelectTreeFolder((Dir / name).native()); }
    // Gives the last name of the folder listed. The trailing slash is taken off first, since
    // filename() is empty for a path that ends in one. This method hides the fixture's message
    // list of the same name in this class and in those derived from it.
    std::string Shown() const {
        return fs::path(RemoveTrailingBackslash(Frv->CurrentFolder())).filename().native();
    }
    // Gives the menu's entries from top to bottom as last names, so the order in the expected
    // lists is the order on screen.
    static std::vector<std::string> Entries(QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions())
            out.push_back(fs::path(RemoveTrailingBackslash(a->text().toStdString())).filename());
        return out;
    }
    bool BackOn() const { return Frv->Action(MainAction::btnback)->isEnabled(); }
    bool ForwardOn() const { return Frv->Action(MainAction::btnforw)->isEnabled(); }
};

TEST_F(HistoryTest, BackGoesToTheFolderBeforeAndForwardReturns) {
    Folders({"A", "B", "C"});
    EXPECT_FALSE(ForwardOn());
    for (const char* f : {"A", "B", "C"}) Visit(f);
    // The newest folder left is on top. The folders shown were w, A, B and C; C is the one shown
    // now and so is not in the list.
    EXPECT_EQ(Entries(Frv->pupleft), (std::vector<std::string>{"B", "A", "w"}));
    // The steps run one after another from C. Going back twice passes B and reaches A, and going
    // forward twice returns to C, where the forward list is empty again.
    struct Step {
        void (Tfrv::*Command)();
        const char* Shown;
        bool Back, Forward;
    } steps[] = {{&Tfrv::btnbackClick, "B", true, true},
                 {&Tfrv::btnbackClick, "A", true, true},
                 {&Tfrv::btnforwClick, "B", true, true},
                 {&Tfrv::btnforwClick, "C", true, false}};
    for (const Step& s : steps) {
        (Frv.get()->*s.Command)();
        EXPECT_EQ(Shown(), s.Shown);
        EXPECT_EQ(BackOn(), s.Back) << s.Shown;
        EXPECT_EQ(ForwardOn(), s.Forward) << s.Shown;
    }
    EXPECT_EQ(Entries(Frv->pupleft), (std::vector<std::string>{"B", "A", "w"}));
    // A folder chosen from the back list: the folders passed over go forward, nearest on top.
    Frv->BackClick(Frv->pupleft->actions()[2]);
    EXPECT_EQ(Shown(), "w");
    EXPECT_TRUE(Entries(Frv->pupleft).empty());
    EXPECT_FALSE(BackOn());
    // Going from C to w passes over B and A. Each is put on top in turn, so A, the nearest to w,
    // comes first and C, left first, comes last.
    EXPECT_EQ(Entries(Frv->pupright), (std::vector<std::string>{"A", "B", "C"}));
    // Entry 1 is B. The A above it is passed over and moves to the back list on top of w, and C
    // stays ahead.
    Frv->FwdClick(Frv->pupright->actions()[1]);
    EXPECT_EQ(Shown(), "B");
    EXPECT_EQ(Entries(Frv->pupleft), (std::vector<std::string>{"A", "w"}));
    EXPECT_EQ(Entries(Frv->pupright), (std::vector<std::string>{"C"}));
    // A new folder empties the forward list; a reload of the folder shown adds nothing.
    Visit("A");
    // The visit to A started from B, so B now tops the back list. C can no longer be reached by
    // going forward.
    EXPECT_FALSE(ForwardOn());
    Frv->GoToPath((Dir / "A").native());
    EXPECT_EQ(Entries(Frv->pupleft), (std::vector<std::string>{"B", "A", "w"}));
}

TEST_F(HistoryTest, TheBackListKeepsNineFolders) {
    Folders({"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"});
    for (int i = 1; i <= 9; ++i) Visit(std::string(1, 'f').append(std::to_string(i)));
    // Ten folders shown: the nine left are kept.
    EXPECT_EQ(Frv->pupleft->actions().size(), 9);
    EXPECT_EQ(Entries(Frv->pupleft).back(), "w");
    // Leaving f9 puts it on top of a full list and pushes w off the bottom, so f1 becomes the
    // oldest kept.
    Visit("f10");
    EXPECT_EQ(Frv->pupleft->actions().size(), 9);
    EXPECT_EQ(Entries(Frv->pupleft).back(), "f1") << "the oldest is gone";
}

class HotFolderTest : public HistoryTest {
protected:
    // Opens the hot list before adding, as a user would. AddCurrent1Click takes the folder out
    // when it is already listed, so a second call in the same folder would undo the first.
    void AddShown() {
        Frv->HotDirectories1Click();
        Frv->AddCurrent1Click();
    }
    // The folders of the hot list from top to bottom, as last names.
    std::vector<std::string> Hot() const {
        std::vector<std::string> out;
        for (QAction* a : Frv->HotFolderItems())
            out.push_back(fs::path(RemoveTrailingBackslash(a->text().toStdString())).filename());
        return out;
    }
};

TEST_F(HotFolderTest, ATwelfthHotFolderReplacesTheTenth) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back(std::string(1, 'h').append(std::to_string(i)));
        fs::create_directories(Dir / names.back());
    }
    Make();
    for (const std::string& n : names) {
        Frv->GoToPath((Dir / n).native());
        AddShown();
    }
    // After eleven folders the list is h10 down to h0, with h1 in tenth place. Adding h11 puts it
    // on top and drops h1, while h0 keeps the last place, so eleven remain.
    EXPECT_EQ(Hot(), (std::vector<std::string>{"h11", "h10", "h9", "h8", "h7", "h6", "h5", "h4",
                                               "h3", "h2", "h0"}));
    // The folder shown is checked, and the add item offers to remove it.
    Frv->HotDirectories1Click();
    QAction* add = Frv->Action(MainAction::AddCurrent1);
    EXPECT_EQ(add->text(), "Remove current dir from list");
    EXPECT_TRUE(Frv->HotFolderItems()[0]->isChecked());
    EXPECT_FALSE(Frv->HotFolderItems()[1]->isChecked());
    // The folder shown, h11, is listed, so the same command now removes it and h10 moves to the
    // top.
    Frv->AddCurrent1Click();
    EXPECT_EQ(Hot().front(), "h10");
    // The tool button's menu copies the folders and the add item, and goes where they say.
    emit Frv->pupfav->aboutToShow();
    ASSERT_EQ(Frv->pupfav->actions().size(), 12);
    // With h11 removed, the folder shown is no longer in the list, so the item offers to add
    // again.
    EXPECT_EQ(Frv->pupfav->actions().back()->text(), "Add current dir to list");
    // The copied folders start at the top of the menu: entry 0 is h10 and entry 1 is h9.
    Frv->pupfav->actions()[1]->trigger();
    EXPECT_EQ(Shown(), "h9");
}

TEST_F(HotFolderTest, AHotFolderThatIsGoneIsRemovedOnlyWhenTheUserSaysYes) {
    Folders({"gone"});
    Frv->GoToPath((Dir / "gone").native());
    AddShown();
    // Goes back to the test folder, so the folder about to be deleted is not the one listed.
    List();
    fs::remove(Dir / "gone");
    std::vector<std::string> asked;
    // The answerer below captures this by reference, so changing it later changes the reply to the
    // next question without a new answerer.
    int32_t answer = platform::IDNO;
    platform::TScopedDialogAnswerer answers([&](const platform::TDialogRequest& r) {
        asked.push_back(r.Text);
        return platform::TDialogAnswer{answer, {}};
    });
    Frv->HotFolderItems()[0]->trigger();
    EXPECT_EQ(
        asked,
        (std::vector<std::string>{"The directory  doesn't exists.\r\nRemove it from Hot List?"}));
    // After a No the entry stays and the folder listed does not change, which is what lets the
    // same entry be triggered again below.
    EXPECT_EQ(Hot(), (std::vector<std::string>{"gone"}));
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
    answer = platform::IDYES;
    Frv->HotFolderItems()[0]->trigger();
    EXPECT_TRUE(Hot().empty());
}

class TabTest : public HistoryTest {
protected:
    // The captions from left to right, so a position in the result is also the tab's index.
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (int i = 0; i < Frv->TabSet1->count(); ++i)
            out.push_back(Frv->TabSet1->tabText(i).toStdString());
        return out;
    }
};

TEST_F(TabTest, AStoredTabOpensItsFolder) {
    fs::create_directories(Dir / "work");
    // Written before Make(), so that the tabs are there when the window is built. The first entry
    // has a caption, a folder and a number separated by semicolons; the second is a bare folder,
    // which then serves as its own caption.
    qeltest::WriteFile(IniPath(), "[tabs]\ncount=2\n1=Work;" + (Dir / "work").native() +
                                      ";50\n2=" + Dir.native() + "\n");
    Make();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Work", Dir.native()}));
    // The change handler is called directly with the index of the tab.
    Frv->TabSet1Change(0);
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "work/");
    Frv->TabSet1Change(1);
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
}

TEST_F(TabTest, LockingAddsOneTabAndDropsAddTabsForNewFolders) {
    Folders({"bridge", "other"});
    qeltest::WriteFile(Dir / "other" / "plan.dwg", "x");
    // Tabs may exist from the start, so the tests below count from here. A first tab added at the
    // end gets this number as its index.
    int before = Frv->TabSet1->count();
    Visit("bridge");
    Frv->LockClick();
    Frv->LockClick();
    // The second click in the same folder finds its tab and adds none.
    ASSERT_EQ(Frv->TabSet1->count(), before + 1);
    EXPECT_EQ(Captions().back(), "bridge");
    EXPECT_EQ(Frv->FolderTabs().Paths().back().Path, Folder() + "bridge/");
    EXPECT_EQ(Frv->FolderTabs().Paths().back().SpecialFolder, 50);
    EXPECT_EQ(Frv->FolderTabs().Current(), before);
    // Dropping a folder that has a tab, or a path that is gone, adds nothing; a file adds its
    // folder's tab, without changing the tab chosen or the folder shown.
    Frv->tabdrpDrop({(Dir / "bridge").native()});
    Frv->tabdrpDrop({(Dir / "missing" / "x.dwg").native()});
    EXPECT_EQ(Frv->TabSet1->count(), before + 1);
    // Two paths are dropped together, yet the count grows by one. The tab added belongs to the
    // folder that holds the file, not to the file.
    Frv->tabdrpDrop({(Dir / "other" / "plan.dwg").native(), Dir.native()});
    ASSERT_EQ(Frv->TabSet1->count(), before + 2);
    EXPECT_EQ(Captions().back(), "other");
    // A tab made by a drop stores its folder without the trailing slash, while one made by locking
    // stores it with the slash. Code that compares tab folders has to allow for both.
    EXPECT_EQ(Frv->FolderTabs().Paths().back().Path, Folder() + "other");
    EXPECT_EQ(Frv->TabSet1->currentIndex(), before);
    EXPECT_EQ(Shown(), "bridge");
    // Renaming asks for the caption; deleting leaves no tab chosen and goes nowhere.
    platform::TScopedDialogAnswerer answers([](const platform::TDialogRequest& r) {
        EXPECT_EQ(r.Caption, "Rename Tab");
        EXPECT_EQ(r.Text, "New sub directory");
        // The dialog starts with the present caption. These checks run when the question is asked,
        // and the new caption below proves that it was.
        EXPECT_EQ(r.Value, "bridge");
        return platform::TDialogAnswer{platform::IDOK, "Bridge works"};
    });
    Frv->RenameTab1Click();
    EXPECT_EQ(Captions()[size_t(before)], "Bridge works");
    // Removes the renamed tab, which was the chosen one. The tab of other stays, so the count
    // falls from before + 2 to before + 1.
    Frv->Delete2Click();
    EXPECT_EQ(Frv->TabSet1->count(), before + 1);
    EXPECT_EQ(Frv->FolderTabs().Current(), -1);
    EXPECT_EQ(Captions().back(), "other");
    EXPECT_EQ(Shown(), "bridge");
}

TEST_F(HistoryTest, ClipboardPathsGoBothWays) {
    fs::create_directories(Dir / "sub");
    File("a.dwg");
    File("b.dwg");
    File("sub/c.dwg");
    Make();
    List();
    Select("a.dwg");
    Frv->nameToClipExecute();
    // A single path is copied without a line end, so it can be pasted straight into a path box.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Folder() + "a.dwg");
    // Adds b.dwg to the selection and keeps a.dwg. With two files each path is followed by a
    // carriage return and line feed, the last one too.
    Row("b.dwg")->setSelected(true);
    Frv->nameToClipExecute();
    // Built from the rows as listed, so the test does not depend on how the list is sorted.
    std::string both;  // in the list's order
    for (const std::string& name : Rows())
        if (name == "a.dwg" || name == "b.dwg") both += Folder() + name + "\r\n";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), both);
    // A path whose folder does not exist does nothing.
    QGuiApplication::clipboard()->setText(QString::fromStdString(Folder() + "nope/c.dwg"));
    Frv->ClipToNameExecute();
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
    // The line feed at the end is deliberate: copied text often carries one, and it must not
    // become part of the file name.
    QGuiApplication::clipboard()->setText(QString::fromStdString(Folder() + "sub/c.dwg\n"));
    Frv->ClipToNameExecute();
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "sub/");
    ASSERT_NE(Frv->FolderPanel().Focused(), nullptr);
    EXPECT_EQ(Frv->FolderPanel().Focused()->Name, "c.dwg");
    ASSERT_EQ(Frv->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(Frv->ListView1->selectedItems()[0], Row("c.dwg"));
}

}  // namespace
