#pragma once
// Axis-aligned boxes: TFRect and TF2DRect have Top as the larger Y, the integer TRect the smaller.
#include <span>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

class TFPointList;

// Compares with the current value, so EmptyFRect becomes the point's box at once.
inline void ExpandFRect(TFRect& r, const TFPoint& p) {
    if (p.X < r.Left) r.Left = p.X;
    if (p.Y > r.Top) r.Top = p.Y;
    if (p.Z < r.Z1) r.Z1 = p.Z;
    if (p.X > r.Right) r.Right = p.X;
    if (p.Y < r.Bottom) r.Bottom = p.Y;
    if (p.Z > r.Z2) r.Z2 = p.Z;
}
inline void ExpandFRectXY(TFRect& r, const TFPoint& p) {
    if (p.X < r.Left) r.Left = p.X;
    if (p.Y > r.Top) r.Top = p.Y;
    if (p.X > r.Right) r.Right = p.X;
    if (p.Y < r.Bottom) r.Bottom = p.Y;
}
inline void ExpandF2DRect(TF2DRect& r, const TF2DPoint& p) {
    if (p.X < r.Left) r.Left = p.X;
    if (p.Y > r.Top) r.Top = p.Y;
    if (p.X > r.Right) r.Right = p.X;
    if (p.Y < r.Bottom) r.Bottom = p.Y;
}
inline void ExpandRect(TRect& r, const TPoint& p) {
    if (p.X < r.Left) r.Left = p.X;
    if (p.Y < r.Top) r.Top = p.Y;
    if (p.X > r.Right) r.Right = p.X;
    if (p.Y > r.Bottom) r.Bottom = p.Y;
}
inline void InflateFRect(TFRect& r, double dx, double dy, double dz) {
    r.Left -= dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom -= dy;
    r.Z1 -= dz;
    r.Z2 += dz;
}

// A box with a NaN side is bad too: every comparison with it fails.
inline bool IsBadFRect(const TFRect& r) {
    return !(r.Left <= r.Right && r.Bottom <= r.Top && r.Z1 <= r.Z2);
}
inline bool IsBadF2DRect(const TF2DRect& r) {
    return r.Right < r.Left || r.Top < r.Bottom;
}
inline bool IsEmptyF2DRect(const TF2DRect& r) {
    return IsBadF2DRect(r);
}
inline bool IsBadRect(const TRect& r) {
    return r.Right < r.Left || r.Bottom < r.Top;
}
// R is written whenever given; true when the overlap is a proper box.
bool IntersectF2DRect(const TF2DRect& a, const TF2DRect& b, TF2DRect* r = nullptr);
// X/Y only: -1 apart, 1 when A contains B, 0 when they only overlap.
int GetFRectsRelation(const TFRect& a, const TFRect& b);
TFPoint GetFRectCenter(const TFRect& r);
TF2DPoint GetFRectSize(const TFRect& r);
double GetFRectArea(const TFRect& r);
void GetFPointListBox(std::span<const TFPoint> points, TFRect& r);
// A missing list leaves the empty box.
void GetFPointListBox(const TFPointList* list, TFRect& r);
TFRect GetSegmentBoxXY(const TkwLine& line);
// The axis-aligned box of the eight transformed corners.
void TransformFRectBox(TFRect& r, const TFMatrix& m);
TFRect GetTransformedFRect(const TFRect& r, const TFMatrix& m);
TRect F2DRectToRect(const TF2DRect& r);
// A coordinate outside a bound by less than Eps still counts as inside.
bool IsPointInFRectXY(const TFRect& r, const TFPoint& p, double eps);
inline bool IsIntBetween(int32_t v, int32_t a, int32_t b) {
    return a <= b ? (v >= a && v <= b) : (v >= b && v <= a);
}
inline bool IsPointInRect(const TRect& r, const TPoint& p) {
    return IsIntBetween(p.X, r.Left, r.Right) && IsIntBetween(p.Y, r.Top, r.Bottom);
}

}  // namespace ravlin
