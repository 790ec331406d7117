// The graphical primitives of CGM as entities, in VDC units as read.
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

#include "CAD/base/Arcs.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/import/cgm/CgmElements.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

namespace {

// Gives the direction in degrees from -180 to 180, counter-clockwise from the X axis: (0, -1)
// gives -90. A zero vector gives 0 instead of failing.
double Degrees(const TFPoint& AVector) {
    return std::atan2(AVector.Y, AVector.X) * 180 / std::numbers::pi;
}

// A negative radius gives the point on the opposite side of the centre; DoPolymarker uses this for
// the far end of its strokes.
TFPoint OnCircle(const TFPoint& ACentre, double ARadius, double ADegrees) {
    const double a = ADegrees * std::numbers::pi / 180;
    return {ACentre.X + ARadius * std::cos(a), ACentre.Y + ARadius * std::sin(a), 0};
}

// Whether the direction lies on the counter-clockwise arc from one direction to another.
bool OnArc(double AStart, double AEnd, double AAngle) {
    // The remainder keeps the sign of its operand, so 360 is added and a second remainder taken to
    // land between 0 and 360. An arc from 350 to 20 spans 30 and the direction 5 lies 15 along it,
    // so the arc holds it although it crosses zero.
    const auto norm = [](double a) { return std::fmod(std::fmod(a, 360) + 360, 360); };
    return norm(AAngle - AStart) <= norm(AEnd - AStart);
}

// The polyline takes ownership of the new vertex, so callers have nothing to release.
void AddVertex(TkwDXFLWPolyline* APoly, const TFPoint& APoint) {
    auto vertex = MakeEntity<TkwDXFVertex>();
    vertex->SetPoint(APoint);
    AddOwnedEntity(APoly, std::move(vertex));
}

// Works in the plane: Z of the result is 0 whatever the operands hold, and the same goes for Plus.
TFPoint Minus(const TFPoint& A, const TFPoint& B) {
    return {A.X - B.X, A.Y - B.Y, 0};
}

TFPoint Plus(const TFPoint& A, const TFPoint& B) {
    return {A.X + B.X, A.Y + B.Y, 0};
}

}  // namespace

void TkwCGMLoader::DoPolyline() {
    ReadPolyline(false);
}

void TkwCGMLoader::DoPolygon() {
    ReadPolyline(true);
}

void TkwCGMLoader::ReadPolyline(bool AClosed) {
    auto* poly = Make<TkwDXFLWPolyline>();
    // What was read before an error is drawn; the error still ends the load.
    std::exception_ptr error;
    try {
        while (!FReader->IsTagEOF()) AddVertex(poly, FReader->ReadP());
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    // An element without points makes no entity. The empty polyline is already kept by the
    // converter, so it has to be dropped, and GetVertex(0) below needs at least one vertex.
    if (poly->VertexCount() == 0) {
        FConverter.DropObject(poly);
    } else {
        poly->SetClosed(AClosed);
        // The kind comes first: inside a figure a closed kind ends the region before it, and only
        // then may this outline's own ends be recorded. Emit comes last, as it picks the
        // attributes by the kind and then resets it to none.
        SetKind(AClosed ? cgmPolygone : cgmPolyline);
        RecordRegion(poly->GetVertex(0)->Point(),
                     poly->GetVertex(poly->VertexCount() - 1)->Point());
        Emit(poly);
    }
    // Raised again only after Emit, so the points read so far are in the drawing when the error
    // reaches the caller.
    if (error) std::rethrow_exception(error);
}

void TkwCGMLoader::DoDisjointPolyline() {
    std::vector<TkwDXFEntity*> lines;
    std::exception_ptr error;
    try {
        while (!FReader->IsTagEOF()) {
            auto* line = Make<TkwDXFLine>();
            lines.push_back(line);
            line->SetPoint(FReader->ReadP());
            line->SetPoint1(FReader->ReadP());
        }
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    // The kind is set directly and RecordRegion is not called, so the separate lines take line
    // attributes without giving the open figure a new first or last point.
    FTypeEntity = cgmPolyline;
    Emit(lines);
    if (error) std::rethrow_exception(error);
}

void TkwCGMLoader::DoPolymarker() {
    const TkwMarkerPropery& marker = FReader->Context().Marker();
    double s = marker.Width * 0.5;
    if (marker.SpecMode() == wsmScaled) {
        const TFRect& e = FReader->Precision().VDCExtents();
        const double side = std::max(std::abs(e.Right - e.Left), std::abs(e.Bottom - e.Top));
        // An extent without size would divide by zero, so the size then stays as it is.
        if (side != 0) s /= side;
    }
    // Each angle is one stroke through the marker's point: type 2 draws two at right angles, type
    // 3 three that are 60 degrees apart, type 5 two diagonals. Types 1 and 4 get a circle instead.
    // For other types the points are still read but nothing is made.
    std::vector<double> angles;
    switch (marker.EType) {
        case 2:
            angles = {0, 90};
            break;
        case 3:
            angles = {30, -30, 90};
            break;
        case 5:
            angles = {45, 135};
            break;
        default:
            break;
    }
    std::vector<TkwDXFEntity*> made;
    std::exception_ptr error;
    try {
        while (!FReader->IsTagEOF()) {
            const TFPoint p = FReader->ReadP();
            if (marker.EType == 1 || marker.EType == 4) {
                auto* circle = Make<TkwDXFCircle>();
                circle->SetPoint(p);
                circle->SetRadius(s);
                made.push_back(circle);
            }
            for (double a : angles) {
                auto* line = Make<TkwDXFLine>();
                // The stroke runs through the point to both sides: with p (10, 10), s 2 and angle
                // 0 it goes from (12, 10) to (8, 10).
                line->SetPoint(OnCircle(p, s, a));
                line->SetPoint1(OnCircle(p, -s, a));
                made.push_back(line);
            }
        }
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    FTypeEntity = cgmMarker;
    Emit(made);
    if (error) std::rethrow_exception(error);
}

void TkwCGMLoader::DoRectangle() {
    // Both corners are read before anything is made, so a failed read leaves no half-built entity
    // behind.
    const TFPoint a = FReader->ReadP();
    const TFPoint b = FReader->ReadP();
    auto* poly = Make<TkwDXFLWPolyline>();
    // Starts at the second corner and goes round by way of the first: a (0, 0) and b (4, 2) give
    // (4, 2), (0, 2), (0, 0), (4, 0). RecordRegion below takes the first and last of these, so the
    // two must change together.
    for (const TFPoint& p :
         {TFPoint{b.X, b.Y, 0}, TFPoint{a.X, b.Y, 0}, TFPoint{a.X, a.Y, 0}, TFPoint{b.X, a.Y, 0}})
        AddVertex(poly, p);
    poly->SetClosed(true);
    SetKind(cgmRectangle);
    RecordRegion(b, {b.X, a.Y, 0});
    Emit(poly);
}

void TkwCGMLoader::DoCircle() {
    const TFPoint centre = FReader->ReadP();
    const double radius = FReader->ReadVDC();
    // Written as a negation so that a NaN radius is passed over too, along with zero and negative
    // ones.
    if (!(radius > 0)) return;
    auto* circle = Make<TkwDXFCircle>();
    circle->SetPoint(centre);
    circle->SetRadius(radius);
    SetKind(cgmCircle);
    Emit(circle);
}

void TkwCGMLoader::EmitArc(const TFPoint& ACentre, double ARadius, double AStart, double AEnd,
                           int32_t AClose, TkwCgmTypeEntity AKind) {
    SetKind(AKind);
    RecordRegion(OnCircle(ACentre, ARadius, AStart), OnCircle(ACentre, ARadius, AEnd));
    // Equal directions mean a full turn, not an empty arc: 90 to 90 becomes 90 to 450.
    if (std::abs(AEnd - AStart) < 1e-9) AEnd += 360;
    auto* arc = Make<TkwDXFArc>();
    arc->SetPoint(ACentre);
    arc->SetRadius(ARadius);
    arc->SetStartAngle(AStart);
    arc->SetEndAngle(AEnd);
    std::vector<TkwDXFEntity*> made{arc};
    if (AClose >= 0) {
        // The arc's ends joined straight (chord) or through the centre (pie).
        auto* closing = Make<TkwDXFLWPolyline>();
        AddVertex(closing, OnCircle(ACentre, ARadius, AStart));
        if (AClose == 0) AddVertex(closing, ACentre);
        AddVertex(closing, OnCircle(ACentre, ARadius, AEnd));
        made.push_back(closing);
    }
    // The arc and its closing lines go out in one call, because Emit resets the kind and a second
    // call would find none to choose attributes by.
    Emit(made);
}

void TkwCGMLoader::DoArc3Point() {
    const TFPoint s = FReader->ReadP();
    const TFPoint m = FReader->ReadP();
    const TFPoint e = FReader->ReadP();
    // Both three-point elements end up here; the table index of the running element tells them
    // apart. Only the close form carries a close specification after its points.
    const bool closed = FIndexFunction == CgmElementByCode(4, 14);
    const int32_t close = closed ? FReader->ReadCloseSpec() : -1;
    // The circle through the three points; none for points on one line.
    const double ax = m.X - s.X, ay = m.Y - s.Y, bx = e.X - s.X, by = e.Y - s.Y;
    // Twice the cross product of the vectors from the first point to the other two. It is zero
    // when the points are in line or two of them coincide, and the division below would then fail.
    const double det = 2 * (ax * by - ay * bx);
    if (std::abs(det) < 1e-9) return;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
    // For (1, 0), (0, 1), (-1, 0): det is 4, a2 is 2 and b2 is 4, which gives the centre (0, 0)
    // and the radius 1.
    const TFPoint centre{s.X + (by * a2 - ay * b2) / det, s.Y + (ax * b2 - bx * a2) / det, 0};
    const double radius = std::hypot(s.X - centre.X, s.Y - centre.Y);
    double start = Degrees({s.X - centre.X, s.Y - centre.Y, 0});
    double end = Degrees({e.X - centre.X, e.Y - centre.Y, 0});
    // Arcs run counter-clockwise from start to end, so the ends are swapped when the middle point
    // is not on that way round. From 0 to 180 with the middle at -90 becomes 180 to 0.
    if (!OnArc(start, end, Degrees({m.X - centre.X, m.Y - centre.Y, 0}))) std::swap(start, end);
    EmitArc(centre, radius, start, end, close, closed ? cgmArc3PointClose : cgmArc3Point);
}

void TkwCGMLoader::DoArc3PointClose() {
    DoArc3Point();
}

void TkwCGMLoader::DoArcCentre() {
    const TFPoint centre = FReader->ReadP();
    // The next two are direction vectors, not points on the arc, so the centre is not subtracted
    // and their length has no effect: (1, 0) and (0, 5) give 0 to 90 degrees around any centre.
    const TFPoint from = FReader->ReadP();
    const TFPoint to = FReader->ReadP();
    const double radius = FReader->ReadVDC();
    const bool closed = FIndexFunction == CgmElementByCode(4, 16);
    const int32_t close = closed ? FReader->ReadCloseSpec() : -1;
    if (!(radius > 0)) return;
    EmitArc(centre, radius, Degrees(from), Degrees(to), close,
            closed ? cgmCircularArcCenterClose : cgmCircularArcCenter);
}

void TkwCGMLoader::DoArcCentreClose() {
    DoArcCentre();
}

// Splits each polygon into open polylines of equal edge visibility. Bit 0 of a point's flag tells
// whether the edge leaving it is visible, bit 1 that this edge closes the polygon. Points A, B, C
// with flags 1, 0, 3 give A-B visible, B-C hidden and C-A visible.
void TkwCGMLoader::DoPolygonSet() {
    std::vector<TkwDXFEntity*> pieces;
    TkwDXFLWPolyline* piece = nullptr;
    TFPoint first;
    std::exception_ptr error;
    try {
        while (!FReader->IsTagEOF()) {
            const TFPoint p = FReader->ReadP();
            const int32_t flag = FReader->ReadVisibility();
            const bool visible = (flag & 1) != 0;
            if (!piece) {
                first = p;
            } else {
                // The point ends the running piece even when the visibility changes, and then also
                // starts the next piece, so the outline has no gap.
                AddVertex(piece, p);
                if (piece->Visibility() == visible) {
                    if ((flag & 2) != 0) {
                        // Closes to the polygon's first point, which may belong to an earlier
                        // piece. Clearing the piece makes the next point start a new polygon.
                        AddVertex(piece, first);
                        piece = nullptr;
                    }
                    continue;
                }
            }
            // A new piece where the visibility of the edges changes.
            piece = Make<TkwDXFLWPolyline>();
            piece->SetVisibility(visible);
            pieces.push_back(piece);
            AddVertex(piece, p);
            if ((flag & 2) != 0) {
                AddVertex(piece, first);
                piece = nullptr;
            }
        }
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    // Collected before Emit, which overwrites the visibility this list is built from.
    std::vector<TkwDXFEntity*> hidden;
    for (TkwDXFEntity* e : pieces)
        if (!e->Visibility()) hidden.push_back(e);
    SetKind(cgmPolygone);
    Emit(pieces);
    // The edge attributes made every piece visible: the file's invisible edges stay hidden.
    for (TkwDXFEntity* e : hidden) e->SetVisibility(false);
    if (error) std::rethrow_exception(error);
}

void TkwCGMLoader::DoPolyBezier() {
    const int64_t continuity = FReader->ReadIX();
    std::vector<TFPoint> points;
    std::exception_ptr error;
    try {
        while (!FReader->IsTagEOF()) {
            // Continuous curves share their ends: each after the first starts at the last point.
            size_t n = 0;
            // Seven points of continuous curves become eight here: the first curve takes four, the
            // second repeats the fourth and reads three more.
            if (continuity == 2 && !points.empty()) {
                points.push_back(points.back());
                n = 1;
            }
            for (; n < 4 && !FReader->IsTagEOF(); ++n) points.push_back(FReader->ReadP());
        }
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    if (!points.empty()) {
        auto* poly = Make<TkwDXFLWPolyline>();
        TFPointList generated;
        TkwGeneratorShapeEdge generator;
        generator.SetNumberSplinePart(static_cast<uint32_t>(FConverter.NumberOfPartsInSpline()));
        generator.SetQualityApproximation(4);
        generator.SetBaseList(&generated);
        // Takes whole groups of four only; points left over from a cut-off curve make no curve.
        for (size_t i = 0; i + 4 <= points.size(); i += 4)
            generator.CreateCubicSpline(points[i], points[i + 1], points[i + 2], points[i + 3]);
        generator.SetBaseList(nullptr);
        for (int32_t i = 0; i < generated.Count(); ++i) AddVertex(poly, generated[i]);
        FTypeEntity = cgmPolyBezier;
        Emit(poly);
    }
    if (error) std::rethrow_exception(error);
}

void TkwCGMLoader::DoEllipse() {
    // One handler serves the full ellipse, the arc and the closed arc. The closed arc counts as an
    // arc as well, so its two directions are read before its close specification.
    const bool arc = FIndexFunction != CgmElementByCode(4, 17);
    const bool closed = FIndexFunction == CgmElementByCode(4, 19);
    const TFPoint c = FReader->ReadP();
    const TFPoint p1 = FReader->ReadP();
    const TFPoint p2 = FReader->ReadP();
    TFPoint from, to;
    if (arc) {
        from = FReader->ReadP();
        to = FReader->ReadP();
    }
    const int32_t close = closed ? FReader->ReadCloseSpec() : -1;
    const TkwCgmTypeEntity kind =
        closed ? cgmEllipticalArcClose : (arc ? cgmEllipticalArc : cgmEllipse);
    const TFPoint d1 = Minus(p1, c), d2 = Minus(p2, c);
    // Diameters at right angles are already the axes and need no conversion. Rounding can leave
    // the remainder just above 0 or just below 90, so the next line tests both ends.
    const double between = std::fmod(std::abs(Degrees(d2) - Degrees(d1)), 90);
    const bool axes = between < 1e-9 || 90 - between < 1e-9;
    TFPoint a1 = p1, a2 = p2;
    const bool found = axes || GetConjugateEllipseAxes(c, p1, p2, a1, a2);
    // The arc's limits are read as directions from the centre; adding the centre turns them into
    // the points the routines below take.
    const TFPoint start = Plus(c, from), end = Plus(c, to);
    TkwOwned<TkwDXFEllipse> made;
    if (found)
        made = CreateEllipseFromPoints(c, a1, a2, arc ? &end : nullptr, arc ? &start : nullptr);
    if (made) {
        // Conjugate diameters turning clockwise run the arc the other way.
        if (arc && -d1.Y * d2.X + d1.X * d2.Y <= 0) {
            const double s = made->StartAngle();
            made->SetStartAngle(made->EndAngle());
            made->SetEndAngle(s);
        }
    } else {
        // The longer semi-diameter as the major axis; a zero one takes the other's length.
        double l1 = std::hypot(d1.X, d1.Y), l2 = std::hypot(d2.X, d2.Y);
        // With both semi-diameters zero there is nothing to draw; leaving before SetKind keeps the
        // open figure untouched.
        if (l1 == 0 && l2 == 0) return;
        if (l1 == 0) l1 = l2;
        if (l2 == 0) l2 = l1;
        made = MakeEntity<TkwDXFEllipse>();
        made->SetPoint(c);
        const TFPoint major = l1 >= l2 ? d1 : d2;
        // The chosen vector is zero only when the first semi-diameter is; the axis is then laid
        // along X with the borrowed length. Lengths 0 and 5 give a circle of radius 5, ratio 1.
        made->SetRadPt(std::hypot(major.X, major.Y) > 0 ? major : TFPoint{l1, 0, 0});
        made->SetRatio(std::min(l1, l2) / std::max(l1, l2));
        made->SetStartAngle(0);
        made->SetEndAngle(360);
        if (arc) {
            const double a = GetEllipseParamAngle(c, made->RadPt(), start, true, made->Ratio());
            const double b = GetEllipseParamAngle(c, made->RadPt(), end, true, made->Ratio());
            const bool fromLarger = Degrees(from) >= Degrees(to);
            made->SetStartAngle(fromLarger ? a : b);
            made->SetEndAngle(fromLarger ? b : a);
        }
    }
    SetKind(kind);
    auto* ellipse = static_cast<TkwDXFEllipse*>(FConverter.Keep(std::move(made)));
    // Loaded here rather than left to Emit, because the outline points are needed just below.
    FConverter.Loads(ellipse);
    std::vector<TkwDXFEntity*> entities{ellipse};
    const TFPointList& outline = ellipse->PolyPoints();
    if (close >= 0 && outline.Count() > 0) {
        auto* closing = Make<TkwDXFLWPolyline>();
        // The closing lines use the ends of the generated outline, not the directions read, so
        // they meet the drawn curve even where the angles were swapped.
        AddVertex(closing, outline[0]);
        if (close == 0) AddVertex(closing, c);
        AddVertex(closing, outline[outline.Count() - 1]);
        entities.push_back(closing);
    }
    if (outline.Count() > 0) RecordRegion(outline[0], outline[outline.Count() - 1]);
    Emit(entities);
}

}  // namespace ravlin
