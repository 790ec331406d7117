#pragma once
// The second panel: a folder's entries in a shell list beside the file panel, with its path box
// above it. It keeps the folder shown, its view style and its selection; the window places it,
// sends commands to it and starts drags from it.
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QFileSystemModel;
class QListView;
class QPoint;
class QToolBar;
class QWidget;

namespace qeldesk {

// A path box's list: the folder and every folder above it, nothing typed.
void ShowFolderInBox(QComboBox* box, const std::string& folder);

class TSecondPanel : public QObject {
    Q_OBJECT
public:
    // Puts the path box on bar and the list into panel's layout.
    TSecondPanel(QToolBar* bar, QWidget* panel, QObject* parent);

    QComboBox* PathBox() const { return FPathBox; }
    QListView* List() const { return FList; }

    // The folder shown, without a trailing "/"; empty before the first.
    std::string Folder() const;
    // Shows the folder and its path in the box; an empty one changes nothing.
    void SetFolder(const std::string& folder);
    // Reads the folder shown again.
    void Refresh();
    // The folder above the one shown; nothing above the root.
    void GoUp();
    // 0 large icons, 1 small icons, 2 list, 3 details.
    int32_t ViewStyle() const { return FViewStyle; }
    void SetViewStyle(int32_t style);
    // The names of the entries selected.
    std::vector<std::string> Selection() const;
    // Only the focused entry stays selected.
    void SelectFocusedOnly();
    // The folder a drop at a point of the list's viewport goes into: the folder entry under
    // it, else the folder shown; ends in "/".
    std::string DropFolderAt(const QPoint& at) const;
    // Makes "New Folder" (or "New Folder (2)" ...) in the folder shown and starts editing its
    // name; tells the user when it cannot be made.
    void MakeNewFolder();

private:
    QComboBox* FPathBox;
    QFileSystemModel* FModel;
    QListView* FList;
    int32_t FViewStyle = 3;
};

}  // namespace qeldesk
