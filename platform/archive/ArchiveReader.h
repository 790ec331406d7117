#pragma once
// Lists and extracts the entries of an archive through libarchive. Entry names are never
// trusted: an entry with an absolute name, a ".." component or a link (or anything but a file or
// a folder) is refused and named, and every file is written below the target folder only, each
// folder component opened without following links, into a temporary name renamed over the target
// once its data is whole. A damaged archive raises EArchiveError; what it had written of the
// entry it was on is removed, and no existing file is replaced by a half-written one.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Exception.h"

namespace platform {

class EArchiveError : public Exception {
public:
    using Exception::Exception;
};

struct TArchiveEntry {
    std::string Folder;  // as stored, '\' read as '/', ending in "/" unless empty
    std::string Name;    // the name part
    int64_t Time = 0;    // seconds since 1970, UTC
    int64_t Size = 0;    // unpacked
    uint32_t Crc = 0;    // CRC-32 of the unpacked data
    int64_t Index = 0;   // the entry's place in the archive, from 0
    bool IsFolder = false;
    // Why the entry is never extracted; empty when it may be.
    std::string Refusal;
    std::string StoredName() const { return Folder + Name; }
};

// Why an entry of this stored name and kind must not be written anywhere; empty when it may be.
// `isLink` covers symbolic and hard links; `isOther` devices, FIFOs and sockets.
std::string EntryRefusal(const std::string& storedName, bool isLink, bool isOther);

// Asked for a password when an entry is encrypted; none ends the asking.
using TPasswordSource = std::function<std::optional<std::string>()>;

class TArchiveReader {
public:
    // Opens nothing yet; every call reads the archive anew.
    explicit TArchiveReader(std::string path);
    // Reads from memory (the fuzz target and tests).
    explicit TArchiveReader(std::span<const uint8_t> bytes);

    TPasswordSource OnPassword;

    // Every entry with its CRC, which is computed from the data: listing reads the archive
    // whole, so a damaged one is found here.
    std::vector<TArchiveEntry> List();

    struct TExtracted {
        std::vector<std::string> Written;  // full paths of the files written
        std::vector<std::string> Refused;  // stored names refused, each with its reason
    };
    // Extracts the entries of the stored names (all when `names` is empty) into `target`,
    // which must exist: with their stored folders when `useStoredDirs`, else flat. Existing files
    // are replaced. Raises EArchiveError when the archive is damaged or a file cannot be written.
    TExtracted Extract(const std::vector<std::string>& names, const std::string& target,
                       bool useStoredDirs);

    // Every file entry (folders and refused entries left out) with its whole data, in archive
    // order; the packer copies kept entries through it.
    void ForEachFile(const std::function<void(const TArchiveEntry&, std::vector<uint8_t>&)>& take);

private:
    std::string FPath;
    std::span<const uint8_t> FBytes;
};

}  // namespace platform
