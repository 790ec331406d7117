#include "CAD/dwgdxf/DwgHatches.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Hatches.h"

namespace ravlin {

namespace {

// Radians to degrees as the files' other angles are turned.
constexpr double kHatchRadToDeg = 57.29577951308232;

TF2DPoint Hatch2D(const TFPoint& p) {
    return {p.X, p.Y};
}

std::unique_ptr<Tkw2DPolyline> MakePolyline(const TdwgHatchPolylineData& d) {
    auto poly = std::make_unique<Tkw2DPolyline>();
    poly->SetClosed(d.Closed);
    for (const TdwgHatchVertexData& v : d.Vertices) {
        poly->AddVertex(Hatch2D(v.Point));
        if (d.Bulges) poly->AddBulge(float(v.Bulge));
    }
    return poly;
}

std::unique_ptr<Tkw2DCurve> MakeSpline(const TdwgHatchEdgeData& d) {
    auto spline = std::make_unique<Tkw2DSpline>();
    spline->SetDegree(uint8_t(d.Degree));
    spline->SetRational(d.Rational);
    spline->SetPeriodic(d.Periodic);
    for (double knot : d.Knots) spline->AddKnot(float(knot));
    for (const TdwgHatchVertexData& v : d.Controls) {
        spline->AddControl(Hatch2D(v.Point));
        if (d.Rational) spline->AddWeight(float(v.Bulge));
    }
    return spline;
}

// Null for an edge of an unknown type.
std::unique_ptr<Tkw2DCurve> MakeEdge(const TdwgHatchEdgeData& d) {
    switch (d.Type) {
        case dheLine:
            return std::make_unique<Tkw2DLine>(Hatch2D(d.Start), Hatch2D(d.End));
        case dheArc:
        case dheEllipse: {
            std::unique_ptr<Tkw2DArc> arc;
            if (d.Type == dheArc) {
                arc = std::make_unique<Tkw2DArc>();
                arc->SetCenterPoint(Hatch2D(d.Start));
            } else {
                auto ellipse = std::make_unique<Tkw2DEllipse>();
                ellipse->SetCenterPoint(Hatch2D(d.Start));
                ellipse->SetMajorPoint(Hatch2D(d.End));
                ellipse->SetIsAngleInParam(false);
                arc = std::move(ellipse);
            }
            // An ellipse keeps its minor-to-major ratio here.
            arc->SetRadius(d.Radius);
            arc->SetStartParam(RadiansToDegrees(d.StartAngle));
            arc->SetEndParam(RadiansToDegrees(d.EndAngle));
            arc->SetCounterClockWise(d.CounterClockwise);
            return arc;
        }
        case dheSpline:
            return MakeSpline(d);
        default:
            return nullptr;
    }
}

}  // namespace

TkwCADCurvePolygon& TdwgHatch::Polygon() const {
    return EntityAs<TkwCADCurvePolygon>();
}

void TdwgHatch::ReadEntityData(TkwBitCursor& c) {
    TdwgHatchData d;
    ReadFields(c, d);
    ApplyFields(d);
}

TkwCADCurvePolygon& TdwgHatch::ApplyFields(TdwgHatchData& d) {
    if (Version() >= acR2004) ApplyGradient(d.Gradient);
    Polygon().SetElevation({0, 0, d.Elevation});
    Polygon().SetExtrusion(d.Extrusion);
    Polygon().SetHatchName(d.Name);
    TkwCADCurvePolygon& e = ApplySolidFill(d.Solid);
    for (TdwgHatchPathData& path : d.Paths) AddPath(e, path);
    if (!e.SolidFill()) ApplyPattern(d);
    return e;
}

TkwCADCurvePolygon& TdwgHatch::ApplySolidFill(bool solid) {
    if (solid && !FReused && dynamic_cast<TkwCADHatch*>(Entity())) {
        TkwOwned<> made = MakeEntity<TkwCADCurvePolygon>();
        made->Clone(Entity());
        SetEntity(std::move(made));
        FReader->ObjMap().SetObject(FMapIndex, FEntityPtr);
    }
    return Polygon();
}

void TdwgHatch::ApplyGradient(const TdwgGradientData& d) {
    TkwCADCurvePolygon& e = Polygon();
    e.SetGradientAngle(d.Angle * kHatchRadToDeg);
    e.SetGradientUseCenter(std::fabs(d.Shift) < 1e-6);
    // Two colours make the gradient; any further one is dropped.
    for (size_t i = 0; i < std::min<size_t>(d.Colors.size(), 2); ++i)
        e.SetGradientColorCAD(uint8_t(i), d.Colors[i].Color);
    e.SetGradientName(d.Name);
    if (!d.IsGradient)
        e.SetGradientName("");
    else
        FCommon.Color = e.ColorCAD();  // the colour of the common data does not apply to a gradient
}

void TdwgHatch::AddPath(TkwCADCurvePolygon& e, TdwgHatchPathData& path) {
    const uint8_t flags = uint8_t(path.Flags);
    Tkw2DBoundaryList* list = e.AddBoundaryList(flags);
    list->SetBoundaryType(flags);
    if (path.Flags & kBoundaryPolyline) {
        list->Add(MakePolyline(path.Polyline));
        return;
    }
    for (const TdwgHatchEdgeData& edge : path.Edges)
        if (auto made = MakeEdge(edge)) list->Add(std::move(made));
}

void TdwgHatch::ApplyPattern(TdwgHatchData& d) {
    auto* hatch = dynamic_cast<TkwCADHatch*>(Entity());
    if (!hatch) return;
    // Straight into the pattern data: the lines that follow are turned and scaled already.
    TkwCADHatchPatternData& pattern = hatch->HatchPatternData();
    pattern.SetAngle(RadiansToDegrees(d.PatternAngle));
    pattern.SetScale(d.PatternScale);
    pattern.Patterns().reserve(pattern.Patterns().size() + d.Lines.size());
    for (TdwgPatternLineData& l : d.Lines) {
        TkwHatchPatternData line;
        line.LineAngle = l.Angle * kHatchRadToDeg;
        line.BaseP = {l.Base.X, l.Base.Y, 0};
        line.Offset = {l.Offset.X, l.Offset.Y, 0};
        line.DashNum = int32_t(l.Dashes.size());
        line.IsDash = line.DashNum != 0;
        line.Lines = std::move(l.Dashes);
        pattern.Patterns().push_back(std::move(line));
    }
}

// ---- MPOLYGON ----

void TdwgMPolygon::ReadEntityData(TkwBitCursor& c) {
    TdwgMPolygonData d;
    ReadFields(c, d);
    TkwCADCurvePolygon& e = ApplyFields(d);
    e.SetFillColor(d.FillColor);
    e.SetOffset({d.Offset.X, d.Offset.Y, 0});
}

TkwCADCurvePolygon& TdwgMPolygon::ApplySolidFill(bool solid) {
    Polygon().SetSolidFill(solid);
    return Polygon();
}

void TdwgMPolygon::AddPath(TkwCADCurvePolygon& e, TdwgHatchPathData& path) {
    Tkw2DBoundaryList* list = e.AddBoundaryList(7);
    list->SetBoundaryType(7);
    list->Add(MakePolyline(path.Polyline));
}

}  // namespace ravlin
