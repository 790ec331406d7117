#pragma once
// TrueType text drawn on a canvas from its glyph outlines.
#include <string_view>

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

}  // namespace ravlin
