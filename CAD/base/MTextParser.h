#pragma once
// Formatted multi-line text cut into runs of uniformly formatted text and laid out in lines:
// font, height, width, slant, colour and line codes, brace levels, stacked fractions,
// paragraph breaks, tabs and indents, word and character wrapping, line spacing, alignment to
// the attachment, and the frames of cell mode.
//
// Runs are plain records; the drawing turns them into its text entities afterwards. Fonts stay
// with the caller: the parser asks a TkwMTextServices for a run's big font and for its layout.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/TextLayout.h"

namespace ravlin {

class TkwSHXFont;

// The part a run plays in stacked text.
enum TkwDXFTextPos : uint8_t {
    csNone,
    csFraction,     // numerator of a "/" fraction
    csIndexes,      // upper part of a "^" stack
    csDenominator,  // lower part
    csWord,
    csHiWord,    // upper part before the lower one is known
    csLowWord,   // lower part alone
    csDivision,  // first part of a "#" stack
    csDivHi,     // upper part of a "#" fraction
    csDivLow,    // lower part of a "#" fraction
    csDivend,    // lower part of a "#" fraction without upper part
};

struct TkwParagraphParams {
    bool IsFirstLine = false;  // the run starts a paragraph
    bool IsFirstText = false;  // the run starts a line
    double I = 0;              // first-line indent
    double L = 0;              // left indent
    int32_t T = 0;             // pending tabs
    std::array<float, 16> Tabs{};
    int32_t TabsCount = 0;
};

// What a run carries from reading to layout.
struct TkwTextParse {
    TkwFontParams FontParams;
    bool HasLine = false;  // cell mode: a separator line before the run
    TF2DPoint Offset;      // Y: the blank lines before the run
    TkwParagraphParams ParagraphParams;
    TkwDXFTextPos TextPos = csNone;
    bool IsEmpty = false;
    uint32_t TwiddleCount = 0;  // non-breaking spaces
};

// One run of text. Height, width factor and slant keep single precision, as texts keep them.
struct TkwMTextRun {
    std::u16string Text;
    std::u16string UnicodeText;
    float Height = 0;
    float Scale = 1;
    float ObliqueAngle = 0;  // 0 <= angle < 180
    uint8_t HAlign = 0;
    uint8_t VAlign = 3;  // 3 bottom, 4 middle, 5 top of the line
    TkwColorCAD Color;
    std::string FontName;  // a TrueType face, or an SHX file name without extension
    bool WinFont = false;  // drawn with a TrueType font
    bool UseDefaultFont = false;
    TmvFontStyles FontStyle;
    uint8_t CharSet = 1;
    TFPoint Point{};
    TFPoint Point1{};
    TkwTextParse Parse;
    TkwTextFrame Frame;  // the layout of the last measure
    uint32_t Kept = 0;   // the services' number for what its last placing measure kept; 0: none

    void SetObliqueAngle(double value);
    // Text and Unicode text both blank.
    bool IsBlank() const;
    const TFRect& Box() const { return Frame.Box; }
    // The right edge of the box; the run's X when it has no box.
    double Right() const;
};

// Lines of stacked fractions and of cell frames. Run is the run whose format a line takes;
// -1 for the cell colour.
struct TkwMTextLine {
    TFPoint Point1, Point2;
    int32_t Run = -1;
};

struct TkwMTextCells {
    TkwColorCAD Color;
    double Size = 0;
    uint8_t Align = 0;
    std::vector<TkwMTextLine> Lines;             // separators
    std::vector<std::array<TFPoint, 4>> Frames;  // closed rectangles
};

struct TkwMTextSource {
    std::string_view Text;  // UTF-8 with the formatting codes
    double Height = 0;
    double RectWidth = 0;
    bool Hyphenation = false;  // wrap by characters
    uint8_t Align = 1;         // attachment 1..9
    uint8_t LineSpacingStyle = 1;
    double LineSpacingFactor = 1;
    TkwMTextRun Format;      // what a new run starts as: style font, height, colour
    bool Importing = false;  // escapes of the diameter signs end a Unicode sequence
    bool CrossoverMatrix = true;
    bool WideCellMargins = false;  // cell margins of the header version 5
};

class TkwMTextServices {
public:
    virtual ~TkwMTextServices() = default;
    // The big font of the runs' style; null when it has none.
    virtual TkwSHXFont* BigFont(const TkwMTextRun& run) = 0;
    virtual int32_t CodePage() const = 0;
    // Lays the run out at its second point as a text of multi-line text (justification 0 and
    // its vertical byte): its frame and its parse record's font metrics. A run of height 0
    // takes the drawing's text size.
    virtual void Measure(TkwMTextRun& run) = 0;
    // Measures a run where it is placed for good, as Measure does; what the measure made may
    // be kept for the run's text, should the run stay as it is.
    virtual void Place(TkwMTextRun& run) { Measure(run); }
    // True when the run, given more text after what it holds, never measures narrower nor
    // reaches less far right: its characters stand side by side at advances of zero or more.
    // The wrap then judges a long run by a beginning of it.
    virtual bool WidthGrowsWithText(const TkwMTextRun&) { return false; }
    // How many measures so far the services neither answered from what they keep nor kept;
    // -1 when they keep none. While it stays, a run measured again as it was is answered as
    // before and changes nothing else, so the wrap may reuse a cut it made of such measures.
    virtual int64_t UnkeptMeasures() const { return -1; }
};

// Lays a run out from its string's SHX metrics (font units): its frame, and its parse record's
// metrics in drawing units.
void LayoutMTextRunSHX(TkwMTextRun& run, const TkwFontParams& metrics, bool crossoverMatrix);

class TkwMTextParser {
public:
    explicit TkwMTextParser(TkwMTextServices& services);
    ~TkwMTextParser();
    TkwMTextParser(const TkwMTextParser&) = delete;
    TkwMTextParser& operator=(const TkwMTextParser&) = delete;

    // Cell mode (tolerances): frames and separators go there; null otherwise.
    void SetCells(TkwMTextCells* cells) { FCells = cells; }

    // True when some run holds more than blanks.
    bool Parse(const TkwMTextSource& source);

    std::vector<TkwMTextRun>& Runs() { return FDest; }
    const std::vector<TkwMTextLine>& StackLines() const { return FStackLines; }
    // The layout width: the rectangle width, or the text's own width when wider.
    double DestWidth() const { return FDestWidth; }

private:
    // Reading (MTextParser.cpp).
    TkwMTextRun NewRun() const;
    TkwMTextRun ReadRun();
    bool ReadFormatCode(TkwMTextRun& run, bool afterBar);
    void NotACode(TkwMTextRun& run, char16_t lead, char16_t code, bool afterBar);
    void ReadFontCode(TkwMTextRun& run, bool trueType);
    void ReadParagraphCode(TkwMTextRun& run);
    void ReadUnicodeCodes(TkwMTextRun& run);
    std::u16string ReadOperand(std::u16string_view stops, bool consumeStop);
    void InheritFormat(TkwMTextRun& run);
    void UpdateLevels(TkwMTextRun& run);
    void ConvertRunText(TkwMTextRun& run);
    void ApplyBreaks(TkwMTextRun& run);
    void SplitStack(size_t index);
    TkwMTextRun CopyRunFormat(const TkwMTextRun& run) const;
    void AddRun(TkwMTextRun run);
    // Measures the run; placed: where it stays (the services' Place).
    void Recompute(TkwMTextRun& run, bool placed = false);
    double MeasureHeight(const TkwMTextRun& format, std::u16string_view text);

    // Layout (MTextLayout.cpp).
    void WrapByWords();
    // False when the run stays whole; unsplit then receives its text as it was.
    bool SplitRunAtWords(size_t index, std::u16string* unsplit = nullptr);
    bool LeftoverTooWide(size_t index);
    // The last cut of a line made again when the break run starts as it did then: true when
    // done, the rest then being the next run.
    bool RepeatLastCut(size_t index, std::u16string& text);
    // Makes text from restAt on the next run, which starts a line and is wrapped next.
    void StartRest(size_t index, std::u16string& text, size_t restAt);
    void WrapByCharacters();
    void PlaceLines();
    void PlaceLine(size_t first, size_t end);
    void PlaceStackedLine(size_t first, size_t end, size_t ref, double hs, uint8_t maxAlign);
    double HorizontalPosition(size_t first, size_t index) const;
    double NextTabStop(const TkwMTextRun& run) const;
    void AlignLines();
    void TrimLineEnds();
    void AddStackLines();
    void AddCellFrames();
    size_t LineEnd(size_t first) const;
    void MoveRun(TkwMTextRun& run, double dx, double dy);

    TkwMTextServices& FServices;
    const TkwMTextSource* FSource = nullptr;
    std::vector<TkwMTextRun> FDest;
    std::vector<TkwMTextLine> FStackLines;
    TkwMTextCells* FCells = nullptr;
    double FDestWidth = 0;
    TkwFontParams FFontParams;
    double FBaseHeight = 0;
    bool FHasLine = false;
    size_t FIndex = 0;
    double FLenByRow = 0;
    // What a wrapped line left over, not measured yet; npos when none.
    size_t FLeftover = std::u16string::npos;
    size_t FProbeWords = 2;  // the words a leftover is first judged by
    size_t FCutHint = 1;     // the text where the last cut of a line fell
    // The wrap's working strings, their room kept from line to line.
    std::u16string FProbeRoom, FKeptText;
    std::vector<size_t> FWordEnds;
    // A cut at words as it was made: a paragraph of like lines cuts each the same way. Kept
    // only when each of its measures was one the services keep.
    struct TkwLineCut {
        bool Made = false;
        TkwMTextRun Before;   // the break run as the cut found it, without its text
        std::u16string Read;  // the beginning of the text that the cut looked at
        double LenByRow = 0;  // the row's width before it
        size_t CutHint = 0;   // and where the cut before it fell
        // Whether the services were asked if the run's width grows, their answer and the run
        // they were asked for.
        bool AskedGrows = false;
        bool Grows = false;
        TkwMTextRun GrowsRun;
        TkwMTextRun After;  // the break run as the cut left it
        size_t RestAt = 0;  // where the rest begins
        double LenAfter = 0;
        size_t HintAfter = 0;
    };
    TkwLineCut FLastCut;
    std::vector<size_t> FLevels;
    std::vector<TkwMTextRun> FListCarry;
    bool FNeedSetupOptions = false;
    bool FInherited = false;  // the run being read took its format already
    bool FLevelsUpdated = false;
    bool FPushedBrace = false;
    bool FStackSplit = false;
    TF2DPoint FPos;
    std::u16string FString;
    TkwTextParse FTextParse;
    double FCellGap = 0, FCellMargin = 0;
};

}  // namespace ravlin
