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

void TdwgPolyline::ReadOwnedCount(TkwBitCursor& c) {
    if (Version() >= acR2004) FSubEnts = DwgReadBL(c);
}

void TdwgPolyline::ReadEntityData(TkwBitCursor& c) {
    const TkwDWGVersion v = Version();
    auto& poly = EntityAs<TkwDXFPolyline>();
    poly.SetClosed((DwgReadBS(c) & 1) != 0);  // no other flag is taken
    DwgReadBS(c);                             // curve type
    poly.SetStartWidth(DwgReadBD(c));
    poly.SetEndWidth(DwgReadBD(c));
    poly.SetZThick(DwgReadBT(c, v));
    poly.SetElevation(DwgReadBD(c));
    TFPoint extrusion;
    DwgReadBE(c, v, extrusion);
    poly.SetExtrusion(extrusion);
    ReadOwnedCount(c);
}

void TdwgPolyline3D::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    DwgReadRC(c);  // curve type
    poly.SetPolyline3D(true);
    poly.SetClosed((DwgReadRC(c) & 1) != 0);
    ReadOwnedCount(c);
}

void TdwgPFace::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    poly.SetFlags(TkwDXFPolyline::FlagPolyFace);
    poly.SetMeshM(DwgReadBS(c));
    poly.SetMeshN(DwgReadBS(c));
    ReadOwnedCount(c);
}

void TdwgPolyMesh::ReadEntityData(TkwBitCursor& c) {
    auto& poly = EntityAs<TkwDXFPolyline>();
    const int32_t flags = DwgReadBS(c);
    poly.SetFlags(flags);
    poly.SetClosed((flags & 1) != 0);
    DwgReadBS(c);  // curve type
    poly.SetMeshM(DwgReadBS(c));
    poly.SetMeshN(DwgReadBS(c));
    const int32_t densityM = DwgReadBS(c);
    const int32_t densityN = DwgReadBS(c);
    if (densityM != 0) poly.SetMeshM(densityM);
    if (densityN != 0) poly.SetMeshN(densityN);
    ReadOwnedCount(c);
}

void TdwgVertex::ReadEntityData(TkwBitCursor& c) {
    auto& vertex = EntityAs<TkwDXFVertex>();
    vertex.SetFlags(DwgReadRC(c));
    vertex.SetPoint(ReadVertex3BD(c));
}

void TdwgVertex2D::ReadEntityData(TkwBitCursor& c) {
    TdwgVertex::ReadEntityData(c);
    auto& vertex = EntityAs<TkwDXFVertex>();
    const double start = DwgReadBD(c);
    // A negative start width stands for both widths.
    const double end = start < 0 ? -start : DwgReadBD(c);
    vertex.SetStartWidth(std::fabs(start));
    vertex.SetEndWidth(end);
    vertex.SetBulge(DwgReadBD(c));
    if (Version() >= acR2010) DwgReadBL(c);  // vertex identifier
    DwgReadBD(c);                            // tangent direction
}

void TdwgVertexFace::ReadEntityData(TkwBitCursor& c) {
    auto& vertex = EntityAs<TkwDXFVertex>();
    vertex.SetFlags(TkwDXFVertex::FlagPolyFaceRecord);
    for (int i = 1; i <= 4; ++i) vertex.SetPolyFaceVertexIndex(i, DwgReadBS(c));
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
