/*
 * Shows the drawing history as a tree and turns its buttons into signals carrying the selected
 * path. FHistory holds the data and the tree is only a picture of it: each change to the data is
 * followed by ShowHistory, which rebuilds the tree from nothing. Saving is left to the caller, as
 * adding an entry changes only memory.
 */
#include "filemanager/window/HistoryPanel.h"

#include <QAction>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "filemanager/common/ProgramFolders.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace qeldesk {

namespace {

constexpr int PathRole = Qt::UserRole;

}  // namespace

THistoryPanel::THistoryPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("HistoryPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("HistoryBar");
    auto entryAction = [this, bar](const char* name, const char* caption, auto signal) {
        QAction* action = bar->addAction(caption);
        action->setObjectName(name);
        action->setToolTip(caption);
        // The path is read when the button is pressed; on a group or the root it is empty and no
        // signal goes out.
        connect(action, &QAction::triggered, this, [this, signal] {
            const std::string path = SelectedPath();
            if (!path.empty()) emit(this->*signal)(path);
        });
        return action;
    };
    ToolButton8 = entryAction("ToolButton8", "Goto Folder", &THistoryPanel::GotoFolder);
    ToolButton9 = entryAction("ToolButton9", "Open", &THistoryPanel::OpenFile);
    ToolButton12 = entryAction("ToolButton12", "View", &THistoryPanel::ViewFile);
    layout->addWidget(bar);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("HistoryTree");
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click goes through the Open button, so it obeys the same test for an entry.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, ToolButton9, &QAction::trigger);
    layout->addWidget(TreeView1);
    ShowHistory();
}

void THistoryPanel::LoadHistory() {
    const std::string file = HistoryFileName();
    std::error_code ec;
    // With an error code this test does not throw; a path that cannot be examined counts as
    // absent.
    if (!std::filesystem::exists(file, ec)) return ShowHistory();
    try {
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
        FHistory.Load(std::string(bytes.begin(), bytes.end()));
    } catch (const platform::Exception&) {
    }
    ShowHistory();
}

void THistoryPanel::SaveHistory() {
    const std::string text = FHistory.Text();
    // The folder may not exist yet at the first save; an existing one is no error.
    std::filesystem::create_directories(std::filesystem::path(HistoryFileName()).parent_path());
    platform::WriteFileBytes(HistoryFileName(),
                             {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void THistoryPanel::CheckHistoryDay() {
    if (!FHistory.DayChanged()) return;
    // Written and read again, so the entries of the days before move to their groups.
    FHistory.Load(FHistory.Text());
    ShowHistory();
}

void THistoryPanel::AddDwgToHistory(const std::string& path) {
    // Regroups first, so that the path is added to groups that match the current day.
    CheckHistoryDay();
    if (FHistory.Add(path)) ShowHistory();
}

std::string THistoryPanel::SelectedPath() const {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    // Entries sit at the third level, below the root and a group, so only they have a grandparent.
    return item && item->parent() && item->parent()->parent()
               ? item->data(0, PathRole).toString().toStdString()
               : std::string();
}

void THistoryPanel::ShowHistory() {
    TreeView1->setUpdatesEnabled(false);
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {"History"});
    QTreeWidgetItem* last = nullptr;
    const auto& groups = FHistory.Groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        auto* group = new QTreeWidgetItem(root, {QString::fromStdString(groups[g].Caption)});
        for (const THistoryEntry& entry : groups[g].Entries) {
            const QString path = QString::fromStdString(entry.Path);
            auto* item = new QTreeWidgetItem(group, {path});
            item->setData(0, PathRole, path);
            item->setToolTip(0, path);
        }
        if (g == 1) group->setExpanded(true);
        // Ends as the last group from the third on. With four groups the first two are open and
        // the fourth is closed explicitly.
        if (g >= 2) last = group;
    }
    root->setExpanded(true);
    if (last) last->setExpanded(false);
    if (QTreeWidgetItem* today = root->child(0)) {
        today->setExpanded(true);
        // A rebuild loses the user's selection and puts it on the first group, so SelectedPath is
        // empty until an entry is chosen.
        TreeView1->setCurrentItem(today);
    }
    TreeView1->setUpdatesEnabled(true);
}

}  // namespace qeldesk

#include "moc_HistoryPanel.cpp"
