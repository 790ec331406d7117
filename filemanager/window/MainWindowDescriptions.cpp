// The main window's side of the description feature: every call goes to the feature when the
// program has one; without it the list has one "Description" column and folders have none.
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/MainWindow.h"

namespace qeldesk {

// Bundles pointers to the window's own widgets for the description feature and forwards
// description requests through FDescriptions, which may be null. Without it the forwarding calls
// do nothing or give an empty string, while FillDescriptionColumns still writes plain text into
// the list. FocusedRecord and AddStatusPanel work on the window's own state and need no feature.
TDescriptionControls Tfrv::DescriptionControls() const {
    TDescriptionControls c;
    c.Window = const_cast<Tfrv*>(this);
    c.List = ListView1;
    c.ViewMenu = pupView;
    c.FolderAnnotation = Panel3;
    c.Grid = sgd;
    c.Comment = Memo2;
    c.KeepBar = Panel8;
    c.Keep = Button1;
    c.Keywords = mkeys;
    c.NewKey = btnNewkey;
    c.AddKeyToList = btnAddkeytolist;
    c.SaveKeysNow = btnSavekeysnow;
    return c;
}

// A record already focused in the folder panel wins. Otherwise, when fromList is set, the list's
// current row becomes the focus, and FCurrentFile follows only if that row has a record. The
// result can be null.
TFileObject* Tfrv::FocusedRecord(bool fromList) {
    if (!FFolderPanel->Focused() && fromList) {
        FFolderPanel->SetFocused(RecordOfItem(ListView1->currentItem()));
        if (FFolderPanel->Focused()) FCurrentFile = CurrentFolder() + FFolderPanel->Focused()->Name;
    }
    return FFolderPanel->Focused();
}

void Tfrv::AddStatusPanel() {
    auto* panel = new QLabel(statusBar());
    // The number is taken before the label joins StatusBar1, so the first panel is StatusPanel0
    // and each name matches its index.
    panel->setObjectName(QString("StatusPanel%1").arg(StatusBar1.size()));
    statusBar()->addWidget(panel);
    StatusBar1.push_back(panel);
}

void Tfrv::OpenFolderDescriptions(const std::string& folder) {
    if (FDescriptions) FDescriptions->OpenFolder(folder);
}

std::string Tfrv::GetDescription(const std::string& name) {
    return FDescriptions ? FDescriptions->GetDescription(name) : std::string();
}

void Tfrv::FlushDescriptions() {
    if (FDescriptions) FDescriptions->Flush();
}

void Tfrv::PurgeMissingEntries(const std::string& folder, const TFileListing& files) {
    if (FDescriptions) FDescriptions->PurgeMissingEntries(folder, files);
}

std::string Tfrv::GetFolderAnnotation() {
    return FDescriptions ? FDescriptions->GetFolderAnnotation() : std::string();
}

void Tfrv::SetupFieldGrid() {
    if (FDescriptions) FDescriptions->SetupFieldGrid();
}

void Tfrv::FillDescriptionColumns(const std::string& text, QTreeWidgetItem* item) {
    if (!item) return;
    if (FDescriptions) {
        FDescriptions->FillDescriptionColumns(text, item);
        return;
    }
    // Only the first line fits the column: "Red car\r\nin the yard" gives "Red car". Text without
    // a line break is kept whole, because substr accepts npos as a length.
    std::string first = text.substr(0, text.find_first_of("\r\n"));
    item->setText(DescriptionColumn, QString::fromStdString(first));
}

// Each pair holds the name in the current folder first and the name in the target folder second.
void Tfrv::CopyDescriptionsTo(const std::string& folder,
                              const std::vector<std::pair<std::string, std::string>>& names) {
    if (FDescriptions) FDescriptions->CopyEntriesToFolder(folder, names);
}

void Tfrv::CopyDescriptionsHere(const std::vector<std::pair<std::string, std::string>>& names) {
    if (FDescriptions) FDescriptions->CopyEntriesHere(names);
}

// The caller renames entry by entry and then calls FlushDescriptions once for the whole batch.
void Tfrv::RenameDescription(const std::string& oldName, const std::string& newName) {
    if (FDescriptions) FDescriptions->RenameEntry(oldName, newName);
}

void Tfrv::LoadDsrFile(const std::string& fileName) {
    if (FDescriptions) FDescriptions->LoadDsrFile(fileName);
}

}  // namespace qeldesk
