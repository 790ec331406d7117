#include "CAD/dwgdxf/DwgPolylines.h"

#include <cmath>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Splines.h"

namespace ravlin {

namespace {

// Flags of lightweight polylines.
enum : int32_t {
    kLWExtrusion = 1,
    kLWThickness = 2,
    kLWConstantWidth = 4,
    kLWElevation = 8,
    kLWBulges = 16,
    kLWWidths = 32,
    kLWPLinegen = 256,
    kLWClosed = 512,
    kLWVertexIds = 1024
};

// The fewest bits a stored value of each kind takes, to bound counts before reading them.
constexpr uint64_t kMinBitsBD = 2;
constexpr uint64_t kMinBitsBL = 2;
constexpr uint64_t kMinBits3BD = 3 * kMinBitsBD;

TFPoint ReadVertex3BD(TkwBitCursor& c) {
    TFPoint p;
    DwgRead3BD(c, p);
    return p;
}

TkwDXFVertex* AddVertex(TkwDXFPolyline& poly, const TFPoint& point) {
    TkwOwned<TkwDXFVertex> vertex = MakeEntity<TkwDXFVertex>();
    TkwDXFVertex* raw = vertex.get();
    raw->SetPoint(point);
    return AddOwnedEntity(&poly, std::move(vertex)) >= 0 ? raw : nullptr;
}

}  // namespace

void TdwgLWPline::ReadEntityData(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    auto& poly = EntityAs<TkwDXFLWPolyline>();
    const int32_t f = DwgReadBS(c);
    poly.SetClosed((f & kLWClosed) != 0);
    poly.SetIsPLinegen((f & kLWPLinegen) != 0);
    if (f & kLWConstantWidth) poly.SetGlobalWidth(DwgReadBD(c));
    if (f & kLWElevation) poly.SetElevation(DwgReadBD(c));
    if (f & kLWThickness) poly.SetZThick(DwgReadBD(c));
    if (f & kLWExtrusion) poly.SetExtrusion(ReadVertex3BD(c));
    const int32_t n = DwgReadBL(c);
    const int32_t bulges = (f & kLWBulges) ? DwgReadBL(c) : 0;
    const int32_t widths = (f & kLWWidths) ? DwgReadBL(c) : 0;
    const int32_t ids = (f & kLWVertexIds) ? DwgReadBL(c) : 0;
    // Every further point takes at least two DD codes.
    CheckCount(c, n, 4);
    CheckCount(c, bulges, kMinBitsBD);
    CheckCount(c, widths, 2 * kMinBitsBD);
    CheckCount(c, ids, kMinBitsBL);
    std::vector<TkwDXFVertex*> vertices;
    vertices.reserve(static_cast<size_t>(n));
    TFPoint p;
    for (int32_t i = 0; i < n; ++i) {
        if (i == 0 || v <= acR14) {
            p.X = DwgReadRD(c);
            p.Y = DwgReadRD(c);
        } else {
            p.X = DwgReadDD(c, p.X);
            p.Y = DwgReadDD(c, p.Y);
        }
        vertices.push_back(AddVertex(poly, p));
    }
    for (int32_t i = 0; i < bulges; ++i) {
        const double bulge = DwgReadBD(c);
        if (i < n && vertices[size_t(i)]) vertices[size_t(i)]->SetBulge(bulge);
    }
    // One identifier per vertex sits between the bulges and the widths.
    for (int32_t i = 0; i < ids; ++i) DwgReadBL(c);
    for (int32_t i = 0; i < widths; ++i) {
        const double start = DwgReadBD(c);
        const double end = DwgReadBD(c);
        if (i >= n || !vertices[size_t(i)]) continue;
        vertices[size_t(i)]->SetStartWidth(start);
        vertices[size_t(i)]->SetEndWidth(end);
    }
}

void TdwgPolyline::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (FCorrectData) ReadChildHandles(c, 0);
}

void TdwgPolyline::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    TdwgPolylineData d;
    ReadFields(c, d);
    poly.SetClosed((d.Flags & 1) != 0);  // no other flag is taken
    poly.SetStartWidth(d.StartWidth);
    poly.SetEndWidth(d.EndWidth);
    poly.SetZThick(d.Thickness);
    poly.SetElevation(d.Elevation);
    poly.SetExtrusion(d.Extrusion);
    KeepOwnedCount(d.OwnedCount);
}

void TdwgPolyline::KeepOwnedCount(int32_t count) {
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
    poly.SetMeshM(d.DensityM != 0 ? d.DensityM : d.M);
    poly.SetMeshN(d.DensityN != 0 ? d.DensityN : d.N);
    KeepOwnedCount(d.OwnedCount);
}

void TdwgVertex::ReadEntityData(TkwBitCursor& c) {
    TdwgVertexData d;
    ReadFields(c, d);
    KeepVertex(d);
}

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

bool TdwgSpline::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsAppID(appHandle)) return false;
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
    int32_t scenario = DwgReadBS(c);
    if (Version() >= acR2013) {
        // A spline made from fit points stores only those; custom knots (15) mean control
        // points, whatever the scenario says.
        if (DwgReadBL(c) & 1) scenario = 2;
        if (DwgReadBL(c) == 15) scenario = 1;
    }
    spline.SetDegree(static_cast<uint8_t>(DwgReadBS(c)));
    int32_t fitCount = 0, knotCount = 0, controlCount = 0;
    bool weighted = false;
    if (scenario & 2) {
        DwgReadBD(c);  // fit tolerance
        spline.SetBeginningTangent(ReadVertex3BD(c));
        spline.SetEndingTangent(ReadVertex3BD(c));
        fitCount = DwgReadBL(c);
    }
    if (scenario & 1) {
        int32_t flags = spline.Flags();
        if (DwgReadB(c)) flags |= 4;  // rational
        spline.SetFlags(flags);
        spline.SetClosed(DwgReadB(c) != 0);
        if (DwgReadB(c)) spline.SetFlags(spline.Flags() | 1);  // periodic
        DwgReadBD(c);                                          // knot tolerance
        DwgReadBD(c);                                          // control tolerance
        knotCount = DwgReadBL(c);
        controlCount = DwgReadBL(c);
        weighted = DwgReadB(c) != 0;
    }
    CheckCount(c, knotCount, kMinBitsBD);
    CheckCount(c, controlCount, kMinBits3BD + (weighted ? kMinBitsBD : 0));
    CheckCount(c, fitCount, kMinBits3BD);
    for (int32_t i = 0; i < knotCount; ++i) spline.AddKnot(DwgReadBD(c));
    for (int32_t i = 0; i < controlCount; ++i) {
        spline.AddControl(ReadVertex3BD(c));
        if (weighted) spline.AddWeight(DwgReadBD(c));
    }
    for (int32_t i = 0; i < fitCount; ++i) spline.AddFit(ReadVertex3BD(c));
}

}  // namespace ravlin
