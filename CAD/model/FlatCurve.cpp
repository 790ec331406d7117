/*
 * Turns a curve into a chain of world points with a box around them, both held in one shape object
 * that exists only once something is stored. AfterLoad builds, simplifies, raises and measures in
 * that order, with the line pattern scaled for the duration. A curve whose FPendingParts is above
 * zero skips these steps and makes its points when they are first asked for, under a lock.
 */
#include "CAD/model/FlatCurve.h"

#include <mutex>
#include <utility>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/Converter.h"
#include "CAD/model/LinePattern.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADBasePolyline, TkwDXFPenLine, {})

namespace {

// The pattern is shared with the line type: its scale is set for one build and put back after,
// also when the build fails.
class TkwPatternScaleScope {
public:
    // The new scale multiplies the pattern's own: with a scale of 2 and a factor of 1.5 the build
    // sees 3, and the destructor puts 2 back. A curve without a pattern passes a null pointer,
    // which both ends ignore.
    TkwPatternScaleScope(TkwLines* lines, double scale) : FLines(lines) {
        if (!FLines) return;
        FSaved = float(FLines->Scale());
        FLines->SetScale(scale * FSaved);
    }
    ~TkwPatternScaleScope() {
        if (FLines) FLines->SetScale(FSaved);
    }
    TkwPatternScaleScope(const TkwPatternScaleScope&) = delete;
    TkwPatternScaleScope& operator=(const TkwPatternScaleScope&) = delete;

private:
    TkwLines* FLines;
    float FSaved = 1;
};

// Thick curves are cut with fewer repetitions; the limit is put back after, also on failure.
class TkwRepeatLimitScope {
public:
    TkwRepeatLimitScope() : FSaved(MaxPatternRepeats()) { SetMaxPatternRepeats(FSaved / 8); }
    ~TkwRepeatLimitScope() { SetMaxPatternRepeats(FSaved); }
    TkwRepeatLimitScope(const TkwRepeatLimitScope&) = delete;
    TkwRepeatLimitScope& operator=(const TkwRepeatLimitScope&) = delete;

private:
    int32_t FSaved;
};

}  // namespace

void TkwCADBasePolyline::BeforeFree() {
    TkwDXFPenLine::BeforeFree();
    DropFlatPoints();
}

void TkwCADBasePolyline::AfterLoad(TkwDXFConverter* converter) {
    ResetStoredBox();
    DefaultLayerAndLineType(converter);
    // The points are about to be built afresh and uncut; a flag left from an earlier load would
    // keep the renderer from dashing them.
    FFlags &= ~FlagDashed;
    const double ltScale = converter ? converter->LTScale() : 1.0;
    TkwPatternScaleScope scale(Lines(), ltScale * LineTypeScale());
    if (FPendingParts > 0) {
        // Points of an earlier load must not remain beside a pending count, or readers of
        // FlatPoints would get the old curve.
        DropFlatPoints();
        return;
    }
    BuildPoints();
    // Simplification has to precede the thickness step, which appends a second chain to the list;
    // run afterwards, it would treat the jump between the two chains as part of the curve.
    if (IsSimplifyAngleSet()) SimplifyPoints(GetSimplifyAngle());
    ApplyElevationAndThickness();
    UpdatePolyBox();
}

TkwCADBasePolyline::TkwFlatShape& TkwCADBasePolyline::FlatShape() {
    if (!FFlat) FFlat = std::make_unique<TkwFlatShape>();
    return *FFlat;
}

TFPointList& TkwCADBasePolyline::FlatPoints() {
    return FlatShape().Points;
}

const TFPointList& TkwCADBasePolyline::FlatPoints() const {
    // Reading a curve that has no shape gives this shared empty list, so a const access never
    // allocates or changes the curve.
    static const TFPointList none;
    return FFlat ? FFlat->Points : none;
}

TFRect& TkwCADBasePolyline::StoredBox() {
    return FlatShape().Box;
}

void TkwCADBasePolyline::SimplifyPoints(double angle) {
    TFPointList& points = FlatPoints();
    // The threshold is on the angle between the two directions at a vertex, where 180 is straight:
    // an angle of 5 accepts anything above 175.
    const double limit = 180 - angle;
    for (int32_t i = 1; i < points.Count() - 2; ++i) {
        // Points on a run that bends less than the angle add nothing to the chain.
        int32_t j = i + 1;
        while (j < points.Count() && GetAngleAtVertex(points[i], points[i - 1], points[j]) > limit)
            ++j;
        // The last point of the run, j - 1, is kept. With i at 1 and the run broken at j = 6,
        // points 2 to 4 are deleted and point 5 becomes the next one.
        if (j - i > 2) points.Delete(i + 1, j - i - 2);
    }
}

void TkwCADBasePolyline::DefaultLayerAndLineType(TkwDXFConverter* converter) {
    if (!converter) return;
    if (!Layer()) SetLayer(converter->LayerByName("0"));
    // A line type already set, or a link to one, is left alone.
    if (!LineType() && !FLineTypeItem.Link())
        if (TkwDXFEntity* types = converter->LineTypesSection())
            SetLineType(types->FindEntByName("BYLAYER"));
}

void TkwCADBasePolyline::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenLine::AssignEntity(source);
    // Of this class's own data only the flags are copied; points and box are not, and come from
    // the copy's own AfterLoad.
    if (auto* s = dynamic_cast<const TkwCADBasePolyline*>(source)) FFlags = s->FFlags;
}

bool TkwCADBasePolyline::GetBoxPoints(const TFPointProc& proc, bool full) const {
    // Only the full answer needs the points: a curve that keeps them for later (a circle)
    // gives its box corners without building them.
    if (full) {
        // This call comes before the look at FFlat because it may be what creates the shape of a
        // curve that put its points off.
        const TFPointList& points = PolyPoints();
        if (FFlat && !IsBadFRect(FFlat->Box) && points.Count() <= 8) {
            if (proc)
                for (const TFPoint& p : points) proc(p);
            return false;
        }
    }
    TkwDXFPenLine::GetBoxPoints(proc, full);
    return false;
}

// With 3 points, elevation 2 and thickness 5, points 0 to 2 move to height 2 and points 3 to 5 are
// their copies at height 7, since each copy is taken from the moved point. Under an extrusion both
// offsets are turned to the world first, so the points must be world points already.
void TkwCADBasePolyline::ElevateAndRaise(TFPointList& points) const {
    const double elevation = Elevation();
    TFPoint e{0, 0, elevation};
    TFPoint t{0, 0, ZThick()};
    if (HasExtrusion()) {
        OCSPointToWorld(e, *OwnExtrusion());
        OCSPointToWorld(t, *OwnExtrusion());
    }
    const bool elevate = !IsZeroEps(elevation);
    const bool raise = ZThick() != 0;
    const int32_t n = points.Count();
    if (raise) points.SetCount(2 * n);
    // Taken after SetCount, as growing the list can move its storage.
    TFPoint* p = points.List();
    for (int32_t i = 0; i < n; ++i) {
        if (elevate) p[i] = AddFPoint(p[i], e);
        if (raise) p[n + i] = AddFPoint(p[i], t);
    }
}

void TkwCADBasePolyline::ApplyElevationAndThickness() {
    if ((ZThick() == 0 && Elevation() == 0) || IsPolygonMesh()) return;
    ElevateAndRaise(FlatPoints());
}

void TkwCADBasePolyline::SetClosed(bool value) {
    FFlags = value ? (FFlags | FlagClosed) : (FFlags & ~FlagClosed);
}

void TkwCADBasePolyline::SetIsPLinegen(bool value) {
    FFlags = value ? (FFlags | FlagPLinegen) : (FFlags & ~FlagPLinegen);
}

// One mutex serves all curves. The count is tested again under it, so a thread that waited finds 0
// and does not build twice. The mutex is not recursive: MakePendingPoints must not call
// PolyPoints, on this or another pending curve, while that curve's count is above 0.
void TkwCADBasePolyline::MakePendingPointsOnce() const {
    static std::mutex making;
    const std::lock_guard<std::mutex> hold(making);
    if (FPendingParts > 0) const_cast<TkwCADBasePolyline*>(this)->MakePendingPoints();
}

void TkwCADBasePolyline::UpdatePolyBox() {
    TFRect box = EmptyFRect();
    // The const overload is chosen on purpose, as the other would create a shape for a curve that
    // has none.
    for (const TFPoint& p : std::as_const(*this).FlatPoints()) ExpandFRect(box, p);
    // Without a list there are no points, and no box to keep.
    if (FFlat) FFlat->Box = box;
}

void TkwCADBasePolyline::BuildPoints() {
    if (FFlat) FFlat->Points.Clear();
}

// Has to run before the elevation step, whose offsets are already in world directions and would
// otherwise be turned twice.
void TkwCADBasePolyline::ExtrudePoints() {
    if (!OwnExtrusion() || !FFlat) return;
    TFPointList& points = FFlat->Points;
    for (int32_t i = 0, n = points.Count(); i < n; ++i) {
        TFPoint p = points[i];
        OCSPointToWorld(p, *OwnExtrusion());
        points.SetItem(i, p);
    }
}

// Meant for the build, before the thickness copies are appended and while AfterLoad has the
// pattern scaled. A curve without thickness, without a pattern or with a solid one keeps its
// points and stays unflagged.
void TkwCADBasePolyline::ApplyPatternToThickPoints(const TkwIntegerList* counts, bool close) {
    if (ZThick() == 0) return;
    const TkwLines* lines = Lines();
    if (!lines || lines->IsSolid()) return;
    TkwRepeatLimitScope limit;
    // The dashes are collected apart, because the pattern still reads the points while it writes
    // them.
    TFPointList dashes;
    TFPointList& points = FlatPoints();
    if (counts)
        lines->Vertexes(points, *counts, dashes, close);
    else
        lines->Curve(points, &dashes, close);
    points.Assign(dashes);
    FFlags |= FlagDashed;
}

// A curve without a converter, or a converter whose setting is zero or negative, falls back to the
// library default; SplineParts follows the same rule.
int32_t TkwCADBasePolyline::CircleParts() const {
    const TkwDXFConverter* converter = Converter();
    const int32_t n = converter ? converter->NumberOfPartsInCircle() : 0;
    return n > 0 ? n : DefaultCirclePartsCount();
}

int32_t TkwCADBasePolyline::SplineParts() const {
    const TkwDXFConverter* converter = Converter();
    const int32_t n = converter ? converter->NumberOfPartsInSpline() : 0;
    return n > 0 ? n : DefaultSplinePartsCount();
}

}  // namespace ravlin
