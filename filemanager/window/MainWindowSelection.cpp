// Selecting files: all, the inverse, by a stored mask, and keeping only the focused one; the
// filter menu and its dialog.
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <filesystem>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FilterDialog.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/RecentList.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/WaitCursor.h"
#include "filemanager/window/WildcardMasks.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// The mask text of a caption "name | masks": behind the first "|", else the whole caption.
std::string MaskTextOf(const QString& caption) {
    // section from field 1 runs to the end, so further bars stay in the mask text: "Text|
    // *.txt;*.doc" gives "*.txt;*.doc", and "a|b|c" gives "b|c".
    return (caption.contains('|') ? caption.section('|', 1) : caption).trimmed().toStdString();
}

}  // namespace

void Tfrv::ConnectSelection() {
    FThumbPanel->Grid()->viewport()->installEventFilter(this);
    // The selection model also speaks while the list's own signals are blocked.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowSelectionCount(); });
}

// Recounts from whichever view is showing, so it can be called at any time without keeping a
// running total. The parent entry ".." is left out, and folders are counted without a size.
void Tfrv::ShowSelectionCount() {
    if (FClosing || !StatusSelected) return;
    int32_t files = 0, folders = 0;
    int64_t size = 0;
    const auto count = [&](const TFileObject* record) {
        if (!record || record->Name == "..") return;
        if (record->IsFolder) {
            ++folders;
        } else {
            ++files;
            size += record->Size;
        }
    };
    if (ThumbViewShown()) {
        for (const TFileObject* record : FThumbPanel->SelectedRecords()) count(record);
    } else {
        for (QTreeWidgetItem* item : ListView1->selectedItems()) count(RecordOfItem(item));
    }
    QString text;
    if (files > 0) text = QString("%1 %2").arg(files).arg(files == 1 ? "file" : "files");
    // Yields texts such as "2 files, 1 folder selected (...)", with the comma added only when
    // files come first. With nothing selected the text stays empty and clears the label.
    if (folders > 0)
        text += QString("%1%2 %3")
                    .arg(text.isEmpty() ? "" : ", ")
                    .arg(folders)
                    .arg(folders == 1 ? "folder" : "folders");
    if (!text.isEmpty())
        text += QString(" selected (%1)").arg(QString::fromStdString(FormatFileSize(size)));
    StatusSelected->setText(text);
}

std::string Tfrv::FirstSelectedPath() {
    const std::vector<std::string> names = SelectedNames();
    return !names.empty() ? CurrentFolder() + names.front() : std::string();
}

// Takes files and leaves folders as they are in the list view; the second panel and the thumbnail
// grid use their own select-all.
void Tfrv::SelectAll1Click() {
    TWaitCursor busy;
    // Keeps handlers of the list's own signals from running for each item. The selection model
    // isn't covered by this block.
    QSignalBlocker quietList(ListView1);
    if (SecondPanelIsTarget()) {
        PTShellList1->selectAll();
    } else if (!ThumbViewShown()) {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            TFileObject* record = RecordOfItem(item);
            if (record && !record->IsFolder) item->setSelected(true);
        }
        ListView1->viewport()->update();
    } else {
        FThumbPanel->Grid()->SelectAll();
    }
    ShowSelectionCount();
}

// Turns over the state of each file, while folders keep theirs: with b selected among a, b and c,
// the result is a and c.
void Tfrv::ReverrSelection1Click() {
    TWaitCursor busy;
    QSignalBlocker quietList(ListView1);
    if (!ThumbViewShown()) {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            TFileObject* record = RecordOfItem(item);
            if (record && !record->IsFolder) item->setSelected(!item->isSelected());
        }
        ListView1->viewport()->update();
    } else {
        FThumbPanel->Grid()->InvertSelection();
    }
    ShowSelectionCount();
}

// Adds to or takes from the present selection; it doesn't replace it. The entry must not be null,
// because its caption supplies the masks, while a missing list merely skips the check mark.
void Tfrv::SelectByMask(QAction* entry, bool select) {
    tmru* list = SelectionMasks(select);
    if (list) list->CheckOnly(entry);
    const std::string masks = MaskTextOf(entry->text());
    // The loop reads and changes record->Selected, so the flags have to match the view before it
    // starts; ApplySelectionFlags carries the result back afterwards.
    SaveSelectionFlags();
    for (int32_t i = 0; i < FileList().Count(); ++i) {
        TFileObject* record = FileList()[i];
        // Folders, records without a list item and those marked as gone keep their flags
        // unchanged.
        if (record->IsFolder || !record->ListItem || record->SyncState == ssGone) continue;
        const std::string& caption = record->Name;
        if (select) {
            // What is selected stays so; ".." is never taken.
            if (!record->Selected && caption.find("..") == std::string::npos &&
                MatchesMaskText(masks, caption))
                record->Selected = true;
        } else if (MatchesMaskText(masks, caption)) {
            record->Selected = false;
        }
    }
    if (!ThumbViewShown()) {
        ApplySelectionFlags();
        ListView1->viewport()->update();
        ListView1->setFocus();
    } else {
        // The grid's look and layout are settled first, and the selection is applied last.
        ApplyViewLook();
        FitThumbGrid();
        ApplySelectionFlags();
    }
    ShowSelectionCount();
}

void Tfrv::SelectitemClick(QAction* entry) {
    SelectByMask(entry, true);
}

void Tfrv::UnSelectitemClick(QAction* entry) {
    SelectByMask(entry, false);
}

// Proposes a mask from the first selected file: "plan.dwg" gives "*.dwg", and a name without an
// extension gives "*". The same string then receives the user's answer, and cancelling leaves both
// the stored masks and the selection untouched.
void Tfrv::AskSelectionMask(bool select) {
    std::string proposal = "*.";
    if (HasSelection())
        if (const std::vector<std::string> names = SelectedNames(); !names.empty())
            proposal = "*" + fs::path(names.front()).extension().native();
    if (!platform::InputQuery(select ? "Select files" : "UnSelect files",
                              "Enter <Selection name>| <wildcard> (e.g. Text| *.txt;*.doc))",
                              proposal, this))
        return;
    tmru* list = SelectionMasks(select);
    if (!list) return;
    // The full caption is stored, name included; SelectByMask takes the masks out of it again.
    QAction* entry = list->AddMask(QString::fromStdString(proposal));
    SelectByMask(entry, select);
}

void Tfrv::AddNew1Click() {
    AskSelectionMask(true);
}

void Tfrv::Addnew2Click() {
    AskSelectionMask(false);
}

void Tfrv::Newfilter1Click() {
    std::string answer = "*.";
    if (!platform::InputQuery("New Filter",
                              "Enter <Filter name>| <wildcard> (e.g. Text| *.txt;*.doc) _ ", answer,
                              this))
        return;
    // The new filter has to be in place before the folder is read again, as the listing depends on
    // it.
    FFilters->AddChosen(QString::fromStdString(answer));
    DirTree1Change(false);
}

void Tfrv::ToolButton10Click() {
    // Copies taken before the dialog opens, so the comparison below can tell whether its edits
    // changed anything; if not, the folder isn't read again.
    const std::string mask = FFilters->Mask(), thumbs = FFilters->ThumbKinds();
    {
        TfFilter dialog(*FFilters, this);
        // A hook, when set, is handed to the dialog as its OnExecute. The surrounding block
        // destroys the dialog before the folder is reloaded.
        if (FilterDialogHook) dialog.OnExecute = FilterDialogHook;
        dialog.Execute();
    }
    if (mask == FFilters->Mask() && thumbs == FFilters->ThumbKinds()) return;
    // Empties the grid before the reload, so no thumbnails from the old filter stay behind.
    FThumbPanel->SetCount(0);
    DirTree1Change(false);
}

void Tfrv::dgnMouseWheelDown() {
    FThumbPanel->SetWheelScroll(true);
}

}  // namespace qeldesk
