/*
 * Finds the drawing point a mouse position snaps to and shows it with a glyph. GetMouseCoordUCS
 * searches twice: first the drawing, then the tracking lines, whose result counts only if the
 * first search found nothing. Each search tries the snap records stored by pixel before it
 * computes intersections, tangents and segment points from the entities near the mouse. FSnapMask
 * says which modes are wanted; the second search borrows it, the matrix and the marker's state and
 * puts them back. The result goes to the marker, which paints on the navigator's paint message and
 * whose last point tells the next call when a snap is being left.
 */
#include "engine/SnapControl.h"

#include <QCursor>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Arcs.h"
#include "CAD/base/Intersections.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/SelectionMatrix.h"
#include "CAD/render/SnapCross.h"
#include "engine/DrawingNavigator.h"
#include "engine/Tracers.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

// A grid record farther than this from the mouse (pixels) is not taken.
constexpr double kMatrixSnapReach = 20;
// The box the computed snaps must fall in reaches this far from the mouse (pixels).
constexpr int32_t kGeometryReach = 20;
// Curves of this many points or more are not searched for segment snaps.
constexpr int32_t kMaxSegmentPoints = 4096;

// Milliseconds of a clock that never runs backwards, cut to 32 bits. They wrap after about 49
// days, so times may only be compared by unsigned subtraction, as UpdateTracers does.
uint32_t SteadyTickCount() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Y grows upwards here, so Top is the larger bound. Points on the border are inside.
bool InBox(const TFRect& ABox, const TFPoint& P) {
    return P.X >= ABox.Left && P.X <= ABox.Right && P.Y >= ABox.Bottom && P.Y <= ABox.Top &&
           P.Z >= ABox.Z1 && P.Z <= ABox.Z2;
}

// The kinds whose straight pieces only approximate a curve; SnapToSegments offers no middle on
// them.
bool IsCurveKind(const TkwDXFEntity& AEntity) {
    switch (AEntity.EntType()) {
        case ceCircle:
        case ceArc:
        case ceEllipse:
        case ceSpline:
            return true;
        default:
            return false;
    }
}

double SnapPointDistance(const TFPoint& A, const TFPoint& B) {
    return std::sqrt(SquaredDistanceFPoint(A, B));
}

bool IsUnset(const TFPoint& P) {
    return IsEqualFPoints(P, UndefinedFPoint(), 1e-9);
}

// The mode a set of found modes is shown with: an insertion point only when nothing else.
TObjectSnapMode ShownSnapType(TObjectSnapState AFound) {
    // The order of the enum is the priority: the lowest mode found wins, so renumbering the modes
    // changes which glyph is shown.
    for (int m = osEndPt; m <= osTangent; ++m)
        if (AFound.Contains(TObjectSnapMode(m))) return TObjectSnapMode(m);
    return AFound.Contains(osInsert) ? osInsert : osDisabled;
}

// The segments of a curve with the best one so far: the one nearest to the mouse point.
struct TSegmentSearch {
    // Held by reference, so the box has to outlive the search.
    const TFRect& Box;
    TFPoint P;
    double Best = MaxDoubleValue;
    TkwLine BestSegment;
    bool BestOpen = false;
    bool Found = false;

    // Takes the height of the triangle made by the segment and the mouse from its area by Heron's
    // formula. For a segment from (0, 0) to (10, 0) and the mouse at (4, 3), area2 is 225, the
    // area 15 and the height 2 * 15 / 10 = 3.
    void Test(const TFPoint& P1, const TFPoint& P2, bool AOpenToMiddle) {
        const double L = SnapPointDistance(P1, P2);
        double h;
        // A segment without length counts as a point, which also avoids dividing by L.
        if (L <= 1e-9) {
            if (!InBox(Box, P1)) return;
            h = SnapPointDistance(P1, P);
        } else {
            const double c = SnapPointDistance(P1, P), d = SnapPointDistance(P2, P);
            const double s = (L + c + d) / 2;
            const double area2 = s * (s - c) * (s - d) * (s - L);
            // The foot's place along the segment; beyond either end the segment is no candidate.
            const TFPoint dir = SubFPoint(P2, P1);
            // A length, not a fraction, since it is divided by L once; in the example above it is
            // 4.
            const double t = DotFPoint(SubFPoint(P, P1), dir) / L;
            if (t < 0 || t > L) return;
            // The mouse lies on the segment, or rounding took the product just below zero, where
            // the root would not be a number.
            if (area2 <= 0) {
                h = 0;
            } else {
                h = 2 * std::sqrt(area2) / L;
                const TFPoint foot = AddFPoint(P1, MultiplyFPoint(dir, t / L));
                if (!InBox(Box, foot)) return;
            }
        }
        // Of two segments equally near, as at a shared corner, the first one tested stays.
        if (h >= Best) return;
        Best = h;
        BestSegment = {P1, P2};
        BestOpen = AOpenToMiddle;
        Found = true;
    }
    void Chain(const TFPointList& APoints, int32_t AFrom, int32_t ATo, bool AOpenToMiddle) {
        // ATo is one past the last point, so a range of a single point tests nothing.
        for (int32_t i = AFrom; i + 1 < ATo; ++i) Test(APoints[i], APoints[i + 1], AOpenToMiddle);
    }
};

}  // namespace

// ----- the grid search

const TSnapData* TkwObjectSnap::FindSnapData(const TPoint& APoint) const {
    if (!FCADImage) return nullptr;
    const TSnapData* best = nullptr;
    double bestDistance = MaxDoubleValue;
    // Reads a square of pixels, so with a distance of 5 it makes 121 lookups and its corners reach
    // about 7 pixels away. Of equally near records the first one met is kept.
    for (int32_t dy = -FSnapDistance; dy <= FSnapDistance; ++dy)
        for (int32_t dx = -FSnapDistance; dx <= FSnapDistance; ++dx) {
            const TSnapData* data = FCADImage->GetSnapData({APoint.X + dx, APoint.Y + dy});
            if (!data) continue;
            const double d = std::hypot(double(dx), double(dy));
            if (d < bestDistance) {
                bestDistance = d;
                best = data;
            }
        }
    return best;
}

TSnapData TkwObjectSnap::GetSnapPointUCS(const TPoint& AVisiblePoint,
                                         TObjectSnapState& AObjectSnapState, TkwDXFEntity*& AEntity,
                                         TFPoint& CoordsInUCS) const {
    TSnapData result;
    if (const TSnapData* data = FindSnapData(AVisiblePoint)) {
        result = *data;
    } else {
        // A miss is marked by undefined points, so that it cannot be taken for a snap to the
        // origin.
        result.CADPoint = result.CADPointInUCS = UndefinedFPoint();
    }
    AObjectSnapState = result.SnapMode;
    AEntity = result.Entity;
    CoordsInUCS = result.CADPointInUCS;
    return result;
}

// ----- the marker

bool TSnapMarker::UpdatePixel() {
    // An X of INT_MAX means there is no point to show. The pixel is worked out again from the
    // drawing point at every paint, so the glyph stays in place when the view moves.
    TSnapControl* control = FSnapControl;
    if (FPoint.X == INT_MAX || !control || !control->Img()) return false;
    FPoint = control->Img()->GetPoint(FRealPoint);
    return true;
}

// FDestinationSnap is left alone; the INT_MAX by itself keeps the glyph from being drawn.
void TSnapMarker::ClearPoint() {
    FPoint.X = INT_MAX;
    FRealPoint = UndefinedFPoint();
    FBaseMatrixSnapType = osDisabled;
}

void TSnapMarker::Snap(const TFPoint& APoint, TObjectSnapMode ASnap) {
    const TPoint oldPoint = FPoint;
    const TObjectSnapMode oldSnap = FDestinationSnap;
    TkwCADImage* image = FSnapControl ? FSnapControl->Img() : nullptr;
    FPoint = image ? image->GetPoint(APoint) : TPoint{INT_MAX, 0};
    FRealPoint = APoint;
    FDestinationSnap = ASnap;
    // Has to follow the assignments above, which would otherwise set the point again.
    if (ASnap == osDisabled) ClearPoint();
    // The glyph is an overlay of the navigator's paint: a change asks for one.
    TkwDrawingNavigator* nav = FSnapControl ? FSnapControl->Control() : nullptr;
    // Compared with the old values, so mouse moves that change nothing cost no repaint.
    if (nav && (oldPoint != FPoint || oldSnap != FDestinationSnap)) nav->update();
}

std::vector<TSnapMarker::TGlyphStroke> TSnapMarker::Glyph(TObjectSnapMode AMode,
                                                          const TPoint& APoint) {
    const int32_t s = DrawAreaSize, x = APoint.X, y = APoint.Y;
    // A circle stroke holds two opposite corners of its bounding box, not a line.
    const TGlyphStroke circle{{{x - s, y - s}, {x + s, y + s}}, true, 1};
    switch (AMode) {
        case osInsert: {
            // Half the width of the bar that joins the two halves of the figure; a size of 5 gives
            // 1.
            const int32_t r = int32_t(std::lround(0.2 * s));
            return {{{{x - s, y - s},
                      {x - s, y + r},
                      {x, y + r},
                      {x, y + s},
                      {x + s, y + s},
                      {x + s, y - r},
                      {x, y - r},
                      {x, y - s},
                      {x - s, y - s}}}};
        }
        case osEndPt:
            return {
                {{{x - s, y - s}, {x + s, y - s}, {x + s, y + s}, {x - s, y + s}, {x - s, y - s}}}};
        case osCenter:
            return {circle};
        case osMiddle: {
            // An equilateral triangle of height 2 * s with its centre of gravity on the point. A
            // size of 6 gives a half base of 7 and b = 4, so the tip is 8 above the point and the
            // base 4 below.
            const int32_t a = int32_t(std::lround(2 * s / std::sqrt(3.0)));
            const int32_t b = int32_t(std::lround(2 * s / 3.0));
            return {{{{x, y + b - 2 * s}, {x + a, y + b}, {x - a, y + b}, {x, y + b - 2 * s}}}};
        }
        case osNormal:
            // The inner strokes stop one pixel short of the outer ones, because a pixel drawn
            // twice with the exclusive-or pen would vanish.
            return {{{{x - s, y - s}, {x - s, y + s}, {x + s, y + s}}},
                    {{{x - s + 1, y}, {x, y}, {x, y + s - 1}}}};
        case osNearest:
            return {
                {{{x - s, y - s}, {x + s, y - s}, {x - s, y + s}, {x + s, y + s}, {x - s, y - s}}}};
        case osIntersection:
            return {{{{x - s, y - s}, {x + s, y + s}}, false, 3},
                    {{{x - s, y + s}, {x + s, y - s}}, false, 3}};
        case osQuadrant:
            return {{{{x + s, y}, {x, y - s}, {x - s, y}, {x, y + s}, {x + s, y}}}};
        case osTangent:
            return {{{{x - s, y - s - 1}, {x + s, y - s - 1}}}, circle};
        default:
            return {};
    }
}

void TSnapMarker::Draw(platform::Canvas& ACanvas) {
    // Stays false when there is no point, and turns true only after the last stroke.
    FVisible = false;
    if (!UpdatePixel()) return;
    const platform::TPen pen = ACanvas.Pen();
    const platform::TBrush brush = ACanvas.Brush();
    // Gives the canvas its pen and brush back on every way out, exceptions included.
    struct Restore {
        platform::Canvas& canvas;
        const platform::TPen& pen;
        const platform::TBrush& brush;
        ~Restore() {
            canvas.SetPen(pen);
            canvas.SetBrush(brush);
        }
    } restore{ACanvas, pen, brush};
    for (const TGlyphStroke& stroke : Glyph(FDestinationSnap, FPoint)) {
        platform::TPen glyphPen;
        glyphPen.Color = platform::clWhite;
        glyphPen.Width = stroke.Width;
        // White combined by exclusive or inverts what lies beneath, so the glyph shows on light
        // and dark ground alike.
        glyphPen.Mode = platform::pmXor;
        ACanvas.SetPen(glyphPen);
        if (stroke.Circle) {
            ACanvas.SetBrush({platform::clWhite, platform::bsClear});
            const TPoint &a = stroke.Points[0], &b = stroke.Points[1];
            ACanvas.Ellipse({a.X, a.Y, b.X, b.Y});
            continue;
        }
        std::vector<platform::TPoint> points;
        for (const TPoint& p : stroke.Points) points.push_back({p.X, p.Y});
        ACanvas.Polyline(points);
    }
    FVisible = true;
}

// ----- the snap control

struct TSnapControl::TPass {
    // The state that one search hands from step to step. The two references write straight into
    // the caller's variables. The fields are filled by position in GetMouseCoordUCSInternal, so
    // adding or moving one means changing that line too.
    int32_t X, Y;
    TFPoint& PointInUCS;
    TSnapData& Result;
    TkwSelectionMatrix* Matrix = nullptr;
    TObjectSnapState Found;
    // The computed modes asked for.
    TObjectSnapState Modes;
    TkwDXFEntity* Entity = nullptr;
    TFPoint Candidate = UndefinedFPoint();
    TFRect Box;
    // The search radius in drawing units.
    double Aperture = 0;
};

TSnapControl::TSnapControl(TkwDrawingNavigator* AControl)
    : FObjectSnap(std::make_unique<TkwObjectSnap>()),
      FSnapMarker(std::make_unique<TSnapMarker>(this)),
      FTracers(std::make_unique<TkwTracers>(this)),
      FTickCount(SteadyTickCount) {
    // Comes last because it hands the image to the snap and tracer objects made above.
    SetControl(AControl);
}

TSnapControl::~TSnapControl() {
    FTracers->SetCADImage(nullptr);
    if (FControl) FControl->RemoveClient(this);
}

void TSnapControl::SetControl(QWidget* Value) {
    auto* nav = qobject_cast<TkwDrawingNavigator*>(Value);
    // Throws before anything is changed, so a wrong widget leaves the old binding whole. During
    // Update a widget that does not cast to a navigator is taken as none instead.
    if (Value && !nav && !FUpdating) throw EInvalidCast("Invalid image type");
    if (FControl && FControl != nav) FControl->RemoveClient(this);
    FControl = nav;
    FImg = nav ? nav->CADImage() : nullptr;
    FObjectSnap->SetkwDXFImage(FImg);
    FTracers->SetCADImage(FImg);
    // These point into the drawing bound before and must not outlive the change.
    FInsert = nullptr;
    FSnappedEntity = FSnappedEntityForTrace = FSnappedEntityForTraceTwo = nullptr;
    if (FControl) FControl->AddClient(this);
    // Hands the mask to the newly bound image, which has not had it from here yet.
    if (!FSnapMask.Contains(osDisabled)) SetSnapMask(FSnapMask);
}

// Binds the same control again to take its image anew. The flag is lowered by a destructor, so it
// does not stay up if the binding throws.
void TSnapControl::Update() {
    FUpdating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FUpdating};
    SetControl(FControl);
}

void TSnapControl::SetSnapMask(TObjectSnapState Value) {
    const TObjectSnapState old = FSnapMask;
    FSnapMask = Value;
    if (!FImg) return;
    // If just the view modes differ, the image is told to store the mask. An unchanged mask takes
    // the other branch, which is how SetControl passes it to a new image.
    if ((old - kViewSnaps) == (Value - kViewSnaps) && old != Value)
        FImg->StoreObjectSnapMask(Value);
    else
        FImg->SetObjectSnapMask(Value);
    if ((old * kTrackingSnaps) != (Value * kTrackingSnaps)) FTracers->Regen();
}

TkwSelectionMatrix* TSnapControl::GetSelectionMatrix() const {
    // Set just during the second search, when it stands in for the image's own matrix.
    if (FSelectionMatrix) return FSelectionMatrix;
    return FImg ? FImg->SelectionMatrix() : nullptr;
}

bool TSnapControl::HasSelectionMatrix() const {
    return FSelectionMatrix || (FImg && FImg->HasSelectionMatrix());
}

TFPoint TSnapControl::ToUCS(const TFPoint& APoint) const {
    return FImg ? FImg->PointToUCS(APoint) : APoint;
}

// Geometry is searched only when the layout has practically no extent in one direction: a box of
// 100 by 50 by 0 qualifies, one of 100 by 50 by 20 does not. A true result also promises that
// there is a matrix, which the caller relies on.
bool TSnapControl::CanSnapToGeometry() const {
    if (!GetSelectionMatrix() || !FImg || !FImg->CurrentLayout()) return false;
    const TFRect box = FImg->Drawing().LayoutBox(FImg->CurrentLayout());
    return std::fabs(box.Right - box.Left) <= 1e-6 || std::fabs(box.Top - box.Bottom) <= 1e-6 ||
           std::fabs(box.Z2 - box.Z1) <= 1e-6;
}

TFRect TSnapControl::BoxOfPixels(double ALeft, double ATop, double ARight, double ABottom) const {
    TFRect box = EmptyFRect();
    if (!FControl) return box;
    // All four corners are converted, because in a turned view any of them can hold an extreme,
    // and screen Y runs opposite to drawing Y.
    for (const auto& [x, y] :
         {std::pair{ALeft, ATop}, {ARight, ATop}, {ALeft, ABottom}, {ARight, ABottom}}) {
        const TFPoint p = FControl->GetRealPoint(x, y);
        box.Left = std::min(box.Left, p.X);
        box.Right = std::max(box.Right, p.X);
        box.Bottom = std::min(box.Bottom, p.Y);
        box.Top = std::max(box.Top, p.Y);
        box.Z1 = std::min(box.Z1, p.Z);
        box.Z2 = std::max(box.Z2, p.Z);
    }
    return box;
}

TSnapData TSnapControl::GetMouseCoordUCSInternal(int32_t X, int32_t Y, TFPoint& PointInUCS) {
    TSnapData result;
    TPass pass{X, Y, PointInUCS, result, nullptr, {}, {}, nullptr, UndefinedFPoint(), {}, 0};
    // The answer without a snap: the drawing point under the mouse, no entity and no modes.
    const auto plain = [&] {
        pass.Candidate = FControl ? FControl->GetRealPoint(X, Y, PointInUCS) : TFPoint{};
        PointInUCS = ToUCS(pass.Candidate);
        pass.Entity = nullptr;
        pass.Found = {};
    };
    // Both point fields receive the same drawing point; the converted one leaves through
    // PointInUCS.
    const auto finish = [&](TObjectSnapMode ASnapType) {
        result.CADPoint = result.CADPointInUCS = pass.Candidate;
        result.SnapMode = pass.Found;
        result.SnapType = ASnapType;
        return result;
    };
    if (FSnapMask.Empty() || FSnapMask.Contains(osDisabled) || !FControl) {
        plain();
        FSnappedEntity = nullptr;
        return finish(osDisabled);
    }
    // Read only when snapping: a pick bitmap left out of date is drawn when first read.
    pass.Matrix = GetSelectionMatrix();
    const int32_t R = FObjectSnap->SnapDistance();
    // The snap distance measured in the drawing: 5 pixels at 0.1 units each make 0.5.
    // SnapToTangent uses it as its limit.
    pass.Aperture = SnapPointDistance(FControl->GetRealPoint(R, 0), FControl->GetRealPoint(0, 0));
    PointInUCS = {0, 0, 0};
    if (!(FSnapMask * kMatrixSnaps).Empty()) {
        TFPoint coords;
        result = FObjectSnap->GetSnapPointUCS({X, Y}, pass.Found, pass.Entity, coords);
        pass.Candidate = result.CADPointInUCS;
        if (!pass.Found.Empty() && FImg) {
            const TPoint at = FImg->GetPoint(pass.Candidate);
            // Measures to the record's exact point, not to the pixel that held it. A point 12
            // across and 16 down is exactly 20 away and stays; 12 and 17 is too far.
            if (std::hypot(double(at.X) - X, double(at.Y) - Y) > kMatrixSnapReach) {
                pass.Found = {};
                pass.Entity = nullptr;
            }
        }
    }
    // Modes nobody asked for are dropped here, so a record holding just those does not keep the
    // computed search from running.
    pass.Found = pass.Found * FSnapMask;
    pass.Modes = FSnapMask * (kSegmentSnaps + TObjectSnapState{osTangent, osIntersection});
    const bool geometry = CanSnapToGeometry();
    // A stored record wins over anything that could be computed.
    if (!pass.Found.Empty()) {
        PointInUCS = ToUCS(pass.Candidate);
    } else if (pass.Modes.Empty() || !geometry) {
        plain();
    } else {
        TkwSelectionMatrix& matrix = *pass.Matrix;
        const int32_t precision = matrix.Precision();
        struct RestorePrecision {
            TkwSelectionMatrix& matrix;
            int32_t precision;
            ~RestorePrecision() { matrix.SetPrecision(precision); }
        } restore{matrix, precision};
        // The matrix is shared, so its precision is widened to the snap distance for this search
        // alone and put back on leaving the block.
        matrix.SetPrecision(R);
        pass.Box = BoxOfPixels(X - kGeometryReach, Y - kGeometryReach, X + kGeometryReach,
                               Y + kGeometryReach);
        // A crossing is preferred to a snap on a single entity, which is tried only if none is
        // found.
        const bool crossed = FSnapMask.Contains(osIntersection) && IntersectionSearch(pass);
        if (!crossed && !ObjectSearch(pass)) plain();
    }
    // Masked again because the computed search may report modes that were not asked for, such as
    // the end point of a point entity or the nearest point as a fallback. If nothing remains, the
    // unsnapped point is given.
    pass.Found = pass.Found * FSnapMask;
    if (pass.Found.Empty()) plain();
    FSnappedEntity = result.Entity = pass.Entity;
    const TObjectSnapMode snapType = ShownSnapType(pass.Found);
    if (geometry && !FSelectionMatrix) {
        // Runs before the trace entities are replaced, since the tracers need the entity of the
        // snap being left, not the one just found.
        UpdateTracers(snapType);
        if (pass.Entity) {
            FSnappedEntityForTrace = pass.Entity;
            FSnappedEntityForTraceTwo = result.EntityIntersected;
            FInsert = result.Insert;
        } else {
            FSnappedEntityForTraceTwo = nullptr;
        }
    }
    return finish(snapType);
}

bool TSnapControl::IntersectionSearch(TPass& APass) {
    std::vector<TkwPickedElement> elements;
    APass.Matrix->GetElements(APass.X, APass.Y, elements, true);
    std::vector<TkwDXFEntity*> objects;
    for (const TkwPickedElement& e : elements)
        if (e.Entity) objects.push_back(e.Entity);
    // Sorted by address merely to bring duplicates together, so the order in which pairs are tried
    // has no meaning in the drawing.
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    // The inner loop starts at i, so an entity is also tried against itself, as a polyline may
    // cross its own path. Three entities make six pairs. The first crossing within the box is
    // taken, not the nearest.
    for (size_t i = 0; i < objects.size(); ++i)
        for (size_t j = i; j < objects.size(); ++j) {
            TFPoint p;
            if (CrossSnap(objects[i], objects[j], APass.Box, p).Empty()) continue;
            APass.Found = {osIntersection};
            APass.Candidate = p;
            APass.PointInUCS = ToUCS(p);
            APass.Entity = objects[i];
            // An entity already set by the grid record is kept.
            if (!APass.Result.EntityIntersected) APass.Result.EntityIntersected = objects[j];
            return true;
        }
    return false;
}

bool TSnapControl::ObjectSearch(TPass& APass) {
    TkwSelectionMatrix& matrix = *APass.Matrix;
    const TkwSearchMode mode = matrix.SearchMode();
    struct RestoreMode {
        TkwSelectionMatrix& matrix;
        TkwSearchMode mode;
        ~RestoreMode() { matrix.SetSearchMode(mode); }
    } restore{matrix, mode};
    matrix.SetSearchMode(smSnail);
    TkwDXFEntity* entity = matrix.GetElementInMatrix(APass.X, APass.Y).Entity;
    if (!entity) return false;
    // Must be read straight after the pick, whose pixel it gives. Later steps measure from this
    // pixel rather than from the mouse.
    const TPoint at = matrix.PointByEntity();
    const TFPoint P = FControl->GetRealPoint(at.X, at.Y);
    bool found = APass.Modes.Contains(osTangent) && SnapToTangent(APass, *entity, P);
    // A tangent point goes first; segments are searched only if there is none.
    if (!found && !(APass.Modes * kSegmentSnaps).Empty()) found = SnapToSegments(APass, *entity, P);
    if (found) APass.Entity = entity;
    return found;
}

// Handles entities lying wholly at height zero. Circles and arcs are solved exactly, while other
// shapes are cut into segments whose nearest one gives the foot from the base point, its middle or
// the nearest point, in that order.
bool TSnapControl::SnapToSegments(TPass& APass, TkwDXFEntity& AEntity, const TFPoint& P) {
    const TFRect box = AEntity.Box();
    if (box.Z1 != 0 || box.Z2 != 0) return false;
    if (auto* point = dynamic_cast<TkwDXFPoint*>(&AEntity)) {
        APass.Found.Include(osEndPt);
        APass.Candidate = point->Point();
        return true;
    }
    TSegmentSearch search{APass.Box, P, MaxDoubleValue, {}, false, false};
    bool lightweight = false;
    if (auto* solid = dynamic_cast<TkwDXFSolid*>(&AEntity)) {
        const TFPoint p0 = solid->Point(), p1 = solid->Point1(), p2 = solid->Point2(),
                      p3 = solid->Point3();
        // The corners are stored row by row, so the outline runs 0, 1, 3, 2 and back to 0; testing
        // them in number order would cross the middle.
        search.Test(p0, p1, true);
        search.Test(p1, p3, true);
        search.Test(p2, p3, true);
        search.Test(p2, p0, true);
    } else if (auto* line = dynamic_cast<TkwDXFLine*>(&AEntity)) {
        search.Test(line->Point(), line->Point1(), true);
    } else if (auto* curve = dynamic_cast<TkwCADBasePolyline*>(&AEntity)) {
        const TkwCADEntities kind = curve->EntType();
        if ((kind == ceCircle || kind == ceArc) && !curve->HasExtrusion()) {
            auto* circle = static_cast<TkwDXFCircle*>(curve);
            const double r = circle->Radius();
            const TFPoint c = circle->Point();
            const double d = DistanceFPoint2D(c, P);
            // The mouse must be within a quarter of the radius from the curve: for a radius of 10,
            // more than 7.5 and less than 12.5 from the centre. The zero test comes first because
            // of the division.
            if (r == 0 || std::fabs(d / r - 1) >= 0.25) return false;
            const double angle = GetAngleOfVector(c, P, 0);
            if (auto* arc = dynamic_cast<TkwDXFArc*>(circle);
                arc && !IsAngleInArc(angle, arc->StartAngle(), arc->EndAngle()))
                return false;
            const double a = DegreesToRadians(angle);
            // Takes the exact point of the circle in the mouse's direction instead of one on a
            // flattened chord.
            APass.Candidate = {c.X + r * std::cos(a), c.Y + r * std::sin(a), c.Z};
            APass.Found.Include(osNearest);
            return true;
        }
        const TFPointList& points = curve->PolyPoints();
        const int32_t n = points.Count();
        if (n >= kMaxSegmentPoints) return false;
        auto* lw = dynamic_cast<TkwDXFLWPolyline*>(curve);
        int64_t total = 0;
        if (lw)
            for (const int32_t count : lw->PointsCounts()) total += count;
        // The counts are used only when they add up to the number of points; otherwise the points
        // are treated as one plain chain.
        if (lw && total == n) {
            // Straight parts are single segments open to the middle snap; the flattened points
            // of a bulge arc are not.
            lightweight = true;
            int32_t at = 0;
            for (const int32_t count : lw->PointsCounts()) {
                // A count of 1 is a straight part that holds just its start, so its segment
                // reaches into the next part. With 10 points and at = 4 the range is 4 to 6, one
                // segment; at = 9 it is cut to 9 to 10 and tests nothing.
                if (count == 1)
                    search.Chain(points, at, std::min(at + 2, n), true);
                else
                    search.Chain(points, at, at + count, false);
                at += count;
            }
        } else {
            search.Chain(points, 0, n, true);
        }
        // The stored points do not repeat the first one, so the closing segment is tested
        // separately.
        if (curve->Closed() && n > 1) search.Test(points[n - 1], points[0], true);
    } else if (auto* flat = dynamic_cast<TkwFlatPoly*>(&AEntity)) {
        if (flat->PCount() >= kMaxSegmentPoints) return false;
        int32_t at = 0;
        // Each count is a run of its own with no segment across the gap: counts of 3 and 2 test
        // 0-1, 1-2 and 3-4.
        for (const int32_t count : flat->Counts()) {
            for (int32_t i = at; i + 1 < at + count && i + 1 < flat->PCount(); ++i)
                search.Test(flat->GetPointAt(i), flat->GetPointAt(i + 1), true);
            at += std::max(count, 0);
        }
    }
    if (!search.Found) return false;
    APass.Found.Include(osNearest);
    // The best segment gives the perpendicular foot, else its middle, else the nearest point.
    const TkwLine& seg = search.BestSegment;
    const double L = SnapPointDistance(seg.Point1, seg.Point2);
    const double c = SnapPointDistance(seg.Point1, P);
    TFPoint foot;
    // The perpendicular needs a base point to start from. A foot that falls on the base point
    // itself is refused, as it gives no direction.
    if (FBasePoint && APass.Modes.Contains(osNormal) &&
        ProjectPointOnSegment(seg, *FBasePoint, &foot) &&
        !IsEqualFPoints(foot, *FBasePoint, 1e-9) && InBox(APass.Box, foot) && InBox(APass.Box, P)) {
        APass.Found.Include(osNormal);
        APass.Candidate = foot;
    } else if (search.BestOpen && !IsCurveKind(AEntity) && APass.Modes.Contains(osMiddle) &&
               std::fabs(c - L / 2) < L / 4 &&
               InBox(APass.Box, MidFPoint(seg.Point1, seg.Point2))) {
        APass.Found.Include(osMiddle);
        APass.Candidate = MidFPoint(seg.Point1, seg.Point2);
    } else {
        // Goes the mouse's distance from the first point along the segment, so 4 on a length of 10
        // gives 0.4 of the way. A segment almost without length gives its first point, which
        // avoids the division.
        APass.Candidate =
            L <= 1e-6
                ? seg.Point1
                : AddFPoint(seg.Point1, MultiplyFPoint(SubFPoint(seg.Point2, seg.Point1), c / L));
        return true;
    }
    // On a lightweight polyline a foot or middle replaces the nearest mode; on other entities both
    // are reported.
    if (lightweight) APass.Found.Exclude(osNearest);
    return true;
}

// Finds where a line from the base point touches the curve, so without a base point there is
// nothing to find.
bool TSnapControl::SnapToTangent(TPass& APass, TkwDXFEntity& AEntity, const TFPoint& P) {
    if (!FBasePoint || P.Z != 0) return false;
    auto* curve = dynamic_cast<TkwDXFPenLine*>(&AEntity);
    if (!curve || curve->HasExtrusion()) return false;
    const TFPoint& B = *FBasePoint;
    TFPoint best;
    double bestDistance = MaxDoubleValue;
    // Of the tangent points found, the one nearest to the mouse.
    const auto keep = [&](int ACount, const TFPoint& T1, const TFPoint& T2) {
        for (int i = 0; i < std::min(ACount, 2); ++i) {
            const TFPoint& t = i == 0 ? T1 : T2;
            const double d = SquaredDistanceFPoint(t, P);
            if (d < bestDistance) {
                bestDistance = d;
                best = t;
            }
        }
    };
    TFPoint t1, t2;
    switch (AEntity.EntType()) {
        case ceCircle: {
            auto& circle = static_cast<TkwDXFCircle&>(AEntity);
            keep(GetTangentPoints(circle.Point(), B, &t1, &t2, circle.Radius()), t1, t2);
            break;
        }
        case ceArc: {
            auto& arc = static_cast<TkwDXFArc&>(AEntity);
            keep(GetTangentPointsOnArc(arc.Point(), B, &t1, &t2, arc.Radius(), arc.StartAngle(),
                                       arc.EndAngle()),
                 t1, t2);
            break;
        }
        case ceEllipse: {
            auto& ellipse = static_cast<TkwDXFEllipse&>(AEntity);
            keep(GetTangentPointsOnEllipticArc(ellipse.Point(), ellipse.RadPt(), B, &t1, &t2,
                                               ellipse.StartAngle(), ellipse.EndAngle(),
                                               ellipse.Ratio()),
                 t1, t2);
            break;
        }
        case ceLWPolyline: {
            auto& poly = static_cast<TkwDXFLWPolyline&>(AEntity);
            const int32_t n = poly.VertexCount();
            for (int32_t i = 0; i < n; ++i) {
                const TkwDXFVertex& v = *poly.GetVertex(i);
                // A zero bulge is a straight segment, and the last vertex of an open polyline
                // starts none.
                if (v.Bulge() == 0 || (i + 1 == n && !poly.Closed())) continue;
                // Wraps to the first vertex, which gives a closed polyline its last arc.
                const TFPoint next = poly.GetVertex(i + 1 < n ? i + 1 : 0)->Point();
                if (IsEqualFPoints(v.Point(), next, 1e-9)) continue;
                const TkwArcR arc = GetBulgeArc(v.Point(), next, true, v.Bulge());
                keep(GetTangentPointsOnArc(arc.Center, B, &t1, &t2, arc.Radius, arc.AngleS,
                                           arc.AngleE),
                     t1, t2);
            }
            break;
        }
        default:
            return false;
    }
    // Both sides are squared: an aperture of 0.5 allows up to 0.25. If no tangent was found, the
    // distance is still the maximum and fails here.
    if (bestDistance > APass.Aperture * APass.Aperture) return false;
    APass.Found.Include(osTangent);
    APass.Candidate = best;
    return true;
}

void TSnapControl::UpdateTracers(TObjectSnapMode ASnapType) {
    if ((FSnapMask * kTrackingSnaps).Empty()) return;
    // The marker has not been moved yet in this call, so this is the snap point of the previous
    // one.
    const TFPoint T = FSnapMarker->RealPoint();
    const int32_t k = FTracers->IndexOf(T);
    // Tracking points are taken without Shift in this library.
    const bool allowed = true;
    const TObjectSnapMode base = FSnapMarker->BaseMatrixSnapType();
    if (kNoSnaps.Contains(base)) FTracers->SetIsShiftClicked(false);
    // True on the one move where the marker sat on a real snap and the mouse now has none.
    bool leaving = allowed && !kNoSnaps.Contains(base) && kNoSnaps.Contains(ASnapType);
    if (leaving) {
        // The forbidden point suppresses a single departure and is then forgotten.
        if (IsEqualFPoints(T, FForBiddenSnapPoint, 1e-9) || IsUnset(T)) leaving = false;
        FForBiddenSnapPoint = UndefinedFPoint();
        FTracers->SetIsShiftClicked(false);
    }
    const uint32_t now = FTickCount();
    // Unsigned subtraction gives the right span even when the counter has wrapped in between.
    if (leaving) FIsTimeForTrace = uint32_t(now - FTime) > TraceDelay;
    // Restarted as long as no snap is held, so on leaving it tells how long the mouse stayed on
    // the snap.
    if (kNoSnaps.Contains(base)) FTime = now;
    // Leaving a point that is already tracked drops it, so visiting it a second time switches its
    // tracking off.
    if (leaving && k >= 0) {
        FTracers->Remove(T);
    } else if (FIsNewPointAdded) {
        FIsNewPointAdded = false;
    } else if (leaving && FIsTimeForTrace && k < 0 && FSnappedEntityForTrace &&
               !dynamic_cast<TkwDXFLineTrace*>(FSnappedEntityForTrace)) {
        FTracers->SetViewRect(
            BoxOfPixels(0, 0, FControl ? FControl->width() : 0, FControl ? FControl->height() : 0));
        FTracers->Add(T, this, FSnappedEntityForTrace, FSnappedEntityForTraceTwo);
    }
}

TSnapData TSnapControl::GetMouseCoordUCS(int32_t X, int32_t Y, TFPoint& PointInUCS) {
    // Taken before the first search, which may add or remove a tracking point; the comparison
    // below notices that.
    const int32_t tracked = FTracers->Count();
    TSnapData first = GetMouseCoordUCSInternal(X, Y, PointInUCS);
    if (!HasSelectionMatrix()) {
        FSnappedEntityForTrace = FSnappedEntityForTraceTwo = nullptr;
        FInsert = nullptr;
        FTracers->Clear();
    }
    // The second pass snaps to the tracking lines, with the first pass's state kept.
    TSnapData second;
    TFPoint secondUCS;
    {
        const TFPoint realPoint = FSnapMarker->FRealPoint;
        const TObjectSnapMode destination = FSnapMarker->FDestinationSnap;
        const TObjectSnapState mask = FSnapMask;
        TkwDXFEntity* const snapped = FSnappedEntity;
        struct Restore {
            TSnapControl& c;
            TFPoint realPoint;
            TObjectSnapMode destination;
            TObjectSnapState mask;
            TkwDXFEntity* snapped;
            // Runs on every way out. Emptying FSelectionMatrix makes the image's own matrix the
            // current one again.
            ~Restore() {
                c.FSnapMarker->FRealPoint = realPoint;
                c.FSnapMarker->FDestinationSnap = destination;
                c.FSnapMask = mask;
                c.FSnappedEntity = snapped;
                c.FSelectionMatrix = nullptr;
            }
        } restore{*this, realPoint, destination, mask, snapped};
        FSelectionMatrix = &FTracers->TracersMatrix();
        // Assigned directly, not through SetSnapMask, so the image and the tracers do not hear of
        // the change. A disabled mode stays in, which keeps snapping off in the second search too.
        FSnapMask = (FSnapMask * TObjectSnapState{osNormal, osIntersection, osDisabled}) +
                    TObjectSnapState{osNearest};
        second = GetMouseCoordUCSInternal(X, Y, secondUCS);
    }
    // A nearest hit counts only on a tracking line. If the first search changed the tracking
    // points, the second result is left out for this move.
    const bool useSecond =
        first.SnapType == osDisabled && FTracers->Count() == tracked &&
        (second.SnapType != osNearest || dynamic_cast<TkwDXFLineTrace*>(second.Entity));
    TSnapData result = first;
    if (useSecond) {
        // Back on a tracked point the position is used but no glyph is shown.
        if (FTracers->IndexOf(second.CADPointInUCS) >= 0) {
            second.EntityIntersected = nullptr;
            second.SnapType = osDisabled;
        }
        // Sliding along a tracking line moves the point without a glyph, so only crossings and
        // perpendiculars are marked.
        if (second.SnapType == osMiddle || second.SnapType == osNearest)
            second.SnapType = osDisabled;
        result = second;
        FSnappedEntity = second.Entity;
    }
    FSnapMarker->Snap(result.CADPointInUCS, result.SnapType);
    // Must follow Snap, which sets the mode copied here. UpdateTracers reads it on the next move
    // to tell whether a real snap is being left, so a hit on the tracking lines is not recorded.
    if (!useSecond) FSnapMarker->FBaseMatrixSnapType = FSnapMarker->FDestinationSnap;
    FSnapData = result;
    PointInUCS = ToUCS(result.CADPointInUCS);
    FSnappedEntity = result.Entity;
    return result;
}

TFPoint TSnapControl::GetMouseCoord(int32_t X, int32_t Y) {
    TFPoint ucs;
    return GetMouseCoordUCS(X, Y, ucs).CADPointInUCS;
}

void TSnapControl::Dispatch(TkwNavigatorMessage& Message) {
    switch (Message.Msg) {
        case nmPaint:
            if (Message.Canvas) FSnapMarker->Draw(*Message.Canvas);
            break;
        case nmScaleChanged:
        case nmPictureMoved:
            if (FImg && FControl) {
                // The mouse may be still while the drawing moves beneath it, so the snap is
                // searched again at the cursor's present place in the widget.
                const QPoint at = FControl->mapFromGlobal(QCursor::pos());
                GetMouseCoord(at.x(), at.y());
            }
            break;
        default:
            break;
    }
}

}  // namespace ravlin
