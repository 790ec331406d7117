/*
 * Turns .shx files into outlines of characters. Load fetches the bytes and LoadFromMemory picks
 * one of three index readers by the header text; the bytes stay in FData, and the records hold
 * positions in them. A request then runs from GetScaledSymbol through GetSymbol and AppendShape to
 * GetShapePoly, which has a definition interpreted on first use and serves the stored outline
 * afterwards. Lookups by number work only once a load has set FKind. The big font table and the
 * file existence answers are shared by all fonts under one mutex, while a font object has no lock
 * of its own.
 */
#include "CAD/base/ShxFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "CAD/base/Arcs.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextUtils.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/Exception.h"
#include "platform/core/FileNames.h"
#include "platform/core/Streams.h"

namespace ravlin {

namespace {

constexpr std::string_view kNormalHeader10 = "AutoCAD-86 shapes 1.0";
constexpr std::string_view kNormalHeader11 = "AutoCAD-86 shapes 1.1";
constexpr std::string_view kBigHeader = "AutoCAD-86 bigfont 1.0";
constexpr std::string_view kUnicodeHeader = "AutoCAD-86 unifont 1.0";
constexpr size_t kHeaderBytes = 129;
constexpr size_t kMaxNameLength = 129;

// The name at the start of a definition: bytes up to a zero, at most 129 of them. A name
// without its zero is cut there and the codes start right after the cut.
void ReadShapeName(std::span<const uint8_t> def, std::string& name, uint16_t& codeStart) {
    // One byte more than the longest name is searched, so that a name of exactly 129 bytes still
    // finds its zero. "ABC" and a zero give length 3 and code start 4; an empty definition gives
    // an empty name and code start 0.
    const size_t limit = std::min(def.size(), kMaxNameLength + 1);
    const void* z = limit ? std::memchr(def.data(), 0, limit) : nullptr;
    size_t len;
    if (z) {
        len = static_cast<const uint8_t*>(z) - def.data();
        codeStart = static_cast<uint16_t>(len + 1);
    } else {
        len = std::min(def.size(), kMaxNameLength);
        codeStart = static_cast<uint16_t>(len);
    }
    name.assign(reinterpret_cast<const char*>(def.data()), len);
}

// A byte of the font information after the name; 0 when the definition is shorter.
uint8_t InfoByte(std::span<const uint8_t> def, size_t pos) {
    return pos < def.size() ? def[pos] : 0;
}

// Paths are made of names drawings give, so a map that holds this many starts again.
constexpr size_t kMaxCachedPaths = 1024;

// One mutex guards all three maps and the flag. The functions below take it before they touch a
// member, and BuildBigFonts relies on its caller holding it.
struct ExistenceCaches {
    std::mutex mutex;
    std::map<std::string, bool> files;
    std::map<std::string, bool> folders;
    std::map<std::string, int32_t> bigFonts;
    bool bigFontsBuilt = false;

    void BuildBigFonts() {
        if (bigFontsBuilt) return;
        bigFontsBuilt = true;
        static const std::pair<const char*, int32_t> known[] = {
            {"@extfont2.shx", 932}, {"bigfont.shx", 932},  {"chineset.shx", 950},
            {"extfont.shx", 932},   {"extfont2.shx", 932}, {"gbcbig.shx", 936},
            {"whgdtxt.shx", 949},   {"whgtxt.shx", 949},   {"whtgtxt.shx", 949},
            {"whtmtxt.shx", 949}};
        // The code page sits in the low 16 bits and the flags above them: 932 is stored as 66468,
        // which splits back into code page 932 and flags 1.
        for (const auto& [name, cp] : known) bigFonts.emplace(name, cp + 65536);
    }
};

ExistenceCaches& Caches() {
    static ExistenceCaches caches;
    return caches;
}

}  // namespace

// ---- known big fonts and existence caches ----

int IndexOfKnownBigFont(std::string_view name) {
    auto& c = Caches();
    std::lock_guard lock(c.mutex);
    c.BuildBigFonts();
    auto it = c.bigFonts.find(LowerCaseAscii(name));
    // The index is the place in the map's name order, not the order of registration: "bigfont.shx"
    // is at 1, after "@extfont2.shx". Registering another name can shift the indexes behind it, so
    // an index should not be kept across registrations.
    return it == c.bigFonts.end() ? -1 : static_cast<int>(std::distance(c.bigFonts.begin(), it));
}

// Gives 0 for an unknown name, so that both the code page and the flags taken from it come out as
// 0.
static int32_t KnownBigFontValue(std::string_view name) {
    auto& c = Caches();
    std::lock_guard lock(c.mutex);
    c.BuildBigFonts();
    auto it = c.bigFonts.find(LowerCaseAscii(name));
    return it == c.bigFonts.end() ? 0 : it->second;
}

int32_t GetBigFontCodePage(std::string_view name) {
    return KnownBigFontValue(name) & 0xFFFF;
}

int32_t GetBigFontFlags(std::string_view name) {
    return static_cast<int32_t>(static_cast<uint32_t>(KnownBigFontValue(name)) >> 16);
}

bool RegisterBigFontName(std::string_view name, int32_t value) {
    if (name.empty()) return false;
    // Only the file name becomes the key, so a registered path is later found by its bare name.
    // The lookups above don't strip folders; a caller with a path has to do that first, as
    // GetCodePage does.
    std::string key = platform::ExtractFileName(name);
    if (key.empty()) key = std::string(name);
    auto& c = Caches();
    std::lock_guard lock(c.mutex);
    c.BuildBigFonts();
    // The first value of a name stays: emplace leaves an existing entry alone, and the result is
    // then false.
    return c.bigFonts.emplace(LowerCaseAscii(key), value).second;
}

bool CachedFileExists(const std::string& path) {
    auto& c = Caches();
    std::lock_guard lock(c.mutex);
    auto it = c.files.find(path);
    if (it != c.files.end()) return it->second;
    std::error_code ec;
    // The overload with an error code is used so that a path the system cannot examine counts as
    // absent instead of throwing. The answer is remembered either way, so a file created later
    // goes unnoticed while its entry stays in the map.
    const bool exists = !path.empty() && std::filesystem::is_regular_file(path, ec);
    if (c.files.size() >= kMaxCachedPaths) c.files.clear();
    c.files.emplace(path, exists);
    return exists;
}

bool CachedDirectoryExists(const std::string& path) {
    auto& c = Caches();
    std::lock_guard lock(c.mutex);
    auto it = c.folders.find(path);
    if (it != c.folders.end()) return it->second;
    std::error_code ec;
    const bool exists = !path.empty() && std::filesystem::is_directory(path, ec);
    if (c.folders.size() >= kMaxCachedPaths) c.folders.clear();
    c.folders.emplace(path, exists);
    return exists;
}

void MarkFileMissing(const std::string& path) {
    auto& c = Caches();
    std::lock_guard lock(c.mutex);
    // Only an entry already present is changed. Load asks CachedFileExists about the path first,
    // and that call is what puts the entry there.
    auto it = c.files.find(path);
    if (it != c.files.end()) it->second = false;
}

// ---- the font ----

TkwSHXFont::TkwSHXFont(std::string fontPath) : FName(std::move(fontPath)) {
    // Zero is a valid record index, so the table has to be filled with kNoShape before any lookup.
    FixedTable.fill(kNoShape);
}

TkwSHXFont::~TkwSHXFont() = default;

// Brings the index, the font information and the point budget back to their starting state, both
// before a new file is read and after a failed one. The records go before FData, since their
// ShapeBytes may point into it.
void TkwSHXFont::ClearShapes() {
    FixedTable.fill(kNoShape);
    FShapes.clear();
    FNumChars = 0;
    NBigFontRanges = 0;
    FExtndBig = false;
    FIsShape = false;
    FAbove = FBelow = 0;
    FCharHeight = FCharWidth = 0;
    FModes = FEmbtype = FEncoding = 0;
    FData.clear();
    FPointsBuilt = 0;
}

bool TkwSHXFont::Load() {
    // Reset first, so that each early return below leaves the font reporting itself as not loaded.
    FKind = tkUndefined;
    if (!CachedFileExists(FName)) return false;
    std::vector<uint8_t> data;
    try {
        data = platform::ReadFileBytes(FName);
    } catch (const std::exception&) {
        MarkFileMissing(FName);
        return false;
    }
    if (LoadFromMemory(std::move(data))) return true;
    MarkFileMissing(FName);
    return false;
}

// The kind is worked out in a local variable and stored in FKind only after the index has been
// read in full. A failure halfway therefore leaves an empty font of kind tkUndefined, never a
// partly filled one.
bool TkwSHXFont::LoadFromMemory(std::vector<uint8_t> data) {
    FKind = tkUndefined;
    const std::string_view header(reinterpret_cast<const char*>(data.data()),
                                  std::min(data.size(), kHeaderBytes));
    TkwSHXKinds kind = tkUndefined;
    if (header.starts_with(kNormalHeader10) || header.starts_with(kNormalHeader11))
        kind = tkNormSHX;
    else if (header.starts_with(kBigHeader))
        kind = tkBigSHX;
    else if (header.starts_with(kUnicodeHeader))
        kind = tkUnicodeSHX;
    if (kind == tkUndefined) return true;

    ClearShapes();
    // The bytes move into the font before parsing, because the records keep offsets into FData and
    // definitions are read from it long after the load.
    FData = std::move(data);
    try {
        platform::ByteCursor r(std::span<const uint8_t>(FData.data(), FData.size()));
        switch (kind) {
            case tkNormSHX:
                LoadNormal(r);
                break;
            case tkBigSHX:
                LoadBig(r);
                break;
            default:
                LoadUnicode(r);
                break;
        }
    } catch (const std::exception&) {
        ClearShapes();
        return false;
    }
    FKind = kind;
    return true;
}

void TkwSHXFont::LoadNormal(platform::ByteCursor& r) {
    r.Seek(28);
    const uint16_t n = r.ReadU16();
    // Checks that the whole index is there before FShapes is sized by a count taken from the file.
    r.Require(size_t{4} * n);
    FShapes.resize(n);
    int infoIndex = -1;
    for (int i = 0; i < n; ++i) {
        TkwSHXRecord& rec = FShapes[i];
        rec.ShapeNumber = r.ReadU16();
        rec.DefBytes = r.ReadU16();
        // Text characters 1 to 255 get a direct table entry; if a number occurs twice, the later
        // record wins. The index i is at most 65534, so it cannot be mistaken for kNoShape.
        if (rec.ShapeNumber >= 1 && rec.ShapeNumber <= 255)
            FixedTable[rec.ShapeNumber - 1] = static_cast<uint16_t>(i);
        else if (rec.ShapeNumber == 0 && infoIndex < 0)
            infoIndex = i;
    }
    FNumChars = n;
    // This index stores lengths but no positions, so the positions are summed up. Definitions
    // start after the 30 leading bytes and 4 bytes per entry: with two entries of 10 and 20 bytes
    // they begin at 38 and 48.
    uint64_t pos = 30 + uint64_t{4} * n;
    for (auto& rec : FShapes) {
        rec.BytesPos = static_cast<uint32_t>(pos);
        pos += rec.DefBytes;
    }
    // Without a shape 0 there is no font information, and the file is taken as a shape library,
    // whose shapes are found by name.
    FIsShape = infoIndex < 0;
    if (!FIsShape) {
        // The font information is the first definition, wherever the index puts shape 0.
        TkwSHXRecord& info = FShapes[infoIndex];
        const auto def = r.Sub(30 + size_t{4} * n, info.DefBytes).Data();
        uint16_t start = 0;
        ReadShapeName(def, info.ShapeName, start);
        FAbove = InfoByte(def, start);
        FBelow = InfoByte(def, start + 1);
        FModes = InfoByte(def, start + 2);
    } else {
        // Each definition is loaded just long enough to take its name, which is stored upper-cased
        // because FindShape compares with an upper-cased search name.
        for (int i = 0; i < n; ++i) {
            if (LoadShapeBytes(i)) FShapes[i].ShapeName = UpperCaseAscii(FShapes[i].ShapeName);
            FreeShapeBytes(i);
        }
    }
}

void TkwSHXFont::LoadBig(platform::ByteCursor& r) {
    r.Seek(27);
    r.ReadU16();  // the count of index entries; the entries themselves decide
    const uint16_t ranges = r.ReadU16();
    r.Require(size_t{4} * ranges);
    for (int i = 0; i < ranges; ++i) {
        const uint16_t start = r.ReadU16();
        const uint16_t end = r.ReadU16();
        // The table holds 64 ranges; further ones are passed over.
        if (i < static_cast<int>(BigFontRanges.size())) BigFontRanges[i] = {start, end};
    }
    NBigFontRanges = std::min<uint16_t>(ranges, BigFontRanges.size());

    auto readEntry = [&r]() {
        TkwSHXRecord rec;
        rec.ShapeNumber = r.ReadU16();
        rec.DefBytes = r.ReadU16();
        rec.BytesPos = r.ReadU32();
        return rec;
    };
    // The first entry is read unconditionally: it is taken as the font information, and its
    // position tells where the index ends.
    FShapes.push_back(readEntry());
    const size_t firstDefinition = FShapes.front().BytesPos;
    // Entries run up to where the first definition starts.
    while (r.Position() <= firstDefinition && r.CanRead(8)) {
        TkwSHXRecord rec = readEntry();
        // An entry that reaches past the start of the first definition has already taken in
        // definition bytes, so it is dropped. Entries numbered 0 are unused places in the index
        // and are passed over.
        if (r.Position() > firstDefinition) break;
        if (rec.ShapeNumber == 0) continue;
        // FNumChars has 16 bits, so the list stops at the largest count it can hold.
        if (FShapes.size() >= 0xFFFF) break;
        FShapes.push_back(std::move(rec));
    }
    FNumChars = static_cast<uint16_t>(FShapes.size());

    // The information must be read before the sort, while record 0 is still the first entry of the
    // file.
    if (LoadShapeBytes(0)) {
        const TkwSHXRecord& info = FShapes[0];
        const auto def = info.ShapeBytes;
        const size_t at = info.CodeStart;
        // The length tells the extended form: name, closing zero and five more bytes. With a name
        // of 10 bytes that is a DefBytes of 16. In this form the first byte is the character
        // height and the fourth the width, instead of the above and below values.
        if (info.DefBytes == info.ShapeName.size() + 6) {
            FExtndBig = true;
            FCharHeight = InfoByte(def, at);
            FModes = InfoByte(def, at + 2);
            FCharWidth = InfoByte(def, at + 3);
        } else {
            FAbove = InfoByte(def, at);
            FBelow = InfoByte(def, at + 1);
            FModes = InfoByte(def, at + 2);
        }
    }
    FreeShapeBytes(0);
    // IndexOfShape searches by halving and needs this order. The sort is stable, so of several
    // records with one number the search finds the one that came first in the file.
    std::stable_sort(
        FShapes.begin(), FShapes.end(),
        [](const TkwSHXRecord& a, const TkwSHXRecord& b) { return a.ShapeNumber < b.ShapeNumber; });
}

// Here each entry is followed directly by its definition, so the reader notes the position and
// skips the bytes to reach the next entry. The count n includes the information record, which is
// why the loop starts at 1.
void TkwSHXFont::LoadUnicode(platform::ByteCursor& r) {
    r.Seek(25);
    const uint16_t n = r.ReadU16();
    TkwSHXRecord info;
    info.ShapeNumber = r.ReadU16();
    info.DefBytes = r.ReadU16();
    info.BytesPos = static_cast<uint32_t>(r.Position());
    r.Skip(info.DefBytes);
    FShapes.reserve(std::max<uint16_t>(n, 1));
    FShapes.push_back(std::move(info));
    for (int i = 1; i < n; ++i) {
        TkwSHXRecord rec;
        rec.ShapeNumber = r.ReadU16();
        rec.DefBytes = r.ReadU16();
        rec.BytesPos = static_cast<uint32_t>(r.Position());
        r.Skip(rec.DefBytes);
        FShapes.push_back(std::move(rec));
    }
    FNumChars = static_cast<uint16_t>(FShapes.size());
    if (LoadShapeBytes(0)) {
        const auto def = FShapes[0].ShapeBytes;
        const size_t at = FShapes[0].CodeStart;
        FAbove = InfoByte(def, at);
        FBelow = InfoByte(def, at + 1);
        FModes = InfoByte(def, at + 2);
        FEncoding = InfoByte(def, at + 3);
        FEmbtype = InfoByte(def, at + 4);
    }
    std::stable_sort(
        FShapes.begin(), FShapes.end(),
        [](const TkwSHXRecord& a, const TkwSHXRecord& b) { return a.ShapeNumber < b.ShapeNumber; });
}

// Points ShapeBytes into FData without copying and sets the name and the start of the codes. Each
// use is paired with FreeShapeBytes, which drops only the view; the bytes themselves stay with the
// font.
bool TkwSHXFont::LoadShapeBytes(int index) {
    if (index < 0 || index >= static_cast<int>(FShapes.size())) return false;
    TkwSHXRecord& rec = FShapes[index];
    rec.ShapeBytes = {};
    rec.ShapeLoaded = false;
    // A definition that lies beyond the file stays without bytes and draws nothing.
    if (rec.BytesPos > FData.size() || rec.DefBytes > FData.size() - rec.BytesPos) return false;
    rec.ShapeBytes = std::span<const uint8_t>(FData.data() + rec.BytesPos, rec.DefBytes);
    rec.ShapeLoaded = true;
    ReadShapeName(rec.ShapeBytes, rec.ShapeName, rec.CodeStart);
    return true;
}

void TkwSHXFont::FreeShapeBytes(int index) {
    if (index < 0 || index >= static_cast<int>(FShapes.size())) return;
    FShapes[index].ShapeBytes = {};
    FShapes[index].ShapeLoaded = false;
}

int TkwSHXFont::IndexOfShape(uint16_t number) const {
    if (number == 0) return -1;
    switch (FKind) {
        case tkNormSHX: {
            if (number > 255) return -1;
            const uint16_t i = FixedTable[number - 1];
            return i == kNoShape ? -1 : i;
        }
        case tkBigSHX:
        case tkUnicodeSHX: {
            // Relies on FShapes being sorted by number, as LoadBig and LoadUnicode leave it.
            auto it = std::lower_bound(
                FShapes.begin(), FShapes.end(), number,
                [](const TkwSHXRecord& r, uint16_t n) { return r.ShapeNumber < n; });
            if (it == FShapes.end() || it->ShapeNumber != number) return -1;
            return static_cast<int>(it - FShapes.begin());
        }
        default:
            return -1;
    }
}

bool TkwSHXFont::FindShape(uint16_t& number, std::string& name) {
    const int count = std::min<int>(FNumChars, static_cast<int>(FShapes.size()));
    if (!name.empty()) {
        const std::string upper = UpperCaseAscii(name);
        for (int i = 0; i < count; ++i)
            if (FShapes[i].ShapeName == upper) {
                number = FShapes[i].ShapeNumber;
                return true;
            }
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (FShapes[i].ShapeNumber == number) {
            name = FShapes[i].ShapeName;
            return true;
        }
    return false;
}

int32_t TkwSHXFont::GetCodePage() {
    // -1 stands for not asked yet. A font that is no known big font gets 0, which is kept too, so
    // the shared table is consulted once.
    if (FCodePage == -1) FCodePage = GetBigFontCodePage(platform::ExtractFileName(FName));
    return FCodePage;
}

double TkwSHXFont::LineFeed() const {
    if (FLineFeed != 0) return FLineFeed;
    // Measures a text made of a single line break and takes the height between its real top and
    // bottom as the feed.
    const TkwSHXTextBox box = MeasureSHXText(const_cast<TkwSHXFont*>(this), nullptr,
                                             std::string(1, '\n'), {}, {}, false, {});
    return box.RealTop - box.RealBottom;
}

// Checks both limits before points are appended and charges the count only when both hold, so a
// refused request leaves the budget as it was.
bool TkwSHXFont::AddBuildPoints(TkwSHXStrokeList& poly, size_t count) {
    if (poly.size() + count > kMaxOutlinePoints) return false;
    if (FPointsBuilt + count > kPointBudget) return false;
    FPointsBuilt += count;
    return true;
}

namespace {

// Takes the arc from (x1, y1) to (x2, y2) of a bulge into a box by sampling it.
void SampleBulgeArc(double x1, double y1, double x2, double y2, double bulge, double& minX,
                    double& minY, double& maxX, double& maxY) {
    // Bulge 1 is a half circle: 4 * atan(1) is 180 degrees, walked in 15 steps of 12. Samples can
    // miss the true extreme slightly, here by about half a percent of the radius at most. Flatter
    // arcs make do with 5 steps.
    const int steps = std::fabs(bulge) >= 0.5 ? 15 : 5;
    const double angle = 4 * std::atan(bulge);
    const TFPoint centre = GetBulgeCenter({x1, y1, 0}, {x2, y2, 0}, bulge);
    const double cx = centre.X, cy = centre.Y;
    const double step = angle / steps;
    const double c = std::cos(step), s = std::sin(step);
    double px = x1, py = y1;
    for (int i = 0; i < steps; ++i) {
        const double dx = px - cx, dy = py - cy;
        // Turns the previous sample about the centre by one step, so sine and cosine are computed
        // once. The start point isn't taken into the box here; the caller has already added both
        // ends.
        px = cx + dx * c - dy * s;
        py = cy + dx * s + dy * c;
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
}

}  // namespace

bool TkwSHXFont::KeepsToItsAdvances() {
    if (FKeepsToAdvances < 0) FKeepsToAdvances = JudgeAdvances() ? 1 : 0;
    return FKeepsToAdvances == 1;
}

// A character the font lacks, or whose shape cannot be read, is measured and drawn as "?".
bool TkwSHXFont::JudgeAdvances() {
    if (FShapes.size() > kMaxShapesJudged || IndexOfShape('?') < 0) return false;
    for (int i = 0; i < static_cast<int>(FShapes.size()); ++i) {
        const uint16_t number = FShapes[size_t(i)].ShapeNumber;
        if (number == 0) continue;
        // Stack and pen state are fresh for each shape, so that no shape is judged by what an
        // earlier one left behind.
        TkwSHXPositionStack stack;
        int32_t pen = -1;
        bool ok = false;
        const TkwSHXPolyData* d = GetShapePoly(i, false, &stack, ok, pen);
        if (!ok || !d || !d->Poly) {
            if (number == '?') return false;
            continue;
        }
        bool draws = false;
        // The pen flag of a point describes the segment leading to it, so the first point cannot
        // draw and the search starts at the second.
        for (size_t k = 1; k < d->Poly->size() && !draws; ++k) draws = (*d->Poly)[k].PenDown;
        if (d->Xoff < 0 || d->LastDown < 0 || (!draws && number != ' ')) return false;
    }
    return true;
}

TkwSHXPolyData* TkwSHXFont::GetShapePoly(int index, bool vertical, TkwSHXPositionStack* stack,
                                         bool& ok, int32_t& penState) {
    ok = true;
    if (index < 0 || index >= static_cast<int>(FShapes.size())) {
        ok = false;
        return nullptr;
    }
    // This pointer leads into FShapes, so the vector must not grow or shrink while InterpretShape
    // runs.
    TkwSHXPolyData* data = vertical ? &FShapes[index].ShapePolyVert : &FShapes[index].ShapePoly;
    if (!data->Poly) {
        // Built in a list of its own, so that nothing can append into it while it grows.
        auto poly = std::make_unique<TkwSHXStrokeList>();
        LoadShapeBytes(index);
        double x = 0, y = 0, scale = 1;
        const bool done =
            InterpretShape(index, x, y, stack, *poly, false, vertical, penState, scale);
        FreeShapeBytes(index);
        // A failed outline isn't stored, so the next request for the shape interprets it again.
        if (!done) {
            ok = false;
            return nullptr;
        }
        data->Xoff = x;
        data->Yoff = y;
        data->Scaleoff = scale;
        // The start values lie outside the expected coordinates, so the first drawn segment
        // replaces them. Moves with the pen up are left out of the box but still count towards
        // Xoff and Yoff.
        double minX = 100000, minY = 100000, maxX = -100000, maxY = -100000;
        bool drawn = false;
        for (size_t i = 1; i < poly->size(); ++i) {
            const TkwSHXStrokePoint& p = (*poly)[i];
            if (!p.PenDown) continue;
            const TkwSHXStrokePoint& q = (*poly)[i - 1];
            drawn = true;
            minX = std::min({minX, p.X, q.X}), maxX = std::max({maxX, p.X, q.X});
            minY = std::min({minY, p.Y, q.Y}), maxY = std::max({maxY, p.Y, q.Y});
            if (p.Bulge != 0) SampleBulgeArc(q.X, q.Y, p.X, p.Y, p.Bulge, minX, minY, maxX, maxY);
        }
        if (drawn) {
            data->FirstDown = minX, data->LastDown = maxX;
            data->Top = maxY, data->Bottom = minY;
        } else {
            data->FirstDown = data->LastDown = data->Top = data->Bottom = 0;
        }
        data->Poly = std::move(poly);
    }
    // A top this far out is treated as no usable height. That includes the start value -100000,
    // which remains if everything drawn lies below it.
    if (std::fabs(data->Top) > 90000) data->Top = data->Bottom = 0;
    return data;
}

bool TkwSHXFont::AppendShape(uint16_t number, double& x, double& y, TkwSHXPositionStack* stack,
                             TkwSHXStrokeList& poly, bool backward, bool vertical,
                             int32_t& penState, double& scale) {
    (void)backward;  // the outline is the same either way
    const int index = IndexOfShape(number);
    if (index < 0) return false;
    bool ok = false;
    // The caller's pen state is kept, whether the subshape is built now or taken from the cache.
    int32_t subPen = penState;
    const TkwSHXPolyData* data = GetShapePoly(index, vertical, stack, ok, subPen);
    if (!ok || !data || !data->Poly || data->Poly->empty()) return false;
    const TkwSHXStrokeList& src = *data->Poly;
    // Points are charged only while a definition is being interpreted. Copying a finished outline
    // into a text costs nothing from the budget, so long texts cannot use it up.
    if (FDepth > 0 && !AddBuildPoints(poly, src.size())) return false;
    poly.reserve(poly.size() + src.size());
    for (const TkwSHXStrokePoint& p : src)
        poly.push_back({x + scale * p.X, y + scale * p.Y, p.Bulge, p.PenDown});
    // The advance uses the scale that was in force on entry, and only then is the scale
    // multiplied. With scale 2, Xoff 3 and Scaleoff 0.5, the pen moves by 6 and the scale becomes
    // 1.
    x += scale * data->Xoff;
    y += scale * data->Yoff;
    scale *= data->Scaleoff;
    // In a big font the pen goes back to coordinate 0 across the writing direction, so only the
    // advance along the line carries over to what follows.
    if (FKind == tkBigSHX) {
        if (vertical)
            x = 0;
        else
            y = 0;
    }
    return true;
}

bool TkwSHXFont::GetSymbol(uint16_t symb, double inX, double inY, const TkwFontProcParams* params,
                           TkwSHXStrokeList& poly, double& outX, double& outY) {
    const TkwFontProcParams none;
    const TkwFontProcParams& p = params ? *params : none;
    double x = inX, y = inY, scale = 1;
    int32_t penState = -1;
    TkwSHXPositionStack stack;
    const size_t before = poly.size();
    if (!AppendShape(symb, x, y, &stack, poly, p.Backward, p.Vertical, penState, scale)) {
        // The list returns to its earlier length, and outX and outY are not written on failure.
        poly.resize(before);
        return false;
    }
    outX = x;
    outY = y;
    const double advance = outX - inX;
    auto addLine = [&](double lineY) {
        // Both ends are moved back by 15 percent of the advance, so the line keeps the full
        // length. For a character from 0 to 10 it runs from -1.5 to 8.5; with FAbove 20 the lines
        // lie at -4 and 24.
        poly.push_back({inX - 0.15 * advance, lineY, 0, false});
        poly.push_back({outX - 0.15 * advance, lineY, 0, true});
    };
    if (p.Underscore) addLine(inY - 0.2 * FAbove);
    if (p.Overscore) addLine(inY + 1.2 * FAbove);
    return true;
}

bool TkwSHXFont::GetScaledSymbol(uint16_t symb, double inX, double inY, double scale,
                                 const TkwFontProcParams* params, TkwSHXStrokeList& poly,
                                 double& outX, double& outY) {
    // The symbol is made at the origin in font units, so the scale acts on its shape and advance
    // but not on its place. It also means that the pen reset of big fonts lands on the symbol's
    // own baseline.
    TkwSHXStrokeList temp;
    double ox = 0, oy = 0;
    if (!GetSymbol(symb, 0, 0, params, temp, ox, oy)) return false;
    poly.reserve(poly.size() + temp.size());
    for (const TkwSHXStrokePoint& p : temp)
        poly.push_back({inX + scale * p.X, inY + scale * p.Y, p.Bulge, p.PenDown});
    outX = inX + scale * ox;
    outY = inY + scale * oy;
    return true;
}

}  // namespace ravlin
