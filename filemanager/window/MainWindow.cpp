/*
 * Builds the main window and tracks which of its panes is active. One action is made per row of
 * the command table, then placed in menus and bars by the row's place name, or by hand on the top
 * tool bar, so a command shown twice is still one action with one state. The actions start
 * disabled; once the controls stand, ConnectActions applies the enabling rules and attaches the
 * handlers. Nested splitters hold the left panel, the file panel over its bottom pages, and the
 * second panel. Focus changes set the active pane, and one event filter routes the watched
 * widgets' events to their handlers.
 */
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ArchivePort.h"
#include "filemanager/window/CadCommands.h"
#include "filemanager/window/CommandBox.h"
#include "filemanager/window/FolderPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <functional>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DirectoryWatch.h"
#include "filemanager/window/DriveBar.h"
#include "filemanager/window/DrivePanel.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FileIcons.h"
#include "filemanager/window/FindDialog.h"
#include "filemanager/window/FolderHistory.h"
#include "filemanager/window/FolderTabs.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/HistoryPanel.h"
#include "filemanager/window/HotFolders.h"
#include "filemanager/window/ListReports.h"
#include "filemanager/window/ListViewLook.h"
#include "filemanager/window/MainActions.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/PropertyTabs.h"
#include "filemanager/window/RecentList.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "filemanager/window/ToolButtons.h"
#include "filemanager/window/VersionConversion.h"
#include "filemanager/window/ViewerRouting.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/system/GlobalHotKeys.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

// The bar makes the button itself when an action is added, so this must come after addAction. The
// same action has a different button on another bar, which is why the bar is asked and not the
// action. Null when the bar holds no tool button for the action.
QToolButton* ButtonOf(QToolBar* bar, QAction* action, const char* name) {
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (button) button->setObjectName(name);
    return button;
}

// A widget whose children are stacked from top to bottom without gaps or margins. Callers add the
// children through layout()->addWidget; without that call a child would not be sized by the
// column.
QWidget* Column(QWidget* parent, const char* name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

}  // namespace

// The order of the calls matters. CreateActions fills FActions, from which CreateControls builds
// the menus and bars; ConnectActions comes after both, because its rules read the back and forward
// menus that CreateControls makes.
Tfrv::Tfrv(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frv");
    setWindowTitle("QELdesk");
    CreateActions();
    FThumbStore = std::make_unique<TThumbStore>();
    FSettings = new TWindowSettings(this);
    connect(FSettings, &TWindowSettings::LookChanged, this, &Tfrv::ApplyViewLook);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Ten seconds, in milliseconds. This sets the period and does not start the timer.
    Timer1->setInterval(10000);
    DWatch = new TDirectoryWatch(this);
    DWatch->setObjectName("DWatch");
    DWatch->SetNotifyFilters({nfFilename, nfDirname, nfSize, nfLastWrite});
    DWatch->OnChange = [this](TDirectoryWatch&) { DWatchChange(); };
    FHotKeys = std::make_unique<platform::TGlobalHotKeys>();
    connect(FHotKeys.get(), &platform::TGlobalHotKeys::Activated, this, &Tfrv::HandleHotKey);
    CreateControls();
    ConnectActions();
    ConnectNavigation();
    ConnectWindowCommands();
    ConnectListing();
    ConnectThumbGrid();
    FormCreate();
    ConnectLayout();
    ConnectFileCommands();
    ConnectSelection();
    PagesDlg = std::make_unique<TPagesDlg>(this, this);
    FViewerRouting = new TViewerRouting(*this);
    FToolButtons = new TToolButtons(*this);
    FCommandBox = new TCommandBox(*this);
    FCadCommands = std::make_unique<TCadCommands>(*this);
    FListReports = new TListReports(*this);
    new TVersionConversion(*this);
}

// Members held by smart pointers would otherwise go after this body has ended, in reverse order of
// declaration, and the child widgets later still, in the base class's destructor. Resetting them
// by hand fixes their order and lets them still reach the widgets.
Tfrv::~Tfrv() {
    // Nothing may reach the window's handlers while it is taken down.
    delete FKeyPreview;
    // Stopped before anything is released, so that a change on disk no longer leads to
    // DWatchChange in a half-dismantled window.
    DWatch->SetActive(false);
    FFind.reset();
    PagesDlg.reset();  // saves its stored switches while the window still stands
    FormDestroy();
    FDescriptions.reset();  // its dialog and its store go while the window still stands
    FArchive.reset();       // with its work folder
}

// The id is chosen by the caller and is what UnregisterHotKey needs later to release the key. The
// result of the registration is passed back, so a refused key can be noticed there.
bool Tfrv::RegisterHotKey(int32_t id, QKeyCombination key) {
    return FHotKeys->Register(id, key.key(), key.keyboardModifiers());
}

void Tfrv::UnregisterHotKey(int32_t id) {
    FHotKeys->Unregister(id);
}

// Makes the action objects that everything else looks up by id. It reads the first character of
// several texts to see whether they are empty, so a row must give "" and not null for its
// shortcut, hint and place.
void Tfrv::CreateActions() {
    for (const TActionDef& def : MainActionDefs()) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setObjectName(def.Name);
        if (def.Shortcut[0]) action->setShortcut(QKeySequence(QString::fromUtf8(def.Shortcut)));
        // Shown in the menu's key column, heard only while the menu itself has the keys.
        if (def.Flags.Contains(afShortcutShownOnly)) action->setShortcutContext(Qt::WidgetShortcut);
        if (def.Hint[0]) {
            action->setToolTip(QString::fromUtf8(def.Hint));
            action->setStatusTip(QString::fromUtf8(def.Hint));
        }
        action->setCheckable(def.Flags.Contains(afCheckable));
        if (def.Flags.Contains(afHidden)) action->setVisible(false);
        // The rules cannot be asked yet, since the menus and the tree they look at do not exist.
        // ConnectActions sets the real state.
        action->setEnabled(false);
        // The enum value is the index, so a lookup by id does not depend on the order in which the
        // rows are visited.
        FActions[static_cast<size_t>(def.Id)] = action;
    }
}

// Tells whether a rule is met at this moment; nothing is cached. The back and forward rules count
// the entries of the drop-down menus themselves, so those menus are the record of whether there is
// somewhere to go.
bool Tfrv::ActionRuleHolds(TActionRule rule) const {
    switch (rule) {
        case arAlways:
            return true;
        case arSupplied:
            // A fixed no: whatever connects such a command must enable it itself. Calling
            // UpdateActionStates with arSupplied would therefore switch those commands off again.
            return false;
        case arCapture:
            return CanCapture();
        case arTreeFolder:
            return PTTree->currentIndex().isValid();
        case arBackList:
            return !pupleft->actions().isEmpty();
        case arForwardList:
            return !pupright->actions().isEmpty();
    }
    return false;
}

// To be called after something a rule looks at has changed, for example with arBackList once
// pupleft has been refilled. Rows with other rules keep their state.
void Tfrv::UpdateActionStates(TActionRule rule) {
    for (const TActionDef& def : MainActionDefs())
        if (def.Rule == rule) Action(def.Id)->setEnabled(ActionRuleHolds(rule));
}

// Finds the command for a key released in a file view. The first matching row in table order wins,
// so a key listed in two rows reaches the earlier one. Modifiers are not compared: the caller has
// to look at Shift, Ctrl and Alt if they matter.
std::optional<MainAction> Tfrv::ViewKeyAction(const QKeyEvent& key) const {
    for (const TActionDef& def : MainActionDefs()) {
        if (!def.ViewKeys[0]) continue;
        // The comma-separated text is parsed as one key sequence whose parts are used as
        // alternatives. A text such as "Del, F8" gives a count of 2, and releasing F8 matches at
        // index 1. A QKeySequence holds at most four keys, so a row cannot list more.
        const QKeySequence keys(QString::fromUtf8(def.ViewKeys));
        for (int i = 0; i < keys.count(); ++i)
            if (keys[i].key() == key.key()) return def.Id;
    }
    return std::nullopt;
}

// The menus come first because the tool bars hang them on their buttons and the panels open them
// as context menus. The second panel shares an inner splitter with the file panel, so opening it
// takes room from the files and not from the left panel.
void Tfrv::CreateControls() {
    CreateMenus();
    CreateToolBars();
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->addWidget(CreateLeftPanel());
    dfsSplitter2 = new QSplitter(Qt::Horizontal, Splitter1);
    dfsSplitter2->setObjectName("dfsSplitter2");
    dfsSplitter2->addWidget(CreateFilePanel());
    dfsSplitter2->addWidget(CreateRightPanel());
    Splitter1->addWidget(dfsSplitter2);
    // Factors 0 and 1 give extra width to the files when the window grows, while the left panel
    // keeps its own.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Remembers the width the user dragged to; sizes set by the program do not raise this signal.
    connect(Splitter1, &QSplitter::splitterMoved, this,
            [this] { FLeftPanelWidth = Panel1->width(); });
    setCentralWidget(Splitter1);
    CreateBottomBars();
}

// Menus are kept in a list of key and menu, where the key is the text a table row gives as its
// place. All the fixed menus must be in that list before the loop over the table runs, or their
// rows would find no menu and be skipped.
void Tfrv::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MenuBar1");
    struct TopMenu {
        const char* Key;
        const char* Caption;
    };
    static const TopMenu kTop[] = {{"File", "&File"},
                                   {"Edit", "&Edit"},
                                   {"View", "&View"},
                                   {"Tools", "&Tools"},
                                   {"Help", "&Help"}};
    static const TopMenu kSub[] = {
        {"File/Report", "Re&port"}, {"File/HTML", "Create &HTML "}, {"View/Sort", "&Sort by :"}};
    std::vector<std::pair<QString, QMenu*>> menus;
    for (const auto& m : kTop) menus.emplace_back(m.Key, bar->addMenu(m.Caption));
    // Looks a menu up by its place and makes a submenu the first time it is asked for. For
    // "File/Report" the part before the slash finds the File menu, the submenu is appended there
    // and remembered, and later rows reuse it. It therefore stands where its first command comes
    // in the table. A bar's name such as "ToolBar2" matches nothing and gives null.
    std::function<QMenu*(const QString&)> menuFor = [&](const QString& key) -> QMenu* {
        for (auto& [k, menu] : menus)
            if (k == key) return menu;
        for (const auto& s : kSub) {
            if (key != s.Key) continue;
            QMenu* sub = menuFor(key.section('/', 0, 0))->addMenu(s.Caption);
            menus.emplace_back(key, sub);
            return sub;
        }
        return nullptr;
    };
    // One name serves as the object name and as the place key, so a row reaches a pop-up menu by
    // the menu's object name.
    auto makeMenu = [&](const char* name) {
        auto* menu = new QMenu(this);
        menu->setObjectName(name);
        menus.emplace_back(name, menu);
        return menu;
    };
    pupleft = makeMenu("pupleft");
    pupright = makeMenu("pupright");
    pupfav = makeMenu("pupfav");
    pupFilter = makeMenu("pupFilter");
    pupSel = makeMenu("pupSel");
    pupUnselect = makeMenu("pupUnselect");
    mtabs = makeMenu("mtabs");
    pupView = makeMenu("pupView");
    HotDirectories1 = pupView->addMenu("&Hot Directories");
    HotDirectories1->setObjectName("HotDirectories1");
    // Made by addMenu and not by makeMenu, so it has to be entered in the list by hand for rows to
    // find it.
    menus.emplace_back("HotDirectories1", HotDirectories1);
    // The filters, the stored masks and the hot folders go above the fixed items.
    for (QMenu* menu : {pupFilter, pupSel, pupUnselect, HotDirectories1}) menu->addSeparator();
    pupTray = makeMenu("pupTray");
    for (const TActionDef& def : MainActionDefs()) {
        QMenu* menu = def.Place[0] ? menuFor(def.Place) : nullptr;
        if (!menu) continue;  // a tool bar's, placed with its bar
        if (def.Id == MainAction::Exit1) menu->addSeparator();
        menu->addAction(Action(def.Id));
    }
    OpenFavorits1 = new QMenu("&Open Favorits", pupTray);
    OpenFavorits1->setObjectName("OpenFavorits1");
    // Must follow the loop above: insertMenu puts the submenu before Exit2 only if that action is
    // already in the tray menu, and otherwise appends it.
    pupTray->insertMenu(Action(MainAction::Exit2), OpenFavorits1);
    FHotFolders = new THotFolders(HotDirectories1, Action(MainAction::AddCurrent1), this);
    FFilters = new TFileFilters(pupFilter, this);
    // A click on a filter lists the current folder again through the same handler that serves a
    // change of folder.
    connect(FFilters, &TFileFilters::FilterClicked, this, [this] { DirTree1Change(false); });
    connect(FHotFolders, &THotFolders::FolderChosen, this, &Tfrv::hotclick);
    Panel3 = new QLabel(this);
    Panel3->setObjectName("Panel3");
    bar->setCornerWidget(Panel3, Qt::TopRightCorner);
}

// The bar shows the very actions the menus use, so enabling or checking one in either place shows
// in both. The pop-up menus hung on the buttons come from CreateMenus, which must have run.
void Tfrv::CreateToolBars() {
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](MainAction action) {
        const TActionDef& def = MainActionDef(action);
        ToolBar1->addAction(Action(action));
        return ButtonOf(ToolBar1, Action(action), def.Button ? def.Button : def.Name);
    };
    auto withMenu = [&](MainAction action, QMenu* menu) {
        QToolButton* button = add(action);
        button->setMenu(menu);
        // The button face runs the command and the small arrow beside it opens the menu.
        // InstantPopup, set below for the favourites, opens the menu from the whole button.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        return button;
    };
    using A = MainAction;
    withMenu(A::btnback, pupleft);
    withMenu(A::btnforw, pupright);
    // The favourites button is all menu.
    withMenu(A::btnFav, pupfav)->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addSeparator();
    // One view is on at a time: its button stays pressed.
    auto* views = new QActionGroup(this);
    for (A view : {A::tbLarge, A::tbSmall, A::tbList}) {
        views->addAction(Action(view));
        add(view);
    }
    auto* sortMenu = new QMenu(this);
    // A separate menu from the one under View, but with the same four actions, so a check mark set
    // on one sort command appears in both.
    for (A sort : {A::Sbname, A::sbsize, A::sbDate, A::Sbtype}) sortMenu->addAction(Action(sort));
    withMenu(A::btnsort, sortMenu);
    withMenu(A::ToolButton10, pupFilter);
    withMenu(A::ToolButton3, pupSel);
    withMenu(A::ToolButton5, pupUnselect);
    ToolBar1->addSeparator();
    for (A plain : {A::tbDelete, A::Find1, A::btnFastview, A::tbView, A::tbVolo, A::btnzip, A::A2p,
                    A::asttop, A::MinimizeToTray1, A::Roller1})
        add(plain);
    // Starts a second row, so that the drive bar stands below the command buttons and not beside
    // them.
    addToolBarBreak();
    FDriveBar = new TDriveBar(this);
    dfsdrivebar = FDriveBar->Bar();
    addToolBar(dfsdrivebar);
    MPDrivePanel1 = FDriveBar->Panel();
    btnDriveBar = FDriveBar->Button();
    FDrivePanelItem = FDriveBar->PanelItem();
    connect(FDriveBar, &TDriveBar::FolderChosen, this, &Tfrv::GoToTargetFolder);
}

QWidget* Tfrv::CreateLeftPanel() {
    Panel1 = Column(this, "Panel1");
    Panel4 = new QWidget(Panel1);
    Panel4->setObjectName("Panel4");
    PTShellCombo1 = new QComboBox(Panel4);
    PTShellCombo1->setObjectName("PTShellCombo1");
    PTShellCombo1->setEditable(true);
    // What is typed is a place to go to, not an entry of the list.
    PTShellCombo1->setInsertPolicy(QComboBox::NoInsert);
    // Folder names are offered in a list under the box and written into it only when chosen:
    // what stands in the box when Enter is pressed is what the user typed.
    auto* folders = new QFileSystemModel(PTShellCombo1);
    // Files are filtered out, so the completion offers nothing but folders and drives.
    folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model reads nothing from the disk until a root path has been set.
    folders->setRootPath(QString());
    auto* completer = new QCompleter(folders, PTShellCombo1);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    PTShellCombo1->setCompleter(completer);
    connect(PTShellCombo1->lineEdit(), &QLineEdit::returnPressed, this, &Tfrv::PTShellCombo1Accept);
    // This signal comes from a choice made by the user, not from an index set by the program, so
    // the box can be updated after a folder change without starting another one.
    connect(PTShellCombo1, &QComboBox::activated, this, &Tfrv::PTShellCombo1Select);
    // Panel4 has no layout, so nothing else would reserve height for the box inside it. For the
    // same reason its resizes are watched, and Panel4Resize places the box by hand.
    Panel4->setMinimumHeight(PTShellCombo1->sizeHint().height());
    Panel4->installEventFilter(this);
    Panel1->layout()->addWidget(Panel4);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName("PageControl1");
    FTreeModel = new TFolderTreeModel(DefaultTreePlaces(), this);
    PageControl1->addTab(CreateFolderPage(), "Folders");
    FHistoryPanel = new THistoryPanel(PageControl1);
    HistoryTree = FHistoryPanel->Tree();
    PageControl1->addTab(FHistoryPanel, "&History");
    ConnectHistory();
    Panel1->layout()->addWidget(PageControl1);
    return Panel1;
}

// The list and the thumbnails share the FileViews column, with the bottom pages under them in a
// vertical splitter and the folder tabs below that, outside the splitter, so dragging its handle
// does not move the tabs.
QWidget* Tfrv::CreateFilePanel() {
    pnll = Column(this, "pnll");
    dfsSplitter1 = new QSplitter(Qt::Vertical, pnll);
    dfsSplitter1->setObjectName("dfsSplitter1");
    auto* views = Column(dfsSplitter1, "FileViews");
    ListView1 = new QTreeWidget(views);
    ListView1->setObjectName("ListView1");
    FFolderPanel = new TFolderPanel(ListView1, this);
    ListView1->setHeaderLabels({"File Name", "Size", "Date", "Description"});
    // Without root decoration the tree widget looks like a flat list with columns.
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->setSectionsClickable(true);
    // Qt's own sort arrow stays off; a header click goes to ListView1ColumnClick, which decides
    // what it means.
    ListView1->header()->setSortIndicatorShown(false);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &Tfrv::ListView1ColumnClick);
    FGridLines = new TGridLineDelegate(ListView1);
    ListView1->setItemDelegate(FGridLines);
    ListView1->setColumnWidth(0, 250);
    ListView1->setColumnWidth(1, 90);
    ListView1->setColumnWidth(2, 130);
    // The position that comes with the signal is relative to the viewport, not to the whole
    // widget, so it must be mapped from there; otherwise the menu would open too high by the
    // height of the header.
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pupView->popup(ListView1->viewport()->mapToGlobal(at)); });
    views->layout()->addWidget(ListView1);
    FThumbPanel = new TThumbPanel(views, this);
    dfsSplitter1->addWidget(views);
    CreateBottomPages();
    dfsSplitter1->addWidget(bpage);
    dfsSplitter1->setStretchFactor(0, 1);
    dfsSplitter1->setStretchFactor(1, 0);
    connect(dfsSplitter1, &QSplitter::splitterMoved, this, [this] {
        // A collapsed pane has height 0, which is not stored: FBottomHeight keeps the last
        // positive height, so there is a usable size to go back to.
        if (bpage->height() > 0) FBottomHeight = bpage->height();
    });
    pnll->layout()->addWidget(dfsSplitter1);
    FFolderTabs = new TFolderTabs(pnll);
    TabSet1 = FFolderTabs->Bar();
    TabSet1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabSet1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mtabs->popup(TabSet1->mapToGlobal(at)); });
    pnll->layout()->addWidget(TabSet1);
    return pnll;
}

void Tfrv::CreateBottomPages() {
    bpage = new QTabWidget(dfsSplitter1);
    bpage->setObjectName("bpage");
    auto grid = [](QWidget* parent, const char* name) {
        auto* table = new QTableWidget(0, 2, parent);
        table->setObjectName(name);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        return table;
    };
    sg = grid(bpage, "sg");
    bpage->addTab(sg, "Properties");
    FPropertyTabs = std::make_unique<TPropertyTabs>(bpage, sg);
    auto* descriptions = Column(bpage, "shDesc");
    Panel8 = new QWidget(descriptions);
    Panel8->setObjectName("Panel8");
    auto* keep = new QHBoxLayout(Panel8);
    keep->setContentsMargins(2, 2, 2, 2);
    Button1 = new QPushButton("Keep Change", Panel8);
    Button1->setObjectName("Button1");
    keep->addWidget(Button1);
    keep->addStretch();
    Panel8->hide();
    descriptions->layout()->addWidget(Panel8);
    sgd = grid(descriptions, "sgd");
    sgd->setRowCount(4);
    descriptions->layout()->addWidget(sgd);
    Memo2 = new QPlainTextEdit(descriptions);
    Memo2->setObjectName("Memo2");
    descriptions->layout()->addWidget(Memo2);
    bpage->addTab(descriptions, "Descriptions");
    ListView2 = new QTreeWidget(bpage);
    ListView2->setObjectName("ListView2");
    bpage->addTab(ListView2, "Archive");
    // Hidden, not removed: the page keeps its place in the tab order and can be shown again with
    // setTabVisible. The index is looked up through the page, so it stays right if tabs are added
    // before it.
    bpage->setTabVisible(bpage->indexOf(ListView2), false);
    shKeys = Column(bpage, "shKeys");
    Panel7 = new QWidget(shKeys);
    Panel7->setObjectName("Panel7");
    auto* keyButtons = new QHBoxLayout(Panel7);
    keyButtons->setContentsMargins(2, 2, 2, 2);
    auto button = [this, keyButtons](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, Panel7);
        b->setObjectName(name);
        keyButtons->addWidget(b);
        return b;
    };
    btnNewkey = button("btnNewkey", "Add &Keyword");
    btnAddkeytolist = button("btnAddkeytolist", "&Save");
    btnSavekeysnow = button("btnSavekeysnow", "Save Script &File");
    keyButtons->addStretch();
    btnAddkeytolist->setEnabled(false);
    btnSavekeysnow->setEnabled(false);
    Panel7->hide();
    shKeys->layout()->addWidget(Panel7);
    mkeys = new QPlainTextEdit(shKeys);
    mkeys->setObjectName("mkeys");
    shKeys->layout()->addWidget(mkeys);
    bpage->addTab(shKeys, "Keywords");
    bpage->setTabVisible(bpage->indexOf(shKeys), false);
}

QWidget* Tfrv::CreateRightPanel() {
    pnrr = Column(this, "pnrr");
    auto* group = new QToolBar("PTGroup1", pnrr);
    // AddPlacedActions compares this name with the place in the table, so it has to be set before
    // that call; without it the bar would stay empty.
    group->setObjectName("PTGroup1");
    FSecondPanel = new TSecondPanel(group, pnrr, this);
    PTShellCombo2 = FSecondPanel->PathBox();
    PTShellList1 = FSecondPanel->List();
    connect(PTShellCombo2->lineEdit(), &QLineEdit::returnPressed, this, &Tfrv::PTShellCombo2Accept);
    connect(PTShellCombo2, &QComboBox::activated, this, &Tfrv::PTShellCombo2Select);
    AddPlacedActions(group);
    pnrr->layout()->addWidget(group);
    PTShellList1->installEventFilter(this);
    dfsToolBar1 = new QToolBar("Command Line", pnrr);
    dfsToolBar1->setObjectName("dfsToolBar1");
    cbxCmnds = new THistoryComboBox(dfsToolBar1);
    cbxCmnds->setObjectName("cbxCmnds");
    cbxCmnds->setMinimumWidth(120);
    dfsToolBar1->addWidget(cbxCmnds);
    pnrr->layout()->addWidget(dfsToolBar1);
    // Starts hidden; A2pExecute shows it when the command A2p is checked.
    pnrr->hide();
    return pnrr;
}

void Tfrv::CreateBottomBars() {
    ToolBar2 = new QToolBar("ToolBar2", this);
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddPlacedActions(ToolBar2);
    addToolBar(Qt::BottomToolBarArea, ToolBar2);
    ToolBar2->hide();
    QStatusBar* status = statusBar();
    status->setObjectName("StatusBar1");
    stpanel = new QWidget(status);
    stpanel->setObjectName("stpanel");
    auto* progressLayout = new QHBoxLayout(stpanel);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    FProgress = new QProgressBar(stpanel);
    FProgress->setObjectName("ProgressBar1");
    FProgress->setMaximumWidth(160);
    FProgress->setValue(0);
    progressLayout->addWidget(FProgress);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(status);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        // The first label has stretch 1 and takes the spare width, while the other two stay as
        // wide as their text. StatusBar1 holds them in this order, so its index is the panel
        // number.
        status->addWidget(panel, i == 0 ? 1 : 0);
        StatusBar1.push_back(panel);
    }
    StatusSelected = new QLabel(status);
    StatusSelected->setObjectName("StatusSelected");
    // Permanent widgets sit at the right end and stay visible while a temporary message, such as a
    // menu hint, covers the labels on the left.
    status->addPermanentWidget(StatusSelected);
    status->addPermanentWidget(stpanel);
    stpanel->hide();
    status->hide();
}

// Fills a bar with the rows whose place is the bar's object name, in table order. The buttons get
// the action's name here; the separate button name of a row is used for the top tool bar alone.
void Tfrv::AddPlacedActions(QToolBar* bar) {
    for (const TActionDef& def : MainActionDefs()) {
        if (bar->objectName() != QLatin1String(def.Place)) continue;
        bar->addAction(Action(def.Id));
        ButtonOf(bar, Action(def.Id), def.Name);
    }
}

// Gives the actions their first real state and their handlers. Rows without a handler get just the
// state and are left for other code to connect.
void Tfrv::ConnectActions() {
    for (const TActionDef& def : MainActionDefs()) {
        QAction* action = Action(def.Id);
        // The tree's choice is checked as the File menu opens.
        action->setEnabled(def.Rule == arTreeFolder || ActionRuleHolds(def.Rule));
        if (!def.Run) continue;
        auto run = [this, run = def.Run] { run(*this); };
        // A toggled signal comes on any change of the check mark, also from setChecked, while
        // triggered comes when the command itself is carried out. With the wrong one, a handler
        // would miss changes made by the program, or run on them unasked.
        if (def.Flags.Contains(afOnToggle))
            connect(action, &QAction::toggled, this, run);
        else
            connect(action, &QAction::triggered, this, run);
    }
    connect(qApp, &QApplication::focusChanged, this, &Tfrv::ActiveControlChanged);
}

void Tfrv::A2pExecute() {
    bool on = Action(MainAction::A2p)->isChecked();
    pnrr->setVisible(on);
    // Collapsed second panel while off: the splitter gives all room to the file panel.
    if (!on) {
        dfsSplitter2->setSizes({dfsSplitter2->width(), 0});
        return;
    }
    // Shown, it gets half the room and a folder to show: the one kept, else the one listed.
    const QList<int> sizes = dfsSplitter2->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    // A total of 801 is split into 401 and 400, so the odd pixel is not lost. A second panel that
    // already has width keeps it, and a total of 0, when nothing has been laid out yet, is left
    // alone.
    if (total > 0 && sizes[1] == 0) dfsSplitter2->setSizes({total - total / 2, total / 2});
    if (FSecondPanel->Folder().empty())
        FSecondPanel->SetFolder(DirectoryExists(FRightDir) ? FRightDir : CurrentFolder());
}

void Tfrv::ListView1Resize() {
    FitListColumns();
    ListView1->viewport()->update();
}

void Tfrv::mnConfigClick() {
    PagesDlg->ShowOptions();
}

// Goes through the normal close event, so leaving by the menu takes the same path as the window's
// close button.
void Tfrv::Exit1Click() {
    close();
}

// Leaves two pixels free at the right. The lower bound of 0 matters for a very narrow panel: a
// width of 1 would otherwise give -1.
void Tfrv::Panel4Resize() {
    PTShellCombo1->setGeometry(0, 0, std::max(0, Panel4->width() - 2),
                               PTShellCombo1->sizeHint().height());
}

// Two numberings meet here. The focus kind is 2 for the tree, 0 for the list or thumbnails and 1
// for the second panel; FActivePane holds 0, 1 and 4 for these. The archive list sets pane 2
// directly and has no kind. Other widgets leave the pane as it was, so a command typed in a box
// still applies to the pane used before.
void Tfrv::ActiveControlChanged(QWidget*, QWidget* now) {
    // There is no new widget when the whole program loses the focus; the active pane must survive
    // that.
    if (!now || FClosing) return;
    int32_t kind = -1;
    if (now == PTTree || PTTree->isAncestorOf(now))
        kind = 2;
    else if (now == ListView1 || now == FThumbPanel->Grid() || ListView1->isAncestorOf(now) ||
             FThumbPanel->Grid()->isAncestorOf(now))
        kind = 0;
    else if (now == PTShellList1 || PTShellList1->isAncestorOf(now))
        kind = 1;
    else if (now == ListView2)
        FActivePane = 2;
    FPrevFocused = FFocused;
    FFocused = now;
    if (kind >= 0) FActivePane = kind == 2 ? 0 : (kind == 0 ? 1 : 4);
    // Entering a pane makes it the target of folder commands; the drive bar and the tabs
    // follow the folder it works in.
    if (kind >= 0 || now == ListView2) {
        UpdateDriveBar();
        SelectTabForFolder();
    }
    // The previous kind changes only when the focus moves between two different kinds. Going from
    // the tree to the list, on to a text box and back to the list leaves the kind at 0 and the
    // previous one at 2, because the box has no kind and the return brings no new one.
    if (kind < 0 || kind == FFocusKind) return;
    FPrevFocusKind = FFocusKind;
    FFocusKind = kind;
}

// Insert or F7 makes a folder in the second panel. Only Shift, Ctrl and Alt rule it out; the
// keypad flag is not tested, so Insert on the number pad works too.
void Tfrv::PTShellList1KeyUp(int key, Qt::KeyboardModifiers modifiers) {
    if ((key != Qt::Key_Insert && key != Qt::Key_F7) ||
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    FSecondPanel->MakeNewFolder();
}

// Most branches do their work and let the event go on to its widget; returning true withholds it.
// Panel4 is watched before the file and second panels are created, so events can arrive while
// those members are still unset. That is why they are checked before their viewports are asked
// for.
bool Tfrv::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel4 && event->type() == QEvent::Resize) Panel4Resize();
    if (watched == Panel2 && event->type() == QEvent::Resize) Panel2Resize();
    // A click on the preview brings the list's selection back into view.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) ApplySelectionFlags();
    if (watched == Panel2 && event->type() == QEvent::StatusTip) {
        // The quick view tells why a file cannot be shown.
        QuickViewStatus(static_cast<QStatusTipEvent*>(event)->tip());
        // Taken here, the tip does not travel up to the main window, which would show it as a
        // temporary message over the status labels.
        return true;
    }
    if (watched == ListView1 && event->type() == QEvent::Resize) ListView1Resize();
    if (watched == PTShellList1 && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        PTShellList1KeyUp(key->key(), key->modifiers());
    }
    if (FThumbPanel && watched == FThumbPanel->Grid()->viewport()) {
        // The event is not consumed, so the grid still scrolls after the handler has run.
        if (event->type() == QEvent::Wheel) dgnMouseWheelDown();
        // A click after a wheel turn is a choice again.
        if (event->type() == QEvent::MouseButtonPress) FThumbPanel->SetWheelScroll(false);
        if (event->type() == QEvent::MouseButtonRelease) ShowSelectionCount();
    }
    // Asked for any watched object, and ahead of the press and move handling below, which does not
    // see an event taken here.
    if (FileDropEvent(watched, event)) return true;
    if (PTShellList1 && watched == PTShellList1->viewport()) {
        // The press point lives from press to release. In between, SecondPanelMouseMove decides
        // about each move: one it takes is kept from the list, any other reaches it as usual.
        if (event->type() == QEvent::MouseButtonPress)
            FPanelPress = static_cast<QMouseEvent*>(event)->position().toPoint();
        else if (event->type() == QEvent::MouseMove &&
                 SecondPanelMouseMove(static_cast<QMouseEvent*>(event)))
            return true;
        else if (event->type() == QEvent::MouseButtonRelease)
            FPanelPress.reset();
    }
    if (ListView1 && watched == ListView1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            ListView1MouseDown(mouse);
            if (mouse->button() == Qt::RightButton) return true;  // the toggle above is the answer
        } else if (event->type() == QEvent::MouseMove) {
            ListView1MouseMove(static_cast<QMouseEvent*>(event));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The press noted for the file list ends with the release of any button.
            FPressSet = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Withheld from the list only if the left button was used and the handler took the
            // click; otherwise the list's own double-click handling follows.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                ListView1DblClickAt(mouse->position().toPoint()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace qeldesk

#include "moc_MainWindow.cpp"
