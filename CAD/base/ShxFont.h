#pragma once
// Compiled stroke fonts (.shx) of CAD drawings: normal text fonts, shape libraries, big fonts
// (double-byte character sets, also in their extended form) and unifonts. A font reads its file
// once, keeps the index of shape definitions, turns each definition into a stroke outline on
// first use and caches that outline per text direction.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ByteCursor;
}

namespace ravlin {

enum TkwSHXKinds : uint8_t { tkNormSHX, tkBigSHX, tkUnicodeSHX, tkUndefined };

// One point of an outline. A non-zero bulge makes the segment from the previous point a
// circular arc (tangent of a quarter of its included angle, positive counter-clockwise).
struct TkwSHXStrokePoint {
    double X = 0, Y = 0;
    double Bulge = 0;
    bool PenDown = false;
    bool operator==(const TkwSHXStrokePoint&) const = default;
};
using TkwSHXStrokeList = std::vector<TkwSHXStrokePoint>;

// The cached outline of one shape for one direction, in font units.
struct TkwSHXPolyData {
    std::unique_ptr<TkwSHXStrokeList> Poly;  // null until built
    double Xoff = 0, Yoff = 0;               // where the pen ends: the advance
    double Scaleoff = 1;                     // the scale in force at the end
    double FirstDown = 0, LastDown = 0;      // least and greatest X of the drawn strokes
    double Top = 0, Bottom = 0;              // greatest and least Y of the drawn strokes
};

struct TkwSHXRecord {
    uint16_t ShapeNumber = 0;  // big fonts: lead * 256 + trail; 0 for the font information
    uint16_t DefBytes = 0;
    std::string ShapeName;
    uint32_t BytesPos = 0;
    std::span<const uint8_t> ShapeBytes;  // the definition while it is loaded
    bool ShapeLoaded = false;
    uint16_t CodeStart = 0;   // first code byte, just past the name
    bool InProgress = false;  // being interpreted: a reference back to it is a cycle
    TkwSHXPolyData ShapePoly;
    TkwSHXPolyData ShapePolyVert;
};

// Up to four saved pen positions of codes 5 and 6.
struct TkwSHXPositionStack {
    int Count = 0;
    std::array<std::pair<double, double>, 4> Items{};
};

// Shared by the text layout and the text entities.
struct TkwFontProcParams {
    double X = 0, Y = 0;  // pen position
    bool Vertical = false;
    bool Backward = false;
    bool Underscore = false;
    bool Overscore = false;
    bool HasBigSymbol = false;
    TkwSHXStrokeList* Poly = nullptr;
};

class TkwSHXFont {
public:
    // Nothing is read until Load.
    explicit TkwSHXFont(std::string fontPath);
    ~TkwSHXFont();
    TkwSHXFont(const TkwSHXFont&) = delete;
    TkwSHXFont& operator=(const TkwSHXFont&) = delete;

    // Reads the file's header and shape index. False when the file is missing or damaged (the
    // kind is then tkUndefined and a damaged file is remembered as missing); an unrecognised
    // header gives true with no shapes.
    bool Load();
    // The same for a file already in memory (the name is kept; nothing is marked missing).
    bool LoadFromMemory(std::vector<uint8_t> data);

    double LineFeed() const;
    int32_t Above() const { return FAbove; }
    int32_t Below() const { return FBelow; }
    int32_t CodePage() const { return FCodePage; }
    int32_t GetCodePage();
    bool Loaded() const { return FKind != tkUndefined; }
    const std::string& Name() const { return FName; }
    void SetName(std::string value) { FName = std::move(value); }
    uint16_t NumChars() const { return FNumChars; }
    const std::vector<TkwSHXRecord>& Shapes() const { return FShapes; }
    TkwSHXKinds Kind() const { return FKind; }
    bool IsShape() const { return FIsShape; }
    bool ExtendedBig() const { return FExtndBig; }
    uint8_t CharHeight() const { return FCharHeight; }
    uint8_t CharWidth() const { return FCharWidth; }
    uint8_t Modes() const { return FModes; }
    uint8_t Encoding() const { return FEncoding; }
    uint8_t Embtype() const { return FEmbtype; }
    uint16_t BigFontRangeCount() const { return NBigFontRanges; }
    std::pair<uint16_t, uint16_t> BigFontRange(int i) const { return BigFontRanges[i]; }

    bool HasSymbol(char symbol) const { return HasSymbol(static_cast<uint16_t>(uint8_t(symbol))); }
    bool HasSymbol(uint16_t symbol) const { return IndexOfShape(symbol) >= 0; }
    bool HasDoubleByteSymbol(uint8_t lead, uint8_t trail) const {
        return HasSymbol(static_cast<uint16_t>(lead * 256 + trail));
    }
    // The record index of a shape number, -1 when absent; 0 is never found.
    int IndexOfShape(uint16_t number) const;
    // With a name: the number of the shape of that name (compared upper-cased); without: the
    // name of the shape of that number.
    bool FindShape(uint16_t& number, std::string& name);

    // Appends the outline of one character at (inX, inY) and gives the pen after it; false and
    // nothing appended when the font has no usable shape for it.
    bool GetSymbol(uint16_t symb, double inX, double inY, const TkwFontProcParams* params,
                   TkwSHXStrokeList& poly, double& outX, double& outY);
    // GetSymbol about the origin, scaled, then moved to (inX, inY).
    bool GetScaledSymbol(uint16_t symb, double inX, double inY, double scale,
                         const TkwFontProcParams* params, TkwSHXStrokeList& poly, double& outX,
                         double& outY);

    // True when the font has a drawn "?" and no shape steps back or ends its strokes left of
    // where it starts, and every shape but the space draws: a text in it then measures no
    // narrower, nor reaches less far right, for more characters after it. Judged once; a font
    // of more than kMaxShapesJudged shapes is not judged and answers false.
    bool KeepsToItsAdvances();
    static constexpr size_t kMaxShapesJudged = 1024;

    // The cached outline of a record for a direction, built on first use; null with ok false
    // when the definition cannot be interpreted.
    TkwSHXPolyData* GetShapePoly(int index, bool vertical, TkwSHXPositionStack* stack, bool& ok,
                                 int32_t& penState);
    // Places the cached outline of shape `number` at (x, y) scaled, and moves the pen by its
    // advance; false when the shape is absent or cannot be interpreted.
    bool AppendShape(uint16_t number, double& x, double& y, TkwSHXPositionStack* stack,
                     TkwSHXStrokeList& poly, bool backward, bool vertical, int32_t& penState,
                     double& scale);
    // Runs one definition, appending its strokes; x, y and scale hold the end state.
    bool InterpretShape(int index, double& x, double& y, TkwSHXPositionStack* stack,
                        TkwSHXStrokeList& poly, bool backward, bool vertical, int32_t& penState,
                        double& scale);

    // Bounds against hostile files: nesting of subshapes, points of one outline, and points
    // appended over the font's life while building outlines.
    static constexpr int kMaxShapeDepth = 32;
    static constexpr size_t kMaxOutlinePoints = 100000;
    static constexpr size_t kPointBudget = 4'000'000;

private:
    bool JudgeAdvances();
    void ClearShapes();
    void LoadNormal(platform::ByteCursor& r);
    void LoadBig(platform::ByteCursor& r);
    void LoadUnicode(platform::ByteCursor& r);
    bool LoadShapeBytes(int index);
    void FreeShapeBytes(int index);
    bool AddBuildPoints(TkwSHXStrokeList& poly, size_t count);

    int32_t FCodePage = -1;
    bool FIsShape = false;
    double FLineFeed = 0;
    int32_t FAbove = 0;
    int32_t FBelow = 0;
    std::string FName;
    uint16_t FNumChars = 0;
    TkwSHXKinds FKind = tkUndefined;
    uint8_t FModes = 0;
    uint8_t FEmbtype = 0;
    uint8_t FEncoding = 0;
    std::vector<TkwSHXRecord> FShapes;
    uint16_t NBigFontRanges = 0;
    bool FExtndBig = false;
    uint8_t FCharHeight = 0;
    uint8_t FCharWidth = 0;
    std::array<std::pair<uint16_t, uint16_t>, 64> BigFontRanges{};
    // Shape number n (1..255) -> record index at n - 1; kNoShape when absent.
    static constexpr uint16_t kNoShape = 0xFFFF;
    std::array<uint16_t, 255> FixedTable{};
    int8_t FKeepsToAdvances = -1;  // not judged yet

    std::vector<uint8_t> FData;  // the file, kept for the definitions read on demand
    int FDepth = 0;              // nesting of InterpretShape
    size_t FPointsBuilt = 0;     // points appended while building outlines
};

// Known big-font files and their code pages (value = code page + 65536 * flags); names are
// compared as lower-cased file names.
int IndexOfKnownBigFont(std::string_view name);
int32_t GetBigFontCodePage(std::string_view name);
int32_t GetBigFontFlags(std::string_view name);
bool RegisterBigFontName(std::string_view name, int32_t value);

// File and folder existence, asked of the file system once per path.
bool CachedFileExists(const std::string& path);
bool CachedDirectoryExists(const std::string& path);
// A file that failed to read stays missing for later loads.
void MarkFileMissing(const std::string& path);

}  // namespace ravlin
