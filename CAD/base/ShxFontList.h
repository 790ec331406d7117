#pragma once
// The stroke fonts of one drawing: text styles resolved to loaded fonts through a list of
// search folders, with a default font and a list of the fonts that were missing; and the layout
// of a string in a font and an optional big font, drawn as strokes or measured.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/base/ShxFont.h"
#include "CAD/base/StringList.h"
#include "CAD/base/TextCompare.h"

namespace ravlin {

enum TkwTextGeneration : uint8_t { ttNormal, ttBackward, ttUpSideDown };
enum TkwSymbolType : uint8_t { stUndefined, stNormal, stBigFont };

struct TkwTextStyle {
    std::string FontPath;
    std::string BigFontPath;
    std::string Name;
    TkwTextGeneration TextGeneration = ttNormal;
    double ObliqueAngle = 0;
    double Width = 0;
    bool Vertical = false;
    bool UpSideDown = false;
    bool Backwards = false;
    int32_t FontIndex = -1;
    int32_t BigFontIndex = -1;  // -1: no big font
    bool FontExists = false;
};

// The box of a laid-out text, in font units.
struct TkwSHXTextBox {
    double Above = 0, Below = 0;
    double Width = 0, Height = 0;
    double RealLeft = 0, RealBottom = 0, RealRight = 0, RealTop = 0;
    double After = 0;  // where the next text would start
};

// What drawing a text gives besides its strokes.
struct TkwSHXTextLines {
    double Above = 0;
    double Below = 0;
    double Depth = 0;   // -Below
    double Ascent = 0;  // Above again
    double Extra = 0;   // always 0
};

// Fonts by name (exact, case-sensitive, hashed); owns them. An entry may hold no font.
class TkwSHXFontEntries {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& Names(int i) const { return entries_[i].first; }
    TkwSHXFont* Fonts(int i) const { return entries_[i].second.get(); }
    int IndexOf(std::string_view name) const;
    int Add(std::string name, std::unique_ptr<TkwSHXFont> font);
    void SetFont(int i, std::unique_ptr<TkwSHXFont> font) { entries_[i].second = std::move(font); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TkwSHXFont>>> entries_;
    std::unordered_map<std::string, int> index_;
};

class TkwSHXFontList {
public:
    // searchPath: folders separated by ";" (Windows form allowed); defaultFont, e.g.
    // "simplex.shx"; defaultBigFont: "" for "bigfont.shx".
    TkwSHXFontList(std::string_view searchPath, std::string_view defaultFont,
                   std::string_view defaultBigFont);
    ~TkwSHXFontList();
    TkwSHXFontList(const TkwSHXFontList&) = delete;
    TkwSHXFontList& operator=(const TkwSHXFontList&) = delete;

    TkwSHXFont* DefaultFont() const { return FDefaultFont; }
    const std::string& DefaultFontPath() const { return FDefaultFontPath; }
    void SetDefaultFontPath(std::string value) {
        FDefaultFontPath = std::move(value);
        ForgetResolved();
    }
    const std::string& DefaultBigFontPath() const { return FDefaultBigFontPath; }
    const TkwSHXFontEntries& Fonts() const { return FFonts; }
    const TkwStringList& Styles() const { return FStyles; }
    const TkwStringList& SearchPath() const { return FSearchPath; }
    // A drawing's own folder goes first, ahead of the process-wide folders.
    void InsertSearchFolder(int index, std::string folder) {
        FSearchPath.Insert(index, std::move(folder));
        FFoundPaths.clear();
        ForgetResolved();
    }
    const TkwStringList& MissedFonts() const { return FMissedFonts; }
    const TkwStringList& ShapeFonts() const { return FShapeFonts; }

    TkwTextStyle* AddStyle(std::string_view name, std::string_view fontName,
                           std::string_view bigFontName, bool vertical, bool upSideDown,
                           bool backwards, double obliqueAngle, double width);
    int IndexFontOfName(std::string_view name) const;
    void GetStyleFonts(TkwTextStyle* style, TkwSHXFont*& font, TkwSHXFont*& bigFont);
    TkwSHXFont* ResolveStyleFont(TkwTextStyle* style, std::string_view name, bool big);
    bool IsUnicodeStyleFont(TkwTextStyle* style, std::string_view name);

    TkwSHXTextBox GetTextBox(TkwTextStyle* style, std::string_view text, std::string_view map,
                             std::u16string_view wideText, TmvFontStyles fstyle);
    TkwSHXTextBox GetTextBoxByStyleName(std::string_view styleName, std::string_view text,
                                        std::string_view map, std::u16string_view wideText,
                                        TmvFontStyles fstyle);
    TkwSHXTextBox GetTextBoxByFontName(std::string_view fontName, std::string_view text,
                                       std::string_view map, std::u16string_view wideText,
                                       bool vertical, TmvFontStyles fstyle);

    // Draws into poly; the pen X after the text goes to params.X.
    TkwSHXTextLines GetTextPolylines(TkwTextStyle* style, std::string_view text,
                                     std::string_view map, std::u16string_view wideText,
                                     TkwFontProcParams& params, TmvFontStyles fstyle,
                                     TkwSHXStrokeList& poly);
    TkwSHXTextLines GetTextPolylinesByStyleName(std::string_view styleName, std::string_view text,
                                                std::string_view map, std::u16string_view wideText,
                                                TkwFontProcParams& params, TmvFontStyles fstyle,
                                                TkwSHXStrokeList& poly);
    TkwSHXTextLines GetTextPolylinesByFontName(std::string_view fontName, std::string_view text,
                                               std::string_view map, std::u16string_view wideText,
                                               TkwFontProcParams& params, TmvFontStyles fstyle,
                                               TkwSHXStrokeList& poly);

    // The shape of a name (or the name of a number) in the loaded shape files, with the file.
    bool FindShapeInShapeFonts(uint16_t& number, std::string& name, std::string& fontFile);

private:
    // The first search folder holding the file, else "".
    std::string FindInSearchPath(std::string_view name) const;
    TkwSHXFont* ResolveFontByName(std::string_view name);
    void ForgetResolved();
    TkwTextStyle* StyleOfName(std::string_view name) const;

    std::string FDefaultFontName;
    TkwSHXFont* FDefaultFont = nullptr;
    std::string FDefaultFontPath;
    std::string FDefaultBigFontPath;
    std::string FDefaultBigFontName;
    TkwSHXFontEntries FFonts;
    TkwStringList FShapeFonts;
    TkwStringList FStyles;
    std::vector<std::unique_ptr<TkwTextStyle>> FStyleRecords;
    TkwStringList FSearchPath;
    // What each name searched for was found as ("" for nothing): every text of a style asks
    // again for the same few names.
    mutable std::unordered_map<std::string, std::string> FFoundPaths;
    TkwStringList FMissedFonts;
    // The font each bare name resolved to, null for none: every text asks again at every
    // frame, and a name this machine has no font of went through the whole search each time.
    // Forgotten when the fonts, the folders or the default change.
    std::unordered_map<std::string, TkwSHXFont*> FResolved;
    std::mutex FResolvedLock;
    // Moves on whenever FResolved forgets, so that an answer a thread kept of it can be checked
    // without the lock; with a number no other list has.
    std::atomic<uint64_t> FResolvedGeneration{0};
    const uint64_t FListId;
    // The names FShapeFonts and FMissedFonts hold, in any case: a drawing of thousands of styles
    // would otherwise compare each new font name with every one before it.
    std::unordered_set<std::string, TkwFoldedTextHash, TkwEqualText> FShapeFontNames;
    std::unordered_set<std::string, TkwFoldedTextHash, TkwEqualText> FMissedFontNames;
    TkwStringList FSubstFonts;
};

// Index in the list of the font of a name: a name with a folder is compared with whole
// entries, a bare one (with the extension ".SHX") with the entries' file names; letter case
// and the kind of separator do not count.
bool FindFontIndexByName(const TkwSHXFontEntries& list, std::string_view name, int& index);

TkwSHXTextBox MeasureSHXText(TkwSHXFont* font, TkwSHXFont* bigFont, std::string_view text,
                             std::string_view map, std::u16string_view wideText, bool vertical,
                             TmvFontStyles fstyle);
bool BuildSHXTextPolylines(TkwSHXFont* font, TkwSHXFont* bigFont, std::string_view text,
                           std::string_view map, std::u16string_view wideText, bool vertical,
                           bool backward, TmvFontStyles fstyle, TkwSHXStrokeList& poly, double& x,
                           double& y, bool& big);
void GetAboveBelow(const TkwSHXFont* font, const TkwSHXFont* bigFont, bool useBig, double& above,
                   double& below);
void PrepareSHXText(const TkwSHXFont* font, const TkwSHXFont* bigFont, std::string_view text,
                    std::string& result);

// Lays out one string: bytes (single-byte, or lead and trail bytes with a big font) or, when
// there are none, shape codes with a per-character map (2: big font).
class TkwTextIterator {
public:
    TkwTextIterator(std::string_view text, std::u16string_view wideText, std::string_view map,
                    TkwSHXFont* font, TkwSHXFont* bigFont);

    bool Iterate(bool vertical, bool backward, TmvFontStyles style, TkwSHXStrokeList& poly,
                 double& x, double& y, bool& big);
    bool Iterate(TkwFontProcParams& params);
    bool IterateBox(const TkwFontProcParams& params, TkwSHXTextBox& box);
    bool IterateBox(bool vertical, TmvFontStyles fstyle, TkwSHXTextBox& box);

    bool HasBigFontSymbols() const { return FHasBigFontSymbols; }
    double Scale() const { return FScale; }

private:
    struct Typed {
        bool Big = false;  // drawn with the big font
        uint16_t Code = 0;
    };
    enum class Mode { SingleByte, BigFont, Wide };

    Mode CurrentMode() const;
    void Classify();
    TkwSHXFont* FontForSymbol(size_t i) const;
    // 1 drawn, 2 drawn as "?", 0 nothing.
    int DrawSymbol(TkwSHXFont* font, uint16_t code, bool fallback, bool scaled,
                   TkwFontProcParams& params);
    const TkwSHXPolyData* MeasureData(TkwSHXFont* font, uint16_t code);

    std::string FText;
    std::u16string FWideText;
    std::vector<TkwSymbolType> FMapWideText;
    std::vector<Typed> FWideTextTyped;
    std::vector<TkwSHXFont*> FWideTextTypedFonts;  // per character; null: none
    bool FClassified = false;
    TkwSHXFont* FFont = nullptr;
    TkwSHXFont* FBigFont = nullptr;
    bool FHasBigFontSymbols = false;
    double FScale = 0;
};

}  // namespace ravlin
