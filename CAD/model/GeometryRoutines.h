#pragma once
// Small geometry and box routines the renderer, the importers and the writers share.
#include <cstdint>
#include <functional>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/Entity.h"

namespace ravlin {

class TkwDXFArc;
class TkwDXFEllipse;
class TkwObject;
struct TkwCADIterate;

inline int32_t IfThen(bool flag, int32_t ifFalse, int32_t ifTrue) {
    return flag ? ifTrue : ifFalse;
}
// A dimension's type, 0..7, from the low bits of its flags.
inline int32_t DimTypeFromFlags(int32_t flags) {
    return flags & 7;
}

// Nothing for the bad box; else the (Left, Top, Z1) and (Right, Bottom, Z2) corners and, with
// all, the six others.
void EnumBoxCorners(const TFRect& box, bool all, const std::function<void(const TFPoint&)>& proc);
// Any coordinate differs by more than 1e-6.
bool PointsDiffer(const TFPoint& a, const TFPoint& b);
bool IsNonZeroPoint(const TFPoint& p);
// X, or the largest single-precision value with X's sign when X does not fit one.
double ClampToSingle(double x);
// 0 to pi, also for arguments a rounding error put just outside -1..1.
double ArcCosine(double x);
// Left 0, Top 1, Right 1, Bottom 0.
TFRect UnitRect();
// An angle (degrees) turned by half a turn where text at it would read upside down; 0 when
// count is not positive.
double ReadableAngle(int32_t count, double angle);
void OffsetBox(TFRect& box, double dx, double dy, double dz);
TFPoint AddOrSubtractPoints(const TFPoint& a, const TFPoint& b, bool add);
// XScale, YScale and Angle of the record from its matrix, only when both scales are still 0:
// the lengths of the X and Y axes (0 below 1e-10), X negated for mirrored axes, and the
// direction of the X axis in degrees.
void ExtractInsertScaleAndAngle(TkwCADIterate& params);
// Grows rect by both corners of box, unless box is bad.
void UnionRectWithBox(TFRect& rect, const TFRect& box);
// Left <= Right and Bottom <= Top.
void NormalizeRect(TFRect& rect);
// -1 when either box is bad; else box through the matrix against clip in X and Y: -1 apart,
// 1 when clip holds all of it, 0 when they overlap.
int32_t BoxRelation(const TFRect& box, const TFRect& clip, const TFMatrix& matrix);
TFPoint OCSToWorld(const TFPoint& p, const TFPoint& extrusion);
// The arc of a bulged segment from p1 to p2.
void SetArcFromBulge(TkwDXFArc& arc, const TFPoint& p1, const TFPoint& p2, double bulge);
// Appends the points of the bulged segment's arc (parts segments a full circle) and answers
// their box.
TFRect CreateBulgeArcPoints(const TFPoint& p1, const TFPoint& p2, TFPointList& list, int32_t parts,
                            double bulge);
// A full ellipse about c with its longer axis through a or b; null when no axes follow from the
// points. The angles are those of end and start when given.
TkwOwned<TkwDXFEllipse> CreateEllipseFromPoints(const TFPoint& c, const TFPoint& a,
                                                const TFPoint& b, const TFPoint* end,
                                                const TFPoint* start);
bool IsDXFEntityObject(const TkwObject* object);

// How a circle, arc or upright ellipse goes to the device's elliptic-arc primitive.
struct TkwArcDrawParams {
    bool Valid = false;
    TFRect Box;
    TFPoint Start, End, Center;
    double RadiusX = 0, RadiusY = 0;
    double StartAngle = 0, EndAngle = 0;  // radians, 0 <= a < 2 pi
};
// Invalid for an extruded curve, an ellipse turned off the axes, or a matrix that collapses X.
TkwArcDrawParams ArcDrawParams(const TkwDXFArc& arc, TkwCADIterate& params);

}  // namespace ravlin
