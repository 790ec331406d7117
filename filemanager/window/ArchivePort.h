#pragma once
// The archive panel as the main window sees it. The feature lives above the window and plugs
// itself in at start; a window without it opens no archives.
#include <functional>
#include <memory>
#include <string>

namespace qeldesk {

class Tfrv;

class TArchivePort {
public:
    virtual ~TArchivePort() = default;
    // Shows the focused file in the archive tab when its extension names an archive; true then,
    // also when it could not be read.
    virtual bool TryOpenArchive() = 0;
    // The file commands while the archive list is the active pane: copy and move extract the
    // selected entries, delete removes them from the archive.
    virtual void CopyEntries(bool move) = 0;
    virtual void DeleteEntries() = 0;
    // The stored name (folder and name) of the entry the list has focused; empty with none.
    virtual std::string FocusedEntry() const = 0;
    // Extracts the entry into the work folder: its path there, empty when it was not extracted.
    virtual std::string ExtractToWork(const std::string& storedName) = 0;
};

using TArchivePortMaker = std::function<std::unique_ptr<TArchivePort>(Tfrv& window)>;
void SetArchivePortMaker(TArchivePortMaker maker);
const TArchivePortMaker& ArchivePortMaker();

}  // namespace qeldesk
