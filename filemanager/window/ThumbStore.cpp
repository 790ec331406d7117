/*
 * Keeps finished thumbnails in two places: a swap file, addressed by the offsets and sizes noted
 * in the records, and a cache made at first use. A packed pair that CachedPair finds can go into
 * the swap file unchanged through StorePacked, while a new pair goes there through Store and waits
 * in Keep's list until WriteKept hands it to the cache. Failures caught here cost pictures, not
 * the caller's run: they end in a null image, an empty result or a log entry.
 */
#include "filemanager/window/ThumbStore.h"

#include <QByteArray>
#include <QImage>
#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/ThumbCache.h"
#include "platform/core/Streams.h"

namespace qeldesk {

// Found decides in WriteKept whether the pair replaces a cache entry or is added as a new one.
struct TThumbStore::TKeptPair {
    std::string Folder;
    std::string Name;
    TThumbPair Pair;
    int64_t FileTime = 0;
    bool Found = false;
};

// Constructor and destructor stand here because the header only declares the types behind its
// pointers and the kept list, and destroying those needs the full types.
TThumbStore::TThumbStore() = default;
TThumbStore::~TThumbStore() = default;

void TThumbStore::OpenSwap(const std::string& folder) {
    FSwapFolder = folder;
    try {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(SwapFileName()).parent_path(),
                                            ec);
        // The error code of the directory is not looked at, as a missing directory makes the
        // creation of the file fail too. Without a swap file, Store and StorePacked do nothing and
        // StoredPicture gives a null image.
        FSwap = std::make_unique<platform::TFileStream>(SwapFileName(), platform::fmCreate);
    } catch (const std::exception&) {
        FSwap.reset();
    }
}

void TThumbStore::CloseSwap() {
    FSwap.reset();
}

void TThumbStore::Store(TFileObject& record, const TThumbPair& pair) {
    if (!FSwap) return;
    // Appends go to the end; readers put the position back.
    const int64_t large = FSwap->Seek(0, platform::soEnd);
    // The small picture follows the large one directly: in a file of 1000 bytes, a large picture
    // of 300 and a small one of 80 start at 1000 and 1300. The record is changed after both
    // writes, so a write that throws leaves its old values.
    FSwap->WriteBuffer(pair.Large.data(), int64_t(pair.Large.size()));
    const int64_t small = FSwap->Position();
    FSwap->WriteBuffer(pair.Small.data(), int64_t(pair.Small.size()));
    record.LargeThumbOffset = large;
    record.LargeThumbSize = uint32_t(pair.Large.size());
    record.SmallThumbOffset = small;
    record.SmallThumbSize = uint32_t(pair.Small.size());
    record.ThumbsPacked = false;
}

void TThumbStore::StorePacked(TFileObject& record, const std::vector<uint8_t>& blob) {
    if (!FSwap) return;
    const int64_t at = FSwap->Seek(0, platform::soEnd);
    FSwap->WriteBuffer(blob.data(), int64_t(blob.size()));
    // Both pictures point at the same bytes, the whole packed pair; ThumbsPacked tells
    // StoredPicture to unpack them and choose one.
    record.LargeThumbOffset = record.SmallThumbOffset = at;
    record.LargeThumbSize = record.SmallThumbSize = uint32_t(blob.size());
    record.ThumbsPacked = true;
}

QImage TThumbStore::StoredPicture(const TFileObject& record, bool large) {
    const int64_t offset = large ? record.LargeThumbOffset : record.SmallThumbOffset;
    const uint32_t size = large ? record.LargeThumbSize : record.SmallThumbSize;
    // The large offset stands for both pictures, as they are noted together; a negative one means
    // that nothing was stored.
    if (!FSwap || record.LargeThumbOffset < 0 || size == 0) return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    try {
        const int64_t position = FSwap->Position();
        FSwap->SetPosition(offset);
        FSwap->ReadBuffer(bytes.data(), size);
        FSwap->SetPosition(position);
    } catch (const std::exception&) {
        return {};
    }
    if (!record.ThumbsPacked) return QImage::fromData(bytes, "BMP");
    try {
        const TThumbPair pair = UnpackThumbBlob(
            {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
        const std::vector<uint8_t>& picture = large ? pair.Large : pair.Small;
        return QImage::fromData(picture.data(), int(picture.size()), "BMP");
    } catch (const ECacheError&) {
        try {
            Cache().CacheDeleteFolder(FSwapFolder);
        } catch (const ECacheError&) {
        }
        WriteLogEntry("Cach", "name", FSwapFolder + record.Name);
        return {};
    }
}

TThumbCache& TThumbStore::Cache() {
    // The cache folder is read only here, so a folder set later does not reach a cache that
    // already exists.
    if (!FCache) FCache = std::make_unique<TThumbCache>(FCacheFolder);
    return *FCache;
}

std::optional<std::vector<uint8_t>> TThumbStore::CachedPair(const std::string& folder,
                                                            const std::string& name,
                                                            int64_t fileTime, bool& found) {
    try {
        TThumbCache& cache = Cache();
        found = cache.CacheHasEntry(folder, name);
        // found stays true for an entry of another time: with an entry of time 100 and a file of
        // time 200 nothing is returned, and a caller that passes found on to Keep gets the entry
        // replaced, not added twice.
        if (!found || FRebuilding || cache.CacheEntryTime(folder, name) != fileTime) return {};
        return cache.CacheReadBlob(folder, name);
    } catch (const std::exception&) {
        found = false;
        WriteLogEntry("Cach", "name", folder + name);
        return {};
    }
}

void TThumbStore::Keep(const std::string& folder, const std::string& name, TThumbPair pair,
                       int64_t fileTime, bool found) {
    FKept.push_back({folder, name, std::move(pair), fileTime, found});
}

void TThumbStore::WriteKept() {
    if (FKept.empty()) return;
    // The list is emptied before the first write, so a pair that fails is logged and not tried
    // again by the next call.
    std::vector<TKeptPair> pairs = std::move(FKept);
    FKept.clear();
    for (const TKeptPair& p : pairs) {
        try {
            if (p.Found)
                Cache().CacheReplaceEntry(p.Folder, p.Name, p.Pair, p.FileTime);
            else
                Cache().CacheAddEntry(p.Folder, p.Name, p.Pair, p.FileTime);
        } catch (const std::exception&) {
            WriteLogEntry("Cach", "name", p.Folder + p.Name);
        }
    }
    Save();
}

void TThumbStore::Save() {
    // Tests the pointer instead of calling Cache(), which would create a cache just to save it.
    if (!FCache) return;
    try {
        FCache->CacheSave();
    } catch (const ECacheError&) {
        // the cache starts anew at its next open
    }
}

void TThumbStore::RenewFolder(const std::string& folder) {
    // Saved first, so that nothing writes the folder's file back afterwards.
    Save();
    if (folder.empty() || FCacheFolder.empty()) return;
    try {
        Cache().CacheDeleteFolder(folder);
    } catch (const ECacheError&) {
    }
}

}  // namespace qeldesk
