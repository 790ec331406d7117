/*
 * Serves a tree of folders to Qt views and reads each folder's sub-folders when they are first
 * needed. Nodes own their children, and a model index carries a pointer to its node, so nodes must
 * keep their address while shown. Fetch reads a folder for the first time, for a view or for
 * IndexOfPath, and puts it under watch. Later changes arrive at FolderChanged, which finds the
 * read nodes of that path and has Refresh bring their rows up to date. One folder can have several
 * nodes, for example below Home and below the root folder.
 */
#include "filemanager/window/FolderTree.h"

#include <fcntl.h>
#include <stdio.h>
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QStyle>
#include <algorithm>
#include <filesystem>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/QtText.h"

namespace qeldesk {

namespace {

// True for the folder itself and for what lies below it. "/home/ann" holds "/home/ann/x" but not
// "/home/anna", whose character at 9 is "a" and not "/". The root is handled apart because its
// path already ends in the slash.
bool Holds(const std::string& folder, const std::string& path) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

// The names of a folder's sub-folders, hidden ones too, in the order of the user's language.
// Names stay the bytes the file system gave.
std::vector<std::string> SubFolderNames(const std::string& path) {
    std::vector<std::pair<QString, std::string>> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(
        path, std::filesystem::directory_options::skip_permission_denied, ec);
    // Errors go to ec instead of being thrown: a folder that cannot be read gives an empty list,
    // and a failure midway keeps the names found so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        // Follows symbolic links, so a link to a folder is listed and a broken one is left out.
        if (!it->is_directory(kind)) continue;
        std::string name = it->path().filename().native();
        found.emplace_back(Q(name), std::move(name));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names the collator finds equal, such as "Music" and "music", are ordered by their bytes.
    // Refresh needs the same names to come in the same order each time.
    std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
        int order = collator.compare(a.first, b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

}  // namespace

std::vector<TTreePlace> DefaultTreePlaces() {
    QStyle* style = QApplication::style();
    std::vector<TTreePlace> places;
    std::string home = NormalPath(HomeFolder());
    places.push_back({"Home", home, style->standardIcon(QStyle::SP_DirHomeIcon)});
    struct Usual {
        QStandardPaths::StandardLocation Location;
        const char* Caption;
    };
    for (const Usual& u : {Usual{QStandardPaths::DesktopLocation, "Desktop"},
                           Usual{QStandardPaths::DocumentsLocation, "Documents"},
                           Usual{QStandardPaths::DownloadLocation, "Downloads"}}) {
        std::string path = NormalPath(S(QStandardPaths::writableLocation(u.Location)));
        if (path.empty() || path == home || !DirectoryExists(path)) continue;
        places.push_back({u.Caption, path, style->standardIcon(QStyle::SP_DirIcon)});
    }
    for (const std::string& mount : SystemVolumeMountPoints()) {
        if (!DirectoryExists(mount)) continue;
        // "/media/usb" has its last slash at 6 and is shown as "usb".
        QString caption = Q(mount.substr(mount.rfind('/') + 1));
        places.push_back({caption, mount, style->standardIcon(QStyle::SP_DriveHDIcon)});
    }
    places.push_back({"File System", "/", style->standardIcon(QStyle::SP_DriveHDIcon)});
    return places;
}

// An entry of the tree. Children are held by pointer, so a node stays where it is when the vector
// grows or shifts, which the pointers inside model indexes rely on. Row repeats the node's
// position in its parent's Children and must be renewed after each change there.
struct TFolderTreeModel::TNode {
    QString Caption;
    std::string Name;  // the folder's own name; empty for a place
    std::string Path;
    QIcon Icon;  // a place's own; folders take the model's
    TNode* Parent = nullptr;
    int Row = 0;
    bool Fetched = false;
    std::vector<std::unique_ptr<TNode>> Children;

    // at may be anything from 0 to the number of children; the siblings behind it move down, hence
    // the renumbering.
    TNode* Add(std::unique_ptr<TNode> child, size_t at) {
        child->Parent = this;
        TNode* added = child.get();
        Children.insert(Children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
        Renumber();
        return added;
    }
    void Renumber() {
        for (size_t i = 0; i < Children.size(); ++i) Children[i]->Row = static_cast<int>(i);
    }
};

// base must already end in "/": "/home/" and "ann" give "/home/ann". Row stays 0 until the caller
// has put the node in place and renumbered.
std::unique_ptr<TFolderTreeModel::TNode> TFolderTreeModel::MakeFolderNode(TNode* parent,
                                                                          const std::string& base,
                                                                          const std::string& name) {
    auto child = std::make_unique<TNode>();
    child->Caption = Q(name);
    child->Name = name;
    child->Path = base + name;
    child->Parent = parent;
    return child;
}

TFolderTreeModel::TFolderTreeModel(std::vector<TTreePlace> places, QObject* parent)
    : QAbstractItemModel(parent), FRoot(std::make_unique<TNode>()) {
    FFolderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
    // The hidden root stands for no folder; marked as read, it is never fetched from disk.
    FRoot->Fetched = true;
    for (TTreePlace& place : places) {
        auto node = std::make_unique<TNode>();
        node->Caption = std::move(place.Caption);
        node->Path = NormalPath(std::move(place.Path));
        node->Icon = std::move(place.Icon);
        FRoot->Add(std::move(node), FRoot->Children.size());
    }
    FWatcher = new QFileSystemWatcher(this);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this,
            &TFolderTreeModel::FolderChanged);
}

// Defined here because the unique_ptr needs the complete TNode to delete it, and the header only
// declares that type.
TFolderTreeModel::~TFolderTreeModel() = default;

// An invalid index means the hidden root, as Qt has it for the top level; IndexOfNode does the
// reverse.
TFolderTreeModel::TNode* TFolderTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TFolderTreeModel::IndexOfNode(const TNode* node) const {
    if (!node || node == FRoot.get()) return {};
    // Uses the stored Row, so an index made before Renumber would point at the wrong row.
    return createIndex(node->Row, 0, const_cast<TNode*>(node));
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    TNode* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->Children.size())) return {};
    return createIndex(row, 0, node->Children[static_cast<size_t>(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return IndexOfNode(NodeOf(child)->Parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only the first column has children.
    if (parent.column() > 0) return 0;
    return static_cast<int>(NodeOf(parent)->Children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TNode* node = NodeOf(index);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return node->Caption;
        case Qt::DecorationRole:
            return node->Icon.isNull() ? FFolderIcon : node->Icon;
        case Qt::ToolTipRole:
            return Q(node->Path);
        default:
            return {};
    }
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    if (index.isValid() && !NodeOf(index)->Name.empty()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    TNode* node = NodeOf(index);
    std::string name = S(value.toString());
    // Places have no Name and are refused here as in flags. A "/" in the new name would move the
    // folder elsewhere instead of renaming it.
    if (node->Name.empty() || name.empty() || name == node->Name || name == "." || name == ".." ||
        name.find('/') != std::string::npos)
        return false;
    std::string parent = node->Parent->Path;
    std::string target = (parent == "/" ? "/" : parent + "/") + name;
    // RENAME_NOREPLACE makes the system refuse an existing target in the same step, leaving no gap
    // between a check and the rename.
    if (::renameat2(AT_FDCWD, node->Path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
        return false;
    // The refresh removes the row of the old name and deletes its node, so node and index must not
    // be used after it. The new name comes in as a fresh, unread entry.
    RefreshFolder(parent);
    return true;
}

void TFolderTreeModel::RefreshFolder(const std::string& path) {
    FolderChanged(Q(path));
}

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    // A folder not read yet may hold folders: it shows as one that can be opened.
    const TNode* node = NodeOf(parent);
    return !node->Fetched || !node->Children.empty();
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    return !NodeOf(parent)->Fetched;
}

void TFolderTreeModel::fetchMore(const QModelIndex& parent) {
    Fetch(NodeOf(parent));
}

void TFolderTreeModel::Fetch(TNode* node) {
    if (node->Fetched) return;
    // Set even when reading fails or finds nothing, so views stop asking; later changes come
    // through Refresh.
    node->Fetched = true;
    std::vector<std::string> names = SubFolderNames(node->Path);
    FWatcher->addPath(Q(node->Path));
    if (names.empty()) {
        // The open mark goes away.
        QModelIndex at = IndexOfNode(node);
        emit dataChanged(at, at);
        return;
    }
    beginInsertRows(IndexOfNode(node), 0, static_cast<int>(names.size()) - 1);
    std::string base = node->Path == "/" ? "/" : node->Path + "/";
    // Appends directly and numbers once afterwards, where Add would renumber all children for each
    // name.
    for (const std::string& name : names)
        node->Children.push_back(MakeFolderNode(node, base, name));
    node->Renumber();
    endInsertRows();
}

// Goes down only into branches that can hold the path; the hidden root, whose own path is empty,
// is let through by name. Unread nodes are left out, since they read the disk when opened.
void TFolderTreeModel::CollectNodesOf(TNode* node, const std::string& path,
                                      std::vector<TNode*>& out) {
    if (node != FRoot.get() && !Holds(node->Path, path)) return;
    if (node->Path == path && node->Fetched) out.push_back(node);
    for (auto& child : node->Children) CollectNodesOf(child.get(), path, out);
}

void TFolderTreeModel::FolderChanged(const QString& path) {
    std::vector<TNode*> nodes;
    // All nodes are collected before the first is refreshed. Refreshing deletes nodes only below
    // the one refreshed, and those have longer paths, so no collected pointer is lost.
    CollectNodesOf(FRoot.get(), NormalPath(S(path)), nodes);
    for (TNode* node : nodes) Refresh(node);
}

// Changes single rows instead of resetting the model, so sub-folders that remain keep their nodes
// and whatever was read below them. With children a, c, d and a, b, c on disk, d is removed first,
// then b goes in at 1 and c matches at 2.
void TFolderTreeModel::Refresh(TNode* node) {
    std::vector<std::string> names = SubFolderNames(node->Path);
    QModelIndex parent = IndexOfNode(node);
    // Runs from the back, so that a removal does not shift the rows still to be looked at.
    for (size_t i = node->Children.size(); i-- > 0;) {
        if (std::find(names.begin(), names.end(), node->Children[i]->Name) != names.end()) continue;
        beginRemoveRows(parent, static_cast<int>(i), static_cast<int>(i));
        node->Children.erase(node->Children.begin() + static_cast<std::ptrdiff_t>(i));
        node->Renumber();
        endRemoveRows();
    }
    std::string base = node->Path == "/" ? "/" : node->Path + "/";
    // What is left of the children is part of names in the same order, so a difference at i means
    // names[i] is new and belongs there.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i < node->Children.size() && node->Children[i]->Name == names[i]) continue;
        beginInsertRows(parent, static_cast<int>(i), static_cast<int>(i));
        node->Add(MakeFolderNode(node, base, names[i]), i);
        endInsertRows();
    }
}

QModelIndex TFolderTreeModel::IndexOfPath(const std::string& wanted) {
    std::string path = NormalPath(wanted);
    TNode* place = nullptr;
    // The place with the longest path wins: for "/home/ann/Music", "/home/ann" beats "/". Of two
    // equal ones the first is taken.
    for (auto& top : FRoot->Children)
        if (Holds(top->Path, path) && (!place || top->Path.size() > place->Path.size()))
            place = top.get();
    if (!place) return {};
    TNode* node = place;
    // Each step goes one folder deeper towards path, reading unread folders and so adding rows to
    // the model. The folder found is not itself read.
    while (node->Path != path) {
        Fetch(node);
        TNode* next = nullptr;
        for (auto& child : node->Children)
            if (Holds(child->Path, path)) next = child.get();
        // The folder is missing on disk, or the children read earlier do not show it yet.
        if (!next) return {};
        node = next;
    }
    return IndexOfNode(node);
}

std::string TFolderTreeModel::PathOf(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->Path : std::string();
}

}  // namespace qeldesk

#include "moc_FolderTree.cpp"
