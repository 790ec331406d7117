// Getting to a folder: the folder tree and its places, the path box, and a folder or file
// handed over on the command line.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

#include "WindowFixture.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/ProgramUtils.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class NavigationTest : public qeltest::WindowTest {
protected:
    std::string TreeCaption(const QModelIndex& index) const {
        return index.data(Qt::DisplayRole).toString().toStdString();
    }
};

TEST_F(NavigationTest, TreeStartsAtHomeAndStillReachesTheRoot) {
    Make();
    QAbstractItemModel* tree = Frv->PTTree->model();
    ASSERT_GE(tree->rowCount(), 2);
    QModelIndex first = tree->index(0, 0);
    EXPECT_EQ(TreeCaption(first), "Home");
    EXPECT_EQ(Frv->FTreeModel->PathOf(first), NormalPath(HomeFolder()));
    QModelIndex last = tree->index(tree->rowCount() - 1, 0);
    EXPECT_EQ(Frv->FTreeModel->PathOf(last), "/");
    // A folder in the home folder is reached through Home, any other through the root.
    fs::create_directories(Home / "projects" / "bridge");
    Frv->SelectTreeFolder((Home / "projects" / "bridge").native());
    QModelIndex at = Frv->PTTree->currentIndex();
    EXPECT_EQ(TreeCaption(at), "bridge");
    EXPECT_EQ(TreeCaption(at.parent().parent()), "Home");
    EXPECT_EQ(Frv->FCurrentDir, (Home / "projects" / "bridge").native() + "/");
    Frv->SelectTreeFolder(Dir.native());
    EXPECT_EQ(Frv->FCurrentDir, Folder());
    QModelIndex top = Frv->PTTree->currentIndex();
    while (top.parent().isValid()) top = top.parent();
    EXPECT_EQ(Frv->FTreeModel->PathOf(top), "/");
}

TEST_F(NavigationTest, TreeShowsFoldersMadeAndRemovedOnDisk) {
    fs::create_directories(Dir / "b");
    TFolderTreeModel tree({{"Work", Dir.native(), {}}});
    QModelIndex work = tree.index(0, 0);
    ASSERT_TRUE(tree.canFetchMore(work));
    tree.fetchMore(work);
    ASSERT_EQ(tree.rowCount(work), 1);
    fs::create_directories(Dir / "a");
    fs::remove(Dir / "b");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return tree.rowCount(work) == 1 && tree.index(0, 0, work).data().toString() == "a";
    })) << "rows: "
        << tree.rowCount(work);
    EXPECT_EQ(tree.PathOf(tree.index(0, 0, work)), (Dir / "a").native());
    EXPECT_FALSE(tree.IndexOfPath((Dir / "b").native()).isValid());
}

TEST_F(NavigationTest, PathBoxGoesWhereTheTypedPathLeadsAndShowsTheFolderListed) {
    fs::create_directories(Dir / "sub" / "deeper");
    File("plan.dwg");
    Make();
    List();
    struct Case {
        std::string Typed;
        std::string Listed;  // with a trailing "/"
        std::string Selected;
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
        Shown.clear();
        box->clear();
        QTest::keyClicks(box, QString::fromStdString(c.Typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(Frv->FCurrentDir, c.Listed) << c.Typed;
        std::string listed = NormalPath(c.Listed);
        EXPECT_EQ(Frv->PTShellCombo1->currentText().toStdString(), listed) << c.Typed;
        // The drop-down holds the folder and the folders above it, nothing typed.
        ASSERT_GE(Frv->PTShellCombo1->count(), 1);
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
    emit Frv->PTShellCombo1->activated(1);
    EXPECT_EQ(Frv->FCurrentDir, Dir.parent_path().native() + "/");
}

TEST_F(NavigationTest, MessagesStandOverTheMainWindow) {
    Make();
    Show();
    List();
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
    Frv->InitOnFirstIdle({(Dir / "sub" / "b.dwg").native()});
    EXPECT_EQ(Frv->FCurrentDir, Folder() + "sub/");
    ASSERT_NE(Frv->FCurrentObject, nullptr);
    EXPECT_EQ(Frv->FCurrentObject->Name, "b.dwg");
    EXPECT_EQ(Frv->ListView1->currentItem(), Row("b.dwg"));
    Frv->HandleInstanceCommand(1, (Dir / "a.dwg").native());
    EXPECT_EQ(Frv->FCurrentDir, Folder());
    ASSERT_EQ(Frv->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(Frv->ListView1->selectedItems()[0], Row("a.dwg"));
}

TEST(ProgramStart, StartPathsAreMadeAbsoluteAgainstTheStartsOwnFolder) {
    fs::path base = fs::temp_directory_path() / ("qel-start-" + std::to_string(::getpid()));
    fs::create_directories(base / "a" / "b");
    struct Case {
        std::vector<std::string> Params;
        std::vector<std::string> Handed;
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
        std::vector<std::string> params = c.Params;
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
