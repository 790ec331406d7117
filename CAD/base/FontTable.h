#pragma once
// The installed-font table: face names to font files and back, filled from the system's font
// configuration on first use; and the small routines that classify font names and files.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/FontConfig.h"

namespace ravlin {

enum TkwFontType : uint8_t { ftUndefined, ftTTF, ftTTC, ftFON, ftSHX, ftDFT };

// By the extension: .ttf, .ttc, .fon and .shx in any case; anything else is undefined.
TkwFontType GetFontTypeByExt(std::string_view fileName);
// The text before the first " Bold", " Italic" or "  (" of a face entry.
std::string ExtractFontFaceName(std::string_view entry);
// 1 for " Bold", plus 2 for " Italic".
int32_t GetFontEntryStyle(std::string_view entry);

class TkwTableFonts {
public:
    // Face entries ("DejaVu Sans Bold") to file names without folder, and back. Look-ups fill
    // the table first when it is empty; unknown names give empty text or ftUndefined.
    std::string GetFileName(std::string_view fontName);
    std::string GetFontName(std::string_view fileName);
    TkwFontType GetFontType(std::string_view fontName);
    // The full path of a face's file; empty when unknown.
    std::string GetFilePath(std::string_view fontName);

    // Fills the table from the faces given, as the installed fonts would; replaces what it held.
    void AddFaces(const std::vector<TkwInstalledFace>& faces);
    int32_t Count();
    std::string FontNames(int32_t index);
    std::string FontFiles(int32_t index);

private:
    struct Entry {
        std::string Name, File, Path;
        TkwFontType Type = ftUndefined;
    };
    // Both under FLock.
    void FillOnce();
    void AddFacesLocked(const std::vector<TkwInstalledFace>& faces);
    void AddFile(const std::vector<TkwInstalledFace>& faces, size_t first, size_t last);
    void BuildIndexes();
    // The first entry whose name (or file) equals the key ignoring case.
    const Entry* FindBy(std::string_view key, bool byFile) const;

    std::mutex FLock;
    bool FAddedFonts = false;
    std::vector<Entry> FEntries;
    // (folded hash of the name or file, entry index) in that order: every text of a load asks
    // for its font, so a look-up weighs only the few entries of its hash.
    std::vector<std::pair<size_t, int32_t>> FNameHashes, FFileHashes;
};

// Through the one table of the process.
TkwTableFonts& InstalledFonts();
std::string GetFontFileName(std::string_view fontName);
std::string GetFontNameByFile(std::string_view fileName);
TkwFontType GetFontTypeOfFace(std::string_view fontName);
// True when the face's file is neither a TrueType file nor a collection.
bool IsFontFaceNotTrueType(std::string_view face);

// Face-type bits of a family name: 2 TrueType, 8 raster, 32 device, plus 16 for the value 8;
// 1 when the face is unknown or has none of them.
int32_t GetFaceFontTypeFlags(std::string_view face);
// -1 unknown, 1 TrueType, 0 raster or device.
int32_t GetFaceFontKind(std::string_view face);

}  // namespace ravlin
