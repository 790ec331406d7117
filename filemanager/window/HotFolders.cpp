/*
 * Keeps the list of hot folders in the menu itself: each action's text is the folder, and there is
 * no second list to keep in step. The menu must go on ending in the separator and the add item,
 * since positions and counts rely on those two. Choosing an item or a copy emits FolderChosen.
 */
#include "filemanager/window/HotFolders.h"

#include <QAction>
#include <QMenu>

#include "filemanager/window/MenuItems.h"
#include "platform/core/IniFile.h"

namespace qeldesk {

namespace {

const QString kAddCurrent = "Add current dir to list";
const QString kRemoveCurrent = "Remove current dir from list";

}  // namespace

THotFolders::THotFolders(QMenu* menu, QAction* addCurrent, QObject* parent)
    : QObject(parent), FMenu(menu), FAddCurrent(addCurrent) {}

QList<QAction*> THotFolders::Items() const {
    return ItemsAboveSeparator(FMenu);
}

QAction* THotFolders::MakeItem(const QString& folder, QObject* owner) {
    auto* item = new QAction(folder, owner);
    item->setObjectName("hot0");
    item->setCheckable(true);
    connect(item, &QAction::triggered, this,
            [this, item] { emit FolderChosen(item->text().toStdString()); });
    return item;
}

void THotFolders::Read(const platform::TIniFile& ini) {
    if (ini.ValueExists("HotList", "0")) return;
    int position = 0;
    for (const auto& [key, value] : ini.ReadSectionValues("HotDir")) {
        QAction* item = MakeItem(QString::fromStdString(value), FMenu);
        item->setObjectName("hot" + QString::number(position));
        // Inserts before whatever stands at this position. As the folders fill the places from 0,
        // that is the separator each time, and file order is kept.
        FMenu->insertAction(FMenu->actions().value(position), item);
        ++position;
    }
}

void THotFolders::Write(platform::TIniFile& ini) const {
    ini.EraseSection("HotDir");
    auto items = FMenu->actions();
    // Leaves out the two closing actions: a menu of 5 actions writes keys 0 to 2.
    for (int i = 0; i + 2 < items.size(); ++i)
        ini.WriteString("HotDir", std::to_string(i), items[i]->text().toStdString());
}

void THotFolders::MarkFolder(const std::string& shown) {
    FAddCurrent->setText(kAddCurrent);
    for (QAction* item : Items()) {
        bool here = item->text().toStdString() == shown;
        item->setChecked(here);
        if (here) FAddCurrent->setText(kRemoveCurrent);
    }
}

void THotFolders::Remove(const std::string& folder) {
    for (QAction* item : Items()) {
        if (item->text().toStdString() != folder) continue;
        FMenu->removeAction(item);
        delete item;
        break;
    }
}

void THotFolders::AddOrRemove(const std::string& shown) {
    // The caption is the state here, so MarkFolder must have run for the same folder beforehand.
    if (FAddCurrent->text() == kRemoveCurrent) {
        Remove(shown);
        return;
    }
    if (shown.empty()) return;
    // Eleven folders at most: a twelfth replaces the tenth.
    if (FMenu->actions().size() > 12) {
        QAction* tenth = FMenu->actions()[9];
        FMenu->removeAction(tenth);
        delete tenth;
    }
    QAction* item = MakeItem(QString::fromStdString(shown), FMenu);
    FMenu->insertAction(FMenu->actions().value(0), item);
}

void THotFolders::CopyInto(QMenu* menu, const std::string& shown) {
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        // Actions owned by something else are only taken out; deleting them would leave their
        // owner with a dangling pointer.
        if (old->parent() == menu) delete old;
    }
    for (QAction* item : Items()) {
        QAction* copy = MakeItem(item->text(), menu);
        copy->setObjectName("hot1");
        copy->setChecked(item->text().toStdString() == shown);
        menu->addAction(copy);
    }
}

}  // namespace qeldesk

#include "moc_HotFolders.cpp"
