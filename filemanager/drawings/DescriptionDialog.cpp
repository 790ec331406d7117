/*
 * Holds the open folder's description store and edits it in a dialog with two modes, one for a
 * file and one for the folder. SetFolder has to come first: it opens the store and collects the
 * described names, and until then reads come back empty and nothing is saved. DescribeFile and
 * DescribeDirectory set the mode, fill the controls and open the dialog without waiting;
 * OKBtnClick later writes the input through SaveFromGrid or SaveAnnotation. The main window's list
 * cells and Descriptions tab draw on the same store, name list and field configuration, so saving
 * a file's description refreshes them too.
 */
#include "filemanager/drawings/DescriptionDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/drawings/DescriptionImport.h"
#include "filemanager/drawings/TextFiles.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DualListDialog.h"

namespace qeldesk {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The editable flag counts only when the cell is made here; an existing cell keeps its flags and
// just gets new text. The grid owns the item once setItem has taken it.
void SetCell(QTableWidget* grid, int row, int column, const QString& text, bool editable) {
    QTableWidgetItem* cell = grid->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        if (!editable) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, column, cell);
    }
    cell->setText(text);
}

// A cell that was never filled has no item and reads as an empty string, so callers still get one
// value per row.
std::string CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* cell = grid->item(row, column);
    return cell ? cell->text().toStdString() : std::string();
}

std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
    return SplitLines(memo->toPlainText().toStdString());
}

// Widgets that show description texts follow the configured direction.
void SetDirection(QWidget* widget, bool rightToLeft) {
    widget->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace

// The main window's Grid and Comment must exist by now, because SetupFieldGrid turns them as well
// when texts run right to left. CreateControls goes first since the later steps work on sg, memo1
// and Edit1.
TdlgDesc::TdlgDesc(TDescriptionHost& window, TFieldConfig config)
    : QDialog(window.DescriptionControls().Window),
      FWindow(window.DescriptionControls()),
      FConfig(std::move(config)) {
    CreateControls();
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* w :
         {static_cast<QWidget*>(sg), static_cast<QWidget*>(memo1), static_cast<QWidget*>(Edit1)})
        SetDirection(w, FConfig.RightToLeftText);
    SetupFieldGrid(sg);
}

// Defined here because the header only declares TDualListDialog, and destroying dlfields needs the
// complete type.
TdlgDesc::~TdlgDesc() = default;

void TdlgDesc::CreateControls() {
    setObjectName("dlgDesc");
    setWindowTitle("Edit Description");
    resize(494, 456);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    auto* page = new QWidget(PageControl1);
    auto* pageLayout = new QVBoxLayout(page);
    auto* panel = new QWidget(page);
    panel->setObjectName("Panel1");
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel("Description for: ", panel);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("Attached  at:", panel);
    Label2->setObjectName("Label2");
    Label2->hide();
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName("Edit1");
    panelLayout->addWidget(Label1);
    panelLayout->addWidget(Label2);
    panelLayout->addWidget(Edit1);
    pageLayout->addWidget(panel);
    auto* splitter = new QSplitter(Qt::Vertical, page);
    splitter->setObjectName("Splitter1");
    sg = new QTableWidget(0, 2, splitter);
    sg->setObjectName("sg");
    sg->horizontalHeader()->hide();
    sg->verticalHeader()->hide();
    sg->verticalHeader()->setDefaultSectionSize(20);
    sg->setColumnWidth(0, 128);
    sg->setColumnWidth(1, 396);
    sg->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sg->installEventFilter(this);
    memo1 = new QPlainTextEdit(splitter);
    memo1->setObjectName("memo1");
    memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    splitter->addWidget(sg);
    splitter->addWidget(memo1);
    pageLayout->addWidget(splitter, 1);
    PageControl1->addTab(page, "&Annotation");
    layout->addWidget(PageControl1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName("CancelBtn");
    layout->addWidget(buttons);
    // OK runs OKBtnClick instead of accept, so a failed save can keep the dialog open. Cancel
    // rejects directly and stores nothing.
    connect(OKBtn, &QPushButton::clicked, this, &TdlgDesc::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Owned twice without a double delete: the member is destroyed before the QObject base deletes
    // its children, and a dying child takes itself off its parent's list.
    dlfields = std::make_unique<platform::TDualListDialog>(this);
    dlfields->setObjectName("dlfields");
}

// All state of the previous folder is reset before the store is opened, so an early return leaves
// no old names behind. With XML descriptions off and fields configured the store stays open for
// the annotation, but no names are collected and every file counts as not described.
void TdlgDesc::SetFolder(const std::string& folder) {
    FFolder = folder;
    FCurrentObject = nullptr;  // the records of the last listing go with it
    FDescribedNames.clear();
    FHasDescriptions = false;
    try {
        FFolderProps = std::make_unique<tprops>(folder);
    } catch (const std::exception&) {
        // An unreadable store is never written over: the folder has no descriptions.
        FFolderProps.reset();
        return;
    }
    // Without a configuration Describe still keeps comments in the store, so they are read.
    if (!FConfig.XmlDescriptions && FConfig.FieldConfigLoaded) return;
    for (const std::string& name : FFolderProps->DescribedNames()) FDescribedNames << Q(name);
    FHasDescriptions = !FDescribedNames.isEmpty();
}

// Case is ignored, so an entry for "Plan.dwg" also answers for "PLAN.DWG".
bool TdlgDesc::IsDescribed(const std::string& name) const {
    return FDescribedNames.contains(Q(name), Qt::CaseInsensitive);
}

// Gives the visible values only, without the comment, and does not ask whether the name is
// described; GetDescription does that first.
std::string TdlgDesc::GetFolderFieldText(const std::string& name) const {
    if (!FFolderProps) return {};
    try {
        return GetVisibleFieldText(FConfig, *FFolderProps, name);
    } catch (const std::exception&) {
        return {};  // an entry with a field number that is no number shows no values
    }
}

// With configured fields the text is the visible values alone; without them it comes from
// GetDescriptionText, which adds the comment. A name outside FDescribedNames gives an empty text
// without a look into the store.
std::string TdlgDesc::GetDescription(const std::string& name) const {
    if (!IsDescribed(name)) return {};
    // Without custom fields the one "Description" column has nothing but the comment to show,
    // and Describe keeps the comment in the store all the same.
    if (!FConfig.FieldConfigLoaded) {
        if (!FFolderProps) return {};
        try {
            return GetDescriptionText(FConfig, *FFolderProps, name);
        } catch (const std::exception&) {
            return {};
        }
    }
    if (!FConfig.XmlDescriptions) return {};
    return GetFolderFieldText(name);
}

std::string TdlgDesc::GetFolderAnnotation() const {
    return FFolderProps ? FFolderProps->GetFolderAnnotation() : std::string();
}

void TdlgDesc::FlushStore() {
    if (FFolderProps && FFolderProps->Modified()) FFolderProps->SaveToFile();
}

// The folder must be the store's own, spelled the same: checked against another folder's listing,
// good entries would look missing. An entry goes only when neither the listing nor the disc has
// its file. The name is appended to the folder as it stands, so the folder has to end with a
// separator.
void TdlgDesc::PurgeMissingEntries(const std::string& folder, const TFileListing& files) {
    if (!FFolderProps || FFolderProps->Folder() != folder) return;
    auto missing = [&](const std::string& name) {
        for (int32_t i = 0; i < files.Count(); ++i)
            if (files[i]->SyncState != ssGone &&
                Q(files[i]->Name).compare(Q(name), Qt::CaseInsensitive) == 0)
                return false;
        std::error_code ec;
        return !std::filesystem::exists(folder + name, ec);
    };
    // When nothing was purged the store file is not rewritten.
    if (!FFolderProps->PurgeEntries(missing)) return;
    try {
        FFolderProps->SaveToFile();
    } catch (const EDescriptionStoreError& e) {
        platform::ShowMessage(e.what(), FWindow.Window);
    }
}

// A null item is allowed, for a record without a row in the list.
void TdlgDesc::FillListItem(const std::string& text, QTreeWidgetItem* item) const {
    if (!item) return;
    // There is one cell for each description column, so leftovers of a longer text are
    // overwritten. With three visible fields a text of the single line "A" sets "A" and two empty
    // cells.
    std::vector<std::string> cells = DescriptionCells(FConfig, text);
    for (size_t i = 0; i < cells.size(); ++i)
        item->setText(DescriptionColumn + static_cast<int>(i), Q(cells[i]));
}

// Serves both the dialog's sg and the main window's Grid. Without configured fields the rows stay
// as they are and only the widths are fitted.
void TdlgDesc::SetupFieldGrid(QTableWidget* grid) const {
    if (FConfig.RightToLeftText) {
        SetDirection(FWindow.Grid, true);
        SetDirection(FWindow.Comment, true);
    }
    if (FConfig.FieldConfigLoaded) {
        // Emptying the values would otherwise be signalled as cell changes, as if the user had
        // typed them.
        QSignalBlocker quiet(grid);
        grid->setRowCount(FConfig.VisibleFieldCount);
        for (int r = 0; r < FConfig.VisibleFieldCount; ++r) {
            SetCell(grid, r, 0, Q(FConfig.Caption(r)), false);
            SetCell(grid, r, 1, QString(), true);
        }
    }
    // The values take what the captions leave, whatever the grid's width when it is fitted.
    grid->horizontalHeader()->setStretchLastSection(true);
    AutoSizeGridColumns(grid);
}

// Fills sg and memo1 from the store, replacing whatever they held. Row r takes line r of the field
// text, as both follow the visible order; rows beyond the last line are emptied, so no value of
// the previous file stays.
void TdlgDesc::LoadFileDescription(const std::string& name) {
    Label2->hide();
    if (!IsDescribed(name)) {
        memo1->clear();
        for (int r = 0; r < sg->rowCount(); ++r) SetCell(sg, r, 1, QString(), true);
    } else if (FConfig.FieldConfigLoaded) {
        std::vector<std::string> lines = SplitLines(GetFolderFieldText(name));
        for (int r = 0; r < sg->rowCount(); ++r)
            SetCell(sg, r, 1, r < static_cast<int>(lines.size()) ? Q(lines[r]) : QString(), true);
    }
    // The comment is read whether or not the name counts as described; without an open store the
    // memo ends up empty.
    memo1->setPlainText(FFolderProps ? Q(FFolderProps->GetMemo(name)) : QString());
}

// The values travel through the dialog's own controls: LoadFileDescription fills sg and memo1, and
// these are copied to the tab. A call while a description is being edited in the dialog would
// therefore replace the unsaved input.
void TdlgDesc::ShowInDescriptionsTab(const std::string& name) {
    if (!FConfig.XmlDescriptions) return;
    LoadFileDescription(name);
    SetupFieldGrid(FWindow.Grid);
    {
        // Filling the tab is no edit of the user's.
        QSignalBlocker quietGrid(FWindow.Grid), quietMemo(FWindow.Comment);
        // Both limits are needed, since SetupFieldGrid leaves the tab's row count alone when no
        // fields are configured.
        for (int r = 0; r < FConfig.VisibleFieldCount && r < FWindow.Grid->rowCount(); ++r)
            SetCell(FWindow.Grid, r, 1, Q(CellText(sg, r, 1)), true);
        FWindow.Comment->setPlainText(memo1->toPlainText());
    }
    // The tab now matches the store, so there is no edit left to keep.
    FWindow.KeepBar->hide();
}

// Works on whichever grid and memo it is given. The entry in memory, the name list and the list
// row are updated before the file is written, so false from the last step means that only the
// writing failed.
bool TdlgDesc::SaveFromGrid(TFileObject* record, QTableWidget* grid, QPlainTextEdit* memo) {
    if (!record) return false;
    if (!FFolderProps) {
        platform::ShowMessage("The descriptions of " + FFolder + " cannot be read.",
                              FWindow.Window);
        return false;
    }
    std::vector<std::string> values;
    // Values are gathered by row, not by field number. With VisibleFieldOrder {2, 0} row 0 holds
    // field 2 and row 1 holds field 0, which is why the order is passed along with them.
    for (int r = 0; r < FConfig.VisibleFieldCount; ++r) values.push_back(CellText(grid, r, 1));
    std::vector<std::string> comment = MemoLines(memo);
    try {
        FFolderProps->UpdateFileEntry(record->Name, values, comment, FConfig.VisibleFieldOrder,
                                      FConfig.FieldCount);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), FWindow.Window);
        return false;
    }
    // The check keeps a second spelling of the same name out of the list.
    if (!IsDescribed(record->Name)) FDescribedNames << Q(record->Name);
    FHasDescriptions = true;
    // Values come first and the comment after them, because DescriptionCells takes its cells from
    // the front. With two visible fields, values A and B and a comment c, the row shows A and B.
    std::vector<std::string> lines = values;
    lines.insert(lines.end(), comment.begin(), comment.end());
    record->Description = JoinLines(lines);
    FillListItem(record->Description, static_cast<QTreeWidgetItem*>(record->ListItem));
    try {
        FFolderProps->SaveToFile();
    } catch (const EDescriptionStoreError& e) {
        platform::ShowMessage(e.what(), FWindow.Window);
        return false;
    }
    return true;
}

bool TdlgDesc::ImportDsrFile(const std::string& name) {
    std::string path = FindDsrFile(FFolder, name);
    if (path.empty() || !FFolderProps) return false;
    std::string text;
    try {
        text = ReadUserTextFile(path);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), FWindow.Window);
        return false;
    }
    memo1->setPlainText(Q(text));
    // The .DSR file is the only copy of its text until the store holds it on disc.
    try {
        // The current visible values are read back and passed in again, so the import replaces the
        // comment and not the fields.
        FFolderProps->UpdateFileEntry(name, SplitLines(GetFolderFieldText(name)), SplitLines(text),
                                      FConfig.VisibleFieldOrder, FConfig.FieldCount);
        FFolderProps->SaveToFile();
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), FWindow.Window);
        return false;
    }
    if (!IsDescribed(name)) FDescribedNames << Q(name);
    FHasDescriptions = true;
    // A failed delete is ignored: the text is already stored, so the import still counts as done.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return true;
}

// Returns while the choice is still open; the finished handler applies and saves it. Cancel leaves
// FConfig untouched.
void TdlgDesc::ChooseVisibleFields(const QString& title, const std::string& sourceFile,
                                   const std::string& targetFile) {
    dlfields->setWindowTitle(title);
    auto fill = [this](QListWidget* list, const std::vector<int32_t>& fields) {
        list->clear();
        for (int32_t f : fields) {
            auto* item = new QListWidgetItem(Q(FConfig.FieldNames[static_cast<size_t>(f)]), list);
            // Each item carries its field index, so moving items between the lists or having two
            // fields of the same name does not confuse the answer.
            item->setData(Qt::UserRole, f);
        }
    };
    fill(dlfields->ListBox1, FConfig.HiddenFields());
    fill(dlfields->ListBox2, FConfig.VisibleFieldOrder);
    // One answer per showing: the connection goes with the dialog's close.
    auto* once = new QObject(dlfields.get());
    // The handler runs after this method has returned, so it needs its own copies of both file
    // names, which the [=] capture makes.
    connect(dlfields.get(), &QDialog::finished, once, [=, this](int result) {
        // Done before the result is looked at, so Cancel drops the connection too. Deletion is
        // deferred because the handler is still running.
        once->deleteLater();
        if (result != QDialog::Accepted) return;
        auto fields = [](const QListWidget* list) {
            std::vector<int32_t> out;
            for (int i = 0; i < list->count(); ++i)
                out.push_back(list->item(i)->data(Qt::UserRole).toInt());
            return out;
        };
        // The choice takes effect before it is written; if writing fails, it still holds in
        // memory.
        ApplyVisibleFieldChoice(FConfig, fields(dlfields->ListBox1), fields(dlfields->ListBox2));
        try {
            namespace fs = std::filesystem;
            std::error_code ec;
            // The fields themselves go with the choice, or the next start would find none.
            if (sourceFile != targetFile && !fs::exists(targetFile, ec)) {
                fs::create_directories(fs::path(targetFile).parent_path());
                fs::copy_file(sourceFile, targetFile);
            }
            SaveVisibleFields(FConfig, targetFile);
        } catch (const std::exception& e) {
            platform::ShowMessage(e.what(), FWindow.Window);
        }
    });
    dlfields->setWindowModality(Qt::ApplicationModal);
    dlfields->open();
}

// The record must not be null, and OKBtnClick uses the pointer after this method has returned, so
// it has to stay alive until then or be cleared by SetFolder. The mode is set before open because
// FormShow reads it.
void TdlgDesc::DescribeFile(TFileObject* record, const std::string& path) {
    FDirectoryMode = false;
    LoadFileDescription(record->Name);
    Label1->setText(Q("Description for: " + path));
    FCurrentObject = record;
    setWindowModality(Qt::ApplicationModal);
    open();
}

// The folder only feeds the label and FDescribedDir. OK saves the annotation into the store that
// SetFolder opened, so both should mean the same folder.
void TdlgDesc::DescribeDirectory(const QString& caption, const std::string& folder,
                                 const std::string& annotation) {
    FDirectoryMode = true;
    Label1->setText(caption + Q(": " + folder));
    FDescribedDir = folder;
    FAnnotation = annotation;
    Edit1->setText(Q(annotation));
    setWindowModality(Qt::ApplicationModal);
    open();
}

void TdlgDesc::OKBtnClick() {
    if (!FDirectoryMode) {
        // A description that was not stored stays in the dialog.
        if (FCurrentObject && !SaveFromGrid(FCurrentObject, sg, memo1)) return;
        // The tab shows the stored values even while hidden: a later "Keep Change" there
        // would otherwise write its older values over them.
        {
            // Copying the saved values into the tab must not look like an edit made there.
            QSignalBlocker quietGrid(FWindow.Grid), quietMemo(FWindow.Comment);
            for (int r = 0; r < sg->rowCount() && r < FWindow.Grid->rowCount(); ++r)
                SetCell(FWindow.Grid, r, 1, Q(CellText(sg, r, 1)), true);
            FWindow.Comment->setPlainText(memo1->toPlainText());
            FWindow.KeepBar->hide();
        }
    } else {
        FAnnotation = Edit1->text().toStdString();
        SaveAnnotation();
        Edit1->clear();
    }
    // Comes last, so that whoever listens for the dialog's finished signal finds the saved state
    // and the new FAnnotation.
    accept();
}

// A write error is shown but not reported back, so in folder mode OK closes the dialog either way.
void TdlgDesc::SaveAnnotation() {
    if (!FFolderProps) return;
    FFolderProps->SetFolderAnnotation(FAnnotation);
    try {
        FFolderProps->SaveToFile();
    } catch (const EDescriptionStoreError& e) {
        platform::ShowMessage(e.what(), FWindow.Window);
    }
}

void TdlgDesc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Visibility is switched before the focus is set, because a hidden control cannot take it. Without
// configured fields the grid has no rows, so typing starts in the comment.
void TdlgDesc::FormShow() {
    sg->setVisible(!FDirectoryMode);
    memo1->setVisible(!FDirectoryMode);
    Edit1->setVisible(FDirectoryMode);
    if (FDirectoryMode)
        Edit1->setFocus();
    else if (FConfig.FieldConfigLoaded)
        sg->setFocus();
    else
        memo1->setFocus();
}

void TdlgDesc::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// CreateControls resizes the dialog before sg exists, but Qt holds back a hidden widget's resize
// event until it is shown, so the grid is there by the time this runs.
void TdlgDesc::FormResize() {
    AutoSizeGridColumns(sg);
}

bool TdlgDesc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sg && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter steps to the next field rather than closing the dialog.
            int row = sg->currentRow();
            // On the last row Enter stays put and is still swallowed: with three rows, row 2 would
            // lead to 3, which is not below the row count.
            if (row + 1 < sg->rowCount()) sg->setCurrentCell(row + 1, sg->currentColumn());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qeldesk

#include "moc_DescriptionDialog.cpp"
