/*
 * Translates between font names and font files for the installed fonts. The table is filled by
 * AddFaces or by the first lookup: faces are grouped by file, turned into entries, and indexed by
 * the hashes of name and file name. Lookups and Count take FLock, call FillOnce and, for a lookup,
 * search an index through FindBy. FontNames and FontFiles do not fill the table, so Count or a
 * lookup has to come first. The free functions at the end use one process-wide table, except
 * GetFaceFontTypeFlags, which keeps a map of its own by family.
 */
#include "CAD/base/FontTable.h"

#include <algorithm>
#include <unordered_map>

#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/TrueTypeNames.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextCase.h"

namespace ravlin {
namespace {

constexpr int32_t FaceTrueType = 2, FaceRaster = 8, FaceNone = 1;

// The name a face enumeration gives: family plus " Bold" and " Italic".
std::string EnumeratedName(const TkwInstalledFace& f) {
    std::string name = f.Family;
    if (f.Bold) name += " Bold";
    if (f.Italic) name += " Italic";
    return name;
}

// Drops a trailing " (TrueType)" or the like, and blanks around.
std::string CleanName(std::string_view name) {
    // Without " (" find gives npos and substr keeps the whole text; "Foo Bold (TrueType)" becomes
    // "Foo Bold".
    const size_t p = name.find(" (");
    return TrimSpaces(name.substr(0, p));
}

}  // namespace

// Goes by the extension alone, in any letter case. Other formats, .otf among them, give
// ftUndefined.
TkwFontType GetFontTypeByExt(std::string_view fileName) {
    static constexpr std::pair<std::string_view, TkwFontType> types[] = {
        {".ttf", ftTTF}, {".ttc", ftTTC}, {".fon", ftFON}, {".shx", ftSHX}};
    const std::string ext = platform::ExtractFileExt(fileName);
    for (const auto& [e, t] : types)
        if (platform::SameText(ext, e)) return t;
    return ftUndefined;
}

std::string ExtractFontFaceName(std::string_view entry) {
    size_t cut = entry.size();
    // A mark that is absent gives npos, which min ignores, so the earliest mark decides: in "Foo
    // Bold Italic" they stand at 3 and 8, leaving "Foo".
    for (std::string_view mark : {" Bold", " Italic", "  ("}) cut = std::min(cut, entry.find(mark));
    return std::string(entry.substr(0, cut));
}

// Bit 1 is bold and bit 2 italic, so "Foo Bold Italic" gives 3.
int32_t GetFontEntryStyle(std::string_view entry) {
    int32_t style = 0;
    if (entry.find(" Bold") != std::string_view::npos) style |= 1;
    if (entry.find(" Italic") != std::string_view::npos) style |= 2;
    return style;
}

void TkwTableFonts::AddFaces(const std::vector<TkwInstalledFace>& faces) {
    std::lock_guard guard(FLock);
    AddFacesLocked(faces);
}

// Replaces the whole table rather than extending it. Faces of one file must be adjacent, as
// ListInstalledFaces orders them; a file in two separate runs would be treated as two files. FLock
// must be held.
void TkwTableFonts::AddFacesLocked(const std::vector<TkwInstalledFace>& faces) {
    FEntries.clear();
    for (size_t first = 0; first < faces.size();) {
        size_t last = first + 1;
        while (last < faces.size() && faces[last].File == faces[first].File) ++last;
        AddFile(faces, first, last);
        first = last;
    }
    // The indexes store positions in FEntries, so they are built only after the last entry is in
    // place.
    BuildIndexes();
    // Set even when faces is empty, so that FillOnce does not replace a table given through
    // AddFaces.
    FAddedFonts = true;
}

// One file's lines: a TrueType file by the full name in it; otherwise, or without one, a line
// per face the file holds; the configuration's own name as the last resort.
void TkwTableFonts::AddFile(const std::vector<TkwInstalledFace>& faces, size_t first, size_t last) {
    // The range is first up to but not including last, and never empty, so the head exists.
    const TkwInstalledFace& head = faces[first];
    Entry e{{}, platform::ExtractFileName(head.File), head.File, GetFontTypeByExt(head.File)};
    if (e.Type == ftTTF) e.Name = CleanName(ReadTrueTypeFullNameFromFile(head.File));
    if (!e.Name.empty()) {
        FEntries.push_back(std::move(e));
        return;
    }
    std::string previous;
    for (size_t i = first; i < last; ++i) {
        std::string name = CleanName(EnumeratedName(faces[i]));
        // Compares with the last name kept, so a run of equal names gives one entry: "Foo", "Foo",
        // "Foo Bold" gives two.
        if (name.empty() || name == previous) continue;
        previous = name;
        e.Name = std::move(name);
        // Copied, not moved, because the next face reuses the file, path and type in e.
        FEntries.push_back(e);
    }
    // An empty previous means the loop added nothing.
    if (previous.empty() && !CleanName(head.FullName).empty()) {
        e.Name = CleanName(head.FullName);
        FEntries.push_back(std::move(e));
    }
}

void TkwTableFonts::BuildIndexes() {
    const auto hashed = [this](auto key) {
        std::vector<std::pair<size_t, int32_t>> index(FEntries.size());
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = {FoldedTextHash(key(FEntries[i])), int32_t(i)};
        // Pairs sort by hash and then by position, so among entries with equal text FindBy returns
        // the one added first.
        std::sort(index.begin(), index.end());
        return index;
    };
    FNameHashes = hashed([](const Entry& e) -> const std::string& { return e.Name; });
    FFileHashes = hashed([](const Entry& e) -> const std::string& { return e.File; });
}

void TkwTableFonts::FillOnce() {
    // Runs with FLock held, hence AddFacesLocked; AddFaces would lock again.
    if (!FAddedFonts) AddFacesLocked(ListInstalledFaces());
}

// The pointer leads into FEntries and holds only until the table is refilled, so callers copy the
// field they need while still under FLock.
const TkwTableFonts::Entry* TkwTableFonts::FindBy(std::string_view key, bool byFile) const {
    const auto& index = byFile ? FFileHashes : FNameHashes;
    const size_t hash = FoldedTextHash(key);
    // Texts equal ignoring case hash alike; within a hash the entries stand in table order.
    for (auto it =
             std::lower_bound(index.begin(), index.end(), std::pair<size_t, int32_t>(hash, 0));
         it != index.end() && it->first == hash; ++it) {
        const Entry& e = FEntries[size_t(it->second)];
        // Different texts can share a hash, so the text itself decides.
        if (IsEqualText(byFile ? e.File : e.Name, key)) return &e;
    }
    return nullptr;
}

std::string TkwTableFonts::GetFileName(std::string_view fontName) {
    std::lock_guard guard(FLock);
    FillOnce();
    const Entry* e = FindBy(fontName, false);
    return e ? e->File : std::string();
}

std::string TkwTableFonts::GetFontName(std::string_view fileName) {
    std::lock_guard guard(FLock);
    FillOnce();
    const Entry* e = FindBy(fileName, true);
    return e ? e->Name : std::string();
}

TkwFontType TkwTableFonts::GetFontType(std::string_view fontName) {
    std::lock_guard guard(FLock);
    FillOnce();
    const Entry* e = FindBy(fontName, false);
    return e ? e->Type : ftUndefined;
}

std::string TkwTableFonts::GetFilePath(std::string_view fontName) {
    std::lock_guard guard(FLock);
    FillOnce();
    const Entry* e = FindBy(fontName, false);
    return e ? e->Path : std::string();
}

int32_t TkwTableFonts::Count() {
    std::lock_guard guard(FLock);
    FillOnce();
    return int32_t(FEntries.size());
}

std::string TkwTableFonts::FontNames(int32_t index) {
    std::lock_guard guard(FLock);
    // at throws std::out_of_range for a bad position; a negative index turns into a huge one and
    // throws too.
    return FEntries.at(size_t(index)).Name;
}

std::string TkwTableFonts::FontFiles(int32_t index) {
    std::lock_guard guard(FLock);
    return FEntries.at(size_t(index)).File;
}

TkwTableFonts& InstalledFonts() {
    static TkwTableFonts table;
    return table;
}

std::string GetFontFileName(std::string_view fontName) {
    return InstalledFonts().GetFileName(fontName);
}

std::string GetFontNameByFile(std::string_view fileName) {
    return InstalledFonts().GetFontName(fileName);
}

TkwFontType GetFontTypeOfFace(std::string_view fontName) {
    return InstalledFonts().GetFontType(fontName);
}

// A face the table does not know has type ftUndefined and therefore also answers true.
bool IsFontFaceNotTrueType(std::string_view face) {
    const TkwFontType t = GetFontTypeOfFace(face);
    return t != ftTTF && t != ftTTC;
}

// The family must match exactly, letter case included, unlike the table's lookups. The map stays
// as first built, even after ResetFontConfig.
int32_t GetFaceFontTypeFlags(std::string_view face) {
    // Family name to its face-type bits, built once from the installed faces: the first face of
    // a family decides, as the first enumerated one does.
    static const std::unordered_map<std::string, int32_t> kinds = [] {
        std::unordered_map<std::string, int32_t> m;
        for (const TkwInstalledFace& f : ListInstalledFaces())
            if (!f.Family.empty() && !f.FullName.empty())
                m.emplace(f.Family, f.Scalable ? FaceTrueType : FaceRaster);
        return m;
    }();
    const auto it = kinds.find(std::string(face));
    return it == kinds.end() ? FaceNone : it->second;
}

int32_t GetFaceFontKind(std::string_view face) {
    const int32_t flags = GetFaceFontTypeFlags(face);
    // Tested before the bit, since FaceNone (1) has no FaceTrueType bit (2) and would otherwise
    // read as a raster face, 0.
    if (flags == FaceNone) return -1;
    return (flags & FaceTrueType) ? 1 : 0;
}

}  // namespace ravlin
