#include "CAD/render/DrawSolids.h"

#include <cmath>
#include <utility>

#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Solids.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;

// Thicknesses shorter than this on the device plane are seen end-on.
constexpr double kEndOn = 1e-6;

// A solid is drawn from its corners as stored: while it is drawn the pass's matrix holds its
// extrusion (TkwDXFSolid::IterateFiltered).

// Whether the thickness shows in the view: its vector reaches across the device plane. A
// solid seen straight along its extrusion faces the viewer and shows its base alone.
bool ThicknessShows(const TkwDrawingPass& APass, const TkwDXFSolid& ASolid) {
    if (ASolid.ZThick() == 0) return false;
    const TFPoint v = TransformVector({0, 0, ASolid.ZThick()}, APass.Params().Matrix);
    return std::hypot(v.X, v.Y) > kEndOn;
}

// A solid stores its corners two by two (the third and fourth are the far pair), so its outline
// runs 1, 2, 4, 3; the corners of a merged solid already come in outline order.
int32_t OutlineCorners(const TkwDXFSolid& ASolid, TkwPoints4& APoints, bool AAddZThick) {
    const int32_t n = ASolid.GetPoints(APoints, AAddZThick, false);
    if (n == 4) std::swap(APoints[2], APoints[3]);
    return n;
}

void DrawTopAndSides(TkwDrawingPass& APass, const TkwDXFSolid& ASolid) {
    TkwPoints4 base, top;
    OutlineCorners(ASolid, base, false);
    OutlineCorners(ASolid, top, true);
    std::vector<DevicePoint> device;
    device.reserve(8);
    for (const TFPoint& p : base) device.push_back(APass.GetPoint(p));
    for (const TFPoint& p : top) device.push_back(APass.GetPoint(p));
    DrawQuads(APass, &ASolid, device, true);
}

}  // namespace

void DrawQuads(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
               const std::vector<DevicePoint>& APoints, bool AThick) {
    const size_t groups = APoints.size() / 4;
    if (!AThick) {
        for (size_t g = 0; g < groups; ++g) APass.OutPolygon(AEntity, APoints.data() + 4 * g, 4);
        return;
    }
    const size_t half = groups / 2;
    std::vector<DevicePoint>& out = APass.PointBuffer();
    std::vector<int32_t> counts;
    out.clear();
    for (size_t g = 0; g < half; ++g) {
        const DevicePoint* base = APoints.data() + 4 * g;
        const DevicePoint* top = APoints.data() + 4 * (half + g);
        for (const DevicePoint* quad : {base, top}) {
            out.insert(out.end(), {quad[0], quad[1], quad[2], quad[3], quad[0]});
            counts.push_back(5);
        }
        for (int k = 0; k < 4; ++k) {
            out.insert(out.end(), {base[k], top[k]});
            counts.push_back(2);
        }
    }
    APass.OutPolyPolyline(AEntity, out.data(), counts.data(), static_cast<int32_t>(counts.size()));
}

void DrawSolid(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* solid = dynamic_cast<TkwDXFSolid*>(AEntity);
    if (!solid) return;
    APass.Pens.SetPenWidth(1);
    APass.Pens.SetColor(APass.Params().Color, ctBrush);
    TkwPoints4 corners;
    const int32_t n = OutlineCorners(*solid, corners, false);
    std::vector<DevicePoint>& points = APass.PointBuffer();
    points.clear();
    for (int32_t i = 0; i < n && i < 4; ++i) {
        const DevicePoint d = APass.GetPoint(corners[size_t(i)]);
        if (points.empty() || !SameDevicePoint(points.back(), d)) points.push_back(d);
    }
    if (points.size() > 1 && SameDevicePoint(points.front(), points.back())) points.pop_back();
    const bool sides = ThicknessShows(APass, *solid) && !APass.Image().IsIterator();
    if (points.size() == 1 && !sides) {
        APass.OutPixel(AEntity, points.front(), APass.Params().Color);
        return;
    }
    if (points.size() > 1) {
        points.push_back(points.front());
        APass.OutPolygon(AEntity, points.data(), static_cast<int32_t>(points.size()));
    }
    if (sides) DrawTopAndSides(APass, *solid);
}

}  // namespace ravlin
