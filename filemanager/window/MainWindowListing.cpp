// The folder shown in the file panel: its records, the detail list, sorting, the status text
// and the refresh that applies new, changed and vanished files without listing anew.
#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DirectoryWatch.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FileIcons.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"

namespace qeldesk {

namespace {

// The folder's description store: a change to it renews every row's description.
const QString DescriptionStoreName = QStringLiteral("qelfiles.xml");

// Extensions whose files carry their own icon: asked one by one, never cached.
const char* const OwnIconExtensions = ".EXE,.ICO,.ANI,.CUR,.PIF,.JOB,.CPL,.DESKTOP,.APPIMAGE";

}  // namespace

// Besides the kind, this leaves two results in members: the upper-case extension in FLastExt and,
// for a link, its target in FLinkTarget. AddFileObject reads both, so it has to follow the call
// for the same entry with no other call between them. The target is cleared first so that one left
// by an earlier link is not picked up.
TFileKind Tfrv::GetFileKind(const std::string& folder, const std::string& name, bool isLink) {
    FLastExt = UpperExtension(name);
    FLinkTarget.clear();
    return qeldesk::GetFileKind(folder, name, FDataCad, isLink, &FLinkTarget);
}

// Unlike GetFileKind, this leaves FLastExt and FLinkTarget as they were.
TFileKind Tfrv::GetPathFileKind(const std::string& path) {
    return qeldesk::GetPathFileKind(path, FDataCad);
}

// Returns a position in FIcons, which records keep as their IconIndex; entries must therefore not
// be moved or removed while records refer to them. Positions 0 and 1 are fixed as the folder and
// the plain file. Icons shared by extension are found again through FExtIcons, while a file with
// its own icon gets a new entry on each call.
int32_t Tfrv::IconIndexFor(const std::string& path, const std::string& upperExt, TFileKind kind,
                           bool isFolder, bool ownIcon) {
    if (!FIconProvider) FIconProvider = std::make_unique<QFileIconProvider>();
    if (FIcons.empty()) {
        FIcons.push_back(FolderIcon());     // 0: folder
        FIcons.push_back(PlainFileIcon());  // 1: plain file
    }
    // Folders are settled before ownIcon is looked at, so a link that is listed as a folder gets
    // the folder icon too.
    if (isFolder) return 0;
    if (ownIcon) {
        QIcon icon = FIconProvider->icon(QFileInfo(QFile::decodeName(path.c_str())));
        if (icon.isNull()) return 1;
        FIcons.push_back(icon);
        return static_cast<int32_t>(FIcons.size() - 1);
    }
    auto found = FExtIcons.find(upperExt);
    if (found != FExtIcons.end()) return found->second;
    QIcon icon = FileIconFor(path, kind);
    int32_t index = 1;
    if (!icon.isNull()) {
        FIcons.push_back(icon);
        index = static_cast<int32_t>(FIcons.size() - 1);
    }
    // The fallback is remembered as well: an extension without an icon is stored as 1 and not
    // looked up again.
    FExtIcons[upperExt] = index;
    return index;
}

// ListFolder and DirTree1Change set this folder with its trailing separator, which is why callers
// append a file name directly and strip the separator before showing the path.
std::string Tfrv::CurrentFolder() const {
    return FFolderPanel->Folder();
}

TFileListing& Tfrv::FileList() {
    return FFolderPanel->Records();
}

// Makes the record of one entry and hands it to the listing, which owns it from then on. The
// folder must end with a separator, since the name is appended as it is, and GetFileKind must just
// have been called for this entry.
TFileObject* Tfrv::AddFileObject(const std::string& folder, const TDirEntry& entry,
                                 TFileKind kind) {
    TFileListing& listing = FileList();
    auto made = std::make_unique<TFileObject>();
    made->Name = entry.Name;
    made->Size = entry.Size;
    made->WriteTime = entry.WriteTime;
    made->IsFolder = entry.IsFolder;
    made->LargeThumbOffset = -1;
    made->Kind = kind;
    std::string path = folder + entry.Name;
    TFileKind seen = kind;
    std::string ext = FLastExt;
    if (kind == fkShortcut) {
        // A link is judged by what it points to.
        std::string target = FLinkTarget;
        // For /a/b/plan.dwg the last slash is at 4, giving the folder "/a/b/" and the name
        // "plan.dwg". Without a slash, rfind returns npos and npos + 1 wraps to 0, so the folder
        // is empty and the whole text is the name.
        auto slash = target.rfind('/');
        seen = qeldesk::GetFileKind(target.substr(0, slash + 1), target.substr(slash + 1), FDataCad,
                                    false);
        ext = UpperExtension(target.substr(slash + 1));
    }
    // A file of a known kind shows just its icon unless its extension is among the thumbnail
    // kinds; one of no known kind depends on the ShellThumbs setting. For a link, both the kind
    // and the extension are the target's, while the record's own Kind stays fkShortcut.
    if (seen != fkFolder && seen != fkOther)
        made->IconOnly = !ExtensionInList(ThumbFilterToken(ext), FFilters->ThumbKinds());
    else
        made->IconOnly = seen == fkOther && !FFilters->ShellThumbs();
    made->NoThumbnail = true;
    made->WantsThumbnail = true;
    bool ownIcon = kind == fkShortcut || (!ext.empty() && ExtensionInList(ext, OwnIconExtensions));
    // The path is that of the entry itself, even for a link, whose extension and kind come from
    // the target.
    made->IconIndex = IconIndexFor(path, ext, seen, entry.IsFolder, ownIcon);
    made->CellIndex = -1;
    made->DwgVersion = 0;
    made->Description = GetDescription(entry.Name);
    TFileObject* record = listing.Add(std::move(made));
    // Both numbers start as the record's place in the listing: the third record gets 2.
    // RecordIndex is what a row stores to find its record, while ListPosition is later set to -2
    // when the file has gone.
    record->ListPosition = record->RecordIndex = listing.Count() - 1;
    return record;
}

// Lists a folder from nothing: old rows, records and cells are dropped, entries are read and
// filtered into records, and rows and thumbnail cells are built from those. Refreshes stay
// suppressed and the list is not repainted until the rows are complete. An empty folder name
// clears the panel and returns with the watch off.
void Tfrv::ListFolder(const std::string& folder) {
    // A new number makes any thumbnail pass still queued for an earlier listing give up when its
    // turn comes.
    ++FListingSerial;
    // Kept for the end, where going up focuses the folder just left. From /a/b/c/ to /a/b/ the
    // text after the first 5 characters, up to the next slash, is "c"; from /a/b/c/ straight to
    // /a/ it is "b".
    const std::string left = FListedDir;
    FListedDir = folder.empty() ? folder : AddTrailingBackslash(folder);
    FFolderPanel->SetFolder(FListedDir);
    // The watch is off while the rows are rebuilt; WatchListedFolder starts it again for the new
    // folder at the end.
    DWatch->SetActive(false);
    setWindowTitle(QString::fromStdString("QEL - " + folder + " (" + FFilters->Mask() + ")"));
    FDescribedDir = folder;
    OpenFolderDescriptions(folder);
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    FFolderPanel->Clear();
    ForgetShownFile();
    FThumbPanel->ClearCells();
    if (folder.empty()) {
        ListView1->setUpdatesEnabled(true);
        return;
    }
    FListingComplete = false;
    FRefreshSuppressed = true;
    std::vector<TDirEntry> entries = ReadFolderEntries(folder);
    FileList().Reserve(entries.size());
    int32_t pictures = 0;
    for (const TDirEntry& entry : entries) {
        // The mask applies to files alone, so subfolders stay reachable whatever the filter is.
        if (!entry.IsFolder && !FFilters->Passes(entry.Name)) continue;
        TFileKind kind = GetFileKind(folder, entry.Name, entry.IsLink);
        // This count is taken before any cells exist; it decides below whether a swap is opened
        // for the folder.
        if (kind != fkFolder && kind != fkDataCadPreview) ++pictures;
        FFolderPanel->Count(entry);
        try {
            AddFileObject(folder, entry, kind);
        } catch (const std::exception&) {
            // a record that cannot be made leaves its entry out
        }
    }
    FThumbPanel->SetCount(pictures);
    ShowTotals();
    // A checked sort command takes precedence over the sort kind the panel already has.
    if (Action(MainAction::Sbname)->isChecked())
        FFolderPanel->SetSortKind(1);
    else if (Action(MainAction::sbsize)->isChecked())
        FFolderPanel->SetSortKind(2);
    else if (Action(MainAction::sbDate)->isChecked())
        FFolderPanel->SetSortKind(3);
    else if (Action(MainAction::Sbtype)->isChecked())
        FFolderPanel->SetSortKind(4);
    else if (FFolderPanel->SortKind() > 0)
        FFolderPanel->SetSortKind(0);  // a column sort stays with the arrow that shows it
    SetViewMode(PressedViewButton());
    // The previous folder's swap is closed even if this folder has no pictures and opens none.
    // LoadFolder opens one later if pictures appear.
    FThumbStore->CloseSwap();
    if (FThumbPanel->Count() > 0) FThumbStore->OpenSwap(folder);
    bool dwgProperties = PagesDlg && PagesDlg->Checked("cbxDWGProp");
    QList<QTreeWidgetItem*> items;
    items.reserve(FileList().Count());
    for (int32_t i = 0; i < FileList().Count(); ++i) {
        TFileObject* record = FileList()[i];
        if (dwgProperties && record->Kind == fkDwg) {
            // A version of 0 means that it has not been read yet; ReadDrawingProperties chooses
            // its way of reading by this number.
            if (record->DwgVersion == 0) ReadDwgVersion(folder + record->Name, *record);
            ReadDrawingProperties(folder + record->Name, *record, false);
        }
        // Rows are made outside the list and added in one call, so the view handles one insertion
        // rather than one for each file.
        auto* item = new QTreeWidgetItem;
        FillListItem(item, i, true);
        items.push_back(item);
    }
    ListView1->addTopLevelItems(items);
    // Sorting comes before the cells, because BuildThumbCells numbers them in the order of the
    // rows.
    FFolderPanel->Sort(FFolderPanel->SortKind());
    BuildThumbCells();
    FitListColumns();
    // Gone up: the folder just left is the one focused, as in every file manager.
    if (left.size() > FListedDir.size() && left.compare(0, FListedDir.size(), FListedDir) == 0)
        FocusFile(
            left.substr(FListedDir.size(), left.find('/', FListedDir.size()) - FListedDir.size()));
    ListView1->setUpdatesEnabled(true);
    FListingComplete = true;
    FRefreshSuppressed = false;
    // Comes last because it also clears the changed flag and restarts the one-second interval, so
    // the next repaint doesn't at once refresh what has just been listed.
    WatchListedFolder(folder);
    // The thumbnail pass yields to the event loop between cells: it runs from there, and only
    // while this listing is still the one shown.
    uint64_t serial = FListingSerial;
    // The serial is captured by value and compared with the member when the timer fires; a
    // difference means that another listing has begun since.
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == FListingSerial && !FClosing) BuildThumbnails();
    });
}

// Replaces a record's description with text from the drawing: the summary for versions 5 to 9, the
// attributes for version 4. When there is no such text to read, clearOthers decides whether the
// present description is kept, as ListFolder asks, or emptied, as RenewDescriptions asks.
// DwgVersion must be filled in beforehand.
void Tfrv::ReadDrawingProperties(const std::string& path, TFileObject& record, bool clearOthers) {
    if (record.DwgVersion >= 5 && record.DwgVersion <= 9) {
        record.Description = ReadDwgSummaryText(path);
    } else if (record.DwgVersion == 4) {
        std::string text;
        if (DwgAttributesToText(path, text))
            record.Description = text;
        else if (clearOthers)
            record.Description.clear();
    } else if (clearOthers) {
        record.Description.clear();
    }
}

void Tfrv::ShowTotals() {
    if (!StatusBar1.empty())
        StatusBar1[0]->setText(QString::fromStdString(FFolderPanel->TotalsText()));
}

// Gives each column but the last the width of its widest text, with the header's own size as the
// least. Every row is measured, so the cost grows with the length of the list.
void Tfrv::FitListColumns() {
    QHeaderView* header = ListView1->header();
    int last = ListView1->columnCount() - 1;
    // An empty list has nothing to fit: the widths stay as read or as the user left them.
    if (last < 1 || ListView1->topLevelItemCount() == 0) return;
    QFontMetrics metrics(ListView1->font());
    QStyle* style = ListView1->style();
    int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 1);
    int padding = 2 * margin + metrics.averageCharWidth();
    std::vector<int> widths(static_cast<size_t>(last));
    for (int c = 0; c < last; ++c) widths[c] = header->sectionSizeHint(c);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        for (int c = 0; c < last; ++c)
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(item->text(c)) + padding);
    }
    int icon = ListView1->iconSize().isValid()
                   ? ListView1->iconSize().width()
                   : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, ListView1);
    // A long name may take half the list, no more.
    constexpr int MinNameWidth = 120;
    // With a viewport 800 wide the name column may have up to 400. With one 200 wide, half would
    // be 100, so the upper bound is raised to 120; std::clamp requires that it is not below the
    // lower one.
    widths[0] = std::clamp(widths[0] + icon + margin, MinNameWidth,
                           std::max(MinNameWidth, ListView1->viewport()->width() / 2));
    for (int c = 0; c < last; ++c) ListView1->setColumnWidth(c, widths[c]);
}

// Fills a new or an existing row from its record and ties the two together: the row keeps the
// record's index under UserRole, and the record keeps a pointer to the row. Whoever deletes the
// row must clear that pointer, as LoadFolder does.
void Tfrv::FillListItem(QTreeWidgetItem* item, int32_t recordIndex, bool withIcon) {
    TFileObject* record = FileList()[recordIndex];
    item->setText(0, QFile::decodeName(record->Name.c_str()));
    item->setText(1, QString::fromStdString(FormatFileSize(record->Size)));
    item->setText(2, QString::fromStdString(FormatFileTime(FileTimeToSystem(record->WriteTime))));
    FillDescriptionColumns(record->Description, item);
    if (withIcon && record->IconIndex >= 0 &&
        record->IconIndex < static_cast<int32_t>(FIcons.size()))
        item->setIcon(0, FIcons[record->IconIndex]);
    item->setData(0, Qt::UserRole, recordIndex);
    record->ListItem = item;
}

TFileObject* Tfrv::RecordOfItem(QTreeWidgetItem* item) const {
    return FFolderPanel->RecordOfItem(item);
}

QTreeWidgetItem* Tfrv::ItemOfRecord(const TFileObject* record) const {
    return TFolderPanel::ItemOfRecord(record);
}

// Numbers the thumbnail cells in the order of the rows, so it has to run again after rows are
// added, removed or sorted.
void Tfrv::BuildThumbCells() {
    auto fills = [](const TFileObject* r) {
        return r->ListPosition != -2 && r->Kind != fkFolder && r->Kind != fkDataCadPreview &&
               r->WantsThumbnail;
    };
    std::vector<TFileObject*> cells;
    int32_t cell = 0;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        TFileObject* record = RecordOfItem(ListView1->topLevelItem(i));
        if (!record) continue;
        // A row without a cell of its own gets the number of the next cell: a picture, a folder
        // and another picture get 0, 1 and 1. After the last picture the number equals the count
        // of cells, so CellIndex alone doesn't prove that a record has a cell.
        record->CellIndex = cell;
        if (fills(record)) {
            cells.push_back(record);
            ++cell;
        }
    }
    FThumbPanel->SetCells(std::move(cells));
    FitThumbGrid();
}

// Compares the disk with the records and returns true when nothing has changed. New entries get
// their records here, but no rows: on false, FormPaint calls LoadFolder, which brings the list
// into line.
bool Tfrv::RefreshFolderChanges(const std::string& folder) {
    std::string base = AddTrailingBackslash(folder);
    const bool unchanged = FFolderPanel->Rescan(
        ReadFolderEntries(base),
        [this](const TDirEntry& entry) { return entry.IsFolder || FFilters->Passes(entry.Name); },
        [&](const TDirEntry& entry) -> TFileObject* {
            // This call must stay directly before AddFileObject, which uses the extension and link
            // target it leaves behind.
            TFileKind kind = GetFileKind(base, entry.Name, entry.IsLink);
            TFileObject* record = nullptr;
            try {
                record = AddFileObject(base, entry, kind);
            } catch (const std::exception&) {
                return nullptr;
            }
            record->Description.clear();
            if (kind == fkDwg) ReadDwgVersion(base + entry.Name, *record);
            return record;
        });
    ShowTotals();
    return unchanged;
}

// Applies the gone and new files found by the rescan to the rows already there. The work is done
// on the current folder. The selection is saved at the start and applied again at the end, once
// the rows are in place.
void Tfrv::LoadFolder(const std::string& /*folder*/) {
    SaveSelectionFlags();
    if (!FRefreshSuppressed &&
        (!FFolderPanel->GoneFiles().empty() || !FFolderPanel->NewFiles().empty())) {
        FRefreshSuppressed = true;
        FListingComplete = false;
        // The name is copied now because the focused record may be among the gone ones, whose
        // names are overwritten below.
        std::string focusName =
            FFolderPanel->Focused() ? FFolderPanel->Focused()->Name : std::string();
        ListView1->setUpdatesEnabled(false);
        for (TFileObject* record : FFolderPanel->TakeGoneFiles()) {
            QTreeWidgetItem* item = ItemOfRecord(record);
            if (!item) {
                // Without a link to its row, the record's row is looked for by the name shown in
                // the first column.
                for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* row = ListView1->topLevelItem(i);
                    if (row->text(0) == QFile::decodeName(record->Name.c_str())) {
                        item = row;
                        break;
                    }
                }
            }
            // Deleting a QTreeWidgetItem also takes it out of its list, and deleting null does
            // nothing.
            delete item;
            FFolderPanel->Forget(record);
            // Has to be compared before the record's name is replaced by GoneRecordName.
            if (CurrentFolder() + record->Name == FCurrentFile) ForgetShownFile();
            // The record is marked instead of being taken out of the listing here, because the
            // other rows find their records by index. Code that walks the listing has to skip
            // records marked with -2.
            record->ListPosition = -2;
            record->Name = GoneRecordName;
            record->CellIndex = -1;
            record->ListItem = nullptr;
            record->Selected = false;
        }
        bool storeChanged = false;
        std::vector<TFileObject*> applied = FFolderPanel->TakeNewFiles();
        for (TFileObject* record : applied) {
            record->LargeThumbOffset = -1;
            auto* item = ItemOfRecord(record);
            // A record that already has a row stands for a changed file: the row is reused, with
            // the columns after the name emptied before they are filled again. A new file gets a
            // row at the bottom, and the sort below puts it in place.
            if (item) {
                for (int c = 1; c < item->columnCount(); ++c) item->setText(c, QString());
            } else {
                item = new QTreeWidgetItem;
                ListView1->addTopLevelItem(item);
                record->ListPosition = ListView1->topLevelItemCount() - 1;
            }
            FillListItem(item, record->RecordIndex, true);
            storeChanged =
                storeChanged || QString::fromStdString(record->Name)
                                        .compare(DescriptionStoreName, Qt::CaseInsensitive) == 0;
        }
        // Done once, after all the new rows exist, since it writes into the row of each record
        // that is not gone.
        if (storeChanged) RenewDescriptions();
        BuildThumbCells();
        // A folder listed without pictures has no swap open yet, so the first picture to arrive
        // opens it before thumbnails are made.
        if (!FThumbPanel->Cells().empty() && !FThumbStore->SwapOpen())
            FThumbStore->OpenSwap(CurrentFolder());
        MakeNewThumbnails(applied);
        FFolderPanel->Sort(FFolderPanel->SortKind());
        // The sort may have moved rows, so the cells built above are numbered again in the new
        // order.
        BuildThumbCells();
        if (!focusName.empty()) {
            for (int32_t i = 0; i < FileList().Count(); ++i) {
                TFileObject* r = FileList()[i];
                // Gone records are passed over. If the focused file itself has vanished, no name
                // matches and the focus is not set here.
                if (r->ListPosition != -2 && r->Name == focusName) {
                    r->Selected = true;
                    FFolderPanel->SetFocused(r);
                    FFolderPanel->SetSavedFocus(r);
                    ShowFileProperties();
                    break;
                }
            }
        }
        FitListColumns();
        ListView1->setUpdatesEnabled(true);
    }
    FListingComplete = true;
    ApplySelectionFlags();
    ListView1->viewport()->update();
    FRefreshSuppressed = false;
    Timer1->start();
}

// Reads the folder's descriptions again and rewrites the description columns of the rows, without
// touching names, sizes or icons.
void Tfrv::RenewDescriptions() {
    OpenFolderDescriptions(CurrentFolder());
    bool dwgProperties = PagesDlg && PagesDlg->Checked("cbxDWGProp");
    for (int32_t i = 0; i < FileList().Count(); ++i) {
        TFileObject* record = FileList()[i];
        // A gone record has neither its name nor a row any more, so there is nothing to look up or
        // fill.
        if (record->SyncState == ssGone) continue;
        if (dwgProperties)
            ReadDrawingProperties(CurrentFolder() + record->Name, *record, true);
        else
            record->Description = GetDescription(record->Name);
        FillDescriptionColumns(record->Description, ItemOfRecord(record));
    }
}

}  // namespace qeldesk
