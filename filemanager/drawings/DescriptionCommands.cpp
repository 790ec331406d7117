/*
 * Connects the description dialog to the main window: its menu commands, list columns, status
 * panels and Descriptions tab. TDescriptionCommands owns one TdlgDesc, which gives access to the
 * open folder's store and the field configuration, and much of the work is passed on to it.
 * OpenFolder names the folder first; methods that use the store directly return early while there
 * is none. A changed text usually goes to the store, the file's record, its list row and the
 * status bar, and these must be kept in step by hand. Some commands save at once, while imports
 * wait for Flush or the destructor.
 */
#include "filemanager/drawings/DescriptionCommands.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/drawings/DescriptionDialog.h"
#include "filemanager/drawings/DescriptionImport.h"
#include "filemanager/drawings/KeywordsDialog.h"
#include "filemanager/drawings/TextFiles.h"
#include "filemanager/window/MainActions.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

QString QText(const std::string& text) {
    // The bytes are read as UTF-8.
    return QString::fromStdString(text);
}

// The user's own copy first, then the one shipped beside the program.
std::string UserOrProgramFile(const std::string& programFolder, const char* name) {
    std::error_code ec;
    // The name is appended as it is, so both folders must end in "/". A check that fails counts as
    // no own copy.
    std::string own = ConfigFolder() + name;
    return fs::exists(own, ec) ? own : programFolder + name;
}

TFieldConfig LoadConfiguration(const std::string& fileName, QWidget* parent) {
    try {
        TFieldConfig config = LoadFieldConfiguration(fileName);
        // A missing file is no exception: it is reported, and the configuration still goes back to
        // the caller.
        if (!config.FileFound)
            platform::MessageDlg(
                "File QELCFG.INI must present in the QEL directory!.\r\nCheck your "
                "configuration.",
                platform::mtError, {}, parent);
        return config;
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), parent);
        // The constructor gets a configuration even when the file cannot be read, so the dialog
        // can be built and the program can start.
        return {};
    }
}

}  // namespace

std::string FieldConfigFile(const std::string& programFolder) {
    return UserOrProgramFile(programFolder, FieldConfigFileName);
}

std::string WritableFieldConfigFile() {
    // Changes go to the user's folder even when the shipped copy was read. Once this file exists,
    // FieldConfigFile prefers it.
    return ConfigFolder() + FieldConfigFileName;
}

std::string KeywordsFile(const std::string& programFolder) {
    return UserOrProgramFile(programFolder, KeywordsFileName);
}

TDescriptionCommands::TDescriptionCommands(TDescriptionHost& window)
    : FWindow(window), FControls(window.DescriptionControls()) {
    // FControls is already set here and gives the message boxes their parent. The dialog has to
    // exist before the two calls below, as both use it.
    FDialog = std::make_unique<TdlgDesc>(
        window, LoadConfiguration(FieldConfigFile(window.ProgramDir()), FControls.Window));
    AddDescriptionColumns();
    Connect();
}

TDescriptionCommands::~TDescriptionCommands() {
    // Imported descriptions wait for a save; the program's end is the last chance.
    try {
        // An exception that leaves a destructor ends the program, so a failed save is dropped
        // here.
        FDialog->FlushStore();
    } catch (const std::exception&) {
    }
}

void TDescriptionCommands::AddDescriptionColumns() {
    const TFieldConfig& config = FDialog->Config();
    if (!config.FieldConfigLoaded) return;  // the window's one "Description" column stays
    QTreeWidget* list = FControls.List;
    // The visible fields take the columns from DescriptionColumn on: with three of them the last
    // is DescriptionColumn + 2.
    list->setColumnCount(DescriptionColumn + config.VisibleFieldCount);
    QTreeWidgetItem* header = list->headerItem();
    for (int p = 0; p < config.VisibleFieldCount; ++p) {
        int column = DescriptionColumn + p;
        header->setText(column, QText(config.Caption(p)));
        if (config.RightToLeftText) header->setTextAlignment(column, Qt::AlignRight);
        list->setColumnWidth(column, 80);
        // One panel for each visible field. ShowDescriptionInStatus finds a panel by the same
        // number as the column, so both must grow together.
        FWindow.AddStatusPanel();
    }
}

void TDescriptionCommands::Connect() {
    // The actions belong to the window. Connecting one here also enables it, and it is handed back
    // so that Describe1 can be put into the menu as well.
    auto command = [this](MainAction name, void (TDescriptionCommands::*slot)()) {
        QAction* action = FWindow.Action(name);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    FControls.ViewMenu->addAction(
        command(MainAction::Describe1, &TDescriptionCommands::Describe1Click));
    command(MainAction::DescribeDirectory1, &TDescriptionCommands::DescribeDirectory1Click);
    command(MainAction::Descriptionfieldsnames1, &TDescriptionCommands::Descri1Click);
    command(MainAction::ImportDescriptions1, &TDescriptionCommands::ImportDescriptions1Click);
    connect(FDialog.get(), &QDialog::finished, this, &TDescriptionCommands::DialogFinished);
    connect(FControls.Keep, &QPushButton::clicked, this, &TDescriptionCommands::Button1Click);
    // Any edit of the tab offers to keep it.
    connect(FControls.Grid, &QTableWidget::itemChanged, FControls.KeepBar, &QWidget::show);
    // This signal also comes when code changes the text, not only when the user types;
    // ShowFileDescription blocks it for that reason.
    connect(FControls.Comment, &QPlainTextEdit::textChanged, FControls.KeepBar, &QWidget::show);
    connect(FControls.NewKey, &QPushButton::clicked, this, &TDescriptionCommands::btnNewkeyClick);
    connect(FControls.AddKeyToList, &QPushButton::clicked, this,
            &TDescriptionCommands::btnAddkeytolistClick);
    connect(FControls.SaveKeysNow, &QPushButton::clicked, this,
            &TDescriptionCommands::btnSavekeysnowClick);
    connect(FControls.Keywords, &QPlainTextEdit::textChanged, this,
            &TDescriptionCommands::EnableKeywordSaving);
}

void TDescriptionCommands::OpenFolder(const std::string& folder) {
    FDialog->SetFolder(folder);
}

std::string TDescriptionCommands::GetDescription(const std::string& name) {
    return FDialog->GetDescription(name);
}

void TDescriptionCommands::Flush() {
    // Exceptions from the save are not caught here and reach the caller, unlike in the destructor.
    FDialog->FlushStore();
}

void TDescriptionCommands::PurgeMissingEntries(const std::string& folder,
                                               const TFileListing& files) {
    FDialog->PurgeMissingEntries(folder, files);
}

std::string TDescriptionCommands::GetFolderAnnotation() {
    return FDialog->GetFolderAnnotation();
}

void TDescriptionCommands::SetupFieldGrid() {
    FDialog->SetupFieldGrid(FControls.Grid);
}

void TDescriptionCommands::FillDescriptionColumns(const std::string& text, QTreeWidgetItem* item) {
    FDialog->FillListItem(text, item);
}

void TDescriptionCommands::LoadDsrFile(const std::string& name) {
    // Without a DSR file for this name nothing is touched, and the walk through the list is
    // spared.
    if (FindDsrFile(FWindow.CurrentFolder(), name).empty()) return;
    TFileObject* record = nullptr;
    for (int32_t i = 0; i < FWindow.FileList().Count() && !record; ++i) {
        TFileObject* r = FWindow.FileList()[i];
        // Case is ignored, and records marked as gone are passed over. From here on the record's
        // own spelling of the name is used, not the one passed in.
        if (r->SyncState != ssGone && QText(r->Name).compare(QText(name), Qt::CaseInsensitive) == 0)
            record = r;
    }
    if (!record || !FDialog->ImportDsrFile(record->Name)) return;
    // The description is put together anew after the import, first the field lines and then the
    // memo lines, so the record matches the store.
    std::vector<std::string> lines = SplitLines(FDialog->GetFolderFieldText(record->Name));
    for (const std::string& line : SplitLines(FDialog->FolderProps()->GetMemo(record->Name)))
        lines.push_back(line);
    record->Description = JoinLines(lines);
    auto* item = static_cast<QTreeWidgetItem*>(record->ListItem);
    FDialog->FillListItem(record->Description, item);
    // The status bar speaks for the selected file, so importing for another row must leave it
    // alone.
    if (item && item == FControls.List->currentItem() && item->isSelected())
        ShowDescriptionInStatus(record->Description);
}

void TDescriptionCommands::CopyEntriesToFolder(const std::string& folder, const TNamePairs& names) {
    tprops* current = FDialog->FolderProps();
    if (!current) return;
    // The target folder gets a store object of its own, and the dialog stays on the open folder.
    tprops target(folder);
    for (const auto& [name, targetName] : names) current->CopyEntryTo(name, targetName, &target);
    // Saved only if something was copied, so files without descriptions cause no write in the
    // target folder. A failed save is left to the caller.
    if (target.Modified()) target.SaveToFile();
}

void TDescriptionCommands::CopyEntriesHere(const TNamePairs& names) {
    tprops* store = FDialog->FolderProps();
    if (!store) return;
    for (const auto& [name, targetName] : names) {
        // Files without an entry have nothing to copy, and a file copied onto its own name already
        // has it.
        if (!store->FindFileEntry(name) || name == targetName) continue;
        store->CopyEntryTo(name, targetName, store);
        // FDescribedNames is kept free of names that differ only in case.
        if (!FDialog->FDescribedNames.contains(QText(targetName), Qt::CaseInsensitive))
            FDialog->FDescribedNames << QText(targetName);
        int32_t from = FWindow.FileList().IndexOfFile(name);
        int32_t to = FWindow.FileList().IndexOfFile(targetName);
        // The copy may not be in the list; its entry is in the store all the same, and only the
        // row has nothing to update.
        if (to < 0) continue;
        TFileObject* record = FWindow.FileList()[to];
        if (from >= 0) record->Memo = FWindow.FileList()[from]->Memo;
        // Read back from the dialog after the copy, so the row shows what the store now holds
        // under the new name.
        record->Description = FDialog->GetDescription(targetName);
        FDialog->FillListItem(record->Description, static_cast<QTreeWidgetItem*>(record->ListItem));
    }
    if (store->Modified()) store->SaveToFile();
}

void TDescriptionCommands::RenameEntry(const std::string& oldName, const std::string& newName) {
    tprops* store = FDialog->FolderProps();
    // A file without an entry is left out, so renaming it does not put it among the described
    // names.
    if (!store || !store->FindFileEntry(oldName)) return;
    // No SaveToFile is called here, unlike in CopyEntriesHere.
    store->RenameEntry(oldName, newName);
    if (!FDialog->FDescribedNames.contains(QText(newName), Qt::CaseInsensitive))
        FDialog->FDescribedNames << QText(newName);
}

namespace {

// A folder's store read for a search, with the field configuration in use then.
class TSearchedFolder : public TFolderDescriptions {
public:
    TSearchedFolder(const TFieldConfig& config, const std::string& folder)
        : FConfig(config), FStore(folder) {}
    std::vector<std::string> DescriptionLines(const std::string& name) const override {
        return SplitLines(GetDescriptionText(FConfig, FStore, name));
    }
    std::vector<std::string> VisibleFieldValues(const std::string& name) const override {
        return SplitLines(GetVisibleFieldText(FConfig, FStore, name));
    }
    std::string FolderAnnotation() const override { return FStore.GetFolderAnnotation(); }

private:
    // A copy, not a reference: the object is handed to the caller and must keep working if the
    // dialog's fields change or the dialog is gone.
    const TFieldConfig FConfig;
    const tprops FStore;
};

}  // namespace

std::unique_ptr<TFolderDescriptions> TDescriptionCommands::FolderDescriptions(
    const std::string& folder) {
    // Null means that there is nothing to search, and callers must expect it. The check also
    // avoids building a store for a folder that has no description file.
    if (!DescriptionFileExists(folder)) return nullptr;
    try {
        return std::make_unique<TSearchedFolder>(FDialog->Config(), folder);
    } catch (const platform::Exception&) {
        return nullptr;  // a store that cannot be read adds nothing to a search
    }
}

int32_t TDescriptionCommands::VisibleFieldCount() const {
    const TFieldConfig& config = FDialog->Config();
    // Without a loaded configuration the window keeps its single "Description" column, and no
    // field counts as visible.
    return config.FieldConfigLoaded ? config.VisibleFieldCount : 0;
}

bool TDescriptionCommands::RightToLeftText() const {
    return FDialog->Config().RightToLeftText;
}

void TDescriptionCommands::ShowFileDescription(TFileObject* record) {
    {
        // Clearing sends textChanged, which would show the keep bar although the user has typed
        // nothing. The block ends with these braces, so later edits are noticed again.
        QSignalBlocker quiet(FControls.Comment);
        FControls.Comment->clear();
    }
    // Button1Click saves to this record. With null it does nothing, so no stale record can be
    // written after the selection is gone.
    FDialog->FCurrentObject = record;
    // An empty name stands for no record and also for a record without a description.
    FDialog->ShowInDescriptionsTab(record && !record->Description.empty() ? record->Name
                                                                          : std::string());
    if (record) ShowDescriptionInStatus(record->Description);
}

void TDescriptionCommands::ShowDescriptionInStatus(const std::string& text) {
    const TFieldConfig& config = FDialog->Config();
    std::vector<std::string> cells = DescriptionCells(config, text);
    const std::vector<QLabel*>& panels = FWindow.StatusPanels();
    if (!config.FieldConfigLoaded) {
        // One panel for the whole text: its lines side by side.
        std::string joined;
        // A blank goes between lines once there is some text, so "Plan" and "Floor 2" become "Plan
        // Floor 2" with no blank in front.
        for (const std::string& line : SplitLines(text))
            joined += (joined.empty() ? "" : " ") + line;
        if (!panels.empty()) panels[0]->setText(QText(DescriptionCells(config, joined).front()));
        return;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cell 0 goes to panel DescriptionColumn, cell 1 to the next one. Cells beyond the last
        // panel are dropped.
        size_t panel = static_cast<size_t>(DescriptionColumn) + i;
        if (panel < panels.size()) panels[panel]->setText(QText(cells[i]));
    }
}

void TDescriptionCommands::Describe1Click() {
    // The drive kind is looked up at each click, so a disc mounted since the last one is
    // recognised. The test comes before the dialog opens, so no text is typed that could not be
    // stored.
    if (PathDriveType(FWindow.CurrentFolder()) == DRIVE_CDROM) {
        platform::ShowMessage("Can't write to CD", FControls.Window);
        return;
    }
    if (!FWindow.HasSelection()) return;
    TFileObject* record = FWindow.FocusedRecord(true);
    // The record needs a row in the list, because the edited description is shown there.
    if (!record || !record->ListItem) return;
    FDialog->DescribeFile(record, FWindow.FocusedFile());
}

void TDescriptionCommands::DescribeDirectory1Click() {
    QString caption = FWindow.Action(MainAction::DescribeDirectory1)->text();
    // The annotation now shown in the window is passed along as the dialog's starting text;
    // DialogFinished brings it back.
    FDialog->DescribeDirectory(caption, FWindow.CurrentFolder(),
                               FControls.FolderAnnotation->text().toStdString());
}

void TDescriptionCommands::DialogFinished(int result) {
    // The same dialog serves files and folders, and FDirectoryMode tells which it was. For a
    // folder the label takes FAnnotation whatever the result.
    if (FDialog->FDirectoryMode) {
        FControls.FolderAnnotation->setText(QText(FDialog->FAnnotation));
        return;
    }
    // A cancelled dialog leaves the status bar as it was.
    if (result == QDialog::Accepted && FDialog->FCurrentObject)
        ShowDescriptionInStatus(FDialog->FCurrentObject->Description);
}

void TDescriptionCommands::Descri1Click() {
    // The menu text doubles as the dialog's title, so the marks of its shortcut key are taken out.
    QString title = FWindow.Action(MainAction::Descriptionfieldsnames1)->text().remove('&');
    // Reading and writing use different paths: the first may be the shipped file, the second is
    // the user's own.
    FDialog->ChooseVisibleFields(title, FieldConfigFile(FWindow.ProgramDir()),
                                 WritableFieldConfigFile());
}

void TDescriptionCommands::ImportDescriptions1Click() {
    std::string fileName;
    if (!platform::OpenFileDialog(FControls.Window, "",
                                  "Txt (*.txt)|*.txt|CSV (*.csv)|*.csv|All|*.*", fileName))
        return;
    std::string text;
    try {
        // Read before the store is touched, so a file that fails to load changes no description.
        text = ReadUserTextFile(fileName);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), FControls.Window);
        return;
    }
    tprops* store = FDialog->FolderProps();
    if (text.empty() || !store) return;
    const TFieldConfig& config = FDialog->Config();
    // The two lists run in parallel: an index into names is also the index of its record. Rows
    // without a record are left out of both, or the indexes would drift apart.
    std::vector<std::string> names;
    std::vector<TFileObject*> records;
    for (int i = 0; i < FControls.List->topLevelItemCount(); ++i) {
        TFileObject* record = FWindow.RecordOfItem(FControls.List->topLevelItem(i));
        if (!record) continue;
        names.push_back(record->Name);
        records.push_back(record);
    }
    for (const TImportLine& line : ParseDescriptionImport(text, config.VisibleFieldCount)) {
        int32_t target = FindImportTarget(names, line.Name);
        // Lines that fit no listed file are skipped without a message, and the import goes on.
        if (target < 0) continue;
        TFileObject* record = records[static_cast<size_t>(target)];
        record->Description = JoinLines(line.Values);
        FDialog->FillListItem(record->Description, static_cast<QTreeWidgetItem*>(record->ListItem));
        // The import brings field values only, so the present memo is handed back in and is not
        // lost. Nothing is saved here.
        StoreDescription(config, *store, record->Name, record->Description,
                         store->GetMemo(record->Name));
        if (!FDialog->FDescribedNames.contains(QText(record->Name), Qt::CaseInsensitive))
            FDialog->FDescribedNames << QText(record->Name);
    }
}

void TDescriptionCommands::Button1Click() {
    TFileObject* record = FDialog->FCurrentObject;
    if (!record) return;
    // If the save does not go through, the keep bar stays, so the user can try again.
    if (!FDialog->SaveFromGrid(record, FControls.Grid, FControls.Comment)) return;
    ShowDescriptionInStatus(record->Description);
    FControls.KeepBar->hide();
}

void TDescriptionCommands::EnableKeywordSaving() {
    FControls.AddKeyToList->setEnabled(true);
    FControls.SaveKeysNow->setEnabled(true);
}

void TDescriptionCommands::btnNewkeyClick() {
    if (!FWindow.FocusedRecord(false)) return;
    TKeywordTree tree;
    try {
        // Read at each click, so changes to the keyword file show without a restart.
        tree = LoadKeywordFile(KeywordsFile(FWindow.ProgramDir()));
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), FControls.Window);
        return;
    }
    auto* dialog = new TdlgKeys(tree, FControls.Window);
    // open() returns at once and the dialog lives on after this method, so it deletes itself when
    // closed. The accepted signal comes before that, and the slot can still read Memo1.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Memo1->setPlainText(FControls.Keywords->toPlainText());
    // With this as the context, Qt drops the connection if the commands object goes first.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        FControls.Keywords->setPlainText(dialog->Memo1->toPlainText());
        EnableKeywordSaving();
    });
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
}

void TDescriptionCommands::btnAddkeytolistClick() {
    tprops* store = FDialog->FolderProps();
    TFileObject* record = FWindow.FocusedRecord(false);
    if (!record || !store) return;
    std::string keywords;
    std::vector<std::string> lines = SplitLines(FControls.Keywords->toPlainText().toStdString());
    // One keyword per line in the box, commas in the store: "door" and "window" become
    // "door,window".
    for (size_t i = 0; i < lines.size(); ++i) keywords += (i ? "," : "") + lines[i];
    store->SetDwgKeywords(record->Name, keywords);
    try {
        // Saved at once, unlike an import. If this fails, the keywords have already been set in
        // the store object.
        store->SaveToFile();
    } catch (const EDescriptionStoreError& e) {
        platform::ShowMessage(e.what(), FControls.Window);
    }
}

void TDescriptionCommands::btnSavekeysnowClick() {
    tprops* store = FDialog->FolderProps();
    // The dialog starts in the open folder and puts the chosen path into the same string.
    std::string fileName = FWindow.CurrentFolder();
    if (!store || !platform::SaveFileDialog(FControls.Window, "Save Script File",
                                            "Autocad Script Files|*.scr", fileName))
        return;
    // Added only where there is no extension: "plan" becomes "plan.SCR", while "plan.txt" stays as
    // typed.
    if (fs::path(fileName).extension().empty()) fileName += ".SCR";
    try {
        // The script is made from the store, not from the keyword box, so keywords not yet added
        // to the store are missing from it.
        store->WriteKeywordScript(fileName, FWindow.CurrentFolder(), FWindow.ProgramDir());
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), FControls.Window);
    }
}

void RegisterDescriptions() {
    // Hands over a maker instead of an object, since the commands need a window to attach to. It
    // has to be set before a window asks for its descriptions.
    SetDescriptionPortMaker(
        [](TDescriptionHost& window) { return std::make_unique<TDescriptionCommands>(window); });
}

}  // namespace qeldesk

#include "moc_DescriptionCommands.cpp"
