#pragma once
// Back and forward through the folders visited. The back list holds the folders left, newest
// first, the forward list the folders gone back from; each is the menu of its tool button. A
// move through them is not recorded again. The back list is read from the settings file.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace qeldesk {

class tmru;

class TFolderHistory : public QObject {
    Q_OBJECT
public:
    // shownFolder tells the folder shown, which a move puts on the other list.
    TFolderHistory(QMenu* back, QMenu* forward, const std::string& iniName,
                   std::function<std::string()> shownFolder, QObject* parent);
    ~TFolderHistory() override;

    // A folder change of the window: the folder left goes on the back list and the forward
    // list empties, unless the change is a move through the lists or a reload.
    void Record(const std::string& left, const std::string& shown);
    // Goes to an entry of the back or forward list (its menu's item, the nearest with null);
    // the folder shown and the entries passed over go on the other list.
    void Back(QAction* entry = nullptr);
    void Forward(QAction* entry = nullptr);

signals:
    // The window goes to the folder of the entry chosen.
    void FolderChosen(const std::string& folder);
    void ListsChanged();

private:
    void Move(tmru& from, tmru& to, QAction* chosen);

    std::function<std::string()> FShownFolder;
    std::unique_ptr<tmru> FBack, FForward;
    bool FNavigating = false;
};

}  // namespace qeldesk
