// A folder chosen in the tree: what is left behind (thumbnails, the cache folder, the previous
// folder's descriptions), the drive bar and the tabs that follow the choice, and the listing.
#include <QComboBox>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>
#include <filesystem>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTabs.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

// Runs when a folder is chosen in the tree, and again for Refresh, which passes fromTree as false
// so that the same path is listed anew instead of stopping at the comparison with FLastTreePath.
// What belongs to the folder being left is saved or cleared first; then the panel, path box, drive
// bar and tabs are moved over, and ListFolder reads the new contents.
void Tfrv::DirTree1Change(bool fromTree) {
    StopThumbnailing();
    FThumbStore->Save();
    ClearBottomPanels();
    std::string folder = CurrentTreeFolder();
    if (folder.empty()) return;
    std::string path = AddTrailingBackslash(folder);
    if (fromTree && path == FLastTreePath) return;
    FLastTreePath = path;
    FRefreshSuppressed = true;
    if (!DirectoryExists(path)) return;  // refreshes stay off until a folder is shown
    FListingComplete = false;
    FThumbPanel->SetCount(0);
    for (QLabel* panel : StatusBar1) panel->clear();
    FThumbStore->Save();
    // CurrentFolder still answers with the folder being left here, so this has to come before
    // SetFolder.
    RecordFolderChange(CurrentFolder(), path);
    FFolderPanel->SetFolder(path);
    ShowFolderInPathBox(folder);
    UpdateDriveBar();
    SelectTabForFolder();
    // The folder left behind keeps its descriptions, unless it lies on a disc.
    if (!FDescribedDir.empty() && PathDriveType(FDescribedDir) != DRIVE_CDROM) {
        // This must run before ListFolder, which points FDescribedDir at the new folder. A failed
        // write is swallowed so that it can't stop the change of folder.
        try {
            FlushDescriptions();
        } catch (const std::exception&) {
        }
    }
    FFolderPanel->SetFocused(nullptr);
    SetupFieldGrid();
    ListFolder(CurrentFolder());
    Panel3->setText(QString::fromStdString(GetFolderAnnotation()));
    FRefreshSuppressed = false;
    if (FReturnToFront) {
        FReturnToFront = false;
        raise();
        activateWindow();
    }
}

namespace {

// The path typed into a folder box: "~" is the home folder, a relative path starts at base.
std::string TypedPath(std::string typed, const std::string& base) {
    // With the home folder /home/u, "~/docs" leaves the rest "/docs" and becomes /home/u/docs. The
    // trailing separator of the home folder is removed first so that it isn't doubled. A name such
    // as "~x" is not expanded and counts as a relative path.
    if (typed == "~" || typed.rfind("~/", 0) == 0) {
        std::string rest = typed.substr(1);
        typed = RemoveTrailingBackslash(HomeFolder());
        typed += rest;
    }
    fs::path path = fs::path(typed).is_absolute() ? fs::path(typed) : fs::path(base) / typed;
    return NormalPath(path.native());
}

}  // namespace

void Tfrv::ShowFolderInPathBox(const std::string& folder) {
    ShowFolderInBox(PTShellCombo1, folder);
}

// Enter in the main path box. An empty box just gets the listed folder back. The test is
// PathExists and not DirectoryExists, so the path of a file is handed to GoToPath as well.
void Tfrv::PTShellCombo1Accept() {
    std::string typed = PTShellCombo1->currentText().trimmed().toStdString();
    std::string shown = RemoveTrailingBackslash(CurrentFolder());
    if (typed.empty()) {
        ShowFolderInPathBox(shown);
        return;
    }
    std::string wanted = TypedPath(typed, CurrentFolder());
    if (PathExists(wanted)) {
        GoToPath(wanted);
    } else {
        platform::ShowMessage("The folder " + wanted + " does not exist.", this);
    }
    // The box shows the folder listed, whatever was typed.
    ShowFolderInPathBox(RemoveTrailingBackslash(CurrentFolder()));
}

// Enter in the second panel's box. A relative path starts at that panel's own folder, or at the
// home folder while the panel has none: "docs" typed with /a/b shown means /a/b/docs. Unlike the
// main box, this one accepts folders alone.
void Tfrv::PTShellCombo2Accept() {
    const std::string panel = FSecondPanel->Folder();
    std::string typed = PTShellCombo2->currentText().trimmed().toStdString();
    if (!typed.empty()) {
        std::string wanted =
            TypedPath(typed, AddTrailingBackslash(panel.empty() ? HomeFolder() : panel));
        if (DirectoryExists(wanted))
            FSecondPanel->SetFolder(wanted);
        else
            platform::ShowMessage("The folder " + wanted + " does not exist.", this);
    }
    ShowFolderInBox(PTShellCombo2, FSecondPanel->Folder());
}

void Tfrv::PTShellCombo2Select(int index) {
    // The item's text is turned back into the file system's own encoding of names before the disk
    // is asked about it.
    std::string folder = QFile::encodeName(PTShellCombo2->itemText(index)).toStdString();
    if (DirectoryExists(folder)) FSecondPanel->SetFolder(folder);
}

void Tfrv::PTShellCombo1Select(int index) {
    std::string folder = QFile::encodeName(PTShellCombo1->itemText(index)).toStdString();
    if (DirectoryExists(folder)) SelectTreeFolder(folder);
    ShowFolderInPathBox(RemoveTrailingBackslash(CurrentFolder()));
}

// isVisibleTo asks whether the panel would be seen if the window were shown, so hiding the window
// itself doesn't change which panel is the target.
bool Tfrv::SecondPanelIsTarget() const {
    return FActivePane == 4 && pnrr->isVisibleTo(this);
}

// The folder that the tabs follow: the second panel's while it is the target, otherwise the listed
// one. A second panel without a folder gives an empty string, with no separator added.
std::string Tfrv::TargetFolder() const {
    if (!SecondPanelIsTarget()) return CurrentFolder();
    const std::string folder = FSecondPanel->Folder();
    return folder.empty() ? folder : AddTrailingBackslash(folder);
}

void Tfrv::GoToTargetFolder(const std::string& folder) {
    if (SecondPanelIsTarget())
        FSecondPanel->SetFolder(folder);
    else
        SelectTreeFolder(folder);
}

void Tfrv::SelectTabForFolder() {
    FFolderTabs->ShowFolder(TargetFolder());
}

}  // namespace qeldesk
