#pragma once
// TrueType text as geometry: the glyph outlines of one face and style at the fixed height of
// GlyphHeight units (Y up, baseline at 0), cached per face and style in one process-wide
// container, and the layout of strings from them.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/base/Enums.h"
#include "CAD/base/ExtFont.h"

namespace ravlin {

struct TkwInstalledFace;

// The height of the font cell (ascent plus descent) the outlines are read at.
inline constexpr int32_t GlyphHeight = 5472;

struct TkwTTFPoint {
    float X = 0, Y = 0;
};

// Top is the largest Y and Bottom the smallest; a new box is inverted (empty).
struct TkwTTFRect {
    float Left = 1e20f, Top = -1e20f, Right = -1e20f, Bottom = 1e20f;
    TkwTTFPoint TopLeft() const { return {Left, Top}; }
    TkwTTFPoint BottomRight() const { return {Right, Bottom}; }
};

using TkwTTFPolygon = std::vector<TkwTTFPoint>;
// Lists of points, one a polygon or line, in whatever space the caller's matrix maps to.
using TkwPolyPolyline = std::vector<std::vector<TFPoint>>;

class TkwGlyph {
public:
    // Left is 0 and Right the advance; Top and Bottom are the outline's.
    const TkwTTFRect& Box() const { return FBox; }
    // Closed polygons: each ends on its first point.
    const std::vector<TkwTTFPolygon>& PolyPolyline() const { return FPolyPolyline; }
    float RealLeft() const { return FRealLeft; }
    float RealRight() const { return FRealRight; }
    float Advance() const { return FBox.Right - FBox.Left; }
    // For each polygon the box of each run of RunLength points from its first (the last run
    // may be shorter): a small text maps whole runs to one pixel.
    static constexpr size_t RunLength = 8;
    const std::vector<std::vector<TkwTTFRect>>& RunBoxes() const { return FRunBoxes; }

private:
    friend class TkwTextGlyph;
    TkwTTFRect FBox;
    std::vector<TkwTTFPolygon> FPolyPolyline;
    std::vector<std::vector<TkwTTFRect>> FRunBoxes;
    float FRealLeft = 0, FRealRight = 0;
};

// The glyph set of one face and style. Every operation takes the set's lock, so sets may be
// shared between threads.
class TkwTextGlyph {
public:
    // Opens the face the font configuration gives for the name and style (bold and italic).
    TkwTextGlyph(std::string_view fontName, TmvFontStyles fontStyle, uint8_t charset = 1);
    ~TkwTextGlyph();
    TkwTextGlyph(const TkwTextGlyph&) = delete;
    TkwTextGlyph& operator=(const TkwTextGlyph&) = delete;

    // Ascent and descent of the face, both positive.
    float Above() const { return FAbove; }
    float Below() const { return FBelow; }
    bool FillText() const { return FFillText; }
    void SetFillText(bool value) { FFillText = value; }
    const std::string& FontName() const { return FFontName; }
    TmvFontStyles FontStyle() const { return FFontStyle; }
    uint8_t Charset() const { return FCharset; }
    void SetFontParams(std::string_view fontName, TmvFontStyles fontStyle);
    // GlyphHeight over the height of the face's reference capital; 0 until computed.
    double HKoef() const { return FKoef; }
    // The file the outlines come from; empty when no face could be opened.
    const std::string& FontFile() const { return FFontFile; }

    // Loads "Q", "y" and each character of the text (textW when not empty, else the UTF-8
    // text), then the height ratio when it is not known yet.
    void LoadedW(std::string_view text, std::u16string_view textW = {});
    bool IsLoaded(char32_t code);
    // Whether the face maps the character to a glyph of its own.
    bool HasGlyph(char32_t code);
    // A loaded glyph (it lives as long as the set); null when the code was never loaded.
    const TkwGlyph* Glyph(char32_t code);

    // Layout: characters follow on one baseline, each advancing by its cell width. These load
    // a character that is missing. Without a matrix, font units.
    TFRect GetBox(std::string_view text, const TFMatrix* matrix, TkwFontParams* fontParams);
    TFRect GetBoxW(std::string_view text, std::u16string_view textW, const TFMatrix* matrix,
                   TkwFontParams* fontParams);
    // One list per glyph polygon of each character, then underline and strike-out lines for
    // those styles; bounds get one closed five-point outline per character. A point within
    // epsilon of the previous kept one (every axis) is left out when epsilon is given. Returns
    // the number of glyph polygons added.
    int32_t GetPolyPolylineW(std::string_view text, std::u16string_view textW,
                             TmvFontStyles fontStyles, const TFMatrix* matrix,
                             TkwPolyPolyline* list, TkwPolyPolyline* bounds = nullptr,
                             const double* epsilon = nullptr);
    // The glyphs of the text one after another, each with its place along the baseline (font
    // units), loading what is missing; the underline and strike-out lines GetPolyPolylineW adds
    // go to styleLines. A glyph once made is neither changed nor moved: its outlines may be read
    // without the set's lock for as long as the set lives.
    struct TPlacedGlyph {
        const TkwGlyph* Glyph;
        double X;
    };
    void PlaceGlyphs(std::string_view text, std::u16string_view textW, TmvFontStyles fontStyles,
                     const TFMatrix* matrix, std::vector<TPlacedGlyph>& placed,
                     TkwPolyPolyline* styleLines);
    // One character's polygons (and its underline and strike-out) and box; false when its
    // glyph is not loaded.
    bool GetGlyphParams(char32_t code, TmvFontStyles fontStyles, const TFMatrix* matrix,
                        TkwPolyPolyline* list, TFRect* box);

    // The face's ascent and descent as lengths through the matrix; font units without one.
    void AboveBelow(const TFMatrix* matrix, double& above, double& below) const {
        FaceAboveBelow(FAbove, FBelow, matrix, above, below);
    }
    // The same for any ascent and descent.
    static void FaceAboveBelow(float faceAbove, float faceBelow, const TFMatrix* matrix,
                               double& above, double& below);

    // The underline and strike-out heights (font units) the layout draws at.
    float UnderlineY();
    float StrikeOutY();

private:
    struct Face;
    static std::unique_ptr<Face> OpenFace(const TkwInstalledFace& found, bool bold, bool italic);
    Face* FaceFor(char32_t code);
    const TkwGlyph* Find(char32_t code) const;
    // A layout asks for each of its characters: one already made below 256 is taken in place.
    const TkwGlyph* Load(char32_t code) {
        if (code < FGlyphs.size() && FGlyphs[code]) return FGlyphs[code].get();
        return LoadGlyph(code);
    }
    const TkwGlyph* LoadGlyph(char32_t code);
    TFRect LayoutBox(std::string_view text, std::u16string_view textW, const TFMatrix* matrix,
                     TkwFontParams* params);
    void InitKoef();
    void AddStyleLines(TmvFontStyles styles, float x0, float x1, const TFMatrix* matrix,
                       TkwPolyPolyline* list);
    // PlaceGlyphs under FLock, also widening above and below to the inked glyphs' box.
    void Place(std::string_view text, std::u16string_view textW, TmvFontStyles fontStyles,
               const TFMatrix* matrix, std::vector<TPlacedGlyph>& placed,
               TkwPolyPolyline* styleLines, float& above, float& below);

    std::mutex FLock;
    std::unique_ptr<Face> FFace;
    // Faces of other families for characters FFace lacks.
    std::vector<std::unique_ptr<Face>> FFallbacks;
    int32_t FFallbackMisses = 0;
    std::string FFontName, FFontFile;
    TmvFontStyles FFontStyle;
    uint8_t FCharset;
    float FAbove = 0, FBelow = 0;
    bool FFillText = true;
    double FKoef = 0;
    std::array<std::unique_ptr<TkwGlyph>, 256> FGlyphs;
    std::unordered_map<char32_t, std::unique_ptr<TkwGlyph>> FGlyphsUniCode;
    TkwGeneratorShapeEdge FGenerator;
};

// The face name followed by the style bits in decimal: "Arial1" for bold Arial.
std::string MakeGlyphSetKey(std::string_view fontName, TmvFontStyles fontStyle);

// The glyph sets of the process. It keeps the MaxSets sets asked for last: a drawing's font
// names can be anything, and each set holds an open face and its outlines. A set that goes is
// made again when asked for; a handle from FindOrAdd keeps its set alive meanwhile.
class TkwContainerOfTextGlyphs {
public:
    static constexpr size_t MaxSets = 64;

    TkwContainerOfTextGlyphs() = default;
    TkwContainerOfTextGlyphs(const TkwContainerOfTextGlyphs&) = delete;
    TkwContainerOfTextGlyphs& operator=(const TkwContainerOfTextGlyphs&) = delete;

    // Creates and loads a set under its key; callers look it up with IndexOf first, holding the
    // lock around both and for as long as they use the set.
    TkwTextGlyph* AddTextGlyphsByFont(std::string_view fontName, TmvFontStyles fontStyle,
                                      uint8_t charset);
    TkwTextGlyph* AddTextGlyphsByFont(const TmvExtFont& font);
    // The set of a face and style; added when absent, all under the lock.
    std::shared_ptr<TkwTextGlyph> FindOrAdd(std::string_view fontName, TmvFontStyles fontStyle,
                                            uint8_t charset = 1);
    // The set of a face and style when the container holds it; null otherwise.
    std::shared_ptr<TkwTextGlyph> FindSet(std::string_view fontName, TmvFontStyles fontStyle);
    int32_t IndexOf(std::string_view fontName, TmvFontStyles fontStyles);
    // Valid while the caller holds the lock.
    TkwTextGlyph* GetTextGlyph(int32_t index);
    int32_t Count();
    // Moves on whenever a set comes or goes: what was found out about the sets under one value
    // holds for as long as the value does.
    uint64_t Generation() const { return FGeneration.load(std::memory_order_acquire); }

    // Recursive; returns the depth held by this thread.
    int32_t Lock();
    void Unlock();
    // Sets live while any user holds a reference: the last release frees them all.
    void Reference();
    void Release();
    void Clear();

private:
    struct Item {
        std::string Key;
        std::shared_ptr<TkwTextGlyph> Set;
        uint64_t Used = 0;
    };
    // Under FLock: a found set counts as used now; an added set makes room first.
    int32_t Find(std::string_view fontName, TmvFontStyles fontStyle);
    size_t Add(std::string_view fontName, TmvFontStyles fontStyle, uint8_t charset);

    std::recursive_mutex FLock;
    int32_t FLockDepth = 0;
    // Sorted by key; equal keys keep their order of adding.
    std::vector<Item> FContainer;
    // Where Find's search last ended; SIZE_MAX once the sets change.
    size_t FLastFound = SIZE_MAX;
    uint64_t FUseClock = 0;
    std::atomic<uint64_t> FGeneration{1};
    int32_t FRefs = 0;
};

TkwContainerOfTextGlyphs& ContainerOfTextGlyphs();

// Whether the font's face has a glyph of its own for the character (not the missing-glyph box).
bool HasGlyph(const TmvExtFont& font, char32_t code);

}  // namespace ravlin
