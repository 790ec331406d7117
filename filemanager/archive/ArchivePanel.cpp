/*
 * Shows the open archive as a list in a tab of the main window and turns clicks, keys and drags on
 * it into calls of the archive module. Opening fills the rows, each keeping its stored name as
 * hidden data, and commands collect those names from the selection and pass them on. After a
 * change the archive is read again so that the list matches the disk. The event filter feeds keys,
 * drags and drops into the same commands, while two flags keep dragging and previewing from
 * overlapping.
 */
#include "filemanager/archive/ArchivePanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressDialog>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>

#include "filemanager/archive/ArchiveModule.h"
#include "filemanager/archive/PackDialog.h"
#include "filemanager/common/MainIni.h"
#include "filemanager/window/FileCommands.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/QtText.h"
#include "platform/archive/ArchiveTypes.h"
#include "platform/core/FileNames.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtImages.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace fs = std::filesystem;

namespace {

// Archive extensions as the panel knows them: an extension of at least three characters (with
// its dot) that occurs in this text, so ".ZI" is taken as well.
constexpr const char* kArchiveExtensions =
    ".ZIP .GZ .BH .LHA .LZH .RAR .JAR .CAB .ARJ .ARC .ACE .ZOO";
// The entries the preview draws.
constexpr const char* kPictureExtensions =
    " .BMP .JPG .GIF .TIF .PCX .PNG .TGA .PCD .PSD .EPS .ICO .CAL";

// The dot is kept, so "photo.jpg" gives ".JPG"; the extension texts above are searched in that
// form.
std::string UpperExt(const std::string& name) {
    return QString::fromStdString(platform::ExtractFileExt(name)).toUpper().toStdString();
}

// The date as the list shows it: month, day and two-digit year with the locale's separator,
// then hours and minutes.
QString EntryDate(int64_t time) {
    // A known date is printed in the system's short form and its first character that is neither
    // digit nor letter is taken: "2/3/01" gives a slash. Without such a character the slash set
    // below stays.
    const QString sample = QLocale::system().toString(QDate(2001, 2, 3), QLocale::ShortFormat);
    QChar separator = '/';
    for (QChar c : sample)
        if (!c.isDigit() && !c.isLetter()) {
            separator = c;
            break;
        }
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time);
    // The order is fixed and each field has two digits, so the separator stands at index 2, where
    // the date comparison of the rows looks for it.
    return at.toString(QString("MM%1dd%1yy hh:mm").arg(separator));
}

// A row whose order follows the column's kind: names and texts ignoring case, folders
// without their last character, dates by day, sizes as numbers.
class TEntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Qt calls this while sorting, and the column sorted by decides how the two texts are read.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString a = text(column), b = other.text(column);
        switch (column) {
            case TArchivePanel::colFolder:
                // Without the closing slash "lib" sorts before "lib-x"; with it, "lib-x/" would
                // come first, because a hyphen precedes a slash in character order. An empty
                // folder stays empty.
                return a.left(a.size() - 1).compare(b.left(b.size() - 1), Qt::CaseInsensitive) < 0;
            case TArchivePanel::colDate: {
                // The separator is read back from the row's own text, and the time after the space
                // is cut off, so entries of the same day compare as equal.
                const QString format = "MM" + a.mid(2, 1) + "dd" + a.mid(2, 1) + "yy";
                const QDate da = QDate::fromString(a.section(' ', 0, 0), format);
                const QDate db = QDate::fromString(b.section(' ', 0, 0), format);
                return da.isValid() && db.isValid() && da < db;
            }
            case TArchivePanel::colSize:
                // As text "1000" would come before "900"; as numbers they sort the right way
                // round.
                return a.toLongLong() < b.toLongLong();
            default:
                return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    }
};

// Reads the name OpenArchive put in the second user role. The module looks entries up by this
// name, while the visible columns split it into name and folder.
std::string StoredName(const QTreeWidgetItem* item) {
    return S(item->data(TArchivePanel::colName, Qt::UserRole + 1).toString());
}

}  // namespace

// The list, tabs and actions belong to the window; the panel sets them up, listens to them and
// owns only the module and the pack dialog.
TArchivePanel::TArchivePanel(Tfrv& window)
    : FWindow(window),
      FModule(std::make_unique<TdtZip>(&window, window.ProgramDir())),
      FPack(std::make_unique<TfrmPack>(&window)) {
    QTreeWidget* list = FWindow.ListView2;
    list->setColumnCount(colCount);
    list->setHeaderLabels({"Filename", "Folder", "Date", "Unpacked", "File Type", "CRC"});
    list->setColumnWidth(colName, 200);
    list->setColumnWidth(colFolder, 200);
    list->setColumnWidth(colSize, 80);
    list->setColumnWidth(colType, 80);
    list->setColumnHidden(colCrc, true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsClickable(true);
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    // Both need the filter: key events arrive at the list, while mouse, drag and drop events
    // arrive at its viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list->header(), &QHeaderView::sectionClicked, this, &TArchivePanel::ColumnClick);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { RunEntry(); });
    connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { PreviewEntry(item); });
    // Enables the window's action as well as connecting it, and returns it so that a shortcut can
    // be set in the same statement.
    auto command = [this](MainAction name, void (TArchivePanel::*slot)()) {
        QAction* action = FWindow.Action(name);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    command(MainAction::Pack1, &TArchivePanel::btnzipClick)->setShortcut(QKeySequence("Alt+F5"));
    command(MainAction::btnzip, &TArchivePanel::btnzipClick);
    command(MainAction::Unpack1, &TArchivePanel::Unpack1Click);
    // The ini must be open before the next line dereferences it.
    OpenMainIni();
    FPack->ReadSettings(*MainIni);
    // The dialog is made at the first report of a job, and the command that started the job resets
    // it afterwards, so each job gets a new one. The empty button text leaves it without a cancel
    // button.
    FModule->OnProgress = [this](uint64_t done, uint64_t total) {
        if (!FProgress) {
            FProgress =
                std::make_unique<QProgressDialog>("Packing...", QString(), 0, 1000, &FWindow);
            FProgress->setWindowModality(Qt::WindowModal);
            // Jobs expected to end within half a second do not flash a dialog.
            FProgress->setMinimumDuration(500);
        }
        // Scaled to thousandths: 512 of 2048 bytes gives 250. A total of zero counts as finished
        // and avoids a division by zero.
        FProgress->setValue(total ? int(done * 1000 / total) : 1000);
        // Lets the dialog repaint during the packing loop, but holds back clicks and keys, which
        // could otherwise start another command in the middle of the job.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Kept in a replaceable member, so StartDragOut does not depend on how the drag is run.
    DragRunner = [](QDrag& drag) { return drag.exec(Qt::MoveAction); };
}

// Defined here because unique_ptr needs the complete types of the module and the dialog to delete
// them.
TArchivePanel::~TArchivePanel() = default;

const std::string& TArchivePanel::ArchivePath() const {
    return FModule->FArchive;
}

// True means that the focused file was taken as an archive, even if reading it failed, in which
// case OpenArchive has already told the user. False leaves the file to the caller.
bool TArchivePanel::TryOpenArchive() {
    if (!FWindow.HasSelection()) return false;
    const std::string path = FWindow.FocusedFile();
    const std::string ext = UpperExt(path);
    if (ext.size() < 3 || std::string_view(kArchiveExtensions).find(ext) == std::string_view::npos)
        return false;
    QTabWidget* pages = FWindow.bpage;
    const int tab = pages->indexOf(FWindow.ListView2);
    pages->setCurrentIndex(tab);
    // The tab is made visible only after a successful read.
    if (OpenArchive(path)) {
        pages->setTabVisible(tab, true);
        pages->setCurrentIndex(tab);
        FWindow.ListView2->show();
        // Neither squeezed out nor filling the panel.
        QList<int> sizes = FWindow.dfsSplitter1->sizes();
        if (sizes.size() == 2 && (sizes[0] == 0 || sizes[1] == 0)) {
            const int total = sizes[0] + sizes[1];
            // The second part is the remainder, not a third worked out by itself, so nothing is
            // lost to rounding: 1000 splits into 666 and 334.
            FWindow.dfsSplitter1->setSizes({total * 2 / 3, total - total * 2 / 3});
        }
    }
    return true;
}

// Rows and path are replaced before reading starts, so after a failure the list is empty and
// ArchivePath() already names the new file.
bool TArchivePanel::OpenArchive(const std::string& path) {
    QTreeWidget* list = FWindow.ListView2;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list->clear();
    FModule->FArchive = path;
    std::vector<platform::TArchiveEntry> entries;
    bool ok = !path.empty();
    const platform::TArchiveKind* kind =
        platform::ArchiveKindOfExtension(platform::ExtractFileExt(path));
    // A known format marked unreadable fails without being tried. An unknown extension gives no
    // kind and still goes to the reader, which decides.
    if (ok && kind && !kind->Readable) {
        ok = false;
    } else if (ok) {
        platform::TArchiveReader reader(path);
        reader.OnPassword = FModule->OnPassword;
        try {
            entries = reader.List();
        } catch (const platform::Exception&) {
            ok = false;
        }
    }
    // Restored before the message box, so the user does not face a wait cursor there. Reader
    // exceptions are caught above, which is what lets this line be reached.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        platform::MessageDlg("Error in packed file " + path + "!", platform::mtWarning,
                             {platform::mbOK}, &FWindow);
        return false;
    }
    QMimeDatabase mimes;
    // With sorting on, each added row could be moved at once; off, the rows keep the archive's
    // order until a header is clicked.
    list->setSortingEnabled(false);
    // The archive's path, where the tab is pointed at.
    FWindow.bpage->setTabToolTip(FWindow.bpage->indexOf(list), Q(path));
    for (const platform::TArchiveEntry& entry : entries) {
        // Passing the list makes it the owner, so clear() deletes the row. The derived class
        // brings the ordering by column.
        auto* item = new TEntryItem(list);
        item->setText(colName, Q(entry.Name));
        item->setText(colFolder, Q(entry.Folder));
        item->setText(colDate, EntryDate(entry.Time));
        item->setText(colSize, QString::number(entry.Size));
        // Judged by the name alone, as the entry's contents have not been extracted.
        const QMimeType mime = mimes.mimeTypeForFile(Q(entry.Name), QMimeDatabase::MatchExtension);
        item->setText(colType, mime.comment());
        item->setIcon(colName,
                      QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName())));
        // Eight hexadecimal digits with leading zeros, so 0x1A2B shows as "00001A2B".
        item->setText(colCrc, QString("%1").arg(entry.Crc, 8, 16, QChar('0')).toUpper());
        item->setData(colName, Qt::UserRole, qlonglong(entry.Index));
        item->setData(colName, Qt::UserRole + 1, Q(entry.StoredName()));
        // A refused entry still gets a row; its reason appears when the name is pointed at.
        if (!entry.Refusal.empty()) item->setToolTip(colName, Q(entry.Refusal));
    }
    return true;
}

// Names come in the order shown, not the order clicked, so front() is the topmost selected row.
std::vector<std::string> TArchivePanel::SelectedEntries() const {
    std::vector<std::string> names;
    QTreeWidget* list = FWindow.ListView2;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) names.push_back(StoredName(list->topLevelItem(i)));
    return names;
}

// The current row can differ from the selected ones; without a current row the name is empty.
std::string TArchivePanel::FocusedEntry() const {
    QTreeWidgetItem* item = FWindow.ListView2->currentItem();
    return item ? StoredName(item) : std::string();
}

std::string TArchivePanel::ExtractToWork(const std::string& storedName) {
    return FModule->ExtractItemToWork(storedName);
}

void TArchivePanel::ColumnClick(int column) {
    // A repeated click on a column flips the order and a new column starts ascending. The
    // comparison needs the former column, so it must run before the next line.
    FSortDown = column == FSortColumn ? !FSortDown : false;
    FSortColumn = column;
    FWindow.ListView2->sortItems(column, FSortDown ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TArchivePanel::RunEntry() {
    const std::vector<std::string> names = SelectedEntries();
    if (names.empty()) return;
    // Only the topmost selected entry is run. Its file is left in the work folder, since the
    // opened program may still be reading it, and goes when the module is destroyed.
    const std::string path = FModule->ExtractItemToWork(names.front());
    if (!path.empty()) FWindow.ShellOpen(path, "");
}

void TArchivePanel::CopyEntries(bool move) {
    const std::vector<std::string> names = SelectedEntries();
    if (names.empty()) {
        platform::ShowMessage("No files selected", &FWindow);
        return;
    }
    // Serves as the proposal and receives the user's edit; cancelling leaves before the module's
    // fields are touched.
    std::string folder = FWindow.CurrentFolder();
    const std::string prompt =
        std::string(move ? "Unpack and move selected (" : "Unpack selected (") +
        std::to_string(names.size()) + ") file(s) to:";
    if (!platform::InputQuery("Unpack", prompt, folder, &FWindow)) return;
    FModule->FSourceDir = folder;
    FModule->FUseStoredDirs = true;
    const bool done =
        move ? FModule->ExtractAndDeleteSelected(names) : FModule->ExtractSelected(names);
    // A finished copy clears the selection. After a move this is needless, because the list is
    // built anew.
    if (done && !move)
        for (QTreeWidgetItem* item : FWindow.ListView2->selectedItems()) item->setSelected(false);
    // Done whatever the outcome, as the deletion may have been declined or may have removed the
    // archive file.
    if (move) AfterChange();
    // The folder is loaded in full only when the refresh answers false.
    if (!FWindow.RefreshFolderChanges(FWindow.CurrentFolder()))
        FWindow.LoadFolder(FWindow.CurrentFolder());
}

void TArchivePanel::DeleteEntries() {
    const std::vector<std::string> names = SelectedEntries();
    if (names.empty()) {
        platform::ShowMessage("No files selected", &FWindow);
        return;
    }
    // The result can be ignored, because AfterChange checks for itself whether the archive still
    // exists.
    FModule->DeleteSelectedEntries(names);
    AfterChange();
    if (!FWindow.RefreshFolderChanges(FWindow.CurrentFolder()))
        FWindow.LoadFolder(FWindow.CurrentFolder());
    FWindow.RefreshSecondPanel();
    FWindow.RefreshTree();
}

// The list follows the archive: read again, or the tab closed when the archive is gone.
void TArchivePanel::AfterChange() {
    QTabWidget* pages = FWindow.bpage;
    if (fs::exists(ArchivePath())) {
        OpenArchive(ArchivePath());
    } else {
        FWindow.ListView2->clear();
        pages->setTabVisible(pages->indexOf(FWindow.ListView2), false);
    }
}

void TArchivePanel::Unpack1Click() {
    TryOpenArchive();
}

void TArchivePanel::btnzipClick() {
    // Focus decides the source: the tree packs its whole current folder, otherwise the selected
    // names are packed. It is read before the dialog opens and takes the focus away.
    const bool fromTree = FWindow.PTTree->hasFocus();
    std::string source;
    if (fromTree) {
        source = FWindow.CurrentTreeFolder();
        if (source.empty()) return;
        FPack->Label1->setText(Q("Pack " + source + " to the archive"));
    } else if (FWindow.HasSelection()) {
        // Filled only on this path. A list left over from an earlier pack does no harm to a folder
        // pack, since FPackFolder makes the module pass an empty list.
        FModule->FSelectedFiles = FWindow.SelectedNames();
        FPack->Label1->setText(
            Q("Pack " + std::to_string(FModule->FSelectedFiles.size()) + " to the archive"));
    } else {
        return;
    }
    const std::string current = FWindow.CurrentFolder();
    std::string proposal;
    // While the archive tab is visible its archive is proposed, so accepting the dialog unchanged
    // adds to it. Otherwise the name follows the current folder.
    if (FWindow.bpage->isTabVisible(FWindow.bpage->indexOf(FWindow.ListView2)) &&
        !ArchivePath().empty())
        proposal = ArchivePath();
    else
        proposal = ProposedArchivePath(current);
    FPack->SetArchivePath(proposal);
    if (platform::ExecDialog(*FPack) != QDialog::Accepted) return;
    OpenMainIni();
    FPack->WriteSettings(*MainIni);
    FModule->FSourceDir = fromTree ? source : current;
    FModule->FTargetFile = FPack->ArchivePath();
    FModule->FPackFolder = fromTree;
    FModule->FMultiPart = FPack->cbxMf->isChecked();
    if (FModule->FMultiPart) {
        bool number = false;
        // Checked before the wait cursor is set and before anything is packed, so this early
        // return has nothing to undo.
        const int size = FPack->Edit1->text().trimmed().toInt(&number);
        if (!number) {
            platform::MessageDlg(
                "'" + FPack->Edit1->text().toStdString() + "' is not a valid integer value",
                platform::mtError, {platform::mbOK}, &FWindow);
            return;
        }
        FModule->FPartSize = size;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (FPack->cbxSfx->isChecked())
        FModule->MakeSelfExtractor();
    else
        FModule->Pack();
    // Closes the progress window; the next report will make another.
    FProgress.reset();
    QApplication::restoreOverrideCursor();
    if (!FWindow.RefreshFolderChanges(current)) FWindow.LoadFolder(current);
    FWindow.SelectFocusedOnly();
    FWindow.RefreshSecondPanel();
    FWindow.RefreshTree();
    // The pack may have added to the archive on show, so its rows are read again.
    if (FWindow.bpage->isTabVisible(FWindow.bpage->indexOf(FWindow.ListView2)) &&
        !ArchivePath().empty())
        OpenArchive(ArchivePath());
}

void TArchivePanel::StartDragOut() {
    const std::vector<std::string> names = SelectedEntries();
    if (names.empty() || FDragging) return;
    // The drag runs its own event loop, in which events still reach this panel; the flag stops a
    // second drag and a preview until the files are gone.
    FDragging = true;
    // The target needs real files, so the entries are extracted before the drag starts.
    const std::vector<std::string> files = FModule->ExtractForDrag(names);
    if (!files.empty()) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& file : files) urls.push_back(FileUrl(file));
        data->setUrls(urls);
        QDrag drag(FWindow.ListView2);
        // The drag takes ownership of the data, so it is not deleted here.
        drag.setMimeData(data);
        // Must return before the drag folder is removed, as the target takes the files from there.
        DragRunner(drag);
    }
    // Whatever the target left of the files goes, and only inside the work folder.
    FModule->RemoveDragFolder();
    FDragging = false;
}

void TArchivePanel::DropFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || ArchivePath().empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FModule->AddFilesToArchive(paths);
    FProgress.reset();
    QApplication::restoreOverrideCursor();
    // Read again even when adding failed, so the rows show what the archive now holds.
    OpenArchive(ArchivePath());
}

void TArchivePanel::PreviewEntry(QTreeWidgetItem* item) {
    // Extraction may ask for a password and so run a nested event loop, where another row can
    // become current; the flag keeps previews from nesting.
    if (!item || FPreviewing || FDragging) return;
    if (!fs::exists(ArchivePath())) {
        FWindow.bpage->setTabVisible(FWindow.bpage->indexOf(FWindow.ListView2), false);
        return;
    }
    const std::string name = S(item->text(colName));
    const std::string ext = UpperExt(name);
    const bool drawing = ext == ".DWG";
    // The length check keeps pieces of the text from matching: ".JP" occurs in it but has three
    // characters. ".JPEG" has five and gets no preview; drawings are let through separately.
    if (!drawing && (ext.size() != 4 ||
                     std::string_view(kPictureExtensions).find(ext) == std::string_view::npos))
        return;
    FPreviewing = true;
    QLabel* image = FWindow.Image1;
    // Painted first, so a failed extraction or drawing leaves grey and not the picture of the
    // entry before.
    QPixmap grey(image->size());
    grey.fill(Qt::gray);
    image->setPixmap(grey);
    const std::string path = FModule->ExtractItemToWork(StoredName(item));
    if (!path.empty()) {
        // A label squeezed to zero width or height still gives a bitmap of at least one pixel each
        // way.
        platform::Bitmap picture(std::max(1, image->width()), std::max(1, image->height()),
                                 platform::pf24bit);
        const std::string folder = platform::ExtractFilePath(path);
        if (FWindow.MakeThumbnail(folder, platform::ExtractFileName(path), 0, &picture,
                                  FWindow.GetPathFileKind(path), 0, -1))
            image->setPixmap(QPixmap::fromImage(platform::ToQImage(picture)));
        // Unlike a run entry, the file has served its purpose once it is drawn.
        FModule->RemoveFromWork(path);
    }
    FPreviewing = false;
}

void TArchivePanel::ListViewKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    QTreeWidget* list = FWindow.ListView2;
    // Masking drops other flags, such as the keypad one. Control alone enters this branch; Control
    // with Shift or Alt goes on to the plain keys below.
    if ((modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) ==
        Qt::ControlModifier) {
        if (list->topLevelItemCount() == 0) return;
        if (key == Qt::Key_A) list->selectAll();
        if (key == Qt::Key_R)
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setSelected(!list->topLevelItem(i)->isSelected());
        // Keeps other Control combinations from the switch, so Ctrl+F5 does not unpack.
        return;
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            RunEntry();
            break;
        case Qt::Key_Delete:
        case Qt::Key_F8:
            DeleteEntries();
            break;
        case Qt::Key_F5:
            CopyEntries(false);
            break;
        case Qt::Key_F6:
            CopyEntries(true);
            break;
        case Qt::Key_F2:
            FWindow.btnRenameClick();
            break;
        default:
            break;
    }
}

bool TArchivePanel::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* list = FWindow.ListView2;
    if (watched == list && event->type() == QEvent::ShortcutOverride) {
        // Ctrl+A and Ctrl+R select here, not in the file list.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_A || key->key() == Qt::Key_R)) {
            // Accepting the override makes Qt deliver an ordinary key press instead of firing a
            // shortcut of the window; ListViewKeyUp then acts on the release.
            event->accept();
            return true;
        }
    }
    if (watched == list && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        ListViewKeyUp(key->key(), key->modifiers());
        // The list still gets the release for its own handling.
        return false;
    }
    if (watched != list->viewport()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            FPressPoint = mouse->position().toPoint();
            FPressed = true;
            // A right press toggles the row beneath it; on empty space nothing changes.
            if (mouse->button() == Qt::RightButton)
                if (QTreeWidgetItem* item = list->itemAt(FPressPoint))
                    item->setSelected(!item->isSelected());
            break;
        }
        case QEvent::MouseButtonRelease:
            FPressed = false;
            break;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint delta = mouse->position().toPoint() - FPressPoint;
            const bool oneButton =
                mouse->buttons() == Qt::LeftButton || mouse->buttons() == Qt::RightButton;
            // The pointer must move more than 9 pixels along one axis: (9, 9) does nothing, (10,
            // 0) starts the drag. Both buttons held together do not count.
            if (FPressed && oneButton && !FDragging && !FPreviewing &&
                (std::abs(delta.x()) > 9 || std::abs(delta.y()) > 9) &&
                !list->selectedItems().isEmpty()) {
                // Cleared first, as the drag may swallow the release; another drag then needs a
                // new press.
                FPressed = false;
                StartDragOut();
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Enter and move events both derive from the drop event, so one cast serves the two
            // cases.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls() && drag->source() != list && !ArchivePath().empty()) {
                // Offers a copy, so the source is not told to remove its files after they are
                // packed.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Entries dragged out of this list are not packed back into their own archive.
            if (drop->source() == list) break;
            DropFiles(TFileCommands::LocalFiles(*drop->mimeData()));
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            break;
    }
    return false;
}

std::string ProposedArchivePath(const std::string& folder) {
    const std::string name =
        platform::ExtractFileName(platform::ExcludeTrailingPathDelimiter(folder));
    // For /home/docs this gives /home/docs/docs, without an extension. The root folder has no name
    // of its own, so it gives /root.
    return platform::IncludeTrailingPathDelimiter(folder) + (name.empty() ? "root" : name);
}

// Registers a maker and not a panel, because the constructor needs a window whose list and actions
// it can set up.
void RegisterArchivePanel() {
    SetArchivePortMaker([](Tfrv& window) { return std::make_unique<TArchivePanel>(window); });
}

}  // namespace qeldesk

#include "moc_ArchivePanel.cpp"
