/*
 * Keeps the small and large pictures of a folder's files in one cache file per folder, with at
 * most one such file open at a time. Reads, additions and replacements go through Open, which
 * saves the previous folder's file, locks the new one and loads its index into FEntries. New blobs
 * are written at FIndexOffset, the end of the blob area, where the old index stood; that index is
 * cut off before the first of them. The file then has no index until CacheSave writes one, so new
 * blobs last only if CacheSave runs before the object goes.
 */
#include "filemanager/window/ThumbCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "filemanager/window/LzrwCodec.h"
#include "platform/core/ByteCursor.h"

namespace qeldesk {

namespace {

constexpr char Tag[] = "QELCACHE";
// Leaves out the terminating zero, which makes the Tag array nine bytes long.
constexpr size_t TagSize = 8;
constexpr size_t TrailerSize = 4 + TagSize;
constexpr size_t EntryFixedSize = 18;  // name length, file time, blob offset and blob size
// The smallest bitmap file: its file header and an info header.
constexpr size_t MinBitmapFile = 14 + 40;

std::string Replaced(const std::string& text, char from, const std::string& to) {
    std::string out;
    out.reserve(text.size() * to.size());
    for (char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

// Low byte first, so 0x1234 is stored as 34 12. Bits above the sixteenth are dropped, so callers
// must keep v below 65536.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
    Put32(out, uint32_t(v));
    Put32(out, uint32_t(v >> 32));
}

// The size test comes first, so the two letters are only looked at when at least 54 bytes are
// there.
bool LooksLikeBitmapFile(std::span<const uint8_t> bytes) {
    return bytes.size() >= MinBitmapFile && bytes[0] == 'B' && bytes[1] == 'M';
}

}  // namespace

std::string CacheFileName(const std::string& folder) {
    if (folder.size() < 2) return {};
    // For example "/home/a/" gives "#home#a#", "/a#b/" gives "##" + "##a#b##", and "/a##b/" gives
    // "_#" + "_#a##b_#". The slashes have to go because a file name cannot hold them.
    if (folder.find('#') == std::string::npos) return Replaced(folder, '/', "#");
    if (folder.find("##") != std::string::npos) return "_#" + Replaced(folder, '/', "_#");
    return "##" + Replaced(folder, '/', "##");
}

// An open cache file, locked against other writers for as long as it is open.
class TThumbCache::TFile {
public:
    explicit TFile(const std::string& path) {
        // O_CLOEXEC keeps a program started from this one from inheriting the descriptor, and the
        // lock with it.
        FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (FFd < 0) Fail("Cannot open the thumbnail cache " + path);
        struct stat st {};
        // A destructor does not run for an object whose constructor throws, so each failure after
        // the open closes the descriptor by hand.
        if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(FFd);
            throw ECacheError("The thumbnail cache " + path + " is not a file");
        }
        // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the caller. Closing
        // the descriptor gives the lock up, so there is no explicit unlock.
        if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(FFd);
            throw ECacheError("The thumbnail cache " + path + " is in use by another program");
        }
    }
    ~TFile() { ::close(FFd); }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    uint64_t Size() const {
        struct stat st {};
        if (::fstat(FFd, &st) != 0) Fail("Cannot read the thumbnail cache");
        return uint64_t(st.st_size);
    }
    // pread may deliver less than was asked for, so the loop continues from where it stopped. An
    // interrupted call is repeated, and meeting the end of the file before count bytes is a
    // failure. A count of zero reads nothing.
    void ReadAt(uint64_t offset, uint8_t* data, size_t count) const {
        while (count > 0) {
            ssize_t got = ::pread(FFd, data, count, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) Fail("Cannot read the thumbnail cache");
            data += got;
            offset += uint64_t(got);
            count -= size_t(got);
        }
    }
    void WriteAt(uint64_t offset, const uint8_t* data, size_t count) {
        while (count > 0) {
            ssize_t put = ::pwrite(FFd, data, count, off_t(offset));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) Fail("Cannot write the thumbnail cache");
            data += put;
            offset += uint64_t(put);
            count -= size_t(put);
        }
    }
    void Truncate(uint64_t size) {
        if (::ftruncate(FFd, off_t(size)) != 0) Fail("Cannot write the thumbnail cache");
    }

private:
    // Reads errno, so it has to be called before any other call can change it.
    [[noreturn]] static void Fail(const std::string& what) {
        throw ECacheError(what + ": " + std::strerror(errno));
    }
    int FFd = -1;
};

TThumbCache::TThumbCache(std::string cacheFolder) : FCacheFolder(std::move(cacheFolder)) {
    // Paths are made by plain concatenation and rely on this slash. An empty folder stays empty,
    // which makes the cache paths relative to the current directory.
    if (!FCacheFolder.empty() && FCacheFolder.back() != '/') FCacheFolder += '/';
    std::error_code ec;
    std::filesystem::create_directories(FCacheFolder, ec);
}

// The index of a file left open is not written here: the window saves it when it closes.
TThumbCache::~TThumbCache() = default;

bool TThumbCache::Open(const std::string& folder) {
    if (FFile && folder == FFolder) return true;
    // Saving comes before the fields are reset, because CacheSave still needs the entries and
    // offset of the old folder. If it throws, the old file is closed and the new one is not
    // opened.
    if (FFile) CacheSave();
    FFolder = folder;
    FEntries.Clear();
    FIndexOffset = 0;
    FChanged = false;
    FTagCleared = false;
    std::string name = CacheFileName(folder);
    FPath = name.empty() ? std::string() : FCacheFolder + name;
    if (FPath.empty()) return false;
    try {
        FFile = std::make_unique<TFile>(FPath);
        // A file just created has size zero and counts as an empty cache, with blobs starting at
        // offset 0. Any other file must have a valid index or it is emptied.
        if (FFile->Size() > 0 && !LoadIndex()) StartAnew();
    } catch (const ECacheError&) {
        // Drops the half-opened state, so that a set FFile keeps meaning that its index was taken
        // in.
        Close();
        throw;
    }
    return true;
}

void TThumbCache::Close() {
    FFile.reset();
    FFolder.clear();
    FPath.clear();
    FEntries.Clear();
    FIndexOffset = 0;
    FChanged = false;
    FTagCleared = false;
}

// FChanged goes back to false because an empty file needs no index: Open accepts size zero.
// FTagCleared becomes true because no old index is left for WriteBlob to cut off.
void TThumbCache::StartAnew() {
    FEntries.Clear();
    FIndexOffset = 0;
    FChanged = false;
    FTagCleared = true;
    FFile->Truncate(0);
}

void TThumbCache::Damaged() {
    // Copied first, since Close empties FPath and the message still needs it.
    std::string path = FPath;
    try {
        StartAnew();
    } catch (const ECacheError&) {
        Close();
    }
    throw ECacheError("The thumbnail cache " + path + " was damaged and is made anew");
}

bool TThumbCache::LoadIndex() {
    const uint64_t size = FFile->Size();
    if (size < TrailerSize || size > UINT32_MAX + uint64_t(TrailerSize)) return false;
    // The trailer is the last 12 bytes. In a file of 1000 bytes it starts at 988, and the index
    // runs from the offset stored there up to 988. An offset equal to 988 means an index without
    // entries.
    const uint64_t end = size - TrailerSize;
    uint8_t trailer[TrailerSize];
    FFile->ReadAt(end, trailer, TrailerSize);
    if (std::memcmp(trailer + 4, Tag, TagSize) != 0) return false;
    platform::ByteCursor trailerCursor({trailer, TrailerSize});
    const uint32_t indexOffset = trailerCursor.ReadU32();
    if (indexOffset > end) return false;
    std::vector<uint8_t> index(size_t(end - indexOffset));
    FFile->ReadAt(indexOffset, index.data(), index.size());
    platform::ByteCursor in(index);
    try {
        while (!in.AtEnd()) {
            const uint16_t length = in.ReadU16();
            // The least length, 19, leaves one byte for the name. With MaxEntryLength at 2048 the
            // longest name is 2028 bytes, the same limit that CacheAddEntry applies.
            if (length < EntryFixedSize + 1 || length + 2u > MaxEntryLength) return false;
            platform::ByteCursor entry(in.ReadBytes(length));
            const uint16_t nameLength = entry.ReadU16();
            if (nameLength + EntryFixedSize != length) return false;
            std::string name = entry.ReadString(nameLength);
            auto record = std::make_unique<TEntry>();
            record->FileTime = entry.ReadI64();
            record->BlobOffset = entry.ReadU32();
            record->BlobSize = entry.ReadU32();
            // A blob must end at or before the index. The test subtracts rather than adds, since
            // offset plus size could wrap around in 32 bits. With the index at 1000, a blob at 900
            // may have 100 bytes but not 101.
            if (record->BlobOffset > indexOffset ||
                record->BlobSize > indexOffset - record->BlobOffset)
                return false;
            FEntries.Set(name, std::move(record));
        }
    } catch (const platform::EReadError&) {
        return false;
    }
    // Set only after the whole index has passed. On a false return FEntries may hold part of it,
    // which StartAnew then clears.
    FIndexOffset = indexOffset;
    return true;
}

bool TThumbCache::CacheHasEntry(const std::string& folder, const std::string& name) {
    return Open(folder) && FEntries.Exists(name);
}

int64_t TThumbCache::CacheEntryTime(const std::string& folder, const std::string& name) {
    // A folder that has no cache file name is reported as a missing key.
    if (!Open(folder)) throw EHashError("Key \"" + name + "\" not found");
    return FEntries.Get(name).FileTime;
}

std::vector<uint8_t> TThumbCache::ReadBlob(const TEntry& entry) {
    std::vector<uint8_t> blob(entry.BlobSize);
    FFile->ReadAt(entry.BlobOffset, blob.data(), blob.size());
    return blob;
}

TThumbPair UnpackThumbBlob(std::span<const uint8_t> blob) {
    std::vector<uint8_t> data;
    platform::ByteCursor in(blob);
    TThumbPair pair;
    try {
        for (;;) {
            const uint16_t length = in.ReadU16();
            std::span<const uint8_t> chunk = in.ReadBytes(length);
            const size_t at = data.size();
            // Checked before the buffer grows, so a blob with a long row of full chunks cannot
            // take memory beyond the limit.
            if (at + LzrwChunkSize > TThumbCache::MaxBlobData)
                throw ECacheError("A thumbnail of the cache is too large");
            data.resize(at + LzrwChunkSize);
            std::optional<size_t> made = LzrwDecompress(chunk, data.data() + at);
            if (!made) throw ECacheError("A thumbnail of the cache is damaged");
            // The buffer was given room for a full chunk; cutting it to what was really made lets
            // the next chunk follow without a gap. A short chunk marks the end.
            data.resize(at + *made);
            if (*made < LzrwChunkSize) break;
        }
        platform::ByteCursor pictures(data);
        pictures.Skip(4);  // the link to a replaced blob
        std::span<const uint8_t> small = pictures.ReadBytes(pictures.ReadU32());
        std::span<const uint8_t> large = pictures.ReadBytes(pictures.ReadU32());
        if (!LooksLikeBitmapFile(small) || !LooksLikeBitmapFile(large))
            throw ECacheError("A thumbnail of the cache is no bitmap");
        // The spans point into data, which ends with this function, so the pictures are copied
        // out.
        pair.Small.assign(small.begin(), small.end());
        pair.Large.assign(large.begin(), large.end());
    } catch (const platform::EReadError&) {
        throw ECacheError("A thumbnail of the cache is cut short");
    }
    return pair;
}

TThumbPair TThumbCache::CacheReadEntry(const std::string& folder, const std::string& name) {
    if (!Open(folder)) throw EHashError("Key \"" + name + "\" not found");
    // Kept outside the try: a failed read is passed on as it is, and only a blob that does not
    // unpack leads to the whole folder's cache being emptied.
    const std::vector<uint8_t> blob = ReadBlob(FEntries.Get(name));
    try {
        return UnpackThumbBlob(blob);
    } catch (const ECacheError&) {
        Damaged();
    }
}

std::vector<uint8_t> TThumbCache::CacheReadBlob(const std::string& folder,
                                                const std::string& name) {
    if (!Open(folder)) throw EHashError("Key \"" + name + "\" not found");
    return ReadBlob(FEntries.Get(name));
}

uint32_t TThumbCache::WriteBlob(uint32_t link, const TThumbPair& pair) {
    std::vector<uint8_t> data;
    data.reserve(12 + pair.Small.size() + pair.Large.size());
    Put32(data, link);
    Put32(data, uint32_t(pair.Small.size()));
    data.insert(data.end(), pair.Small.begin(), pair.Small.end());
    Put32(data, uint32_t(pair.Large.size()));
    data.insert(data.end(), pair.Large.begin(), pair.Large.end());
    std::vector<uint8_t> blob;
    blob.reserve(data.size() / 2 + 64);
    uint8_t chunk[LzrwOutputSize];
    // The reader stops at the first chunk that is not full, so there must be one. 70000 bytes give
    // pieces of 32768, 32768 and 4464; exactly 65536 bytes give two full pieces and then an empty
    // one.
    for (size_t at = 0;; at += LzrwChunkSize) {
        const size_t piece = std::min(LzrwChunkSize, data.size() - at);
        const size_t length = LzrwCompress({data.data() + at, piece}, chunk);
        Put16(blob, uint32_t(length));
        blob.insert(blob.end(), chunk, chunk + length);
        if (piece < LzrwChunkSize) break;
    }
    // Offsets are 32 bits wide in the file. This is tested before the disk is touched, so a full
    // cache keeps its old index and entries.
    if (blob.size() > UINT32_MAX - TrailerSize - FIndexOffset)
        throw ECacheError("The thumbnail cache " + FPath + " is full");
    // An interrupted run must leave a file the next open discards: the old index goes before
    // the first blob is written over it.
    if (!FTagCleared) {
        FFile->Truncate(FIndexOffset);
        FTagCleared = true;
    }
    // Set before the write, so that CacheSave puts an index back even if the write fails.
    // FIndexOffset moves only after success, and the next blob then overwrites the partial one.
    FChanged = true;
    FFile->WriteAt(FIndexOffset, blob.data(), blob.size());
    FIndexOffset += uint32_t(blob.size());
    return uint32_t(blob.size());
}

void TThumbCache::CacheAddEntry(const std::string& folder, const std::string& name,
                                const TThumbPair& pair, int64_t fileTime) {
    if (!Open(folder)) return;
    if (name.size() + EntryFixedSize + 2 > MaxEntryLength)
        throw ECacheError("The name " + name + " is too long for the thumbnail cache");
    auto entry = std::make_unique<TEntry>();
    entry->FileTime = fileTime;
    // Taken before WriteBlob, which moves FIndexOffset past the new blob.
    entry->BlobOffset = FIndexOffset;
    entry->BlobSize = WriteBlob(0, pair);
    FEntries.Set(name, std::move(entry));
}

void TThumbCache::CacheReplaceEntry(const std::string& folder, const std::string& name,
                                    const TThumbPair& pair, int64_t fileTime) {
    if (!CacheHasEntry(folder, name)) {
        CacheAddEntry(folder, name, pair, fileTime);
        return;
    }
    TEntry& entry = FEntries.Get(name);
    const uint32_t link = entry.SupersededTotal > 0 ? entry.BlobOffset : 0;
    const uint32_t offset = FIndexOffset;
    const uint32_t size = WriteBlob(link, pair);
    // The entry is changed only after WriteBlob has succeeded; if that throws, it still points to
    // its old blob, which is never overwritten.
    entry.Link = entry.BlobOffset;
    entry.SupersededTotal += entry.BlobSize;
    entry.FileTime = fileTime;
    entry.BlobOffset = offset;
    entry.BlobSize = size;
}

void TThumbCache::CacheSave() {
    if (!FFile) return;
    // Without changes the index on disk is still valid, so the file is just closed.
    if (FChanged) {
        std::vector<uint8_t> index;
        FEntries.Restart();
        while (FEntries.Next()) {
            const std::string& name = FEntries.CurrentKey();
            const TEntry& entry = FEntries.Get(name);
            // The length does not count its own two bytes. "a.jpg" has N = 5 and L = 23, and takes
            // 25 bytes in the index.
            Put16(index, uint32_t(name.size() + EntryFixedSize));
            Put16(index, uint32_t(name.size()));
            index.insert(index.end(), name.begin(), name.end());
            Put64(index, uint64_t(entry.FileTime));
            Put32(index, entry.BlobOffset);
            Put32(index, entry.BlobSize);
        }
        Put32(index, FIndexOffset);
        index.insert(index.end(), Tag, Tag + TagSize);
        try {
            FFile->WriteAt(FIndexOffset, index.data(), index.size());
            // Cuts off what a failed blob write may have left behind the index, because LoadIndex
            // looks for the trailer at the very end of the file.
            FFile->Truncate(FIndexOffset + index.size());
        } catch (const ECacheError&) {
            // Closing here means the next Open does not try the same save again.
            Close();
            throw;
        }
    }
    Close();
}

void TThumbCache::CacheForgetFolder() {
    CacheSave();
}

bool TThumbCache::CacheDeleteFolder(const std::string& folder) {
    // After this line an open file can only be the one of the folder to delete.
    if (FFile && folder != FFolder) CacheSave();
    // Its own open file is dropped unsaved: what it held is to be made anew.
    if (FFile) Close();
    std::string name = CacheFileName(folder);
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::remove(FCacheFolder + name, ec);
}

// Changes only the entry in memory and writes nothing. A nonzero SupersededTotal makes the next
// CacheReplaceEntry store the old blob's offset as the link of the new blob, as long as the file
// stays open.
void TThumbCache::CacheSupersede(const std::string& folder, const std::string& name) {
    if (!CacheHasEntry(folder, name)) return;
    TEntry& entry = FEntries.Get(name);
    entry.Link = entry.BlobOffset;
    entry.SupersededTotal += entry.BlobSize;
}

std::vector<std::string> TThumbCache::CacheEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    if (!Open(folder)) return names;
    // The names are copied out, so a caller can change the cache while going through them.
    FEntries.Restart();
    while (FEntries.Next()) names.push_back(FEntries.CurrentKey());
    return names;
}

}  // namespace qeldesk
