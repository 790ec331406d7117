/*
 * Runs the copy, move and rename commands in a file list window and checks that the entry in
 * qelfiles.xml goes with the file. SetUp writes a store where a.dwg has one field text and a memo.
 * Run then selects that file, answers the target dialog and calls the command it was given as a
 * member pointer. The tests read the result through a newly constructed tprops for the source or
 * the target folder, and one also looks at the description column of the list.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <filesystem>

#include "filemanager/drawings/DescriptionCommands.h"
#include "filemanager/drawings/DescriptionStore.h"
#include "filemanager/window/CopyDialog.h"
#include "filemanager/window/FileCommands.h"
#include "tests/filemanager/window/WindowFixture.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Copies, moves and renames with "With description": the entries of qelfiles.xml follow the
// files.
class DescriptionsFollowFilesTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        qeltest::WriteFile(Root / "config" / "QELdesk" / "QELcfg.ini", "[Fields]\r\nf1=Title\r\n");
        RegisterDescriptions();
        Out = Root / "out";
        fs::create_directories(Out);
        // The store and the drawing are written before the window is made and the folder listed,
        // so the list is built with both in place.
        qeltest::WriteFile(Dir / "qelfiles.xml",
                           qeltest::kStoreDeclaration +
                               "<files><file name='a.dwg'><fd i='0'>Plan A</fd>"
                               "<memo>note</memo></file></files>");
        File("a.dwg", "a");
        Make();
        Show();
        List();
    }
    void TearDown() override {
        WindowTest::TearDown();
        SetDescriptionPortMaker({});
    }
    void Run(void (Tfrv::*command)(), const std::string& target) {
        Frv->ListView1->clearSelection();
        Row("a.dwg")->setSelected(true);
        Frv->ListView1->setCurrentItem(Row("a.dwg"), 0, QItemSelectionModel::NoUpdate);
        FocusPane(Frv->ListView1);
        // Set before the command runs, since the handler stands in for the user: it enters the
        // target, ticks the box, presses OK and reports Accepted.
        Frv->FileCommands().TargetDialog().OnExecute = [target](TfdlgCopy& d) {
            d.SetTargetText(target);
            d.CheckBox1->setChecked(true);
            d.OKBtnClick();
            return int(QDialog::Accepted);
        };
        (Frv.get()->*command)();
    }
    fs::path Out;
};

TEST_F(DescriptionsFollowFilesTest, ACopyHereTakesTheDescriptionAndComment) {
    // With no extension in the mask, the star stands for the whole name: a.dwg becomes ba.dwg.
    Run(&Tfrv::btnCopyClick, "b*");
    ASSERT_TRUE(fs::exists(Dir / "ba.dwg"));
    tprops store(Folder());
    EXPECT_EQ(store.GetMemo("ba.dwg"), "note");
    EXPECT_EQ(store.GetMemo("a.dwg"), "note");
    ASSERT_NE(Row("ba.dwg"), nullptr);
    EXPECT_EQ(Row("ba.dwg")->text(DescriptionColumn).toStdString(), "Plan A");
}

TEST_F(DescriptionsFollowFilesTest, ACopyElsewhereFillsThatFoldersStoreUnderTheTargetName) {
    // Here the mask brings its own extension, so the star stands for the bare name and a.dwg
    // becomes a.bak.
    Run(&Tfrv::btnCopyClick, Out.native() + "/*.bak");
    ASSERT_TRUE(fs::exists(Out / "a.bak"));
    tprops store(Out.native() + "/");
    EXPECT_EQ(store.GetMemo("a.bak"), "note");
    EXPECT_EQ(store.GetFieldValues("a.bak", 0), "Plan A\r\n");
}

TEST_F(DescriptionsFollowFilesTest, AMoveTakesTheEntryAlongAndTheOldOneIsPurged) {
    Run(&Tfrv::btnMoveClick, Out.native() + "/a.dwg");
    ASSERT_TRUE(fs::exists(Out / "a.dwg"));
    EXPECT_EQ(tprops(Out.native() + "/").GetMemo("a.dwg"), "note");
    EXPECT_EQ(tprops(Folder()).FindFileEntry("a.dwg"), nullptr);
}

TEST_F(DescriptionsFollowFilesTest, ARenameRenamesTheEntry) {
    Run(&Tfrv::btnRenameClick, "renamed.dwg");
    ASSERT_TRUE(fs::exists(Dir / "renamed.dwg"));
    tprops store(Folder());
    EXPECT_EQ(store.GetMemo("renamed.dwg"), "note");
    EXPECT_EQ(store.FindFileEntry("a.dwg"), nullptr);
}

}  // namespace
