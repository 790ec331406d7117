#pragma once
// The drawing routines of points, lines, 3-D faces, solids and the entities drawn as chains of
// points (circles, arcs, ellipses, polylines, splines, helixes), through the pass's primitive
// output. Dash patterns are cut only when a dash would show at the current zoom; chains drop
// points closer than half a pixel; a thin line gets one more pixel so its end shows.
#include <cstdint>
#include <span>

#include "CAD/base/BaseTypes.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

class TkwDrawingPass;
class TkwDXFEntity;
class TkwDXFPenLine;
class TkwLines;
class TFPointList;

void DrawLine(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// The computed points of the curve, closed back to the first when the curve is closed.
void DrawCurve(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// The edges whose invisible bit (1, 2, 4, 8) is clear.
void Draw3DFace(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// Shared by the routines of every kind.
bool SameDevicePoint(platform::TPoint A, platform::TPoint B);
// One device unit further, saturated at the end of the range far-off points are clamped to.
int32_t NextDeviceUnit(int32_t V);
// Whether a thin line gets one more pixel at its end (not on a wide pen, not for an exporter).
bool OnePixelApplies(const TkwDrawingPass& APass);
// The thickness of the entity as a world vector along its extrusion.
TFPoint ThicknessVector(const TkwDXFPenLine& AEntity);
// Whether a dash of the pattern, at the entity's scales, is longer than 1.5 pixels.
bool IsLinePatternVisible(const TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                          const TkwLines& ALines);
// A segment of device points, a pixel when its ends meet.
void DrawDeviceSegment(TkwDrawingPass& APass, const TkwDXFEntity* AEntity, platform::TPoint A,
                       platform::TPoint B);
// The points mapped to the device with points closer than half a pixel dropped; one point gives
// a pixel.
void DrawPointList(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                   std::span<const TFPoint> APoints, bool AClosed);
// Point pairs of dashes as one poly-polyline; dashes that touch continue one part.
void DrawDashedSegments(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                        const TFPointList& ASegments);

}  // namespace ravlin
