#include "filemanager/window/FolderHistory.h"

#include <QAction>
#include <QMenu>

#include "filemanager/window/RecentList.h"

namespace qeldesk {

TFolderHistory::TFolderHistory(QMenu* back, QMenu* forward, const std::string& iniName,
                               std::function<std::string()> shownFolder, QObject* parent)
    : QObject(parent), FShownFolder(std::move(shownFolder)) {
    FBack =
        std::make_unique<tmru>(back, 0, "Histback", iniName, [this](QAction* item) { Back(item); });
    FBack->LoadHistory();
    FForward = std::make_unique<tmru>(forward, 0, "Histfwd", iniName,
                                      [this](QAction* item) { Forward(item); });
}

TFolderHistory::~TFolderHistory() = default;

void TFolderHistory::Record(const std::string& left, const std::string& shown) {
    if (FNavigating) {
        FNavigating = false;
        return;
    }
    // The back list holds the folders left, so Back goes to the one before; a reload of the
    // folder shown adds nothing.
    if (left.empty() || left == shown) return;
    FBack->AddHistoryItem(QString::fromStdString(left), 0);
    FForward->Clear();
    emit ListsChanged();
}

void TFolderHistory::Back(QAction* entry) {
    if (!entry) entry = FBack->Menu()->actions().value(0);
    if (entry) Move(*FBack, *FForward, entry);
}

void TFolderHistory::Forward(QAction* entry) {
    if (!entry) entry = FForward->Menu()->actions().value(0);
    if (entry) Move(*FForward, *FBack, entry);
}

void TFolderHistory::Move(tmru& from, tmru& to, QAction* chosen) {
    int32_t index = from.IndexOfItem(chosen);
    if (index < 0) return;
    std::string shown = FShownFolder();
    if (!shown.empty()) to.AddHistoryItem(QString::fromStdString(shown), 0);
    // The entries passed over go to the other list, the nearest ending on top.
    for (int32_t i = 0; i < index; ++i) to.Push(from.Pop());
    std::unique_ptr<QAction> target(from.Pop());
    emit ListsChanged();
    FNavigating = true;
    emit FolderChosen(target->text().toStdString());
    // A move that ended in the second panel or went nowhere records nothing later either.
    FNavigating = false;
    emit ListsChanged();
}

}  // namespace qeldesk

#include "moc_FolderHistory.cpp"
