#include "CAD/render/DrawEntities.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CAD/base/Matrices.h"
#include "CAD/base/TypedLists.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EffectiveProperties.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawArcs.h"
#include "CAD/render/DrawSolids.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;

// Within two device units in both directions.
bool Touches(DevicePoint a, DevicePoint b) {
    return std::abs(int64_t(a.X) - b.X) <= 2 && std::abs(int64_t(a.Y) - b.Y) <= 2;
}

// The length in drawing units that a number of pixels covers under the current matrix.
double PixelLength(const TkwDrawingPass& APass, double APixels) {
    return GetMatrixRelativeSize(APass.Params().Matrix, APixels);
}

// A curve on a device is drawn with as few of its points as keep each chord within this many
// device units of it: a tenth of a pixel leaves the pixels as they were with all the points.
constexpr double kChordPixels = 0.1;

// The drawing length of kChordPixels on the device, or 0 where a curve keeps all its points
// (exporters, whose units need not be pixels).
double DeviceChordHeight(const TkwDrawingPass& APass) {
    if (APass.Image().IsIterator() || APass.Exp.ExpPolyline) return 0;
    // The largest stretch of any drawing vector onto the device's x and y.
    const TFMatrix& m = APass.Params().Matrix;
    const TFPoint x{m.EX.X, m.EY.X, m.EZ.X}, y{m.EX.Y, m.EY.Y, m.EZ.Y};
    const double xx = DotFPoint(x, x), yy = DotFPoint(y, y), xy = DotFPoint(x, y);
    const double half = (xx - yy) / 2;
    const double stretch = std::sqrt((xx + yy) / 2 + std::sqrt(half * half + xy * xy));
    return stretch > 0 && std::isfinite(stretch) ? kChordPixels / stretch : 0;
}

void OneMorePixel(const TkwDrawingPass& APass, std::vector<DevicePoint>& points) {
    if (!OnePixelApplies(APass) || points.empty()) return;
    points.push_back({points.back().X, NextDeviceUnit(points.back().Y)});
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

// Patterns are measured in drawing units. Inside a scaled insert the points are cut at the
// scales of the inserts around them and the dashes brought back, so that the insert draws its
// dashes as long as they are outside it, also when it scales X and Y differently.
class InsertScale {
public:
    explicit InsertScale(const TkwDrawingPass& APass) {
        ExtractMatrixScale(APass.Params().ConvertMatrixCurrentInsertToWCS, FScale, 1e-100);
        const auto plain = [](double v) { return std::fabs(v - 1) <= 1e-12; };
        const auto usable = [](double v) { return std::isfinite(v) && v > 1e-100; };
        FActive = !(plain(FScale.X) && plain(FScale.Y) && plain(FScale.Z)) && usable(FScale.X) &&
                  usable(FScale.Y) && usable(FScale.Z);
    }
    bool Active() const { return FActive; }
    // The scale as a matrix, for cutters that take one; null when nothing is scaled.
    const TFMatrix* Matrix() {
        if (!FActive) return nullptr;
        FMatrix = TFMatrix{{FScale.X, 0, 0}, {0, FScale.Y, 0}, {0, 0, FScale.Z}, {}};
        return &FMatrix;
    }
    TFPoint Out(const TFPoint& p) const {
        return FActive ? TFPoint{p.X * FScale.X, p.Y * FScale.Y, p.Z * FScale.Z} : p;
    }
    const TFPointList& Out(const TFPointList& points) {
        if (!FActive) return points;
        FPoints.Clear();
        for (const TFPoint& p : points) FPoints.Add(Out(p));
        return FPoints;
    }
    void Back(TFPointList& segments) const {
        if (!FActive) return;
        for (int32_t i = 0, n = segments.Count(); i < n; ++i) {
            const TFPoint p = segments[i];
            segments.SetItem(i, {p.X / FScale.X, p.Y / FScale.Y, p.Z / FScale.Z});
        }
    }

private:
    TFPoint FScale{1, 1, 1};
    bool FActive = false;
    TFMatrix FMatrix;
    TFPointList FPoints;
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

// Mapped rows of the base points and of their raised copies, each point joined to its copy.
// Points the model cut into dashes make rows of dash pairs.
void DrawThickRows(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                   const TkwCADBasePolyline& ACurve) {
    const TFPointList& points = ACurve.PolyPoints();
    const int32_t n = points.Count() / 2;
    const bool dashed = (ACurve.Flags() & TkwCADBasePolyline::FlagDashed) != 0;
    std::vector<DevicePoint> device;
    device.reserve(size_t(n) * 2);
    for (int32_t i = 0; i < 2 * n; ++i) device.push_back(APass.GetPoint(points[i]));
    std::vector<DevicePoint>& out = APass.PointBuffer();
    std::vector<int32_t> counts;
    out.clear();
    for (int32_t row = 0; row < 2; ++row) {
        const DevicePoint* first = device.data() + size_t(row) * n;
        if (dashed) {
            for (int32_t k = 0; k + 1 < n; k += 2) {
                out.insert(out.end(), {first[k], first[k + 1]});
                counts.push_back(2);
            }
            continue;
        }
        out.insert(out.end(), first, first + n);
        if (ACurve.Closed()) out.push_back(first[0]);
        counts.push_back(n + (ACurve.Closed() ? 1 : 0));
    }
    for (int32_t k = 0; k < n; ++k) {
        out.insert(out.end(), {device[size_t(k)], device[size_t(n + k)]});
        counts.push_back(2);
    }
    APass.OutPolyPolyline(AEntity, out.data(), counts.data(), static_cast<int32_t>(counts.size()));
}

// The quads of a wide polyline's outline, mapped; raised ones follow the base ones.
void DrawOutlineQuads(TkwDrawingPass& APass, const TkwDXFEntity* AEntity, const TFPointList& AQuads,
                      bool AThick) {
    std::vector<DevicePoint> device;
    device.reserve(size_t(AQuads.Count()));
    for (const TFPoint& p : AQuads) device.push_back(APass.GetPoint(p));
    APass.Pens.SetColor(APass.Params().Color, ctBrush);
    DrawQuads(APass, AEntity, device, AThick);
}

// The curve's own points, solid or cut into its visible dashes.
void DrawChain(TkwDrawingPass& APass, TkwDXFEntity* AEntity, const TkwCADBasePolyline& ACurve) {
    const bool closed = ACurve.Closed();
    // Points already cut into dashes by the model are drawn as they are.
    const bool preDashed = (ACurve.Flags() & TkwCADBasePolyline::FlagDashed) != 0;
    TkwLines* dashes = preDashed ? nullptr : VisibleDashes(APass, AEntity);
    // A curve that put its points off keeps putting them off: they are made for this draw only.
    thread_local std::vector<TFPoint> putOff;
    const int32_t stride = dashes ? 1 : ACurve.PointStride(DeviceChordHeight(APass));
    if (!dashes && ACurve.PutOffPoints(putOff, stride) && putOff.size() > 1) {
        DrawPointList(APass, AEntity, std::span<const TFPoint>(putOff), closed);
        return;
    }
    const TFPointList& points = ACurve.PolyPoints();
    if (!dashes) {
        if (points.Count() == 1) {
            APass.OutPixel(AEntity, APass.GetPoint(points[0]), APass.Params().Color);
            return;
        }
        std::span<const TFPoint> drawn(points.begin(), points.end());
        if (stride > 1) {
            // The same points as when put off, so a curve looks the same either way.
            putOff.clear();
            for (size_t i = 0; i < drawn.size(); i += size_t(stride)) putOff.push_back(drawn[i]);
            if ((drawn.size() - 1) % size_t(stride) != 0) putOff.push_back(drawn.back());
            drawn = putOff;
        }
        DrawPointList(APass, AEntity, drawn, closed);
        return;
    }
    ScaledPattern scaled(APass, AEntity, *dashes);
    InsertScale insert(APass);
    TFPointList segments;
    // A curve or a polyline with a continuous pattern carries one pattern along its length;
    // other polylines start it again at each vertex.
    const bool continuous = ACurve.EntType() != cePolyline && ACurve.EntType() != ceLWPolyline;
    if (continuous || ACurve.IsPLinegen())
        dashes->Curve(insert.Out(points), &segments, closed);
    else
        dashes->Poly(insert.Out(points), segments, closed);
    insert.Back(segments);
    DrawDashedSegments(APass, AEntity, segments);
}

// Each dash of a thick line as the closed outline it sweeps.
void DrawSweptDashes(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                     const TFPointList& ASegments, const TFPoint& AUp) {
    std::vector<DevicePoint>& out = APass.PointBuffer();
    out.clear();
    for (int32_t i = 0; i + 1 < ASegments.Count(); i += 2) {
        const TFPoint& a = ASegments[i];
        const TFPoint& b = ASegments[i + 1];
        for (const TFPoint& p : {a, b, AddFPoint(b, AUp), AddFPoint(a, AUp), a})
            out.push_back(APass.GetPoint(p));
    }
    if (out.empty()) return;
    const std::vector<int32_t> counts(out.size() / 5, 5);
    APass.OutPolyPolyline(AEntity, out.data(), counts.data(), static_cast<int32_t>(counts.size()));
}

}  // namespace

bool SameDevicePoint(platform::TPoint A, platform::TPoint B) {
    return A.X == B.X && A.Y == B.Y;
}

int32_t NextDeviceUnit(int32_t V) {
    return V == INT32_MAX ? V : V + 1;
}

bool OnePixelApplies(const TkwDrawingPass& APass) {
    return APass.AddOnePixel && APass.Pens.FPenWidth <= 1 && !APass.Image().IsIterator();
}

TFPoint ThicknessVector(const TkwDXFPenLine& AEntity) {
    const TFPoint n = NormalizeFPoint(AEntity.Extrusion());
    const double t = AEntity.ZThick();
    return {n.X * t, n.Y * t, n.Z * t};
}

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

void DrawDeviceSegment(TkwDrawingPass& APass, const TkwDXFEntity* AEntity, DevicePoint A,
                       DevicePoint B) {
    if (SameDevicePoint(A, B)) {
        APass.OutPixel(AEntity, A, APass.Params().Color);
        return;
    }
    // Its two ends and the extra pixel at its end, as OneMorePixel adds it.
    const DevicePoint out[3] = {A, B, {B.X, NextDeviceUnit(B.Y)}};
    APass.OutPolyline(AEntity, out, OnePixelApplies(APass) ? 3 : 2);
}

void DrawPointList(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                   std::span<const TFPoint> APoints, bool AClosed) {
    if (APoints.size() < 2) return;
    if (APoints.size() == 2)
        return DrawDeviceSegment(APass, AEntity, APass.GetPoint(APoints[0]),
                                 APass.GetPoint(APoints[1]));
    std::vector<DevicePoint>& out = APass.PointBuffer();
    // Room for every point, a skipped one before each and the closing one: written in place.
    out.resize(2 * APoints.size() + 1);
    DevicePoint* end = out.data();
    const double tolerance = PixelLength(APass, 0.5);
    const TFPoint* last = &APoints[0];
    *end++ = APass.GetPoint(*last);
    const TFPoint* skipped = nullptr;
    for (const TFPoint& p : APoints.subspan(1)) {
        const bool far = std::fabs(p.X - last->X) > tolerance ||
                         std::fabs(p.Y - last->Y) > tolerance ||
                         std::fabs(p.Z - last->Z) > tolerance;
        if (!far) {
            skipped = &p;
            continue;
        }
        if (skipped) {
            const DevicePoint s = APass.GetPoint(*skipped);
            if (!SameDevicePoint(s, end[-1])) *end++ = s;
            skipped = nullptr;
        }
        *end++ = APass.GetPoint(p);
        last = &p;
    }
    out.resize(size_t(end - out.data()));
    if (AClosed && out.size() > 2) {
        // Stroked as one closed figure, so that the corner at the start joins too.
        out.push_back(out.front());
        APass.OutClosedPolyline(AEntity, out.data(), static_cast<int32_t>(out.size()));
        return;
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
        if (SameDevicePoint(a, b) && !wide) {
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
            points.push_back({points.back().X, NextDeviceUnit(points.back().Y)});
            ++counts.back();
        }
        points.push_back(a);
        points.push_back(b);
        counts.push_back(2);
    }
    if (counts.empty()) return;
    if (OnePixelApplies(APass)) {
        points.push_back({points.back().X, NextDeviceUnit(points.back().Y)});
        ++counts.back();
    }
    APass.OutPolyPolyline(AEntity, points.data(), counts.data(),
                          static_cast<int32_t>(counts.size()));
}

void DrawLine(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    // Lines, rays and construction lines are all lines: the kind tells without a cast.
    const TkwCADEntities kind = AEntity->EntType();
    auto* line = kind == ceLine || kind == ceRay || kind == ceXline
                     ? static_cast<TkwDXFLine*>(AEntity)
                     : dynamic_cast<TkwDXFLine*>(AEntity);
    if (!line) return;
    TkwLines* dashes = VisibleDashes(APass, AEntity);
    if (line->ZThick() != 0 && !dashes) {
        // A thick line is the outline of the face it sweeps along its extrusion.
        const TFPoint up = ThicknessVector(*line);
        const auto [a, b] = APass.LineEnds(*line);
        const TFPoint outline[5] = {a, b, AddFPoint(b, up), AddFPoint(a, up), a};
        DrawPointList(APass, AEntity, outline, false);
        return;
    }
    if (dashes) {
        ScaledPattern scaled(APass, AEntity, *dashes);
        const InsertScale insert(APass);
        TFPointList segments;
        const auto [a, b] = APass.LineEnds(*line);
        dashes->Line(insert.Out(a), insert.Out(b), segments);
        insert.Back(segments);
        if (line->ZThick() != 0)
            DrawSweptDashes(APass, AEntity, segments, ThicknessVector(*line));
        else
            DrawDashedSegments(APass, AEntity, segments);
        return;
    }
    if (const DevicePoint* measured = APass.MeasuredEnds(AEntity))
        return DrawDeviceSegment(APass, AEntity, measured[0], measured[1]);
    DrawPointList(APass, AEntity, APass.LineEnds(*line), false);
}

void DrawCurve(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    // Only the circle's classes answer these kinds: a drawing of many circles casts none.
    const TkwCADEntities kind = AEntity->EntType();
    const bool round = kind == ceCircle || kind == ceArc || kind == ceEllipse;
    auto* curve = round ? static_cast<TkwCADBasePolyline*>(AEntity)
                        : dynamic_cast<TkwCADBasePolyline*>(AEntity);
    if (!curve || !curve->HasPoints()) return;
    auto* polyline = round ? nullptr : dynamic_cast<TkwDXFPolyline*>(curve);
    if (polyline && polyline->IsPolygonMesh()) return DrawMesh(APass, *polyline);
    if (polyline && polyline->IsPolyFaceMesh()) return DrawPolyFace(APass, *polyline);
    // A polyface shows the edges of its faces only; its vertices alone draw nothing.
    if (polyline && (polyline->Flags() & TkwDXFPolyline::FlagPolyFace) != 0 &&
        !polyline->IsMesh() && !polyline->PolyFaceVertexIndexes())
        return;
    const TFPointList* quads = polyline && polyline->Arrows() && polyline->Arrows()->Count() > 3
                                   ? polyline->Arrows()
                                   : nullptr;
    if (curve->IsPolyZThickness()) {
        // A thick wide polyline shows the boxes its quads sweep, nothing of its centre line.
        if (quads) return DrawOutlineQuads(APass, AEntity, *quads, true);
        return DrawThickRows(APass, AEntity, *curve);
    }
    if (DrawDeviceCurve(APass, AEntity, *curve)) return;
    DrawChain(APass, AEntity, *curve);
    if (!quads) return;
    // The outline carries the pattern the centre line is drawn with: it is cut again when that
    // pattern differs from the one it was made with.
    if (TkwLines* dashes = VisibleDashes(APass, AEntity)) {
        ScaledPattern scaled(APass, AEntity, *dashes);
        InsertScale insert(APass);
        ApplyPolylineWidth(polyline, dashes, insert.Matrix());
    } else {
        ApplyPolylineWidth(polyline, nullptr, nullptr);
    }
    if (polyline->Arrows() && polyline->Arrows()->Count() > 3)
        DrawOutlineQuads(APass, AEntity, *polyline->Arrows(), false);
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
            const InsertScale insert(APass);
            TFPointList segments;
            dashes->Line(insert.Out(a), insert.Out(b), segments);
            insert.Back(segments);
            DrawDashedSegments(APass, AEntity, segments);
        } else {
            const DevicePoint ends[2] = {APass.GetPoint(a), APass.GetPoint(b)};
            APass.OutPolyline(AEntity, ends, 2);
        }
    }
}

}  // namespace ravlin
