#include "CAD/render/DrawEntities.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CAD/base/Matrices.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;

bool SamePoint(DevicePoint a, DevicePoint b) {
    return a.X == b.X && a.Y == b.Y;
}

// One device unit further, saturated at the end of the range far-off points are clamped to.
int32_t Next(int32_t v) {
    return v == INT32_MAX ? v : v + 1;
}

// Within two device units in both directions.
bool Touches(DevicePoint a, DevicePoint b) {
    return std::abs(int64_t(a.X) - b.X) <= 2 && std::abs(int64_t(a.Y) - b.Y) <= 2;
}

// The length in drawing units that a number of pixels covers under the current matrix.
double PixelLength(const TkwDrawingPass& APass, double APixels) {
    return GetMatrixRelativeSize(APass.Params().Matrix, APixels);
}

// The last pixel of a thin line is drawn too, so short lines and line ends show.
bool OnePixelApplies(const TkwDrawingPass& APass) {
    return APass.AddOnePixel && APass.Pens.FPenWidth <= 1 && !APass.Image().IsIterator();
}

void OneMorePixel(const TkwDrawingPass& APass, std::vector<DevicePoint>& points) {
    if (!OnePixelApplies(APass) || points.empty()) return;
    points.push_back({points.back().X, Next(points.back().Y)});
}

// The pattern of the entity being drawn, scaled for it while the object lives.
class ScaledPattern {
public:
    ScaledPattern(const TkwDrawingPass& APass, const TkwDXFEntity* AEntity, TkwLines& ALines)
        : FLines(ALines), FOldScale(ALines.Scale()) {
        const TkwDXFConverter* conv = APass.Image().Converter();
        const double global = conv ? conv->LTScale() : 1.0;
        ALines.SetScale(global * FOldScale * AEntity->LineTypeScale());
    }
    ~ScaledPattern() { FLines.SetScale(FOldScale); }
    ScaledPattern(const ScaledPattern&) = delete;
    ScaledPattern& operator=(const ScaledPattern&) = delete;

private:
    TkwLines& FLines;
    double FOldScale;
};

// The pattern to cut the entity with, or null when it is drawn solid.
TkwLines* VisibleDashes(const TkwDrawingPass& APass, const TkwDXFEntity* AEntity) {
    TkwLines* lines = APass.EntityLines();
    if (!lines || lines->IsSolid()) return nullptr;
    return IsLinePatternVisible(APass, AEntity, *lines) ? lines : nullptr;
}

// Mapped rows of N points (N + 1 closed), then columns of every N-th point (the first again
// when closed in M), as one poly-polyline.
void DrawMesh(TkwDrawingPass& APass, const TkwDXFPolyline& AMesh) {
    const int32_t m = AMesh.MeshM(), n = AMesh.MeshN();
    const TFPointList& points = AMesh.PolyPoints();
    std::vector<DevicePoint> device;
    device.reserve(size_t(points.Count()));
    for (const TFPoint& p : points) device.push_back(APass.GetPoint(p));
    std::vector<DevicePoint>& out = APass.PointBuffer();
    std::vector<int32_t> counts;
    out.clear();
    for (int32_t row = 0; row < m; ++row) {
        for (int32_t col = 0; col < n; ++col) out.push_back(device[size_t(row) * n + col]);
        if (AMesh.IsMeshNClosed()) out.push_back(device[size_t(row) * n]);
        counts.push_back(n + (AMesh.IsMeshNClosed() ? 1 : 0));
    }
    for (int32_t col = 0; col < n; ++col) {
        for (int32_t row = 0; row < m; ++row) out.push_back(device[size_t(row) * n + col]);
        if (AMesh.IsMeshMClosed()) out.push_back(device[size_t(col)]);
        counts.push_back(m + (AMesh.IsMeshMClosed() ? 1 : 0));
    }
    APass.OutPolyPolyline(&AMesh, out.data(), counts.data(), static_cast<int32_t>(counts.size()));
}

// The edges of each face record (four vertex numbers from 1), as 2-point parts.
void DrawPolyFace(TkwDrawingPass& APass, const TkwDXFPolyline& AFaces) {
    const TkwIntegerList* indexes = AFaces.PolyFaceVertexIndexes();
    const TFPointList& points = AFaces.PolyPoints();
    if (!indexes) return;
    std::vector<DevicePoint>& out = APass.PointBuffer();
    out.clear();
    for (int32_t face = 0; face + 3 < indexes->Count(); face += 4) {
        DevicePoint corners[4];
        int used = 0;
        for (int k = 0; k < 4; ++k) {
            const int64_t index = std::abs(int64_t(indexes->GetItem(face + k)));
            if (index == 0) continue;
            // A vertex number beyond the vertices ends the face.
            if (index > points.Count()) break;
            corners[used++] = APass.GetPoint(points[int32_t(index - 1)]);
        }
        for (int k = 0; used > 1 && k < used; ++k) {
            out.push_back(corners[k]);
            out.push_back(corners[(k + 1) % used]);
        }
    }
    if (out.empty()) return;
    const std::vector<int32_t> counts(out.size() / 2, 2);
    APass.OutPolyPolyline(&AFaces, out.data(), counts.data(), static_cast<int32_t>(counts.size()));
}

// The outline of a wide polyline: groups of four corners, each filled in the entity's colour.
void DrawQuads(TkwDrawingPass& APass, const TkwDXFEntity* AEntity, const TFPointList& AQuads) {
    APass.Pens.SetColor(APass.Params().Color, ctBrush);
    DevicePoint quad[4];
    for (int32_t i = 0; i + 3 < AQuads.Count(); i += 4) {
        for (int k = 0; k < 4; ++k) quad[k] = APass.GetPoint(AQuads[i + k]);
        APass.OutPolygon(AEntity, quad, 4);
    }
}

// The curve's own points, solid or cut into its visible dashes.
void DrawChain(TkwDrawingPass& APass, TkwDXFEntity* AEntity, const TkwCADBasePolyline& ACurve) {
    const TFPointList& points = ACurve.PolyPoints();
    const bool closed = ACurve.Closed();
    // Points already cut into dashes by the model are drawn as they are.
    const bool preDashed = (ACurve.Flags() & TkwCADBasePolyline::FlagDashed) != 0;
    TkwLines* dashes = preDashed ? nullptr : VisibleDashes(APass, AEntity);
    if (!dashes) {
        if (points.Count() == 1) {
            APass.OutPixel(AEntity, APass.GetPoint(points[0]), APass.Params().Color);
            return;
        }
        DrawPointList(APass, AEntity, std::span<const TFPoint>(points.begin(), points.end()),
                      closed);
        return;
    }
    ScaledPattern scaled(APass, AEntity, *dashes);
    TFPointList segments;
    // A curve or a polyline with a continuous pattern carries one pattern along its length;
    // other polylines start it again at each vertex.
    const bool continuous = ACurve.EntType() != cePolyline && ACurve.EntType() != ceLWPolyline;
    if (continuous || ACurve.IsPLinegen())
        dashes->Curve(points, &segments, closed);
    else
        dashes->Poly(points, segments, closed);
    DrawDashedSegments(APass, AEntity, segments);
}

}  // namespace

bool IsLinePatternVisible(const TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                          const TkwLines& ALines) {
    const TkwDXFConverter* conv = APass.Image().Converter();
    const double scale = (conv ? conv->LTScale() : 1.0) * ALines.Scale() * AEntity->LineTypeScale();
    const double longest = std::fabs(ALines.MaxSizeOfPatterns() * scale);
    // The DXF and DWG images measure with the view; the others with where the pass stands.
    const TFMatrix& m =
        APass.Image().IsNativeCADFormat() ? APass.Image().DrawMatrix() : APass.Params().Matrix;
    const TFPoint v = TransformVector({longest, longest, 0}, m);
    return std::fabs(v.X) > 1.5 || std::fabs(v.Y) > 1.5;
}

void DrawPointList(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                   std::span<const TFPoint> APoints, bool AClosed) {
    if (APoints.size() < 2) return;
    std::vector<DevicePoint>& out = APass.PointBuffer();
    out.clear();
    if (APoints.size() == 2) {
        const DevicePoint a = APass.GetPoint(APoints[0]), b = APass.GetPoint(APoints[1]);
        if (SamePoint(a, b)) {
            APass.OutPixel(AEntity, a, APass.Params().Color);
            return;
        }
        out = {a, b};
        OneMorePixel(APass, out);
        APass.OutPolyline(AEntity, out.data(), static_cast<int32_t>(out.size()));
        return;
    }
    const double tolerance = PixelLength(APass, 0.5);
    TFPoint last = APoints[0];
    out.push_back(APass.GetPoint(last));
    const TFPoint* skipped = nullptr;
    for (size_t i = 1; i < APoints.size(); ++i) {
        const TFPoint& p = APoints[i];
        const bool far = std::fabs(p.X - last.X) > tolerance ||
                         std::fabs(p.Y - last.Y) > tolerance || std::fabs(p.Z - last.Z) > tolerance;
        if (!far) {
            skipped = &APoints[i];
            continue;
        }
        if (skipped) {
            const DevicePoint s = APass.GetPoint(*skipped);
            if (!SamePoint(s, out.back())) out.push_back(s);
            skipped = nullptr;
        }
        out.push_back(APass.GetPoint(p));
        last = p;
    }
    if (AClosed)
        out.push_back(out.front());
    else
        OneMorePixel(APass, out);
    if (out.size() < 2) return;
    APass.OutPolyline(AEntity, out.data(), static_cast<int32_t>(out.size()));
}

void DrawDashedSegments(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                        const TFPointList& ASegments) {
    std::vector<DevicePoint>& points = APass.PointBuffer();
    std::vector<int32_t> counts;
    points.clear();
    const bool wide = APass.Pens.FPenWidth > 1;
    for (int32_t i = 0; i + 1 < ASegments.Count(); i += 2) {
        const DevicePoint a = APass.GetPoint(ASegments[i]), b = APass.GetPoint(ASegments[i + 1]);
        if (SamePoint(a, b) && !wide) {
            APass.OutPixel(AEntity, a, APass.Params().Color);
            continue;
        }
        const bool continues = !counts.empty() && Touches(points.back(), a);
        if (continues) {
            points.push_back(b);
            ++counts.back();
            continue;
        }
        if (!counts.empty() && OnePixelApplies(APass)) {
            points.push_back({points.back().X, Next(points.back().Y)});
            ++counts.back();
        }
        points.push_back(a);
        points.push_back(b);
        counts.push_back(2);
    }
    if (counts.empty()) return;
    if (OnePixelApplies(APass)) {
        points.push_back({points.back().X, Next(points.back().Y)});
        ++counts.back();
    }
    APass.OutPolyPolyline(AEntity, points.data(), counts.data(),
                          static_cast<int32_t>(counts.size()));
}

void DrawPoint(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* point = dynamic_cast<TkwDXFPoint*>(AEntity);
    if (!point) return;
    APass.Pens.SetPenWidth(APass.Image().NullWidth);
    const DevicePoint p = APass.GetPoint(point->Point());
    const DevicePoint line[2] = {p, {Next(p.X), p.Y}};
    APass.OutPolyline(AEntity, line, 2);
}

void DrawLine(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* line = dynamic_cast<TkwDXFLine*>(AEntity);
    if (!line) return;
    if (line->ZThick() != 0 && !VisibleDashes(APass, AEntity)) {
        // A thick line is the outline of the face it sweeps along its extrusion.
        const TFPoint n = NormalizeFPoint(line->Extrusion());
        const double t = line->ZThick();
        const TFPoint up{n.X * t, n.Y * t, n.Z * t};
        const TFPoint a = line->Point(), b = line->Point1();
        const TFPoint outline[5] = {a, b, AddFPoint(b, up), AddFPoint(a, up), a};
        DrawPointList(APass, AEntity, outline, false);
        return;
    }
    if (TkwLines* dashes = VisibleDashes(APass, AEntity)) {
        ScaledPattern scaled(APass, AEntity, *dashes);
        TFPointList segments;
        dashes->Line(line->Point(), line->Point1(), segments);
        DrawDashedSegments(APass, AEntity, segments);
        return;
    }
    const TFPoint ends[2] = {line->Point(), line->Point1()};
    DrawPointList(APass, AEntity, ends, false);
}

void DrawCurve(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* curve = dynamic_cast<TkwCADBasePolyline*>(AEntity);
    if (!curve || curve->PointCount() == 0) return;
    if (auto* polyline = dynamic_cast<TkwDXFPolyline*>(curve)) {
        if (polyline->IsPolygonMesh()) return DrawMesh(APass, *polyline);
        if (polyline->IsPolyFaceMesh()) return DrawPolyFace(APass, *polyline);
    }
    DrawChain(APass, AEntity, *curve);
    auto* polyline = dynamic_cast<TkwDXFPolyline*>(curve);
    if (polyline && polyline->Arrows() && polyline->Arrows()->Count() > 3)
        DrawQuads(APass, AEntity, *polyline->Arrows());
}

void Draw3DFace(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* face = dynamic_cast<TkwDXFSolid*>(AEntity);
    if (!face) return;
    const TFPoint corners[4] = {face->Point(), face->Point1(), face->Point2(), face->Point3()};
    const int32_t hidden = AEntity->Flags();
    TkwLines* dashes = VisibleDashes(APass, AEntity);
    for (int edge = 0; edge < 4; ++edge) {
        if ((hidden & (1 << edge)) != 0) continue;
        const TFPoint& a = corners[edge];
        const TFPoint& b = corners[(edge + 1) % 4];
        if (dashes) {
            ScaledPattern scaled(APass, AEntity, *dashes);
            TFPointList segments;
            dashes->Line(a, b, segments);
            DrawDashedSegments(APass, AEntity, segments);
        } else {
            const DevicePoint ends[2] = {APass.GetPoint(a), APass.GetPoint(b)};
            APass.OutPolyline(AEntity, ends, 2);
        }
    }
}

void DrawSolid(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* solid = dynamic_cast<TkwDXFSolid*>(AEntity);
    if (!solid) return;
    APass.Pens.SetPenWidth(1);
    APass.Pens.SetColor(APass.Params().Color, ctBrush);
    TkwPoints4 corners;
    const int32_t n = solid->GetPoints(corners, false, true);
    std::vector<DevicePoint>& points = APass.PointBuffer();
    points.clear();
    for (int32_t i = 0; i < n && i < 4; ++i) {
        const DevicePoint d = APass.GetPoint(corners[size_t(i)]);
        if (points.empty() || !SamePoint(points.back(), d)) points.push_back(d);
    }
    if (points.size() > 1 && SamePoint(points.front(), points.back())) points.pop_back();
    if (points.size() == 1) {
        APass.OutPixel(AEntity, points.front(), APass.Params().Color);
        return;
    }
    points.push_back(points.front());
    APass.OutPolygon(AEntity, points.data(), static_cast<int32_t>(points.size()));
}

}  // namespace ravlin
