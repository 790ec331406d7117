/*
 * Uses the menu itself as the list: the order of its actions is the order of the texts, and
 * loading and saving work straight on it. Mask entries sit between FInsertAt and the menu's last
 * two items, while history entries go in at the top and are trimmed to nine. Both are loaded from
 * the highest number down, because each insertion pushes the earlier ones further along.
 */
#include "filemanager/window/RecentList.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <charconv>

#include "platform/core/IniFile.h"

namespace qeldesk {

namespace {

// The numbers a section can name: one past its largest numeric key, so that a damaged "count"
// never walks through billions of missing keys.
int32_t KeyLimit(const platform::TIniFile& ini, const std::string& section) {
    int32_t limit = 0;
    for (const std::string& key : ini.ReadSection(section)) {
        int32_t n = 0;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
        // The whole key must be a number, so "count" and "checked" are passed over. INT32_MAX is
        // left out because n + 1 would overflow. Keys "0", "1" and "4" give 5.
        if (ec == std::errc() && end == key.data() + key.size() && n >= 0 && n < INT32_MAX)
            limit = std::max(limit, n + 1);
    }
    return limit;
}

}  // namespace

tmru::tmru(QMenu* menu, int32_t insertAt, std::string section, std::string iniName, TClick click)
    : FClick(std::move(click)),
      FIniName(std::move(iniName)),
      FInsertAt(insertAt),
      FSection(std::move(section)),
      FMenu(menu) {}

int32_t tmru::Count() const {
    return static_cast<int32_t>(FMenu->actions().size());
}

QAction* tmru::ItemAt(int32_t index) const {
    auto actions = FMenu->actions();
    return index >= 0 && index < actions.size() ? actions[index] : nullptr;
}

void tmru::InsertAt(int32_t index, QAction* item) {
    FMenu->insertAction(ItemAt(index), item);  // past the end appends
}

void tmru::RemoveAt(int32_t index) {
    if (QAction* item = ItemAt(index)) FMenu->removeAction(item);
}

QAction* tmru::MakeItem(const QString& text, const QString& name) {
    auto* item = new QAction(text, FMenu);  // the menu owns its items
    item->setObjectName(name);
    item->setCheckable(true);
    // The handler holds this list, so the list must outlive any click on the item.
    QObject::connect(item, &QAction::triggered, item, [this, item] {
        if (FClick) FClick(item);
    });
    return item;
}

QAction* tmru::AddMask(const QString& text) {
    // Twelve items are ten entries plus the last two, so index 9 is the bottom entry, which makes
    // room for the new one.
    if (Count() == 12) RemoveAt(9);
    QAction* item = MakeItem(text, "tmru" + QString::number(Count() - 2));
    InsertAt(FInsertAt, item);
    CheckOnly(item);
    return item;
}

void tmru::AddFixed(const QString& text) {
    QAction* item = MakeItem(text, "tmru" + QString::number(Count() - 2));
    InsertAt(std::max(0, Count() - 2), item);
}

void tmru::AddHistoryItem(const QString& text, int32_t number) {
    QAction* item = MakeItem(text, "tmru" + QString::number(number));
    item->setCheckable(false);
    InsertAt(0, item);
    if (Count() == 10) RemoveAt(9);
}

void tmru::Push(QAction* item) {
    if (!item) return;
    InsertAt(0, item);
    // An item taken from another list would still call that list's handler, so all receivers of
    // its click are dropped first.
    QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
    QObject::connect(item, &QAction::triggered, FMenu, [this, item] {
        if (FClick) FClick(item);
    });
    if (Count() == 10) RemoveAt(9);
}

QAction* tmru::Pop() {
    QAction* top = ItemAt(0);
    // removeAction does not delete the item: it lives on for the caller and still belongs to its
    // parent.
    if (top) FMenu->removeAction(top);
    return top;
}

void tmru::CheckOnly(QAction* item) {
    for (QAction* a : FMenu->actions()) {
        if (a->isSeparator()) continue;
        // A history item was made uncheckable and needs this to show a mark. A null item matches
        // nothing and clears all marks.
        if (a == item) a->setCheckable(true);
        a->setChecked(a == item);
    }
}

int32_t tmru::IndexOfItem(QAction* item) const {
    return static_cast<int32_t>(FMenu->actions().indexOf(item));
}

void tmru::LoadMasks() {
    platform::TIniFile ini(FIniName);
    int32_t count = std::min(ini.ReadInteger(FSection, "count", 1), KeyLimit(ini, FSection));
    // With FInsertAt 1 and a count of 4, numbers 3, 2 and 1 each go in at index 1 and end up in
    // the order 1, 2, 3.
    for (int32_t n = count - 1; n >= FInsertAt; --n) {
        std::string value = ini.ReadString(FSection, std::to_string(n), "");
        if (!value.empty()) AddMask(QString::fromStdString(value));
    }
    CheckOnly(ItemAt(ini.ReadInteger(FSection, "checked", 0)));
}

void tmru::LoadHistory() {
    platform::TIniFile ini(FIniName);
    int32_t count = std::min(ini.ReadInteger(FSection, "count", 0), KeyLimit(ini, FSection));
    for (int32_t n = count - 1; n >= FInsertAt; --n) {
        std::string value = ini.ReadString(FSection, std::to_string(n), "");
        if (!value.empty()) AddHistoryItem(QString::fromStdString(value), n);
    }
}

void tmru::SaveMasks() {
    platform::TIniFile ini(FIniName);
    int32_t n = Count();
    // The last two items are not counted: 7 items give a count of 5 and texts from number 4 down
    // to FInsertAt.
    ini.WriteInteger(FSection, "count", n - 2);
    for (int32_t i = n - 3; i >= FInsertAt; --i)
        ini.WriteString(FSection, std::to_string(i), ItemAt(i)->text().toStdString());
    int32_t checked = 0;
    for (int32_t i = 0; i <= n - 3; ++i) {
        if (ItemAt(i)->isChecked()) {
            checked = i;
            break;
        }
    }
    ini.WriteInteger(FSection, "checked", checked);
}

void tmru::Clear() {
    FMenu->clear();
}

}  // namespace qeldesk
