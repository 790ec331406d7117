#include <QButtonGroup>
#include <QCheckBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "TestSupport.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ProgramFolders.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class OptionsDialogTest : public qeltest::PrivateHome {
protected:
    void Start(const std::string& ini = {}) {
        if (!ini.empty()) qeltest::WriteFile(IniPath(), ini);
        Frv = std::make_unique<Tfrv>();
        Dlg = Frv->PagesDlg.get();
    }
    void Restart() {
        Frv->close();
        Frv.reset();
        Start();
    }
    void TearDown() override {
        if (Frv) Frv->close();
        Frv.reset();
        PrivateHome::TearDown();
    }
    platform::TIniFile Ini() const { return platform::TIniFile(IniPath().string()); }

    std::unique_ptr<Tfrv> Frv;
    TPagesDlg* Dlg = nullptr;
};

TEST_F(OptionsDialogTest, CacheFolderDefaultsToTheCacheFolderAndIsWrittenOnlyWhenChanged) {
    Start();
    EXPECT_EQ(Dlg->cbxCachname->text().toStdString(), DefaultThumbCacheFolder());
    Dlg->OKBtnClick();
    EXPECT_EQ(Ini().ReadString("Cache", "FolderName", "none"), "none");
    Dlg->cbxCachname->setText("/var/cache/mine");
    Dlg->OKBtnClick();
    EXPECT_EQ(Ini().ReadString("Cache", "FolderName", "none"), "/var/cache/mine");
}

TEST_F(OptionsDialogTest, AssociationEnteredWithADotIsFoundWithoutIt) {
    Start();
    Dlg->flapp->setText("/usr/bin/viewer");
    Dlg->edext->setText(" .dxf ");
    Dlg->btnexaddClick();
    Dlg->OKBtnClick();
    EXPECT_EQ(Dlg->LookupViewer("DXF"), "/usr/bin/viewer");
    EXPECT_EQ(Dlg->LookupViewer("dxf"), "/usr/bin/viewer");
    EXPECT_EQ(Ini().ReadString("ExternalViewers", "DXF", ""), "/usr/bin/viewer");
    Restart();
    EXPECT_EQ(Dlg->LookupViewer("DXF"), "/usr/bin/viewer");
}

TEST_F(OptionsDialogTest, DeleteWithoutSelectionStillRewritesTheViewersOnOk) {
    Start("[ExternalViewers]\r\n.dwg=/bin/v\r\n");
    Dlg->lvex->setCurrentItem(nullptr);
    Dlg->btnexdelClick();
    EXPECT_EQ(Dlg->lvex->topLevelItemCount(), 1);
    Dlg->OKBtnClick();
    auto values = Ini().ReadSectionValues("ExternalViewers");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"DWG", "/bin/v"}));
    EXPECT_EQ(Dlg->LookupViewer("DWG"), "/bin/v");
}

TEST_F(OptionsDialogTest, GridLinesTickedStayOnAfterCancel) {
    Start();
    ASSERT_FALSE(Frv->FListGridLines);
    Dlg->cbxGrid->setChecked(true);
    Dlg->CancelClick();
    EXPECT_TRUE(Frv->FListGridLines);
    EXPECT_TRUE(Dlg->cbxGrid->isChecked());
}

TEST_F(OptionsDialogTest, ListFontChosenIsAppliedAtOnceAndKeptAfterCancel) {
    Start();
    Dlg->FontComboBox1->setCurrentFont(QFont("DejaVu Sans Mono"));
    Dlg->CheckBox1->setChecked(true);
    Dlg->CancelClick();
    EXPECT_EQ(Frv->FLstFontName, Dlg->FontComboBox1->currentFont().family().toStdString());
    EXPECT_EQ(Frv->ListView1->font().family().toStdString(), Frv->FLstFontName);
    EXPECT_TRUE(Frv->ListView1->font().bold());
}

TEST_F(OptionsDialogTest, BricsCadInAnyLetterCase) {
    for (const char* path :
         {"/opt/BricsCAD/bin/bricscad", "/opt/BRICSCAD/x", "/usr/bin/bricscad"}) {
        Start(std::string("[Applications]\r\nAcad=") + path + "\r\n");
        EXPECT_TRUE(IsBricsCAD) << path;
        Frv->close();
        Frv.reset();
    }
    Start();
    Dlg->dlgAName->setText("/usr/bin/acad");
    Dlg->OKBtnClick();
    EXPECT_FALSE(IsBricsCAD);
    Dlg->dlgAName->setText("/x/BriCsCaD");
    Dlg->OKBtnClick();
    EXPECT_TRUE(IsBricsCAD);
}

TEST_F(OptionsDialogTest, FontFoldersRoundTripAndJoin) {
    Start("[ViewerFontPath]\r\nCount=2\r\nItem0=/fonts/a/\r\nItem1=/fonts/b/\r\n");
    EXPECT_EQ(ViewerFontPaths, "/fonts/a/;/fonts/b/");
    Dlg->btnFontAddClick("/fonts/c");
    Dlg->lstFontPath->setCurrentRow(2);
    Dlg->btnFontMoveClick(-1);
    Dlg->btnFontMoveClick(-1);
    Dlg->btnFontMoveClick(-1);  // at the top: nothing
    EXPECT_EQ(Dlg->lstFontPath->currentRow(), 0);
    Dlg->OKBtnClick();
    EXPECT_EQ(ViewerFontPaths, "/fonts/c/;/fonts/a/;/fonts/b/");
    EXPECT_EQ(Ini().ReadList("ViewerFontPath"),
              (std::vector<std::string>{"/fonts/c/", "/fonts/a/", "/fonts/b/"}));
    Dlg->lstFontPath->clear();
    Dlg->OKBtnClick();
    EXPECT_EQ(ViewerFontPaths, "");
    Restart();
    EXPECT_EQ(Dlg->lstFontPath->count(), 0);
}

TEST_F(OptionsDialogTest, StoredControlsRoundTripThroughReport) {
    Start();
    EXPECT_TRUE(Dlg->Checked("cbxNetbk"));
    EXPECT_EQ(Dlg->ItemIndex("RadioGroup1"), 1);
    Dlg->SetChecked("cbxQuote", true);
    Dlg->SetChecked("cbxNetbk", false);
    Dlg->SetChecked("cbxDatacad", true);
    Dlg->findChild<QGroupBox*>("rgDelimiter")->findChildren<QRadioButton*>()[2]->setChecked(true);
    Dlg->dlgDatacadexe->setText("/opt/dc/dc.exe");
    EXPECT_TRUE(Frv->FDataCad);
    Dlg->CancelClick();
    EXPECT_TRUE(Ini().ReadBool("Report", "cbxQuote", false));
    Restart();
    EXPECT_TRUE(Dlg->Checked("cbxQuote"));
    EXPECT_FALSE(Dlg->Checked("cbxNetbk"));
    EXPECT_EQ(Dlg->ItemIndex("rgDelimiter"), 2);
    EXPECT_EQ(Dlg->dlgDatacadexe->text().toStdString(), "/opt/dc/dc.exe");
    EXPECT_TRUE(Dlg->dlgDatacadexe->isEnabled());
    EXPECT_TRUE(Frv->FDataCad);
}

TEST_F(OptionsDialogTest, GrabEveryPage) {
    Start();
    const char* out = std::getenv("QEL_RENDER_OUT");
    fs::path folder = out ? fs::path(out) : Root;
    fs::create_directories(folder);
    Dlg->resize(640, 520);
    Dlg->show();
    for (int i = 0; i < Dlg->Pages->count(); ++i) {
        Dlg->Pages->setCurrentIndex(i);
        std::string name = "qeldesk-options-" + std::to_string(i) + ".png";
        EXPECT_TRUE(Dlg->grab().save(QString::fromStdString((folder / name).string())));
    }
    EXPECT_EQ(Dlg->Pages->count(), 9);
    Dlg->hide();
}

}  // namespace
