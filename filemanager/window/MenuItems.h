#pragma once
// Menus whose own items (hot folders, filters) stand above a separator and fixed items.
#include <QAction>
#include <QList>
#include <QMenu>

namespace qeldesk {

// The items above the menu's first separator, in menu order.
inline QList<QAction*> ItemsAboveSeparator(const QMenu* menu) {
    QList<QAction*> items;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) break;
        items << item;
    }
    return items;
}

}  // namespace qeldesk
