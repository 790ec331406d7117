#pragma once
// The recorded report: pages of drawing commands, each command a kind and its values, and the
// font records the pages share.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/base/DrawingTools.h"

namespace platform {
class TkwBitmap;
}

namespace qeldesk {

// Command kinds, with the numbers recorded pages carry (2, 9 and 21..24 are never stored).
enum TMWCommandKind : uint8_t {
    ckLine = 0,
    ckNextLine = 1,
    ckNewPage = 2,
    ckGraphic = 3,
    ckPageNumberMark = 4,
    ckDetail = 5,
    ckFont = 6,
    ckFooterDim = 7,
    ckFooterInf = 8,
    ckHeaderDim = 10,
    ckHeaderInf = 11,
    ckLineWidth = 12,
    ckMargins = 13,
    ckOrient = 14,
    ckPageNumber = 15,
    ckTab = 16,
    ckTopOfPage = 17,
    ckSetY = 18,
    ckText = 19,
    ckColumn = 20,
    ckPagingOn = 25,
    ckPagingOff = 26,
    ckPushY = 27,
    ckPopY = 28,
    ckFontColor = 29,
    ckBrushColor = 30,
    ckPenColor = 31,
    ckMoveTo = 32,
    ckLineTo = 33,
    ckEllipse = 34,
    ckBrushStyle = 35,
    ckFloodFill = 36,
    ckFillRect = 37,
    ckFrameRect = 38,
    ckArc = 39,
    ckPie = 40,
    ckPolyLine = 41,
    ckPolygon = 42,
    ckMeasure = 43,
    ckPenStyle = 44,
    ckPenMode = 45,
    ckFontAngle = 46
};

// A font as the pages share it: one record for each name, size, style and colour.
struct fontrec {
    std::string Name;
    int32_t Size = 0;   // points
    uint8_t Style = 0;  // bold 1, italic 2, underline 4, strike-out 8
    int32_t Color = 0;
};

// A command without data (next line, page-number mark, top of page, paging, Y stack).
struct TMWPrintCommand {
    explicit TMWPrintCommand(uint8_t kind) : Kind(kind) {}
    virtual ~TMWPrintCommand() = default;
    uint8_t Kind;
};

// Numbers in recorded order: inches for the layout commands, recording-surface pixels for the
// shapes, and whole values (colours, styles, widths) for the rest. Shapes keep every point.
struct TMWValues : TMWPrintCommand {
    TMWValues(uint8_t kind, std::vector<double> values)
        : TMWPrintCommand(kind), Values(std::move(values)) {}
    std::vector<double> Values;
    uint32_t Int(size_t i) const { return i < Values.size() ? uint32_t(int64_t(Values[i])) : 0; }
    float At(size_t i) const { return i < Values.size() ? float(Values[i]) : 0.0f; }
};

// A text at X (inches, or the caller's negative marker) and Y, with the brush colour it had.
struct TMWText : TMWPrintCommand {
    TMWText(float x, float y, std::string text, uint32_t brushColor)
        : TMWPrintCommand(ckText), X(x), Y(y), Text(std::move(text)), BrushColor(brushColor) {}
    float X, Y;
    std::string Text;
    uint32_t BrushColor;
};

struct TMWFont : TMWPrintCommand {
    explicit TMWFont(const fontrec* font) : TMWPrintCommand(ckFont), Font(font) {}
    const fontrec* Font;  // owned by the page store's font cache
};

// A header or footer line (kinds 11 and 8), or the page-number settings (kind 15).
struct TMWLineInf : TMWPrintCommand {
    TMWLineInf(uint8_t kind, int32_t line, float y, std::string text, int32_t alignment,
               const platform::TFont& font, bool showTotal = false)
        : TMWPrintCommand(kind),
          Line(line),
          Y(y),
          Text(std::move(text)),
          Alignment(alignment),
          Font(font),
          ShowTotal(showTotal) {}
    int32_t Line;
    float Y;
    std::string Text;
    int32_t Alignment;
    platform::TFont Font;
    bool ShowTotal;
};

// A picture at left, top, width, height (inches; -1 = automatic). The picture is a copy of the
// caller's bitmap, or none for any other graphic.
struct TMWGraphic : TMWPrintCommand {
    TMWGraphic(float left, float top, float width, float height);
    ~TMWGraphic() override;
    float Left, Top, Width, Height;
    std::unique_ptr<platform::TkwBitmap> Picture;
    bool AutoSize = false, Stretch = false;
    int32_t ImageWidth = 0, ImageHeight = 0;
};

using TMWPageList = std::vector<std::unique_ptr<TMWPrintCommand>>;

// The pages of a report and the fonts they share.
class TMWPages {
public:
    TMWPages();
    ~TMWPages();
    void NewPage() { FPages.emplace_back(); }
    int32_t PageCount() const { return int32_t(FPages.size()); }
    // 1-based; null beyond the count.
    const TMWPageList* GetPage(int32_t n) const;
    // Appends to the last page; nothing when there is none.
    void AddCommand(std::unique_ptr<TMWPrintCommand> command);
    // A command without data; kind 2 starts a new page instead.
    void AddSimple(uint8_t kind);
    void AddValues(uint8_t kind, std::vector<double> values);
    // The shared record of a font, made on first use.
    const fontrec* FindFont(const std::string& name, int32_t size, uint8_t style, int32_t color);
    size_t FontCount() const { return FFonts.size(); }

private:
    std::vector<TMWPageList> FPages;
    std::multimap<std::string, std::unique_ptr<fontrec>> FFonts;
};

}  // namespace qeldesk
