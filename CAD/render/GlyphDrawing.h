#pragma once
// TrueType text drawn on a canvas from its glyph outlines.
#include <cstddef>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {
class Canvas;
}

namespace ravlin {

class TkwTextGlyph;

// The glyphs of the text placed one after another and mapped through the matrix (glyph units
// to device pixels): filled with the winding rule, else outlined; then the underline and the
// strike-out across the whole text for those styles. The set is shared: the caller holds the
// lock of the container of sets.
void DrawTextExtW(platform::Canvas& canvas, TkwTextGlyph& glyphs, TmvFontStyles styles,
                  std::string_view text, std::u16string_view textW, const TFMatrix& matrix,
                  bool fill);

// What DrawTextExtW draws, mapped to the device, and its drawing: apart, so that a caller that
// holds the set by a handle of its own (the set locks itself while it loads glyphs) need not
// hold the container's lock while it draws, and may draw the same points on more than one
// canvas. The glyphs' parts come first (GlyphParts of the counts), then the underline's and
// strike-out's lines.
struct TTextOutlines {
    std::vector<platform::TPoint> Points;
    std::vector<int32_t> Counts;
    size_t GlyphParts = 0;
};
// Fills AOutlines anew; its buffers stay for the next text.
void TextOutlines(TkwTextGlyph& glyphs, TmvFontStyles styles, std::string_view text,
                  std::u16string_view textW, const TFMatrix& matrix, TTextOutlines& AOutlines);
void DrawTextOutlines(platform::Canvas& canvas, const TTextOutlines& outlines, bool fill);

}  // namespace ravlin
