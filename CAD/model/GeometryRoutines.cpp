/*
 * A set of free functions for boxes, angles, bulged arcs and ellipses, mostly independent of each
 * other. ArcDrawParams is the largest: it maps a curve through the record's matrix, has
 * ExtractInsertScaleAndAngle fill in the scales, and uses the sign of the X scale to order the
 * ends. Functions that meet a bad box leave their target unchanged or answer -1.
 */
#include "CAD/model/GeometryRoutines.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "CAD/base/Arcs.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Circles.h"

namespace ravlin {

namespace {

constexpr double kPointTolerance = 1e-6;

// Brings atan2's result into 0 <= a < 2 pi: dy -1 with dx 0 gives -pi/2 and then 3 pi/2. A tiny
// negative angle plus 2 pi can round to 2 pi itself, which the last test turns into 0.
double PositiveAngle(double dy, double dx) {
    double a = std::atan2(dy, dx);
    if (a < 0) a += 2 * std::numbers::pi;
    return a >= 2 * std::numbers::pi ? 0 : a;
}

}  // namespace

void EnumBoxCorners(const TFRect& box, bool all, const std::function<void(const TFPoint&)>& proc) {
    if (IsBadFRect(box)) return;
    proc({box.Left, box.Top, box.Z1});
    proc({box.Right, box.Bottom, box.Z2});
    if (!all) return;
    for (const TFPoint& p :
         {TFPoint{box.Left, box.Top, box.Z2}, TFPoint{box.Left, box.Bottom, box.Z1},
          TFPoint{box.Left, box.Bottom, box.Z2}, TFPoint{box.Right, box.Top, box.Z1},
          TFPoint{box.Right, box.Top, box.Z2}, TFPoint{box.Right, box.Bottom, box.Z1}})
        proc(p);
}

// The tolerance applies to each axis, not to the distance: points 0.9e-6 apart on all three axes
// still count as equal.
bool PointsDiffer(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) > kPointTolerance || std::fabs(a.Y - b.Y) > kPointTolerance ||
           std::fabs(a.Z - b.Z) > kPointTolerance;
}

bool IsNonZeroPoint(const TFPoint& p) {
    return p.X != 0 || p.Y != 0 || p.Z != 0;
}

double ClampToSingle(double x) {
    constexpr double largest = std::numeric_limits<float>::max();
    // Infinity and NaN both fail this test and leave as the largest value with their sign.
    if (std::fabs(x) <= largest) return x;
    return std::signbit(x) ? -largest : largest;
}

double ArcCosine(double x) {
    // Taking the absolute value keeps the root real: for x = 1 + 1e-12 the result is about 1.4e-6
    // instead of NaN.
    return std::atan2(std::sqrt(std::fabs(1 - x * x)), x);
}

TFRect UnitRect() {
    return {0, 1, 0, 1, 0, 0};
}

double ReadableAngle(int32_t count, double angle) {
    if (count <= 0) return 0;
    // Exactly 90 stays as it is, 120 becomes 300, 200 becomes 20 and 270 becomes 90. Angles
    // outside 0..360 are not brought into range first.
    if (angle > 90 && angle < 180) return angle + 180;
    if (angle >= 180 && angle <= 270) return angle - 180;
    return angle;
}

void OffsetBox(TFRect& box, double dx, double dy, double dz) {
    box.Left += dx;
    box.Right += dx;
    box.Top += dy;
    box.Bottom += dy;
    box.Z1 += dz;
    box.Z2 += dz;
}

TFPoint AddOrSubtractPoints(const TFPoint& a, const TFPoint& b, bool add) {
    return add ? TFPoint{a.X + b.X, a.Y + b.Y, a.Z + b.Z}
               : TFPoint{a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

void ExtractInsertScaleAndAngle(TkwCADIterate& params) {
    // Scales already set are kept, so a record whose matrix changes must have both put back to 0
    // before this is called again.
    if (params.XScale != 0 || params.YScale != 0) return;
    const TFPoint& x = params.Matrix.EX;
    const TFPoint& y = params.Matrix.EY;
    double sx = std::sqrt(x.X * x.X + x.Y * x.Y + x.Z * x.Z);
    // An exact 0 lets callers recognise a collapsed X axis with a plain comparison.
    if (sx < 1e-10) sx = 0;
    const double sy = std::sqrt(y.X * y.X + y.Y * y.Y + y.Z * y.Z);
    // True when the turn from the X axis to the Y axis runs clockwise, that is, when the matrix
    // mirrors. Axes (-2, 0) and (0, 3) compare 0 with -6, so XScale is -2, YScale 3 and the angle
    // 180.
    if (x.Y * y.X > x.X * y.Y) sx = -sx;
    params.XScale = static_cast<float>(sx);
    params.YScale = static_cast<float>(sy);
    params.Angle = static_cast<float>(std::atan2(x.Y, x.X) * 180 / std::numbers::pi);
}

void UnionRectWithBox(TFRect& rect, const TFRect& box) {
    if (IsBadFRect(box)) return;
    ExpandFRect(rect, box.TopLeft());
    ExpandFRect(rect, box.BottomRight());
}

// Only X and Y are put in order; Z1 and Z2 stay as they are.
void NormalizeRect(TFRect& rect) {
    if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
    if (rect.Bottom > rect.Top) std::swap(rect.Bottom, rect.Top);
}

int32_t BoxRelation(const TFRect& box, const TFRect& clip, const TFMatrix& matrix) {
    if (IsBadFRect(box) || IsBadFRect(clip)) return -1;
    TFRect mapped;
    mapped.SetTopLeft(TransformFPoint(box.TopLeft(), matrix));
    mapped.SetBottomRight(TransformFPoint(box.BottomRight(), matrix));
    // A mirroring matrix swaps the sides: an X scale of -1 takes 2..5 to -2..-5, which has to be
    // reordered before the comparison.
    NormalizeRect(mapped);
    return GetFRectsRelation(clip, mapped);
}

TFPoint OCSToWorld(const TFPoint& p, const TFPoint& extrusion) {
    TFPoint w = p;
    OCSPointToWorld(w, extrusion);
    return w;
}

void SetArcFromBulge(TkwDXFArc& arc, const TFPoint& p1, const TFPoint& p2, double bulge) {
    arc.SetArc(GetBulgeArc(p1, p2, true, bulge));
}

TFRect CreateBulgeArcPoints(const TFPoint& p1, const TFPoint& p2, TFPointList& list, int32_t parts,
                            double bulge) {
    TkwGeneratorShapeEdge generator;
    // A negative number would turn into a huge unsigned one, so it is raised to 0 first.
    generator.SetNumberCirclePart(uint32_t(std::max(parts, 0)));
    // The list may already hold points; the box covers only those added from here on.
    const int32_t first = list.Count();
    generator.SetBaseList(&list);
    generator.CreateBulgesArc(p1, p2, bulge);
    TFRect box = EmptyFRect();
    for (int32_t i = first; i < list.Count(); ++i) ExpandFRect(box, list[i]);
    return box;
}

// The end point comes before the start point in the parameters. Either may be null by itself,
// which leaves that side at 0 or 360 degrees.
TkwOwned<TkwDXFEllipse> CreateEllipseFromPoints(const TFPoint& c, const TFPoint& a,
                                                const TFPoint& b, const TFPoint* end,
                                                const TFPoint* start) {
    TFPoint major;
    double ratio = 0;
    if (!GetEllipseAxesFromPoints(c, a, b, major, ratio)) return nullptr;
    TkwOwned<TkwDXFEllipse> ellipse = MakeEntity<TkwDXFEllipse>();
    ellipse->SetPoint(c);
    ellipse->SetRadPt(major);
    ellipse->SetRatio(ratio);
    ellipse->SetStartAngle(start ? GetEllipseParamAngle(c, major, *start, true, ratio) : 0);
    ellipse->SetEndAngle(end ? GetEllipseParamAngle(c, major, *end, true, ratio) : 360);
    return ellipse;
}

bool IsDXFEntityObject(const TkwObject* object) {
    return dynamic_cast<const TkwDXFEntity*>(object) != nullptr;
}

// Returns early with Valid false whenever the curve does not suit the primitive, though Box, Start
// and End may be filled by then. It can also write the scales and angle into params.
TkwArcDrawParams ArcDrawParams(const TkwDXFArc& arc, TkwCADIterate& params) {
    TkwArcDrawParams r;
    const TFPoint n = arc.Extrusion();
    if (n.X != 0 || n.Y != 0 || n.Z != 1) return r;
    const TFMatrix& m = params.Matrix;
    const TFPoint c = arc.Point();
    TFPoint axisA{arc.Radius(), 0, 0}, axisB{0, arc.Radius(), 0};
    if (auto* ellipse = dynamic_cast<const TkwDXFEllipse*>(&arc)) {
        axisA = ellipse->RadPt();
        if (axisA.X != 0 && axisA.Y != 0) return r;
        // With one coordinate of axisA at zero, swapping the two gives a perpendicular axis: (0,
        // 4) with ratio 0.5 gives (2, 0). Its sign does not matter, as both directions are added
        // to the box.
        axisB = {axisA.Y * ellipse->Ratio(), axisA.X * ellipse->Ratio(), 0};
    }
    r.Box = EmptyFRect();
    for (const TFPoint& d : {axisA, axisB}) {
        // The four axis ends span the whole curve, not just the drawn arc. A circle about (10, 5)
        // of radius 2 under the identity matrix gives 8..12 by 3..7, from which the radii are
        // taken below.
        ExpandFRect(r.Box, TransformFPoint(AddOrSubtractPoints(c, d, true), m));
        ExpandFRect(r.Box, TransformFPoint(AddOrSubtractPoints(c, d, false), m));
    }
    const TFPointList& points = arc.PolyPoints();
    if (points.Count() == 0) return r;
    r.Start = TransformFPoint(points[0], m);
    r.End = TransformFPoint(points[points.Count() - 1], m);
    ExtractInsertScaleAndAngle(params);
    if (params.XScale == 0) return r;
    // The extrusion is +Z by now, so the ends swap just for a negative X scale, where mirroring
    // reverses the direction of travel.
    if ((n.Z < 0) != (params.XScale < 0)) std::swap(r.Start, r.End);
    r.Center = TransformFPoint(c, m);
    r.RadiusX = (r.Box.Right - r.Box.Left) / 2;
    r.RadiusY = (r.Box.Top - r.Box.Bottom) / 2;
    // The angles are measured from the mapped points, after the swap, so they already include the
    // matrix's rotation and mirroring.
    r.StartAngle = PositiveAngle(r.Start.Y - r.Center.Y, r.Start.X - r.Center.X);
    r.EndAngle = PositiveAngle(r.End.Y - r.Center.Y, r.End.X - r.Center.X);
    r.Valid = true;
    return r;
}

}  // namespace ravlin
