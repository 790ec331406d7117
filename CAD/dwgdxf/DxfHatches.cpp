/*
 * Builds a hatch or MPolygon from DXF groups as they arrive, so their order carries meaning. Group
 * 92 announces a boundary path, 72 adds an edge to it, and the groups that follow fill the newest
 * edge until 97 ends the path. Group 53 opens a pattern line in the same way. FCurType is the path
 * being filled and is null between paths. ReadProperty writes straight into FEnt; Apply may then
 * swap a solid hatch for a plain curve polygon before it sets the remaining values.
 */
#include "CAD/dwgdxf/DxfHatches.h"

#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Colors.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Hatches.h"

namespace ravlin {

namespace {

// Group 72 of an edge.
enum : int32_t {
    kEdge72Polyline = 0,
    kEdge72Line = 1,
    kEdge72Arc = 2,
    kEdge72Ellipse = 3,
    kEdge72Spline = 4
};

// An unknown number gives null, and AddEdge then adds no edge.
std::unique_ptr<Tkw2DCurve> NewHatchEdge(int32_t AType, bool APolylinePath) {
    switch (AType) {
        case kEdge72Polyline:
            return std::make_unique<Tkw2DPolyline>();
        case kEdge72Line:
            // In a polyline path 72 is the bulge flag.
            if (APolylinePath) return std::make_unique<Tkw2DPolyline>();
            return std::make_unique<Tkw2DLine>();
        case kEdge72Arc:
            return std::make_unique<Tkw2DArc>();
        case kEdge72Ellipse:
            return std::make_unique<Tkw2DEllipse>();
        case kEdge72Spline:
            return std::make_unique<Tkw2DSpline>();
        default:
            return nullptr;
    }
}

TkwColorCAD HatchColorOf(TkwActiveColor AKind, uint32_t AValue) {
    TkwColorCAD color;
    MakeColorCAD(AKind, AValue, color);
    return color;
}

}  // namespace

TkwCADCurvePolygon* TdxfHatch::Polygon() const {
    return dynamic_cast<TkwCADCurvePolygon*>(FEnt);
}

bool TdxfHatch::IsMPolygon() const {
    return dynamic_cast<const TkwCADMPolygon*>(FEnt) != nullptr;
}

// The edge being filled is the last one added. It is null before the first 72 of a path and after
// 97 has ended it, so groups outside a path find no edge to change.
Tkw2DCurve* TdxfHatch::CurrentEdge() const {
    if (!FCurType || FCurType->Count() == 0) return nullptr;
    return FCurType->Items(FCurType->Count() - 1);
}

// The result points into the pattern vector and holds only until the next push_back, so
// ReadProperty asks for it again at each group.
TkwHatchPatternData* TdxfHatch::LastPatternLine() const {
    auto* hatch = dynamic_cast<TkwCADHatch*>(FEnt);
    if (!hatch || hatch->HatchPatternData().Patterns().empty()) return nullptr;
    return &hatch->HatchPatternData().Patterns().back();
}

void TdxfHatch::AddEdge(TdxfReader& AReader, int32_t AValue) {
    TkwCADCurvePolygon* polygon = Polygon();
    if (!polygon) return;
    // The first 72 of a path makes its list, with the type that 92 left in FBoundType; later edges
    // join the same list.
    if (!FCurType) FCurType = polygon->AddBoundaryList(uint8_t(FBoundType));
    // In an MPolygon each 72 gives a closed polyline, whatever its value.
    if (IsMPolygon()) {
        auto edge = std::make_unique<Tkw2DPolyline>();
        edge->SetClosed(true);
        FCurType->Add(std::move(edge));
        return;
    }
    // Tells ReadProperty what the next 97 means. At -1 it is a spline's fit data count; at other
    // values it is the source object count, which ends the path. A spline edge in a file after
    // R2007 starts at -1, a 97 of 0 stores 0, and the 97 after that closes the path.
    FNumberOfFitData = -2;
    auto edge = NewHatchEdge(AValue, (FBoundType & kBoundaryPolyline) != 0);
    if (!edge) return;
    // Files after R2007 give a spline edge's fit data, led by its count in 97.
    if (AValue == kEdge72Spline && AReader.Version() > acR2007) FNumberOfFitData = -1;
    FCurType->Add(std::move(edge));
}

// X opens a point with Y at 0 and the 20 after it fills in Y: 10 = 3 adds {3, 0}, then 20 = 4
// makes it {3, 4}. Lines and arcs also reset Y on 10, so 10 must come before its 20.
void TdxfHatch::ReadEdgePoint(int32_t ACode, double AValue) {
    Tkw2DCurve* edge = CurrentEdge();
    if (!edge) return;
    const bool isX = ACode == 10;
    if (auto* poly = dynamic_cast<Tkw2DPolyline*>(edge)) {
        if (isX)
            poly->AddVertex({AValue, 0});
        else if (const TF2DPoint* last = poly->GetLastVertex())
            poly->SetLastVertex({last->X, AValue});
    } else if (auto* spline = dynamic_cast<Tkw2DSpline*>(edge)) {
        if (isX)
            spline->AddControl({AValue, 0});
        else if (const TF2DPoint* last = spline->GetLastVertex())
            spline->SetLastControl({last->X, AValue});
    } else if (auto* line = dynamic_cast<Tkw2DLine*>(edge)) {
        line->SetStartPoint(isX ? TF2DPoint{AValue, 0} : TF2DPoint{line->StartPoint().X, AValue});
    } else if (auto* arc = dynamic_cast<Tkw2DArc*>(edge)) {
        arc->SetCenterPoint(isX ? TF2DPoint{AValue, 0} : TF2DPoint{arc->CenterPoint().X, AValue});
    }
}

void TdxfHatch::StoreIndexColor(uint32_t AIndex) {
    // For an MPolygon the index is its fill colour, and the gradient counter does not move.
    if (auto* mpolygon = dynamic_cast<TkwCADMPolygon*>(FEnt)) {
        mpolygon->SetFillColor(HatchColorOf(acIndexColor, AIndex));
        return;
    }
    auto* polygon = Polygon();
    if (!polygon) return;
    // A true colour of the same gradient stop follows and takes the place of this one.
    polygon->SetGradientColorCAD(uint8_t(FCurentIndexColorCAD + FCurentIndexColor),
                                 HatchColorOf(acIndexColor, AIndex));
    ++FCurentIndexColor;
}

void TdxfHatch::StoreTrueColor(uint32_t ARGB) {
    auto* polygon = Polygon();
    if (!polygon) return;
    // Group 421 packs a colour as 0xRRGGBB, and red and blue change places here: 0xFF8000 goes on
    // as 0x0080FF. Each true colour takes the next gradient stop.
    polygon->SetGradientColorCAD(FCurentIndexColorCAD, HatchColorOf(acRGBColor, SwapRedBlue(ARGB)));
    ++FCurentIndexColorCAD;
}

void TdxfHatch::ReadProperty(TdxfReader& AReader) {
    // The base reader stores the common values first, so Point(0) below already includes the
    // current group.
    TdxfEntity::ReadProperty(AReader);
    TkwCADCurvePolygon* polygon = Polygon();
    if (!polygon) return;
    auto* hatch = dynamic_cast<TkwCADHatch*>(FEnt);
    const bool hatchLike = !IsMPolygon();
    Tkw2DCurve* edge = CurrentEdge();
    // With no edge open these casts all give null, so the cases below need only test for the kind
    // of curve they fill.
    auto* arc = dynamic_cast<Tkw2DArc*>(edge);
    auto* ellipse = dynamic_cast<Tkw2DEllipse*>(edge);
    auto* line = dynamic_cast<Tkw2DLine*>(edge);
    auto* poly = dynamic_cast<Tkw2DPolyline*>(edge);
    auto* spline = dynamic_cast<Tkw2DSpline*>(edge);
    TkwHatchPatternData* patternLine = LastPatternLine();
    const int32_t code = AReader.Code();
    switch (code) {
        case 10:
        case 20:
        case 30:
            // Until 91 gives a path count, the point is the elevation, set again as each
            // coordinate arrives. Later the same codes belong to edges. The seed points at the end
            // of a HATCH come after 97 has cleared FCurType, so ReadEdgePoint drops them.
            if (FBoundNum == 0)
                polygon->SetElevation(Point(0));
            else if (code != 30)
                ReadEdgePoint(code, AReader.FloatValue());
            break;
        case 11:
        case 21:
            if (!hatchLike) break;
            if (line) {
                // The other coordinate is read back and kept, so unlike 10 and 20 these two may
                // come in either order.
                const TF2DPoint p = line->EndPoint();
                line->SetEndPoint(code == 11 ? TF2DPoint{AReader.FloatValue(), p.Y}
                                             : TF2DPoint{p.X, AReader.FloatValue()});
            } else if (ellipse) {
                const TF2DPoint p = ellipse->MajorPoint();
                ellipse->SetMajorPoint(code == 11 ? TF2DPoint{AReader.FloatValue(), p.Y}
                                                  : TF2DPoint{p.X, AReader.FloatValue()});
            }
            break;
        case 40:
            if (arc)
                arc->SetRadius(AReader.FloatValue());
            else if (spline)
                spline->AddKnot(float(AReader.FloatValue()));
            break;
        case 41:
            if (hatch) hatch->HatchPatternData().SetScale(AReader.FloatValue());
            break;
        case 42:
            if (poly)
                poly->AddBulge(float(AReader.FloatValue()));
            else if (spline)
                spline->AddWeight(float(AReader.FloatValue()));
            break;
        case 43:
            if (patternLine) patternLine->BaseP.X = AReader.FloatValue();
            break;
        case 44:
            if (patternLine) patternLine->BaseP.Y = AReader.FloatValue();
            break;
        case 45:
            if (patternLine) patternLine->Offset.X = AReader.FloatValue();
            break;
        case 46:
            if (patternLine) patternLine->Offset.Y = AReader.FloatValue();
            break;
        case 49:
            if (patternLine) patternLine->Lines.push_back(AReader.FloatValue());
            break;
        case 50:
            if (arc) arc->SetStartParam(AReader.FloatValue());
            break;
        case 51:
            if (arc) arc->SetEndParam(AReader.FloatValue());
            break;
        case 52:
            if (hatch) hatch->HatchPatternData().SetAngle(AReader.FloatValue());
            break;
        case 53:
            // Each 53 starts a new pattern line, and the groups 43 to 46, 49 and 79 after it go to
            // that line. Before the first 53 they are dropped.
            if (hatch) {
                TkwHatchPatternData line53;
                line53.LineAngle = AReader.FloatValue();
                hatch->HatchPatternData().Patterns().push_back(std::move(line53));
            }
            break;
        case 63:
            StoreIndexColor(uint32_t(AReader.IntValue()));
            break;
        case 72:
            AddEdge(AReader, AReader.IntValue());
            break;
        case 73:
            if (!hatchLike || !FCurType) break;
            // The meaning of the flag depends on the edge: a closed polyline, a counter-clockwise
            // arc or a rational spline.
            if (poly)
                poly->SetClosed(AReader.IntValue() == 1);
            else if (arc)
                arc->SetCounterClockWise(AReader.IntValue() == 1);
            else if (spline)
                spline->SetRational(AReader.IntValue() == 1);
            break;
        case 74:
            if (hatchLike && spline) spline->SetPeriodic(AReader.IntValue() == 1);
            break;
        case 79:
            // The dashes themselves are counted as they come; the file's count is kept.
            if (patternLine) {
                patternLine->DashNum = AReader.IntValue();
                // A count of 0 means an unbroken line.
                patternLine->IsDash = patternLine->DashNum > 0;
            }
            break;
        case 91:
            FBoundNum = AReader.IntValue();
            break;
        case 92:
            FBoundType = AReader.IntValue();
            // Only lets go of the old list. The new one waits for the next 72, so a path without
            // edges leaves no empty list.
            FCurType = nullptr;
            break;
        case 94:
            if (hatchLike && spline)
                spline->SetDegree(uint8_t(AReader.IntValue()));
            else if (!hatchLike)
                StoreIndexColor(uint32_t(AReader.IntValue()));
            break;
        case 97:
            if (FNumberOfFitData == -1)
                FNumberOfFitData = AReader.IntValue();
            else
                FCurType = nullptr;  // the source objects that follow are not read
            break;
        case 421:
            StoreTrueColor(uint32_t(AReader.IntValue()));
            break;
        case 450:
            FIsSolid = AReader.IntValue() == 0;
            break;
        case 460:
            // Radians to degrees: 0.7853982 becomes 45.
            polygon->SetGradientAngle(AReader.FloatValue() * 57.29577951308232);
            break;
        case 461:
            // 461 is the shift of the gradient: 0 means centred and gives true, 1 gives false.
            polygon->SetGradientUseCenter(std::fabs(AReader.FloatValue()) < 1e-6);
            break;
        case 470:
            // FIsSolid comes from 450, which must be read before this: 450 = 0 blanks the name,
            // 450 = 1 lets it through.
            polygon->SetGradientName(FIsSolid ? std::string() : AReader.UValue());
            break;
        default:
            break;
    }
}

void TdxfHatch::ReplaceSolidHatch(TdxfReader& AReader) {
    TkwOwned<> made = MakeEntity<TkwCADCurvePolygon>();
    made->Clone(FEnt);
    AReader.DoCreate(made.get());
    // The copy above was taken while FEnt was still the old hatch. FCurType points into that
    // hatch's boundary lists, so it is cleared before SetEnt puts the new entity in place.
    FCurType = nullptr;
    SetEnt(AReader, std::move(made));
}

// Bit 1 of group 70 is the solid fill flag. A reused entity or an MPolygon is not replaced.
void TdxfHatch::Apply(TdxfReader& AReader) {
    // Replaced first, so that the common values, layer links included, go to what stays.
    if (!FReused && !IsMPolygon() && dynamic_cast<TkwCADHatch*>(FEnt) && (Int(70) & 1))
        ReplaceSolidHatch(AReader);
    TdxfEntity::Apply(AReader);
    // Fetched only now, because ReplaceSolidHatch may have changed FEnt and an earlier pointer
    // would be to the old hatch.
    TkwCADCurvePolygon* polygon = Polygon();
    if (!polygon) return;
    polygon->SetExtrusion(FExtrusion);
    polygon->SetOffset(Point(1));
    polygon->SetHatchName(Text(2));
    if (auto* mpolygon = dynamic_cast<TkwCADMPolygon*>(FEnt))
        mpolygon->SetSolidFill((Int(71) & 1) != 0);
}

}  // namespace ravlin
