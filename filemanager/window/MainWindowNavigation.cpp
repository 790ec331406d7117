// Moving between folders besides the tree: back and forward, the hot folders, the folder tabs,
// the drive bar, and the two clipboard path commands.
#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DriveBar.h"
#include "filemanager/window/FolderHistory.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTabs.h"
#include "filemanager/window/HotFolders.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/RecentList.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

// Back and forward.

void Tfrv::ConnectNavigation() {
    // Both menus are brought up to date just before they open, so their marks follow the folder
    // shown at that moment.
    connect(pupfav, &QMenu::aboutToShow, this, &Tfrv::pupfavPopup);
    connect(HotDirectories1, &QMenu::aboutToShow, this, &Tfrv::HotDirectories1Click);
    connect(FFolderTabs, &TFolderTabs::FolderChosen, this, &Tfrv::GoToTargetFolder);
    UpdateHistoryButtons();
}

// FHistory may be null; this and the four back and forward handlers then do nothing.
void Tfrv::RecordFolderChange(const std::string& left, const std::string& shown) {
    if (FHistory) FHistory->Record(left, shown);
}

void Tfrv::UpdateHistoryButtons() {
    UpdateActionStates(arBackList);
    UpdateActionStates(arForwardList);
}

void Tfrv::btnbackClick() {
    if (FHistory) FHistory->Back();
}

void Tfrv::btnforwClick() {
    if (FHistory) FHistory->Forward();
}

void Tfrv::BackClick(QAction* item) {
    if (FHistory) FHistory->Back(item);
}

void Tfrv::FwdClick(QAction* item) {
    if (FHistory) FHistory->Forward(item);
}

// Hot folders.

void Tfrv::hotclick(const std::string& folder) {
    if (PathExists(folder)) {
        GoToTargetFolder(folder);
    } else if (platform::MessageBox(
                   this, "The directory  doesn't exists.\r\nRemove it from Hot List?", "QELdesk",
                   platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES) {
        FHotFolders->Remove(folder);
    }
    RestoreFromTrayIfHidden();
}

QList<QAction*> Tfrv::HotFolderItems() const {
    return FHotFolders->Items();
}

void Tfrv::HotDirectories1Click() {
    FHotFolders->MarkFolder(CurrentFolder());
}

// The current folder is marked first, then the hot list is copied into this menu, and the add
// command goes below a separator.
void Tfrv::pupfavPopup() {
    HotDirectories1Click();
    FHotFolders->CopyInto(pupfav, CurrentFolder());
    pupfav->addSeparator();
    // A separate action that borrows the main action's text and calls the same handler. The menu
    // is its parent and so owns it.
    auto* addCopy = new QAction(Action(MainAction::AddCurrent1)->text(), pupfav);
    addCopy->setObjectName("hot1");
    connect(addCopy, &QAction::triggered, this, &Tfrv::AddCurrent1Click);
    pupfav->addAction(addCopy);
}

void Tfrv::AddCurrent1Click() {
    FHotFolders->AddOrRemove(CurrentFolder());
}

// Folder tabs.

void Tfrv::TabSet1Change(int index) {
    FFolderTabs->Choose(index);
}

// The tab commands and the drive bar work on TargetFolder, whereas the hot folders use
// CurrentFolder; the two shouldn't be swapped.
int32_t Tfrv::FindTabForCurrentFolder() const {
    return FFolderTabs->Find(TargetFolder());
}

void Tfrv::LockClick() {
    FFolderTabs->Lock(TargetFolder());
}

void Tfrv::RenameTab1Click() {
    FFolderTabs->RenameCurrent();
}

void Tfrv::Delete2Click() {
    FFolderTabs->DeleteCurrent();
}

void Tfrv::tabdrpDrop(const std::vector<std::string>& paths) {
    FFolderTabs->AddDropped(paths);
}

// The drive bar.

void Tfrv::MPDrivePanel1ClickButton(const std::string& drive) {
    FDriveBar->Click(drive);
}

void Tfrv::UpdateDriveBar() {
    FDriveBar->ShowFolder(TargetFolder());
}

// The clipboard.

void Tfrv::nameToClipExecute() {
    const std::vector<std::string> names = SelectedNames();
    if (names.empty()) return;
    std::string text;
    if (names.size() == 1) {
        text = CurrentFolder() + names.front();
    } else {
        for (const std::string& name : names) text += CurrentFolder() + name + "\r\n";
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// The reverse of nameToClipExecute for a single path: it goes to the folder and selects the file.
// Empty text, a bare name without a folder and a folder that doesn't exist each end it before
// anything changes.
void Tfrv::ClipToNameExecute() {
    std::string text = QGuiApplication::clipboard()->text().trimmed().toStdString();
    if (text.empty()) return;
    fs::path path(text);
    std::string folder = path.parent_path().native();
    if (folder.empty() || !DirectoryExists(folder)) return;
    SelectTreeFolder(folder);
    // SelectTreeFolder reports no failure, so this comparison is what shows that the move worked.
    // parent_path gives "/p" while CurrentFolder has the form "/p/", hence the added separator.
    if (AddTrailingBackslash(folder) != CurrentFolder()) return;
    std::string name = path.filename().native();
    int32_t index = FileList().IndexOfFile(name);
    if (index < 0) return;
    TFileObject* record = FileList()[index];
    // The flag goes on the record itself, besides the list selection below; in the thumbnail view
    // the grid has to be told as well.
    record->Selected = true;
    SelectFileByName(name);
    if (ThumbViewShown()) FThumbPanel->SelectRecord(record, false);
    ShowFileProperties();
}

}  // namespace qeldesk
