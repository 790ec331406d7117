/*
 * Runs the editor window as a hub: menu, tool bar, drop and file-list requests end in OpenFile,
 * which switches to an existing tab or has the document factory make a new one. The window's own
 * actions live in FActions, while the commands that work on a document come from FCommands, so
 * both sets are mixed when menus and tool bar are built. The factory calls back into the window
 * for status refreshes and for the selection mode the buttons show. Settings are read at the end
 * of construction and written in the destructor, after the documents are closed.
 */
#include "companions/texteditor/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "companions/texteditor/AutoCadLink.h"
#include "companions/texteditor/CommandsModule.h"
#include "companions/texteditor/EditorDocument.h"
#include "companions/texteditor/EditorFiles.h"
#include "companions/texteditor/EditorOptions.h"
#include "companions/texteditor/QtText.h"
#include "platform/core/FileNames.h"
#include "platform/core/IniFile.h"
#include "platform/core/TextCase.h"
#include "platform/ui/Dialogs.h"

namespace qeltedit {

namespace {

constexpr const char* kListFilter = "Text files (*.txt)|*.txt|Any file (*.*)|*.*";

// An empty name stays empty, which is how OpenFile recognises a request for an untitled document.
// The rest is made absolute against the process's current folder and tidied by text alone, so the
// file need not exist: from /home/u, "a/../b.txt" gives "/home/u/b.txt". If the current folder
// cannot be found, the name comes back unchanged.
std::string FullPath(const std::string& name) {
    if (name.empty()) return name;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(name, ec);
    return ec ? name : absolute.lexically_normal().string();
}

// A null Shortcut means the action gets none.
struct TMainActionRow {
    TMainAction Action;
    const char* Caption;
    const char* Shortcut;
};

// Rows name their action, so their order is free. An action left out would keep a null pointer in
// FActions, which CreateActions, CreateMenus and UpdateStatus dereference without a test.
constexpr TMainActionRow kMainActions[] = {
    {actFileNew, "&New", "Ctrl+N"},
    {actFileOpen, "&Open...", "Ctrl+O"},
    {actLoadFileList, "Load Files from List ", nullptr},
    {actSaveFileList, "Save File List", nullptr},
    {actFileCloseAll, "Close All Fi&les", "Shift+Ctrl+F4"},
    {actFileExit, "E&xit", "Alt+F4"},
    {actViewStatusBar, "&Status Bar", nullptr},
    {actToolsOptions, "&Options", nullptr},
    {actHelpAbout, "About", nullptr},
    {actNormalSelection, "Normal Selection (Shift+Ctrl+N)", "Shift+Ctrl+N"},
    {actColumnSelection, "Column Selection (Shift+Ctrl+C)", "Shift+Ctrl+C"},
    {actLineSelection, "Line Selection (Shift+Ctrl+L)", "Shift+Ctrl+L"},
    {actLineNumbers, "Line Numbers", nullptr},
};
// This compares the number of rows with the enum and does not notice one action listed twice in
// place of another.
static_assert(std::size(kMainActions) == MainActionCount);

}  // namespace

// The order of the steps matters. FCommands must exist before CreateActions, which sets icons on
// its actions; the actions must exist before CreateMenus places them; and LoadSettings and
// UpdateStatus need the actions, panels and commands together.
TMainForm::TMainForm(std::string settingsFile, const std::string& autoLispIni)
    : FSettingsFile(std::move(settingsFile)),
      FFactory(std::make_unique<TEditorFactory>()),
      FOptions(std::make_unique<TEditorOptions>()),
      FCadLink(std::make_unique<TfDDE>()) {
    setWindowTitle(EditorTitle);
    resize(760, 540);
    setAcceptDrops(true);
    FCommands = new TCommandsDataModule(*FFactory, autoLispIni, this);
    FCommands->SetCadLink(FCadLink.get());
    FFactory->Options = FOptions.get();
    FPages = new QTabWidget(this);
    FPages->setDocumentMode(true);
    setCentralWidget(FPages);
    connect(FPages, &QTabWidget::currentChanged, this, &TMainForm::TabChanged);
    CreateActions();
    CreateMenus();
    // One minimum width for each entry of FPanels; a new panel needs a width here too. The first
    // three panels are centred and the last keeps the default alignment.
    const int widths[] = {84, 72, 84, 50};
    for (size_t i = 0; i < FPanels.size(); ++i) {
        FPanels[i] = new QLabel(this);
        FPanels[i]->setMinimumWidth(widths[i]);
        if (i < 3) FPanels[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(FPanels[i]);
    }
    FFactory->OnStatus = [this] { UpdateStatus(); };
    // Reads the mode from the buttons at the moment of the call, with Normal as the answer when
    // neither of the other two is checked.
    FFactory->ButtonSelectionMode = [this] {
        return FActions[actColumnSelection]->isChecked() ? TSelectionMode::Column
               : FActions[actLineSelection]->isChecked() ? TSelectionMode::Line
                                                         : TSelectionMode::Normal;
    };
    LoadSettings();
    UpdateStatus();
}

// Closing comes before saving so that the files just closed are in the recent list when it is
// written.
TMainForm::~TMainForm() {
    // Every named document enters the recent list, the first tab's file last and so on top.
    FFactory->CloseEverything();
    SaveSettings();
    // Cleared before the tabs go, so that a document being destroyed cannot call UpdateStatus on a
    // half-dismantled window.
    FFactory->OnStatus = nullptr;
    // Deleted by hand because the base class would delete this child only after the members, and
    // so after the factory and the options, were gone.
    delete FPages;
}

void TMainForm::CreateActions() {
    for (const TMainActionRow& row : kMainActions) {
        auto* action = new QAction(row.Caption, this);
        if (row.Shortcut) action->setShortcut(QKeySequence(row.Shortcut));
        FActions[row.Action] = action;
    }
    FActions[actFileNew]->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    FActions[actFileOpen]->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    // Save and Close belong to the commands module; only their icons are set here, from this
    // window's style.
    FCommands->Action(actFileSave)->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    FCommands->Action(actFileClose)->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(FActions[actFileNew], &QAction::triggered, this, &TMainForm::FileNew);
    connect(FActions[actFileOpen], &QAction::triggered, this, &TMainForm::FileOpen);
    connect(FActions[actLoadFileList], &QAction::triggered, this, &TMainForm::LoadFileList);
    connect(FActions[actSaveFileList], &QAction::triggered, this, &TMainForm::SaveFileList);
    connect(FActions[actFileCloseAll], &QAction::triggered, this, &TMainForm::CloseAll);
    connect(FActions[actFileExit], &QAction::triggered, this, &QWidget::close);
    FActions[actViewStatusBar]->setCheckable(true);
    connect(FActions[actViewStatusBar], &QAction::triggered, this, &TMainForm::ToggleStatusBar);
    connect(FActions[actToolsOptions], &QAction::triggered, this, &TMainForm::ToolsOptions);
    connect(FActions[actHelpAbout], &QAction::triggered, this, &TMainForm::HelpAbout);
    // An action group is exclusive by default, so checking one of the three modes unchecks the
    // others before the triggered signal is sent. The handler can therefore ask
    // ButtonSelectionMode for the new mode.
    auto* group = new QActionGroup(this);
    for (TMainAction a : {actNormalSelection, actColumnSelection, actLineSelection}) {
        FActions[a]->setCheckable(true);
        group->addAction(FActions[a]);
        connect(FActions[a], &QAction::triggered, this, [this] {
            if (TEditorForm* d = FFactory->Active())
                d->SetSelectionMode(FFactory->ButtonSelectionMode());
        });
    }
    FActions[actNormalSelection]->setChecked(true);
    // Hidden from view, yet still a member of the group and still consulted by
    // ButtonSelectionMode.
    FActions[actLineSelection]->setVisible(false);
    FActions[actLineNumbers]->setCheckable(true);
    FActions[actLineNumbers]->setChecked(true);
    // Connected to toggled, which also fires when code changes the check mark, as TabChanged does.
    // The initial check above is made before this connection and so reaches no document.
    connect(FActions[actLineNumbers], &QAction::toggled, this, [this](bool on) {
        if (TEditorForm* d = FFactory->Active()) d->SetLineNumbersShown(on);
    });
}

void TMainForm::CreateMenus() {
    // Menu and tool bar receive the same action object, so enabling or disabling it in
    // UpdateActions shows in both places.
    auto cmd = [this](TEditorCommand c) { return FCommands->Action(c); };
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(FActions[actFileNew]);
    file->addAction(FActions[actFileOpen]);
    file->addAction(FActions[actLoadFileList]);
    FRecentMenu = file->addMenu("&Recent Files");
    file->addAction(cmd(actFileSave));
    file->addAction(cmd(actFileSaveAs));
    file->addAction(FActions[actSaveFileList]);
    file->addAction(cmd(actFileClose));
    file->addAction(FActions[actFileCloseAll]);
    file->addSeparator();
    file->addAction(cmd(actFilePrint));
    file->addSeparator();
    file->addAction(FActions[actFileExit]);
    // The submenu's state is settled when the File menu opens, as the recent list may have changed
    // since the last time.
    connect(file, &QMenu::aboutToShow, this,
            [this] { FRecentMenu->setEnabled(FCommands->RecentFileCount() > 0); });
    // The entries are rebuilt at each opening, so nothing else has to keep the menu in step with
    // the list.
    connect(FRecentMenu, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenu);
    QMenu* edit = menuBar()->addMenu("&Edit");
    for (TEditorCommand c : {actEditUndo, actEditRedo, actEditCut, actEditCopy, actEditPaste,
                             actEditDelete, actEditSelectAll})
        edit->addAction(cmd(c));
    edit->addSeparator();
    for (TEditorCommand c :
         {actSearchFind, actSearchFindNext, actSearchFindPrev, actSearchReplace, actGotoline})
        edit->addAction(cmd(c));
    // F5 searches too, from anywhere in the window.
    addAction(cmd(actSearchf5));
    QMenu* view = menuBar()->addMenu("&View");
    view->addAction(FActions[actViewStatusBar]);
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->addAction(FActions[actToolsOptions]);
    QMenu* help = menuBar()->addMenu("Help");
    help->addAction(FActions[actHelpAbout]);

    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("ToolBar");
    bar->addAction(FActions[actFileNew]);
    bar->addAction(FActions[actFileOpen]);
    for (TEditorCommand c : {actFileSave, actFileClose, actFilePrint}) bar->addAction(cmd(c));
    bar->addSeparator();
    for (TEditorCommand c : {actEditUndo, actEditRedo, actEditCut, actEditCopy, actEditPaste,
                             actSearchFind, actSearchReplace})
        bar->addAction(cmd(c));
    bar->addSeparator();
    for (TMainAction a : {actNormalSelection, actColumnSelection, actLineSelection, actLineNumbers})
        bar->addAction(FActions[a]);
    for (TEditorCommand c : {actEditIndent, acUnIndent, actMatchBracket, actFileRun})
        bar->addAction(cmd(c));
}

// Rebuilds the entries in list order, skipping empty paths. The handler keeps its own copy of the
// path, because OpenFile takes that path out of the recent list while it runs.
void TMainForm::FillRecentMenu() {
    FRecentMenu->clear();
    for (size_t i = 0; i < FCommands->RecentFileCount(); ++i) {
        std::string path = FCommands->RecentFile(i);
        if (path.empty()) continue;
        FRecentMenu->addAction(Q(path), this, [this, path] { OpenFile(path); });
    }
}

// With an empty path the whole search for an open tab is skipped, so repeated calls give several
// untitled documents. A named file leaves the recent list while it is open and returns when its
// document is closed at the end.
void TMainForm::OpenFile(const std::string& fileName) {
    std::string path = FullPath(fileName);
    if (!path.empty()) {
        FCommands->SetDialogFolder(platform::ExtractFileDir(path));
        FCommands->RemoveRecentFile(path);
        for (int i = 0; i < FFactory->DocumentCount(); ++i) {
            TEditorForm* d = FFactory->DocumentAt(i);
            // The comparison is between full paths, which is why the name goes through FullPath
            // first; a relative name would miss the tab that already shows the file.
            if (platform::SameText(d->FilePath(), path)) {
                d->BringForward();
                UpdateStatus();
                return;
            }
        }
    }
    TEditorForm* document = FFactory->NewInTab(FPages, *FCommands);
    document->LoadPath(path);
    document->SetLineNumbersShown(FActions[actLineNumbers]->isChecked());
    UpdateStatus();
}

// Also runs when the last tab goes: the current widget is then null, the factory is left without
// an active document and the status panels turn blank.
void TMainForm::TabChanged() {
    auto* document = qobject_cast<TEditorForm*>(FPages->currentWidget());
    // This must come before the check mark is changed. The mark's toggled handler writes to the
    // active document, so with the order reversed the new tab's setting would land on the tab just
    // left.
    FFactory->SetActive(document);
    if (document) FActions[actLineNumbers]->setChecked(document->LineNumbersShown());
    UpdateStatus();
}

// An index outside the panels gives an empty string; the test for negatives comes before the cast
// to an unsigned type.
QString TMainForm::StatusText(int panel) const {
    return panel >= 0 && panel < static_cast<int>(FPanels.size())
               ? FPanels[static_cast<size_t>(panel)]->text()
               : QString();
}

void TMainForm::UpdateStatus() {
    TEditorForm* d = FFactory->Active();
    QString caret;
    if (d) {
        QPoint at = d->CaretPosition();
        // The line (y) is padded to six places and the column (x) to three, so y 12 and x 5 read
        // "12:  5" after the padding. If either is zero or less the panel stays empty.
        if (at.x() > 0 && at.y() > 0) caret = QString::asprintf(" %6d:%3d ", at.y(), at.x());
    }
    FPanels[0]->setText(caret);
    FPanels[1]->setText(d && d->IsModified() ? "Modified" : "");
    FPanels[2]->setText(d ? Q(d->StateText()) : QString());
    FPanels[3]->setText(QString());
    FCommands->UpdateActions();
    // Matches the early return in SaveFileList, which does nothing without documents.
    FActions[actSaveFileList]->setEnabled(FFactory->DocumentCount() > 0);
}

void TMainForm::FileNew() {
    OpenFile({});
}

void TMainForm::FileOpen() {
    std::string name;
    if (FCommands->AskOpenPath(this, name)) OpenFile(name);
}

// Opens one document per line of the chosen list, in the order of the lines. Relative names are
// resolved against the process's current folder, not the list's, and an empty line opens an
// untitled document.
void TMainForm::LoadFileList() {
    std::string name = FLastFilesList;
    if (!platform::OpenFileDialog(this, "Load Files from List", kListFilter, name)) return;
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        platform::MessageBox(this, "Cannot open file \"" + name + "\".", EditorTitle,
                             platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so a Windows line end leaves its carriage return on the line, and
        // it would become part of the file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        OpenFile(line);
    }
    FLastFilesList = name;
}

void TMainForm::SaveFileList() {
    if (FFactory->DocumentCount() == 0) return;
    std::string name = FLastFilesList;
    if (!platform::SaveFileDialog(this, "Save File List", kListFilter, name) || name.empty())
        return;
    // A name typed without an extension gets one: "work" is saved as "work.txt", while "work.lst"
    // is kept.
    if (platform::ExtractFileExt(platform::ExtractFileName(name)).empty()) name += ".txt";
    std::string text;
    // Written from the highest index down to 0, one path a line, so LoadFileList later opens the
    // highest-numbered document first.
    for (int i = FFactory->DocumentCount() - 1; i >= 0; --i)
        text += FFactory->DocumentAt(i)->FilePath() + "\n";
    std::string error;
    if (!SaveTextFile(name, text, error)) {
        platform::MessageBox(this, error, EditorTitle, platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    // Remembered only after a successful save, so a failed attempt leaves the earlier list as the
    // dialog's next suggestion.
    FLastFilesList = name;
}

void TMainForm::CloseAll() {
    // Counting down keeps the remaining indexes valid when a closed document drops out of the
    // factory's list.
    for (int i = FFactory->DocumentCount() - 1; i >= 0; --i) {
        TEditorForm* d = FFactory->DocumentAt(i);
        if (d) d->DoClose();
    }
    UpdateStatus();
}

void TMainForm::ToggleStatusBar() {
    statusBar()->setVisible(!statusBar()->isVisible());
    // The mark is read back from the bar itself, so it agrees with what is on screen.
    FActions[actViewStatusBar]->setChecked(statusBar()->isVisible());
}

// The dialog edits the shared options in place; the factory points at the same object, and
// documents already open are handed the new values one by one. Cancelling hands out nothing.
void TMainForm::ToolsOptions() {
    if (!EditOptions(this, *FOptions)) return;
    for (int i = 0; i < FFactory->DocumentCount(); ++i)
        FFactory->DocumentAt(i)->TakeSharedOptions(*FOptions);
}

void TMainForm::HelpAbout() {
    TdlgAbout about(this);
    platform::ExecDialog(about);
}

// This only asks whether closing is allowed. The documents are closed and the settings saved
// later, in the destructor.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (!FFactory->MayCloseAll()) {
        event->ignore();
        return;
    }
    event->accept();
}

// Qt delivers no drop to a widget that has not accepted the drag, so content without URLs is
// turned away here.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    // URLs that are not local files are passed over. Each file takes the usual path through
    // OpenFile, so dropping one that is already open brings its tab forward.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) OpenFile(url.toLocalFile().toStdString());
    event->acceptProposedAction();
}

void TMainForm::LoadSettings() {
    platform::TIniFile ini(FSettingsFile);
    int32_t left = ini.ReadInteger("Main", "Left", 0);
    int32_t top = ini.ReadInteger("Main", "Top", 0);
    int32_t width = ini.ReadInteger("Main", "Width", 0);
    int32_t height = ini.ReadInteger("Main", "Height", 0);
    // Missing keys read as 0, so without a stored size the window keeps the one the constructor
    // gave it. The geometry is set before maximizing so that un-maximizing has a size to return
    // to.
    if (width > 0 && height > 0) setGeometry(left, top, width, height);
    if (ini.ReadInteger("Main", "Maximized", 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
    bool statusShown = ini.ReadInteger("Main", "ShowStatusbar", 1) != 0;
    statusBar()->setVisible(statusShown);
    // Set from the stored value and not from isVisible, which is false for any child while the
    // window itself is not yet shown.
    FActions[actViewStatusBar]->setChecked(statusShown);
    FLastFilesList = ini.ReadString("Main", "LastFilesList", "");
    // Read from the highest number down because the path added last ends on top: number 1, the
    // most recent, must go in last.
    for (size_t i = MaxRecentFiles; i >= 1; --i) {
        std::string path = ini.ReadString(
            "MRUFiles", platform::NumberedKey("MRUFile", static_cast<int64_t>(i)), "");
        if (!path.empty()) FCommands->AddRecentFile(path);
    }
    // The section name has to be spelled exactly as in SaveSettings, or the stored histories are
    // no longer found.
    FCommands->SearchHistory() =
        SplitHistory(ini.ReadString("SerarchReplace", "SearchHistory", ""));
    FCommands->ReplaceHistory() =
        SplitHistory(ini.ReadString("SerarchReplace", "ReplaceHistory", ""));
    FOptions->Load(ini);
}

// An empty settings file name turns saving off. A failure to create the folder is ignored here and
// shows up, if at all, as the exception caught below.
void TMainForm::SaveSettings() {
    if (FSettingsFile.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(platform::ExtractFileDir(FSettingsFile), ec);
    try {
        platform::TIniFile ini(FSettingsFile);
        // For a maximized window this is the rectangle it would return to, so that the stored size
        // is not that of the full screen; the current geometry serves when there is none.
        QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
        ini.WriteInteger("Main", "Left", normal.left());
        ini.WriteInteger("Main", "Top", normal.top());
        ini.WriteInteger("Main", "Width", normal.width());
        ini.WriteInteger("Main", "Height", normal.height());
        ini.WriteInteger("Main", "Maximized", isMaximized() ? 1 : 0);
        // The action's mark is stored because the window is usually hidden by now, and isVisible
        // would then report the bar as off.
        ini.WriteInteger("Main", "ShowStatusbar", FActions[actViewStatusBar]->isChecked() ? 1 : 0);
        ini.WriteString("Main", "LastFilesList", FLastFilesList);
        // Keys count from 1 and the list from 0. With three recent files, keys 1 to 3 are written
        // and the higher ones deleted, so that paths from a longer, older list do not come back.
        for (size_t i = 1; i <= MaxRecentFiles; ++i) {
            std::string key = platform::NumberedKey("MRUFile", static_cast<int64_t>(i));
            std::string path = FCommands->RecentFile(i - 1);
            if (path.empty())
                ini.DeleteKey("MRUFiles", key);
            else
                ini.WriteString("MRUFiles", key, path);
        }
        ini.WriteString("SerarchReplace", "SearchHistory", JoinHistory(FCommands->SearchHistory()));
        ini.WriteString("SerarchReplace", "ReplaceHistory",
                        JoinHistory(FCommands->ReplaceHistory()));
        FOptions->Save(ini);
    } catch (const platform::Exception&) {
        // A settings file that cannot be written costs the settings, not the text.
    }
}

TdlgAbout::TdlgAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Calvor Text Editor");
    auto* layout = new QVBoxLayout(this);
    // The empty string makes a blank row between the title and the features.
    for (const char* line : {"Calvor Text Editor - QEL Companion tool", "",
                             "Features:", "Unlimited File size, multiply Files, Syintax Highligts",
                             "Check Brackets balance", "Column mode"})
        layout->addWidget(new QLabel(line, this));
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace qeltedit

#include "moc_MainForm.cpp"
