// The two views of the folder's records, the selection carried between them, opening files,
// entering folders, dragging files out and following links.
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DrawingPrint.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/ListViewLook.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/system/ShellOpen.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// A message that ends as a sentence does, whatever the reason given ends with.
std::string Sentence(std::string text) {
    // Only a full stop counts as an ending: "disk full" becomes "disk full.", "disk full." stays
    // as it is, and an empty text stays empty.
    if (!text.empty() && text.back() != '.') text.push_back('.');
    return text;
}

}  // namespace

// Palettes and fonts are fetched, changed and set back, so whatever the look does not name, such
// as the font size, keeps its value. Both views are dressed, the hidden one included.
void Tfrv::ApplyViewLook() {
    const TViewLook& look = FSettings->Look();
    TDrawThumb* dgn = FThumbPanel->Grid();
    QPalette grid = dgn->palette();
    grid.setColor(QPalette::Base, ColorOf(look.IMBackGround));
    grid.setColor(QPalette::Text, ColorOf(look.ImgFontColor));
    dgn->setPalette(grid);
    QFont gridFont = dgn->font();
    gridFont.setFamily(QString::fromStdString(look.ImgFontName));
    gridFont.setBold(look.ImgFontBold);
    dgn->setFont(gridFont);
    SetListColors(ListView1, ColorOf(look.LstBackGround), ColorOf(look.LstFontColor));
    QFont font = ListView1->font();
    font.setFamily(QString::fromStdString(look.LstFontName));
    font.setBold(look.LstFontBold);
    ListView1->setFont(font);
    ListView1->setMouseTracking(look.ListHotTracking);
    FGridLines->SetGridLines(look.ListGridLines);
    ListView1->viewport()->update();
    FitListColumns();  // a bolder or wider font needs wider columns
    dgn->viewport()->update();
}

// The list is the fallback: its button is returned whenever neither thumbnail button is checked,
// even if its own is not.
QAction* Tfrv::PressedViewButton() const {
    for (MainAction view : {MainAction::tbLarge, MainAction::tbSmall})
        if (Action(view)->isChecked()) return Action(view);
    return Action(MainAction::tbList);
}

// Leaves exactly one of the two views showing, and the thumbnail grid disabled while the list is
// up. The selection is not carried over here: callers put this call between SaveSelectionFlags and
// ApplySelectionFlags.
void Tfrv::SetViewMode(QAction* button) {
    button->setChecked(true);
    ApplyViewLook();
    TDrawThumb* dgn = FThumbPanel->Grid();
    if (button == Action(MainAction::tbList)) {
        dgn->hide();
        dgn->setEnabled(false);
        ListView1->setIconSize(QSize(16, 16));
        ListView1->show();
        ListView1->raise();
    } else {
        ListView1->hide();
        FitThumbGrid();
        dgn->setEnabled(true);
        dgn->show();
        dgn->raise();
    }
}

void Tfrv::tbSmallClick(QAction* button) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The order matters: the selection is read from the view in use before the switch and written
    // to the new one after it. Saving after the switch would store the other view's selection over
    // the user's.
    SaveSelectionFlags();
    SetViewMode(button);
    ApplySelectionFlags();
    QApplication::restoreOverrideCursor();
}

void Tfrv::tbListClick() {
    SaveSelectionFlags();
    SetViewMode(Action(MainAction::tbList));
    ApplySelectionFlags();
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (TFileObject* r = RecordOfItem(item); r && r->IconIndex < int32_t(FIcons.size()))
            item->setIcon(0, FIcons[r->IconIndex]);
    }
    ListView1->setFocus();
}

// The records' Selected flags are the common ground between the views: the list writes its row
// states into them here, and ApplySelectionFlags reads them back. The focus is saved before the
// test for an empty folder, so that an older saved focus does not linger.
void Tfrv::SaveSelectionFlags() {
    FFolderPanel->SetSavedFocus(FFolderPanel->Focused());
    if (FileList().Count() == 0) return;
    if (!ThumbViewShown()) {
        for (int32_t i = 0; i < FileList().Count(); ++i) {
            TFileObject* r = FileList()[i];
            // A record without a row keeps the flag it had.
            if (auto* item = ItemOfRecord(r)) r->Selected = item->isSelected();
        }
    } else {
        FThumbPanel->SaveSelection();
    }
}

void Tfrv::ApplySelectionFlags() {
    if (FileList().Count() == 0) return;
    // Selecting rows and moving the current item send signals that end in ListView1SelectItem. The
    // flag makes it return at once; without it, restoring a selection would change the focus and
    // show file properties along the way.
    FApplyingSelection = true;
    if (!ThumbViewShown()) {
        for (int32_t i = 0; i < FileList().Count(); ++i) {
            TFileObject* r = FileList()[i];
            if (auto* item = ItemOfRecord(r)) item->setSelected(r->Selected);
        }
        if (auto* focus = ItemOfRecord(FFolderPanel->SavedFocus())) {
            // NoUpdate moves the current item without touching the selection. The plain call would
            // select by the view's own rules and could undo the rows just restored.
            ListView1->setCurrentItem(focus, 0, QItemSelectionModel::NoUpdate);
            ListView1->scrollToItem(focus);
        }
    } else {
        FThumbPanel->ApplySelection(FFolderPanel->SavedFocus());
    }
    FApplyingSelection = false;
}

bool Tfrv::HasSelection() const {
    if (ThumbViewShown()) return FThumbPanel->HasSelection();
    return !ListView1->selectedItems().isEmpty();
}

// For the list, records come in row order, which need not be the order of FileList. Rows without a
// record are left out. The pointers belong to the listing, so callers that may reload the folder
// work with SelectedNames instead.
std::vector<TFileObject*> Tfrv::SelectedRecords() const {
    if (ThumbViewShown()) return FThumbPanel->SelectedRecords();
    std::vector<TFileObject*> records;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (!item->isSelected()) continue;
        if (TFileObject* r = RecordOfItem(item)) records.push_back(r);
    }
    return records;
}

std::vector<std::string> Tfrv::SelectedNames() const {
    std::vector<std::string> names;
    for (const TFileObject* record : SelectedRecords()) names.push_back(record->Name);
    return names;
}

// Returns the full paths of the selected regular files and, when some of the selection had to be
// left out, renews the listing as well. With "..", "sub" and "a.dwg" selected there are three
// names but one path, so the refresh runs. The names are copies and outlast the records they came
// from.
std::vector<std::string> Tfrv::PrepareDragFiles() {
    std::vector<std::string> files;
    const std::vector<std::string> names = SelectedNames();
    for (const std::string& name : names) {
        const std::string path = CurrentFolder() + name;
        // With an error code the test does not throw; a file that cannot be examined counts as not
        // draggable.
        std::error_code ec;
        if (name != ".." && fs::is_regular_file(path, ec)) files.push_back(path);
    }
    if (files.size() < names.size()) {
        // Folders and vanished files are not dragged; the folder may have changed under us.
        // The tree and the second panel follow the file system by themselves.
        if (!RefreshFolderChanges(CurrentFolder())) LoadFolder(CurrentFolder());
        PurgeMissingEntries(CurrentFolder(), FileList());
    }
    return files;
}

void Tfrv::StartFileDrag(const std::vector<std::string>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << FileUrl(f);
    data->setUrls(urls);
    // The drag takes ownership of the mime data. The list serves as the drag's source for files
    // from the second panel too.
    auto* drag = new QDrag(ListView1);
    drag->setMimeData(data);
    // Does not return until the drop or its cancelling, and events are handled meanwhile. Callers
    // therefore update their press state before coming here.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// Takes one of three ways: drawings that need rendering are printed by PrintDrawing, other files
// with the verb "print" go to the platform's printing, and any other verb, the empty one included,
// opens the default program. The failure callbacks hold a guarded pointer and a copy of the path,
// so a report that arrives after the window is gone is dropped.
void Tfrv::ShellOpen(const std::string& path, const std::string& verb) {
    QPointer<Tfrv> self(this);
    if (verb == "print" && IsDrawingToRender(GetPathFileKind(path))) {
        PrintDrawing(*this, path);
        return;
    }
    if (verb == "print") {
        platform::PrintFile(path, [self, path](const std::string& reason) {
            if (self) platform::ShowMessage(Sentence("Cannot print " + path + ": " + reason), self);
        });
        return;
    }
    platform::OpenWithDefaultProgram(path, [self, path](const std::string& reason) {
        if (self) platform::ShowMessage(Sentence("Cannot open " + path + ": " + reason), self);
    });
}

// True means that a viewer is set for the extension, not that it started. A failed start is
// reported here and still returns true, so ListView1DblClick does not go on to the default
// program.
bool Tfrv::OpenWithAssociatedViewer(const std::string& path) {
    // Extensions of fewer than two letters have no association.
    std::string ext = UpperExtension(fs::path(path).filename().native());
    // The length includes the dot: ".C" has two characters and is turned down, while ".DWG" has
    // four and is looked up as "DWG".
    if (ext.size() < 3 || !PagesDlg) return false;
    std::string viewer = StripQuotes(PagesDlg->LookupViewer(ext.substr(1)));
    if (viewer.empty()) return false;
    std::string reason;
    if (!platform::StartProgram(viewer, {path}, {}, reason)) platform::ShowMessage(reason, this);
    return true;
}

// Both signals joined in ConnectListing end here. Deselecting is ignored, so the last focused
// record and FCurrentFile stay in place when a selection is cleared.
void Tfrv::ListView1SelectItem(QTreeWidgetItem* item, bool selected) {
    if (FApplyingSelection || FClosing || FileList().Count() == 0 || !item || !selected) return;
    TFileObject* record = RecordOfItem(item);
    if (!record) return;
    // The focus and the selection both report one click: the file is shown once.
    const bool shown = record == FFolderPanel->Focused() && FShownListing == FListingSerial;
    FFolderPanel->SetFocused(record);
    FCurrentFile = CurrentFolder() + FFolderPanel->Focused()->Name;
    // Whether the file was shown is worked out before SetFocused, as afterwards the record would
    // always match. The listing number counts too: if FShownListing is 4 and FListingSerial 5, the
    // same record is shown again.
    if (item == ListView1->currentItem() && !shown) {
        FShownListing = FListingSerial;
        ShowFileProperties();
    }
}

// Acts on the one focused record, however many are selected. An archive that TryOpenArchive takes
// ends the matter; otherwise ".." and folders move the tree, and files go to the associated viewer
// first and to ShellOpen if there is none. Printing skips the viewer.
void Tfrv::ListView1DblClick(bool printVerb) {
    if (!HasSelection() || TryOpenArchive()) return;
    if (!FFolderPanel->Focused()) return;
    // Kept as a copy, since entering a folder can replace the records while the path is still
    // needed at the end.
    std::string path = CurrentFolder() + FFolderPanel->Focused()->Name;
    if (FFolderPanel->Focused()->Name == "..") {
        // The closing slash has to go first: the parent of "/home/a/" would be "/home/a", whereas
        // "/home/a" gives "/home".
        std::string parent =
            fs::path(RemoveTrailingBackslash(CurrentFolder())).parent_path().native();
        SelectTreeFolder(parent.empty() ? "/" : parent);
    } else if (FFolderPanel->Focused()->IsFolder) {
        SelectTreeFolder(path);
    } else if (printVerb || !OpenWithAssociatedViewer(path)) {
        ShellOpen(path, printVerb ? "print" : "");
    }
    AddDwgToHistory(path);
}

bool Tfrv::ListView1DblClickAt(const QPoint& at) {
    // The row under the pointer opens whatever happened between the two clicks: rows renewed
    // by a refresh in between made the view take the second click for a first one.
    QTreeWidgetItem* item = ListView1->itemAt(at);
    const TFileObject* record = item ? RecordOfItem(item) : nullptr;
    if (!record) return false;
    const std::string name = record->Name;
    ListView1->setCurrentItem(item, 0,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Selecting it may have renewed the rows once more: the record is looked up by its name.
    const int32_t index = FileList().IndexOfFile(name);
    // The file vanished while its row was being selected. True still tells the caller that the
    // click fell on a record.
    if (index < 0) return true;
    FFolderPanel->SetFocused(FileList()[index]);
    FCurrentFile = CurrentFolder() + name;
    ListView1DblClick(false);
    return true;
}

// Records where a press began, for ListView1MouseMove to measure from, and arms one drag.
void Tfrv::ListView1MouseDown(QMouseEvent* event) {
    FPressPoint = event->position().toPoint();
    FPressSet = true;
    FDragStarted = false;
    // A right press flips the row under it, so a row can be added to or taken from the selection.
    if (event->button() == Qt::RightButton)
        if (QTreeWidgetItem* item = ListView1->itemAt(FPressPoint))
            item->setSelected(!item->isSelected());
}

// An empty or unknown name leaves the view as it was.
void Tfrv::FocusFile(const std::string& name) {
    const int32_t index = name.empty() ? -1 : FileList().IndexOfFile(name);
    if (index < 0) return;
    TFileObject* record = FileList()[index];
    if (ThumbViewShown()) {
        FThumbPanel->SelectRecord(record, true);
    } else if (QTreeWidgetItem* item = ItemOfRecord(record)) {
        ListView1->setCurrentItem(item, 0,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListView1->scrollToItem(item);
    }
}

void Tfrv::SelectFocusedOnly() {
    if (ThumbViewShown()) {
        FThumbPanel->SelectCurrentOnly();
    } else {
        if (ListView1->topLevelItemCount() == 0) return;
        QTreeWidgetItem* focus = ListView1->currentItem();
        // The loop runs over a copy of the selection, so deselecting rows on the way does not
        // disturb it.
        for (QTreeWidgetItem* item : ListView1->selectedItems())
            if (item != focus) item->setSelected(false);
    }
    FDragStarted = false;
}

bool Tfrv::IsDragGesture(const QMouseEvent& event, const QPoint& press) {
    const Qt::MouseButtons buttons = event.buttons();
    // Equality asks for exactly one button: left and right held together are no drag.
    if (buttons != Qt::LeftButton && buttons != Qt::RightButton) return false;
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Ten pixels at least, more when the desktop asks for more.
    const int distance = std::max(10, QApplication::startDragDistance());
    const QPoint at = event.position().toPoint();
    // Each axis is measured by itself. With a distance of ten, a move from (100, 100) to (109,
    // 109) is not yet a drag, while one to (110, 100) is.
    return std::abs(at.x() - press.x()) >= distance || std::abs(at.y() - press.y()) >= distance;
}

void Tfrv::ListView1MouseMove(QMouseEvent* event) {
    if (!FPressSet || !IsDragGesture(*event, FPressPoint)) return;
    if (FDragStarted) {
        SelectFocusedOnly();
        return;
    }
    if (ListView1->selectedItems().isEmpty()) return;
    std::vector<std::string> files = PrepareDragFiles();
    if (files.empty()) return;
    // Both flags change before the drag starts, because mouse moves may be handled before
    // StartFileDrag returns and would otherwise begin another.
    FDragStarted = true;
    FPressSet = false;  // one drag per press
    StartFileDrag(files);
}

// Returns true only once a drag has run; without a press, a long enough move or a regular file in
// the selection it returns false and leaves the press as it was.
bool Tfrv::SecondPanelMouseMove(QMouseEvent* event) {
    if (!FPanelPress || !IsDragGesture(*event, *FPanelPress)) return false;
    const std::string panel = AddTrailingBackslash(FSecondPanel->Folder());
    std::vector<std::string> files;
    for (const std::string& name : FSecondPanel->Selection()) {
        std::error_code ec;
        if (fs::is_regular_file(panel + name, ec)) files.push_back(panel + name);
    }
    if (files.empty()) return false;
    FPanelPress.reset();  // one drag per press
    StartFileDrag(files);
    return true;
}

// Only the first selected name is followed.
void Tfrv::Openfilelocation1Click() {
    const std::vector<std::string> names = SelectedNames();
    if (!HasSelection() || names.empty()) return;
    // ".." stands for the parent folder, which is what the user is told about.
    std::string path = NormalPath(CurrentFolder() + names.front());
    std::error_code ec;
    // This test looks at the entry itself, while is_directory below follows links.
    if (!fs::is_symlink(path, ec)) {
        const char* what = fs::is_directory(path, ec) ? "The folder " : "The file ";
        platform::ShowMessage(what + path + " is not a link.", this);
        return;
    }
    std::string target = ResolveLink(path);
    std::string folder = NormalPath(fs::path(target).parent_path().native());
    // Only the folder has to exist. If the link resolves to "/data/a.dwg", the window goes to
    // "/data" without checking for the file.
    if (target.empty() || !DirectoryExists(folder)) {
        platform::ShowMessage(
            "The link " + path + " points to " + target + ", which does not exist.", this);
        return;
    }
    GoToTargetFolder(folder);
}

// Works on the list's rows even when thumbnails are showing, unlike FocusFile. The focus and
// FCurrentFile are set directly, as ListView1SelectItem may return early and leave them unchanged.
void Tfrv::SelectFileByName(const std::string& name) {
    int32_t index = FileList().IndexOfFile(name);
    QTreeWidgetItem* item = index < 0 ? nullptr : ItemOfRecord(FileList()[index]);
    if (!item) return;
    ListView1->setCurrentItem(item, 0,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollToItem(item);
    FFolderPanel->SetFocused(FileList()[index]);
    FCurrentFile = CurrentFolder() + name;
}

void Tfrv::ClearBottomPanels() {
    AutoSizeGridColumns(sg);
    AutoSizeGridColumns(sgd);
    // Column 0 keeps its text. Cells that were never filled have no item and are passed over.
    for (int row = 0; row < sg->rowCount(); ++row)
        for (int column = 1; column < sg->columnCount(); ++column)
            if (QTableWidgetItem* cell = sg->item(row, column)) cell->setText(QString());
    mkeys->clear();
}

void Tfrv::ConnectListing() {
    // Both signals are needed: moving to a row that is already selected changes only the current
    // item, and selecting the row that is already current changes only the selection. The new item
    // is null when the list empties, hence the test.
    connect(ListView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now) { ListView1SelectItem(now, now && now->isSelected()); });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        ListView1SelectItem(ListView1->currentItem(),
                            ListView1->currentItem() && ListView1->currentItem()->isSelected());
    });
    connect(ListView1, &QTreeWidget::itemActivated, this, [this] { ListView1DblClick(false); });
    // Mouse events of a scrolling view arrive at its viewport, so a filter on the list alone would
    // miss them.
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);  // its resizing refits the columns
}

}  // namespace qeldesk
