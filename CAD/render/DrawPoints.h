#pragma once
// Points: a dot (the point and the pixel beside it), or the strokes of the display figure the
// drawing's point mode gives it. A point with a thickness shows it as a vertical edge, or the
// figure's strokes at both heights joined by their vertical edges.
namespace ravlin {

class TkwDrawingPass;
class TkwDXFEntity;

void DrawPoint(TkwDrawingPass& APass, TkwDXFEntity* AEntity);

}  // namespace ravlin
