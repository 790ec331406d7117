#pragma once
// Writes ZIP, JAR, TAR and GZ (a gzip-compressed TAR) archives through libarchive. Every change
// is written into a new file beside the archive and renamed over it only when whole, so a failed
// or damaged read leaves the archive as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive/ArchiveTypes.h"

namespace platform {

struct TPackItem {
    std::string Source;  // the file's path
    std::string Stored;  // its name in the archive, folders separated by '/'
};

// The files to pack from `folder`: each name of `names` (files, or folders with every file below
// them), or the whole folder when `names` is empty; stored relative to `folder`. Links are not
// followed, and names that do not lie below the folder ("..") are left out.
std::vector<TPackItem> CollectPackItems(const std::string& folder,
                                        const std::vector<std::string>& names);

// Bytes packed so far of all there is to pack.
using TPackProgress = std::function<void(uint64_t done, uint64_t total)>;

// A new archive of `type` at `path` holding `items` (an existing file is replaced).
void WriteArchive(const std::string& path, TArchiveType type, const std::vector<TPackItem>& items,
                  const TPackProgress& progress = {});
// The archive with `items` added; an entry of the same stored name is replaced.
void AddToArchive(const std::string& path, TArchiveType type, const std::vector<TPackItem>& items,
                  const TPackProgress& progress = {});
// The archive without the entries of these stored names; the number of entries removed. The
// archive file is removed when no entry is left.
int DeleteFromArchive(const std::string& path, TArchiveType type,
                      const std::vector<std::string>& storedNames);

}  // namespace platform
