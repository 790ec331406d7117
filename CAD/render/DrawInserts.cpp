#include "CAD/render/DrawInserts.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Xref.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

// Doubling a step of one drawing unit this often covers any zoom a double can hold.
constexpr int kMaxStepDoublings = 1100;

int Sign(int64_t v) {
    return (v > 0) - (v < 0);
}

}  // namespace

// ----- entering and leaving

int32_t TkwDrawInserts::EnterInsert(TkwDXFEntity* AEntity) {
    // Without a block the insert is neither entered nor finished, so it must not push a clip
    // that nothing would pop.
    if (!AEntity->InsertBlock()) return 0;
    TkwCADImage& image = FPass.Image();
    const TkwDXFEntity* clip = nullptr;
    if (image.GetClipInsert(AEntity, clip)) image.ApplySpatialFilter(AEntity, clip);
    return 1;
}

int32_t TkwDrawInserts::EnterDimension(TkwDXFEntity* AEntity) {
    return FPass.Image().DimensionsVisible() && AEntity->InsertBlock() ? 1 : 0;
}

void TkwDrawInserts::LeaveInsert(const TkwDXFEntity* AEntity) {
    if (FClipped.empty() || FClipped.back() != AEntity) return;
    FClipped.pop_back();
    FPass.PopClip(nullptr, 0);
    if (FPass.FIsIterator) return;
    // The clip box of the level below becomes the pass's view again.
    if (TkwRegion* top = FPass.FRegionStack->Top())
        FPass.SelectClipRegion(AEntity, top);
    else
        FPass.SelectClipRegion(AEntity, &FPass.FCanvasRegion);
}

void TkwDrawInserts::EnterXRef(TkwDXFEntity* AEntity) {
    FXrefStack.push_back(AEntity);
    FServicesImage = XrefImage(AEntity);
}

void TkwDrawInserts::LeaveXRef(const TkwDXFEntity* AEntity) {
    // A reference out of view was never entered, but its walk still finishes it.
    if (FXrefStack.empty() || FXrefStack.back() != AEntity) return;
    FXrefStack.pop_back();
    // The rest of an outer external drawing keeps its own fonts, not the host's.
    FServicesImage = FXrefStack.empty() ? nullptr : XrefImage(FXrefStack.back());
}

TkwCADImage* TkwDrawInserts::XrefImage(const TkwDXFEntity* AEntity) {
    auto* xref = dynamic_cast<const TkwDXFXref*>(AEntity);
    return xref ? dynamic_cast<TkwCADImage*>(xref->CADImage()) : nullptr;
}

bool TkwDrawInserts::EnterComplexEntity(TkwDXFEntity* AEntity) {
    if (FOnComplexEntity) return false;
    FOnComplexEntity = AEntity;
    return true;
}

void TkwDrawInserts::LeaveComplexEntity(const TkwDXFEntity* AEntity) {
    if (FOnComplexEntity == AEntity) FOnComplexEntity = nullptr;
}

void TkwDrawInserts::Reset() {
    FXrefStack.clear();
    FServicesImage = nullptr;
    FOnComplexEntity = nullptr;
    FClipped.clear();
}

TkwCADImage& TkwDrawInserts::ServicesImage() const {
    return FServicesImage ? *FServicesImage : FPass.Image();
}

// ----- the clip of an insert

void TkwDrawInserts::ApplySpatialFilter(const TkwDXFEntity* AEntity, const TkwDXFEntity* AFilter) {
    FPass.PushClip(nullptr);
    FClipped.push_back(AEntity);
    // The scales of the insert as placed: one scaled to nothing in X or Y clips nothing.
    TkwCADIterate placed{};
    placed.Matrix = FPass.Params().Matrix;
    if (auto* insert = dynamic_cast<const TkwDXFInsert*>(AEntity))
        placed.Matrix = FMatMul(insert->GetMatrix(), placed.Matrix);
    ExtractInsertScaleAndAngle(placed);
    if (placed.XScale == 0 || placed.YScale == 0) return;
    if (!FPass.FCanvas && !FPass.FPickCanvas) return;
    if (AEntity == AFilter)
        ClipToInsertBox(*AEntity);
    else if (dynamic_cast<const TkwCADSpatialFilter*>(AFilter))
        ClipToFilterBoundary(*AEntity, *AFilter);
}

void TkwDrawInserts::ClipToInsertBox(const TkwDXFEntity& AInsert) {
    const TFRect box = AInsert.Box();
    if (IsBadFRect(box)) return;
    // Each corner goes one pixel outward, so lines on the box's edges stay inside the clip.
    struct Corner {
        double x, y;
        int sx, sy;
    };
    const Corner corners[4] = {{box.Left, box.Bottom, -1, -1},
                               {box.Left, box.Top, -1, 1},
                               {box.Right, box.Top, 1, 1},
                               {box.Right, box.Bottom, 1, -1}};
    std::vector<platform::TPoint>& poly = FPass.PointBuffer();
    poly.clear();
    for (const Corner& c : corners) {
        const platform::TPoint p = FPass.GetPoint({c.x, c.y, 0});
        platform::TPoint q = p;
        double step = 1;
        for (int i = 0; i < kMaxStepDoublings && (q.X == p.X || q.Y == p.Y); ++i, step *= 2)
            q = FPass.GetPoint({c.x + c.sx * step, c.y + c.sy * step, 0});
        poly.push_back({p.X + Sign(int64_t(q.X) - p.X), p.Y + Sign(int64_t(q.Y) - p.Y)});
    }
    IntersectPolygon(&AInsert);
}

void TkwDrawInserts::ClipToFilterBoundary(const TkwDXFEntity& AInsert,
                                          const TkwDXFEntity& AFilter) {
    const auto& filter = static_cast<const TkwCADSpatialFilter&>(AFilter);
    const TFPointList& list = *filter.Bounds();
    std::vector<TFPoint> bounds;
    bounds.reserve(static_cast<size_t>(std::max(list.Count(), 0)));
    for (int32_t i = 0; i < list.Count(); ++i) bounds.push_back(list.GetFPoint(i));
    // Two points are the corners of a rectangle.
    if (bounds.size() == 2) {
        const TFPoint p = bounds[0], q = bounds[1];
        bounds = {p, {p.X, q.Y, p.Z}, {q.X, q.Y, p.Z}, {q.X, p.Y, p.Z}};
    }
    TFMatrix toParent = filter.InvBlkTransform();
    if (auto* insert = dynamic_cast<const TkwDXFInsert*>(&AInsert))
        toParent = FMatMul(toParent, insert->GetMatrix());
    const TFMatrix clip = GetTransposedMatrix(filter.Clip());
    std::vector<platform::TPoint>& poly = FPass.PointBuffer();
    poly.clear();
    for (const TFPoint& b : bounds) {
        const TFPoint p = TransformVector(TransformFPoint(b, toParent), clip);
        poly.push_back(FPass.GetPoint(AddFPoint(p, filter.Clipbdorg())));
    }
    if (poly.size() <= 2) return;
    const TkwDXFConverter* converter = FPass.Image().Converter();
    if (filter.DisplayBounds() && converter && converter->HeadVarStruct().XClipFrame != 0) {
        poly.push_back(poly.front());
        FPass.OutPolyline(&AInsert, poly.data(), static_cast<int32_t>(poly.size()));
        poly.pop_back();
    }
    IntersectPolygon(&AInsert);
}

void TkwDrawInserts::IntersectPolygon(const TkwDXFEntity* AEntity) {
    const std::vector<platform::TPoint>& poly = FPass.PointBuffer();
    TkwRegion area;
    area.SetPolygon(poly.data(), static_cast<int32_t>(poly.size()), 2);
    FPass.IntersectClip(AEntity, &area);
}

}  // namespace ravlin
