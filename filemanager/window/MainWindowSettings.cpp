// The main window's life cycle: what it reads from the settings file when it is created and
// writes back when it is destroyed, in that order.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "filemanager/common/CadClient.h"
#include "filemanager/common/MainIni.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/ArchivePort.h"
#include "filemanager/window/DriveBar.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FolderHistory.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTabs.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/FormCommands.h"
#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/HistoryPanel.h"
#include "filemanager/window/HotFolders.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/RecentList.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/system/GlobalHotKeys.h"

namespace qeldesk {

// Restores the main window from the settings and stores it again at closing. FormCreate opens the
// shared MainIni, hands it to the Read helpers one after another and frees it; the recent lists
// and the history load by themselves around that point. While the window is up, the move and
// resize events keep FNormalBounds current. Closing goes through FormCloseQuery, which quiets
// timers and thumbnails, and FormDestroy, which stops the workers and then writes in guarded
// groups. A key written by WriteWindowState or WriteLists must keep the section, name and format
// that its reader uses.
bool IsBricsCAD = false;

namespace {

// The trace of the closing steps; shown when the category "qeldesk.trace" is switched on.
Q_LOGGING_CATEGORY(lcTrace, "qeldesk.trace", QtWarningMsg)

void DebugTrace(const QString& text) {
    // Without noquote() the stream would put quotation marks around the QString.
    qCDebug(lcTrace).noquote() << QApplication::applicationName() + "," + text;
}

// A group of closing steps: a failure ends the group, is traced, and the next group runs.
template <typename F>
void Guarded(const char* group, F&& steps) {
    // Nothing thrown by the steps leaves this function, so the code after a group in FormDestroy
    // still runs. The second handler catches what does not derive from std::exception, and can
    // trace only the group's name.
    try {
        steps();
    } catch (const std::exception& e) {
        DebugTrace(QString("%1: %2").arg(group, e.what()));
    } catch (...) {
        DebugTrace(group);
    }
}

QColor ToQColor(int32_t color) {
    // A top byte of FF marks a system colour, whose number sits in the low byte and is looked up
    // in the current palette: FF000005 gives the palette's Base, and an unlisted number gives
    // Button. Other values hold red in the lowest byte, then green, then blue: 00FF8000 becomes
    // red 0, green 128, blue 255. The shifts are done unsigned so that the sign bit does not
    // matter.
    auto c = static_cast<uint32_t>(color);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        QPalette pal = QApplication::palette();
        switch (c & 0xFF) {
            case 5:
                return pal.color(QPalette::Base);
            case 8:
                return pal.color(QPalette::Text);
            case 13:
                return pal.color(QPalette::Highlight);
            case 14:
                return pal.color(QPalette::HighlightedText);
            case 18:
                return pal.color(QPalette::ButtonText);
            default:
                return pal.color(QPalette::Button);
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative
    // for bytes above 127, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void Tfrv::FormCreate() {
    // 1-2: flags and program state.
    Action(MainAction::btnFastview)->setVisible(true);
    FOsKind = 3;
    FFocusKind = 2;
    FProgramDir = ProgramFolder();
    // 3: the description feature: its field columns and the Descriptions tab's grid.
    if (DescriptionPortMaker()) {
        // The first call returns the maker and the second runs it on this window. Without a maker
        // FDescriptions is not set here and the field grid is not set up.
        FDescriptions = DescriptionPortMaker()(*this);
        SetupFieldGrid();
    }
    if (ArchivePortMaker()) FArchive = ArchivePortMaker()(*this);
    FBottomButtonCount = 8;
    OpenMainIni();
    const platform::TIniFile& ini = *MainIni;
    ReadLocation(ini);
    ReadColorsAndFonts(ini);
    ReadColumns(ini);
    FSettings->ReadKept(ini);
    // Comes after ReadLocation, which has already set the normal geometry and FNormalBounds, so
    // there is a normal size to go back to from the maximized state.
    if (FMaximized) setWindowState(windowState() | Qt::WindowMaximized);
    ReadPaths(ini);
    ReadFavourites(ini);
    FThumbStore->SetCacheFolder(ini.ReadString("Cache", "FolderName", DefaultThumbCacheFolder()));
    cbxCmnds->SetHIni(MainIni.get());
    cbxCmnds->SetKey("CmdLine");
    cbxCmnds->LoadHistory();
    FFilters->Read(ini);
    IsBricsCAD =
        Upper(ini.ReadString("Applications", "Acad", "")).find("BRICSCAD") != std::string::npos;
    // Depends on the line before: IsBricsCAD must be known before the large picture size is
    // chosen.
    FThumbPanel->SetLargeSize(IsBricsCAD ? QSize(255, 255) : QSize(180, 113));
    ReadViewMode(ini);
    FClosing = false;
    FFolderPanel->SetDescending(false);
    FThumbPanel->SetSmallSize(QSize(70, 52));
    FFocusName.clear();
    FFolderTabs->Read(ini);
    CreateRecentLists();
    FreeMainIni();
    // 25: the Properties grid.
    sg->setRowCount(5);
    const char* titles[] = {"Title", "Subject", "Author", "Keywords", "Revision"};
    // The table takes ownership of each item, so none is deleted here. The loop bound, the row
    // count and the number of titles must stay equal.
    for (int row = 0; row < 5; ++row) sg->setItem(row, 0, new QTableWidgetItem(titles[row]));
    AutoSizeGridColumns(sg);
    LoadHistory();
}

void Tfrv::ReadLocation(const platform::TIniFile& ini) {
    // Set directly because the move and resize events record bounds only for a visible window.
    FNormalBounds = QRect(
        ini.ReadInteger("Location", "Left", 383), ini.ReadInteger("Location", "Top", 118),
        ini.ReadInteger("Location", "Width", 857), ini.ReadInteger("Location", "Height", 714));
    setGeometry(FNormalBounds);
    FLeftPanelWidth = ini.ReadInteger("Location", "Leftpanel", 189);
    // The list gets what the left panel leaves: with the defaults 857 - 189 = 668. A panel wider
    // than the window would give a negative size, so at least 1 is passed.
    Splitter1->setSizes({FLeftPanelWidth, std::max(1, FNormalBounds.width() - FLeftPanelWidth)});
    FMaximized = ini.ReadBool("Location", "Maximized", true);
    SetDriveBarExpanded(ini.ReadBool("Location", "drivesmin", true));
    FBottomMinimize = ini.ReadBool("Bottompanel", "Minimize", true);
    FBottomHeight = ini.ReadInteger("Bottompanel", "height", 166);
    // A minimized bottom panel gets size 0 while FBottomHeight keeps its real height, which is
    // what WriteWindowState stores. With the default height 714 and the panel open, the split is
    // 548 and 166.
    dfsSplitter1->setSizes(
        {std::max(1, FNormalBounds.height() - FBottomHeight), FBottomMinimize ? 0 : FBottomHeight});
    FImageW = ini.ReadInteger("Layouts", "imagew", 0);
    FImageH = ini.ReadInteger("Layouts", "imageh", 0);
    FFolderPanel->SetSortKind(ini.ReadInteger("Sort", "Kind", 0));
    ShowSortKind();
}

void Tfrv::ReadColorsAndFonts(const platform::TIniFile& ini) {
    FSettings->ReadLook(ini, ListView1->font().family().toStdString());
    ApplyViewLook();
}

QColor Tfrv::ColorOf(int32_t color) {
    return ToQColor(color);
}

void Tfrv::ReadColumns(const platform::TIniFile& ini) {
    int last = ListView1->columnCount() - 1;
    for (int c = 0; c <= last; ++c) {
        // The present width is the default, so a column without a stored key stays as it is.
        int width =
            ini.ReadInteger("Columns", platform::NumberedKey("c", c), ListView1->columnWidth(c));
        // The last column fills what the others leave: its width is kept, not applied.
        if (c == last)
            FLastColumnWidth = width;
        else
            ListView1->setColumnWidth(c, width);
        // Status panels from the fourth on line up with their columns.
        if (c >= 3 && c < static_cast<int>(StatusBar1.size())) StatusBar1[c]->setFixedWidth(width);
    }
}

void Tfrv::ReadPaths(const platform::TIniFile& ini) {
    FStartDir = ini.ReadString("Path", "Dir", HomeFolder());
    // A stored folder that has gone since the last session falls back to the home folder.
    if (FStartDir == "?" || !DirectoryExists(FStartDir)) FStartDir = HomeFolder();
    FRightDir = ini.ReadString("Path", "RigthDir", HomeFolder());
    // FRightDir keeps the stored name even when the folder does not exist; WriteWindowState writes
    // it back if the second panel has no folder by then.
    if (DirectoryExists(FRightDir)) FSecondPanel->SetFolder(FRightDir);
    ini.ReadString("ViewOpt", "Style", "");  // not used: the view mode comes from "Layouts"
}

void Tfrv::ReadFavourites(const platform::TIniFile& ini) {
    FHotFolders->Read(ini);
}

void Tfrv::ReadViewMode(const platform::TIniFile& ini) {
    // Compared in upper case, so the case of the stored word does not matter; an unknown word
    // selects the list view.
    std::string thumbs = Upper(ini.ReadString("Layouts", "Thumbs", "LIST"));
    Action(thumbs == "LARGE"   ? MainAction::tbLarge
           : thumbs == "SMALL" ? MainAction::tbSmall
                               : MainAction::tbList)
        ->setChecked(true);
}

void Tfrv::CreateRecentLists() {
    // These lists get the name of the settings file, not the open MainIni object, which FormCreate
    // frees right after this method.
    std::string iniName = SettingsFileName();
    FSelectMasks = std::make_unique<tmru>(pupSel, 1, "Selected", iniName,
                                          [this](QAction* item) { SelectitemClick(item); });
    FSelectMasks->AddFixed("All | *.*");
    FSelectMasks->LoadMasks();
    FUnselectMasks = std::make_unique<tmru>(pupUnselect, 1, "Unselected", iniName,
                                            [this](QAction* item) { UnSelectitemClick(item); });
    FUnselectMasks->AddFixed("All | *.*");
    FUnselectMasks->LoadMasks();
    FHistory = std::make_unique<TFolderHistory>(
        pupleft, pupright, iniName, [this] { return TargetFolder(); }, this);
    connect(FHistory.get(), &TFolderHistory::FolderChosen, this, &Tfrv::hotclick);
    connect(FHistory.get(), &TFolderHistory::ListsChanged, this, &Tfrv::UpdateHistoryButtons);
    // The connections above catch only later changes, so the buttons are brought in line once by
    // hand.
    UpdateHistoryButtons();
}

void Tfrv::ShowSortKind() {
    // Kinds 1 to 4 map to array places 0 to 3. Kind 0, the default, and the negative kinds that
    // ListView1ColumnClick passes for other columns leave all four unchecked.
    for (int k = 1; k <= 4; ++k)
        Action(SortKindActions[k - 1])->setChecked(FFolderPanel->SortKind() == k);
    FFolderPanel->ShowSortKindColumn();
}

void Tfrv::LoadHistory() {
    FHistoryPanel->LoadHistory();
}

void Tfrv::SaveHistory() {
    FHistoryPanel->SaveHistory();
}

void Tfrv::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool Tfrv::FormCloseQuery() {
    // Set before the window is minimized below, so that the resize this causes does not lay out
    // the bottom bar. ThumbnailStep and CellPicturesMade also return early once it is set.
    FClosing = true;
    UnregisterHotKey(CaptureHotKeyId);
    FRefreshSuppressed = true;
    Timer1->stop();
    pnrr->hide();
    // Adds the minimized flag and keeps the others. From here NormalBounds answers with the
    // recorded bounds instead of the window's own.
    setWindowState(windowState() | Qt::WindowMinimized);
    FThumbPanel->SetStopAsked(true);
    return true;
}

QRect Tfrv::NormalBounds() const {
    const bool rolledUp = FormRoller1 && FormRoller1->Rolling();
    // The & binds tighter than ||, and ?: comes last: the recorded bounds are used when the window
    // is rolled up or any of the three states is set, else the live geometry.
    return rolledUp || windowState() &
                           (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)
               ? FNormalBounds
               : geometry();
}

void Tfrv::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
}

void Tfrv::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Bounds of a maximized, minimized or full-screen window must not replace the normal ones,
    // since those are what the next start restores.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
        isVisible())
        FNormalBounds = geometry();
}

void Tfrv::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A rolled-up window keeps the size it will roll down to.
    bool rolledUp = FormRoller1 && FormRoller1->Rolling();
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
        isVisible() && !rolledUp)
        FNormalBounds = geometry();
    if (!FClosing) LayoutBottomBar();
}

QString Tfrv::ViewModeText() const {
    if (Action(MainAction::tbLarge)->isChecked()) return "Large";
    if (Action(MainAction::tbSmall)->isChecked()) return "Small";
    return "List";
}

std::string Tfrv::CurrentTreeFolder() const {
    return FTreeModel->PathOf(PTTree->currentIndex());
}

void Tfrv::FormDestroy() {
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    CadCloseDrawing();
    // Must come before the rest is torn down: running workers hold a pointer to this window and
    // post their results to it. The call waits for them to return, and also writes the pairs kept
    // so far to the cache.
    StopThumbnailWorkers();
    FThumbStore->Save();
    Guarded("Destroy 1", [] {
        std::error_code ec;
        // With the error code passed, a failed removal does not throw, and a file that is not
        // there is no error.
        std::filesystem::remove(SwapFileName(), ec);
    });
    Guarded("Destroy -3", [this] {
        OpenMainIni();
        WriteWindowState(*MainIni);
        FSelectMasks->SaveMasks();
        FUnselectMasks->SaveMasks();
    });
    // Only after SaveMasks above, which needs the lists. Being outside the groups, the resets run
    // even when that group failed.
    FSelectMasks.reset();
    FUnselectMasks.reset();
    FHistory.reset();
    Guarded("Destroy 5", [this] {
        // Asked for again, so that this group does not rely on the one before having got as far as
        // opening the settings.
        OpenMainIni();
        WriteLists(*MainIni);
    });
    // Freed before the history is saved, the same order as in FormCreate, where LoadHistory runs
    // after the settings are freed.
    FreeMainIni();
    Guarded("Destroy History", [this] { SaveHistory(); });
    DebugTrace("Destroy Finish");
}

void Tfrv::WriteWindowState(platform::TIniFile& ini) {
    QRect bounds = NormalBounds();
    ini.WriteBool("Location", "Maximized", FMaximized);
    ini.WriteInteger("Location", "Left", bounds.left());
    ini.WriteInteger("Location", "Top", bounds.top());
    ini.WriteInteger("Location", "Width", bounds.width());
    ini.WriteInteger("Location", "Height", bounds.height());
    // The quick view widens the panel for itself; the normal width is the one kept.
    ini.WriteInteger("Location", "Leftpanel",
                     QuickViewOn() && FNormalPanelWidth > 0 ? FNormalPanelWidth : FLeftPanelWidth);
    ini.WriteString("Layouts", "Thumbs", ViewModeText().toUpper().toStdString());
    std::string tree = CurrentTreeFolder();
    // An empty path means the tree has no current folder to offer; the folder read at the start is
    // then written again.
    ini.WriteString("Path", "Dir", tree.empty() ? FStartDir : tree);
    const std::string right = FSecondPanel->Folder();
    ini.WriteString("Path", "RigthDir", right.empty() ? FRightDir : right);
    FSettings->WriteLook(ini);
    ini.WriteInteger("Sort", "Kind", FFolderPanel->SortKind());
    ini.WriteInteger("Bottompanel", "height", FBottomHeight);
    ini.WriteBool("Bottompanel", "Minimize", FBottomMinimize);
    ini.WriteBool("Location", "drivesmin", FDriveBar->Expanded());
    // The panels have the quick view's sizes only while it is on; otherwise the values held since
    // ReadLocation go back as they are.
    if (QuickViewOn()) {
        FImageW = Panel1->width();
        FImageH = Panel2->height();
    }
    ini.WriteInteger("Layouts", "imagew", FImageW);
    ini.WriteInteger("Layouts", "imageh", FImageH);
}

void Tfrv::WriteLists(platform::TIniFile& ini) {
    // For the last column the kept width is written, not the live one, which is stretched: kept at
    // 120 and shown at 400, it is stored as 120. Without columns last is -1 and the loop does
    // nothing.
    int last = ListView1->columnCount() - 1;
    for (int c = 0; c <= last; ++c)
        ini.WriteInteger("Columns", platform::NumberedKey("c", c),
                         c == last ? FLastColumnWidth : ListView1->columnWidth(c));
    FFolderTabs->Write(ini);
    FSettings->WriteKept(ini);
    ini.WriteString("ViewOpt", "Style", ViewModeText().toStdString());
    WriteFavourites(ini);
    FFilters->Write(ini);
    cbxCmnds->SetHIni(&ini);
    cbxCmnds->SaveHistory();
    // The box only borrows the settings, which FormDestroy frees soon after, so the pointer is
    // taken back once the history is saved.
    cbxCmnds->SetHIni(nullptr);
    FFilters->WriteThumbKinds(ini);
}

void Tfrv::WriteFavourites(platform::TIniFile& ini) {
    FHotFolders->Write(ini);
}

}  // namespace qeldesk
