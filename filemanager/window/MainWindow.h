#pragma once
// The main window of QELdesk: folder tree and History on the left, the file panel with the
// bottom pages and the folder tabs in the centre, the second shell panel on the right, the
// menus and tool bars on top, the button bar, progress panel and status bar below. It owns the
// settings file's view of the window: read when it is created, written when it is destroyed.
#include <QColor>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filemanager/common/DescriptionPort.h"
#include "filemanager/common/FileRecords.h"
#include "filemanager/common/PictureMakers.h"
#include "filemanager/common/WindowPort.h"
#include "filemanager/window/MainActions.h"
#include "platform/system/InstanceMessage.h"

class QAction;
class QComboBox;
class QFileIconProvider;
class QImage;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QTreeWidgetItem;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QProgressBar;
class QSplitter;
class QTimer;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace platform {
class TGlobalHotKeys;
class TIniFile;
}  // namespace platform

namespace qeldesk {

class TArchivePort;
class TCadCommands;
class TClockTimer;
class TDirectoryWatch;
class TDriveBar;
class TFileFilters;
class TFolderPanel;
class TSecondPanel;
class TFileCommands;
class TFolderHistory;
class TFolderTabs;
class THotFolders;
class TfFilter;
class TFormRoller;
class TFormTopmost;
class TFormTrayIcon;
class TListReports;
class TMPDrivePanel;
class TFolderTreeModel;
class TGridLineDelegate;
class TThumbPanel;
class TThumbStore;
class TWindowSettings;
class TViewerRouting;
class TToolButtons;
class TCommandBox;
struct TPictureOrder;
struct TMadePictures;
class THistoryComboBox;
class TPagesDlg;
class THistoryPanel;
class TfFind;
class TPropertyTabs;
class tmru;

class Tfrv : public QMainWindow, public TWindowPort, public TDescriptionHost {
    Q_OBJECT
public:
    explicit Tfrv(QWidget* parent = nullptr);
    ~Tfrv() override;

    std::string CurrentFolder() const override;
    std::string FirstSelectedPath() override;
    // The window as the description feature sees it.
    TDescriptionControls DescriptionControls() const override;
    std::string ProgramDir() const override { return FProgramDir; }
    // Where the companions and outside programs are looked for (tests put stand-ins there).
    void SetProgramDir(std::string folder) { FProgramDir = std::move(folder); }
    TFileListing& FileList() override;
    TFileObject* FocusedRecord(bool fromList) override;
    std::string FocusedFile() const override { return FCurrentFile; }
    const std::vector<QLabel*>& StatusPanels() const override { return StatusBar1; }
    void AddStatusPanel() override;

    // Messages from later starts and other processes.
    void HandleInstanceMessage(const platform::TInstanceMessage& message);
    void HandleInstanceCommand(uint32_t paramCount, const std::string& params);
    void HandleCopyData(const std::string& text);
    void HandleHotKey(int32_t id);
    // A folder is shown; a file is shown selected in its folder.
    void GoToPath(const std::string& path);
    void InitOnFirstIdle(const std::vector<std::string>& params);

    // Commands whose work other parts of the program supply.
    virtual void Captureimage1Click();
    // True once the capture command does its work: only then is its system-wide key taken.
    virtual bool CanCapture() const;
    // The system-wide keys of the window; false when the key could not be had.
    virtual bool RegisterHotKey(int32_t id, QKeyCombination key);
    virtual void UnregisterHotKey(int32_t id);
    virtual void LoadDsrFile(const std::string& fileName);
    virtual void btnFindClick(QObject* sender);

    // Folder listing and the refresh pair: after changing files of the current folder call
    // RefreshFolderChanges and, when it returns false, LoadFolder.
    void ListFolder(const std::string& folder);
    bool RefreshFolderChanges(const std::string& folder);
    void LoadFolder(const std::string& folder);
    TFileKind GetFileKind(const std::string& folder, const std::string& name, bool isLink = false);
    TFileKind GetPathFileKind(const std::string& path);
    void FillListItem(QTreeWidgetItem* item, int32_t recordIndex, bool withIcon);
    void BuildThumbCells();
    TFileObject* RecordOfItem(QTreeWidgetItem* item) const override;
    QTreeWidgetItem* ItemOfRecord(const TFileObject* record) const;
    int32_t IconIndexFor(const std::string& path, const std::string& upperExt, TFileKind kind,
                         bool isFolder, bool ownIcon);
    // The status text of the listing: how many files, how many folders, and the files' size.
    void ShowTotals();
    // Size and date columns fit their texts, the name column its names within half the list,
    // and the last column fills the rest.
    void FitListColumns();

    // Views, selection, opening and dragging.
    void SetViewMode(QAction* button);
    // The view button that is down.
    QAction* PressedViewButton() const;
    void ApplyViewLook();
    // A settings colour (system colour or $00BBGGRR) as the toolkit's colour.
    static QColor ColorOf(int32_t color);
    void tbSmallClick(QAction* button);
    void tbListClick();
    void SaveSelectionFlags();
    void ApplySelectionFlags();
    // The records selected in the view shown, in its order, and their names.
    std::vector<TFileObject*> SelectedRecords() const;
    std::vector<std::string> SelectedNames() const;
    std::vector<std::string> PrepareDragFiles();
    bool HasSelection() const override;
    void ListView1SelectItem(QTreeWidgetItem* item, bool selected);
    void ListView1DblClick(bool printVerb = false);
    // A double click opens the row under the pointer; false when there is none.
    bool ListView1DblClickAt(const QPoint& at);
    void ListView1MouseDown(QMouseEvent* event);
    void ListView1MouseMove(QMouseEvent* event);
    void Openfilelocation1Click();
    void SelectFocusedOnly();
    // Makes the file of that name the one selected and focused row.
    void SelectFileByName(const std::string& name);
    void ClearBottomPanels();

    // Sorting: by one of the sort kinds 1 to 4, or by a list column (kind -column).
    void SortbyName1Click(int32_t sortKind);
    void ListView1ColumnClick(int column);

    // Folder changes: the tree's choice, the drive bar and the folder tabs follow it.
    // fromTree: the tree's own change, which does nothing when the folder is the one shown.
    void DirTree1Change(bool fromTree = false);
    void UpdateDriveBar();
    void SelectTabForFolder();
    // The drive bar collapses to its button and expands again; the setting "drivesmin" keeps
    // the state.
    void SetDriveBarExpanded(bool expanded);

    // The thumbnail grid and the thumbnail pass. The pass runs after every listing as queued
    // work, one cell per turn of the event loop; a new listing or pass ends it.
    void FitThumbGrid();
    bool ThumbViewShown() const;
    // Makes the file of that name the focused and only selected entry of the view shown, so
    // that keyboard use goes on from it; nothing happens when it is not listed.
    void FocusFile(const std::string& name);
    // The listed file after the last of the deleted ones, else the one before them.
    std::string NameAfterDeleted(const std::vector<std::string>& deleted) const;
    void dgnDrawCell(int32_t column, int32_t row, QPainter& painter, const QRect& rect);
    void dgnSelectCell(int32_t column, int32_t row);
    void dgnMouseMove(QMouseEvent* event);
    // The large picture of a cell from the swap file, for the preview image; null when the
    // cell has none.
    QImage ShowStoredPreview(int32_t cellIndex);
    void BuildThumbnails();
    // True from a listing until its pass has visited every cell or was ended.
    bool ThumbnailPassRunning() const { return FThumbsDone != FListingSerial; }
    void StartThumbnailProgress();
    void StopThumbnailing();
    void ThumbcancelClick();
    // Mode 0 makes one picture of image's size into image (the preview image, the Find
    // dialog); any other mode makes the pair of the cell cellIndex and stores it. True when a
    // picture was made.
    bool MakeThumbnail(const std::string& folder, const std::string& name, int32_t mode,
                       platform::Bitmap* image, TFileKind kind, int64_t fileTime,
                       int32_t cellIndex);
    // The swap file of the folder listed and the thumbnail cache.
    TThumbStore& ThumbStore() const { return *FThumbStore; }
    // The grid with its cells and their selection, and how the pass runs.
    TThumbPanel& ThumbPanel() const { return *FThumbPanel; }
    // The look of the views, the tool buttons and the paths kept for later features.
    TWindowSettings& Settings() const { return *FSettings; }
    // "Fullscreen View" and "Open as".
    TViewerRouting& ViewerRouting() const { return *FViewerRouting; }
    // The user's own tool buttons and the command box.
    TToolButtons& ToolButtons() const { return *FToolButtons; }
    TCommandBox& CommandBox() const { return *FCommandBox; }

    // The focused file changed: the preview panel shows its picture, a drawing is armed for the
    // quick view, the bottom tabs and the status bar show it.
    virtual void ShowFileProperties();
    // The quick view: "DWG/PLT Fast View" shows the focused drawing in the preview panel
    // through the engine, 500 ms after the selection stopped moving.
    bool QuickViewOn() const;
    void seltimerTimer();
    void btnFastviewClick();
    void Panel2Resize();
    // What the quick view says of the file it was given (why it cannot show it).
    void QuickViewStatus(const QString& text);
    // Closes the quick view and greys the preview of a file that is no longer listed.
    void ForgetShownFile();
    // The preview panel's picture of the focused file.
    void ShowPreviewPicture(TFileObject& record);
    // Work of other parts of the program; they answer empty until those exist.
    // The folder's description store: opened for each listing, flushed when the folder is left,
    // purged of files that went away. Without the description feature a folder has none.
    virtual void OpenFolderDescriptions(const std::string& folder);
    virtual std::string GetDescription(const std::string& name);
    virtual void FlushDescriptions();
    virtual void PurgeMissingEntries(const std::string& folder, const TFileListing& files);
    virtual std::string GetFolderAnnotation();
    virtual void SetupFieldGrid();
    // Drawing properties for the description column: the version code (0 while unknown) and
    // the summary texts of the two version ranges.
    // Stores the version code in the record; a file that cannot be opened is reported and
    // keeps its code.
    virtual void ReadDwgVersion(const std::string& path, TFileObject& record);
    virtual std::string ReadDwgSummaryText(const std::string& path);
    virtual bool DwgAttributesToText(const std::string& path, std::string& text);
    // The Properties, Comments and Custom tabs.
    TPropertyTabs& PropertyTabs() const { return *FPropertyTabs; }
    // The description columns of a row; without a field configuration the first line of the
    // text goes into the one "Description" column.
    virtual void FillDescriptionColumns(const std::string& text, QTreeWidgetItem* item);
    // The archive panel, when the program has one: the focused file shown in its tab.
    bool TryOpenArchive();
    TArchivePort* Archive() const { return FArchive.get(); }
    // The commands that drive the CAD program.
    TCadCommands& CadCommands() const { return *FCadCommands; }
    // The list's export, printed report and HTML pages.
    TListReports& ListReports() const { return *FListReports; }
    // The archive list had the keys last: the file commands act on its entries.
    bool ArchivePaneActive() const { return FActivePane == 2; }
    // An opened drawing joins today's group of the History tab.
    virtual void AddDwgToHistory(const std::string& path);
    THistoryPanel& HistoryPanel() const { return *FHistoryPanel; }
    // The pending go-to target of Find and the History tab ("[folder]" for a folder), served
    // by btnFindClick.
    void SetFocusTarget(const std::string& target) { FFocusName = target; }
    // Shows the target's folder and selects the file of exactly its name.
    void GoToFocusTarget();
    // The viewer command for one file (the History tab's and the Find dialog's "View").
    virtual void ViewFile(const std::string& path);
    // The "Find Files" dialog, made when first asked for.
    TfFind& FindDialog();
    // The mask text of the filter chosen.
    std::string FilterMaskText() const;
    // The shell's verbs ("" = default, "print") and the drag of files out of the window. A
    // verb that fails tells the user why. A drawing is printed as the engine draws it; other
    // files go to the print command.
    virtual void ShellOpen(const std::string& path, const std::string& verb);
    // Opens the file with the viewer the Options associate with its extension; false when
    // there is none.
    bool OpenWithAssociatedViewer(const std::string& path);
    virtual void StartFileDrag(const std::vector<std::string>& files);

    QAction* Action(MainAction action) const override {
        return FActions[static_cast<size_t>(action)];
    }
    // Enables or disables every command of the rule as the rule holds now.
    void UpdateActionStates(TActionRule rule);
    // The command the file list and the thumbnails answer a key release with, if any.
    std::optional<MainAction> ViewKeyAction(const QKeyEvent& key) const;
    // The folder chosen in the tree, without a trailing "/"; empty with none.
    std::string CurrentTreeFolder() const;
    void SelectTreeFolder(const std::string& folder);

    // The kind of system, and the kind of pane that has the keys: 0 file list, 1 second panel,
    // 2 folder tree.
    int32_t FOsKind = 3;
    int32_t FFocusKind = 2;
    // The folder listed starts there; the start folder.
    const std::string& StartDir() const { return FStartDir; }
    // DataCAD drawings and their previews are told apart from other files.
    bool DataCad() const { return FDataCad; }
    void SetDataCad(bool on) { FDataCad = on; }
    // The system-wide capture key, registered by the Options dialog under CaptureHotKeyId.
    platform::TGlobalHotKeys& HotKeys() const { return *FHotKeys; }
    // The description feature, when the program has one; null without.
    TDescriptionPort* Descriptions() const { return FDescriptions.get(); }
    // The stored masks of the + (select) and - (unselect) buttons; null once the window closed.
    tmru* SelectionMasks(bool select) const {
        return select ? FSelectMasks.get() : FUnselectMasks.get();
    }

    // The drive bar, with the last folder shown on each volume.
    TDriveBar& DriveBar() const { return *FDriveBar; }
    // Started after every refresh is applied; what a change should trigger is left open.
    QTimer* Timer1 = nullptr;
    // Watches the folder listed; what it reports is picked up by the next repaint.
    TDirectoryWatch* DWatch = nullptr;
    void DWatchChange();
    // A repaint refreshes the listing when the watcher saw a change of the folder, or when a
    // second has passed since the last refresh it made.
    void FormPaint();
    // The "Options" dialog, made after the settings are read and kept to the end.
    std::unique_ptr<TPagesDlg> PagesDlg;

    // Settings that later features use and that are written back as read.
    int32_t FLeftPanelWidth = 189;
    bool FMaximized = true;

    // Controls.
    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolBar* dfsdrivebar = nullptr;
    TMPDrivePanel* MPDrivePanel1 = nullptr;
    QToolButton* btnDriveBar = nullptr;
    QAction* FDrivePanelItem = nullptr;
    QWidget* Panel1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    // Under the folder tree: the preview panel with its picture, which the quick view covers.
    QSplitter* PreviewSplitter = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Image1 = nullptr;
    TClockTimer* seltimer = nullptr;
    QComboBox* PTShellCombo1 = nullptr;  // the path box above the tree
    QTreeView* PTTree = nullptr;
    QTreeWidget* HistoryTree = nullptr;
    QWidget* pnll = nullptr;
    QLabel* Panel3 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    TGridLineDelegate* FGridLines = nullptr;
    QToolButton* Thumbcancel = nullptr;
    QTabWidget* bpage = nullptr;
    QTableWidget* sg = nullptr;
    QTableWidget* sgd = nullptr;
    // The Descriptions tab: "Keep Change" above the grid while an edit is unsaved, the comment
    // below it.
    QWidget* Panel8 = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    // The Keywords tab, kept hidden: its buttons and the keywords of the focused drawing.
    QWidget* shKeys = nullptr;
    QWidget* Panel7 = nullptr;
    QPushButton* btnNewkey = nullptr;
    QPushButton* btnAddkeytolist = nullptr;
    QPushButton* btnSavekeysnow = nullptr;
    QPlainTextEdit* mkeys = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QTabBar* TabSet1 = nullptr;
    QWidget* pnrr = nullptr;
    QWidget* Panel4 = nullptr;
    QComboBox* PTShellCombo2 = nullptr;
    QListView* PTShellList1 = nullptr;
    QToolBar* dfsToolBar1 = nullptr;
    THistoryComboBox* cbxCmnds = nullptr;
    QSplitter* Splitter1 = nullptr;
    QSplitter* dfsSplitter1 = nullptr;
    QSplitter* dfsSplitter2 = nullptr;
    QWidget* stpanel = nullptr;
    QProgressBar* FProgress = nullptr;
    std::vector<QLabel*> StatusBar1;
    // How many files and folders are selected, and their size; empty with none.
    QLabel* StatusSelected = nullptr;
    void ShowSelectionCount();
    QMenu* HotDirectories1 = nullptr;
    QMenu* pupfav = nullptr;
    QMenu* pupFilter = nullptr;
    QMenu* pupSel = nullptr;
    QMenu* pupUnselect = nullptr;
    QMenu* pupleft = nullptr;
    QMenu* pupright = nullptr;
    QMenu* mtabs = nullptr;
    QMenu* pupView = nullptr;
    // The folder tabs: their targets, the tab of the folder shown and their settings.
    TFolderTabs& FolderTabs() const { return *FFolderTabs; }
    // Commands that go to a folder go to the second panel while it had the focus last and is
    // shown.
    bool SecondPanelIsTarget() const;
    std::string TargetFolder() const;
    void GoToTargetFolder(const std::string& folder);

    // Back and forward through the folders visited.
    void btnbackClick();
    void btnforwClick();
    void BackClick(QAction* item);
    void FwdClick(QAction* item);
    void UpdateHistoryButtons();
    // A hot folder (also the folder of a back or forward entry); one that is gone may be
    // taken off the hot list.
    void hotclick(const std::string& folder);
    void HotDirectories1Click();
    void pupfavPopup();
    void AddCurrent1Click();
    // The hot folders of the submenu, in menu order.
    QList<QAction*> HotFolderItems() const;
    // Folder tabs.
    void TabSet1Change(int index);
    int32_t FindTabForCurrentFolder() const;
    void LockClick();
    void RenameTab1Click();
    void Delete2Click();
    void tabdrpDrop(const std::vector<std::string>& paths);
    // The drive bar's button of a volume.
    void MPDrivePanel1ClickButton(const std::string& drive);
    // F12 and Shift+F12.
    void nameToClipExecute();
    void ClipToNameExecute();
    // Panels and layout.
    void btnupClick();
    // The second panel's view: 0 large icons, 1 small icons, 2 list, 3 details.
    void btnlargeiconClick(int tag);
    void Swappanels1Click();
    void aTteeExecute();
    void HideTree1Click();
    void HideBottomBar1Click();
    // The bottom buttons share the bar's width; the command box fills its bar.
    void LayoutBottomBar();
    void btnStClick();
    void tbRefreshClick();
    void Contens1Click();
    void mnConfigClick();
    void Exit2Click();
    // Where Tab goes: the thumbnails or the list, whichever is shown; the tree, or the drawing
    // shown in its place when the tree is squeezed out. Null when none is shown.
    QWidget* FileViewPane() const;
    QWidget* TreePane() const;
    bool FormKeyDown(QKeyEvent* key);
    bool FormKeyUp(QKeyEvent* key);
    void ListView1KeyUp(QKeyEvent* key);
    // Always on top, the tray icon with its menu, and rolling up.
    TFormTopmost* FormTopmost1 = nullptr;
    TFormTrayIcon* FormTrayIcon1 = nullptr;
    TFormRoller* FormRoller1 = nullptr;
    QMenu* pupTray = nullptr;
    QMenu* OpenFavorits1 = nullptr;
    void FormTrayIcon1Click();
    void pupTrayPopup();
    void RestoreFromTrayIfHidden();

    // File operations: copy, move, delete and rename of the selection (also out of the second
    // panel), folders made, deleted and renamed, drops, the clipboard and history copies. Every
    // copy, move and delete runs through the file commands' operation; copy, move and rename ask
    // their target in its dialog.
    TFileCommands& FileCommands() const { return *FFileCommands; }
    void btnCopyClick();
    void btnMoveClick();
    void tbDeleteClick();
    void btnRenameClick();
    void CopyRP(bool move);
    void UnselectPR();
    void NewSubfolder();
    void NewFolder1Click();
    void DeleteFolder1Click();
    void RenameFolder1Click();
    void File1Click();
    // Copies dropped files into the folder (the current one when empty).
    void DropFileTarget2Drop(const std::vector<std::string>& files, std::string folder = {});
    // The folder a drop at a point of a view's viewport goes into: the folder row, cell or tree
    // item under the pointer, else the folder the view shows; empty where nothing takes drops.
    std::string DropFolderAt(const QObject* viewport, const QPoint& at) const;
    void EditCopy1Execute();
    void EditCut1Execute();
    void EditPaste1Execute();
    void KeepSelectedinHistory1Click();
    void Property1Click();
    // The folder deleted files of folder pass through on a network drive.
    static std::string BackupFolder(const std::string& folder);
    // True when the folder lies on a network file system.
    virtual bool IsNetworkFolder(const std::string& folder);
    // The refresh steps after a file operation.
    virtual void RefreshFilePanel(bool purge);
    virtual void RefreshSecondPanel();
    virtual void RefreshTree();
    // Descriptions following files: (name, target name) pairs of the current folder's files,
    // into another folder's store, within the current folder, or to a new name.
    virtual void CopyDescriptionsTo(const std::string& folder,
                                    const std::vector<std::pair<std::string, std::string>>& names);
    virtual void CopyDescriptionsHere(
        const std::vector<std::pair<std::string, std::string>>& names);
    virtual void RenameDescription(const std::string& oldName, const std::string& newName);
    // "P&roperties": asks the desktop's file manager; false when none answers.
    virtual bool ShowItemProperties(const std::vector<std::string>& paths);

    // Selection and filters.
    void SelectAll1Click();
    void ReverrSelection1Click();
    void SelectitemClick(QAction* entry);
    void UnSelectitemClick(QAction* entry);
    void AddNew1Click();
    void Addnew2Click();
    void Newfilter1Click();
    // The filter menu's items, the filter chosen and the kinds of files that get thumbnails.
    TFileFilters& Filters() const { return *FFilters; }
    // The folder shown: its records, the totals and the order of the list.
    TFolderPanel& FolderPanel() const { return *FFolderPanel; }
    // The second panel: its folder, view style and selection.
    TSecondPanel& SecondPanel() const { return *FSecondPanel; }
    void ToolButton10Click();
    void dgnMouseWheelDown();
    // Answers the "Filters" dialog in place of the user (tests).
    std::function<int(TfFilter& dialog)> FilterDialogHook;

public slots:
    void A2pExecute();
    void Exit1Click();
    void Panel4Resize();
    // Enter in the path box: the folder typed is shown, or the user is told it does not exist.
    void PTShellCombo1Accept();
    void PTShellCombo1Select(int index);
    void PTShellCombo2Accept();
    void PTShellCombo2Select(int index);
    void ListView1Resize();

protected:
    // The folder whose descriptions the last listing opened.
    const std::string& DescribedDir() const { return FDescribedDir; }
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::string FProgramDir;
    std::string FStartDir;
    QWidget* FFocused = nullptr;
    // The folder whose descriptions the last listing opened; flushed when another is listed.
    std::string FDescribedDir;
    QPoint FPressPoint;
    std::string FFocusName;
    bool FReturnToFront = false;
    int32_t FPrevFocusKind = 2;
    QWidget* FPrevFocused = nullptr;
    bool FClosing = false;
    int32_t FBottomButtonCount = 8;
    std::string FCurrentFile;
    // The listing in which the list last showed the focused record's properties.
    uint64_t FShownListing = 0;
    std::string FLastTreePath;
    std::string FLinkTarget;
    std::string FLastExt;
    std::map<std::string, int32_t> FExtIcons;
    std::vector<QIcon> FIcons;
    // The folder of the last listing: going up from it focuses the folder left.
    std::string FListedDir;
    bool FListingComplete = true;
    bool FRefreshSuppressed = false;
    // Bumped by every new listing; deferred work of a listing runs only while it is current.
    uint64_t FListingSerial = 0;
    bool FDataCad = false;
    // The system-wide capture key, registered by the Options dialog under CaptureHotKeyId.
    std::unique_ptr<platform::TGlobalHotKeys> FHotKeys;
    bool FApplyingSelection = false;
    bool FPressSet = false;
    bool FDragStarted = false;
    // The second panel's own press point, while a drag may start from it.
    std::optional<QPoint> FPanelPress;
    // The description feature, when the program has one; made with the window.
    std::unique_ptr<TDescriptionPort> FDescriptions;
    std::unique_ptr<TArchivePort> FArchive;
    std::unique_ptr<TPropertyTabs> FPropertyTabs;
    std::unique_ptr<TCadCommands> FCadCommands;
    bool FBottomMinimize = true;
    int32_t FBottomHeight = 166;
    int32_t FImageW = 0, FImageH = 0;
    std::string FRightDir;
    int32_t FLastColumnWidth = 200;
    // Panel sizes of the mode that is off: the normal ones taken when the quick view goes on,
    // the quick view's (FImageW, FImageH) when it goes off; 0 while never taken.
    int32_t FNormalPanelWidth = 0, FNormalPanelHeight = 0;
    // Keys of the window: true when the key is used up.
    bool FKeyDownSeen = false;
    int32_t FStartPanelWidth = 189;
    // Building the window.
    void CreateControls();
    void CreateMenus();
    void CreateToolBars();
    QWidget* CreateLeftPanel();
    QWidget* CreateFolderPage();
    QWidget* CreateFilePanel();
    void CreateBottomPages();
    QWidget* CreateRightPanel();
    void CreateBottomBars();
    void ConnectActions();
    // The commands the table places on the bar named so, as its buttons.
    void AddPlacedActions(QToolBar* bar);

    // Life cycle.
    void FormCreate();
    bool FormCloseQuery();
    void FormDestroy();
    void ActiveControlChanged(QWidget* old, QWidget* now);
    void PTShellList1KeyUp(int key, Qt::KeyboardModifiers modifiers);

    // Settings read at creation.
    void ReadLocation(const platform::TIniFile& ini);
    void ReadColorsAndFonts(const platform::TIniFile& ini);
    void ReadColumns(const platform::TIniFile& ini);
    void ReadPaths(const platform::TIniFile& ini);
    void ReadFavourites(const platform::TIniFile& ini);
    void ReadViewMode(const platform::TIniFile& ini);
    void CreateRecentLists();

    // Settings written at destruction.
    void WriteWindowState(platform::TIniFile& ini);
    void WriteLists(platform::TIniFile& ini);
    void WriteFavourites(platform::TIniFile& ini);

    // Steps of later features, answering their defaults until those exist.
    void LoadHistory();
    void SaveHistory();
    void ShowSortKind();
    // The path box shows the folder listed, its parents in the drop-down.
    void ShowFolderInPathBox(const std::string& folder);

    QString ViewModeText() const;
    QRect NormalBounds() const;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QRect FNormalBounds{383, 118, 857, 714};

    void ConnectListing();
    void ConnectThumbGrid();
    // The pass hands cells to its workers while one is free, and ends when every cell is made
    // or given up; the engine's kinds are made on this thread, one a step.
    struct TThumbWork;
    struct TThumbJob;
    struct TThumbJobs;
    enum class TCellStart : uint8_t { Skipped, MadeHere, Worker };
    TThumbJobs& ThumbJobs();
    void QueueThumbnailStep(uint64_t pass);
    void ThumbnailStep(uint64_t pass);
    TCellStart StartCellThumbnail(const std::string& folder, int32_t cell);
    void CellPicturesMade(uint64_t pass, int32_t cell, TMadePictures& made);
    // Gives up the cells over their time.
    void CheckThumbnailTimes();
    // Tells a worker to give up its cell and counts it until it returns.
    void GiveUp(TThumbWork& work);
    // Tells the workers to give up their cells; what they make then is dropped.
    void AbandonThumbnailJobs();
    // At the window's end: waits for the workers.
    void StopThumbnailWorkers();
    void FinishThumbnails();
    // Makes a cell's pictures when its kind gets any.
    void MakeCellThumbnail(const std::string& folder, int32_t cell);
    // The pictures of records a refresh found new or changed.
    void MakeNewThumbnails(const std::vector<TFileObject*>& records);
    // A shortcut turned into the folder, name and kind of the file it points to (left as it is
    // when that cannot be found); false when that file gets no picture.
    bool FollowShortcut(std::string& folder, std::string& name, TFileKind& kind);
    TPictureOrder PictureOrder(const std::string& folder, const std::string& name, TFileKind kind,
                               const TFileObject* record, bool cellMode) const;
    // A current pair from the cache, stored for the cell; false when the file needs making.
    bool TakeCachedPictures(TThumbJob& job, TFileObject& record, int32_t cell);
    void KeepMadePictures(const TThumbJob& job, TFileObject& record, int32_t cell,
                          TMadePictures& made);
    std::unique_ptr<TThumbStore> FThumbStore;
    TWindowSettings* FSettings = nullptr;
    TViewerRouting* FViewerRouting = nullptr;
    TToolButtons* FToolButtons = nullptr;
    TCommandBox* FCommandBox = nullptr;
    TListReports* FListReports = nullptr;
    std::shared_ptr<TThumbJobs> FThumbJobs;
    uint64_t FThumbPass = 0;
    uint64_t FThumbPassListing = 0;  // the listing the pass works on
    uint64_t FThumbsDone = 0;        // the last listing whose pass ended
    // The description of a drawing from its properties; clearOthers empties it for versions
    // that have none.
    void ReadDrawingProperties(const std::string& path, TFileObject& record, bool clearOthers);
    void RenewDescriptions();
    std::unique_ptr<QFileIconProvider> FIconProvider;
    std::array<QAction*, static_cast<size_t>(MainAction::Count)> FActions{};
    void CreateActions();
    bool ActionRuleHolds(TActionRule rule) const;
    THistoryPanel* FHistoryPanel = nullptr;
    std::unique_ptr<TfFind> FFind;
    void ConnectHistory();
    bool FFirstIdleDone = false;
    bool FFolderChanged = false;
    bool FPaintRefreshQueued = false;
    std::chrono::steady_clock::time_point FLastPaintRefresh{};
    void WatchListedFolder(const std::string& folder);
    void ConnectNavigation();
    void ConnectLayout();
    // Sees the application's keys first; gone before the window is taken down.
    QObject* FKeyPreview = nullptr;
    bool FilterWindowKeys(QObject* watched, QEvent* event);
    void ConnectWindowCommands();
    void RecordFolderChange(const std::string& left, const std::string& shown);
    // Made with the settings, gone before they are written.
    std::unique_ptr<TFolderHistory> FHistory;
    THotFolders* FHotFolders = nullptr;
    TDriveBar* FDriveBar = nullptr;
    TFolderTabs* FFolderTabs = nullptr;
    TFileFilters* FFilters = nullptr;
    TFolderPanel* FFolderPanel = nullptr;
    TSecondPanel* FSecondPanel = nullptr;
    TThumbPanel* FThumbPanel = nullptr;
    // The folder tree's places and folders.
    TFolderTreeModel* FTreeModel = nullptr;
    // The pane that had the focus last: 0 folder tree, 1 file list, 2 archive list, 4 second
    // panel.
    int32_t FActivePane = 0;
    // A record of the listing for a folder entry, its icon and thumbnail wishes set.
    TFileObject* AddFileObject(const std::string& folder, const TDirEntry& entry, TFileKind kind);
    void ConnectFileCommands();
    void ConnectSelection();
    void SelectByMask(QAction* entry, bool select);
    std::unique_ptr<tmru> FSelectMasks, FUnselectMasks;
    void AskSelectionMask(bool select);
    bool FileDropEvent(const QObject* viewport, QEvent* event);
    // A press-and-move of the left or right button alone far enough to start a drag.
    static bool IsDragGesture(const QMouseEvent& event, const QPoint& press);
    // Starts a drag of the second panel's selected files; true when it did.
    bool SecondPanelMouseMove(QMouseEvent* event);
    TFileCommands* FFileCommands = nullptr;
};

}  // namespace qeldesk
