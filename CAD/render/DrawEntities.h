#pragma once
// The drawing routines of points, lines and the entities drawn as chains of points (circles,
// arcs, ellipses, polylines, splines, helixes), through the pass's primitive output.
namespace ravlin {

class TkwDrawingPass;
class TkwDXFEntity;

void DrawPoint(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
void DrawLine(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// The computed points of the curve, closed back to the first when the curve is closed.
void DrawCurve(TkwDrawingPass& APass, TkwDXFEntity* AEntity);

}  // namespace ravlin
