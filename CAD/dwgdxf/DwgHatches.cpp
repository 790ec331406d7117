#include "CAD/dwgdxf/DwgHatches.h"

#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Hatches.h"

namespace ravlin {

namespace {

// The fewest bits each repeated item can take, for checking counts against what is left.
constexpr uint64_t kHatchMinBitsBD = 2;
constexpr uint64_t kHatchMinBits2RD = 128;
// Flags, edge count and source count.
constexpr uint64_t kHatchMinBitsPath = 6;
// The two flags and the vertex count of an MPOLYGON's path.
constexpr uint64_t kHatchMinBitsMPolygonPath = 4;
constexpr uint64_t kHatchMinBitsEdge = 8;
// Angle, base point, offset and dash count.
constexpr uint64_t kHatchMinBitsPatternLine = 12;
// A value and a colour.
constexpr uint64_t kHatchMinBitsGradientColor = 4;

// Radians to degrees as the files' other angles are turned.
constexpr double kHatchRadToDeg = 57.29577951308232;

// Edge types of a path that is not a polyline.
enum : uint8_t { kEdgeLine = 1, kEdgeArc = 2, kEdgeEllipse = 3, kEdgeSpline = 4 };

TF2DPoint ReadHatch2RD(TkwBitCursor& c) {
    TF2DPoint p;
    DwgRead2RD(c, p);
    return p;
}

}  // namespace

TkwCADCurvePolygon& TdwgHatch::Polygon() const {
    return EntityAs<TkwCADCurvePolygon>();
}

void TdwgHatch::ReadEntityData(TkwBitCursor& c) {
    if (Version() >= acR2004) ReadGradient(c);
    Polygon().SetElevation({0, 0, DwgReadBD(c)});
    TFPoint extrusion;
    DwgRead3BD(c, extrusion);
    Polygon().SetExtrusion(extrusion);
    std::string name;
    ReadText(name);
    Polygon().SetHatchName(name);
    TkwCADCurvePolygon& e = ApplySolidFill(DwgReadB(c) != 0);
    ReadAssociative(c);
    const bool derived = ReadBoundaryPaths(c);
    ReadHatchStyle(c);
    if (!e.SolidFill()) ReadPattern(c);
    if (derived) DwgReadBD(c);  // pixel size
    ReadMPolygonData(c);
    const int32_t seeds = DwgReadBL(c);
    CheckCount(c, seeds, kHatchMinBits2RD);
    for (int32_t i = 0; i < seeds; ++i) ReadHatch2RD(c);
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

void TdwgHatch::ReadAssociative(TkwBitCursor& c) {
    DwgReadB(c);
}

void TdwgHatch::ReadHatchStyle(TkwBitCursor& c) {
    DwgReadBS(c);  // hatch style
    DwgReadBS(c);  // pattern type
}

void TdwgHatch::ReadMPolygonData(TkwBitCursor&) {}

void TdwgHatch::ReadGradient(TkwBitCursor& c) {
    TkwCADCurvePolygon& e = Polygon();
    const bool gradient = DwgReadBL(c) != 0;
    DwgReadBL(c);  // reserved
    e.SetGradientAngle(DwgReadBD(c) * kHatchRadToDeg);
    e.SetGradientUseCenter(std::fabs(DwgReadBD(c)) < 1e-6);
    DwgReadBL(c);  // single colour
    DwgReadBD(c);  // tint
    const int32_t colors = DwgReadBL(c);
    CheckCount(c, colors, kHatchMinBitsGradientColor);
    for (int32_t i = 0; i < colors; ++i) {
        DwgReadBD(c);  // where the colour stands
        const TkwColorCAD color = ReadColor(c);
        // Two colours make the gradient; any further one is read and dropped.
        if (i < 2) e.SetGradientColorCAD(uint8_t(i), color);
    }
    std::string name;
    ReadText(name);
    e.SetGradientName(name);
    if (!gradient)
        e.SetGradientName("");
    else
        FColor = e.ColorCAD();  // the colour of the common data does not apply to a gradient
}

bool TdwgHatch::ReadBoundaryPaths(TkwBitCursor& c) {
    TkwCADCurvePolygon& e = Polygon();
    const bool closedFirst = dynamic_cast<TkwCADMPolygon*>(&e) != nullptr;
    const int32_t count = DwgReadBL(c);
    CheckCount(c, count, kHatchMinBitsPath);
    bool derived = false;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t flags = uint32_t(DwgReadBL(c));
        Tkw2DBoundaryList* path = e.AddBoundaryList(uint8_t(flags));
        path->SetBoundaryType(uint8_t(flags));
        if (flags & kBoundaryDerived) derived = true;
        if (flags & kBoundaryPolyline) {
            path->Add(ReadPolylineEdge(c, closedFirst));
        } else {
            const int32_t edges = DwgReadBL(c);
            CheckCount(c, edges, kHatchMinBitsEdge);
            for (int32_t j = 0; j < edges; ++j)
                if (auto edge = ReadEdge(c, DwgReadRC(c))) path->Add(std::move(edge));
        }
        DwgReadBL(c);  // source boundary objects; their handles are not read
    }
    return derived;
}

std::unique_ptr<Tkw2DPolyline> TdwgHatch::ReadPolylineEdge(TkwBitCursor& c, bool closedFirst) {
    auto poly = std::make_unique<Tkw2DPolyline>();
    const bool first = DwgReadB(c) != 0;
    const bool second = DwgReadB(c) != 0;
    poly->SetClosed(closedFirst ? first : second);
    const bool bulges = closedFirst ? second : first;
    const int32_t vertices = DwgReadBL(c);
    CheckCount(c, vertices, kHatchMinBits2RD + (bulges ? kHatchMinBitsBD : 0));
    for (int32_t i = 0; i < vertices; ++i) {
        poly->AddVertex(ReadHatch2RD(c));
        if (bulges) poly->AddBulge(float(DwgReadBD(c)));
    }
    return poly;
}

std::unique_ptr<Tkw2DCurve> TdwgHatch::ReadEdge(TkwBitCursor& c, uint8_t type) {
    switch (type) {
        case kEdgeLine: {
            const TF2DPoint start = ReadHatch2RD(c);
            return std::make_unique<Tkw2DLine>(start, ReadHatch2RD(c));
        }
        case kEdgeArc:
        case kEdgeEllipse: {
            std::unique_ptr<Tkw2DArc> arc;
            if (type == kEdgeArc) {
                arc = std::make_unique<Tkw2DArc>();
                arc->SetCenterPoint(ReadHatch2RD(c));
            } else {
                auto ellipse = std::make_unique<Tkw2DEllipse>();
                ellipse->SetCenterPoint(ReadHatch2RD(c));
                ellipse->SetMajorPoint(ReadHatch2RD(c));
                ellipse->SetIsAngleInParam(false);
                arc = std::move(ellipse);
            }
            // An ellipse keeps its minor-to-major ratio here.
            arc->SetRadius(DwgReadBD(c));
            arc->SetStartParam(RadiansToDegrees(DwgReadBD(c)));
            arc->SetEndParam(RadiansToDegrees(DwgReadBD(c)));
            arc->SetCounterClockWise(DwgReadB(c) != 0);
            return arc;
        }
        case kEdgeSpline: {
            auto spline = std::make_unique<Tkw2DSpline>();
            spline->SetDegree(uint8_t(DwgReadBL(c)));
            spline->SetRational(DwgReadB(c) != 0);
            spline->SetPeriodic(DwgReadB(c) != 0);
            const int32_t knots = DwgReadBL(c);
            const int32_t controls = DwgReadBL(c);
            CheckCount(c, knots, kHatchMinBitsBD);
            CheckCount(c, controls, kHatchMinBits2RD + (spline->Rational() ? kHatchMinBitsBD : 0));
            for (int32_t i = 0; i < knots; ++i) spline->AddKnot(float(DwgReadBD(c)));
            for (int32_t i = 0; i < controls; ++i) {
                spline->AddControl(ReadHatch2RD(c));
                if (spline->Rational()) spline->AddWeight(float(DwgReadBD(c)));
            }
            if (Version() >= acR2010) {
                const int32_t fits = DwgReadBL(c);
                if (fits > 0) {
                    CheckCount(c, fits, kHatchMinBits2RD);
                    for (int32_t i = 0; i < fits; ++i) ReadHatch2RD(c);
                    ReadHatch2RD(c);  // start tangent
                    ReadHatch2RD(c);  // end tangent
                }
            }
            return spline;
        }
        default:
            // An unknown type has no fields: the next byte is the next edge's type.
            return nullptr;
    }
}

void TdwgHatch::ReadPattern(TkwBitCursor& c) {
    auto* hatch = dynamic_cast<TkwCADHatch*>(Entity());
    if (!hatch) return;
    // Straight into the pattern data: the lines that follow are turned and scaled already.
    TkwCADHatchPatternData& pattern = hatch->HatchPatternData();
    pattern.SetAngle(RadiansToDegrees(DwgReadBD(c)));
    pattern.SetScale(DwgReadBD(c));
    DwgReadB(c);  // pattern double
    const int32_t lines = DwgReadBS(c);
    CheckCount(c, lines, kHatchMinBitsPatternLine);
    for (int32_t i = 0; i < lines; ++i) {
        TkwHatchPatternData line;
        line.LineAngle = DwgReadBD(c) * kHatchRadToDeg;
        DwgRead2BD(c, line.BaseP);
        line.BaseP.Z = 0;
        DwgRead2BD(c, line.Offset);
        line.Offset.Z = 0;
        line.DashNum = DwgReadBS(c);
        if (line.DashNum != 0) {
            line.IsDash = true;
            CheckCount(c, line.DashNum, kHatchMinBitsBD);
            line.Lines.reserve(size_t(line.DashNum));
            for (int32_t j = 0; j < line.DashNum; ++j) line.Lines.push_back(DwgReadBD(c));
        }
        pattern.Patterns().push_back(std::move(line));
    }
}

// ---- MPOLYGON ----

void TdwgMPolygon::ReadEntityData(TkwBitCursor& c) {
    DwgReadBL(c);  // version
    TdwgHatch::ReadEntityData(c);
}

TkwCADCurvePolygon& TdwgMPolygon::ApplySolidFill(bool solid) {
    Polygon().SetSolidFill(solid);
    return Polygon();
}

void TdwgMPolygon::ReadAssociative(TkwBitCursor&) {}

void TdwgMPolygon::ReadHatchStyle(TkwBitCursor& c) {
    DwgReadBS(c);
}

void TdwgMPolygon::ReadMPolygonData(TkwBitCursor& c) {
    Polygon().SetFillColor(ReadColor(c));
    const TF2DPoint offset = ReadHatch2RD(c);
    Polygon().SetOffset({offset.X, offset.Y, 0});
}

bool TdwgMPolygon::ReadBoundaryPaths(TkwBitCursor& c) {
    TkwCADCurvePolygon& e = Polygon();
    const int32_t count = DwgReadBL(c);
    CheckCount(c, count, kHatchMinBitsMPolygonPath);
    for (int32_t i = 0; i < count; ++i) {
        Tkw2DBoundaryList* path = e.AddBoundaryList(7);
        path->SetBoundaryType(7);
        path->Add(ReadPolylineEdge(c, true));
    }
    return false;
}

}  // namespace ravlin
