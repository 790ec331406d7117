#include "CAD/render/DrawPoints.h"

#include <cmath>
#include <span>
#include <vector>

#include "CAD/base/VectorMath.h"
#include "CAD/model/Lines.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;

// Thicknesses this small are flat.
constexpr double kFlat = 1e-6;

// Each stroke as a polyline; a one-point stroke as that pixel and the one to its right.
void DrawStrokes(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                 const TkwPointFigure& AFigure) {
    std::vector<DevicePoint>& out = APass.PointBuffer();
    for (size_t k = 0; k < AFigure.StrokeCount(); ++k) {
        out.clear();
        for (const TFPoint& p : AFigure.Stroke(k)) out.push_back(APass.GetPoint(p));
        if (out.size() == 1) out.push_back({NextDeviceUnit(out[0].X), out[0].Y});
        APass.OutPolyline(AEntity, out.data(), static_cast<int32_t>(out.size()));
    }
}

// The figure of a thick point holds its strokes at the base, then the same strokes raised: each
// point of a base stroke is joined to its raised copy.
void DrawVerticalEdges(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                       const TkwPointFigure& AFigure) {
    const size_t half = AFigure.StrokeCount() / 2;
    std::vector<DevicePoint>& out = APass.PointBuffer();
    out.clear();
    for (size_t i = 0; i < half; ++i) {
        const std::span<const TFPoint> base = AFigure.Stroke(i);
        const std::span<const TFPoint> top = AFigure.Stroke(half + i);
        for (size_t k = 0; k < base.size() && k < top.size(); ++k) {
            out.push_back(APass.GetPoint(base[k]));
            out.push_back(APass.GetPoint(top[k]));
        }
    }
    if (out.empty()) return;
    const std::vector<int32_t> counts(out.size() / 2, 2);
    APass.OutPolyPolyline(AEntity, out.data(), counts.data(), static_cast<int32_t>(counts.size()));
}

}  // namespace

void DrawPoint(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* point = dynamic_cast<TkwDXFPoint*>(AEntity);
    if (!point) return;
    APass.Pens.SetPenWidth(APass.Image().NullWidth);
    const bool thick = std::fabs(point->ZThick()) > kFlat;
    if (const TkwPointFigure* figure = point->Figure()) {
        DrawStrokes(APass, AEntity, *figure);
        if (thick) DrawVerticalEdges(APass, AEntity, *figure);
        return;
    }
    const DevicePoint p = APass.GetPoint(point->Point());
    DevicePoint q{NextDeviceUnit(p.X), p.Y};
    if (thick) {
        const DevicePoint top = APass.GetPoint(AddFPoint(point->Point(), ThicknessVector(*point)));
        if (!SameDevicePoint(top, p)) q = top;
    }
    const DevicePoint line[2] = {p, q};
    APass.OutPolyline(AEntity, line, 2);
}

}  // namespace ravlin
