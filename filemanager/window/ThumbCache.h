#pragma once
// The thumbnail cache: one file per folder in the cache folder, holding for each file of the
// folder its write time and its two pictures (small and large, as bitmap files), compressed
// chunk by chunk. Only the file of the folder last asked about is open; it is locked against
// other writers while open.
//
// File layout (little-endian): blobs one after another, then the index entries
// [L = N + 18 : u16][N : u16][name : N bytes][file time : u64][blob offset : u32][blob size : u32],
// then the index offset (u32) and the tag "QELCACHE". A blob is a row of chunks
// [compressed length : u16][chunk], the last one producing fewer than 32768 bytes, of the data
// [link : u32][S1 : u32][small : S1 bytes][S2 : u32][large : S2 bytes].
//
// A file whose tag, index or blobs do not hold together is damaged: it is emptied and started
// anew. Names are kept exactly as the file system gives them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "filemanager/window/StringHash.h"
#include "platform/core/Exception.h"

namespace qeldesk {

// Raised when a cache file cannot be made, opened, locked, read or written, or turns out
// damaged (it has been emptied by then).
class ECacheError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The cache file name of a folder ("/" at its end), or empty for a folder text shorter than two
// characters. "/" becomes "#"; when the folder holds "##" it becomes "_#" behind the prefix
// "_#"; when it holds a single "#" it becomes "##" behind the prefix "##".
std::string CacheFileName(const std::string& folder);

// A file's two pictures as complete bitmap files.
struct TThumbPair {
    std::vector<uint8_t> Small;
    std::vector<uint8_t> Large;
};

// The pair a blob holds; raises ECacheError when the blob is damaged.
TThumbPair UnpackThumbBlob(std::span<const uint8_t> blob);

class TThumbCache {
public:
    // Entries are at most this long in the index, their length field included.
    static constexpr size_t MaxEntryLength = 2048;
    // The data of one blob is never expanded beyond this.
    static constexpr size_t MaxBlobData = size_t(64) << 20;

    // Makes the cache folder (with a trailing "/") when it is missing; a folder that cannot be
    // made shows as errors of the first open.
    explicit TThumbCache(std::string cacheFolder);
    ~TThumbCache();
    TThumbCache(const TThumbCache&) = delete;
    TThumbCache& operator=(const TThumbCache&) = delete;

    const std::string& CacheFolder() const { return FCacheFolder; }

    // Each opens the folder's file first when another folder's (or none) is open.
    bool CacheHasEntry(const std::string& folder, const std::string& name);
    // The stored write time of an entry that exists.
    int64_t CacheEntryTime(const std::string& folder, const std::string& name);
    TThumbPair CacheReadEntry(const std::string& folder, const std::string& name);
    // An entry's blob as the file stores it, compressed; UnpackThumbBlob makes the pair of it.
    std::vector<uint8_t> CacheReadBlob(const std::string& folder, const std::string& name);
    void CacheAddEntry(const std::string& folder, const std::string& name, const TThumbPair& pair,
                       int64_t fileTime);
    // A new blob for an entry; adds the entry when it is missing. The old blob stays as dead
    // space.
    void CacheReplaceEntry(const std::string& folder, const std::string& name,
                           const TThumbPair& pair, int64_t fileTime);
    // Writes the index and tag of the open file when it changed, and closes it.
    void CacheSave();
    // Saves and closes the open file, so the next call opens its folder's file again.
    void CacheForgetFolder();
    // Deletes the folder's cache file; true when one existed. The open file of another folder is
    // saved first; the folder's own open file is closed unsaved.
    bool CacheDeleteFolder(const std::string& folder);
    void CacheSupersede(const std::string& folder, const std::string& name);
    // The names of the folder's entries, in the order the index is written.
    std::vector<std::string> CacheEntryNames(const std::string& folder);

    // The open file's folder and path (empty when none is open) and its number of entries.
    const std::string& OpenFolder() const { return FFolder; }
    const std::string& OpenPath() const { return FPath; }
    int32_t EntryCount() const { return FEntries.Count(); }

private:
    struct TEntry {
        int64_t FileTime = 0;
        uint32_t BlobOffset = 0;
        uint32_t BlobSize = 0;
        uint32_t Link = 0;
        uint32_t SupersededTotal = 0;
    };
    class TFile;

    // False when the folder has no cache file name; the cache then holds nothing for it.
    bool Open(const std::string& folder);
    void Close();
    bool LoadIndex();
    void StartAnew();
    uint32_t WriteBlob(uint32_t link, const TThumbPair& pair);
    std::vector<uint8_t> ReadBlob(const TEntry& entry);
    [[noreturn]] void Damaged();

    std::string FCacheFolder;
    std::string FFolder;
    std::string FPath;
    std::unique_ptr<TFile> FFile;
    TPointerHash<TEntry> FEntries;
    uint32_t FIndexOffset = 0;
    bool FChanged = false;     // the index on disk no longer matches
    bool FTagCleared = false;  // blobs were written since the open
};

}  // namespace qeldesk
