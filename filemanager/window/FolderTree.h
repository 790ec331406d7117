#pragma once
// The folder tree of the main window: the home folder first, then the user's usual folders, the
// mounted volumes and the root folder, each with its sub-folders read when it is opened. This is
// the system's form of a tree of drives. A folder that changes on disk shows its new sub-folders.
#include <QAbstractItemModel>
#include <QIcon>
#include <memory>
#include <string>
#include <vector>

class QFileSystemWatcher;

namespace qeldesk {

// One top entry of the tree.
struct TTreePlace {
    QString Caption;
    std::string Path;  // without a trailing "/", except the root folder
    QIcon Icon;
};

// Home, the user's desktop, documents and downloads folders that exist apart from it, the
// mounted volumes, and the root folder, in that order.
std::vector<TTreePlace> DefaultTreePlaces();

class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TFolderTreeModel(std::vector<TTreePlace> places, QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    // The entry showing a folder: below the place that holds it most closely, read as far as
    // needed. Invalid when the folder is not reachable from any place.
    QModelIndex IndexOfPath(const std::string& path);
    // The folder an entry shows, without a trailing "/" (the root folder is "/").
    std::string PathOf(const QModelIndex& index) const;
    // Reads the sub-folders of every shown entry of that folder again.
    void RefreshFolder(const std::string& path);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // A folder's name can be edited in place (the places keep theirs); the edit renames the
    // folder on disk and never over another one.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct TNode;
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const TNode* node) const;
    static std::unique_ptr<TNode> MakeFolderNode(TNode* parent, const std::string& base,
                                                 const std::string& name);
    void Fetch(TNode* node);
    // Brings the sub-folders of every read entry of that folder up to date.
    void FolderChanged(const QString& path);
    void Refresh(TNode* node);
    void CollectNodesOf(TNode* node, const std::string& path, std::vector<TNode*>& out);

    std::unique_ptr<TNode> FRoot;
    QIcon FFolderIcon;
    QFileSystemWatcher* FWatcher = nullptr;
};

}  // namespace qeldesk
