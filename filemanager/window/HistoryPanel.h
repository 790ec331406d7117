#pragma once
// The History tab: the drawings opened, grouped by day, kept in History.txt; its tool bar goes
// to an entry's folder, opens the entry or views it.
#include <QWidget>
#include <string>

#include "filemanager/common/DrawingHistory.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace qeldesk {

class THistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit THistoryPanel(QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return TreeView1; }
    const TDrawingHistory& History() const { return FHistory; }
    // History.txt in the data folder, when it exists; else today's group alone.
    void LoadHistory();
    // Raises when the file cannot be written.
    void SaveHistory();
    void AddDwgToHistory(const std::string& path);
    // Regroups the tree when the day has changed since it was built.
    void CheckHistoryDay();
    // The path of the entry selected; empty when no entry is.
    std::string SelectedPath() const;

signals:
    void GotoFolder(const std::string& path);
    void OpenFile(const std::string& path);
    void ViewFile(const std::string& path);

private:
    void ShowHistory();
    QTreeWidget* TreeView1;
    QAction* ToolButton8;
    QAction* ToolButton9;
    QAction* ToolButton12;
    TDrawingHistory FHistory;
};

}  // namespace qeldesk
