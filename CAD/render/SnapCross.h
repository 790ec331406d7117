#pragma once
// Where two flat objects cross near the mouse, for the intersection snap. Each object is sorted
// into a kind (arc, line, solid, polyline); a procedure made for the pair of kinds searches the
// crossing inside a box, the drawing-space box around the mouse. Only objects lying in the plane
// Z = 0 take part.
#include <cstdint>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

class TkwDXFEntity;

// Scoped: the font list has a stUndefined of its own.
enum class TkwSnapType : uint8_t {
    stUndefined,
    stArc,
    stLine,
    stSolid,
    stPolyline,
    stPolyPolyline,
    stObjects
};

// A solid, a line, a circle or arc of the default extrusion (stArc), any other curve of points
// (stPolyline); anything else stUndefined.
TkwSnapType GetSnapType(const TkwDXFEntity* AEntity);

// Where the segments S1 and S2 cross (X and Y; Z of S1's start); false for parallel segments
// (the denominator at most 1e-6) and for a crossing outside either.
bool CrossSegments(const TkwLine& S1, const TkwLine& S2, TFPoint& P);

class TkwSnapCross {
public:
    const TFPoint& CrossPoint() const { return FCrossPoint; }
    // Whether the objects cross inside the box (X, Y and Z inclusive); CrossPoint gets where.
    bool IsCross(const TkwDXFEntity* AEnt1, const TkwDXFEntity* AEnt2, const TFRect& ABox);

private:
    TFPoint FCrossPoint;
};

// The intersection snap: {osIntersection} with the crossing in P, or the empty set. Uses the
// library's one TkwSnapCross.
TObjectSnapState CrossSnap(const TkwDXFEntity* AEnt1, const TkwDXFEntity* AEnt2, const TFRect& ABox,
                           TFPoint& P);

}  // namespace ravlin
