#pragma once
// How a drawing is viewed as a whole: the active viewport with its direction and twist, the
// user coordinate system, the drawing's own transform along the chain of databases that hold
// it as an external reference, the layout shown first, the extents and the curve quality.
#include <cstdint>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;
class TkwDXFVport;

// The stored viewport, else the "*ACTIVE" entry of VPORT (made and loaded when missing), which
// is then kept without rebuilding the twist matrix.
TkwDXFVport* GetActiveVPort(TkwDXFConverter& AConverter);
// Stores the viewport and rebuilds the view twist matrix from its direction and twist angle
// (the identity for none), mirrored in Y when the database's IsCrossoverMatrix is off.
void SetActiveVPort(TkwDXFConverter& AConverter, TkwDXFEntity* AVPort);

// The active viewport's view direction; writing it leaves the twist matrix alone.
TFPoint GetVPort(TkwDXFConverter& AConverter);
void SetVPort(TkwDXFConverter& AConverter, const TFPoint& AValue);
// The active viewport's twist angle in degrees; a value written loses its whole turns, and one
// too large to be an angle is ignored.
float GetAngle(TkwDXFConverter& AConverter);
void SetAngle(TkwDXFConverter& AConverter, float AValue);
// True when the view direction is not along Z.
bool Is3D(TkwDXFConverter& AConverter);
int32_t GetCircleZoomPercent(TkwDXFConverter& AConverter);
void SetCircleZoomPercent(TkwDXFConverter& AConverter, int32_t AValue);
// Forgets a viewport whose view height is 0 or tiny against ASize, so the view starts from the
// drawing's extents; the twist matrix becomes the identity. True when it did.
bool ResetActiveVPortIfTooSmall(TkwDXFConverter& AConverter, double ASize);

// Maps a drawing point P to UCS coordinates by P·EX + E0.X, P·EY + E0.Y, P·EZ + E0.Z (dot
// products, not the point transform): the model layout uses the active viewport's UCS when it
// has its own, else the header's; any other layout the world.
TFMatrix GetUCS(TkwDXFConverter& AConverter, const TkwDXFEntity* ALayout);
// The drawing's own transform followed by those of the databases holding it.
TFMatrix GetFullTransform3d(const TkwDXFConverter& AConverter);
// The top database of the chain of owners.
TkwDXFConverter* RootConverter(TkwDXFConverter* AConverter);

// Computed once: 1 (the first paper layout) when the header's TILEMODE is 0 and there is a
// paper layout, else 0 (the model).
int32_t GetDefaultLayoutIndex(TkwDXFConverter& AConverter);
// The header's extents, kept in the database's Extents.
TFRect GetExtents(TkwDXFConverter& AConverter);

// Curve flags of RefreshCurveParts.
inline constexpr int32_t RefreshCircles = 1;
inline constexpr int32_t RefreshSplines = 2;
// Rebuilds the points of every curve of every block for new segment counts; nothing while the
// drawing is being edited.
void RefreshCurveParts(TkwDXFConverter& AConverter, int32_t AFlags);

}  // namespace ravlin
