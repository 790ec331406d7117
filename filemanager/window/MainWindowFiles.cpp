// The file commands of the main window: copy, move, delete and rename of the selection and of
// the second panel's selection, folders made, deleted and renamed, files dropped on the file
// panel, the clipboard, history copies and the properties of the selection.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/ArchivePort.h"
#include "filemanager/window/FileCommands.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// Turns the window's commands into file operations: a command settles which pane it acts on,
// builds full paths from that pane's folder and names, lets FFileCommands ask and do the work,
// then brings the panes up to date. Sources and targets travel as two vectors matched by index. A
// drop passes from FileDropEvent through DropFolderAt to DropFileTarget2Drop, which runs later
// from the event loop. Descriptions are purged against FileList(), so the file panel has to be
// refreshed before a purge. ConnectFileCommands must run before the commands, since they use
// FFileCommands without a null check.
std::string NameOfTarget(const std::string& target) {
    return fs::path(target).filename().native();
}

}  // namespace

void Tfrv::ConnectFileCommands() {
    FFileCommands = new TFileCommands(this);
    // The menu is found by the action it holds, not by its title or position. File1Click then runs
    // each time that menu is about to open, so its action states are fresh when the user sees
    // them.
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(Action(MainAction::NewFolder1)))
            connect(top->menu(), &QMenu::aboutToShow, this, &Tfrv::File1Click);
    // Files drop onto the list, the thumbnails, the folder tree and the second panel.
    for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{
             ListView1, FThumbPanel->Grid(), PTTree, PTShellList1}) {
        // Qt delivers drag events of a scroll area to its viewport, so both the drop flag and the
        // filter go there. This is also why the drop methods below compare viewports and not the
        // views themselves.
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(this);
    }
}

// Gives the folder that a drop at this point would go to. The point is in the viewport's own
// coordinates. An empty string means there is no target there, and FileDropEvent then refuses the
// drop.
std::string Tfrv::DropFolderAt(const QObject* viewport, const QPoint& at) const {
    const auto folderOf = [this](const TFileObject* record) {
        // Empty space and ordinary files stand for the folder on show; only a folder row redirects
        // the drop.
        if (!record || !record->IsFolder) return CurrentFolder();
        if (record->Name != "..") return AddTrailingBackslash(CurrentFolder() + record->Name);
        // The trailing slash has to go first, because parent_path of "/data/photos/" is
        // "/data/photos", the same folder. Without the slash the parent is "/data", which gets its
        // slash back below. An empty parent falls back to the root.
        const std::string parent =
            fs::path(RemoveTrailingBackslash(CurrentFolder())).parent_path().native();
        return AddTrailingBackslash(parent.empty() ? "/" : parent);
    };
    if (viewport == ListView1->viewport()) return folderOf(RecordOfItem(ListView1->itemAt(at)));
    if (viewport == FThumbPanel->Grid()->viewport()) return folderOf(FThumbPanel->RecordAt(at));
    if (viewport == PTTree->viewport()) {
        // With cbxDrop checked, the tree takes no drops at all. Otherwise a point beside the nodes
        // gives no folder, unlike in the list, where empty space means the current folder.
        if (PagesDlg && PagesDlg->Checked("cbxDrop")) return {};
        const QModelIndex node = PTTree->indexAt(at);
        return node.isValid() ? AddTrailingBackslash(FTreeModel->PathOf(node)) : std::string();
    }
    if (viewport == PTShellList1->viewport()) return FSecondPanel->DropFolderAt(at);
    return {};
}

// Returns true when the event has been dealt with here, whether the drop was accepted or refused,
// and false for other events, other widgets and data without URLs.
bool Tfrv::FileDropEvent(const QObject* viewport, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    const bool view = std::ranges::any_of(
        std::initializer_list<const QAbstractScrollArea*>{ListView1, FThumbPanel->Grid(), PTTree,
                                                          PTShellList1},
        [viewport](const QAbstractScrollArea* area) {
            return area && area->viewport() == viewport;
        });
    // The cast holds for all three event types let through above, since Qt's drag enter and drag
    // move events derive from QDropEvent. It must stay behind that type test.
    auto* drop = static_cast<QDropEvent*>(event);
    if (!view || !drop->mimeData()->hasUrls()) return false;
    // Entering is always taken, so that the moves over the view are heard.
    if (type == QEvent::DragEnter) {
        drop->acceptProposedAction();
        return true;
    }
    // The target is worked out again for every move, so acceptance changes as the pointer passes
    // from one row to another.
    const std::string folder = DropFolderAt(viewport, drop->position().toPoint());
    std::vector<std::string> files = TFileCommands::LocalFiles(*drop->mimeData());
    // Files dropped where they already are, or a folder onto itself, stay as they are.
    std::erase_if(files, [&](const std::string& f) {
        return SameFolder(FolderOfPath(f), folder) || SameFolder(f, folder);
    });
    // Nothing is left to do when there is no target or when the filter above removed every file.
    // The event is ignored so that the drag source sees a refusal, yet it still counts as handled.
    if (folder.empty() || files.empty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The copy runs once the drag is over: its questions and messages then belong to the
        // window, and the keys go where they went before the drop.
        QTimer::singleShot(
            0, this, [this, files, folder, focus = QPointer<QWidget>(QApplication::focusWidget())] {
                // The lambda works on its own copies, because the locals and the event's mime data
                // may be gone when it runs. The QPointer turns null if the focused widget is
                // destroyed in the meantime, hence the test before setFocus.
                DropFileTarget2Drop(files, folder);
                activateWindow();
                if (focus) focus->setFocus();
            });
    }
    return true;
}

bool Tfrv::IsNetworkFolder(const std::string& folder) {
    return PathDriveType(folder) == DRIVE_REMOTE;
}

// The whole path is repeated under BAK, so folders with the same name from different places do not
// mix: "/mnt/a/docs" and "/mnt/b/docs" get separate backup folders.
std::string Tfrv::BackupFolder(const std::string& folder) {
    return AddTrailingBackslash(DataFolder() + "BAK" + NormalPath(folder));
}

// Tries to apply just the changes first and loads the folder in full only when
// RefreshFolderChanges returns false. The purge comes last because it compares the descriptions
// with FileList(), which must already show what is on disk.
void Tfrv::RefreshFilePanel(bool purge) {
    if (CurrentFolder().empty()) return;
    if (!RefreshFolderChanges(CurrentFolder())) LoadFolder(CurrentFolder());
    if (purge) PurgeMissingEntries(CurrentFolder(), FileList());
}

void Tfrv::RefreshSecondPanel() {
    FSecondPanel->Refresh();
}

// Refreshes only the folder selected in the tree, not the whole tree.
void Tfrv::RefreshTree() {
    std::string folder = CurrentTreeFolder();
    if (!folder.empty()) FTreeModel->RefreshFolder(folder);
}

bool Tfrv::TryOpenArchive() {
    return FArchive && FArchive->TryOpenArchive();
}

// The archive pane is asked first, then the second panel, and the file panel's selection is used
// only if neither applies. The refreshes at the end run even when the user declines the target
// question.
void Tfrv::btnCopyClick() {
    if (FArchive && ArchivePaneActive()) {
        FArchive->CopyEntries(false);
        return;
    }
    if (SecondPanelIsTarget()) {
        CopyRP(false);
        return;
    }
    std::vector<std::string> names = SelectedNames();
    if (!HasSelection() || names.empty()) return;
    const std::string second = FSecondPanel->Folder();
    // The second panel's folder is proposed only while pnrr is visible and has a folder; otherwise
    // the proposal is the current folder. The user can still change it in AskTarget.
    const std::string folder =
        pnrr->isVisibleTo(this) && !second.empty() ? AddTrailingBackslash(second) : CurrentFolder();
    if (FFileCommands->AskTarget("Copy", CurrentFolder(), names, folder)) {
        // Targets are asked for with the same names in the same order as the sources, so
        // targets[i] belongs to names[i]. The folder of the first target stands for the whole
        // batch when descriptions are copied.
        std::vector<std::string> sources, targets = FFileCommands->Targets(CurrentFolder(), names);
        const std::string targetDir = FolderOfPath(targets.front());
        for (const std::string& name : names) sources.push_back(CurrentFolder() + name);
        int32_t result = FFileCommands->CopyEach(sources, targets, false);
        // Descriptions follow only a copy that returned 0, was not aborted and for which they were
        // asked for.
        if (result == 0 && !FFileCommands->AbortByUser() && FFileCommands->WithDescription()) {
            // The new files must be in FileList() before the purge further down, which would
            // otherwise judge the entries against the listing from before the copy.
            RefreshFilePanel(false);
            try {
                std::vector<std::pair<std::string, std::string>> pairs;
                // Copies landing in the current folder add to the descriptions already open for
                // it, so they go through CopyDescriptionsHere. In that case targets that lead to
                // another folder are left out of the pairs.
                const bool here = SameFolder(targetDir, CurrentFolder());
                for (size_t i = 0; i < names.size(); ++i)
                    if (!here || SameFolder(FolderOfPath(targets[i]), CurrentFolder()))
                        pairs.emplace_back(names[i], NameOfTarget(targets[i]));
                if (here)
                    CopyDescriptionsHere(pairs);
                else
                    CopyDescriptionsTo(targetDir, pairs);
            } catch (const std::exception& e) {
                platform::ShowMessage(e.what(), this);
            }
            PurgeMissingEntries(CurrentFolder(), FileList());
        }
    }
    RefreshFilePanel(false);
    SelectFocusedOnly();
    RefreshSecondPanel();
    RefreshTree();
}

// Works in the opposite direction to the buttons' usual path: the second panel's selection is the
// source and the file panel's folder is the proposed target. Without a current row in the second
// panel it returns at once, before any refresh.
void Tfrv::CopyRP(bool move) {
    if (!PTShellList1->currentIndex().isValid()) return;
    std::vector<std::string> names = FSecondPanel->Selection();
    const std::string panel = AddTrailingBackslash(FSecondPanel->Folder());
    if (!names.empty()) {
        if (FFileCommands->AskTarget(move ? "Move" : "Copy", panel, names, CurrentFolder())) {
            std::vector<std::string> sources;
            for (const std::string& name : names) sources.push_back(panel + name);
            FFileCommands->CopyEach(sources, FFileCommands->Targets(panel, names), move);
            RefreshFilePanel(false);
            SelectFocusedOnly();
            UnselectPR();
        }
    }
    RefreshSecondPanel();
}

void Tfrv::UnselectPR() {
    FSecondPanel->SelectFocusedOnly();
}

// Chooses the pane in the same order as btnCopyClick, but copies descriptions before the files
// move and purges the current folder's entries afterwards.
void Tfrv::btnMoveClick() {
    if (FArchive && ArchivePaneActive()) {
        FArchive->CopyEntries(true);
        return;
    }
    if (SecondPanelIsTarget()) {
        CopyRP(true);
        return;
    }
    std::vector<std::string> names = SelectedNames();
    if (!HasSelection() || names.empty()) return;
    const std::string second = FSecondPanel->Folder();
    const std::string proposal =
        pnrr->isVisibleTo(this) && !second.empty() ? AddTrailingBackslash(second) : CurrentFolder();
    FFileCommands->ProposeTargetFolder(proposal);
    if (names.size() == 1 && names.front().find("..") != std::string::npos) return;
    if (!FFileCommands->AskTarget("Move", CurrentFolder(), names, proposal)) return;
    std::vector<std::string> moved;
    for (const std::string& name : names)
        if (name.find("..") == std::string::npos) moved.push_back(name);
    if (moved.empty()) return;
    std::vector<std::string> sources;
    for (const std::string& name : moved) sources.push_back(CurrentFolder() + name);
    // The mask gives each file its target, as for a copy: a moved file never takes the mask
    // itself as its name.
    const std::vector<std::string> targets = FFileCommands->Targets(CurrentFolder(), moved);
    // The targets were built from moved and not from names, so the index still fits after names
    // were dropped. The early return on an empty moved also keeps front() valid.
    const std::string targetDir = FolderOfPath(targets.front());
    // This has to come before the move and the refresh: RefreshFilePanel(true) purges entries
    // whose files are gone, and by then there would be nothing left to copy.
    if (FFileCommands->WithDescription() && !SameFolder(targetDir, CurrentFolder())) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (size_t i = 0; i < moved.size(); ++i)
            if (SameFolder(FolderOfPath(targets[i]), targetDir))
                pairs.emplace_back(moved[i], NameOfTarget(targets[i]));
        try {
            CopyDescriptionsTo(targetDir, pairs);
        } catch (const std::exception& e) {
            platform::ShowMessage(e.what(), this);
        }
    }
    if (!sources.empty()) FFileCommands->CopyEach(sources, targets, true);
    SelectFocusedOnly();
    // The purge is asked for here because the moved files have left the folder.
    RefreshFilePanel(true);
    RefreshSecondPanel();
    RefreshTree();
}

// Settles the pane in the order archive, folder tree, second panel, file list. The tree counts
// only when it is the active pane and visible; deleting there means the selected folder itself.
void Tfrv::tbDeleteClick() {
    if (FArchive && ArchivePaneActive()) {
        FArchive->DeleteEntries();
        return;
    }
    if (FActivePane == 0 && PTTree->isVisibleTo(this)) {
        DeleteFolder1Click();
        RefreshTree();
        return;
    }
    if (SecondPanelIsTarget()) {
        const std::string panel = AddTrailingBackslash(FSecondPanel->Folder());
        std::vector<std::string> sources;
        for (const std::string& name : FSecondPanel->Selection()) sources.push_back(panel + name);
        if (!sources.empty()) {
            FFileCommands->Delete(sources, panel);
            // The file panel is reloaded only if it shows the same folder as the second panel;
            // otherwise its content has not changed.
            if (SameFolder(panel, CurrentFolder())) RefreshFilePanel(true);
        }
        RefreshSecondPanel();
        return;
    }
    if (!HasSelection()) return;
    std::vector<std::string> names;
    for (const std::string& name : SelectedNames())
        if (name.find("..") == std::string::npos) names.push_back(name);
    if (names.empty()) return;
    // Must be worked out before the deletion, while the deleted rows are still in the list to give
    // the position.
    const std::string next = NameAfterDeleted(names);
    auto* backupOption = PagesDlg ? PagesDlg->findChild<QCheckBox*>("cbxNetbk") : nullptr;
    // The detour through a local folder needs both the option and a network folder. A missing
    // options dialog or checkbox counts as off.
    const bool backup =
        backupOption && backupOption->isChecked() && IsNetworkFolder(CurrentFolder());
    if (!backup) {
        std::vector<std::string> sources;
        for (const std::string& name : names) sources.push_back(CurrentFolder() + name);
        FFileCommands->Delete(sources, CurrentFolder());
    } else {
        std::string question = names.size() == 1 ? "Are you sure to delete " + names.front() + " ?"
                                                 : "Are you sure to delete " +
                                                       std::to_string(names.size()) + " files?";
        // The question is asked before DeleteByWayOf, so any answer but Yes leaves the files, the
        // selection and the panels untouched.
        if (platform::MessageDlg(question, platform::mtConfirmation,
                                 {platform::mbYes, platform::mbNo}, this) != platform::mrYes)
            return;
        // The files leave the network drive for a local folder, and go to the trash from there.
        FFileCommands->DeleteByWayOf(CurrentFolder(), names, BackupFolder(CurrentFolder()));
    }
    SelectFocusedOnly();
    // Pairs an update with the message to show if it throws.
    struct Step {
        const char* Problem;
        std::function<void()> Run;
    };
    // Each step has its own try, so a failure in one, such as a panel whose folder has vanished,
    // does not keep the later ones from running. The order matters for the first two: the purge
    // reads the list that the refresh has just renewed.
    for (const Step& step :
         {Step{"Problem with updating directory", [this] { RefreshFilePanel(false); }},
          Step{"Problem with Sincronization of directory",
               [this] { PurgeMissingEntries(CurrentFolder(), FileList()); }},
          Step{"Problem with refreshing of Right Panel", [this] { RefreshSecondPanel(); }},
          Step{"Problem with refreshing of the Rtee", [this] { RefreshTree(); }}}) {
        try {
            step.Run();
        } catch (const std::exception&) {
            platform::ShowMessage(step.Problem, this);
        }
    }
    // The row after the deleted ones takes the focus, or the one before them at the end; a
    // deletion declined leaves the focus where it was.
    if (FileList().IndexOfFile(names.front()) < 0) FocusFile(next);
}

// Looks for the nearest surviving row, first below the last deleted one and then above it. With
// rows a, b, c, d, deleting b and c gives d; deleting c and d finds nothing below, passes over c
// and gives b. The result is empty if no deleted name is in the list or no row survives.
std::string Tfrv::NameAfterDeleted(const std::vector<std::string>& deleted) const {
    // A row without a record counts as gone, so the two searches below can read r->Name without a
    // null check of their own.
    auto gone = [&deleted](const TFileObject* record) {
        return !record || std::find(deleted.begin(), deleted.end(), record->Name) != deleted.end();
    };
    const int count = ListView1->topLevelItemCount();
    int last = -1;
    for (int i = 0; i < count; ++i)
        if (const TFileObject* r = RecordOfItem(ListView1->topLevelItem(i)); r && gone(r)) last = i;
    if (last < 0) return {};
    for (int i = last + 1; i < count; ++i)
        if (const TFileObject* r = RecordOfItem(ListView1->topLevelItem(i)); !gone(r))
            return r->Name;
    for (int i = last - 1; i >= 0; --i)
        if (const TFileObject* r = RecordOfItem(ListView1->topLevelItem(i)); !gone(r))
            return r->Name;
    return {};
}

// Asks for the new names once, then renames file by file; a name that is skipped, declined or
// fails does not stop the rest.
void Tfrv::btnRenameClick() {
    std::vector<std::string> names = SelectedNames();
    if (!HasSelection() || names.empty()) return;
    // A single file in use is refused before any dialog for the new name appears. For several
    // files this check is not made.
    if (names.size() == 1) {
        const std::string path = CurrentFolder() + names.front();
        if (IsFileInUse(path)) {
            platform::MessageDlg("Cannot rename " + path +
                                     ".\r\nThis file in use by another program.\r\nYou must "
                                     "close the file before proceed.",
                                 platform::mtWarning, {platform::mbOK}, this);
            return;
        }
    }
    if (!FFileCommands->AskNewNames(CurrentFolder(), names)) return;
    bool renamed = false;
    const TFileObject* focused = RecordOfItem(ListView1->currentItem());
    // The focused name is kept as text because the refresh below may replace the records. Without
    // a current row the first selected name takes its place.
    std::string focusName = focused ? focused->Name : names.front();
    for (const std::string& name : names) {
        if (name.find("..") != std::string::npos) continue;
        std::string newName = FFileCommands->NewName(name);
        // An empty or unchanged name means there is nothing to do, and a slash would turn the
        // rename into a move to another folder.
        if (newName.empty() || newName == name || newName.find('/') != std::string::npos) continue;
        const std::string from = CurrentFolder() + name, to = CurrentFolder() + newName;
        std::error_code ec;
        // The symlink test catches a link whose target is missing, which may not count as an
        // existing path. The equivalence test avoids a needless question when both names lead to
        // the same file, as with "a.txt" and "A.txt" on a file system that ignores case.
        if ((PathExists(to) || fs::is_symlink(to, ec)) && !fs::equivalent(from, to, ec) &&
            platform::MessageDlg("Whould you like to replace the existing file " + to,
                                 platform::mtWarning, {platform::mbYes, platform::mbNo},
                                 this) != platform::mrYes)
            continue;
        if (!FFileCommands->Rename(from, to)) continue;
        if (name == focusName) focusName = newName;
        if (FFileCommands->WithDescription()) {
            RenameDescription(name, newName);
            renamed = true;
        }
    }
    if (renamed) {
        // One flush serves all renamed entries. A failure is shown, and the panels are still
        // refreshed, since the files already have their new names.
        try {
            FlushDescriptions();
        } catch (const std::exception& e) {
            platform::ShowMessage(e.what(), this);
        }
    }
    RefreshFilePanel(false);
    // Runs after the refresh, so that FileList() holds the new names and the renamed entries find
    // their files.
    PurgeMissingEntries(CurrentFolder(), FileList());
    // The file keeps the focus under its new name.
    FocusFile(focusName);
    SelectFocusedOnly();
    RefreshSecondPanel();
    RefreshTree();
}

// Cancelling or leaving the name empty ends the command without a refresh. Since
// create_directories is used, "a/b" makes both levels, and a folder that already exists is not
// reported as an error.
void Tfrv::NewSubfolder() {
    std::string name;
    if (!platform::InputQuery("QEL", "New sub directory", name, this) || name.empty()) return;
    std::error_code ec;
    fs::create_directories(CurrentFolder() + name, ec);
    if (ec)
        platform::ShowMessage(
            "Cannot make the folder " + CurrentFolder() + name + ": " + ec.message() + ".", this);
    RefreshFilePanel(true);
    RefreshSecondPanel();
    RefreshTree();
}

void Tfrv::NewFolder1Click() {
    if (SecondPanelIsTarget()) {
        // The second panel has its own way of making a folder, reached through its F7 key
        // handling.
        PTShellList1KeyUp(Qt::Key_F7, Qt::NoModifier);
        return;
    }
    std::string parent = CurrentTreeFolder();
    if (parent.empty()) return;
    std::string base = AddTrailingBackslash(parent) + "New Folder";
    std::string path = base;
    // Stops at the first free name: if "New Folder" and "New Folder (2)" exist, n reaches 3 and
    // "New Folder (3)" is used.
    for (int n = 2; PathExists(path); ++n) path = base + " (" + std::to_string(n) + ")";
    std::error_code ec;
    fs::create_directory(path, ec);
    if (ec) {
        platform::ShowMessage("Cannot make the folder " + path + ": " + ec.message() + ".", this);
        return;
    }
    // The model has to read the parent again before it can give an index for the new folder. If it
    // finds one, the node opens for editing, so the user can replace the proposed name at once.
    FTreeModel->RefreshFolder(parent);
    QModelIndex made = FTreeModel->IndexOfPath(path);
    if (made.isValid()) {
        PTTree->scrollTo(made);
        PTTree->edit(made);
    }
    RefreshFilePanel(false);
}

// Deletes the folder selected in the tree; the root and an empty selection are turned away. A
// backup folder is passed only under the same option and network test as for files, and an empty
// one means no backup.
void Tfrv::DeleteFolder1Click() {
    const std::string folder = CurrentTreeFolder();
    if (folder.empty() || folder == "/") return;
    auto* backupOption = PagesDlg ? PagesDlg->findChild<QCheckBox*>("cbxNetbk") : nullptr;
    const bool backup = backupOption && backupOption->isChecked() && IsNetworkFolder(folder);
    FFileCommands->DeleteFolder(folder, backup ? BackupFolder(folder) : std::string());
    // The disk decides whether the deletion took place, so a declined or failed one leaves the
    // selection alone. After deleting "/data/old" the tree reads "/data" again and selects it,
    // because the old node no longer has a folder behind it.
    if (!DirectoryExists(folder)) {
        std::string parent = fs::path(folder).parent_path().native();
        FTreeModel->RefreshFolder(parent.empty() ? "/" : parent);
        SelectTreeFolder(parent.empty() ? "/" : parent);
    }
}

// Only opens the node's editor; the rename itself follows when the edit is committed to the model.
void Tfrv::RenameFolder1Click() {
    QModelIndex node = PTTree->currentIndex();
    if (!node.isValid()) return;
    PTTree->setFocus();
    PTTree->edit(node);
}

void Tfrv::File1Click() {
    UpdateActionStates(arTreeFolder);
}

// An empty folder means the current one, which is why the parameter is taken by value. The false
// passed to BringFilesInto asks for a copy, where EditPaste1Execute passes the cut flag. If it
// returns false, no panel is refreshed.
void Tfrv::DropFileTarget2Drop(const std::vector<std::string>& files, std::string folder) {
    if (folder.empty()) folder = CurrentFolder();
    if (folder.empty() || !FFileCommands->BringFilesInto(folder, files, false)) return;
    RefreshFilePanel(false);
    RefreshSecondPanel();
    RefreshTree();
}

// The second panel comes first, then the command line if it has the focus, then the file list. An
// empty selection leaves the clipboard as it was.
void Tfrv::EditCopy1Execute() {
    if (SecondPanelIsTarget()) {
        const std::string panel = AddTrailingBackslash(FSecondPanel->Folder());
        std::vector<std::string> files;
        for (const std::string& name : FSecondPanel->Selection()) files.push_back(panel + name);
        if (!files.empty()) TFileCommands::PutFilesOnClipboard(files, false);
        return;
    }
    if (cbxCmnds->lineEdit() && cbxCmnds->lineEdit()->hasFocus()) {
        cbxCmnds->lineEdit()->copy();
        return;
    }
    if (!HasSelection()) return;
    std::vector<std::string> files = PrepareDragFiles();
    if (!files.empty()) TFileCommands::PutFilesOnClipboard(files, false);
}

void Tfrv::EditCut1Execute() {
    // Cut marks the files for moving; the paste moves them. Nothing is deleted before the files
    // have arrived.
    if (SecondPanelIsTarget()) {
        const std::string panel = AddTrailingBackslash(FSecondPanel->Folder());
        std::vector<std::string> files;
        for (const std::string& name : FSecondPanel->Selection()) files.push_back(panel + name);
        if (!files.empty()) TFileCommands::PutFilesOnClipboard(files, true);
        RefreshSecondPanel();
        return;
    }
    // With the focus in the command line, cut means its text and not the selected files.
    if (cbxCmnds->lineEdit() && cbxCmnds->lineEdit()->hasFocus()) {
        cbxCmnds->lineEdit()->cut();
        return;
    }
    if (!HasSelection()) return;
    std::vector<std::string> files = PrepareDragFiles();
    if (!files.empty()) TFileCommands::PutFilesOnClipboard(files, true);
}

// Text goes to the command line while that has the focus; otherwise the clipboard must hold files,
// and cut reports whether they were marked for moving.
void Tfrv::EditPaste1Execute() {
    if (cbxCmnds->lineEdit() && cbxCmnds->lineEdit()->hasFocus()) {
        cbxCmnds->lineEdit()->paste();
        return;
    }
    std::vector<std::string> files;
    bool cut = false;
    if (!TFileCommands::ClipboardFiles(files, cut)) return;
    const std::string folder =
        SecondPanelIsTarget() ? AddTrailingBackslash(FSecondPanel->Folder()) : CurrentFolder();
    if (folder.empty()) return;
    // The clipboard is cleared only after a successful move. After a copy it stays, so the same
    // files can be pasted again elsewhere.
    bool done = FFileCommands->BringFilesInto(folder, files, cut);
    // Moved files are no longer where the clipboard says.
    if (done && cut) QApplication::clipboard()->clear();
    if (SecondPanelIsTarget()) {
        RefreshSecondPanel();
        // A paste into the second panel touches the file panel only if both show the same folder.
        if (SameFolder(folder, CurrentFolder())) RefreshFilePanel(true);
        return;
    }
    RefreshFilePanel(true);
    RefreshTree();
}

// Copies the selected files under history names, passing over folders.
void Tfrv::KeepSelectedinHistory1Click() {
    const std::vector<TFileObject*> selected = SelectedRecords();
    if (!HasSelection() || selected.empty()) return;
    std::vector<std::string> sources, targets;
    for (const TFileObject* record : selected) {
        const std::string& name = record->Name;
        if (name.find("..") != std::string::npos || record->IsFolder) continue;
        const std::string path = CurrentFolder() + name;
        std::string target;
        // A file whose history name cannot be worked out is reported and skipped. Both vectors
        // grow only after this block, so they stay matched by index for CopyEach.
        try {
            std::error_code ec;
            fs::create_directories(CurrentFolder() + "History", ec);
            target = NextHistoryFileName(path);
        } catch (const std::exception& e) {
            platform::ShowMessage(e.what(), this);
            continue;
        }
        sources.push_back(path);
        targets.push_back(target);
    }
    if (sources.empty()) return;
    FFileCommands->CopyEach(sources, targets, false);
    RefreshFilePanel(false);
}

// Asks the desktop's file manager over D-Bus to show its properties window for these paths. True
// means that it replied without an error; the caller reports false to the user.
bool Tfrv::ShowItemProperties(const std::vector<std::string>& paths) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = "org.freedesktop.FileManager1";
    // The order guards each use: without a connection there is no bus interface to ask. A name
    // nobody has registered ends the attempt here, before any call is sent.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(service).value())
        return false;
    QStringList uris;
    // An encoded URL holds only ASCII, so reading it as Latin-1 loses nothing, even for file names
    // with other characters.
    for (const std::string& path : paths) uris << QString::fromLatin1(FileUrl(path).toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1",
                                                       service, "ShowItemProperties");
    // The service's method takes the list of URIs and then a startup ID, in that order.
    call << uris << QString();
    // Blocks the window until the answer comes, for at most 5000 milliseconds; a timeout arrives
    // as an error message and so gives false.
    QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void Tfrv::Property1Click() {
    if (!HasSelection()) return;
    std::vector<std::string> paths;
    for (const std::string& name : SelectedNames())
        paths.push_back(NormalPath(CurrentFolder() + name));
    if (paths.empty()) return;
    if (!ShowItemProperties(paths))
        platform::ShowMessage(
            "No file manager of the desktop answers, so the properties cannot be shown.", this);
}

}  // namespace qeldesk
