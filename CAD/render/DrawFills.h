#pragma once
// The drawing routines of the entities that fill an area: hatches and the poly-polygon family,
// whose boundaries combine by exclusive or so that nested loops alternate between filled and
// empty; gradients and style fills; MPolygons with their outlines; flat entities; and wipeouts,
// painted in the background colour.
#include "CAD/model/BoundaryData.h"
#include "CAD/render/ClipRegions.h"
#include "platform/graphics/Bitmap.h"

namespace ravlin {

class TkwCADFill;
class TkwDrawingPass;
class TkwDXFEntity;

// Hatches, gradients, poly-polygons, gradient and curve polygons and fills.
void DrawFill(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// The fill in the MPolygon's fill colour, then its boundaries in its own colour.
void DrawMPolygon(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
void DrawFlatHatch(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// The parts of a flat polyline, each a polyline.
void DrawFlatPoly(TkwDrawingPass& APass, TkwDXFEntity* AEntity);
// Painted in the background colour; the frame too unless the drawing hides wipeout frames.
void DrawWipeOut(TkwDrawingPass& APass, TkwDXFEntity* AEntity);

// The device region of the closed point lists, each a polygon of the image's fill mode, combined
// by exclusive or. Lists of fewer than three points add nothing.
void BuildFillRegion(TkwDrawingPass& APass, const TkwBoundaryPolylines& ABoundaries,
                     TkwRegion& ARegion);

// Makes the fill's buffer for the matrix: its pattern tiled over its device area, white where
// nothing is drawn. A buffer of the same pixel size is kept as it is. False when the area or the
// tile is too large to buffer.
bool CreateBMPFill(TkwCADFill& AFill, const TFMatrix& AMatrix);
// One tile of the fill's pattern drawn over a new bitmap of the size, each side cut to 4096
// pixels: white where nothing is drawn, and white is its transparent colour. Empty without a
// pattern or a size.
platform::Bitmap CreateBMPPattern(const TkwCADFill& AFill, int32_t AWidth, int32_t AHeight);

}  // namespace ravlin
