/*
 * Intersects, compares, measures and transforms axis-aligned boxes. Boxes of points start from
 * EmptyFRect and grow through ExpandFRect, so an input of no points gives that empty box
 * unchanged. Intersection and relation rely on Top being the larger Y, while the size and point
 * tests also accept swapped sides.
 */
#include "CAD/base/Boxes.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/TypedLists.h"
#include "CAD/base/ValueMakers.h"

namespace ravlin {

// Boxes that share just an edge count as overlapping: X ranges 0..2 and 2..5 give Left 2 and Right
// 2, which IsBadF2DRect accepts.
bool IntersectF2DRect(const TF2DRect& a, const TF2DRect& b, TF2DRect* r) {
    const TF2DRect x{std::max(a.Left, b.Left), std::min(a.Top, b.Top), std::min(a.Right, b.Right),
                     std::max(a.Bottom, b.Bottom)};
    if (r) *r = x;
    return !IsBadF2DRect(x);
}

int GetFRectsRelation(const TFRect& a, const TFRect& b) {
    constexpr double e = kDefaultEps;
    // Negating the overlap test makes a NaN X or Y side in either box answer -1.
    if (!(a.Left <= b.Right + e && a.Right >= b.Left - e && a.Bottom - b.Top <= e &&
          a.Top - b.Bottom >= -e))
        return -1;
    // Equal boxes answer 1; A lying inside a larger B answers 0.
    if (a.Left <= b.Left + e && a.Right >= b.Right - e && a.Bottom <= b.Bottom + e &&
        a.Top >= b.Top - e)
        return 1;
    return 0;
}

TFPoint GetFRectCenter(const TFRect& r) {
    return MidFPoint({r.Left, r.Top, r.Z1}, {r.Right, r.Bottom, r.Z2});
}

TF2DPoint GetFRectSize(const TFRect& r) {
    return {std::fabs(r.Right - r.Left), std::fabs(r.Top - r.Bottom)};
}

double GetFRectArea(const TFRect& r) {
    const TF2DPoint s = GetFRectSize(r);
    return s.X * s.Y;
}

void GetFPointListBox(std::span<const TFPoint> points, TFRect& r) {
    r = EmptyFRect();
    for (const TFPoint& p : points) ExpandFRect(r, p);
}

void GetFPointListBox(const TFPointList* list, TFRect& r) {
    if (!list) {
        r = EmptyFRect();
        return;
    }
    GetFPointListBox(std::span<const TFPoint>(list->List(), size_t(list->Count())), r);
}

TFRect GetSegmentBoxXY(const TkwLine& line) {
    const TFPoint& a = line.Point1;
    const TFPoint& b = line.Point2;
    return {std::min(a.X, b.X), std::max(a.Y, b.Y), 0, std::max(a.X, b.X), std::min(a.Y, b.Y), 0};
}

void TransformFRectBox(TFRect& r, const TFMatrix& m) {
    // The centre is mapped as a point and the half sizes through absolute matrix values, which
    // saves transforming eight corners. Half sizes 2 by 1 under a quarter turn, EX (0,1) and EY
    // (-1,0), become 1 by 2.
    const double hx = (r.Right - r.Left) / 2, hy = (r.Top - r.Bottom) / 2, hz = (r.Z2 - r.Z1) / 2;
    const TFPoint c = TransformFPoint({r.Left + hx, r.Top - hy, r.Z1 + hz}, m);
    const double ex = std::fabs(hx * m.EX.X) + std::fabs(hy * m.EY.X) + std::fabs(hz * m.EZ.X);
    const double ey = std::fabs(hx * m.EX.Y) + std::fabs(hy * m.EY.Y) + std::fabs(hz * m.EZ.Y);
    const double ez = std::fabs(hx * m.EX.Z) + std::fabs(hy * m.EY.Z) + std::fabs(hz * m.EZ.Z);
    r = {c.X - ex, c.Y + ey, c.Z - ez, c.X + ex, c.Y - ey, c.Z + ez};
}

TFRect GetTransformedFRect(const TFRect& r, const TFMatrix& m) {
    TFRect x = r;
    TransformFRectBox(x, m);
    return x;
}

TRect F2DRectToRect(const TF2DRect& r) {
    TRect x{RoundToIntClamped(r.Left), RoundToIntClamped(r.Top), RoundToIntClamped(r.Right),
            RoundToIntClamped(r.Bottom)};
    // A usual box with Top 10 and Bottom 3 comes out as Top 3 and Bottom 10, the order TRect
    // needs.
    if (r.Left > r.Right) std::swap(x.Left, x.Right);
    if (r.Top > r.Bottom) std::swap(x.Top, x.Bottom);
    return x;
}

bool IsPointInFRectXY(const TFRect& r, const TFPoint& p, double eps) {
    const double x1 = std::min(r.Left, r.Right), x2 = std::max(r.Left, r.Right);
    const double y1 = std::min(r.Top, r.Bottom), y2 = std::max(r.Top, r.Bottom);
    // The >= and <= tests keep edge points inside when eps is 0, where the strict eps tests alone
    // would reject them.
    return (p.X >= x1 || x1 - p.X < eps) && (p.X <= x2 || p.X - x2 < eps) &&
           (p.Y >= y1 || y1 - p.Y < eps) && (p.Y <= y2 || p.Y - y2 < eps);
}

}  // namespace ravlin
