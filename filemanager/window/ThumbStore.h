#pragma once
// Where the thumbnail pass keeps pictures: the swap file of the folder listed, which holds the
// pictures of its cells for the grid and the previews, and the thumbnail cache of the folders
// visited, made at first use in the cache folder of the settings. New pairs for the cache are
// kept until the pass writes them all at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace platform {
class TFileStream;
}

namespace qeldesk {

class TThumbCache;
struct TFileObject;
struct TThumbPair;

class TThumbStore {
public:
    TThumbStore();
    ~TThumbStore();
    TThumbStore(const TThumbStore&) = delete;
    TThumbStore& operator=(const TThumbStore&) = delete;

    const std::string& CacheFolder() const { return FCacheFolder; }
    void SetCacheFolder(std::string folder) { FCacheFolder = std::move(folder); }
    // Set by Refresh: cached pairs count as stale until the next pass ends.
    bool Rebuilding() const { return FRebuilding; }
    void SetRebuilding(bool rebuilding) { FRebuilding = rebuilding; }

    // The swap file of a folder, made anew for each listing with cells; without one, pictures
    // are made again when they are needed.
    void OpenSwap(const std::string& folder);
    void CloseSwap();
    bool SwapOpen() const { return FSwap != nullptr; }
    // A record's pictures, appended to the swap file and noted in the record; a pair from the
    // cache goes in packed, as the cache keeps it, and is unpacked only when drawn.
    void Store(TFileObject& record, const TThumbPair& pair);
    void StorePacked(TFileObject& record, const std::vector<uint8_t>& blob);
    // A record's picture from the swap file; null when it has none. A damaged packed pair
    // drops the folder's cache, so that the next visit makes it anew.
    QImage StoredPicture(const TFileObject& record, bool large);

    // The cache's packed pair of a file written at fileTime; none when the cache has no entry
    // of that time or while rebuilding. found tells whether it has an entry of any time. A
    // cache that fails is logged and counts as holding nothing.
    std::optional<std::vector<uint8_t>> CachedPair(const std::string& folder,
                                                   const std::string& name, int64_t fileTime,
                                                   bool& found);
    // A new pair for the cache (replacing the entry found before), written by WriteKept.
    void Keep(const std::string& folder, const std::string& name, TThumbPair pair, int64_t fileTime,
              bool found);
    void WriteKept();
    // The open cache file is saved and closed; one that cannot be written starts anew at its
    // next open.
    void Save();
    // The folder's cache file is deleted, so that its pictures are made anew.
    void RenewFolder(const std::string& folder);

private:
    struct TKeptPair;
    TThumbCache& Cache();

    std::string FCacheFolder;
    bool FRebuilding = false;
    std::unique_ptr<TThumbCache> FCache;
    std::vector<TKeptPair> FKept;
    std::string FSwapFolder;
    std::unique_ptr<platform::TFileStream> FSwap;
};

}  // namespace qeldesk
