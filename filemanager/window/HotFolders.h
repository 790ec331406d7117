#pragma once
// The hot folders: the folders of the "Hot Directories" menu, above its separator and its
// "Add current dir" item, which adds the folder shown or, when it is on the list, removes it.
// Eleven at most; kept in the settings' [HotDir] section. The favourites button and the tray
// menu show copies of them.
#include <QList>
#include <QObject>
#include <string>

class QAction;
class QMenu;

namespace platform {
class TIniFile;
}

namespace qeldesk {

class THotFolders : public QObject {
    Q_OBJECT
public:
    // menu ends in a separator and the add item addCurrent, which the window declares.
    THotFolders(QMenu* menu, QAction* addCurrent, QObject* parent);

    // The hot folders' items, in menu order.
    QList<QAction*> Items() const;
    void Read(const platform::TIniFile& ini);
    void Write(platform::TIniFile& ini) const;
    // Checks the item of the folder shown; the add item offers to remove it when there is one.
    void MarkFolder(const std::string& shown);
    // The add item's command for the folder shown.
    void AddOrRemove(const std::string& shown);
    void Remove(const std::string& folder);
    // Fills menu with copies of the items, the one of the folder shown checked.
    void CopyInto(QMenu* menu, const std::string& shown);

signals:
    void FolderChosen(const std::string& folder);

private:
    QAction* MakeItem(const QString& folder, QObject* owner);

    QMenu* FMenu;
    QAction* FAddCurrent;
};

}  // namespace qeldesk
