// The drawing instructions: pen moves and lines, circles and arcs, rectangles, polygon mode
// with its buffer, Bezier curves and encoded polylines.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/import/hpgl/HpglValues.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

namespace {

// Turns the drawing instructions of a plot into entities. A handler reads its parameters, converts
// points from plot to drawing units with PlotToDrawing and passes what it made to AddEntity. The
// pen position FPenPos is the shared state: it stays in plot units and is where the next
// instruction starts. In polygon mode the entities gather in FPolyBuffer, where a null marks the
// border between two sub-polygons. DoPM opens and closes that buffer, and DoFP and DoEP read it
// without emptying it, so one polygon can be both filled and outlined.
double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// The computed points of a curve, none for anything else.
const TFPointList* CurvePoints(const TkwDXFEntity* entity) {
    auto* curve = dynamic_cast<const TkwCADBasePolyline*>(entity);
    if (!curve || curve->EntType() == ceImageEnt) return nullptr;
    return &curve->PolyPoints();
}

}  // namespace

// The caller has to see the polyline through: it goes to AddEntity when finished, or to DropObject
// when it got too few vertices.
TkwDXFEntity* TkwHPGLReader::NewPolyline(bool Closed) {
    auto* polyline = FDXFConverter->MakeObject<TkwDXFLWPolyline>();
    polyline->SetClosed(Closed);
    return polyline;
}

// P is already in drawing units. Its Z can serve as a mark: DoPE sets it to 1 for a point reached
// with the pen up in polygon mode, and DoEP leaves such points out.
void TkwHPGLReader::AddVertex(TkwDXFEntity* Polyline, const TFPoint& P) {
    auto vertex = MakeEntity<TkwDXFVertex>();
    vertex->SetPoint(P);
    AddOwnedEntity(Polyline, std::move(vertex));
}

void TkwHPGLReader::ClearPolyBuffer() {
    // The member is emptied before any object is dropped, so it never holds a pointer to an object
    // already gone. The nulls are only marks and own nothing.
    std::vector<TkwDXFEntity*> buffer = std::move(FPolyBuffer);
    FPolyBuffer.clear();
    for (TkwDXFEntity* e : buffer)
        if (e) FDXFConverter->DropObject(e);
}

// ---------------------------------------------------------------------------------------------
// Lines

void TkwHPGLReader::DoLine(bool PenDown, bool Relative) {
    // Both modes are stored even when no parameters follow, because later instructions depend on
    // them: DoBezier, for one, reads FRelative.
    FPenDown = PenDown;
    FRelative = Relative;
    ReadParameters(FScaling);
    // An odd last parameter has no partner and is ignored: five parameters make two pairs.
    const size_t pairs = ParamCount() / 2;
    if (ParamCount() > 0) {
        // Outside polygon mode a raised pen draws nothing. PlotToDrawing is called only for its
        // last argument, which takes the new pen position, so relative pairs add up one after
        // another.
        if (!FPenDown && !FPolyMode) {
            for (size_t i = 0; i < pairs; ++i)
                PlotToDrawing(FRelative, GetParamPoint(2 * i), FPenPos);
        } else {
            TkwDXFEntity* polyline = NewPolyline(false);
            // After a sub-polygon mark the figure starts at its first point, not at the pen.
            const bool fromPen = !(FPolyMode && !FPolyBuffer.empty() && !FPolyBuffer.back());
            if (fromPen) AddVertex(polyline, PlotToDrawing(false, FPenPos, FPenPos));
            for (size_t i = 0; i < pairs; ++i) {
                // When the figure doesn't start at the pen, its first pair is taken as absolute
                // even in relative mode, and the later pairs count from it.
                const bool relative = FRelative && (fromPen || i > 0);
                AddVertex(polyline, PlotToDrawing(relative, GetParamPoint(2 * i), FPenPos));
            }
            AddEntity(polyline);
        }
    }
    FTextPos.Point = FTextPos.PenPos = FPenPos;
}

// ---------------------------------------------------------------------------------------------
// Circles and arcs

void TkwHPGLReader::DoCI() {
    ReadParameters(FScaling);
    if (ParamCount() < 1) return;
    // The scratch point takes the position PlotToDrawing would store, so the pen stays at the
    // centre of the circle.
    TFPoint scratch;
    TFPoint centre = PlotToDrawing(false, FPenPos, scratch);
    centre.Z = 0;
    auto* circle = FDXFConverter->MakeObject<TkwDXFCircle>();
    circle->SetPoint(centre);
    const double radius = Param(0) * 0.025;
    // A radius of practically nothing is not set, and the circle keeps the one it was made with. A
    // parameter of 400 gives 400 * 0.025 = 10.
    if (radius > 1e-9) circle->SetRadius(radius);
    AddEntity(circle);
    FPenDown = false;
}

void TkwHPGLReader::DoArc(bool Relative) {
    ReadParameters(FScaling);
    if (ParamCount() < 3) return;
    double sweep = Param(2);
    // The angle was read together with the coordinates and took on the X scale. Dividing takes it
    // out again: with FScale.X = 2, a sweep of 90 read as 180 becomes 90.
    if (FScaling && FScale.X != 0) sweep /= std::fabs(FScale.X);
    ArcFromCenter(Relative, GetParamPoint(0), sweep);
}

// Draws an arc that starts at the pen and turns about C by Sweep degrees, counter-clockwise when
// positive. C is in plot units, counted from the pen when Relative is set. The radius is not given
// but follows from the distance between pen and centre. A zero or non-finite sweep draws nothing
// and leaves the pen alone.
void TkwHPGLReader::ArcFromCenter(bool Relative, const TFPoint& C, double Sweep) {
    if (Sweep == 0 || !std::isfinite(Sweep)) return;
    TFPoint pen = FPenPos;
    const TFPoint centre = PlotToDrawing(Relative, C, pen);
    // The first call may have changed this copy, so it is set back before the start point is
    // converted. FPenPos itself is untouched until the end.
    pen = FPenPos;
    const TFPoint start = PlotToDrawing(false, FPenPos, pen);
    const double radius = std::hypot(start.X - centre.X, start.Y - centre.Y);
    double startAngle = Degrees(std::atan2(start.Y - centre.Y, start.X - centre.X));
    // One negative scale mirrors the drawing, which reverses the sense of rotation; two negative
    // scales cancel out.
    if (FScaling && FScale.X * FScale.Y < 0) Sweep = -Sweep;
    const bool clockwise = Sweep < 0;
    // The arc entity runs counter-clockwise, so a clockwise sweep is described from its far end:
    // start 90 with sweep -30 becomes an arc from 60 to 90.
    if (clockwise) {
        startAngle += Sweep;
        Sweep = -Sweep;
    }
    auto* arc = FDXFConverter->MakeObject<TkwDXFArc>();
    arc->SetPoint(centre);
    if (radius > 1e-9) arc->SetRadius(radius);
    arc->SetStartAngle(startAngle);
    arc->SetEndAngle(startAngle + Sweep);
    FArcStart = FArcEnd = start;
    AddEntity(arc);
    // After a clockwise sweep the ends are exchanged, so the pen finishes at the arc's start. Both
    // fields were set to the starting point before AddEntity; if nothing replaces them there, the
    // pen comes back to where it was.
    FPenPos = DrawingToPlot(clockwise ? FArcStart : FArcEnd);
}

void TkwHPGLReader::DoAT() {
    ReadParameters(FScaling);
    if (ParamCount() < 4) return;
    // The arc runs from the pen through the first point to the second, all in plot units.
    const TFPoint p0 = FPenPos, mid = GetParamPoint(0), end = GetParamPoint(2);
    // Each chord's perpendicular bisector a*x - b*y = a*M.X - b*M.Y; they meet at the centre.
    struct TBisector {
        double A, B, C;
    };
    auto bisector = [](const TFPoint& p, const TFPoint& q) {
        const double mx = (p.X + q.X) / 2, my = (p.Y + q.Y) / 2;
        const double a = mx - q.X, b = q.Y - my;
        return TBisector{a, b, a * mx - b * my};
    };
    const TBisector l1 = bisector(p0, mid), l2 = bisector(mid, end);
    const double det = l2.A * l1.B - l1.A * l2.B;
    // Three points on one line have parallel bisectors and no centre; nothing is drawn and the pen
    // stays.
    if (det == 0 || !std::isfinite(det)) return;
    // Cramer's rule on the two bisectors. For (0,0), (1,1), (2,0) both C are -0.5 and det is -0.5,
    // which gives the centre (1,0).
    const TFPoint centre{(l2.C * l1.B - l1.C * l2.B) / det, (l1.A * l2.C - l2.A * l1.C) / det, 0};
    double angle = std::atan2(end.Y - centre.Y, end.X - centre.X) -
                   std::atan2(p0.Y - centre.Y, p0.X - centre.X);
    // The turn P0, I, E tells the way round; the sweep is taken that way, past half a turn
    // when the intermediate point lies there.
    const double cross = (p0.X - mid.X) * (end.Y - mid.Y) - (p0.Y - mid.Y) * (end.X - mid.X);
    const bool clockwise = cross > 0;
    // The difference of two atan2 results lies within one full turn either way, so a single
    // correction is enough to give it the right sign.
    if (clockwise && angle > 0) angle -= 2 * std::numbers::pi;
    if (!clockwise && angle < 0) angle += 2 * std::numbers::pi;
    ArcFromCenter(false, centre, Degrees(angle));
}

// ---------------------------------------------------------------------------------------------
// Rectangles

void TkwHPGLReader::DoRect(bool Relative, bool Fill) {
    ReadParameters(FScaling);
    if (ParamCount() != 2) return;
    const TFPoint pen = FPenPos;
    TFPoint b = GetParamPoint(0);
    // The corner is made absolute here, so all four can be converted as absolute points below.
    // They go round in order from the pen, which itself doesn't move.
    if (Relative) b = {pen.X + b.X, pen.Y + b.Y, 0};
    const TFPoint corners[4] = {pen, {b.X, pen.Y, 0}, b, {pen.X, b.Y, 0}};
    TFPoint scratch;
    if (Fill) {
        auto* polygon = FDXFConverter->MakeObject<TkwCADPolyPolygon>();
        auto boundary = std::make_unique<TF2DPointList>();
        for (const TFPoint& c : corners) {
            const TFPoint p = PlotToDrawing(false, c, scratch);
            boundary->Add({p.X, p.Y});
        }
        polygon->Boundaries().push_back(std::move(boundary));
        AddEntity(polygon);
    } else {
        TkwDXFEntity* polyline = NewPolyline(true);
        for (const TFPoint& c : corners) AddVertex(polyline, PlotToDrawing(false, c, scratch));
        AddEntity(polyline);
    }
}

// ---------------------------------------------------------------------------------------------
// Polygon mode

void TkwHPGLReader::DoPM() {
    ReadParameters(false);
    // Without a parameter the mode is 0. Modes 1 and 2 do nothing unless polygon mode is on.
    const int32_t mode = ParamCount() > 0 ? RoundToInt(Param(0)) : 0;
    ForgetFlat();
    if (mode == 0) {
        FPolyMode = true;
        // The last polygon is kept until a new one begins, so it can still be filled or edged
        // after mode 2.
        ClearPolyBuffer();
        FPenPos0 = FPenPos;
    } else if (mode == 1 && FPolyMode) {
        FPenDown = false;
        // Tells DoPE that its next point is a move to the new sub-polygon, not a line.
        FNextPointUp = true;
        FPolyBuffer.push_back(nullptr);
    } else if (mode == 2 && FPolyMode) {
        CloseLastFigure();
        FPolyMode = false;
        FPenPos = FPenPos0;
    }
}

void TkwHPGLReader::CloseLastFigure() {
    // Only a polygon made of a single entity is closed here; with marks or several entities the
    // buffer stays as it is.
    if (FPolyBuffer.size() != 1 || !FPolyBuffer.front()) return;
    auto* polyline = dynamic_cast<TkwDXFPolyline*>(FPolyBuffer.front());
    // This also catches a failed cast above, since CurvePoints returns null for a null entity.
    const TFPointList* points = CurvePoints(polyline);
    if (!points || points->Count() == 0) return;
    const TFPoint first = points->First(), last = points->Last();
    if (first.Z != 0 || (first.X == last.X && first.Y == last.Y)) return;
    AddVertex(polyline, first);
    FDXFConverter->Loads(polyline);
}

void TkwHPGLReader::DoFP() {
    ReadParameters(false);
    if (FPolyBuffer.empty()) return;
    auto* polygon = FDXFConverter->MakeObject<TkwCADPolyPolygon>();
    TkwBoundaryPolylines& boundaries = polygon->Boundaries();
    for (const TkwDXFEntity* e : FPolyBuffer) {
        // A mark opens a new boundary; entities between two marks run together into one. Unlike in
        // DoEP, points marked as pen-up count here too.
        if (!e) {
            boundaries.push_back(std::make_unique<TF2DPointList>());
            continue;
        }
        const TFPointList* points = CurvePoints(e);
        if (!points || points->Count() == 0) continue;
        if (boundaries.empty()) boundaries.push_back(std::make_unique<TF2DPointList>());
        for (const TFPoint& p : *points) boundaries.back()->Add({p.X, p.Y});
    }
    if (boundaries.size() == 1 && boundaries.front()->Count() == 0)
        FDXFConverter->DropObject(polygon);
    else
        AddEntity(polygon);
}

void TkwHPGLReader::DoEP() {
    ReadParameters(false);
    // The buffer is read whole before the outlines go out: in polygon mode they join it.
    std::vector<TkwDXFEntity*> outlines;
    TkwDXFEntity* outline = nullptr;
    auto flush = [&] {
        if (!outline) return;
        // A single point makes no line, so such an outline is dropped.
        if (outline->Count() > 1)
            outlines.push_back(outline);
        else
            FDXFConverter->DropObject(outline);
        outline = nullptr;
    };
    for (const TkwDXFEntity* e : FPolyBuffer) {
        if (!e) {
            flush();
            continue;
        }
        const TFPointList* points = CurvePoints(e);
        if (!points) continue;
        for (const TFPoint& p : *points) {
            if (p.Z != 0) continue;
            if (!outline) outline = NewPolyline(false);
            AddVertex(outline, p);
        }
    }
    flush();
    for (TkwDXFEntity* e : outlines) AddEntity(e);
}

// ---------------------------------------------------------------------------------------------
// Bezier curves

void TkwHPGLReader::DoBezier(bool Relative) {
    const bool relative = Relative || FRelative;
    ReadParameters(FScaling);
    if (ParamCount() < 3) return;
    // The pen goes in front as point 0, so the indices that are multiples of three are the joints
    // of the curve.
    std::vector<double> values{FPenPos.X, FPenPos.Y};
    values.insert(values.end(), FCommandParameters.begin(), FCommandParameters.end());
    std::vector<TFPoint> points;
    points.reserve(values.size() / 2);
    TFPoint running = FPenPos;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        points.push_back(PlotToDrawing(i > 0 && relative, {values[i], values[i + 1], 0}, running));
        // Every third point ends a segment and moves the pen. The control points between are put
        // back to the segment's start, so in relative mode both controls and the end count from
        // there. From (0,0), an end of 30,10 followed by a control of 10,0 gives (40,10).
        if (i % 6 == 0)
            FPenPos = running;
        else
            running = FPenPos;
    }
    MakeBezierSpline(points);
}

void TkwHPGLReader::MakeBezierSpline(const std::vector<TFPoint>& Points) {
    const size_t n = Points.size();
    // A chain of cubics has 4, 7, 10 and so on points; other counts make no curve.
    if (n < 4 || (n - 4) % 3 != 0) return;
    auto* spline = FDXFConverter->MakeObject<TkwDXFSpline>();
    spline->SetDegree(3);
    for (size_t i = 0; i < n; ++i) {
        spline->AddControl(Points[i]);
        // Inner joints go in twice, so each segment has four control points of its own.
        if (i % 3 == 0 && i != 0 && i != n - 1) spline->AddControl(Points[i]);
    }
    // k equals the number of control points: 7 points give 2 + 6 = 8. The knots are then four of
    // 0, four of 1/8 and four of 1, which is 12, the 8 controls plus the degree plus one. The
    // spans are unequal, but with fourfold knots each segment is a separate Bezier and its shape
    // doesn't depend on them.
    const size_t k = n / 3 + n - 1;
    const double step = 1.0 / double(k);
    double value = 0;
    for (size_t counter = 0; counter < k; counter += 4) {
        for (int32_t j = 0; j < 4; ++j) spline->AddKnot(value);
        value += step;
    }
    for (int32_t j = 0; j < 4; ++j) spline->AddKnot(1);
    AddEntity(spline);
}

// ---------------------------------------------------------------------------------------------
// Encoded polylines

void TkwHPGLReader::DoPE() {
    // Polygon mode is off while decoding, so the filled rectangles are not buffered. handOver
    // restores it just for a run, and both ways out put it back.
    const bool savedPolyMode = FPolyMode;
    FPolyMode = false;
    TFPoint running = FPenPos;
    int32_t base = 191, bits = 6;
    bool rectangles = false, penUp = false, decodeError = false;
    TkwDXFEntity* run = nullptr;
    uint8_t c = 0;

    // A number in base-32 or base-64 digits, the last one from the base up; the lowest bit of
    // the value is its sign. Leaves in c the byte that ended it.
    auto decode = [&](uint8_t first) {
        c = first;
        int64_t total = 0;
        int32_t shift = 0;
        while (c < base) {
            // A byte below 63 is no digit, and too many digits would overflow the total. The value
            // so far is returned and handOver discards the run.
            if (c < 63 || shift > 48) {
                decodeError = true;
                return double(total);
            }
            total += int64_t(c - 63) << shift;
            shift += bits;
            c = NextCommandByte();
        }
        int64_t v = c - base;
        if (shift > 0) v = (v << shift) + total;
        // An odd value is negative. With base 191, byte 195 gives 4 and so 2, while 194 gives 3,
        // then -2, and so -1.
        if (v % 2 != 0) v = 1 - v;
        return double(v / 2);
    };
    auto ends = [&] { return c == 0 || c == ';'; };
    auto addVertex = [&](const TFPoint& q) {
        TFPoint scratch;
        TFPoint p = PlotToDrawing(false, q, scratch);
        p.Z = penUp && savedPolyMode ? 1 : 0;
        AddVertex(run, p);
        FPenPos = q;
    };
    auto handOver = [&] {
        if (!run) return;
        FPolyMode = savedPolyMode;
        const int32_t vertices = run->Count();
        // Outside polygon mode a lone vertex is only a pen move and is dropped; inside it the
        // point belongs to the figure.
        if (decodeError || vertices == 0 || (vertices == 1 && !savedPolyMode))
            FDXFConverter->DropObject(run);
        else
            AddEntity(run);
        FPolyMode = false;
        run = nullptr;
        decodeError = false;
    };

    while (!AtEnd()) {
        c = NextByte();
        if (ends()) break;
        if ((c & 0x7F) >= 63) {
            ReportProgress(ppsRunning);
            double x = decode(c);
            if (ends()) break;
            double y = decode(NextCommandByte());
            if (ends()) break;
            if (FScaling) x *= FScale.X, y *= FScale.Y;
            running.X += x;
            running.Y += y;
            if (FNextPointUp) {
                FNextPointUp = false;
                penUp = true;
            }
            // A run begins at the pen, so the line carries on without a gap after a pen change has
            // handed over the run before.
            if ((savedPolyMode || !penUp) && !run) {
                run = NewPolyline(false);
                addVertex(FPenPos);
            }
            if (penUp) handOver();
            if (penUp || !rectangles) {
                if (!run) run = NewPolyline(false);
                addVertex(running);
            } else {
                const TFPoint pen = FPenPos;
                const TFPoint corners[4] = {
                    {running.X, pen.Y, 0}, running, {pen.X, running.Y, 0}, pen};
                auto* polygon = FDXFConverter->MakeObject<TkwCADPolyPolygon>();
                auto boundary = std::make_unique<TF2DPointList>();
                TFPoint scratch;
                for (const TFPoint& q : corners) {
                    const TFPoint p = PlotToDrawing(false, q, scratch);
                    boundary->Add({p.X, p.Y});
                }
                polygon->Boundaries().push_back(std::move(boundary));
                AddEntity(polygon);
                // The pen stays at the rectangle's first corner, and the next move counts from
                // there.
                running = FPenPos;
            }
            // Pen-up lasts for one pair. With rectangles it alternates: one pair moves to a
            // corner, the next gives the opposite one.
            penUp = !penUp && rectangles;
            continue;
        }
        switch (c) {
            case '7':
                base = 95, bits = 5;
                break;
            case '9':
                rectangles = true, penUp = true;
                break;
            case ':': {
                const double pen = decode(NextCommandByte());
                if (pen >= 0 && pen < kHPPenCount) {
                    // The run goes out while its own pen is still selected.
                    handOver();
                    SelectPen(int32_t(pen));
                }
                if (ends()) {
                    handOver();
                    FPolyMode = savedPolyMode;
                    return;
                }
                break;
            }
            case '<':
                rectangles = false, penUp = true;
                break;
            case '=':
                // Coordinates are sums of moves, so starting again from zero makes the next pair
                // absolute.
                running = {};
                break;
            default:
                break;
        }
    }
    handOver();
    FPolyMode = savedPolyMode;
}

}  // namespace ravlin
