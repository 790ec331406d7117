/*
 * Shows one folder's entries in a QListView over a QFileSystemModel. The list's root index is the
 * only record of the current folder: Folder reads it, and Refresh and GoUp work out a path from it
 * and go through SetFolder, which sets model, list and path box together. Until the first
 * SetFolder that index is invalid, so Folder returns an empty path and Refresh, GoUp and
 * MakeNewFolder do nothing.
 */
#include "filemanager/window/SecondPanel.h"

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLayout>
#include <QListView>
#include <QSignalBlocker>
#include <QToolBar>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/FileIcons.h"
#include "filemanager/window/QtText.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// The second panel's icons: those of the file list. One for the program: the panel's model
// may still ask for icons from its own thread while the window goes.
class TPanelIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override {
        return type == Folder || type == Drive ? FolderIcon() : PlainFileIcon();
    }
    QIcon icon(const QFileInfo& info) const override {
        // isDir follows symbolic links, so a link to a folder gets the folder icon.
        if (info.isDir()) return FolderIcon();
        const std::string path = QFile::encodeName(info.absoluteFilePath()).toStdString();
        return FileIconFor(path, GetPathFileKind(path, false));
    }
};

TPanelIcons& PanelIcons() {
    static TPanelIcons icons;
    return icons;
}

}  // namespace

void ShowFolderInBox(QComboBox* box, const std::string& folder) {
    // Refilling the box would otherwise signal changes as if the user had picked a folder.
    QSignalBlocker quiet(box);
    box->clear();
    // "/a/b" gives "/a/b", "/a" and "/"; the root has no relative part and ends the loop, since
    // its parent is itself. The path should come without a trailing "/", because "/a/" would give
    // "/a" as a second entry.
    for (fs::path p(folder);; p = p.parent_path()) {
        box->addItem(QFile::decodeName(p.c_str()));
        if (!p.has_relative_path()) break;
    }
    box->setCurrentIndex(0);
}

TSecondPanel::TSecondPanel(QToolBar* bar, QWidget* panel, QObject* parent) : QObject(parent) {
    FPathBox = new QComboBox(bar);
    FPathBox->setObjectName("PTShellCombo2");
    FPathBox->setEditable(true);
    FPathBox->setMaxVisibleItems(24);
    // Text typed and entered is not added, so the list keeps only the folder and those above it.
    FPathBox->setInsertPolicy(QComboBox::NoInsert);
    FPathBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FPathBox->setMinimumContentsLength(12);
    FPathBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(FPathBox);
    FModel = new QFileSystemModel(this);
    // Creating a folder and editing its name in the list, as MakeNewFolder does, need a writable
    // model.
    FModel->setReadOnly(false);
    // The same icons as the file list, theme or not.
    FModel->setIconProvider(&PanelIcons());
    FList = new QListView(panel);
    FList->setObjectName("PTShellList1");
    FList->setModel(FModel);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A press on selected files keeps them selected for the drag; the window starts the drag.
    FList->setDragEnabled(true);
    FList->setDragDropMode(QAbstractItemView::DragOnly);
    // The panel must already have a layout here.
    panel->layout()->addWidget(FList);
}

std::string TSecondPanel::Folder() const {
    QModelIndex root = FList->rootIndex();
    QString folder = root.isValid() ? FModel->filePath(root) : QString();
    return QFile::encodeName(folder).toStdString();
}

void TSecondPanel::SetFolder(const std::string& folder) {
    if (folder.empty()) return;
    const std::string shown = NormalPath(folder);
    // setRootPath returns the folder's index; the list needs it as its root, or it would go on
    // showing the old folder.
    FList->setRootIndex(FModel->setRootPath(QFile::decodeName(shown.c_str())));
    ShowFolderInBox(FPathBox, shown);
}

void TSecondPanel::Refresh() {
    // The model follows the disk by itself; a new root path makes it read the folder again.
    if (FList->rootIndex().isValid()) SetFolder(Folder());
}

void TSecondPanel::GoUp() {
    QModelIndex root = FList->rootIndex();
    if (!root.isValid() || FModel->filePath(root) == "/") return;
    SetFolder(QFile::encodeName(QFileInfo(FModel->filePath(root)).absolutePath()).toStdString());
}

void TSecondPanel::SetViewStyle(int32_t style) {
    bool icons = style == 0 || style == 1;
    // Styles 0 and 1 are icon mode, flowing left to right and wrapping; 2 flows the same way in
    // list mode; 3 is one unwrapped column from top to bottom. Only 0 has 32-pixel icons.
    FList->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    FList->setFlow(style == 2 || icons ? QListView::LeftToRight : QListView::TopToBottom);
    FList->setWrapping(style != 3);
    FList->setIconSize(style == 0 ? QSize(32, 32) : QSize(16, 16));
    FList->setResizeMode(QListView::Adjust);
    FViewStyle = style;
}

std::vector<std::string> TSecondPanel::Selection() const {
    std::vector<std::string> names;
    // The model has further columns besides the name; taking column 0 alone names an entry once.
    for (const QModelIndex& index : FList->selectionModel()->selectedIndexes())
        if (index.column() == 0) names.push_back(S(FModel->fileName(index)));
    return names;
}

void TSecondPanel::SelectFocusedOnly() {
    // The current index is separate from the selection and survives clearing it; without one,
    // nothing stays selected.
    QModelIndex focus = FList->currentIndex();
    FList->selectionModel()->clearSelection();
    if (focus.isValid()) {
        FList->selectionModel()->select(focus, QItemSelectionModel::Select);
        FList->scrollTo(focus);
    }
}

std::string TSecondPanel::DropFolderAt(const QPoint& at) const {
    const QModelIndex entry = FList->indexAt(at);
    if (entry.isValid() && FModel->isDir(entry))
        return AddTrailingBackslash(S(FModel->filePath(entry)));
    return AddTrailingBackslash(Folder());
}

void TSecondPanel::MakeNewFolder() {
    QModelIndex parent = FList->rootIndex();
    if (!parent.isValid()) return;
    QString name = "New Folder";
    // Files count as well as folders: when "New Folder" and "New Folder (2)" exist, n reaches 3
    // and "New Folder (3)" is tried.
    for (int n = 2; QDir(FModel->filePath(parent)).exists(name); ++n)
        name = QString("New Folder (%1)").arg(n);
    QModelIndex created = FModel->mkdir(parent, name);
    if (!created.isValid()) {
        // Read at once, before the calls below can change it; 0 leaves the cause out of the
        // message.
        int error = errno;
        std::string folder = QFile::encodeName(FModel->filePath(parent)).toStdString();
        platform::ShowMessage("A new folder cannot be made in " + folder +
                                  (error ? ": " + std::string(std::strerror(error)) : "") + ".",
                              FList->window());
        return;
    }
    FList->edit(created);
}

}  // namespace qeldesk

#include "moc_SecondPanel.cpp"
