/*
 * Builds polylines, vertices, splines and helices from their groups. Where a point repeats, its
 * values gather in the common slots of TdxfEntity, and the open point is added to the entity when
 * its first group comes again. The last point has no such successor, so Apply flushes it before
 * the base Apply runs. The flush must come before the base stores the new group, or the open point
 * would be overwritten.
 */
#include "CAD/dwgdxf/DxfPolylines.h"

#include <algorithm>
#include <limits>

#include "CAD/dwgdxf/DxfBlocks.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Helix.h"
#include "CAD/model/Polylines.h"

namespace ravlin {

namespace {

// Widths are kept in single precision; a width beyond its range is the largest one.
double ToSingle(double value) {
    // The clamp comes before the cast, because converting a double outside the range of float is
    // undefined. A width of 1e300 becomes about 3.4e38.
    constexpr double kMax = std::numeric_limits<float>::max();
    return double(float(std::clamp(value, -kMax, kMax)));
}

}  // namespace

// ---- POLYLINE ----

void TdxfPolyLine::Apply(TdxfReader& AReader) {
    TdxfBasePolyLine::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFPolyline*>(FEnt);
    if (!e) return;
    e->SetStartWidth(ToSingle(Float(40)));
    e->SetEndWidth(ToSingle(Float(41)));
    e->SetGlobalWidth(ToSingle(Float(43)));
    // The smoothed surface's densities stand for the mesh counts when given.
    e->SetMeshM(Int(73) != 0 ? Int(73) : Int(71));
    e->SetMeshN(Int(74) != 0 ? Int(74) : Int(72));
    // Virtual, so that the lightweight form can put its own elevation in place of the Z of the
    // first point.
    ApplyExtra();
}

void TdxfPolyLine::ApplyExtra() {
    if (auto* e = dynamic_cast<TkwDXFPolyline*>(FEnt)) e->SetElevation(Point(0).Z);
}

// ---- LWPOLYLINE ----

void TdxfLWPline::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() == 10) {
        // Point(0) and the floats still hold the previous vertex here. The first 10 finds no open
        // vertex, and the flush does nothing.
        FlushVertex();
        FNewVertex = true;
    }
    TdxfPolyLine::ReadProperty(AReader);
}

void TdxfLWPline::FlushVertex() {
    // Clearing the flag makes a second call harmless, so a vertex is added once.
    if (!FNewVertex) return;
    FNewVertex = false;
    auto vertex = MakeEntity<TkwDXFVertex>();
    vertex->SetPoint(Point(0));
    vertex->SetStartWidth(Float(40));
    vertex->SetEndWidth(Float(41));
    vertex->SetBulge(Float(42));
    if (FEnt) AddOwnedEntity(FEnt, std::move(vertex));
    // Widths and bulge are reset because a vertex may leave them out. Without this, a bulge of 1
    // on one vertex would pass to the next one that states none.
    FFloats[40 - 40] = FFloats[41 - 40] = FFloats[42 - 40] = 0;
}

void TdxfLWPline::Apply(TdxfReader& AReader) {
    // Closes the last vertex. This also clears groups 40 and 41, so the polyline's own start and
    // end widths do not pick up those of its last vertex.
    FlushVertex();
    TdxfPolyLine::Apply(AReader);
    // Its vertices are inline: whatever group 66 said, no children follow.
    FComplex = false;
}

void TdxfLWPline::ApplyExtra() {
    if (auto* e = dynamic_cast<TkwDXFPolyline*>(FEnt)) e->SetElevation(FElevation);
}

// ---- VERTEX ----

void TdxfVertex::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    // Groups 71 to 74 become the face indices 1 to 4 and are kept from the common integer slots.
    if (code >= 71 && code <= 74) {
        if (auto* e = dynamic_cast<TkwDXFVertex*>(FEnt))
            e->SetPolyFaceVertexIndex(code - 70, AReader.IntValue());
        return;
    }
    TdxfEntity::ReadProperty(AReader);
}

void TdxfVertex::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    FComplex = false;
    auto* e = dynamic_cast<TkwDXFVertex*>(FEnt);
    if (!e) return;
    e->SetPoint(Point(0));
    // The flags first: a 3-D vertex keeps no widths and no bulge.
    e->SetFlags(Int(70));
    e->SetStartWidth(Float(40));
    e->SetEndWidth(Float(41));
    e->SetBulge(Float(42));
}

// ---- SPLINE ----

void TdxfSpline::ReadProperty(TdxfReader& AReader) {
    auto* e = dynamic_cast<TkwDXFSpline*>(FEnt);
    switch (AReader.Code()) {
        case 10:
            // Adds the previous point, which is complete by now; the base call at the end then
            // stores the new X. The first 10 only opens a point.
            if (FNewCtl && e) e->AddControl(Point(0));
            FNewCtl = true;
            break;
        case 11:
            if (FNewFit && e) e->AddFit(Point(1));
            FNewFit = true;
            break;
        case 40:
            // Knots and weights are single values, so they are added at once and need no flush.
            if (e) e->AddKnot(AReader.FloatValue());
            break;
        case 41:
            if (e) e->AddWeight(AReader.FloatValue());
            break;
        default:
            break;
    }
    TdxfBasePolyLine::ReadProperty(AReader);
}

void TdxfSpline::FlushPoints() {
    auto* e = dynamic_cast<TkwDXFSpline*>(FEnt);
    if (FNewCtl && e) e->AddControl(Point(0));
    if (FNewFit && e) e->AddFit(Point(1));
    // Cleared so that a second flush adds nothing. A helix flushes at its marker, and
    // TdxfSpline::Apply flushes again.
    FNewCtl = FNewFit = false;
}

void TdxfSpline::ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) {
    TdxfBasePolyLine::ReadAppName(AData, AReader);
    // Only remembered here; ApplyExtData looks for the flags in it later.
    if (IsInternalAppName(AReader, AData->GetDataString(0))) FExtData = AData;
}

void TdxfSpline::ApplyExtData() {
    TdxfBasePolyLine::ApplyExtData();
    if (!FExtData) return;
    // The flags are the 32-bit value behind the marker 70.
    for (int32_t i = 0; i + 1 < FExtData->DataCount(); ++i) {
        const TkwExtData& marker = FExtData->Item(i);
        const TkwExtData& value = FExtData->Item(i + 1);
        if (marker.ECode == 1070 && marker.EType == edtInt16 && marker.Int16 == 70 &&
            value.EType == edtInt) {
            FFlagsExtented = value.Int;
            break;
        }
    }
    // Released whether or not the flags were found, as the data has served its purpose.
    ReleaseExtData(FExtData);
}

void TdxfSpline::Apply(TdxfReader& AReader) {
    FlushPoints();
    TdxfBasePolyLine::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFSpline*>(FEnt);
    if (!e) return;
    e->SetBeginningTangent(Point(2));
    e->SetEndingTangent(Point(3));
    ApplyExtra();
    // At -1 no flags were read, and the entity keeps its own.
    if (FFlagsExtented >= 0) e->SetFlagsExtented(FFlagsExtented);
}

void TdxfSpline::ApplyExtra() {
    if (auto* e = dynamic_cast<TkwDXFSpline*>(FEnt)) e->SetDegree(uint8_t(Int(71)));
}

// ---- HELIX ----

void TdxfHelix::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    if (code == 100 && AReader.Value() == "AcDbHelix") {
        FLock = true;
        // The last control and fit points must be added now, since the axis and start points
        // behind the marker reuse Point(0) and Point(1).
        FlushPoints();
        return;
    }
    if (!FLock) {
        TdxfSpline::ReadProperty(AReader);
        return;
    }
    auto* e = dynamic_cast<TkwCADHelix*>(FEnt);
    switch (code) {
        case 10:
        case 11:
            // Goes past TdxfSpline, which would open a control or fit point. The flags stay clear,
            // so the flush in Apply does not add the axis or the start.
            TdxfBasePolyLine::ReadProperty(AReader);
            break;
        case 40:
            // Behind the marker a 40 is the radius and must not become another knot.
            if (e) e->SetRadius(AReader.FloatValue());
            break;
        case 290:
            // The sense is reversed: a 290 of 0 means clockwise.
            if (e) e->SetClockwise(AReader.IntValue() == 0);
            break;
        default:
            TdxfSpline::ReadProperty(AReader);
            break;
    }
}

void TdxfHelix::Apply(TdxfReader& AReader) {
    TdxfSpline::Apply(AReader);
    auto* e = dynamic_cast<TkwCADHelix*>(FEnt);
    if (!e) return;
    e->SetPoint(Point(0));
    e->SetStart(Point(1));
    e->SetTurns(Float(41));
    e->SetTurnHeight(Float(42));
}

}  // namespace ravlin
