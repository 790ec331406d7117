#pragma once
// One line of text on its way to the fonts: the strings in the forms SHX and TrueType fonts
// draw, the font that draws it, and its layout by either kind of font. The text entity and the
// runs of multi-line text both lay themselves out through here.
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/Enums.h"

#include "CAD/base/ExtFont.h"
#include "CAD/base/ShxFont.h"
#include "CAD/base/TextLayout.h"

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;
class TkwDXFStyle;
class TkwSHXFontList;

struct TkwTextLine {
    TkwTextPlacement Placement;
    std::string Text;  // as stored: codes decoded by the fonts' forms below
    std::u16string UnicodeText;
    std::u16string SHXText;         // one unit per byte the SHX font draws
    std::u16string SHXUnicodeText;  // shape codes, with SHXMap: 2 for the big font
    std::string SHXMap;
    TmvExtFont Font;      // the TrueType face and its style
    std::string SHXFont;  // the SHX font the line names itself; empty: its style's
    TkwDXFStyle* Style = nullptr;
    bool InsideMText = false;
    bool UseDefaultFont = false;
    // Set by the layout when it judged the default-face mark anew, so that the mark the line
    // came with made no difference; clear when that mark stood (an SHX layout, a face named by
    // its TrueType file, a text outside an MText with a face of its style's).
    bool DefaultFontJudged = false;
    // Each character to the ANSI code page by itself, as shapes are.
    bool CharByCharAnsi = false;
    TkwTextFrame Frame;
    // Filled with the metrics in drawing units when given (runs of multi-line text): all of
    // them, whatever it held, as a run's remembered measures take for granted.
    TkwFontParams* FontParams = nullptr;
};

// The bytes an SHX font draws for a string: characters below 256 as their own byte, others
// in the code page.
std::string TextToAnsi(std::u16string_view text, int32_t codePage, bool charByChar);

// What the SHX fonts read of a line: its SHX forms and the font that draws them.
struct TkwSHXForms {
    std::u16string_view SHXText;
    std::u16string_view SHXUnicodeText;
    std::string_view SHXMap;
    std::string_view SHXFont;
    const TkwDXFStyle* Style = nullptr;
    TmvFontStyles FontStyle;
    bool Backward = false;
    bool CharByCharAnsi = false;
};
TkwSHXForms SHXFormsOf(const TkwTextLine& line);

// The strokes (font units) of the SHX forms and their metrics; false when no SHX font draws
// them.
bool GetSHXLines(const TkwSHXForms& forms, TkwSHXFontList& fonts, int32_t codePage,
                 TkwSHXStrokeList& strokes, TkwFontParams& metrics);
// The SHX metrics of the SHX forms (font units); false when they have no height.
bool MeasureSHXString(const TkwSHXForms& forms, TkwSHXFontList& fonts, int32_t codePage,
                      TkwFontParams& metrics);
// The SHX layout of the line: its SHX forms from the Unicode form, then the frame. False when
// the fonts give no glyphs, so that the TrueType layout runs.
bool LayoutSHXLine(TkwTextLine& line, TkwDXFConverter& converter);
// The TrueType face of the line, with the substitutes for a missing font; text is the entity
// the database's font event is told about.
void ResolveTrueTypeFont(TkwTextLine& line, TkwDXFConverter* converter, TkwDXFEntity* text);
void LayoutTrueTypeLine(TkwTextLine& line);
// The line in the drawing's SHX fonts where they draw it, else in TrueType; text as above.
void LayOutTextLine(TkwTextLine& line, TkwDXFConverter* converter, TkwDXFEntity* text);

}  // namespace ravlin
