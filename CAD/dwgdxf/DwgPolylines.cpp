/*
 * Fills the model's polylines, vertices and splines from DWG data. Each ReadEntityData lets
 * ReadFields decode into a plain struct, then copies that into the entity it gets from EntityAs. A
 * lightweight polyline builds its vertices on the spot, while the other polyline kinds share
 * TdwgPolyline::ReadData, which turns to the child handles once the entity's own data is read.
 */
#include "CAD/dwgdxf/DwgPolylines.h"

#include <cmath>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Splines.h"

namespace ravlin {

void TdwgLWPline::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFLWPolyline>();
    TdwgLWPolylineData d;
    ReadFields(c, d);
    const int32_t f = d.Flags;
    poly.SetClosed((f & dlwClosed) != 0);
    poly.SetIsPLinegen((f & dlwPlinegen) != 0);
    // An optional value is copied only when its flag bit is set; without the bit the entity keeps
    // the value it was made with.
    if (f & dlwConstWidth) poly.SetGlobalWidth(d.ConstWidth);
    if (f & dlwElevation) poly.SetElevation(d.Elevation);
    if (f & dlwThickness) poly.SetZThick(d.Thickness);
    if (f & dlwExtrusion) poly.SetExtrusion(d.Extrusion);
    // Bulges and widths past the last vertex are read and dropped.
    for (size_t i = 0; i < d.Points.size(); ++i) {
        TkwOwned<TkwDXFVertex> vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetPoint(d.Points[i]);
        // The lists may differ in length: with 4 points and 2 bulges, vertices 0 and 1 get a bulge
        // and the other two stay as made.
        if (i < d.Bulges.size()) vertex->SetBulge(d.Bulges[i]);
        if (i < d.Widths.size()) {
            vertex->SetStartWidth(d.Widths[i].Start);
            vertex->SetEndWidth(d.Widths[i].End);
        }
        AddOwnedEntity(&poly, std::move(vertex));
    }
}

void TdwgPolyline::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    // The child handles come after the entity data, so they are read only if that data came
    // through correctly.
    if (FCorrectData) ReadChildHandles(c, 0);
}

void TdwgPolyline::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    TdwgPolylineData d;
    ReadFields(c, d);
    // Curve and spline fitting are not taken: the vertices come as the file lists them.
    poly.SetClosed((d.Flags & 1) != 0);
    poly.SetIsPLinegen((d.Flags & TkwDXFPolyline::FlagPLinegen) != 0);
    poly.SetStartWidth(d.StartWidth);
    poly.SetEndWidth(d.EndWidth);
    poly.SetZThick(d.Thickness);
    poly.SetElevation(d.Elevation);
    poly.SetExtrusion(d.Extrusion);
    KeepOwnedCount(d.OwnedCount);
}

void TdwgPolyline::KeepOwnedCount(int32_t count) {
    // Older versions leave FSubEnts as it was, whatever count the caller passes.
    if (Version() >= acR2004) FSubEnts = count;
}

void TdwgPolyline3D::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    TdwgPolyline3DData d;
    ReadFields(c, d);
    poly.SetPolyline3D(true);
    poly.SetClosed((d.Flags & 1) != 0);
    KeepOwnedCount(d.OwnedCount);
}

void TdwgPFace::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    TdwgPFaceData d;
    ReadFields(c, d);
    // The kind is set as a fixed flag, and the M and N sizes carry the vertex and face counts.
    poly.SetFlags(TkwDXFPolyline::FlagPolyFace);
    poly.SetMeshM(d.Vertices);
    poly.SetMeshN(d.Faces);
    KeepOwnedCount(d.OwnedCount);
}

void TdwgPolyMesh::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    TdwgMeshData d;
    ReadFields(c, d);
    poly.SetFlags(d.Flags);
    poly.SetClosed((d.Flags & 1) != 0);
    // A density other than 0 wins over the plain size: DensityM 6 with M 4 gives 6, DensityM 0
    // gives 4.
    poly.SetMeshM(d.DensityM != 0 ? d.DensityM : d.M);
    poly.SetMeshN(d.DensityN != 0 ? d.DensityN : d.N);
    KeepOwnedCount(d.OwnedCount);
}

void TdwgVertex::ReadEntityData(TkwBitCursor& c) {
    TdwgVertexData d;
    ReadFields(c, d);
    KeepVertex(d);
}

// Shared with TdwgVertex2D, which adds widths and bulge after it.
void TdwgVertex::KeepVertex(const TdwgVertexData& d) {
    auto& vertex = EntityAs<TkwDXFVertex>();
    vertex.SetFlags(d.Flags);
    vertex.SetPoint(d.Point);
}

void TdwgVertex2D::ReadEntityData(TkwBitCursor& c) {
    TdwgVertex2DData d;
    ReadFields(c, d);
    KeepVertex(d);
    auto& vertex = EntityAs<TkwDXFVertex>();
    vertex.SetStartWidth(std::fabs(d.StartWidth));
    // A negative start width stands for both ends: -0.5 gives 0.5 and 0.5, and EndWidth is
    // ignored. With 2 and 3 both are taken as stored.
    vertex.SetEndWidth(d.StartWidth < 0 ? -d.StartWidth : d.EndWidth);
    vertex.SetBulge(d.Bulge);
}

void TdwgVertexFace::ReadEntityData(TkwBitCursor& c) {
    auto& vertex = EntityAs<TkwDXFVertex>();
    TdwgFaceRecordData d;
    ReadFields(c, d);
    vertex.SetFlags(TkwDXFVertex::FlagPolyFaceRecord);
    for (int i = 1; i <= 4; ++i) vertex.SetPolyFaceVertexIndex(i, d.Corners[i - 1]);
}

// The base class gets the first try. True means the data was recognised, even if no flags were
// found in it.
bool TdwgSpline::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsAppID(appHandle)) return false;
    // Holds the last 16-bit item, which acts as the code of the item right after it. 70 followed
    // by the 32-bit 5 sets the flags to 5; with another item between them the code is forgotten.
    int32_t pending = 0;
    for (int32_t i = 1; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        if (item.EType == edtInt16) {
            pending = item.Int16;
            continue;
        }
        if (item.EType == edtInt && pending == 70)
            EntityAs<TkwDXFSpline>().SetFlagsExtented(item.Int);
        pending = 0;
    }
    return true;
}

void TdwgSpline::ReadEntityData(TkwBitCursor& c) {
    auto& spline = EntityAs<TkwDXFSpline>();
    TdwgSplineData d;
    ReadFields(c, d);
    // The scenario is tested bit by bit, so a value of 3 would take both the tangents and the
    // flags.
    const int32_t scenario = DwgSplineScenario(Version(), d);
    spline.SetDegree(static_cast<uint8_t>(d.Degree));
    if (scenario & 2) {
        spline.SetBeginningTangent(d.BeginTangent);
        spline.SetEndingTangent(d.EndTangent);
    }
    if (scenario & 1) {
        // OR-ed in, so that flags the spline already has are kept.
        spline.SetFlags(spline.Flags() | (d.Rational ? 4 : 0));
        spline.SetClosed(d.Closed);
        if (d.Periodic) spline.SetFlags(spline.Flags() | 1);
    }
    // The lists are copied whatever the scenario; an empty one adds nothing.
    for (double knot : d.Knots) spline.AddKnot(knot);
    for (const TdwgSplineControl& control : d.Controls) {
        spline.AddControl(control.Point);
        if (d.Weighted) spline.AddWeight(control.Weight);
    }
    for (const TFPoint& p : d.Fits) spline.AddFit(p);
}

}  // namespace ravlin
