#pragma once
// The archive work behind the panel: packing into a new or the open archive, adding, deleting
// and extracting entries, running one, and self-extracting and split packages. Everything
// extracted for the program's own use goes into a private work folder, removed with the module.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive/ArchiveReader.h"

class QWidget;

namespace qeldesk {

inline constexpr const char* kNoCompression = "Compression not supported for this archive";

class TdtZip {
public:
    // window: where messages stand; programDir holds the stubs of the packages.
    TdtZip(QWidget* window, std::string programDir);
    ~TdtZip();
    TdtZip(const TdtZip&) = delete;
    TdtZip& operator=(const TdtZip&) = delete;

    // Made on first use: a folder of our own under the temporary folder; empty when it cannot
    // be made.
    std::string GetWorkFolder();

    // What a pack works from (set by the caller before Pack or MakeSelfExtractor).
    std::string FSourceDir;
    bool FPackFolder = false;  // the whole folder, else FSelectedFiles of it
    std::vector<std::string> FSelectedFiles;
    bool FMultiPart = false;
    int32_t FPartSize = 1440;  // in KB
    std::string FTargetFile;
    // Extraction: into FSourceDir, with the stored folders when set.
    bool FUseStoredDirs = true;
    bool FOverwrite = true;

    // The archive shown in the panel.
    std::string FArchive;
    // Asked for when an entry is encrypted; by default the user is asked.
    platform::TPasswordSource OnPassword;
    // Bytes packed of all there is; set by the panel to show the progress.
    std::function<void(uint64_t done, uint64_t total)> OnProgress;

    // Packs into FTargetFile, adding to it when it exists; false with the user told why.
    bool Pack();
    // Adds the paths (files, or folders with everything below them) to the open archive.
    bool AddFilesToArchive(const std::vector<std::string>& paths);
    // Asks, then removes the stored names from the open archive; true when the archive file is
    // gone afterwards. `deleted` gets how many went.
    bool DeleteSelectedEntries(const std::vector<std::string>& storedNames,
                               int32_t* deleted = nullptr);
    // Extracts the stored names into FSourceDir; refused entries are named to the user. False
    // when the archive could not be read (the user was told).
    bool ExtractSelected(const std::vector<std::string>& storedNames);
    bool ExtractAndDeleteSelected(const std::vector<std::string>& storedNames);
    // Extracts one entry into the work folder with its stored folder; its path, empty when it
    // was not extracted.
    std::string ExtractItemToWork(const std::string& storedName);
    // Extracts the entries into a fresh folder inside the work folder, with their stored folders,
    // for a drag: the paths, empty when nothing was extracted; RemoveDragFolder clears it.
    std::vector<std::string> ExtractForDrag(const std::vector<std::string>& storedNames);
    void RemoveDragFolder();
    // Removes `path` when it lies inside the work folder, and only then.
    bool RemoveFromWork(const std::string& path);
    // The self-extracting package, split when FMultiPart; false with the user told why.
    bool MakeSelfExtractor();

private:
    void Warn(const std::string& text) const;
    platform::TArchiveReader Reader() const;
    QWidget* FWindow;
    std::string FProgramDir;
    std::string FWorkFolder;
    std::string FDragFolder;
    int32_t FDragCount = 0;
};

}  // namespace qeldesk
