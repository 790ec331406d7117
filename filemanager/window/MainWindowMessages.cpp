// What the main window does with messages from other processes, and its first idle moment.
#include <unistd.h>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileSystemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ProgramFolders.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/ProgramUtils.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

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

void Tfrv::HandleInstanceCommand(uint32_t paramCount, const std::string& params) {
    if (paramCount == 0 || params.empty()) return;
    std::string command = params.substr(0, params.find("\r\n"));
    if (IsFindSwitch(command))
        btnFindClick(nullptr);
    else if (!command.empty())
        GoToPath(command);
}

void Tfrv::GoToPath(const std::string& path) {
    std::string folder = AddTrailingBackslash(path);
    if (!DirectoryExists(path)) return;  // files and missing paths are ignored
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    FReturnToFront = true;
    SelectTreeFolder(folder);
}

void Tfrv::HandleCopyData(const std::string& text) {
    if (text.size() == 4 && StartsWithNoCase(text, "GRAB"))
        Captureimage1Click();
    else if (StartsWithNoCase(text, "DESCR="))
        LoadDsrFile(text.substr(6));
    platform::ShowMessage(text);
}

void Tfrv::HandleHotKey(int32_t id) {
    if (id == CaptureHotKeyId) Captureimage1Click();
}

// Screen capture, the description import and the find dialog come with their own features.
void Tfrv::Captureimage1Click() {}
void Tfrv::LoadDsrFile(const std::string&) {}
void Tfrv::btnFindClick(QObject*) {}

void Tfrv::InitOnFirstIdle(const std::vector<std::string>& params) {
    if (FFirstIdleDone) return;
    FFirstIdleDone = true;
    bool findSwitch = !params.empty() && IsFindSwitch(params.front());
    if (!params.empty() && !findSwitch) FStartDir = params.front();
    if (DirectoryExists(FStartDir) && ::chdir(FStartDir.c_str()) == 0) {
    } else {
        char cwd[4096];
        FStartDir = ::getcwd(cwd, sizeof cwd) ? cwd : HomeFolder();
    }
    ToolBar2->show();
    stpanel->show();
    statusBar()->show();
    SelectTreeFolder(FStartDir);
    connect(PTTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!FClosing) DirTree1Change(true);
    });
    bool converter = PathExists(FProgramDir + "libquorvex.so");
    Action("ConvertDWGDXFDWF1")->setVisible(converter);
    if (findSwitch) btnFindClick(nullptr);
}

void Tfrv::SelectTreeFolder(const std::string& folder) {
    QModelIndex index = FTreeModel->index(QFile::decodeName(
        RemoveTrailingBackslash(folder).empty() ? folder.c_str()
                                                : RemoveTrailingBackslash(folder).c_str()));
    if (!index.isValid()) return;
    PTTree->setCurrentIndex(index);
    PTTree->scrollTo(index);
    DirTree1Change(true);
}

}  // namespace qeldesk
