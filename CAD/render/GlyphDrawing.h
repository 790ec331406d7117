#pragma once
// TrueType text drawn on a canvas from its glyph outlines.
#include <cstddef>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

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

// What DrawTextExtW draws, mapped to the device: read from the set under the lock, rounded and
// drawn after it, so that passes beside each other do not wait on one another's drawing. The
// glyphs' parts come first, then the underline's and strike-out's lines.
struct TTextOutlines {
    std::vector<std::vector<TFPoint>> Lists;
    size_t GlyphParts = 0;
};
TTextOutlines TextOutlines(TkwTextGlyph& glyphs, TmvFontStyles styles, std::string_view text,
                           std::u16string_view textW, const TFMatrix& matrix);
void DrawTextOutlines(platform::Canvas& canvas, const TTextOutlines& outlines, bool fill);

}  // namespace ravlin
