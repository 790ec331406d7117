#pragma once
// The drive bar: a tool bar with a button per mounted volume behind a button that collapses
// and expands it. The button of the volume of the folder shown is down, and each volume's
// button goes back to the last folder shown on it.
#include <QObject>
#include <map>
#include <string>

class QAction;
class QToolBar;
class QToolButton;
class QWidget;

namespace qeldesk {

class TMPDrivePanel;

class TDriveBar : public QObject {
    Q_OBJECT
public:
    // Makes the tool bar, which the window places.
    explicit TDriveBar(QWidget* window);

    QToolBar* Bar() const { return FBar; }
    TMPDrivePanel* Panel() const { return FPanel; }
    QToolButton* Button() const { return FButton; }
    // The panel's place on the bar, which shows and hides it.
    QAction* PanelItem() const { return FPanelItem; }

    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool expanded);
    // The folder shown (ending in "/"): its volume's button goes down without navigating and
    // the folder becomes the volume's last one.
    void ShowFolder(const std::string& folder);
    // The last folder shown on each volume, by mount point.
    std::map<std::string, std::string>& LastFolders() { return FLastFolders; }
    // A volume's button: its last folder when that still exists, else its root.
    void Click(const std::string& drive);

signals:
    void FolderChosen(const std::string& folder);

private:
    QToolBar* FBar = nullptr;
    TMPDrivePanel* FPanel = nullptr;
    QToolButton* FButton = nullptr;
    QAction* FPanelItem = nullptr;
    bool FExpanded = true;
    std::map<std::string, std::string> FLastFolders;
};

}  // namespace qeldesk
