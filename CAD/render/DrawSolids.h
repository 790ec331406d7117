#pragma once
// Solids and traces: filled corners; a thick one facing away from the view also shows its top
// face and side edges. The quads of a wide polyline's outline are drawn the same way.
#include <vector>

#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

class TkwDrawingPass;
class TkwDXFEntity;

void DrawSolid(TkwDrawingPass& APass, TkwDXFEntity* AEntity);

// Groups of four device points. Flat, each group is a filled polygon. Thick, the base groups
// come first and the raised groups after them: each base quad and its raised copy are drawn
// as their closed outlines and the four edges between them, all as one poly-polyline.
void DrawQuads(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
               const std::vector<platform::TPoint>& APoints, bool AThick);

}  // namespace ravlin
