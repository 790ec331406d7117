/*
 * Builds the main window in a private home folder and checks its widgets, the dialogs it asks for
 * and the settings file it leaves behind. Settings have to be written before a window is
 * constructed, since construction already applies them, and read back after Close, which ends the
 * window and so writes them. Dialogs get an automatic OK and their texts collect in Shown, while
 * RecordingFrv counts the commands that would otherwise start real work. kFullSettings and kGolden
 * are the input and expected output of one load and save cycle. The messages of a second program
 * instance are passed in directly, and once through a real local socket.
 */
#include "filemanager/window/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <set>

#include "TestSupport.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTabs.h"
#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/core/IniFile.h"
#include "platform/system/SingleInstance.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// The main window with the commands of later features replaced by counters.
class RecordingFrv : public Tfrv {
public:
    // The overrides below only record the call, so a test can tell that a command arrived, and how
    // often, without its work being done.
    int Captures = 0;
    int Finds = 0;
    // Kept in call order and exactly as passed, which shows that the "descr=" prefix was cut off
    // before the call.
    std::vector<std::string> DsrFiles;
    void Captureimage1Click() override { ++Captures; }
    void LoadDsrFile(const std::string& fileName) override { DsrFiles.push_back(fileName); }
    void btnFindClick(QObject*) override { ++Finds; }
};

// Separators become "-" and the texts keep their "&", so one list comparison covers order,
// grouping and accelerators. Hidden actions are listed too.
QStringList Captions(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}

// Fixture for tests that need a window. Home and Root come from PrivateHome, and Shown lives as
// long as the test, so a test with several steps clears it between them.
class MainWindowTest : public qeltest::PrivateHome {
protected:
    // The answerer is in place before a test can build a window, so a dialog is recorded and
    // answered with OK instead of waiting for a user.
    void SetUp() override {
        PrivateHome::SetUp();
        FAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Shown.push_back(r.Text);
                return platform::TDialogAnswer{platform::IDOK, {}};
            });
    }
    // Undone in the reverse order of SetUp: the answerer's function uses this fixture, so it goes
    // while the fixture is still whole.
    void TearDown() override {
        FAnswerer.reset();
        PrivateHome::TearDown();
    }
    // Puts the real home path in place of each @HOME@ and replaces the settings file. Every search
    // starts again at the front, which ends only because the home path does not itself contain the
    // marker. Call it before building the window that should read the text.
    void WriteIni(std::string text) {
        for (size_t at; (at = text.find("@HOME@")) != std::string::npos;)
            text.replace(at, 6, Home.string());
        qeltest::WriteFile(IniPath(), text);
    }
    // The opposite of WriteIni: the home path, which can differ from run to run, becomes @HOME@
    // again so that the text can be compared with kGolden. Home must not be empty, as an empty
    // search text would be found forever.
    std::string Ini() const {
        std::string text = qeltest::ReadFile(IniPath());
        for (size_t at; (at = text.find(Home.string())) != std::string::npos;)
            text.replace(at, Home.string().size(), "@HOME@");
        return text;
    }
    // Takes the caller's pointer by reference and leaves it null. Both steps belong to the end of
    // a window: close() and then the destruction, during which settings are still being saved, so
    // the file is complete only after this returns.
    static void Close(std::unique_ptr<RecordingFrv>& frv) {
        frv->close();
        frv.reset();
    }
    // The text of every dialog asked for, oldest first.
    std::vector<std::string> Shown;

private:
    std::unique_ptr<platform::TScopedDialogAnswerer> FAnswerer;
};

// Nothing is written beforehand, so these are the built-in defaults. The second half checks that
// closing stores the same values.
TEST_F(MainWindowTest, DefaultsWithoutASettingsFile) {
    auto frv = std::make_unique<RecordingFrv>();
    EXPECT_TRUE(frv->windowState() & Qt::WindowMaximized);
    // The normal rectangle is kept beside the maximized state. The same four numbers must turn up
    // under [Location] after closing.
    EXPECT_EQ(frv->geometry(), QRect(383, 118, 857, 714));
    EXPECT_TRUE(frv->Action(MainAction::tbList)->isChecked());
    EXPECT_FALSE(frv->Action(MainAction::tbLarge)->isChecked());
    EXPECT_EQ(frv->FolderPanel().SortKind(), 0);
    // Four filters, a separator and a command. Only the four filters go to the file, hence the
    // list size of 4 at the end.
    EXPECT_EQ(Captions(frv->pupFilter),
              (QStringList{"All |*.*", "Autocad Drawing |*.dwg",
                           "All Graphics |*.dwg;*.bmp;*.jpg;*.gif;*.wmf;*.emf",
                           "Raster |*.bmp;*.jpg;*.gif;*.wmf;*.emf", "-", "&New filter"}));
    // Object names count from 0, so the fourth filter is pFilter3.
    EXPECT_EQ(frv->pupFilter->actions()[3]->objectName(), "pFilter3");
    EXPECT_TRUE(frv->pupFilter->actions()[0]->isChecked());
    ASSERT_EQ(frv->TabSet1->count(), 1);
    EXPECT_EQ(frv->TabSet1->tabText(0).toStdString(), HomeFolder());
    // The home tab holds no path: an empty Path with the special folder number 5 stands for it,
    // and only the caption spells the folder out.
    EXPECT_EQ(frv->FolderTabs().Paths()[0].Path, "");
    EXPECT_EQ(frv->FolderTabs().Paths()[0].SpecialFolder, 5);
    EXPECT_EQ(frv->StartDir(), HomeFolder());
    EXPECT_EQ(frv->ThumbPanel().LargeSize(), QSize(180, 113));
    EXPECT_EQ(frv->ThumbPanel().SmallSize(), QSize(70, 52));
    EXPECT_EQ(frv->FOsKind, 3);
    EXPECT_EQ(frv->FFocusKind, 2);
    EXPECT_EQ(frv->ThumbStore().CacheFolder(), DefaultThumbCacheFolder());
    EXPECT_EQ(Captions(frv->pupSel), (QStringList{"All | *.*", "-", "Add New"}));
    EXPECT_EQ(frv->sg->rowCount(), 5);
    EXPECT_EQ(frv->sg->item(3, 0)->text(), " Keywords ");
    Close(frv);
    platform::TIniFile ini(IniPath().string());
    EXPECT_EQ(ini.ReadInteger("Location", "Left", 0), 383);
    EXPECT_EQ(ini.ReadInteger("Location", "Top", 0), 118);
    EXPECT_EQ(ini.ReadInteger("Location", "Width", 0), 857);
    EXPECT_EQ(ini.ReadInteger("Location", "Height", 0), 714);
    EXPECT_TRUE(ini.ReadBool("Location", "Maximized", false));
    EXPECT_EQ(ini.ReadString("Layouts", "Thumbs", ""), "LIST");
    EXPECT_EQ(ini.ReadList("Filters").size(), 4u);
}

// A saved folder is used only if it exists. "?" and a missing folder both lead to the home folder.
TEST_F(MainWindowTest, StartFolderFallsBackToHome) {
    fs::create_directories(Home / "work");
    struct Case {
        std::string Dir;
        std::string Start;
    };
    const Case cases[] = {{"?", HomeFolder()},
                          {(Home / "missing").string(), HomeFolder()},
                          {(Home / "work").string(), (Home / "work").string()}};
    for (const Case& c : cases) {
        WriteIni("[Path]\r\nDir=" + c.Dir + "\r\n");
        auto frv = std::make_unique<RecordingFrv>();
        EXPECT_EQ(frv->StartDir(), c.Start) << c.Dir;
        // The window goes before the next round's WriteIni, because its end writes the same
        // settings file.
        frv.reset();
    }
}

// With "0=---" under [HotList] the two folders of [HotDir] are not loaded, and only the menu's
// fixed end remains.
TEST_F(MainWindowTest, HotListKeyLeavesFavouritesEmpty) {
    WriteIni("[HotList]\r\n0=---\r\n[HotDir]\r\n0=/a/\r\n1=/b/\r\n");
    auto frv = std::make_unique<RecordingFrv>();
    EXPECT_EQ(Captions(frv->HotDirectories1), (QStringList{"-", "&Add current dir"}));
}

// Eleven entries bring in the two-digit key "10". Sorted as text it would come between "1" and
// "2", so the comparisons also prove the numeric order, both after loading and after a save and
// reload.
TEST_F(MainWindowTest, ElevenFavouritesRoundTrip) {
    std::string ini = "[HotDir]\r\n";
    QStringList folders;
    for (int i = 0; i <= 10; ++i) {
        folders << QString("/drawings/f%1/").arg(i);
        ini += std::to_string(i) + "=" + folders.last().toStdString() + "\r\n";
    }
    WriteIni(ini);
    auto frv = std::make_unique<RecordingFrv>();
    EXPECT_EQ(Captions(frv->HotDirectories1), folders + QStringList({"-", "&Add current dir"}));
    EXPECT_EQ(frv->HotDirectories1->actions()[10]->objectName(), "hot10");
    Close(frv);
    platform::TIniFile written(IniPath().string());
    EXPECT_EQ(written.ReadSection("HotDir").size(), 11u);
    EXPECT_EQ(written.ReadString("HotDir", "10", ""), "/drawings/f10/");
    auto again = std::make_unique<RecordingFrv>();
    EXPECT_EQ(Captions(again->HotDirectories1), folders + QStringList({"-", "&Add current dir"}));
}

// Despite its name, drivesmin=0 means a collapsed bar and drivesmin=1 a visible one. The button
// toggles the bar, its arrow points right while the bar is collapsed and left while it is shown,
// and closing saves the state.
TEST_F(MainWindowTest, TheDriveBarFollowsItsSettingAndItsButton) {
    WriteIni("[Location]\r\ndrivesmin=0\r\n");
    auto frv = std::make_unique<RecordingFrv>();
    EXPECT_FALSE(frv->FDrivePanelItem->isVisible()) << "collapsed as the settings say";
    EXPECT_EQ(frv->btnDriveBar->arrowType(), Qt::RightArrow);
    frv->btnDriveBar->click();
    EXPECT_TRUE(frv->FDrivePanelItem->isVisible());
    EXPECT_EQ(frv->btnDriveBar->arrowType(), Qt::LeftArrow);
    Close(frv);
    // The default passed is the opposite of the expected value, here and at the end of the test,
    // so a key that was never written fails the check.
    EXPECT_TRUE(platform::TIniFile(IniPath().string()).ReadBool("Location", "drivesmin", false));
    auto again = std::make_unique<RecordingFrv>();
    EXPECT_TRUE(again->FDrivePanelItem->isVisible());
    again->btnDriveBar->click();
    EXPECT_FALSE(again->FDrivePanelItem->isVisible());
    Close(again);
    EXPECT_FALSE(platform::TIniFile(IniPath().string()).ReadBool("Location", "drivesmin", true));
}

// Input that is deliberately not in the form closing writes. Thumbs=small comes back as SMALL, the
// button key "mine" as b2, the tab "Cap;/p" as "Cap;/p;50", and the two command lines H0 and H1
// are filled up with empty ones to H8. The @HOME@ markers need WriteIni.
const char* const kFullSettings =
    "[Location]\r\nLeft=10\r\nTop=20\r\nWidth=900\r\nHeight=700\r\nLeftpanel=230\r\nMaximized="
    "0\r\ndrivesmin=0\r\n"
    "[Colors]\r\nIMBackGround=clWhite\r\nIMTextHighLight=$00112233\r\nIMHighLight="
    "clNavy\r\nLstBackGround=$00F0F0F0\r\n"
    "ListHotTracking=1\r\nListGridLines=1\r\n"
    "[Fonts]\r\nImgFontname=DejaVu "
    "Sans\r\nImgFontColor=clMaroon\r\nImgFontBold=1\r\nLstFontname=DejaVu Sans Mono\r\n"
    "LstFontColor=clBlack\r\nLstFontBold=0\r\n"
    "[Bottompanel]\r\nMinimize=0\r\nheight=150\r\n"
    "[Layouts]\r\nimagew=320\r\nimageh=240\r\nThumbs=small\r\n"
    "[Sort]\r\nKind=3\r\n"
    "[Columns]\r\nc0=300\r\nc1=80\r\nc2=140\r\nc3=210\r\n"
    "[Applications]\r\nVolo=volo value\r\nAcad=/opt/bricscad/bricscad\r\n"
    "[Files]\r\nPcpDir=/pcp\r\nPcpFile=plot.pcp\r\n"
    "[Path]\r\nDir=@HOME@/work\r\nRigthDir=@HOME@\r\n"
    "[ViewOpt]\r\nStyle=Large\r\n"
    "[HotDir]\r\n0=@HOME@/work/\r\n1=/mnt/share/\r\n"
    "[Cache]\r\nFolderName=/var/cache/qel\r\n"
    "[Thumbfilters]\r\ns=.DWG .PNG DWGH\r\n"
    "[Filters]\r\nCount=2\r\nItem0=All |*.*\r\nItem1=Plots |*.plt\r\n"
    "[FilterIndex]\r\nI=1\r\n"
    "[tabs]\r\ncount=4\r\n1=Work;@HOME@/work;50\r\n2=Home;;5\r\n3=@HOME@/work\r\n4=Cap;/p\r\n"
    "[buttons]\r\nb1=/bin/sh||||3||Shell||0\r\nmine=/bin/cat||<Current Folder>||0||Cat||1\r\n"
    "[Selected]\r\ncount=3\r\n1=*.dwg\r\n2=*.dxf\r\nchecked=1\r\n"
    "[Unselected]\r\ncount=2\r\n1=*.bak\r\nchecked=0\r\n"
    "[Histback]\r\ncount=2\r\n0=/back/one\r\n1=/back/two\r\n"
    "[CmdLine]\r\nH0=ls -l\r\nH1=make\r\n";

// What closing writes for kFullSettings: every value as it was read, in the settings file's forms.
const char* const kGolden =
    "[Location]\r\nLeft=10\r\nTop=20\r\nWidth=900\r\nHeight=700\r\nLeftpanel=230\r\nMaximized="
    "0\r\ndrivesmin=0\r\n\r\n"
    "[Colors]\r\nIMBackGround=clWhite\r\nIMTextHighLight=$00112233\r\nIMHighLight="
    "clNavy\r\nLstBackGround=$00F0F0F0\r\n"
    "ListHotTracking=1\r\nListGridLines=1\r\n\r\n"
    "[Fonts]\r\nImgFontname=DejaVu "
    "Sans\r\nImgFontColor=clMaroon\r\nImgFontBold=1\r\nLstFontname=DejaVu Sans Mono\r\n"
    "LstFontColor=clBlack\r\nLstFontBold=0\r\n\r\n"
    "[Bottompanel]\r\nMinimize=0\r\nheight=150\r\n\r\n"
    "[Layouts]\r\nimagew=320\r\nimageh=240\r\nThumbs=SMALL\r\n\r\n"
    "[Sort]\r\nKind=3\r\n\r\n"
    "[Columns]\r\nc0=300\r\nc1=80\r\nc2=140\r\nc3=210\r\n\r\n"
    "[Applications]\r\nVolo=volo value\r\nAcad=/opt/bricscad/bricscad\r\n\r\n"
    "[Files]\r\nPcpDir=/pcp\r\nPcpFile=plot.pcp\r\n\r\n"
    "[Path]\r\nDir=@HOME@/work\r\nRigthDir=@HOME@\r\n\r\n"
    "[ViewOpt]\r\nStyle=Small\r\n\r\n"
    "[Cache]\r\nFolderName=/var/cache/qel\r\n\r\n"
    "[Thumbfilters]\r\ns=.DWG .PNG DWGH\r\n\r\n"
    "[FilterIndex]\r\nI=1\r\n\r\n"
    "[Selected]\r\ncount=3\r\n1=*.dwg\r\n2=*.dxf\r\nchecked=1\r\n\r\n"
    "[Unselected]\r\ncount=2\r\n1=*.bak\r\nchecked=0\r\n\r\n"
    "[Histback]\r\ncount=2\r\n0=/back/one\r\n1=/back/two\r\n\r\n"
    // the Options dialog's stored switches, saved when it goes
    "[Report]\r\ncbxCach=0\r\ncbxDWGProp=0\r\ncbxDatacad=0\r\ncbxDate=1\r\ncbxDrag=0\r\n"
    "cbxDrop=0\r\ncbxExDate=1\r\ncbxExExt=1\r\ncbxExSize=1\r\ncbxExt=1\r\ncbxIcad=0\r\n"
    "cbxNetbk=1\r\ncbxQuote=0\r\ncbxSize=1\r\nRadioGroup1=1\r\nrd2004=0\r\nrdTBack=0\r\n"
    "rdplt=1\r\nrgDelimiter=0\r\ndlgDatacadexe=\r\ndlgDatacadview=\r\n"
    "htCapture=Ctrl+Shift+F5\r\n\r\n"
    "[tabs]\r\ncount=4\r\n1=Work;@HOME@/work;50\r\n2=Home;;5\r\n3=@HOME@/work;@HOME@/"
    "work;50\r\n4=Cap;/p;50\r\n\r\n"
    "[buttons]\r\nb1=/bin/sh||||3||Shell||0\r\nb2=/bin/cat||<Current Folder>||0||Cat||1\r\n\r\n"
    "[HotDir]\r\n0=@HOME@/work/\r\n1=/mnt/share/\r\n\r\n"
    "[Filters]\r\nCount=2\r\nItem0=All |*.*\r\nItem1=Plots |*.plt\r\n\r\n"
    "[CmdLine]\r\nH0=ls -l\r\nH1=make\r\nH2=\r\nH3=\r\nH4=\r\nH5=\r\nH6=\r\nH7=\r\nH8=\r\n\r\n";

// Loads kFullSettings, compares the file with kGolden after closing, then loads and closes once
// more. The second pass must change nothing, so the written form is one that reads back to itself.
TEST_F(MainWindowTest, ClosingWritesTheGoldenSettingsAndReopeningReadsThem) {
    fs::create_directories(Home / "work");
    WriteIni(kFullSettings);
    auto frv = std::make_unique<RecordingFrv>();
    EXPECT_FALSE(frv->windowState() & Qt::WindowMaximized);
    // Sort kind 3 is the one that checks sbDate.
    EXPECT_EQ(frv->FolderPanel().SortKind(), 3);
    EXPECT_TRUE(frv->Action(MainAction::sbDate)->isChecked());
    EXPECT_FALSE(frv->Action(MainAction::tbList)->isChecked());
    // [Layouts] Thumbs=small decides the view although [ViewOpt] says Style=Large. Closing then
    // writes Style=Small to match.
    EXPECT_TRUE(frv->Action(MainAction::tbSmall)->isChecked());
    // The panel works with 255 by 255 instead of the 320 by 240 in the file, yet kGolden still has
    // 320 and 240: the stored values are kept apart from the size in use.
    EXPECT_EQ(frv->ThumbPanel().LargeSize(), QSize(255, 255));
    EXPECT_TRUE(frv->Filters().DwgHighRes());
    EXPECT_FALSE(frv->Filters().DwgDrawMissing());
    // [FilterIndex] I=1 counts from 0 and so picks Item1, "Plots |*.plt". The mask is the part
    // after the bar.
    EXPECT_EQ(frv->Filters().Mask(), "*.plt");
    EXPECT_EQ(frv->ThumbStore().CacheFolder(), "/var/cache/qel");
    // The buttons keep the order of the file. Their key names are not kept, which is why "mine" is
    // saved as b2.
    EXPECT_EQ(frv->Settings().ToolButtons(),
              (std::vector<std::string>{"/bin/sh||||3||Shell||0",
                                        "/bin/cat||<Current Folder>||0||Cat||1"}));
    EXPECT_EQ(frv->ListView1->columnWidth(0), 300);
    EXPECT_EQ(frv->cbxCmnds->count(), 2);
    // The count=3 under [Selected] includes the fixed "All" entry, so just the keys 1 and 2 carry
    // masks.
    EXPECT_EQ(Captions(frv->pupSel), (QStringList{"All | *.*", "*.dwg", "*.dxf", "-", "Add New"}));
    EXPECT_EQ(Captions(frv->pupleft), (QStringList{"/back/one", "/back/two"}));
    // A tab value without ";" opens the folder its caption names.
    ASSERT_EQ(frv->TabSet1->count(), 4);
    EXPECT_EQ(frv->FolderTabs().Paths()[2].Path, (Home / "work").string());
    // Keys in [tabs] start at 1 and Paths() at 0, so this is the tab of key 3. An ordinary folder
    // has the number 50, also when the value leaves it out.
    EXPECT_EQ(frv->FolderTabs().Paths()[2].SpecialFolder, 50);
    EXPECT_EQ(frv->FolderTabs().Paths()[3].Path, "/p");
    EXPECT_EQ(frv->FolderTabs().Paths()[1].SpecialFolder, 5);
    EXPECT_FALSE(frv->FDrivePanelItem->isVisible());
    Close(frv);
    EXPECT_EQ(Ini(), kGolden);
    auto again = std::make_unique<RecordingFrv>();
    EXPECT_EQ(again->StartDir(), (Home / "work").string());
    EXPECT_EQ(again->FLeftPanelWidth, 230);
    // clNavy is a dark blue, and blue sits in the highest of the three colour bytes, so the value
    // is 0x800000 and not 0x000080.
    EXPECT_EQ(again->Settings().Look().IMHighLight, 0x800000);
    EXPECT_EQ(again->Settings().Look().LstFontName, "DejaVu Sans Mono");
    Close(again);
    EXPECT_EQ(Ini(), kGolden);
}

// The file is planted before the window exists, so its removal is checked whether or not the
// window itself stored any thumbnails.
TEST_F(MainWindowTest, SwapFileIsGoneAfterClosing) {
    qeltest::WriteFile(SwapFileName(), "thumbnails");
    auto frv = std::make_unique<RecordingFrv>();
    Close(frv);
    EXPECT_FALSE(fs::exists(SwapFileName()));
}

// A Qt message handler is a plain function and cannot capture anything, so the test passes its
// list through this pointer. While it is null, messages are dropped.
std::vector<std::string>* gTrace = nullptr;
void TraceHandler(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (gTrace) gTrace->push_back(text.toStdString());
}

// Each settings group is saved on its own, so a failure in one must not keep the later groups, the
// swap file's removal or the history from being handled.
TEST_F(MainWindowTest, FailingSettingsGroupDoesNotStopTheLaterGroups) {
    // The config "folder" is a file: every settings write fails.
    qeltest::WriteFile(Root / "config-is-a-file", "x");
    // No folder or file can be made below a regular file, so this path makes the writes fail. It
    // is set before the window is built.
    Set("XDG_CONFIG_HOME", Root / "config-is-a-file");
    qeltest::WriteFile(SwapFileName(), "thumbnails");
    qeltest::WriteFile(HistoryFileName(), "kept history");
    auto frv = std::make_unique<RecordingFrv>();
    std::vector<std::string> trace;
    gTrace = &trace;
    // The rule turns on the debug messages of the trace category. Rule and handler are set after
    // construction, so the list holds only what closing reports.
    QLoggingCategory::setFilterRules("qeldesk.trace.debug=true");
    QtMessageHandler previous = qInstallMessageHandler(TraceHandler);
    Close(frv);
    // The old handler returns before the local list goes out of scope, otherwise a later message
    // would be added to a list that no longer exists.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("");
    gTrace = nullptr;
    // True if a message starts with the prefix. Only the start counts, so further text after the
    // step number does no harm.
    auto has = [&](const std::string& prefix) {
        return std::any_of(trace.begin(), trace.end(),
                           [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("QELdesk,Destroy -3")) << "first settings group fails";
    EXPECT_TRUE(has("QELdesk,Destroy 5")) << "the next group still runs";
    ASSERT_FALSE(trace.empty());
    // The closing message must be the very last one, which shows that the whole sequence ran to
    // its end in spite of the failure.
    EXPECT_EQ(trace.back(), "QELdesk,Destroy Finish");
    EXPECT_FALSE(fs::exists(SwapFileName()));
    // The history is written again at the end, as groups of the days (nothing was kept).
    EXPECT_TRUE(qeltest::ReadFile(HistoryFileName()).starts_with("History\r\nToday - "));
}

// "grab" in any letter case captures, and "descr=" hands the rest of the text on as a file name.
// Every text is also shown unchanged in a dialog, even one that is no command. "grabs" shows that
// the whole text must match.
TEST_F(MainWindowTest, CopyDataTexts) {
    auto frv = std::make_unique<RecordingFrv>();
    for (const char* grab : {"GRAB", "grab", "GrAb"}) frv->HandleCopyData(grab);
    EXPECT_EQ(frv->Captures, 3);
    EXPECT_EQ(Shown, (std::vector<std::string>{"GRAB", "grab", "GrAb"}));
    Shown.clear();
    std::string descr = "descr=" + (Root / "a" / "b.dwg").string();
    frv->HandleCopyData(descr);
    EXPECT_EQ(frv->DsrFiles, (std::vector<std::string>{(Root / "a" / "b.dwg").string()}));
    EXPECT_EQ(Shown, (std::vector<std::string>{descr}));
    Shown.clear();
    frv->HandleCopyData("grabs");
    frv->HandleCopyData("hello");
    EXPECT_EQ(frv->Captures, 3);
    EXPECT_EQ(frv->DsrFiles.size(), 1u);
    EXPECT_EQ(Shown, (std::vector<std::string>{"grabs", "hello"}));
}

// Sends a frame through the real socket to check that the text is cut by the length it states and
// not at a NUL.
TEST_F(MainWindowTest, CopyDataIsReadByItsLengthFromTheSocket) {
    auto frv = std::make_unique<RecordingFrv>();
    platform::TInstanceClaim claim = platform::ClaimInstance("QEL_RUNNING", {}, 1000);
    ASSERT_TRUE(claim.Server) << claim.Error;
    // The function refers to frv, which is declared before claim and therefore destroyed after it,
    // so the server cannot call into a dead window.
    claim.Server->SetOnMessage(
        [&](const platform::TInstanceMessage& m) { frv->HandleInstanceMessage(m); });
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(platform::InstanceSocketPath("QEL_RUNNING")));
    ASSERT_TRUE(socket.waitForConnected(2000));
    // The frame says 5 bytes: "GRAB" and a NUL. Read up to the NUL it would be the capture command.
    QByteArray frame("\x4A\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00GRAB\x00", 17);
    // The 17 bytes are a head of 12 and a text of 5. The last four head bytes hold the length,
    // lowest byte first: 05 00 00 00. The size is passed to QByteArray because the data contains
    // NULs and would otherwise end at the first of them.
    socket.write(frame);
    socket.flush();
    // The server runs in this same thread, so the wait has to keep processing events. A plain
    // sleep would never let the message arrive.
    QTRY_COMPARE_WITH_TIMEOUT(Shown.size(), size_t(1), 3000);
    // All five characters are shown, the NUL included, and that extra character is why the text
    // does not count as the capture command.
    EXPECT_EQ(Shown[0], std::string("GRAB\0", 5));
    EXPECT_EQ(frv->Captures, 0);
}

// Only the id 200 captures. Its neighbours, 0 and the negative value do nothing, and no dialog
// appears.
TEST_F(MainWindowTest, HotKeys) {
    auto frv = std::make_unique<RecordingFrv>();
    frv->HandleHotKey(200);
    EXPECT_EQ(frv->Captures, 1);
    for (int id : {0, 199, 201, -200}) frv->HandleHotKey(id);
    EXPECT_EQ(frv->Captures, 1);
    EXPECT_TRUE(Shown.empty());
}

// Parameters of a second start arrive as a count and one text with a CR LF between them. A folder
// is opened, a file is selected in its folder, and a missing path or a count of 0 changes nothing.
TEST_F(MainWindowTest, InstanceCommands) {
    fs::create_directories(Home / "start");
    fs::create_directories(Home / "other dir");
    qeltest::WriteFile(Home / "file.dwg", "x");
    WriteIni("[Path]\r\nDir=" + (Home / "start").string() + "\r\n");
    auto frv = std::make_unique<RecordingFrv>();
    frv->InitOnFirstIdle({});
    // CurrentFolder ends with a slash, while the saved Dir has none.
    const std::string start = (Home / "start").string() + "/";
    EXPECT_EQ(frv->CurrentFolder(), start);
    struct Case {
        uint32_t Count;
        std::string Params;
    };
    const Case unchanged[] = {
        {0, ""},
        {0, (Home / "other dir").string()},  // no parameter count: nothing
        {1, (Home / "missing").string()},
        {2, "/f\r\n" + (Home / "other dir").string()},
    };
    for (const Case& c : unchanged) {
        frv->HandleInstanceCommand(c.Count, c.Params);
        EXPECT_EQ(frv->CurrentFolder(), start) << c.Params;
    }
    // The single search comes from the "/f" case, which also leaves the folder alone although a
    // valid one follows the switch.
    EXPECT_EQ(frv->Finds, 1);
    // Only the first parameter is used, so the second line has no effect.
    frv->HandleInstanceCommand(2, (Home / "other dir").string() + "\r\nignored");
    EXPECT_EQ(frv->CurrentFolder(), (Home / "other dir").string() + "/");
    EXPECT_EQ(frv->Finds, 1);
    // A file is shown selected in its folder.
    frv->HandleInstanceCommand(1, (Home / "file.dwg").string());
    EXPECT_EQ(frv->CurrentFolder(), Home.string() + "/");
    // Focus and selection are separate states, so both are checked: the panel's focused entry and
    // the one selected row of the list.
    ASSERT_NE(frv->FolderPanel().Focused(), nullptr);
    EXPECT_EQ(frv->FolderPanel().Focused()->Name, "file.dwg");
    ASSERT_EQ(frv->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(frv->ListView1->selectedItems()[0]->text(0), "file.dwg");
    EXPECT_TRUE(Shown.empty());
}

// The comparison is exact and case-sensitive because an absolute path starts with a slash as well:
// "/foo" or "/home/f" must stay a path.
TEST(ProgramStart, FindSwitchIsExactlySlashFOrSlashFind) {
    struct Case {
        const char* Param;
        bool Switch;
    };
    const Case cases[] = {{"/f", true},   {"/find", true},    {"/F", false}, {"/foo", false},
                          {"/fx", false}, {"/home/f", false}, {"f", false},  {"", false}};
    for (const Case& c : cases) EXPECT_EQ(IsFindSwitch(c.Param), c.Switch) << c.Param;
    // Builds what HandleInstanceCommand takes apart: the number of parameters in WParam and the
    // parameters joined by CR LF. Spaces need no quotes, as only the line break separates.
    platform::TInstanceMessage m = InstanceCommandMessage({"/f", "/home/u/My Drawings"});
    EXPECT_EQ(m.Msg, 1455u);
    EXPECT_EQ(m.WParam, 2u);
    EXPECT_EQ(m.Text, "/f\r\n/home/u/My Drawings");
    // Without parameters the count is 0 and the text empty, which a running window ignores.
    EXPECT_EQ(InstanceCommandMessage({}), (platform::TInstanceMessage{1455, 0, ""}));
}

// On a first start "/f" opens the saved folder and then runs the search once, whereas a running
// window given "/f" stays where it is.
TEST_F(MainWindowTest, FirstStartWithTheFindSwitchListsTheSavedFolder) {
    fs::create_directories(Home / "saved");
    WriteIni("[Path]\r\nDir=" + (Home / "saved").string() + "\r\n");
    auto frv = std::make_unique<RecordingFrv>();
    frv->InitOnFirstIdle({"/f"});
    EXPECT_EQ(frv->CurrentFolder(), (Home / "saved").string() + "/");
    EXPECT_EQ(frv->Finds, 1);
    EXPECT_TRUE(Shown.empty());
    auto absolute = std::make_unique<RecordingFrv>();
    fs::create_directories(Home / "f");
    absolute->InitOnFirstIdle(
        {(Home / "f").string()});  // an absolute path is a folder, not a switch
    EXPECT_EQ(absolute->CurrentFolder(), (Home / "f").string() + "/");
    EXPECT_EQ(absolute->Finds, 0);
}

// Spot checks of captions, keys and hints. Shortcuts are compared as QKeySequence, so an empty
// text means that the action has no key.
TEST_F(MainWindowTest, CommandsCarryTheirCaptionsHintsAndShortcuts) {
    auto frv = std::make_unique<RecordingFrv>();
    struct Case {
        MainAction Id;
        const char* Caption;
        const char* Shortcut;
        bool Enabled;
    };
    const Case cases[] = {
        {MainAction::A2p, "Two &Panels", "Ctrl+2", true},
        {MainAction::Exit1, "&Exit", "", true},
        {MainAction::aswapp, "S&wap panels", "Ctrl+U", true},
        {MainAction::aTtee, "&Tree", "Ctrl+T", true},
        {MainAction::SelAll, "Select &All", "Ctrl+A", true},
        {MainAction::Action1, "&Invert Selection", "Ctrl+R", true},
        {MainAction::nameToClip, "&Copy File(s) path to Clipboard", "F12", true},
        {MainAction::ClipToName, "&Browse to Clipboard content", "Shift+F12", true},
        {MainAction::Find1, "&Find", "Alt+F7", true},
        {MainAction::sbDate, " &Time", "", true},
        {MainAction::asttop, "Stay &on Top", "", true},
        // The key stands in the menu's key column, not in the caption.
        {MainAction::Renameselected1, "Re&name Selected", "F2", true},
        {MainAction::mnConfig, "&Options", "", true},
    };
    for (const Case& c : cases) {
        QAction* a = frv->Action(c.Id);
        const char* name = MainActionDef(c.Id).Name;
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->objectName(), name);
        EXPECT_EQ(a->text(), c.Caption) << name;
        EXPECT_EQ(a->shortcut(), QKeySequence(c.Shortcut)) << name;
        EXPECT_EQ(a->isEnabled(), c.Enabled) << name;
    }
    EXPECT_FALSE(frv->Action(MainAction::EditCut1)->isVisible());
    auto* back = frv->findChild<QToolButton*>("btnback");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), "Back  ( Alt + Left)");
    // The button's drop-down is the same menu that the stored back history fills.
    EXPECT_EQ(back->menu(), frv->pupleft);
    EXPECT_EQ(frv->findChild<QToolButton*>("btnforw")->toolTip(), "Forward (Alt+Right)");
    // The button shows an action with a caption of its own, such as "F2 &Rename", where the menu's
    // command reads "Re&name Selected".
    EXPECT_EQ(frv->findChild<QToolButton*>("btnCopy")->defaultAction()->text(), "F5  Copy");
    EXPECT_EQ(frv->findChild<QToolButton*>("btnRename")->defaultAction()->text(), "F2 &Rename");
    EXPECT_NE(frv->findChild<QToolButton*>("btn2p"), nullptr);
    EXPECT_EQ(Captions(frv->mtabs),
              (QStringList{"&Lock Current folder", "&Rename Tab", "&Delete"}));
}

// Each row of the command table is one action, listed by the menu or bar the row names and
// nowhere else, enabled by its rule; a command whose work no feature of this window supplies
// stays off.
TEST_F(MainWindowTest, EveryCommandStandsWhereItsRowPlacesIt) {
    auto frv = std::make_unique<RecordingFrv>();
    // Where each action is listed, gathered once from the menus and two toolbars. An action found
    // twice gets two entries and fails the size check below.
    std::map<QAction*, QStringList> placesOf;
    // The sort button's menu, which has no name, repeats the sort kinds of the View menu.
    for (QMenu* menu : frv->findChildren<QMenu*>())
        if (!(menu->title() + menu->objectName()).isEmpty())
            for (QAction* a : menu->actions()) placesOf[a] << menu->title() + menu->objectName();
    for (QToolBar* bar : {frv->ToolBar2, frv->findChild<QToolBar*>("PTGroup1")})
        for (QAction* a : bar->actions()) placesOf[a] << bar->objectName();
    std::set<QAction*> seen;
    for (const TActionDef& def : MainActionDefs()) {
        SCOPED_TRACE(def.Name);
        QAction* a = frv->Action(def.Id);
        ASSERT_NE(a, nullptr);
        // insert reports false for an action already in the set, so two table rows sharing one
        // action are caught.
        EXPECT_TRUE(seen.insert(a).second);
        EXPECT_EQ(a->objectName(), def.Name);
        EXPECT_EQ(a->isCheckable(), def.Flags.Contains(afCheckable));
        EXPECT_EQ(a->isVisible(), !def.Flags.Contains(afHidden));
        // Only the last part of the place counts: "A/B" gives "B", and a place without a slash is
        // taken whole.
        const QString place = QString(def.Place).section('/', -1);
        if (place.isEmpty()) {
            // Looking up an action that is listed nowhere adds an empty list for it, which is just
            // what a row without a place must have.
            EXPECT_TRUE(placesOf[a].isEmpty()) << placesOf[a].join(", ").toStdString();
        } else {
            ASSERT_EQ(placesOf[a].size(), 1) << placesOf[a].join(", ").toStdString();
            // Accelerator marks are taken out first, or a title such as "&View" could be split by
            // its "&" and not contain the place.
            EXPECT_TRUE(placesOf[a][0].remove('&').contains(place, Qt::CaseInsensitive))
                << placesOf[a][0].toStdString();
        }
        // A hidden action counts as disabled.
        if (a->isVisible() && (def.Rule == arSupplied || def.Rule == arAlways)) {
            // Just two rules have a fixed result: arAlways is on and arSupplied is off. Commands
            // under the other rules are not checked here.
            EXPECT_EQ(a->isEnabled(), def.Rule == arAlways);
        }
    }
}

// Two entries with the same accelerator would make its key ambiguous, so each letter may occur
// once among the visible entries of the View menu.
TEST_F(MainWindowTest, TheViewMenuOffersStayOnTopOnceAndEachAcceleratorOnce) {
    auto frv = std::make_unique<RecordingFrv>();
    for (QAction* top : frv->menuBar()->actions()) {
        ASSERT_NE(top->menu(), nullptr);
        if (top->text() != "&View") continue;
        std::map<QChar, QStringList> byKey;
        int onTop = 0;
        for (QAction* a : top->menu()->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            QString text = a->text();
            const qsizetype at = text.indexOf('&');
            // Groups entries by the letter after the first "&", in upper case so that "&t" and
            // "&T" count as the same key.
            if (at >= 0 && at + 1 < text.size()) byKey[text[at + 1].toUpper()] << text;
            // remove changes text itself, so this has to come after the entry was stored with its
            // "&". The found flag adds 0 or 1.
            onTop += text.remove('&').contains("on top", Qt::CaseInsensitive);
        }
        for (const auto& [key, items] : byKey)
            EXPECT_EQ(items.size(), 1)
                << top->text().toStdString() << ": " << items.join(", ").toStdString();
        EXPECT_LE(onTop, 1) << top->text().toStdString();
    }
    // Two actions are about staying on top, asttop and AlwaysOnTop1. The toolbar may offer just
    // one of them.
    int onTopButtons = 0;
    for (QAction* a : frv->ToolBar1->actions())
        onTopButtons +=
            a == frv->Action(MainAction::asttop) || a == frv->Action(MainAction::AlwaysOnTop1);
    EXPECT_EQ(onTopButtons, 1);
    // The shown key does not take F2 from the views, which rename with it themselves.
    EXPECT_EQ(frv->Action(MainAction::Renameselected1)->shortcutContext(), Qt::WidgetShortcut);
}

TEST_F(MainWindowTest, TwoPanelsShowsAndHidesTheRightPanel) {
    auto frv = std::make_unique<RecordingFrv>();
    // A child of a hidden window never counts as visible, so without this the checks for the right
    // panel could not succeed.
    frv->show();
    EXPECT_FALSE(frv->pnrr->isVisible());
    frv->Action(MainAction::A2p)->trigger();
    EXPECT_TRUE(frv->Action(MainAction::A2p)->isChecked());
    EXPECT_TRUE(frv->pnrr->isVisible());
    frv->Action(MainAction::A2p)->trigger();
    EXPECT_FALSE(frv->pnrr->isVisible());
}

// Draws the window with a small folder of sample files and saves the picture. Set QEL_RENDER_OUT
// to a folder to keep it. If that is unset or empty, the picture goes to the test's own root
// folder.
TEST_F(MainWindowTest, GrabToPng) {
    fs::path drawings = Home / "drawings";
    fs::create_directories(drawings / "details");
    for (const char* name : {"bridge plan.dwg", "section A-A.dxf", "site photo.jpg", "logo.png",
                             "specification.pdf", "notes.txt", "plot 01.plt"})
        qeltest::WriteFile(drawings / name, std::string(4096, 'x'));
    // The default is a maximized window, which would not keep the fixed size asked for below.
    WriteIni("[Path]\r\nDir=" + drawings.string() + "\r\n[Location]\r\nMaximized=0\r\n");
    auto frv = std::make_unique<RecordingFrv>();
    frv->resize(1280, 800);
    frv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frv.get()));
    // Opens the folder with one file selected, and the short wait after it lets pending events be
    // handled before the picture is taken.
    frv->InitOnFirstIdle({(drawings / "bridge plan.dwg").string()});
    QTest::qWait(50);
    const char* out = std::getenv("QEL_RENDER_OUT");
    fs::path folder = out && *out ? fs::path(out) : Root;
    fs::create_directories(folder);
    fs::path png = folder / "qeldesk-main-window.png";
    QImage image = frv->grab().toImage();
    ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
    // A grabbed picture is measured in device pixels, so this expects a scale factor of 1. At a
    // factor of 2 it would be 2560 by 1600.
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_GT(fs::file_size(png), 1000u);
}

}  // namespace

namespace {

// The window must be shown and exposed first, since positions and heights are final only after the
// layout has run.
TEST_F(MainWindowTest, TabStripShowsUnderTheFilePanel) {
    auto frv = std::make_unique<RecordingFrv>();
    frv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frv.get()));
    EXPECT_TRUE(frv->TabSet1->isVisible());
    EXPECT_GT(frv->TabSet1->height(), 0);
    // Both points are converted to window coordinates, where y grows downwards: the top of the tab
    // strip against the lower edge of the list. Equal values pass, meaning the two touch.
    QPoint below = frv->TabSet1->mapTo(frv.get(), QPoint(0, 0));
    QPoint list = frv->ListView1->mapTo(frv.get(), QPoint(0, frv->ListView1->height()));
    EXPECT_GE(below.y(), list.y());
}

}  // namespace
