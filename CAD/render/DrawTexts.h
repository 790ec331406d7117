#pragma once
// The drawing of single-line texts, attributes and shapes: SHX fonts as strokes; TrueType
// fonts as device text with an advance per character, as glyph outlines, or, when smaller than
// two pixels, as their filled box.
#include <cstdint>
#include <vector>

namespace ravlin {

class TkwDrawingPass;
class TkwDXFEntity;

void DrawText(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// A shape draws as a text when it has a box.
void DrawShape(TkwDrawingPass& APass, TkwDXFEntity* AEntity);

// Whole-pixel advances of real ones: each is its floor plus the carried fractions, the carry
// paying out a pixel whenever it passes 0.99.
std::vector<int32_t> CarriedAdvances(const std::vector<double>& AWidths);

}  // namespace ravlin
