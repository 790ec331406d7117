#pragma once
// The description feature as the main window sees it. The feature lives above the window and
// plugs itself in at start; a window without it lists folders without descriptions.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTreeWidgetItem;

namespace qeldesk {

class TFileListing;
class Tfrv;
struct TFileObject;

class TDescriptionPort {
public:
    virtual ~TDescriptionPort() = default;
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

using TDescriptionPortMaker = std::function<std::unique_ptr<TDescriptionPort>(Tfrv& frv)>;

// The maker every new main window calls; an empty one leaves windows without descriptions.
void SetDescriptionPortMaker(TDescriptionPortMaker maker);
const TDescriptionPortMaker& DescriptionPortMaker();

}  // namespace qeldesk
