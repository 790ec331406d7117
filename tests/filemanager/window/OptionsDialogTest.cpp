/*
 * Drives the options dialog inside a main window and checks each change in up to three places: the
 * control, the window's settings or globals, and the ini file on disk. Start puts ini text in
 * place and builds the window, whose dialog the tests then work by setting widgets and calling its
 * click handlers directly. Restart closes that window and builds a second one on the same file,
 * which is how a test shows that a value was stored and not just remembered. Several tests leave
 * through CancelClick on purpose, because many controls here take effect at once and are kept even
 * then.
 */
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "TestSupport.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/window/ColorPickerButton.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/core/IniFile.h"
#include "platform/system/GlobalHotKeys.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Nothing is built in a SetUp: a test calls Start itself, so that it can choose the ini text
// first. Frv owns the window, and the window owns the dialog that Dlg points to.
class OptionsDialogTest : public qeltest::PrivateHome {
protected:
    // The text must be on disk before the window is constructed, since tests read its values
    // straight after this call. Empty text leaves the present file alone, and Restart depends on
    // that to see what the last window wrote.
    void Start(const std::string& ini = {}) {
        if (!ini.empty()) qeltest::WriteFile(IniPath(), ini);
        Frv = std::make_unique<Tfrv>();
        Dlg = Frv->PagesDlg.get();
    }
    // The old window is closed and destroyed before the new one exists, so both never work on the
    // ini file together. Widget pointers fetched before this call are dangling afterwards and have
    // to be looked up again.
    void Restart() {
        Frv->close();
        Frv.reset();
        Start();
    }
    // The window has to go before the base class takes its home away. Frv is null here when a test
    // has already reset it or never called Start.
    void TearDown() override {
        if (Frv) Frv->close();
        Frv.reset();
        PrivateHome::TearDown();
    }
    // Each call builds a new TIniFile from the path, so a check made after a click does not go
    // through an object created before it.
    platform::TIniFile Ini() const { return platform::TIniFile(IniPath().string()); }

    std::unique_ptr<Tfrv> Frv;
    // Borrowed from Frv and set by Start; it is stale once Frv is reset.
    TPagesDlg* Dlg = nullptr;
};

TEST_F(OptionsDialogTest, CacheFolderDefaultsToTheCacheFolderAndIsWrittenOnlyWhenChanged) {
    Start();
    EXPECT_EQ(Dlg->cbxCachname->text().toStdString(), DefaultThumbCacheFolder());
    Dlg->OKBtnClick();
    // The fallback "none" tells a missing key from one stored as empty: confirming an untouched
    // default must not write the key at all.
    EXPECT_EQ(Ini().ReadString("Cache", "FolderName", "none"), "none");
    Dlg->cbxCachname->setText("/var/cache/mine");
    Dlg->OKBtnClick();
    EXPECT_EQ(Ini().ReadString("Cache", "FolderName", "none"), "/var/cache/mine");
}

TEST_F(OptionsDialogTest, AssociationEnteredWithADotIsFoundWithoutIt) {
    Start();
    Dlg->flapp->setText("/usr/bin/viewer");
    // Blanks, dot and lower case are all normalised: " .dxf " ends up under the key DXF.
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
    // The stored key carries a dot and small letters. OK writes the section anew, so it holds the
    // single key DWG afterwards and not ".dwg" beside it.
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
    // Makes sure the setting starts off; otherwise the check after Cancel would pass without the
    // tick doing anything.
    ASSERT_FALSE(Frv->Settings().Look().ListGridLines);
    Dlg->cbxGrid->setChecked(true);
    Dlg->CancelClick();
    EXPECT_TRUE(Frv->Settings().Look().ListGridLines);
    EXPECT_TRUE(Dlg->cbxGrid->isChecked());
}

TEST_F(OptionsDialogTest, ListFontChosenIsAppliedAtOnceAndKeptAfterCancel) {
    Start();
    Dlg->FontComboBox1->setCurrentFont(QFont("DejaVu Sans Mono"));
    Dlg->CheckBox1->setChecked(true);
    Dlg->CancelClick();
    // Compared with the family the box reports, not with the literal above, because the font
    // system may substitute another family where that one is not installed.
    EXPECT_EQ(Frv->Settings().Look().LstFontName,
              Dlg->FontComboBox1->currentFont().family().toStdString());
    EXPECT_EQ(Frv->ListView1->font().family().toStdString(), Frv->Settings().Look().LstFontName);
    EXPECT_TRUE(Frv->ListView1->font().bold());
}

// Sends the signal a menu gives just before it opens, so the drop-down can fill itself without a
// popup on screen. Returns null if no action has that object name.
QAction* MenuAction(TColorPickerButton* button, const char* name) {
    emit button->DropDown()->aboutToShow();
    return button->DropDown()->findChild<QAction*>(name);
}

TEST_F(OptionsDialogTest, ColourDropDownsOfferTheDefaultThePaletteAndOtherColours) {
    Start("[Colors]\r\nLstBackGround=$00112233\r\n");
    auto* button = Dlg->findChild<TColorPickerButton*>("ColorBtn1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Color(), 0x112233) << "shows the window's colour";
    QAction* automatic = MenuAction(button, "Default");
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->text(), "Default");
    automatic->trigger();
    EXPECT_EQ(Frv->Settings().Look().LstBackGround, button->AutomaticColor());
    EXPECT_EQ(Frv->ListView1->palette().color(QPalette::Base),
              Tfrv::ColorOf(button->AutomaticColor()));
    // Called only for the signal, so that the drop-down is up to date before a colour button is
    // looked up in it; the returned action is not needed.
    MenuAction(button, "Default");
    auto* red = button->DropDown()->findChild<QToolButton*>("clRed");
    ASSERT_NE(red, nullptr);
    red->click();
    EXPECT_EQ(Frv->Settings().Look().LstBackGround, 0x0000FF);
    // "&Other colors..." takes any colour and keeps it among the custom colours.
    QAction* other = MenuAction(button, "OtherColors");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text(), "&Other colors...");
    // The trigger returns while the colour dialog is still open, which is why the dialog can be
    // found as a child of the button and answered from here.
    other->trigger();
    auto* picker = button->findChild<QColorDialog*>();
    ASSERT_NE(picker, nullptr);
    picker->setCurrentColor(QColor(1, 2, 3));
    picker->accept();
    // Colours are stored with blue in the high byte and red in the low one: QColor(1, 2, 3) is 3 *
    // 65536 + 2 * 256 + 1 = 0x030201. The red button above gives 0x0000FF for the same reason.
    EXPECT_EQ(Frv->Settings().Look().LstBackGround, 0x030201);
    // The custom colour is already in the file at this point, before the dialog is left by OK or
    // Cancel.
    EXPECT_EQ(Ini().ReadInteger("Palette0", "Count", 0), 1);
    EXPECT_EQ(Ini().ReadString("Palette0", "Item0", ""), "$00030201");
    Dlg->CancelClick();
    Restart();
    auto* text = Dlg->findChild<TColorPickerButton*>("ColorBtn2");
    MenuAction(text, "Default");
    // A custom colour's button is named by its ini text, so the lookup uses the same "$00030201"
    // that was stored. It is found under another button of a new window, so the colour came from
    // the file.
    EXPECT_NE(text->DropDown()->findChild<QToolButton*>("$00030201"), nullptr)
        << "custom colours are shared by the buttons and kept";
}

TEST_F(OptionsDialogTest, CustomColoursKeepTheNewestSixteenOnce) {
    Start();
    auto* button = Dlg->findChild<TColorPickerButton*>("ColorBtn3");
    // The newest colour goes first. After 1 to 20 the sixteen kept are 20 down to 5; adding 10
    // again moves it to the front, giving 10, 20, 19 and so on to 5. Had it been inserted a second
    // time, 5 would have dropped off the end.
    for (int32_t c = 1; c <= 20; ++c) button->AddCustomColor(c);
    button->AddCustomColor(10);
    platform::TIniFile ini = Ini();
    EXPECT_EQ(ini.ReadInteger("Palette0", "Count", 0), TColorPickerButton::MaxCustomColors);
    EXPECT_EQ(ini.ReadColor("Palette0", "Item0", -1), 10);
    EXPECT_EQ(ini.ReadColor("Palette0", "Item1", -1), 20);
    EXPECT_EQ(ini.ReadColor("Palette0", "Item15", -1), 5) << "moving 10 up kept room for 5";
}

TEST_F(OptionsDialogTest, BrowseButtonsFillTheirEdits) {
    Start();
    Dlg->dlgAName->setText("/opt/old/cad");
    // One row per browse button: the request its dialog must make and the edit that receives the
    // answer.
    struct Case {
        const char* Button;
        platform::TDialogKind Kind;
        const char* Caption;
        const char* Filter;
        QLineEdit* Edit;
    } cases[] = {
        {"dlgANameBrowse", platform::TDialogKind::OpenFile, "", "Executable(*.*)|*", Dlg->dlgAName},
        {"dlgacadCfgBrowse", platform::TDialogKind::OpenFile, "", "CFG files (*.CFG)|*.CFG;*.cfg",
         Dlg->dlgacadCfg},
        {"dlgDatacadexeBrowse", platform::TDialogKind::OpenFile, "", "Executable(*.*)|*",
         Dlg->dlgDatacadexe},
        {"dlgDatacadviewBrowse", platform::TDialogKind::OpenFile, "", "Executable(*.*)|*",
         Dlg->dlgDatacadview},
        {"flappBrowse", platform::TDialogKind::OpenFile, "Browse for Application",
         "*.exe;  *.bat;  *.pif|*", Dlg->flapp},
        {"cbxCachnameBrowse", platform::TDialogKind::SelectDirectory, "", "", Dlg->cbxCachname},
    };
    for (const Case& c : cases) {
        std::string before = c.Edit->text().toStdString();
        std::vector<platform::TDialogRequest> asked;
        bool accept = false;
        // The handler reads accept by reference, so one answerer first cancels and then accepts.
        // It supplies the path both times, which proves that a path coming with a cancelled dialog
        // is ignored.
        platform::TScopedDialogAnswerer answer([&](const platform::TDialogRequest& r) {
            asked.push_back(r);
            return platform::TDialogAnswer{accept ? 1 : 0, "/chosen/path"};
        });
        auto* browse = Dlg->findChild<QToolButton*>(c.Button);
        ASSERT_NE(browse, nullptr) << c.Button;
        browse->click();  // cancelled: the edit keeps its text
        EXPECT_EQ(c.Edit->text().toStdString(), before) << c.Button;
        accept = true;
        browse->click();
        ASSERT_EQ(asked.size(), 2u) << c.Button;
        EXPECT_EQ(asked[0].Kind, c.Kind) << c.Button;
        EXPECT_EQ(asked[0].Caption, c.Caption) << c.Button;
        EXPECT_EQ(asked[0].Filter, c.Filter) << c.Button;
        EXPECT_EQ(asked[0].Value, before) << c.Button << ": starts from the edit's text";
        EXPECT_EQ(c.Edit->text().toStdString(), "/chosen/path") << c.Button;
    }
}

TEST_F(OptionsDialogTest, CaptureKeyNeedsCtrlOrAltAndIsOneKey) {
    Start();
    // The rows build on each other, so their order matters: a refused key brings back the last one
    // kept. The first two fall back to the default Ctrl+Shift+F5, while F8 falls back to the empty
    // key of the row before it. Of a sequence of two keys the first alone is kept.
    struct Case {
        const char* Entered;
        const char* Kept;
    } cases[] = {
        {"Shift+F6", "Ctrl+Shift+F5"},  // Shift alone is refused
        {"F7", "Ctrl+Shift+F5"},        // so is no modifier
        {"Alt+F7", "Alt+F7"},
        {"Ctrl+Alt+P, Ctrl+Q", "Ctrl+Alt+P"},
        {"", ""},  // cleared: no capture key
        {"F8", ""},
    };
    for (const Case& c : cases) {
        Dlg->htCapture->setKeySequence(QKeySequence(c.Entered));
        // The rule is applied here and not while keys are entered, so the test calls the exit
        // handler itself after setting the box.
        Dlg->htCaptureExit();
        EXPECT_EQ(Dlg->htCapture->keySequence().toString().toStdString(), c.Kept) << c.Entered;
    }
    Dlg->CancelClick();
    // A cleared key must be stored as an empty value. If it were merely left out, the next start
    // would find no key and use the default again.
    EXPECT_EQ(Ini().ReadString("Report", "htCapture", "none"), "");
}

TEST_F(OptionsDialogTest, CaptureKeyIsNotHeldWhereTheDisplayAllowsNoSystemKeys) {
    Start();
    ASSERT_FALSE(Frv->HotKeys().Available()) << "the tests run offscreen";
    EXPECT_FALSE(Dlg->RegisterCaptureHotKey());
    // A false result alone is not enough; the identifier must not be left registered either.
    EXPECT_FALSE(Frv->HotKeys().IsRegistered(CaptureHotKeyId));
}

TEST_F(OptionsDialogTest, BricsCadInAnyLetterCase) {
    // The name counts anywhere in the path, not just in the file name: "/opt/BRICSCAD/x" matches
    // through its folder.
    for (const char* path :
         {"/opt/BricsCAD/bin/bricscad", "/opt/BRICSCAD/x", "/usr/bin/bricscad"}) {
        Start(std::string("[Applications]\r\nAcad=") + path + "\r\n");
        EXPECT_TRUE(IsBricsCAD) << path;
        Frv->close();
        Frv.reset();
    }
    // Starts on the file the loop left behind, which names a BricsCAD path. IsBricsCAD is read
    // without the window and can outlast it, so choosing another program has to clear it actively
    // when OK is clicked.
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
    // Entered without a closing slash; the joined and stored forms below show that one is added.
    Dlg->btnFontAddClick("/fonts/c");
    // The new folder is the third row, index 2. Two moves bring it to the top, giving c, a, b, and
    // the order matters because it is the order of the joined search path.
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
    // An emptied list must stay empty after a restart, so the two items from the original file may
    // not come back.
    EXPECT_EQ(Dlg->lstFontPath->count(), 0);
}

TEST_F(OptionsDialogTest, StoredControlsRoundTripThroughReport) {
    Start();
    // With no ini file these are the defaults. The test then moves away from them, so that values
    // read after the restart cannot be defaults.
    EXPECT_TRUE(Dlg->Checked("cbxNetbk"));
    EXPECT_EQ(Dlg->ItemIndex("RadioGroup1"), 1);
    Dlg->SetChecked("cbxQuote", true);
    Dlg->SetChecked("cbxNetbk", false);
    Dlg->SetChecked("cbxDatacad", true);
    // The position among the child radio buttons is the index that ItemIndex reports and that is
    // stored, so reordering the buttons would change the meaning of saved values.
    Dlg->findChild<QGroupBox*>("rgDelimiter")->findChildren<QRadioButton*>()[2]->setChecked(true);
    Dlg->dlgDatacadexe->setText("/opt/dc/dc.exe");
    // The window sees the tick at once, while the dialog has not been left yet.
    EXPECT_TRUE(Frv->DataCad());
    Dlg->CancelClick();
    EXPECT_TRUE(Ini().ReadBool("Report", "cbxQuote", false));
    Restart();
    EXPECT_TRUE(Dlg->Checked("cbxQuote"));
    EXPECT_FALSE(Dlg->Checked("cbxNetbk"));
    EXPECT_EQ(Dlg->ItemIndex("rgDelimiter"), 2);
    EXPECT_EQ(Dlg->dlgDatacadexe->text().toStdString(), "/opt/dc/dc.exe");
    // The path box must be usable again because its switch was loaded as ticked, without anyone
    // clicking it in this window.
    EXPECT_TRUE(Dlg->dlgDatacadexe->isEnabled());
    EXPECT_TRUE(Frv->DataCad());
}

TEST_F(OptionsDialogTest, GrabEveryPage) {
    Start();
    const char* out = std::getenv("QEL_RENDER_OUT");
    // An unset or empty variable sends the pictures to the test's own folder.
    fs::path folder = out && *out ? fs::path(out) : Root;
    fs::create_directories(folder);
    // The dialog as it opens over a window of a 1280 x 800 screen.
    Frv->setWindowState(Qt::WindowNoState);
    Frv->resize(1280, 800);
    Frv->show();
    Dlg->show();
    // Sizes and pictures mean something only once the window is exposed and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Dlg));
    EXPECT_LE(Dlg->width(), 1280);
    EXPECT_LE(Dlg->height(), 800);
    for (int i = 0; i < Dlg->Pages->count(); ++i) {
        Dlg->Pages->setCurrentIndex(i);
        // Page 0 gets a name of its own, the others their index: with nine pages the files run
        // from qeldesk-options-1.png to qeldesk-options-8.png.
        std::string name = i == 0 ? "qeldesk-options-appearance.png"
                                  : "qeldesk-options-" + std::to_string(i) + ".png";
        EXPECT_TRUE(Dlg->grab().save(QString::fromStdString((folder / name).string())));
    }
    EXPECT_EQ(Dlg->Pages->count(), 9);
    Dlg->hide();
}

TEST_F(OptionsDialogTest, EveryTabShowsAndEachSetOfControlsSaysWhatItIsFor) {
    Start();
    Dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Dlg));
    QTabBar* tabs = Dlg->Pages->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << "tab " << i << " is cut off";
    // The two sets of colour, font and bold controls of the Appearance page.
    struct Set {
        const char* Caption;
        std::vector<const char*> Controls;
    } sets[] = {
        {"File list",
         {"ColorBtn1", "ColorBtn2", "FontComboBox1", "CheckBox1", "cbxtrack", "cbxGrid"}},
        {"Thumbnails",
         {"ColorBtn3", "ColorBtn4", "ColorBtn5", "ColorBtn6", "FontComboBox2", "CheckBox2",
          "rdTBack"}},
    };
    for (const Set& set : sets) {
        for (const char* name : set.Controls) {
            auto* control = Dlg->findChild<QWidget*>(name);
            ASSERT_NE(control, nullptr) << name;
            QGroupBox* group = nullptr;
            // Climbs from the parent to the nearest group box without an object name, since those
            // are the captioned sets. Boxes with a name, such as the radio groups, are passed
            // over, and starting at the parent keeps a control that is a group box itself from
            // being taken as its own set.
            for (QWidget* w = control->parentWidget(); w && !group; w = w->parentWidget())
                if (auto* g = qobject_cast<QGroupBox*>(w); g && g->objectName().isEmpty())
                    group = g;
            ASSERT_NE(group, nullptr) << name;
            EXPECT_EQ(group->title().toStdString(), set.Caption) << name;
        }
    }
    // Controls keep together at the top of their page, not spread over its height.
    Dlg->Pages->setCurrentIndex(3);
    auto* plot = Dlg->findChild<QGroupBox*>("RadioGroup1");
    // The box must be on the page selected just above, index 3; a page inserted before it would
    // shift that number. A layout that stretched the box over the page would fail the half-height
    // limit.
    EXPECT_LT(plot->height(), Dlg->Pages->currentWidget()->height() / 2);
    Dlg->hide();
}

TEST_F(OptionsDialogTest, FontShownIsTheFontStored) {
    // Covers no stored font, a generic name that the font system may resolve to some real family,
    // and an exact family name.
    for (const char* stored : {"", "Sans Serif", "DejaVu Sans Mono"}) {
        std::string ini = *stored ? std::string("[Fonts]\r\nLstFontname=") + stored + "\r\n" : "";
        // Start writes nothing for empty text, so the file is removed to keep one pass from
        // reading what another left.
        fs::remove(IniPath());
        Start(ini);
        std::string shown = Dlg->FontComboBox1->currentFont().family().toStdString();
        EXPECT_EQ(shown, Frv->Settings().Look().LstFontName) << stored;
        Frv->close();
        Frv.reset();
        // Read after the window is closed: the family actually shown is what gets stored, even if
        // it differs from the name the file began with.
        EXPECT_EQ(Ini().ReadString("Fonts", "LstFontname", ""), shown) << stored;
    }
}

TEST_F(OptionsDialogTest, CaptionsReadAsWordsAndKeysStayAsStored) {
    Start("[Report]\r\ncbxCach=1\r\n");
    struct Case {
        const char* Control;
        const char* Caption;
    } checks[] = {{"cbxCach", "Disable Cache"}, {"cbxPFD", "Preserve File Date after conversion"}};
    for (const Case& c : checks)
        EXPECT_EQ(Dlg->findChild<QCheckBox*>(c.Control)->text().toStdString(), c.Caption);
    EXPECT_TRUE(Dlg->Checked("cbxCach")) << "the switch is read from its key as stored";
    // Collects captions in child order, the same order that gives each button its stored index, so
    // this pins the position as well as the wording.
    auto radios = [&](const char* group) {
        std::vector<std::string> out;
        for (QRadioButton* r : Dlg->findChild<QGroupBox*>(group)->findChildren<QRadioButton*>())
            out.push_back(r->text().toStdString());
        return out;
    };
    EXPECT_EQ(radios("RadioGroup1"),
              (std::vector<std::string>{"AutoCAD Plot dialog", "AutoCAD 2000-2009 Batch Plot"}));
    EXPECT_EQ(
        radios("rd2004"),
        (std::vector<std::string>{"Using View2007 for all files (force with Ctrl+F3)",
                                  "Using View2007 for R2004-2007 DWG only (force with Shift+F3)"}));
    // "&" marks the key of the capture key's label: the label leads to the key box.
    QLabel* capture = nullptr;
    // The label is found through its buddy, which also proves that its shortcut leads to the key
    // box.
    for (QLabel* label : Dlg->findChildren<QLabel*>())
        if (label->buddy() == Dlg->htCapture) capture = label;
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->text(), "&Capture Image");
    // The button and the tray menu spell the favourites alike.
    EXPECT_EQ(Frv->Action(MainAction::btnFav)->text(), "Favorits");
    EXPECT_EQ(Frv->Action(MainAction::btnFav)->toolTip(), "Hot Directories (Favorits)");
    Dlg->CancelClick();
    EXPECT_TRUE(Ini().ReadBool("Report", "cbxCach", false));
}

// A window whose capture may work, noting the system-wide keys it is asked to take.
class CapturingFrv : public Tfrv {
public:
    // Off until the test turns it on; changing it registers nothing by itself.
    bool Capturing = false;
    std::vector<std::pair<int32_t, QString>> Held;
    bool CanCapture() const override { return Capturing; }
    bool RegisterHotKey(int32_t id, QKeyCombination key) override {
        // Drops the earlier entry first, so an identifier holds one key at most and a new choice
        // replaces the old one.
        UnregisterHotKey(id);
        Held.emplace_back(id, QKeySequence(key).toString());
        return true;
    }
    void UnregisterHotKey(int32_t id) override {
        // Removing an identifier that is not held is harmless and leaves the list as it was.
        std::erase_if(Held, [id](const auto& h) { return h.first == id; });
    }
};

TEST_F(OptionsDialogTest, CaptureKeyIsTakenOnlyOnceCapturingWorks) {
    // Uses a window of its own in place of Start. The fixture's Frv stays null, so its TearDown
    // skips it and the test closes the window itself.
    auto frv = std::make_unique<CapturingFrv>();
    TPagesDlg* dlg = frv->PagesDlg.get();
    EXPECT_TRUE(frv->Held.empty()) << "no key is taken from other programs for nothing";
    frv->Capturing = true;
    dlg->RegisterCaptureHotKey();
    using Held = std::vector<std::pair<int32_t, QString>>;
    EXPECT_EQ(frv->Held, (Held{{CaptureHotKeyId, "Ctrl+Shift+F5"}}));
    dlg->htCapture->setKeySequence(QKeySequence("Alt+F9"));
    dlg->htCaptureExit();
    EXPECT_EQ(frv->Held, (Held{{CaptureHotKeyId, "Alt+F9"}}));
    // Cleared, the key is given back.
    dlg->htCapture->clear();
    dlg->htCaptureExit();
    EXPECT_TRUE(frv->Held.empty());
    // A key is taken once more, so that closing has something to give back.
    dlg->htCapture->setKeySequence(QKeySequence("Alt+F9"));
    dlg->htCaptureExit();
    frv->close();
    EXPECT_TRUE(frv->Held.empty()) << "closing gives the key back";
}

}  // namespace
