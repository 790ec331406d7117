// What the main window does with messages from other processes, and its first idle moment.
#include <unistd.h>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/CadCommands.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FindDialog.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/HistoryPanel.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/VersionConversion.h"
#include "filemanager/window/ViewerRouting.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

// Folds the case of text alone, so prefix has to be passed in capitals: "descr=a" matches
// "DESCR=", while a prefix written "descr=" would match nothing containing those letters. The
// unsigned char cast keeps bytes above 127 from reaching toupper as negative values, which is
// undefined behaviour.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

}  // namespace

void Tfrv::HandleInstanceMessage(const platform::TInstanceMessage& message) {
    if (message.Msg == WM_INSTANCECOMMAND)
        HandleInstanceCommand(message.WParam, message.Text);
    else if (message.Msg == platform::WM_COPYDATA)
        HandleCopyData(message.Text);
}

// Acts on the first line of params alone. "/p/a.dwg\r\nrest" gives "/p/a.dwg"; without a line
// break, find returns npos and the whole text is the command. A find switch goes to the waiting
// focus target without opening the dialog, and other text is treated as a path.
void Tfrv::HandleInstanceCommand(uint32_t paramCount, const std::string& params) {
    if (paramCount == 0 || params.empty()) return;
    std::string command = params.substr(0, params.find("\r\n"));
    if (IsFindSwitch(command))
        btnFindClick(nullptr);
    else if (!command.empty())
        GoToPath(command);
}

// Accepts a folder or a file. "/p/a.dwg" is split into folder "/p" and file "a.dwg", while an
// existing folder is used whole and selects no file.
void Tfrv::GoToPath(const std::string& path) {
    std::string folder = path, file;
    if (!DirectoryExists(path)) {
        if (!PathExists(path)) return;  // missing paths are ignored
        std::filesystem::path p(path);
        file = p.filename().native();
        folder = p.parent_path().native();
    }
    // Clearing just the minimized bit leaves a maximized window maximized when it comes back.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    FReturnToFront = true;
    // The folder has to be listed before SelectFileByName can find the file in it.
    SelectTreeFolder(folder.empty() ? "/" : folder);
    if (!file.empty()) SelectFileByName(file);
}

void Tfrv::HandleCopyData(const std::string& text) {
    // The size test makes this an exact match, so a longer text that merely begins with GRAB takes
    // no capture.
    if (text.size() == 4 && StartsWithNoCase(text, "GRAB"))
        Captureimage1Click();
    else if (StartsWithNoCase(text, "DESCR="))
        LoadDsrFile(text.substr(6));
    platform::ShowMessage(text, this);
}

void Tfrv::HandleHotKey(int32_t id) {
    if (id == CaptureHotKeyId) Captureimage1Click();
}

// The capture command is pluggable: while none is set this does nothing, and CanCapture reports
// that same state.
void Tfrv::Captureimage1Click() {
    if (CaptureCommand()) CaptureCommand()(*this);
}

bool Tfrv::CanCapture() const {
    return bool(CaptureCommand());
}

// A null sender means the call comes from code, not from the user: the dialog is skipped and the
// window goes straight to the path in FFocusName. With a sender, the jump follows once the dialog
// has closed.
void Tfrv::btnFindClick(QObject* sender) {
    if (sender) platform::ExecDialog(FindDialog());
    GoToFocusTarget();
}

// Built on first use and then kept in FFind, so later calls get the same dialog. The callbacks
// look up FCadCommands when they run, not when the dialog is made.
TfFind& Tfrv::FindDialog() {
    if (!FFind) {
        FFind = std::make_unique<TfFind>(*this);
        FFind->SetCadCommands(
            [this](const std::string& path) { FCadCommands->InsertAsBlock(path); },
            [this](const std::string& path) { FCadCommands->AttachXref(path); });
    }
    return *FFind;
}

std::string Tfrv::FilterMaskText() const {
    return FFilters->Mask();
}

void Tfrv::GoToFocusTarget() {
    if (FFocusName.empty()) return;
    // Taking the name out before moving uses each target once; a later call with nothing newly set
    // returns at the check above.
    const std::string target = std::exchange(FFocusName, std::string());
    // A name in square brackets is a folder: "[/home/x]" has 9 characters, so substr(1, 7) gives
    // "/home/x". A lone "[" is dropped by the size check.
    if (target.front() == '[') {
        if (target.size() >= 2) SelectTreeFolder(target.substr(1, target.size() - 2));
        return;
    }
    const std::filesystem::path p(target);
    const std::string folder = p.parent_path().native();
    SelectTreeFolder(folder.empty() ? "/" : folder);
    // The name itself, not the first one that begins with it.
    const std::string name = p.filename().native();
    if (ThumbViewShown()) {
        FocusFile(name);
        FThumbPanel->Grid()->setFocus();
    } else {
        SelectFileByName(name);
        ListView1->setFocus();
    }
}

void Tfrv::ConnectHistory() {
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == FHistoryPanel) FHistoryPanel->CheckHistoryDay();
    });
    connect(FHistoryPanel, &THistoryPanel::GotoFolder, this, [this](const std::string& path) {
        // Tests the folder that holds the entry, not the entry itself, so a file that has since
        // been deleted still leads to its folder.
        if (!DirectoryExists(std::filesystem::path(path).parent_path().native())) return;
        PageControl1->setCurrentIndex(0);
        // btnFindClick reads its destination from FFocusName, so this has to be set before the
        // call; the null sender keeps the dialog closed.
        FFocusName = path;
        btnFindClick(nullptr);
    });
    connect(FHistoryPanel, &THistoryPanel::OpenFile, this,
            [this](const std::string& path) { ShellOpen(path, ""); });
    connect(FHistoryPanel, &THistoryPanel::ViewFile, this, [this](const std::string& path) {
        FFocusName = path;
        ViewFile(path);
    });
}

void Tfrv::AddDwgToHistory(const std::string& path) {
    FHistoryPanel->AddDwgToHistory(path);
}

void Tfrv::ViewFile(const std::string& path) {
    FViewerRouting->ViewHistoryFile(path);
}

// Runs its work once, however often it is called. The start folder comes from the first parameter
// unless that is a find switch, and falls back to the working directory and then to the home
// folder.
void Tfrv::InitOnFirstIdle(const std::vector<std::string>& params) {
    if (FFirstIdleDone) return;
    FFirstIdleDone = true;
    bool findSwitch = !params.empty() && IsFindSwitch(params.front());
    std::string startFile;
    if (!params.empty() && !findSwitch) {
        FStartDir = params.front();
        // A file starts in its folder, with the file selected.
        if (PathExists(FStartDir) && !DirectoryExists(FStartDir)) {
            std::filesystem::path p(FStartDir);
            startFile = p.filename().native();
            FStartDir = p.parent_path().native();
        }
    }
    // chdir is part of the test, so a folder that exists but can't be entered also takes the
    // fallback. A bare "a.dwg" leaves an empty parent path, which chdir refuses, so the file is
    // looked for in the current directory.
    if (DirectoryExists(FStartDir) && ::chdir(FStartDir.c_str()) == 0) {
    } else {
        char cwd[4096];
        FStartDir = ::getcwd(cwd, sizeof cwd) ? cwd : HomeFolder();
    }
    // The progress panel shows while work runs, not before.
    ToolBar2->show();
    statusBar()->show();
    SelectTreeFolder(FStartDir);
    if (!startFile.empty()) SelectFileByName(startFile);
    // Connected after the first SelectTreeFolder, which calls DirTree1Change itself; connected
    // earlier, this handler would run it a second time during startup. FClosing keeps it quiet
    // while the window is being torn down.
    connect(PTTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!FClosing) DirTree1Change(true);
    });
    findChild<TVersionConversion*>()->ShowWhenPresent();
    if (findSwitch) btnFindClick(nullptr);
}

// A folder the model doesn't know leaves the tree as it was, without a message, so callers that
// depend on the move have to check CurrentFolder afterwards.
void Tfrv::SelectTreeFolder(const std::string& folder) {
    QModelIndex index = FTreeModel->IndexOfPath(folder);
    if (!index.isValid()) return;
    PTTree->setCurrentIndex(index);
    PTTree->scrollTo(index);
    // Called directly because setCurrentIndex emits no change when the index is already current,
    // and the folder would then not be listed again.
    DirTree1Change(true);
}

}  // namespace qeldesk
