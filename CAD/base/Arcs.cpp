/*
 * Computes centres, axes, parameters, areas and lengths for arcs, ellipses, polygons and
 * polylines. Functions that can fail return false and leave their outputs unwritten; the area and
 * length functions answer 0 for too few points. Polygon area and polyline length are each written
 * once as a template, and the public overloads wrap a span or a point interface to reach it. The
 * segment area builds on the triangle area, which in turn goes through Heron's formula.
 */
#include "CAD/base/Arcs.h"

#include <cmath>
#include <numbers>

#include "CAD/base/Angles.h"
#include "CAD/base/Constants.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/base/PointSources.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

// The bulge is the tangent of a quarter of the arc's angle and must not be 0, since a straight
// segment has no centre. The centre lies w half chords from the midpoint, at right angles to the
// chord. From (0,0) to (2,0) with bulge 0.5, w is 0.75 and the centre is (1, 0.75); with bulge 1
// it is the midpoint.
TFPoint GetBulgeCenter(const TFPoint& p1, const TFPoint& p2, double bulge) {
    const TFPoint m = MidFPoint2D(p1, p2);
    const double w = (1 - bulge * bulge) / (2 * bulge);
    return {m.X + w * (p1.Y - m.Y), m.Y - w * (p1.X - m.X), p1.Z};
}

TkwArcR GetBulgeArc(const TFPoint& p1, const TFPoint& p2, bool normalize, double bulge) {
    TkwGeneratorShapeEdge generator;
    // The part count is set on the generator before it builds the arc.
    generator.SetNumberCirclePart(uint32_t(DefaultCirclePartsCount()));
    TkwArcR arc = generator.CreateBulgesArc(p1, p2, bulge);
    if (normalize) NormalizeArcAngles(arc.AngleS, arc.AngleE);
    return arc;
}

bool GetCircleBy3Points(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3, double& radius,
                        TFPoint& center) {
    const double ux = p2.X - p1.X, uy = p2.Y - p1.Y;
    const double vx = p3.X - p1.X, vy = p3.Y - p1.Y;
    // Twice the cross product of the two edges from p1. Zero means collinear or coincident points,
    // through which no single circle passes.
    const double o = 2 * ((p3.Y - p2.Y) * ux - (p3.X - p2.X) * uy);
    if (IsZero(o)) return false;
    // Being equally far from p1 and p2 gives one linear equation for the centre, and p1 and p3
    // give the other; Cramer's rule solves them. For (0,0), (2,0), (0,2), o is 8, t and s are 4,
    // and the centre is (1, 1).
    const double t = ux * (p2.X + p1.X) + uy * (p2.Y + p1.Y);
    const double s = vx * (p3.X + p1.X) + vy * (p3.Y + p1.Y);
    center = {(t * vy - s * uy) / o, (s * ux - t * vx) / o, p1.Z};
    radius = DistanceFPointAbove(p1, center, kDefaultEps);
    return true;
}

// (ux, uy) must be the unit direction of the major axis, or both radii are scaled. The angle is
// the ellipse parameter in degrees: 0 is the end of the major axis, 90 that of the minor one.
TFPoint GetEllipsePoint(const TFPoint& center, double ux, double uy, double minorR, double majorR,
                        double angle) {
    const double t = DegreesToRadians(angle);
    const double c = std::cos(t), s = std::sin(t);
    return {center.X + ux * majorR * c - uy * minorR * s,
            center.Y + uy * majorR * c + ux * minorR * s, center.Z};
}

double GetEllipseParamAngle(const TFPoint& center, const TFPoint& majorAxis, const TFPoint& p,
                            bool relative, double ratio) {
    const double sq = majorAxis.X * majorAxis.X + majorAxis.Y * majorAxis.Y;
    // Without a major axis or a ratio there is no parameter, and the divisions below would fail;
    // 90 stands in.
    if (sq <= kDefaultEps || IsZeroEps(ratio, 0)) return 90;
    const double l = std::sqrt(sq);
    // With relative set, p is a position and the centre is taken off; otherwise p is already an
    // offset.
    const TFPoint q = relative ? SubFPoint(p, center) : p;
    const double u = (majorAxis.X * q.X + majorAxis.Y * q.Y) / l;
    const double v = (majorAxis.X * q.Y - majorAxis.Y * q.X) / l;
    // Dividing by the two radii maps the ellipse to a circle, so the plain direction is the
    // parameter. The factor 1024 cancels in the quotient but enlarges x before AngleOfXYDeg
    // compares it with its tolerance.
    return AngleOfXYDeg(u * 1024 / l, v * 1024 / (ratio * l));
}

bool GetEllipseAxesFromPoints(const TFPoint& center, const TFPoint& p1, const TFPoint& p2,
                              TFPoint& majorAxis, double& ratio) {
    const double a = DistanceFPointAbove(p1, center, kDefaultEps);
    const double b = DistanceFPointAbove(p2, center, kDefaultEps);
    if (a <= kDefaultEps || b <= kDefaultEps) return false;
    // The longer arm becomes the major axis, which keeps the ratio at 1 or below; for equal arms
    // p2 supplies it. That the arms are perpendicular is not checked.
    if (a > b) {
        ratio = b / a;
        majorAxis = SubFPoint(p1, center);
    } else {
        ratio = a / b;
        majorAxis = SubFPoint(p2, center);
    }
    return true;
}

bool GetEllipseAxesFromRadii(double rx, double ry, TFPoint& majorAxis, double& ratio) {
    return GetEllipseAxesFromPoints({0, 0, 0}, {rx, 0, 0}, {0, ry, 0}, majorAxis, ratio);
}

// Rytz's construction: finds the axes of an ellipse from two conjugate half diameters, ending at p
// and q. The results are end points, with the centre added. False also comes back where a divisor
// vanishes, as for offsets (4, 0) and (0, 2), which already lie on the axes and make b zero.
bool GetConjugateEllipseAxes(const TFPoint& center, const TFPoint& p, const TFPoint& q,
                             TFPoint& axis1, TFPoint& axis2) {
    const TFPoint v1 = SubFPoint(p, center), v2 = SubFPoint(q, center);
    // (b, a) is the midpoint between v2 and v1 turned a quarter clockwise.
    const double a = (v2.Y - v1.X) / 2;
    const double b = (v2.X + v1.Y) / 2;
    if (IsZero(b)) return false;
    const double g = std::atan(a / b);
    if (IsZero(std::cos(g))) return false;
    // The distance from the centre to that midpoint, carrying the sign of b.
    const double r = b / std::cos(g);
    if (IsZero(v2.X - b)) return false;
    // The line through v2 and the midpoint is cut at distance r on both sides; y1 and y2 are the
    // heights of the cuts. The first cut gives the direction of axis1.
    const double h = std::atan((a - v2.Y) / (v2.X - b));
    const double x1 = b + r * std::cos(h);
    const double y1 = a - r * std::sin(h);
    const double y2 = a + r * std::sin(h);
    if (IsZero(x1)) return false;
    const double t = RadiansToDegrees(std::atan(y1 / x1));
    if (IsZero(std::sin(h))) return false;
    // The distances from v2 to the two cuts are the half axis lengths, possibly negative.
    const double l1 = (y2 - v2.Y) / std::sin(h);
    const double l2 = (v2.Y - y1) / std::sin(h);
    axis1 = AddFPoint(center, RotateFPointDeg({l1, 0, 0}, t));
    axis2 = AddFPoint(center, RotateFPointDeg({0, l2, 0}, t));
    return true;
}

double HeronArea(double a, double b, double c) {
    const double s = (a + b + c) / 2;
    // Rounding can make the product of a flat triangle slightly negative; SafeSqrt turns that into
    // 0. Sides 3, 4, 5 give sqrt(6 * 3 * 2 * 1) = 6.
    return SafeSqrt(s * (s - a) * (s - b) * (s - c));
}

double TriangleArea(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3) {
    return HeronArea(DistanceFPoint2D(p1, p2), DistanceFPoint2D(p2, p3), DistanceFPoint2D(p3, p1));
}

namespace {

template <typename Points>
double PolygonArea(const Points& points, int lastIndex) {
    const int64_t count = static_cast<int64_t>(points.size());
    // lastIndex is inclusive and cut to the last point; a negative one takes all points.
    const int64_t n = lastIndex < 0 ? count - 1 : std::min<int64_t>(lastIndex, count - 1);
    if (n < 2) return 0;
    // Starting from the last point closes the outline without repeating the first one.
    TFPoint prev = points[size_t(n)];
    double sum = 0;
    for (int64_t i = 0; i <= n; ++i) {
        const TFPoint cur = points[size_t(i)];
        // The terms add up to twice the signed area. The unit square sums to 2, and dropping the
        // sign makes the winding irrelevant.
        sum += (cur.X + prev.X) * (cur.Y - prev.Y);
        prev = cur;
    }
    return std::fabs(sum) / 2;
}

template <typename Points>
double PolylineLength(const Points& points, bool closed, int count) {
    const int64_t size = static_cast<int64_t>(points.size());
    // Here count is a number of points, not an index; a negative one takes them all.
    const int64_t n = count < 0 ? size : std::min<int64_t>(count, size);
    double len = 0;
    for (int64_t i = 0; i + 1 < n; ++i)
        len += DistanceFPointAbove(points[size_t(i)], points[size_t(i + 1)], kDefaultEps);
    // With two points the closing side would count the same segment twice.
    if (closed && n > 2) len += DistanceFPointAbove(points[size_t(n - 1)], points[0], kDefaultEps);
    return len;
}

}  // namespace

double GetPolygonArea(std::span<const TFPoint> points, int lastIndex) {
    return PolygonArea(SpanPoints{points}, lastIndex);
}

double GetPolygonArea(const IkwArrayFPoint& points, int lastIndex) {
    return PolygonArea(InterfacePoints{points}, lastIndex);
}

double GetArcSegmentArea(const TkwArcR& arc) {
    // An end of 360 survives this step, so a full circle from 0 keeps its whole sweep.
    const TkwArcR a = NormalizeArcRAngles(arc);
    double s = a.AngleS, e = a.AngleE;
    if (s > e) e += 360;
    const double w = std::fabs(e - s);
    const double sector = (std::numbers::pi / 180) * w * arc.Radius * arc.Radius / 2;
    const double t = TriangleArea(arc.Center, GetPolarPoint(arc.Center, true, arc.Radius, s),
                                  GetPolarPoint(arc.Center, true, arc.Radius, e));
    // Up to a half turn the triangle is cut from the sector, beyond that it is added. With radius
    // 1, a sweep of 90 gives 0.785 - 0.5 = 0.285 and one of 270 gives 2.356 + 0.5 = 2.856.
    return w > 180 ? sector + t : sector - t;
}

double GetPolylineLength(std::span<const TFPoint> points, bool closed, int count) {
    return PolylineLength(SpanPoints{points}, closed, count);
}

double GetPolylineLength(const IkwArrayFPoint& points, bool closed, int count) {
    return PolylineLength(InterfacePoints{points}, closed, count);
}

}  // namespace ravlin
