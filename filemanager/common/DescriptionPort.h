#pragma once
// The description feature as the main window sees it. The feature lives above the window and
// plugs itself in at start; a window without it lists folders without descriptions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qeldesk {

class TFileListing;
struct TFileObject;
enum class MainAction : uint8_t;

// The detail list's first description column, after name, size and date.
constexpr int DescriptionColumn = 3;

// The window's controls the description feature fills and answers.
struct TDescriptionControls {
    QWidget* Window = nullptr;  // the parent of the feature's dialogs and messages
    QTreeWidget* List = nullptr;
    QMenu* ViewMenu = nullptr;  // the file views' context menu
    QLabel* FolderAnnotation = nullptr;
    // The Descriptions tab: the field grid, the comment below it, and the bar above it with
    // "Keep Change".
    QTableWidget* Grid = nullptr;
    QPlainTextEdit* Comment = nullptr;
    QWidget* KeepBar = nullptr;
    QPushButton* Keep = nullptr;
    // The Keywords tab.
    QPlainTextEdit* Keywords = nullptr;
    QPushButton* NewKey = nullptr;
    QPushButton* AddKeyToList = nullptr;
    QPushButton* SaveKeysNow = nullptr;
};

// The main window as the description feature sees it.
class TDescriptionHost {
public:
    virtual TDescriptionControls DescriptionControls() const = 0;
    // The folder listed, ending in "/", and the program's folder.
    virtual std::string CurrentFolder() const = 0;
    virtual std::string ProgramDir() const = 0;
    virtual TFileListing& FileList() = 0;
    virtual TFileObject* RecordOfItem(QTreeWidgetItem* item) const = 0;
    virtual bool HasSelection() const = 0;
    // The focused file's record, null when there is none; fromList makes the list's current row
    // the focused file when none is. FocusedFile is its path.
    virtual TFileObject* FocusedRecord(bool fromList) = 0;
    virtual std::string FocusedFile() const = 0;
    virtual QAction* Action(MainAction action) const = 0;
    // The status bar's panels, from the left; a new one goes at the end.
    virtual const std::vector<QLabel*>& StatusPanels() const = 0;
    virtual void AddStatusPanel() = 0;

protected:
    ~TDescriptionHost() = default;
};

// One folder's descriptions as the find dialog reads them.
class TFolderDescriptions {
public:
    virtual ~TFolderDescriptions() = default;
    // The visible fields' values in display order, then the comment's lines; empty for none.
    virtual std::vector<std::string> DescriptionLines(const std::string& name) const = 0;
    // The visible fields' values of a file, in display order.
    virtual std::vector<std::string> VisibleFieldValues(const std::string& name) const = 0;
    virtual std::string FolderAnnotation() const = 0;
};

class TDescriptionPort {
public:
    virtual ~TDescriptionPort() = default;
    // The store of any folder (ending in "/"), read for a search; none when it has no store.
    virtual std::unique_ptr<TFolderDescriptions> FolderDescriptions(const std::string& folder) {
        (void)folder;
        return nullptr;
    }
    // The visible custom fields, 0 without a field configuration.
    virtual int32_t VisibleFieldCount() const { return 0; }
    virtual bool RightToLeftText() const { return false; }
    // The store of the folder about to be listed becomes the current one.
    virtual void OpenFolder(const std::string& folder) = 0;
    // The description text of a file of the current folder, empty for none.
    virtual std::string GetDescription(const std::string& name) = 0;
    // Saves the current store when it changed; raises when it cannot be saved.
    virtual void Flush() = 0;
    virtual void PurgeMissingEntries(const std::string& folder, const TFileListing& files) = 0;
    virtual std::string GetFolderAnnotation() = 0;
    // Makes the Descriptions tab's grid ready for a new folder.
    virtual void SetupFieldGrid() = 0;
    virtual void FillDescriptionColumns(const std::string& text, QTreeWidgetItem* item) = 0;
    // A ".DSR" file another program left for a file of the current folder.
    virtual void LoadDsrFile(const std::string& name) = 0;
    // The focused file changed (none: record is null).
    virtual void ShowFileDescription(TFileObject* record) = 0;
    // Descriptions following files of the current folder, as (name, target name) pairs. Into
    // another folder (ending in "/"): its store takes the entries and is saved. Within the
    // current folder: each target takes its source's entry, its record the comment, its row the
    // description; the store is saved. Raises when a store cannot be read or written.
    using TNamePairs = std::vector<std::pair<std::string, std::string>>;
    virtual void CopyEntriesToFolder(const std::string& folder, const TNamePairs& names) = 0;
    virtual void CopyEntriesHere(const TNamePairs& names) = 0;
    // A renamed file's entry takes its new name; Flush saves it.
    virtual void RenameEntry(const std::string& oldName, const std::string& newName) = 0;
};

using TDescriptionPortMaker =
    std::function<std::unique_ptr<TDescriptionPort>(TDescriptionHost& window)>;

// The maker every new main window calls; an empty one leaves windows without descriptions.
void SetDescriptionPortMaker(TDescriptionPortMaker maker);
const TDescriptionPortMaker& DescriptionPortMaker();

}  // namespace qeldesk
