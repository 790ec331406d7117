/*
 * Keeps the records behind a tree list of files in step with a folder's contents, and orders the
 * list's items. Rescan matches fresh entries to the records by name and marks each record's
 * SyncState; the records to show anew and those to remove then wait in two lists until
 * TakeNewFiles and TakeGoneFiles hand them over. Items and records refer to each other: an item
 * carries its record's index, a record points to its item. Sort reorders the items through
 * Compare, which shares the sort direction with the header arrow.
 */
#include "filemanager/window/FolderPanel.h"

#include <QCollator>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <algorithm>
#include <unordered_map>

#include "filemanager/common/ProgramUtils.h"

namespace qeldesk {

namespace {

std::string Counted(int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reduces a 64-bit difference to -1, 0 or 1, because cutting it to 32 bits could lose the order: a
// size difference of 4294967296 would become 0.
int Sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The user's locale, made again when the locale changed.
QCollator& NameCollator() {
    static QCollator collator;
    if (collator.locale() != QLocale()) collator = QCollator(QLocale());
    return collator;
}

}  // namespace

TFolderPanel::TFolderPanel(QTreeWidget* list, QObject* parent) : QObject(parent), FList(list) {}

void TFolderPanel::Clear() {
    FRecords.Clear();
    // These point at records, so they are reset together with the records. The sort kind,
    // direction and marked column stay as they are.
    FFocused = FSavedFocus = nullptr;
    FNewFiles.clear();
    FGoneFiles.clear();
    FFileCount = FFolderCount = 0;
    FTotalSize = 0;
}

// The item's first column holds an index into FRecords under Qt::UserRole. An item without a
// number there, or with one out of range, yields null, so callers must expect that.
TFileObject* TFolderPanel::RecordOfItem(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    bool ok = false;
    int32_t index = item->data(0, Qt::UserRole).toInt(&ok);
    if (!ok || index < 0 || index >= FRecords.Count()) return nullptr;
    return FRecords[index];
}

// Compares addresses only and never reads the record.
void TFolderPanel::Forget(const TFileObject* record) {
    if (record == FFocused) FFocused = nullptr;
    if (record == FSavedFocus) FSavedFocus = nullptr;
}

QTreeWidgetItem* TFolderPanel::ItemOfRecord(const TFileObject* record) {
    return record ? static_cast<QTreeWidgetItem*>(record->ListItem) : nullptr;
}

// Adds to the totals without resetting them, so they must start at zero. The ".." entry counts as
// nothing, and a folder adds no size.
void TFolderPanel::Count(const TDirEntry& entry) {
    if (entry.Name == "..") return;
    if (entry.IsFolder) {
        ++FFolderCount;
        return;
    }
    ++FFileCount;
    FTotalSize += entry.Size;
}

// With one file and two folders the text starts "Total 1 file, 2 folders (" and ends with the
// formatted size; the folder part is left out when there are none.
std::string TFolderPanel::TotalsText() const {
    std::string text = "Total " + Counted(FFileCount, "file", "files");
    if (FFolderCount > 0) text += ", " + Counted(FFolderCount, "folder", "folders");
    return text + " (" + FormatFileSize(FTotalSize) + ")";
}

// Returns true when nothing changed. With records A and B and entries A (same time and size) and
// C, A stays ssUnchanged, C is made and reported as new, B is reported as gone, and the result is
// false.
bool TFolderPanel::Rescan(const std::vector<TDirEntry>& entries,
                          const std::function<bool(const TDirEntry&)>& listed,
                          const std::function<TFileObject*(const TDirEntry&)>& make) {
    FNewFiles.clear();
    FGoneFiles.clear();
    FFileCount = FFolderCount = 0;
    FTotalSize = 0;
    std::unordered_map<std::string, TFileObject*> byName;
    byName.reserve(FRecords.Count());
    for (int32_t i = 0; i < FRecords.Count(); ++i) {
        TFileObject* r = FRecords[i];
        // A gone record keeps its state, so it is never revived. Those still ssNotSeen after the
        // entries are matched have vanished.
        if (r->SyncState != ssGone) r->SyncState = ssNotSeen;
        // Position -2 marks a record whose removal was already applied; it must not match a file
        // that has come back under the same name.
        if (r->ListPosition != -2) byName.emplace(r->Name, r);  // first of a name wins
    }
    for (const TDirEntry& entry : entries) {
        // An entry the filter rejects leaves its record ssNotSeen, so a file that is merely
        // filtered out now is reported as gone too.
        if (!listed(entry)) continue;
        Count(entry);
        auto found = byName.find(entry.Name);
        // A name whose old record is gone but not yet removed gets a new record, while the old one
        // is still reported for removal below.
        if (found == byName.end() || found->second->SyncState == ssGone) {
            TFileObject* record = make(entry);
            if (!record) continue;
            // Held in the list unshown until the window gives it an item.
            record->SyncState = ssNew;
            record->ListPosition = -1;
            record->CellIndex = -1;
            FNewFiles.push_back(record);
            continue;
        }
        TFileObject* record = found->second;
        record->SyncState = ssUnchanged;
        if (record->ListItem == nullptr && record->ListPosition == -1) {
            // found new by an earlier refresh that was never applied
            record->SyncState = ssNew;
            // The list of new files was emptied at the start, so a record still waiting for its
            // item has to be put in again or it would never be shown.
            FNewFiles.push_back(record);
        } else if (record->WriteTime != entry.WriteTime || record->Size != entry.Size) {
            // The new values are stored at once, so the next refresh compares against them.
            record->WriteTime = entry.WriteTime;
            record->Size = entry.Size;
            record->CellIndex = -1;
            record->SyncState = ssChanged;
            FNewFiles.push_back(record);
        }
    }
    for (int32_t i = 0; i < FRecords.Count(); ++i) {
        TFileObject* r = FRecords[i];
        // Only records whose removal was not applied yet: one vanished file must not make
        // every later refresh report a change.
        if (r->SyncState == ssNotSeen || (r->SyncState == ssGone && r->ListPosition != -2)) {
            r->SyncState = ssGone;
            FGoneFiles.push_back(r);
        }
    }
    return FNewFiles.empty() && FGoneFiles.empty();
}

std::vector<TFileObject*> TFolderPanel::TakeNewFiles() {
    // The exchange leaves the member empty, so a second call returns nothing until the next Rescan
    // finds something.
    return std::exchange(FNewFiles, {});
}

std::vector<TFileObject*> TFolderPanel::TakeGoneFiles() {
    return std::exchange(FGoneFiles, {});
}

// Negative means item1 comes first. The ".." item and then the folders are settled by early
// returns, so they stay on top in either direction; only the result after that is reversed by
// FDescending.
int32_t TFolderPanel::Compare(QTreeWidgetItem* item1, QTreeWidgetItem* item2,
                              int32_t sortKind) const {
    TFileObject* r1 = RecordOfItem(item1);
    TFileObject* r2 = RecordOfItem(item2);
    bool up1 = r1 ? r1->Name == ".." : item1->text(0) == "..";
    bool up2 = r2 ? r2->Name == ".." : item2->text(0) == "..";
    if (up1 != up2) return up1 ? -1 : 1;
    bool dir1 = r1 && r1->IsFolder, dir2 = r2 && r2->IsFolder;
    if (dir1 != dir2) return dir1 ? -1 : 1;
    int32_t result = 0;
    if (sortKind < 0) {
        int column = -sortKind;  // sub-item -kind - 1, after the name column
        // Kind -3 compares column 3. Items with an empty cell follow the filled ones, or precede
        // them when descending, and two empty cells fall back to the name.
        bool has1 = column < item1->columnCount() && !item1->text(column).isEmpty();
        bool has2 = column < item2->columnCount() && !item2->text(column).isEmpty();
        if (!has1 && !has2)
            result = item1->text(0).compare(item2->text(0), Qt::CaseInsensitive);
        else if (!has1 || !has2)
            result = has1 ? -1 : 1;
        else
            result = item1->text(column).compare(item2->text(column), Qt::CaseInsensitive);
    } else if (r1 && r2) {
        switch (sortKind) {
            case 1:
                result = NameCollator().compare(item1->text(0), item2->text(0));
                // Names the collator treats as equal are told apart by their bytes, which keeps
                // their order definite.
                if (result == 0) result = r1->Name.compare(r2->Name);
                break;
            case 2:
                // The operands are swapped to put the largest first: sizes 100 and 300 give
                // Sign(200) = 1, so the item of 100 goes second. Times work the same way, newest
                // first.
                result = Sign(r2->Size - r1->Size);
                break;
            case 3:
                result = Sign(r2->WriteTime - r1->WriteTime);
                break;
            case 4: {
                QString e1 = QString::fromStdString(UpperExtension(r1->Name));
                QString e2 = QString::fromStdString(UpperExtension(r2->Name));
                result = e1.compare(e2, Qt::CaseInsensitive);
                if (result == 0)
                    result = item1->text(0).compare(item2->text(0), Qt::CaseInsensitive);
                break;
            }
            default:
                // Unsorted: the order the folder gave stays (comparing positions would turn
                // the list around at every apply).
                break;
        }
    }
    return FDescending ? -result : result;
}

// The items are taken out, sorted and put back as the same objects, so the records' item pointers
// stay valid. The stable sort keeps items that compare equal in their present order, which the
// unsorted kind relies on.
void TFolderPanel::Sort(int32_t sortKind) {
    QList<QTreeWidgetItem*> items = FList->invisibleRootItem()->takeChildren();
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return Compare(a, b, sortKind) < 0;
    });
    FList->addTopLevelItems(items);
    // Positions are numbered from 0 in the new order, replacing the -1 of a record not yet placed.
    for (int i = 0; i < items.size(); ++i)
        if (TFileObject* record = RecordOfItem(items[i])) record->ListPosition = i;
}

int TFolderPanel::SortColumnOf(int32_t sortKind) {
    // Name, size and time have their columns; the type has none.
    if (sortKind >= 1 && sortKind <= 3) return sortKind - 1;
    // Kind -4 gives column 4, the same mapping Compare uses; kinds 0 and 4 give -1, meaning no
    // column.
    return sortKind < 0 ? -sortKind : -1;
}

// Marking the same column again flips the direction, while another column keeps the current one.
// It does not sort, and the arrow is drawn from FSortKind as it stands at this moment.
void TFolderPanel::MarkSortColumn(int column) {
    if (column >= 0 && column == FMarkedColumn) FDescending = !FDescending;
    FMarkedColumn = column;
    ShowSortIndicator();
}

// Follows the current sort kind without flipping the direction, unlike MarkSortColumn.
void TFolderPanel::ShowSortKindColumn() {
    FMarkedColumn = SortColumnOf(FSortKind);
    ShowSortIndicator();
}

void TFolderPanel::ShowSortIndicator() {
    QHeaderView* header = FList->header();
    if (FMarkedColumn < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    // Sizes and times sort largest and newest first: the arrow shows the order as it is seen.
    bool largestFirst = FSortKind == 2 || FSortKind == 3;
    // The two flags act as an exclusive or: by size with FDescending false the largest come first,
    // so the order is shown as descending; with it true, as ascending.
    bool descending = FDescending != largestFirst;
    header->setSortIndicator(FMarkedColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
}

}  // namespace qeldesk

#include "moc_FolderPanel.cpp"
