/*
 * Runs an interactive frame with nine grips over a drawing view, from mouse press to finished
 * rectangle. A press only stores its point and sets a flag; the next Paint call, from a move or a
 * repaint, turns that flag into a drag through BeginCapture. During a drag, moves go through
 * MoveMarker, which picks two opposite corners and hands them to SetBounds to lay out all nine
 * grips. The grip positions in drawing units are the lasting state, and pixel rectangles are
 * worked out from them, except while a view rotation is pending.
 */
#include "engine/EditFrame.h"

#include <QLabel>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "engine/ControlTool.h"
#include "engine/DrawingNavigator.h"
#include "engine/ScreenCursors.h"
#include "engine/SnapControl.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

// The outer grips in the order they are searched, then the centre.
constexpr TkwRectangleMarker kAllMarkers[] = {rmTL, rmTM, rmTR, rmMR, rmBR, rmBM, rmBL, rmML, rmMM};
// The navigator hears the frame first, then the grips in this order.
constexpr TkwRectangleMarker kClientOrder[] = {rmBR, rmBM, rmMR, rmBL, rmTR,
                                               rmML, rmTM, rmTL, rmMM};

// Grips are blue squares lined in yellow.
constexpr platform::TColor kGripFill = 0xFF0000, kGripLine = 0x00FFFF;

// Right and bottom edges are outside: with Left 95 and Right 105, X hits from 95 to 104.
bool PtInRect(const TRect& R, const TPoint& P) {
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool IsMouse(TkwNavigatorMessageId AMsg) {
    return AMsg == nmMouseDown || AMsg == nmMouseUp || AMsg == nmMouseMove ||
           AMsg == nmMouseDoubleClick;
}

int32_t MarkerCursor(TkwRectangleMarker AID) {
    switch (AID) {
        case rmTL:
        case rmBR:
            return crSizeNWSE;
        case rmTM:
        case rmBM:
            return crSizeNS;
        case rmTR:
        case rmBL:
            return crSizeNESW;
        case rmMR:
        case rmML:
            return crSizeWE;
        default:
            return crSizeAll;
    }
}

// A rectangle in an item's own pen and brush; the canvas gets its own back afterwards.
void StyledRectangle(platform::Canvas& ACanvas, const platform::TPen& APen,
                     const platform::TBrush& ABrush, const TRect& R) {
    const platform::TPen pen = ACanvas.Pen();
    const platform::TBrush brush = ACanvas.Brush();
    ACanvas.SetPen(APen);
    ACanvas.SetBrush(ABrush);
    ACanvas.Rectangle({R.Left, R.Top, R.Right, R.Bottom});
    ACanvas.SetPen(pen);
    ACanvas.SetBrush(brush);
}

TRect GrownRect(const TPoint& P, int32_t AHalf) {
    return {P.X - AHalf, P.Y - AHalf, P.X + AHalf, P.Y + AHalf};
}

}  // namespace

// ----- a grip

TkwMarker::TkwMarker(TkwRectangle& AOwner, TkwRectangleMarker AID)
    : FID(AID), FPosition(TkwRectangle::UnsetPoint()), FRectangle(AOwner) {
    FBrush = {kGripFill, platform::bsSolid};
    FPen.Color = kGripLine;
}

TPoint TkwMarker::Point() const {
    return FRectangle.GetPoint(FPosition);
}

void TkwMarker::SetPoint(const TPoint& Value) {
    FRectangle.MoveMarker(this, Value);
}

TFPoint TkwMarker::Point3D() const {
    return TransformFPoint(FPosition, FRectangle.GetDrawMatrix());
}

void TkwMarker::SetPoint3D(const TFPoint& Value) {
    FPosition = TransformFPoint(Value, GetInvertedMatrix(FRectangle.GetDrawMatrix()));
}

// While a rotation is pending the stored position no longer fits the held pixels, so the square
// comes from the held rectangle, with the default width and not FMarkerSize. A size of 10 around
// pixel (100, 100) gives 95 to 105 on both axes.
TRect TkwMarker::BoundsRect() const {
    if (!FRectangle.FRotated && !IsBadFPoint(FPosition))
        return GrownRect(Point(), FRectangle.FMarkerSize / 2);
    return FRectangle.CalcBoundsRect(FID);
}

int32_t TkwMarker::Cursor() const {
    if (FRectangle.FNoResize && FRectangle.FCapture) return crSizeAll;
    return FVisible ? MarkerCursor(FID) : FRectangle.Cursor();
}

bool TkwMarker::IsPlaced() const {
    return FVisibility && FPosition.X != -1e20 && FPosition.Y != 1e20;
}

void TkwMarker::Paint(platform::Canvas& ACanvas) {
    // No grips are drawn during a drag. FVisibility then keeps the false that Dispatch wrote, so
    // IsPlaced answers false after such a repaint.
    if (FRectangle.FCapture) return;
    const TRect r = BoundsRect();
    if (r.Right >= r.Left && r.Bottom >= r.Top && FVisible) {
        FVisibility = true;
        StyledRectangle(ACanvas, FPen, FBrush, r);
    }
    FVisibility = FPosition.X != -1e20 && FPosition.Y != 1e20;
}

void TkwMarker::Dispatch(TkwNavigatorMessage& Message) {
    if (!FRectangle.FActive) return;
    if (Message.Msg == nmPaint) {
        FVisibility = false;
        if (Message.Canvas) Paint(*Message.Canvas);
        // After a view rotation the frame keeps its place on the screen.
        if (FRectangle.FRotated) {
            // Rect still returns the held pixels here because FRotated is set, and SetRect turns
            // them into drawing points under the new view. Clearing the flag first would make Rect
            // compute from the old positions. The first grip to hear the paint does this for all
            // nine.
            FRectangle.SetRect(FRectangle.Rect());
            FRectangle.FRotated = false;
        }
        return;
    }
    if (!IsMouse(Message.Msg) || FRectangle.FCapture || !PtInRect(BoundsRect(), Message.Pos))
        return;
    switch (Message.Msg) {
        case nmMouseMove:
            // Hovering makes this grip the current one, so a later press finds it in FMarker.
            // Where grips overlap, the last one to hear the move wins.
            FRectangle.SetMarker(this);
            FRectangle.SetCursor(Cursor());
            FRectangle.MouseMoveAt(this, Message.Pos);
            break;
        case nmMouseDown:
            if (Message.Button != mbLeft) break;
            FRectangle.SetMarker(this);
            FRectangle.MouseDownAt(this, Message.Pos);
            break;
        case nmMouseUp:
            // The frame hears the release before its grips and has already ended a grip drag, so
            // the marker can be dropped here. The next hover sets one again.
            if (Message.Button == mbLeft) FRectangle.SetMarker(nullptr);
            break;
        default:
            break;
    }
}

// ----- the frame

TkwRectangle::TkwRectangle(QWidget* AControl) : FControl(AControl) {
    for (const TkwRectangleMarker id : kAllMarkers)
        FMarkers[id] = std::make_unique<TkwMarker>(*this, id);
    FMarker = FMarkers[rmBR].get();
    FBrush = {platform::clBlack, platform::bsClear};
    FPen.Style = platform::psDot;
    FPen.Color = platform::clWhite;
    FPen.Mode = platform::pmXor;
}

// Runs before the members are destroyed, so the navigator drops its pointers to the grips while
// they still exist.
TkwRectangle::~TkwRectangle() {
    DetachFromControl();
}

// Null when there is no control or it is another kind of widget; the conversions below then return
// the unset point, INT_MAX pixels or the identity matrix.
TkwDrawingNavigator* TkwRectangle::Navigator() const {
    return qobject_cast<TkwDrawingNavigator*>(FControl);
}

TFPoint TkwRectangle::GetCoord(const TPoint& APoint) const {
    TkwDrawingNavigator* nav = Navigator();
    return nav ? nav->GetDrawingInternalCoordsWithoutSnap(APoint.X, APoint.Y) : UnsetPoint();
}

TFPoint TkwRectangle::GetSnapedCoord(const TPoint& APoint) const {
    TkwDrawingNavigator* nav = Navigator();
    return nav ? nav->GetDrawingInternalCoords(APoint.X, APoint.Y) : UnsetPoint();
}

TPoint TkwRectangle::GetPoint(const TFPoint& ACoord) const {
    TkwDrawingNavigator* nav = Navigator();
    return nav ? nav->DrawingPointToClient(ACoord) : TPoint{INT_MAX, INT_MAX};
}

TFMatrix TkwRectangle::GetDrawMatrix() const {
    TkwDrawingNavigator* nav = Navigator();
    return nav ? nav->Tool().GetDrawMatrix() : IdentityMatrix();
}

TFMatrix TkwRectangle::GetRotMatrix() const {
    TkwDrawingNavigator* nav = Navigator();
    return nav ? nav->Tool().GetRealImageMatrix() : IdentityMatrix();
}

void TkwRectangle::SetControl(QWidget* Value) {
    if (Value == FControl) return;
    DetachFromControl();
    FControl = Value;
    if (FActive) AttachToControl();
}

void TkwRectangle::AttachToControl() {
    TkwDrawingNavigator* nav = Navigator();
    if (!nav) return;
    nav->AddClient(this);
    for (const TkwRectangleMarker id : kClientOrder) nav->AddClient(FMarkers[id].get());
}

void TkwRectangle::DetachFromControl() {
    TkwDrawingNavigator* nav = Navigator();
    if (!nav) return;
    for (const TkwRectangleMarker id : kAllMarkers) nav->RemoveClient(FMarkers[id].get());
    nav->RemoveClient(this);
}

// Both directions reset the frame to the unset state, so no rectangle carries over to the next
// activation. FMatrix takes the present rotation as its baseline, or the first paint would report
// a turn that happened while the frame was inactive.
void TkwRectangle::SetActive(bool Value) {
    if (Value == FActive) return;
    if (!Value) {
        FCapture = false;
        InvalidateClipRect();
    }
    FMatrix = GetRotMatrix();
    FDownPosition = FDownPositionNoResize = UnsetPoint();
    FRect = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    SetBounds(UnsetPoint(), UnsetPoint());
    FActive = Value;
    if (Value) {
        AttachToControl();
        if (FControl) FControl->update();
    } else {
        DetachFromControl();
        HideHint();
    }
}

int32_t TkwRectangle::Cursor() const {
    TkwDrawingNavigator* nav = Navigator();
    return nav ? nav->Cursor() : crNavigatorCross;
}

void TkwRectangle::SetCursor(int32_t Value) {
    if (TkwDrawingNavigator* nav = Navigator()) nav->SetCursor(Value);
}

void TkwRectangle::SetMarker(TkwMarker* Value) {
    if (Value != FMarker) {
        FMarker = Value;
        if (FMarker) FMarker->SetPenMode(platform::pmNotCopy);
    }
    SetCursor(FMarker ? FMarker->Cursor() : crDefaultArrow);
}

void TkwRectangle::SetMarkerSize(int32_t Value) {
    FMarkerSize = Value;
    InvalidateClipRect();
}

void TkwRectangle::SetMarkersVisible(bool Value) {
    if (Value == FMarkersVisible) return;
    FMarkersVisible = Value;
    for (auto& m : FMarkers) m->SetVisible(Value);
    InvalidateClipRect();
}

void TkwRectangle::SetShowHint(bool Value) {
    FShowHint = Value;
    if (Value)
        ShowPositionHint();
    else
        HideHint();
}

// Stores its result in FRect, which is what a pending rotation holds on to. The corners are sorted
// because the view may put rmTL below or right of rmBR: pixels (40, 90) and (10, 20) give 10, 20,
// 40, 90.
TRect TkwRectangle::Rect() {
    if (FRotated) return FRect;
    const TPoint a = FMarkers[rmTL]->Point(), b = FMarkers[rmBR]->Point();
    FRect = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    return FRect;
}

void TkwRectangle::SetRect(const TRect& Value) {
    TFRect box = EmptyFRect();
    box.SetTopLeft(GetCoord({Value.Left, Value.Top}));
    box.SetBottomRight(GetCoord({Value.Right, Value.Bottom}));
    SetBox(box);
}

// Spans two opposite grips only, so in a turned view the other two corners can lie outside this
// box.
TFRect TkwRectangle::Box() const {
    TFRect box = EmptyFRect();
    ExpandFRect(box, FMarkers[rmTL]->Position());
    ExpandFRect(box, FMarkers[rmBR]->Position());
    return box;
}

void TkwRectangle::SetBox(const TFRect& Value) {
    SetBounds(Value.TopLeft(), Value.BottomRight());
    InvalidateClipRect();
}

void TkwRectangle::InvalidateClipRect() {
    if (FControl) FControl->update();
}

// P1 and P2 may be opposite corners in either order, since the box is grown around both. The
// layout is done in rotated space, where the sides follow the axes, and the points are then turned
// back. Without rotation, corners (0, 0) and (10, 4) put rmMM at (5, 2) and rmMR at (10, 2).
void TkwRectangle::SetBounds(const TFPoint& P1, const TFPoint& P2) {
    const TFMatrix R = GetRotMatrix();
    TFRect box = EmptyFRect();
    ExpandFRect(box, TransformFPoint(P1, R));
    ExpandFRect(box, TransformFPoint(P2, R));
    const TFPoint C = MidFPoint(box.TopLeft(), box.BottomRight());
    // Must follow the order of the enum, because the grip id is the index; the table in
    // CalcBoundsRect obeys the same rule.
    const TFPoint at[9] = {
        {box.Left, box.Top, C.Z},    {C.X, box.Top, C.Z},          {box.Right, box.Top, C.Z},
        {box.Right, C.Y, C.Z},       {box.Right, box.Bottom, C.Z}, {C.X, box.Bottom, C.Z},
        {box.Left, box.Bottom, C.Z}, {box.Left, C.Y, C.Z},         {C.X, C.Y, C.Z}};
    const TFMatrix back = GetInvertedMatrix(R);
    for (const TkwRectangleMarker id : kAllMarkers)
        FMarkers[id]->SetPosition(TransformFPoint(at[id], back));
}

TRect TkwRectangle::CalcBoundsRect(TkwRectangleMarker AID) {
    const TRect r = Rect();
    const TPoint c{int32_t(std::lround((double(r.Left) + r.Right) / 2)),
                   int32_t(std::lround((double(r.Top) + r.Bottom) / 2))};
    const TPoint at[9] = {{r.Left, r.Top},    {c.X, r.Top},        {r.Right, r.Top},
                          {r.Right, c.Y},     {r.Right, r.Bottom}, {c.X, r.Bottom},
                          {r.Left, r.Bottom}, {r.Left, c.Y},       {c.X, c.Y}};
    return GrownRect(at[AID], TkwMarker::DefaultMarkerWidth / 2);
}

TkwMarker* TkwRectangle::MarkerAt(const TPoint& APoint) const {
    // When a small frame makes grips overlap, the first in kAllMarkers wins. The centre is left
    // out, so a press on it counts as a press inside the frame.
    for (const TkwRectangleMarker id : kAllMarkers)
        if (id != rmMM && PtInRect(FMarkers[id]->BoundsRect(), APoint)) return FMarkers[id].get();
    return nullptr;
}

// Changes the frame during a drag. AMarker is only checked for null; the grip that moves is
// FMarker, which may be swapped here when the pointer crosses to the far side.
int32_t TkwRectangle::MoveMarker(TkwMarker* AMarker, const TPoint& APoint) {
    if (!AMarker || !FMarker) return 0;
    const TFMatrix M = GetDrawMatrix(), Minv = GetInvertedMatrix(M);
    TFPoint P = GetSnapedCoord(APoint);
    TkwDrawingNavigator* nav = Navigator();
    // The snapped point is kept only when an entity was hit; otherwise the pixel itself goes back
    // through the inverse draw matrix.
    if (!nav || !nav->SnapControl().SnappedEntity())
        P = TransformFPoint({double(APoint.X), double(APoint.Y), 0}, Minv);
    TkwRectangleMarker id;
    TFPoint D;
    // A move-only drag shifts the frame by the step since the last call. The reference point must
    // advance each time, or the shifts would pile up: a pointer at 10, 12, 15 gives steps of 2 and
    // 3.
    if (FNoResize && FCapture && FMarkerCaptured) {
        id = rmMM;
        D = SubFPoint(P, FDownPositionNoResize);
        FDownPositionNoResize = P;
    } else {
        id = FMarker->ID();
        D = SubFPoint(P, FMarkers[rmMM]->Position());
    }
    const double X = APoint.X, Y = APoint.Y;
    const auto s = [&](TkwRectangleMarker m) { return FMarkers[m]->Point3D(); };
    const auto pos = [&](TkwRectangleMarker m) { return FMarkers[m]->Position(); };
    const auto turn = [&](TkwRectangleMarker m) { SetMarker(FMarkers[m].get()); };
    // A screen point of a grip with one coordinate from the mouse, back in the drawing.
    const auto withX = [&](TkwRectangleMarker m) {
        // Edge grips read the raw pixel and not P, so they ignore snapping, and only one screen
        // coordinate changes.
        TFPoint p = s(m);
        p.X = X;
        return TransformFPoint(p, Minv);
    };
    const auto withY = [&](TkwRectangleMarker m) {
        TFPoint p = s(m);
        p.Y = Y;
        return TransformFPoint(p, Minv);
    };
    // Each resizing case compares the pointer, in pixels, with the fixed side, hands the drag to
    // the mirrored grip if that side was crossed, then rebuilds the frame. In an unrotated view
    // with rmTL at pixel (10, 10), dragging rmBR to (5, 5) switches to rmTL; SetBounds makes (10,
    // 10) the new bottom right, and the next move keeps that corner fixed.
    switch (id) {
        case rmTL:
            // The diagonal test comes first, or a pointer past both sides would switch to a
            // neighbour and not to the opposite corner.
            if (X > s(rmBR).X && Y > s(rmBR).Y)
                turn(rmBR);
            else if (X > s(rmTR).X)
                turn(rmTR);
            else if (Y > s(rmBL).Y)
                turn(rmBL);
            SetBounds(P, pos(rmBR));
            break;
        case rmTM:
            if (Y > s(rmBM).Y) turn(rmBM);
            SetBounds(withY(rmTL), pos(rmBR));
            break;
        case rmTR:
            if (X < s(rmBL).X && Y > s(rmBL).Y)
                turn(rmBL);
            else if (X < s(rmTL).X)
                turn(rmTL);
            else if (Y > s(rmBR).Y)
                turn(rmBR);
            SetBounds(P, pos(rmBL));
            break;
        case rmMR:
            if (X < s(rmML).X) turn(rmML);
            SetBounds(pos(rmTL), withX(rmBR));
            break;
        case rmBR:
            if (X < s(rmTL).X && Y < s(rmTL).Y)
                turn(rmTL);
            else if (X < s(rmBL).X)
                turn(rmBL);
            else if (Y < s(rmTR).Y)
                turn(rmTR);
            SetBounds(pos(rmTL), P);
            break;
        case rmBM:
            if (Y < s(rmTM).Y) turn(rmTM);
            SetBounds(pos(rmTL), withY(rmBR));
            break;
        case rmBL:
            if (X > s(rmTR).X && Y < s(rmTR).Y)
                turn(rmTR);
            else if (X > s(rmBR).X)
                turn(rmBR);
            else if (Y < s(rmTL).Y)
                turn(rmTL);
            SetBounds(pos(rmTR), P);
            break;
        case rmML:
            if (X > s(rmMR).X) turn(rmMR);
            SetBounds(pos(rmTR), withX(rmBL));
            break;
        case rmMM:
            SetBounds(AddFPoint(pos(rmTL), D), AddFPoint(pos(rmBR), D));
            break;
    }
    return 0;
}

// True means a grip or the whole frame was grabbed, and the release ends the drag. False means a
// new rubber band, which outlives the release and ends at the next press.
void TkwRectangle::SetCaptured(bool AMarkerCaptured) {
    FMarkerCaptured = AMarkerCaptured;
    FCapture = true;
    if (FNoResize && AMarkerCaptured) SetCursor(crSizeAll);
}

// Decides what the pending press meant: move the frame, drag a grip, start a rubber band, or
// nothing. The press was stored in drawing units, so it is turned back into pixels, once snapped
// (dp) and once not (dpn); snapping can pull dp onto a grip the pointer missed.
void TkwRectangle::BeginCapture() {
    const TPoint cur = FMouse;
    FCaptureStarted = false;
    TPoint dp = GetPoint(FDownPosition);
    const TPoint dpn = GetPoint(FDownPositionNoResize);
    const bool inFrame = PtInRect(Rect(), dpn);
    const bool onGrip = FMarker && PtInRect(FMarker->BoundsRect(), dp);
    const TkwMarker* g = MarkerAt(dpn);
    const bool tlPlaced = FMarkers[rmTL]->IsPlaced();
    const auto startNew = [&] {
        SetBounds(FDownPosition, FDownPosition);
        FMarker = FMarkers[rmBR].get();
        SetCaptured(false);
    };
    const bool curOnGrip = FMarker && PtInRect(CalcBoundsRect(FMarker->ID()), cur);
    // In a move-only frame, a press outside a placed frame, with neither press nor pointer on the
    // current grip, matches no branch, so no drag starts.
    if (FNoResize) {
        if (inFrame && (!g || g->IsPlaced())) {
            SetCaptured(true);
            dp = dpn;
        } else if (!inFrame && !onGrip && !tlPlaced) {
            startNew();
        } else if (onGrip || inFrame) {
            SetCaptured(true);
            if (onGrip) {
                FDownPositionNoResize = FMarker->Position();
                dp = FMarker->Point();
            }
        } else if (curOnGrip) {
            SetCaptured(true);
        }
    } else if (onGrip || curOnGrip) {
        SetCaptured(true);
    } else {
        startNew();
    }
    // Brings the frame to the starting point at once, without waiting for another move.
    if (FCapture && FMarker) MoveMarker(FMarker, dp);
}

// The flags are cleared before MoveMarker, so it takes the plain grip path even for a move-only
// frame and lays it out once more at the marker's own pixel.
void TkwRectangle::EndCapture() {
    FCaptureStop = FCapture = FMarkerCaptured = false;
    if (FMarker) MoveMarker(FMarker, FMarker->Point());
}

// Advances the drag state before drawing, so the picture shows the new state. Mouse handlers pass
// null to get the first part alone.
void TkwRectangle::Paint(platform::Canvas* ACanvas) {
    if (FCaptureStarted) BeginCapture();
    if (FCaptureStop) EndCapture();
    if (ACanvas) DrawFrame(*ACanvas);
}

void TkwRectangle::DrawFrame(platform::Canvas& ACanvas) {
    if (IsBadFPoint(FMarkers[rmTL]->Position()) || FMarkers[rmTL]->Position().X == -1e20) return;
    StyledRectangle(ACanvas, FPen, FBrush, Rect());
}

void TkwRectangle::PaintMarkers(platform::Canvas& ACanvas) {
    for (const TkwRectangleMarker id : kAllMarkers) FMarkers[id]->Paint(ACanvas);
}

void TkwRectangle::Dispatch(TkwNavigatorMessage& Message) {
    if (!FActive) return;
    switch (Message.Msg) {
        case nmPaint:
            // A rotation need not change the picture: the paint after it finds it too.
            NoteRotation();
            Paint(Message.Canvas);
            break;
        case nmPictureChanged:
            NoteRotation();
            break;
        default:
            if (IsMouse(Message.Msg)) WMMouse(Message);
            break;
    }
}

// Storing the new matrix at once means each turn is flagged a single time. Until a grip handles
// the flag, Rect returns the pixels kept from before the turn.
void TkwRectangle::NoteRotation() {
    const TFMatrix m = GetRotMatrix();
    if (m == FMatrix) return;
    FMatrix = m;
    FRotated = true;
}

void TkwRectangle::WMMouse(TkwNavigatorMessage& Message) {
    const TPoint p = Message.Pos;
    // Stored before the handlers run, because BeginCapture reads it as the latest pointer
    // position.
    FMouse = p;
    switch (Message.Msg) {
        case nmMouseDown:
            if (Message.Button == mbLeft) Message.Result = MouseDownAt(FMarker, p);
            break;
        case nmMouseUp:
            if (Message.Button == mbLeft) Message.Result = MouseUpAt(FMarker, p);
            break;
        case nmMouseMove: {
            bool over = false;
            for (const TkwRectangleMarker id : kAllMarkers) {
                const bool in = PtInRect(FMarkers[id]->BoundsRect(), p);
                FMarkers[id]->SetPenMode(in ? platform::pmNotCopy : platform::pmCopy);
                over = over || in;
            }
            const bool panning =
                Message.Shift.Contains(ssRight) || Message.Shift.Contains(ssMiddle);
            if (FCapture || over) {
                if (FShowHint) ShowPositionHint();
                if (!panning && FMarker) SetCursor(FMarker->Cursor());
            } else if (FShowHint) {
                HideHint();
            }
            if (!FCapture) {
                if (panning)
                    SetCursor(crHandFlat);
                else if (!over)
                    SetCursor(crNavigatorCross);
            }
            Message.Result = MouseMoveAt(FMarker, p);
            break;
        }
        default:
            break;
    }
}

int32_t TkwRectangle::MouseDownAt(TkwMarker*, const TPoint& APoint) {
    FMouse = APoint;
    const TkwMarker* g = MarkerAt(APoint);
    const bool inRect = PtInRect(Rect(), APoint);
    // A press inside but off the outer grips makes the frame move-only, and it stays so until
    // SetNoResize(false) is called.
    if (inRect && !g) FNoResize = true;
    const bool invalidate = !(FNoResize && FMarkers[rmTL]->IsPlaced() && !inRect && !g);
    const bool endsDrag = FCapture;
    if (FCapture) {
        // FCapture stays set until the next Paint, so the grips ignore the press that ended the
        // drag. OnEnterRect is called in that state, with Capture still true.
        FCaptureStop = true;
        FCaptureStarted = false;
    } else {
        FDownPosition = GetSnapedCoord(APoint);
        FDownPositionNoResize = GetCoord(APoint);
        FCaptureStarted = true;
    }
    if (invalidate) InvalidateClipRect();
    if (endsDrag) FireEnterRect();
    return 0;
}

int32_t TkwRectangle::MouseMoveAt(TkwMarker* AMarker, const TPoint& APoint) {
    if (!FCapture) {
        // A move can arrive before the repaint, so the armed drag starts here; the frame follows
        // the pointer from the next move on.
        if (FCaptureStarted) Paint(nullptr);
        return 0;
    }
    const int32_t result = MoveMarker(AMarker, APoint);
    InvalidateClipRect();
    return result;
}

int32_t TkwRectangle::MouseUpAt(TkwMarker*, const TPoint&) {
    // A rubber band goes on after the release, so it is drawn by click, move, click.
    if (!FMarkerCaptured) return 0;
    FCaptureStop = true;
    // Runs EndCapture now, so OnEnterRect sees a finished drag.
    Paint(nullptr);
    InvalidateClipRect();
    FireEnterRect();
    return 0;
}

void TkwRectangle::FireEnterRect() {
    if (OnEnterRect) OnEnterRect(this);
}

std::string TkwRectangle::HintText() const {
    if (!FHint) return {};
    return FHint->text().toStdString();
}

bool TkwRectangle::HintVisible() const {
    return FHint && FHint->isVisible() && !FHint->text().isEmpty();
}

void TkwRectangle::ShowPositionHint() {
    if (!FActive || !FMarker || !FControl) return;
    const TFPoint p = FMarker->Position();
    char text[200];
    std::snprintf(text, sizeof text, "X: %.3f\r\nY: %.3f\r\nZ: %.3f", p.X, p.Y, p.Z);
    if (!FHint) {
        FHint = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        FHint->setMaximumWidth(200);
    }
    FHint->setText(QString::fromUtf8(text));
    FHint->adjustSize();
    const TRect b = FMarker->BoundsRect();
    const int32_t offset = TkwMarker::DefaultMarkerWidth / 2;
    // The hint sits half a default grip past the grip's lower right corner: a grip of size 10 at
    // pixel (100, 100) puts it at (110, 110) before mapping to the screen.
    FHint->move(FControl->mapToGlobal(QPoint(b.Right + offset, b.Bottom + offset)));
    FHint->show();
}

void TkwRectangle::HideHint() {
    if (!FHint) return;
    FHint->hide();
    FHint->clear();
}

}  // namespace ravlin
