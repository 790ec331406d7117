/*
 * Drives the main window over a small folder to check selecting by command and by mask, the status
 * bar count, the filter menu and the dialogs around them. Tests call Open first, which fills the
 * folder and lists it, then set a selection with SelectOnly, run a command and compare Selected or
 * SortedRows. Questions the window asks are answered by a TScopedDialogAnswerer, and the filters
 * dialog is handed to FilterDialogHook, so no user is needed. The mask lists and the filters
 * belong to the window, so within a test a later step builds on what an earlier one stored.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>

#include "WindowFixture.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/ConflictDialog.h"
#include "filemanager/window/CopyDialog.h"
#include "filemanager/window/FileCommands.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FilterDialog.h"
#include "filemanager/window/RecentList.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "platform/core/IniFile.h"

using namespace qeldesk;
using namespace qeltest;
namespace fs = std::filesystem;

namespace {

class SelectionTest : public WindowTest {
protected:
    // The files must be there before List reads the folder, and the rows must be there before a
    // test looks one up. "folder.dwg" is a folder whose name fits "*.dwg", which shows whether a
    // mask passes over folders. "b.DWG" does the same for upper and lower case.
    void Open() {
        for (const char* name : {"a.dwg", "b.DWG", "c.txt", "d.bak"}) File(name);
        fs::create_directories(Dir / "folder.dwg");
        Make();
        Show();
        List();
        FocusPane(Frv->ListView1);
    }
    // The names are sorted, so a comparison does not depend on the order of the rows.
    std::vector<std::string> Selected() const {
        std::vector<std::string> names;
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i)
            if (Frv->ListView1->topLevelItem(i)->isSelected())
                names.push_back(Frv->ListView1->topLevelItem(i)->text(0).toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The old selection is cleared first, so an empty list of names means nothing is selected.
    void SelectOnly(const std::vector<std::string>& names) {
        Frv->ListView1->clearSelection();
        for (const std::string& n : names) Row(n)->setSelected(true);
    }
    // The click handlers take a menu action, so the mask is stored in the list first and its
    // action handed back.
    QAction* MaskEntry(tmru& list, const QString& caption) { return list.AddMask(caption); }
    std::vector<std::string> SortedRows() const {
        std::vector<std::string> rows = Rows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The filters stand before the first separator of the menu; what follows are commands and is
    // left out.
    std::vector<std::string> FilterCaptions() const {
        std::vector<std::string> out;
        for (QAction* a : Frv->pupFilter->actions()) {
            if (a->isSeparator()) break;
            out.push_back(a->text().toStdString());
        }
        return out;
    }
};

TEST_F(SelectionTest, SelectAllAndInvertLeaveFoldersAlone) {
    Open();
    Frv->SelectAll1Click();
    EXPECT_EQ(Selected(), (std::vector<std::string>{"a.dwg", "b.DWG", "c.txt", "d.bak"}));
    // Inverting turns only the files: "a.dwg" goes and the three others come in, while
    // "folder.dwg" stays selected as it was.
    SelectOnly({"a.dwg", "folder.dwg"});
    Frv->ReverrSelection1Click();
    EXPECT_EQ(Selected(), (std::vector<std::string>{"b.DWG", "c.txt", "d.bak", "folder.dwg"}));
}

TEST_F(SelectionTest, SelectingByMaskAddsAndUnselectingRemovesOnlyMatches) {
    Open();
    SelectOnly({"c.txt"});
    // The text before the bar is only a name; what follows it is the mask. "*.dwg" adds "a.dwg"
    // and "b.DWG" to the selected "c.txt".
    Frv->SelectitemClick(MaskEntry(*Frv->SelectionMasks(true), "Drawings | *.dwg"));
    // Any case matches; the folder and ".." never; what was selected stays.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"a.dwg", "b.DWG", "c.txt"}));
    // Index 0 is the fixed "All" entry, so the mask just used stands checked at index 1.
    EXPECT_TRUE(Frv->SelectionMasks(true)->Menu()->actions()[1]->isChecked());
    // Without a bar the whole caption is the mask, and a semicolon parts its patterns. "*.DWG"
    // takes out two files, "*.bak" finds nothing selected, and "c.txt" fits neither.
    Frv->UnSelectitemClick(MaskEntry(*Frv->SelectionMasks(false), "*.DWG;*.bak"));
    EXPECT_EQ(Selected(), std::vector<std::string>{"c.txt"});
    SelectOnly({});
    Frv->SelectitemClick(Frv->SelectionMasks(true)->Menu()->actions()[0]);  // "All | *.*"
    EXPECT_EQ(Selected(), (std::vector<std::string>{"a.dwg", "b.DWG", "c.txt", "d.bak"}));
}

TEST_F(SelectionTest, ANewMaskIsProposedFromTheSelectionStoredAndApplied) {
    Open();
    SelectOnly({"d.bak"});
    std::vector<platform::TDialogRequest> asked;
    // Each question is recorded and answered with OK and the same text for as long as the answerer
    // is in scope, so both commands below get "*.txt".
    platform::TScopedDialogAnswerer answer([&asked](const platform::TDialogRequest& r) {
        asked.push_back(r);
        return platform::TDialogAnswer{platform::IDOK, "Texts| *.txt"};
    });
    Frv->AddNew1Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Caption, "Select files");
    EXPECT_EQ(asked[0].Text, "Enter <Selection name>| <wildcard> (e.g. Text| *.txt;*.doc))");
    // The proposed mask comes from the selected file: "d.bak" gives "*.bak".
    EXPECT_EQ(asked[0].Value, "*.bak");
    // The mask is applied as soon as it is entered, so "c.txt" joins "d.bak", and it is stored
    // right below the fixed entry.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"c.txt", "d.bak"}));
    EXPECT_EQ(Frv->SelectionMasks(true)->Menu()->actions()[1]->text(), "Texts| *.txt");
    // The unselecting command asks in the same way under its own caption, and "*.txt" takes
    // "c.txt" out again.
    Frv->Addnew2Click();
    EXPECT_EQ(asked[1].Caption, "UnSelect files");
    EXPECT_EQ(Selected(), std::vector<std::string>{"d.bak"});
}

TEST_F(SelectionTest, ThePlusAndMinusButtonsAskForAMaskAndTheirArrowsOfferTheStoredOnes) {
    Open();
    SelectOnly({"d.bak"});
    std::vector<std::string> asked;
    platform::TScopedDialogAnswerer answer([&asked](const platform::TDialogRequest& r) {
        asked.push_back(r.Caption);
        return platform::TDialogAnswer{platform::IDOK, "Drawings| *.dwg"};
    });
    auto* plus = Frv->ToolBar1->findChild<QToolButton*>("ToolButton3");
    auto* minus = Frv->ToolBar1->findChild<QToolButton*>("ToolButton5");
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(minus, nullptr);
    for (QToolButton* button : {plus, minus}) {
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
    }
    // Each arrow opens the very menu its mask list fills, so a newly stored mask is offered there
    // without being copied.
    EXPECT_EQ(plus->menu(), Frv->SelectionMasks(true)->Menu());
    EXPECT_EQ(minus->menu(), Frv->SelectionMasks(false)->Menu());
    // The face of the button, not its arrow.
    QTest::mouseClick(plus, Qt::LeftButton, Qt::NoModifier, QPoint(4, plus->height() / 2));
    EXPECT_EQ(asked, std::vector<std::string>{"Select files"});
    EXPECT_EQ(Selected(), (std::vector<std::string>{"a.dwg", "b.DWG", "d.bak"}));
    // The minus button undoes what plus did: "*.dwg" takes out the two drawings and leaves
    // "d.bak", which was selected before either click.
    QTest::mouseClick(minus, Qt::LeftButton, Qt::NoModifier, QPoint(4, minus->height() / 2));
    EXPECT_EQ(asked, (std::vector<std::string>{"Select files", "UnSelect files"}));
    EXPECT_EQ(Selected(), std::vector<std::string>{"d.bak"});
}

TEST_F(SelectionTest, TheStatusBarSaysHowManyAreSelected) {
    Open();
    auto* shown = Frv->statusBar()->findChild<QLabel*>("StatusSelected");
    ASSERT_NE(shown, nullptr);
    // The sizes are worded by FormatFileSize, as in the window, so the test does not fix their
    // wording. Each file made by Open holds one byte, so two files give FormatFileSize(2).
    const QString oneByte = QString::fromStdString(FormatFileSize(1));
    struct Case {
        std::vector<std::string> names;
        QString text;
    };
    // With nothing selected the label is empty. A folder is counted but adds no size: "a.dwg" with
    // "folder.dwg" still shows one byte.
    const Case cases[] = {
        {{}, ""},
        {{"a.dwg"}, "1 file selected (" + oneByte + ")"},
        {{"a.dwg", "c.txt"},
         "2 files selected (" + QString::fromStdString(FormatFileSize(2)) + ")"},
        {{"a.dwg", "folder.dwg"}, "1 file, 1 folder selected (" + oneByte + ")"},
    };
    for (const Case& c : cases) {
        SelectOnly(c.names);
        EXPECT_EQ(shown->text(), c.text) << c.names.size();
    }
    // Commands that select with the list's own signals held back are counted too.
    SelectOnly({});
    Frv->SelectAll1Click();
    EXPECT_TRUE(shown->text().startsWith("4 files selected")) << shown->text().toStdString();
    // The count has to follow in the view this command switches to as well, so the selection is
    // emptied and made again there.
    Frv->Action(MainAction::tbLarge)->trigger();
    SelectOnly({});
    Frv->SelectAll1Click();
    EXPECT_TRUE(shown->text().startsWith("4 files")) << shown->text().toStdString();
}

TEST_F(SelectionTest, AWheelTurnOverTheGridChangesNoSelection) {
    Open();
    Frv->tbSmallClick(Frv->Action(MainAction::tbSmall));
    ASSERT_TRUE(Frv->ThumbViewShown());
    // One cell is selected beforehand, so that a wheel turn which cleared the selection would show
    // up in the comparison too.
    Frv->ThumbPanel().Grid()->SetEntry(1, TDrawThumb::Selected);
    std::vector<uint8_t> before;
    for (int32_t i = 0; i < Frv->ThumbPanel().Grid()->CellCount(); ++i)
        before.push_back(Frv->ThumbPanel().Grid()->Entry(i));
    // Qt measures a turn in eighths of a degree, so -120 is one usual notch of 15 degrees towards
    // the user.
    QWheelEvent wheel(QPointF(10, 10),
                      Frv->ThumbPanel().Grid()->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event goes to the viewport, which is where a scroll area receives its wheel turns. The
    // panel then notes the turn in WheelScroll.
    QApplication::sendEvent(Frv->ThumbPanel().Grid()->viewport(), &wheel);
    EXPECT_TRUE(Frv->ThumbPanel().WheelScroll());
    // The grid's next cell report after the turn is no choice of the user's.
    TFileObject* focused = Frv->FolderPanel().Focused();
    // While WheelScroll is set, the reported cell 0, 0 does not move the focus. The report also
    // uses up the mark, so it holds for one report only.
    Frv->dgnSelectCell(0, 0);
    EXPECT_EQ(Frv->FolderPanel().Focused(), focused);
    EXPECT_FALSE(Frv->ThumbPanel().WheelScroll());
    for (int32_t i = 0; i < Frv->ThumbPanel().Grid()->CellCount(); ++i)
        EXPECT_EQ(Frv->ThumbPanel().Grid()->Entry(i), before[size_t(i)]) << i;
}

TEST_F(SelectionTest, FilterMenuItemsNewFiltersAndAnIndexBeyondTheLast) {
    {
        platform::TIniFile ini(IniPath().native());
        // The blank entry is skipped, which leaves two filters in the menu. Index 5 is beyond
        // them, so none is checked, the mask is empty and all six rows are listed. The inner block
        // closes this TIniFile before the window is opened.
        ini.WriteList("Filters", {"All |*.*", "  ", "Drawings |*.dwg"});
        ini.WriteInteger("FilterIndex", "I", 5);
    }
    Open();
    EXPECT_EQ(FilterCaptions(), (std::vector<std::string>{"All |*.*", "Drawings |*.dwg"}));
    for (QAction* a : Frv->pupFilter->actions()) EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(Frv->Filters().Mask(), "");
    EXPECT_EQ(Rows().size(), 6u);  // "..", the folder and four files

    // Choosing a filter takes the text after the bar as the mask. The folder and ".." stay listed
    // under a filter, and "b.DWG" fits in spite of its case.
    Frv->pupFilter->actions()[1]->trigger();
    EXPECT_EQ(Frv->Filters().Mask(), "*.dwg");
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"..", "a.dwg", "b.DWG", "folder.dwg"}));

    platform::TScopedDialogAnswerer answer([](const platform::TDialogRequest& r) {
        EXPECT_EQ(r.Caption, "New Filter");
        EXPECT_EQ(r.Value, "*.");
        return platform::TDialogAnswer{platform::IDOK, "Backups |*.bak"};
    });
    // The new filter is added at the end, chosen and applied at once, so the check moves from
    // index 1 to index 2 and only "d.bak" is left of the files.
    Frv->Newfilter1Click();
    EXPECT_EQ(FilterCaptions(),
              (std::vector<std::string>{"All |*.*", "Drawings |*.dwg", "Backups |*.bak"}));
    EXPECT_TRUE(Frv->pupFilter->actions()[2]->isChecked());
    EXPECT_FALSE(Frv->pupFilter->actions()[1]->isChecked());
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"..", "d.bak", "folder.dwg"}));
}

TEST_F(SelectionTest, TheFiltersDialogEditsTheFiltersAndTheThumbnailKinds) {
    Open();
    // The kinds are kept as one text with a blank after each, which tells ".DWG" from ".DWGH".
    Frv->Filters().SetThumbKinds(".DWG .PNG .DWGH ");
    bool shown = false;
    // The hook gets the dialog the window has set up, and what it returns counts as the dialog's
    // result. The shown flag proves that it ran, since its checks would otherwise be missed
    // silently.
    Frv->FilterDialogHook = [&shown](TfFilter& d) {
        shown = true;
        // Row 0 holds the headings, so the filter with index i stands in row i + 1. "Autocad
        // Drawing", the second filter, is in row 2, and current row 1 is the first filter.
        EXPECT_EQ(d.gr->item(0, 0)->text(), "Filter Name");
        EXPECT_EQ(d.gr->item(0, 1)->text(), "Type (e.g. *.bak;b*.dwg)");
        EXPECT_EQ(d.gr->item(2, 0)->text(), "Autocad Drawing");
        EXPECT_EQ(d.gr->item(2, 1)->text(), "*.dwg");
        EXPECT_EQ(d.gr->currentRow(), 1);
        EXPECT_TRUE(d.Box("cbxDWG")->isChecked());
        EXPECT_TRUE(d.Box("cbxPNG")->isChecked());
        EXPECT_TRUE(d.Box("cbxDWGH")->isChecked());
        EXPECT_TRUE(d.Box("cbxECW")->isChecked());  // always starts checked
        EXPECT_FALSE(d.Box("cbxBMP")->isChecked());
        // Delete the first filter; give the last row a name and no type.
        d.gr->setCurrentCell(1, 0);
        d.btnDeleteClick();
        // A filter whose type is only blanks is not kept: "No type" is missing from the captions
        // checked after the dialog.
        const int last = d.gr->rowCount() - 1;
        d.gr->setItem(last, 0, new QTableWidgetItem("No type"));
        d.gr->setItem(last, 1, new QTableWidgetItem("   "));
        d.Button5Click();  // Disable All spares DXF, PLT, ECW and the DWG switches
        EXPECT_TRUE(d.Box("cbxDWGH")->isChecked());
        EXPECT_FALSE(d.Box("cbxDWG")->isChecked());
        // This box is ticked after Disable All, which would otherwise have cleared it again.
        d.Box("cbxWin")->setChecked(true);
        // The current row decides which filter is active once the dialog is accepted: row 2 less
        // the heading row gives index 1.
        d.gr->setCurrentCell(2, 0);  // "All Graphics", the second filter now
        d.Button1Click();
        return int(QDialog::Accepted);
    };
    Frv->ToolButton10Click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(FilterCaptions(),
              (std::vector<std::string>{"Autocad Drawing |*.dwg",
                                        "All Graphics |*.dwg;*.bmp;*.jpg;*.gif;*.wmf;*.emf",
                                        "Raster |*.bmp;*.jpg;*.gif;*.wmf;*.emf"}));
    EXPECT_TRUE(Frv->pupFilter->actions()[1]->isChecked());
    EXPECT_EQ(Frv->Filters().Mask(), "*.dwg;*.bmp;*.jpg;*.gif;*.wmf;*.emf");
    // ".ECW" and ".DWGH" were spared by Disable All and ".WINDOWS" was ticked after it.
    // ShellThumbs and DwgHighRes go with the last two.
    EXPECT_EQ(Frv->Filters().ThumbKinds(), ".ECW .WINDOWS .DWGH ");
    EXPECT_TRUE(Frv->Filters().ShellThumbs());
    EXPECT_TRUE(Frv->Filters().DwgHighRes());
    EXPECT_FALSE(Frv->Filters().DwgDrawMissing());
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"..", "a.dwg", "b.DWG", "folder.dwg"}));

    // Cancel keeps the filters but still writes the thumbnail kinds.
    Frv->FilterDialogHook = [](TfFilter& d) {
        // The kinds saved before had no ".BMP", so finding it afterwards shows that the boxes set
        // here were written. The type "*.zzz" must not reach the filter menu.
        d.Button4Click();
        d.gr->setItem(1, 1, new QTableWidgetItem("*.zzz"));
        return int(QDialog::Rejected);
    };
    Frv->ToolButton10Click();
    EXPECT_EQ(FilterCaptions().front(), "Autocad Drawing |*.dwg");
    EXPECT_NE(Frv->Filters().ThumbKinds().find(".BMP "), std::string::npos);
}

// Pictures of the dialogs, to be looked at.
TEST_F(SelectionTest, DialogsAreGrabbedToPictures) {
    Open();
    // The widget is shown and gets a round of events first, so that its layout has settled when it
    // is painted.
    auto save = [this](QWidget* w, const char* name) {
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QString::fromStdString((PictureFolder() / name).native())));
        w->hide();
    };
    TfdlgCopy& copy = Frv->FileCommands().TargetDialog();
    copy.Label1->setText(QString::fromStdString("Copy 2 files to Directory:"));
    copy.hcmb->addItem("/home/user/projects/*.bak");
    copy.SetTargetText(Folder() + "*.*");
    copy.CheckBox1->setChecked(true);
    // The height is asked for after the texts are set, so that it fits them; only the width is
    // fixed.
    copy.resize(520, copy.sizeHint().height());
    save(&copy, "copy-dialog.png");

    // This dialog and the filters dialog below are locals with the window as parent. They go at
    // the end of the test, before the fixture's window, so the window never deletes them itself.
    TConflictDialog conflict(Frv.get(), {Folder() + "a.dwg", Folder() + "c.txt"});
    save(&conflict, "conflict-dialog.png");

    TfFilter filters(Frv->Filters(), Frv.get());
    filters.FormShow();
    save(&filters, "filters-files.png");
    // The same dialog is grabbed once for each of the two pages, so the page is changed between
    // the pictures.
    filters.PageControl1->setCurrentIndex(1);
    save(&filters, "filters-thumbnails.png");
    // A picture of more than 1000 bytes is taken as a sign that something was really written to
    // the file.
    for (const char* name :
         {"copy-dialog.png", "conflict-dialog.png", "filters-files.png", "filters-thumbnails.png"})
        EXPECT_GT(fs::file_size(PictureFolder() / name), 1000u) << name;
}

}  // namespace

namespace {

// What the features above the window ask of it: the folder listed and the first file selected.
TEST_F(SelectionTest, TheWindowTellsItsFolderAndFirstSelectedFileThroughItsPort) {
    Open();
    // Going through the TWindowPort reference, the test can use only what the port offers.
    TWindowPort& port = *Frv;
    EXPECT_EQ(port.CurrentFolder(), Folder());
    SelectOnly({});
    EXPECT_EQ(port.FirstSelectedPath(), "");
    SelectOnly({"c.txt"});
    // Folder() ends with a separator, so the file name can be added directly. With nothing
    // selected the path is empty.
    EXPECT_EQ(port.FirstSelectedPath(), Folder() + "c.txt");
}

}  // namespace
