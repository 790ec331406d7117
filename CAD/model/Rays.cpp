/*
 * Cuts an unbounded line to a finite segment for a view. ClipToView takes both ends from the
 * virtual ViewEnds, and FarPoint finds an end by measuring in device space but answers in drawing
 * space. FStartPoint stays the anchor throughout, since the xline overwrites the inherited Point()
 * with a far end.
 */
#include "CAD/model/Rays.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFRay, TkwDXFLine, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFXline, TkwDXFRay, {})

TFRect TkwDXFRay::Box() const {
    const TFPoint& p = FStartPoint;
    return {p.X, p.Y, p.Z, p.X, p.Y, p.Z};
}

void TkwDXFRay::SetStartPoint(const TFPoint& value) {
    FStartPoint = value;
    SetPoint(value);
    FPoint1 = value;
}

void TkwDXFRay::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFLine::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFRay*>(source)) {
        // Going through SetStartPoint collapses both drawn ends onto the start, so ClipToView has
        // to run again after an assignment.
        SetStartPoint(s->FStartPoint);
        FDirection = s->FDirection;
    }
}

TFPoint TkwDXFRay::FarPoint(const TFPoint& direction, const TRect& rect,
                            const TFMatrix& matrix) const {
    const TFPoint s = TransformFPoint(FStartPoint, matrix);
    // Subtracting two transformed points cancels the matrix's translation and leaves the device
    // step for one unit of t.
    const TFPoint d = SubFPoint(TransformFPoint(AddFPoint(FStartPoint, direction), matrix), s);
    const double minX = std::min<double>(rect.Left, s.X), maxX = std::max<double>(rect.Right, s.X);
    const double minY = std::min<double>(rect.Top, s.Y), maxY = std::max<double>(rect.Bottom, s.Y);
    const double w = maxX - minX, h = maxY - minY;
    // Travel one full width in X, which reaches or passes the edge from any start inside. With X
    // from 0 to 100, s.X = 20 and d.X = 2, t is 50 and f.X is 120; the X cut scales t by 1 -
    // 20/100 to 40, which lands on 100. A zero direction gives the start point whatever t is.
    double t = w;
    if (d.X != 0)
        t = w / std::fabs(d.X);
    else if (d.Y != 0)
        t = h / std::fabs(d.Y);
    else if (d.Z != 0)
        t = w / std::fabs(d.Z);
    auto at = [&](double k) {
        return TransformFPoint(AddFPoint(FStartPoint, MultiplyFPoint(direction, k)), matrix);
    };
    TFPoint f = at(t);
    // Pull the far point back onto the rectangle, first across X, then across Y.
    if (w > 0 && f.X > maxX)
        t *= 1 - (f.X - maxX) / w;
    else if (w > 0 && f.X < minX)
        t *= 1 - (minX - f.X) / w;
    f = at(t);
    // Y travel is not tied to h, so the excess is divided by the distance covered from s.Y.
    if (f.Y > maxY && f.Y != s.Y)
        t *= 1 - (f.Y - maxY) / (f.Y - s.Y);
    else if (f.Y < minY && f.Y != s.Y)
        t *= 1 - (minY - f.Y) / (s.Y - f.Y);
    return AddFPoint(FStartPoint, MultiplyFPoint(direction, t));
}

void TkwDXFRay::ClipToView(const TFPoint& direction, const TRect& rect, const TFMatrix& matrix) {
    FPoint1 = ViewEnds(direction, rect, matrix)[1];
}

void TkwDXFXline::ClipToView(const TFPoint& direction, const TRect& rect, const TFMatrix& matrix) {
    const std::array<TFPoint, 2> ends = ViewEnds(direction, rect, matrix);
    FPoint1 = ends[1];
    SetPoint(ends[0]);
}

std::array<TFPoint, 2> TkwDXFRay::ViewEnds(const TFPoint& direction, const TRect& rect,
                                           const TFMatrix& matrix) const {
    return {Point(), FarPoint(direction, rect, matrix)};
}

std::array<TFPoint, 2> TkwDXFXline::ViewEnds(const TFPoint& direction, const TRect& rect,
                                             const TFMatrix& matrix) const {
    return {FarPoint(NegateFPoint(direction), rect, matrix), FarPoint(direction, rect, matrix)};
}

}  // namespace ravlin
