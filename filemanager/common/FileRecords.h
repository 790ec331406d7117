#pragma once
// One record per entry of the folder shown, the list that owns them, and the kind of a file.
// Names are byte strings exactly as the file system gives them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qeldesk {

enum TFileKind : uint8_t {
    fkDwg = 0,
    fkDxf = 1,
    fkRaster = 4,
    fkOther = 5,
    fkFolder = 6,
    fkDataCad = 7,
    fkDataCadPreview = 8,
    fkPlot = 9,
    fkEcw = 11,
    fkShortcut = 13,
    fkPdf = 14,
    fkDwf = 16
};

// Sync states of a record during a refresh.
enum TSyncState : uint8_t { ssNotSeen = 0, ssUnchanged = 1, ssNew = 2, ssGone = 3, ssChanged = 5 };

// The name a record takes once its file went away.
inline constexpr const char* GoneRecordName = "--------------";

struct TFileObject {
    std::string Name;
    std::string Description;
    std::string Memo;
    int64_t WriteTime = 0;  // 100-ns ticks since 1601-01-01 UTC
    int64_t Size = 0;
    int32_t CellIndex = -1;
    int32_t ListPosition = -1;  // -1 not listed yet, -2 its file went away
    int32_t IconIndex = 0;
    int32_t RecordIndex = 0;
    uint32_t LargeThumbSize = 0;
    int64_t LargeThumbOffset = -1;
    uint32_t SmallThumbSize = 0;
    int64_t SmallThumbOffset = 0;
    // The swap file holds the pair as the cache stores it: one compressed blob.
    bool ThumbsPacked = false;
    bool IsFolder = false;
    uint8_t SyncState = ssNotSeen;
    TFileKind Kind = fkOther;
    void* ListItem = nullptr;  // its row in the detail list; none after the file went away
    bool Selected = false;
    bool WantsThumbnail = true;
    uint8_t DwgVersion = 0;
    bool NoThumbnail = true;
    bool IconOnly = false;
};

class TFileListing {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TFileObject* operator[](int32_t index) const { return FItems[index].get(); }
    TFileObject* Add(std::unique_ptr<TFileObject> record);
    void Clear() { FItems.clear(); }
    void Reserve(size_t count) { FItems.reserve(count); }
    // Index of the first record of exactly this name, or -1. Names differing only in letter
    // case are different files here.
    int32_t IndexOfFile(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TFileObject>> FItems;
};

// One entry of a folder as the listing reads it.
struct TDirEntry {
    std::string Name;
    int64_t Size = 0;
    int64_t WriteTime = 0;
    bool IsFolder = false;  // a directory, or a link to one
    bool IsLink = false;
};

// The entries of a folder: ".." first (except at the root), "." never; then the folder's entries
// in the order the file system gives them. A link is described by its target when the target
// exists. A folder that cannot be read gives what was read before the failure.
std::vector<TDirEntry> ReadFolderEntries(const std::string& folder);

// Upper-case extension with its dot (".DWG"), or empty.
std::string UpperExtension(const std::string& name);
// The full path a symbolic link points to (relative targets made absolute), or empty.
std::string ResolveLink(const std::string& path);

// No ECW renderer exists on this system.
inline bool EcwRendererAvailable() {
    return false;
}

// True when the file opens and "%!PS" is not in its first 19 bytes (up to a zero byte): a
// ".PLT" that is PostScript, or cannot be read, is no plot file.
bool IsNotPostScriptFile(const std::string& path);

// The kind of folder + name. Symbolic links stand for shortcuts: a link to an existing file is
// fkShortcut, a link to a folder or a dangling link fkFolder. linkTarget receives the target.
TFileKind GetFileKind(const std::string& folder, const std::string& name, bool dataCad, bool isLink,
                      std::string* linkTarget = nullptr);
// The kind of a full path, following a link to its target; never fkShortcut.
TFileKind GetPathFileKind(const std::string& path, bool dataCad);

// The token of the thumbnail filter that switches thumbnails of the extension on: ".JPG" for
// ".JPEG", ".TIF" for ".TIFF", the extension itself for the others.
std::string ThumbFilterToken(const std::string& upperExt);

// Blank-separated extension list test without regard to case (" .BMP .JPG" holds ".jpg").
bool ExtensionInList(const std::string& upperExt, const std::string& list);

// Ticks since 1601 for a file time, and back.
int64_t ToFileTime(std::filesystem::file_time_type time);
std::chrono::system_clock::time_point FileTimeToSystem(int64_t ticks);

}  // namespace qeldesk
