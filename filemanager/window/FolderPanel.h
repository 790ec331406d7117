#pragma once
// The folder shown in the file panel: its records, what a refresh found new, changed and gone,
// the totals of the status text and the order of the detail list (the sort kinds 1 to 4 by
// name, size, time and type, a column's text by kind -column, 0 as the folder gave them), with
// the arrow on the column it is sorted by.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "filemanager/common/FileRecords.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qeldesk {

class TFolderPanel : public QObject {
    Q_OBJECT
public:
    // list is the detail list, which the window makes and lays out.
    TFolderPanel(QTreeWidget* list, QObject* parent);

    // The folder shown, ending in "/"; empty before the first.
    const std::string& Folder() const { return FFolder; }
    void SetFolder(const std::string& folder) { FFolder = folder; }

    // The records of the listing; a record that went away stays, named so, until the next one.
    TFileListing& Records() { return FRecords; }
    const TFileListing& Records() const { return FRecords; }
    // A new listing: no records, none focused, nothing found by a refresh, no totals.
    void Clear();
    TFileObject* RecordOfItem(QTreeWidgetItem* item) const;
    // The record of the focused row, and the one focused when the selection was last saved,
    // which a row rebuilt takes the focus back to; null with none.
    TFileObject* Focused() const { return FFocused; }
    void SetFocused(TFileObject* record) { FFocused = record; }
    TFileObject* SavedFocus() const { return FSavedFocus; }
    void SetSavedFocus(TFileObject* record) { FSavedFocus = record; }
    // A record whose file went away is focused no more.
    void Forget(const TFileObject* record);
    static QTreeWidgetItem* ItemOfRecord(const TFileObject* record);

    // The totals of the status text: files, folders and the files' size; ".." is neither.
    void Count(const TDirEntry& entry);
    std::string TotalsText() const;
    int64_t TotalSize() const { return FTotalSize; }

    // Compares the folder read anew with the records: entries listed is false for are left
    // out, make gives the record of an entry not listed yet (null when none could be made).
    // True when nothing changed; else NewFiles and GoneFiles say what.
    bool Rescan(const std::vector<TDirEntry>& entries,
                const std::function<bool(const TDirEntry&)>& listed,
                const std::function<TFileObject*(const TDirEntry&)>& make);
    const std::vector<TFileObject*>& NewFiles() const { return FNewFiles; }
    const std::vector<TFileObject*>& GoneFiles() const { return FGoneFiles; }
    // Hands over what the last rescan found, which is then applied.
    std::vector<TFileObject*> TakeNewFiles();
    std::vector<TFileObject*> TakeGoneFiles();

    int32_t SortKind() const { return FSortKind; }
    void SetSortKind(int32_t kind) { FSortKind = kind; }
    // Every kind's order turned around.
    bool Descending() const { return FDescending; }
    void SetDescending(bool descending) { FDescending = descending; }
    // Folders first, ".." before them; then by the kind.
    int32_t Compare(QTreeWidgetItem* item1, QTreeWidgetItem* item2, int32_t sortKind) const;
    // Puts the list's rows in the order of the kind and numbers the records' positions.
    void Sort(int32_t sortKind);
    // Marks the column the list is sorted by; marking it again turns the order around.
    void MarkSortColumn(int column);
    // The arrow on the column of the sort kind, whichever column it stood on.
    void ShowSortKindColumn();
    void ShowSortIndicator();
    // The list column of a sort kind, -1 for the type, which has none.
    static int SortColumnOf(int32_t sortKind);

private:
    QTreeWidget* FList;
    std::string FFolder;
    TFileListing FRecords;
    TFileObject* FFocused = nullptr;
    TFileObject* FSavedFocus = nullptr;
    std::vector<TFileObject*> FNewFiles, FGoneFiles;
    int32_t FFileCount = 0;  // files listed; folders and ".." are not files
    int32_t FFolderCount = 0;
    int64_t FTotalSize = 0;
    int32_t FSortKind = 0;
    bool FDescending = false;
    int32_t FMarkedColumn = -1;  // the column the sort arrow stands on
};

}  // namespace qeldesk
