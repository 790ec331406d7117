#include "CAD/render/DrawEntities.h"

#include "CAD/model/CADIterate.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/Lines.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

// Appends a device point unless it repeats the last one: long chains of tiny segments collapse.
void AddDevicePoint(std::vector<platform::TPoint>& points, platform::TPoint p) {
    if (!points.empty() && points.back().X == p.X && points.back().Y == p.Y) return;
    points.push_back(p);
}

void OutChain(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
              std::vector<platform::TPoint>& points) {
    // A chain that collapsed to one device point still shows as that point.
    if (points.size() == 1) points.push_back(points.front());
    APass.OutPolyline(AEntity, points.data(), static_cast<int32_t>(points.size()));
}

}  // namespace

void DrawPoint(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* point = dynamic_cast<TkwDXFPoint*>(AEntity);
    if (!point) return;
    APass.OutPixel(AEntity, APass.GetPoint(point->Point()), APass.Params().Color);
}

void DrawLine(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* line = dynamic_cast<TkwDXFLine*>(AEntity);
    if (!line) return;
    std::vector<platform::TPoint>& points = APass.PointBuffer();
    points.clear();
    AddDevicePoint(points, APass.GetPoint(line->Point()));
    AddDevicePoint(points, APass.GetPoint(line->Point1()));
    OutChain(APass, AEntity, points);
}

void DrawCurve(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* curve = dynamic_cast<TkwCADBasePolyline*>(AEntity);
    if (!curve || curve->PointCount() == 0) return;
    std::vector<platform::TPoint>& points = APass.PointBuffer();
    points.clear();
    for (const TFPoint& p : curve->PolyPoints()) AddDevicePoint(points, APass.GetPoint(p));
    if (curve->Closed() && points.size() > 2) points.push_back(points.front());
    OutChain(APass, AEntity, points);
}

}  // namespace ravlin
