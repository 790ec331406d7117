// The Find dialog's description mode over the folders' description stores: field criteria,
// the general text over fields and comment, the folder annotation, and folders without a store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "filemanager/drawings/DescriptionCommands.h"
#include "filemanager/window/FindDialog.h"

using namespace qeldesk;
namespace fs = std::filesystem;

namespace {

class FindDescriptionsTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        qeltest::WriteFile(Root / "config" / "QELdesk" / "QELcfg.ini",
                           "[Fields]\r\nf1=Title\r\nf2=Sheet\r\n");
        RegisterDescriptions();
        qeltest::WriteFile(Dir / "qelfiles.xml",
                           qeltest::kStoreDeclaration +
                               "<files><dir>Old bridge note</dir>"
                               "<file name='a.dwg'><fd i='0'>Plan A</fd><fd i='1'>S1</fd>"
                               "<memo>steel frame</memo></file>"
                               "<file name='b.dwg'><fd i='0'>Other</fd></file>\r\n</files>");
        File("a.dwg");
        File("b.dwg");
        File("sub/c.dwg");
        Make();
        Show();
        List();
        Dlg = &Frv->FindDialog();
        Dlg->findChild<QComboBox*>("hbxDir")->setEditText(QString::fromStdString(Folder()));
        Dlg->findChild<QCheckBox*>("chSesc")->setChecked(true);
        Dlg->chSescClick();
    }
    void TearDown() override {
        WindowTest::TearDown();
        SetDescriptionPortMaker({});
    }
    std::vector<std::string> Search(const std::string& general, const std::string& field0,
                                    const std::string& folder = "") {
        Dlg->findChild<QLineEdit*>("cbxDesc")->setText(QString::fromStdString(general));
        Dlg->findChild<QLineEdit*>("edDir")->setText(QString::fromStdString(folder));
        Dlg->findChild<QTableWidget*>("Grid")->setItem(
            0, 1, new QTableWidgetItem(QString::fromStdString(field0)));
        Dlg->btnStartClick();
        while (Dlg->Searching()) QCoreApplication::processEvents();
        std::vector<std::string> found;
        for (const std::string& c : Dlg->ResultCaptions()) found.push_back(c);
        return found;
    }
    TfFind* Dlg = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FindDescriptionsTest, FieldsCommentAndFolderAnnotation) {
    auto* grid = Dlg->findChild<QTableWidget*>("Grid");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text().trimmed(), "Sheet");
    // No criterion finds nothing.
    EXPECT_EQ(Search("", ""), Names{});
    // A field criterion, lower-cased, against its own line only.
    EXPECT_EQ(Search("", "PLAN"), Names{Folder() + "a.dwg"});
    auto* list = Dlg->findChild<QTreeWidget*>("ListView1");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "Plan A , S1 , ");
    EXPECT_EQ(Search("", "S1"), Names{});
    // The general text over the fields and the comment.
    EXPECT_EQ(Search("Frame", ""), Names{Folder() + "a.dwg"});
    EXPECT_EQ(Search("frame", "other"), Names{});
    // The folder's annotation gives a folder row; the subfolder without a store adds nothing.
    EXPECT_EQ(Search("", "", "bridge"), Names{"[" + Folder() + "]"});
    EXPECT_EQ(list->topLevelItem(0)->text(3), "Old bridge note");
}
