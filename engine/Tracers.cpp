/*
 * Keeps the tracking points of object snap and draws their helper lines into a pick matrix that
 * starts as a copy of the image's. Add creates a point and has BuildTraceLines choose lines by the
 * snap mask and the snapped entity; those cut to the view pass through AddClipped, and each line
 * ends in AddPointsToTracerMatrix, which stores and draws it. The view rectangle, base point,
 * image and mask are read while lines are built, so they must be set before Add. A later change
 * shows in existing points only after Regen.
 */
#include "engine/Tracers.h"

#include <algorithm>

#include "CAD/base/Angles.h"
#include "CAD/base/Intersections.h"
#include "CAD/model/Polylines.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/SelectionMatrix.h"
#include "engine/DrawingNavigator.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFLineTrace, TkwDXFLine, {})

namespace {

// Tracking lines reach this far (drawing units) before they are cut to the view.
constexpr double kTraceLength = 1000;

}  // namespace

TSnapMarkerTrace::TSnapMarkerTrace(TSnapControl* ASnapControl, const TFPoint& APoint,
                                   TkwDXFEntity* ASnappedEntity, TkwDXFEntity* ASnappedEntityTwo)
    : TSnapMarker(ASnapControl),
      FSnappedEntity(ASnappedEntity),
      FSnappedEntityTwo(ASnappedEntityTwo) {
    // FRealPoint is inherited, so it cannot stand in the initializer list above.
    FRealPoint = APoint;
}

TSnapMarkerTrace::~TSnapMarkerTrace() = default;

TkwTracers::TkwTracers(TSnapControl* ASnapControl)
    : FSnapControl(ASnapControl), FTracersMatrix(std::make_unique<TkwSelectionMatrix>()) {}

TkwTracers::~TkwTracers() {
    Clear();
}

TSnapMarkerTrace* TkwTracers::GetTrace(int32_t Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FTracers[size_t(Index)].get();
}

// Searches from the newest point back, so of several equal points the latest is found, and Remove
// takes that one.
int32_t TkwTracers::IndexOf(const TFPoint& APoint) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (IsEqualFPoints(FTracers[size_t(i)]->RealPoint(), APoint, 1e-9)) return i;
    return -1;
}

void TkwTracers::CopyImageMatrix() {
    if (FCADImage && FCADImage->SelectionMatrix())
        FTracersMatrix->Assign(*FCADImage->SelectionMatrix());
}

void TkwTracers::Clear() {
    FBasePoint = UndefinedFPoint();
    while (!FTracers.empty()) FTracers.pop_back();
    CopyImageMatrix();
}

// Only the matrix is renewed here; points already held appear over the new image after Regen.
void TkwTracers::SetCADImage(TkwCADImage* Value) {
    if (Value == FCADImage) return;
    FCADImage = Value;
    CopyImageMatrix();
}

// Equal points are not merged: a second Add at the same place makes a second entry. The returned
// pointer survives further Adds, but Clear, Remove and Regen destroy the object behind it.
TSnapMarkerTrace* TkwTracers::Add(const TFPoint& APoint, TSnapControl* ASnapControl,
                                  TkwDXFEntity* ASnappedEntity, TkwDXFEntity* ASnappedEntityTwo) {
    auto& trace = *FTracers.emplace_back(std::make_unique<TSnapMarkerTrace>(
        ASnapControl, APoint, ASnappedEntity, ASnappedEntityTwo));
    BuildTraceLines(trace, ASnappedEntity);
    if (ASnappedEntityTwo) BuildTraceLines(trace, ASnappedEntityTwo);
    return &trace;
}

int32_t TkwTracers::Remove(const TFPoint& APoint) {
    const int32_t index = IndexOf(APoint);
    if (index < 0) return index;
    FTracers.erase(FTracers.begin() + index);
    // The removed point's lines are already drawn among the others in the pick bitmap, so the
    // whole set is built again.
    Regen();
    return index;
}

void TkwTracers::Regen() {
    if (!FCADImage) return;
    // The old points are moved aside because Add appends to FTracers. They stay alive through the
    // loop, which reads their positions and entities, and are freed at the end, so pointers from
    // GetTrace do not outlast this call.
    std::vector<std::unique_ptr<TSnapMarkerTrace>> old = std::move(FTracers);
    FTracers.clear();
    if (!FCADImage->SelectionMatrix()) return;
    CopyImageMatrix();
    for (const auto& t : old)
        Add(t->RealPoint(), t->SnapControl(), t->FSnappedEntity, t->FSnappedEntityTwo);
}

// UndefinedFPoint serves as the mark for "no base point", which Clear puts back.
bool TkwTracers::HasBasePoint() const {
    return !IsEqualFPoints(FBasePoint, UndefinedFPoint(), 1e-9);
}

TObjectSnapState TkwTracers::Mask() const {
    return FSnapControl ? FSnapControl->SnapMask() : TObjectSnapState{};
}

void TkwTracers::BuildTraceLines(TSnapMarkerTrace& ATrace, TkwDXFEntity* AEntity) {
    // A line that cannot be built leaves the point with the lines made so far.
    try {
        const TObjectSnapState m = Mask();
        const TFRect& v = FViewRect;
        const TFPoint p = ATrace.RealPoint();
        if (m.Contains(osTrace)) {
            auto across = [&](const TFPoint& a, const TFPoint& b) {
                auto line = MakeEntity<TkwDXFLineTrace>();
                line->SetLine({a, b});
                AddPointsToTracerMatrix(ATrace, std::move(line));
            };
            // These two run from edge to edge of the view and so need no clipping. They keep the
            // default snap type osDisabled, also given to the line to the base point.
            across({v.Left, p.Y, p.Z}, {v.Right, p.Y, p.Z});
            across({p.X, v.Top, p.Z}, {p.X, v.Bottom, p.Z});
            if (HasBasePoint()) AddClipped(ATrace, {p, FBasePoint}, osDisabled);
        }
        // In insert mode only the lines above are made, whatever entity was snapped.
        if (FSnapControl && FSnapControl->Insert()) return;
        // A null entity fails both casts and adds nothing more.
        if (auto* line = dynamic_cast<TkwDXFLine*>(AEntity))
            AddLine(ATrace, p, line->Line());
        else if (AEntity && dynamic_cast<TkwDXFPolyline*>(AEntity))
            BuildPolylineLines(ATrace, *AEntity);
    } catch (const std::exception&) {
    }
}

void TkwTracers::BuildPolylineLines(TSnapMarkerTrace& ATrace, TkwDXFEntity& APolyline) {
    auto& poly = static_cast<TkwDXFPolyline&>(APolyline);
    const TFPoint p = ATrace.RealPoint();
    const int32_t n = poly.VertexCount();
    int32_t at = -1;
    // The tracking point must lie on a vertex; a point in the middle of a segment gives no lines.
    // When several vertices coincide, the last one wins.
    for (int32_t i = 0; i < n; ++i)
        if (IsEqualFPoints(poly.GetVertex(i)->Point(), p, 1e-9)) at = i;
    if (at < 0) return;
    // The segments before and after the vertex; a closed polyline joins its last and first.
    int32_t before = at - 1, after = at + 1;
    // With 4 vertices and the point on vertex 0, before becomes 3 and after is 1. In an open
    // polyline before stays -1 and the loop skips it.
    if (poly.Closed()) {
        if (before < 0) before = n - 1;
        if (after >= n) after = 0;
    }
    for (const int32_t other : {before, after}) {
        if (other < 0 || other >= n || other == at) continue;
        // Both segments keep the polyline's vertex order, which decides the side on which AddLine
        // sets the perpendicular.
        TkwLine seg = other == before
                          ? TkwLine{poly.GetVertex(other)->Point(), poly.GetVertex(at)->Point()}
                          : TkwLine{poly.GetVertex(at)->Point(), poly.GetVertex(other)->Point()};
        int status = 0;
        TkwLine cut;
        ClipLineByFRect(FViewRect, seg, status, cut);
        if (status == 2) AddLine(ATrace, p, cut);
    }
}

void TkwTracers::AddLine(TSnapMarkerTrace& ATrace, const TFPoint& APoint, const TkwLine& ALine) {
    const TObjectSnapState m = Mask();
    if (m.Contains(osExtension)) AddClipped(ATrace, ALine, osExtension);
    // The parallel takes only its direction from the line and starts at the base point, so without
    // one there is nothing to build.
    if (m.Contains(osParallel) && HasBasePoint())
        AddClipped(ATrace,
                   MakeDirectedSegment(FBasePoint, ALine.Point1, ALine.Point2, kTraceLength),
                   osParallel);
    // A perpendicular needs both modes on. It runs 1000 units from the tracking point to one side
    // of the line and is tagged osOrtho, not osNormal.
    if (m.Contains(osNormal) && m.Contains(osTrace)) {
        const TFPoint foot = OffsetPointRight(ALine.Point1, ALine.Point2, APoint, kTraceLength);
        AddClipped(ATrace, {APoint, foot}, osOrtho);
    }
}

void TkwTracers::AddClipped(TSnapMarkerTrace& ATrace, const TkwLine& ALine,
                            TObjectSnapMode ASnapType) {
    int status = 0;
    TkwLine cut;
    ClipLineByFRect(FViewRect, ALine, status, cut);
    // Only status 2 counts as a piece inside the view; otherwise no line is stored, so a point can
    // have fewer lines than its modes suggest.
    if (status != 2) return;
    auto line = MakeEntity<TkwDXFLineTrace>();
    line->SetLine(cut);
    line->SetSnapType(ASnapType);
    AddPointsToTracerMatrix(ATrace, std::move(line));
}

void TkwTracers::AddPointsToTracerMatrix(TSnapMarkerTrace& ATrace,
                                         TkwOwned<TkwDXFLineTrace> ALine) {
    // The trace owns the line and the matrix receives a plain pointer, so the line must live as
    // long as the matrix can answer with it.
    TkwDXFLineTrace* line = ATrace.FLines.emplace_back(std::move(ALine)).get();
    FTracersMatrix->AddEntity(line);
    FTracersMatrix->Changed();
    // Without an image there is no mapping from drawing units to pixels; the line stays stored but
    // undrawn.
    if (!FCADImage) return;
    const TPoint a = FCADImage->GetPoint(line->Point());
    const TPoint b = FCADImage->GetPoint(line->Point1());
    if (FSnapControl && FSnapControl->Control())
        FTracersMatrix->SetSize(FSnapControl->Control()->width(),
                                FSnapControl->Control()->height());
    // The third point makes the last pixel count.
    const std::vector<platform::TPoint> points{{a.X, a.Y}, {b.X, b.Y}, {b.X, b.Y + 1}};
    FTracersMatrix->GetCanvas().Polyline(points);
}

}  // namespace ravlin
