// The placement of the navigator's picture: the picture rectangle, scale, fit, zoom, pan,
// rotation and the view stack.
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/ViewState.h"
#include "CAD/render/CADImage.h"
#include "engine/ControlTool.h"
#include "engine/DrawingNavigator.h"

namespace ravlin {

namespace {

// Values this close to zero count as zero in the picture's proportions.
constexpr double kZeroTolerance = 1e-9;

// Swaps reversed edges so that Left <= Right and Top <= Bottom. AdjustPictureRect works with
// signed widths and heights, so PlacePictureRect passes every rectangle through here first.
TF2DRect Normalized(TF2DRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

TF2DPoint CenterOf(const TF2DRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Compares squared lengths, so an axis counts as zero at a length of 1e-50 or less. AlterScale
// uses this to refuse a matrix that would flatten the picture.
bool HasZeroAxis(const TFMatrix& m) {
    return DotFPoint(m.EX, m.EX) <= 1e-100 || DotFPoint(m.EY, m.EY) <= 1e-100 ||
           DotFPoint(m.EZ, m.EZ) <= 1e-100;
}

}  // namespace

// ----- the picture rectangle

TRect TkwDrawingNavigator::PictureRect() const {
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined behaviour.
    const auto round = [](double v) {
        return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483647.0, 2147483647.0));
    };
    // Right and bottom are built from the rounded size, not rounded themselves, so the pixel size
    // does not change while the picture moves by fractions. A width of 10.2 gives 10 at Left 0.4
    // and at Left 0.6; rounding both edges would give 11 and then 10.
    const int32_t left = round(FPictureRect2D.Left), top = round(FPictureRect2D.Top);
    return {left, top, left + round(PictureRectWidth()), top + round(PictureRectHeight())};
}

TF2DPoint TkwDrawingNavigator::PictureRectCenter2D() const {
    return CenterOf(FPictureRect2D);
}

TPoint TkwDrawingNavigator::PictureRectCenter() const {
    const TF2DPoint c = PictureRectCenter2D();
    return {int32_t(std::nearbyint(c.X)), int32_t(std::nearbyint(c.Y))};
}

TPoint TkwDrawingNavigator::Center() const {
    return {int32_t(std::nearbyint(width() / 2.0)), int32_t(std::nearbyint(height() / 2.0))};
}

// The client area left over by the scroll bars, with its origin at 0,0. isVisibleTo also counts a
// bar that is only waiting for the navigator itself to be shown. The size stops at 0 when a bar is
// larger than the widget.
TRect TkwDrawingNavigator::ViewRect() const {
    int32_t w = width(), h = height();
    if (FVertScrollBar->isVisibleTo(this)) w -= FVertScrollBar->width();
    if (FHorzScrollBar->isVisibleTo(this)) h -= FHorzScrollBar->height();
    return {0, 0, std::max(w, 0), std::max(h, 0)};
}

// Turns a requested rectangle into the one to be stored. With FStretch the request is ignored in
// favour of the whole view; otherwise the proportions of the extents are imposed and, if asked
// for, the picture is centred. PlacePictureRect passes a normalized rectangle.
TF2DRect TkwDrawingNavigator::AdjustPictureRect(TF2DRect R) const {
    if (FStretch) {
        const TRect v = ViewRect();
        return {double(v.Left), double(v.Top), double(v.Right), double(v.Bottom)};
    }
    // With a CAD image the rectangle comes from the draw matrix and must not be bent here. During
    // a move the requested place has to survive, which the centring below would undo.
    if (CADImage() || FState.Contains(dnsLoading) || FState.Contains(dnsMoving)) return R;
    const TFRect e = GetExtents();
    double ew = e.Right - e.Left, eh = e.Top - e.Bottom;
    if (std::fabs(ew) <= kZeroTolerance) ew = 0;
    if (std::fabs(eh) <= kZeroTolerance) eh = 0;
    if (ew == 0 || eh == 0) return R;
    const double w = R.Right - R.Left, h = R.Bottom - R.Top;
    // The height leads: extents of 200 x 100 and a height of 300 give a width of 600. A zero
    // height yields a value above FMaxDim on purpose, which sends the case to the branch where the
    // width leads.
    const double byHeight = h != 0 ? ew * h / eh : FMaxDim + 1.0;
    if (byHeight <= FMaxDim) {
        R.Right = R.Left + std::max(byHeight, 2.0);
    } else {
        R.Bottom = R.Top + std::clamp(eh * w / ew, 2.0, double(FMaxDim));
    }
    // Each axis is centred by itself and only where the picture is smaller than the view; on a
    // larger axis the requested position stays, so that the picture can be scrolled there.
    if (FCenterAlignment) {
        const TRect v = ViewRect();
        const double rw = R.Right - R.Left, rh = R.Bottom - R.Top;
        if (rw < v.Right) R.Left = (v.Right - rw) / 2, R.Right = R.Left + rw;
        if (rh < v.Bottom) R.Top = (v.Bottom - rh) / 2, R.Bottom = R.Top + rh;
    }
    return R;
}

void TkwDrawingNavigator::SetPictureRect2D(const TF2DRect& Value) {
    PlacePictureRect(Value);
}

// The gate through which the methods here change FPictureRect2D. Returns true only when a new
// rectangle was stored; a refused size or a change too small to matter returns false and sends no
// notification.
bool TkwDrawingNavigator::PlacePictureRect(const TF2DRect& Value) {
    FPictureRectChanged = false;
    // Written as a negated "greater than" so that a NaN size fails the comparison and is refused
    // along with sizes at or over the limit.
    if (!(FMaxDim > std::fabs(Value.Right - Value.Left) &&
          FMaxDim > std::fabs(Value.Bottom - Value.Top)))
        return false;
    const TF2DRect r = AdjustPictureRect(Normalized(Value));
    const TF2DRect& old = FPictureRect2D;
    // Both comparisons must be finished before FPictureRect2D is assigned, because old is a
    // reference to it. Differences under one pixel count as none: moving Left from 10.0 to 10.6 at
    // the same size leaves the stored 10.0.
    const bool sameSize = std::fabs((r.Right - r.Left) - (old.Right - old.Left)) < 1 &&
                          std::fabs((r.Bottom - r.Top) - (old.Bottom - old.Top)) < 1;
    const bool samePlace = std::fabs(r.Left - old.Left) < 1 && std::fabs(r.Top - old.Top) < 1;
    if (sameSize && samePlace) return false;
    FPictureRect2D = r;
    FPictureRectChanged = true;
    // The scroll bars are brought up to date before the notifications, so that a handler finds
    // them in step with the new rectangle.
    UpdateScrollBars();
    // The notifications may repaint at once, which clears the changed flag.
    if (sameSize)
        DoPictureMove();
    else
        DoChangeScale();
    return true;
}

// Copies the rectangle that follows from the tool's draw matrix into the navigator. Call it after
// the matrix has its final value, since the stored rectangle does not follow the matrix by itself.
bool TkwDrawingNavigator::StoreToolRect() {
    return PlacePictureRect(FTool->GetPictureRect2D());
}

// ----- scale

double TkwDrawingNavigator::Scale() const {
    // Without a picture or a pixel width there is nothing to divide by, and 1 keeps AlterScale's
    // division by Scale() valid.
    if (Empty() || FWidthInPixels == 0) return 1;
    return PictureRectWidth() / FWidthInPixels;
}

void TkwDrawingNavigator::SetScale(double Value) {
    AlterScale(Value, true, Center());
}

// Asks whether one more zoom step would stay strictly below FMaxDim in both directions, the same
// limit that PlacePictureRect applies.
bool TkwDrawingNavigator::GetZoomInEnable() const {
    return FMaxDim > std::fabs(PictureRectWidth()) * FZoomInChange &&
           FMaxDim > std::fabs(PictureRectHeight()) * FZoomInChange;
}

bool TkwDrawingNavigator::GetZoomOutEnable() const {
    return std::fabs(PictureRectWidth()) > 2 && std::fabs(PictureRectHeight()) > 2;
}

// The largest rectangle with the proportions of the layout box, centred in W x H and one pixel
// short of it on the tighter axis. A box of 400 x 200 in 801 x 601 gets s = 800 / 400 = 2, so it
// is 800 x 400 and starts at 0.5, 100.5. A bad or flat box has no proportions and yields the whole
// area.
TF2DRect TkwDrawingNavigator::FitRect(int32_t W, int32_t H) const {
    const TF2DRect client{0, 0, double(W), double(H)};
    const TFRect box = RotatedLayoutBox();
    if (IsBadFRect(box)) return client;
    const double bw = std::fabs(box.Right - box.Left), bh = std::fabs(box.Top - box.Bottom);
    if (bw == 0 || bh == 0) return client;
    double s = (W - 1) / bw;
    if ((H - 1) < bh * s) s = (H - 1) / bh;
    const double left = (W - bw * s) / 2, top = (H - bh * s) / 2;
    return {left, top, left + bw * s, top + bh * s};
}

// Zooms so that the picture point under APosition stays where it is. The factor is limited first,
// then applied either to the rectangle alone or, for a CAD image, to the draw matrix from which
// the rectangle is read back.
bool TkwDrawingNavigator::AlterScale(double AFactor, bool AIsAbsolute, const TPoint& APosition) {
    if (AFactor <= 1e-6) return false;
    // An absolute scale becomes a factor relative to the present one: 3 asked for at Scale() 2
    // gives 1.5.
    if (AIsAbsolute) AFactor /= Scale();
    double w = std::fabs(PictureRectWidth()), h = std::fabs(PictureRectHeight());
    if (w <= 0) w = 2;
    if (h <= 0) h = 2;
    // k is the share of the factor that FMaxDim allows. If the limit were 10000, a width of 4000
    // and a factor of 5 would give kw = 0.5 and so a zoom of 2.5 at most.
    const double kw = FMaxDim / (AFactor * w), kh = FMaxDim / (AFactor * h);
    double k = std::min({1.0, kw, kh});
    // The zoomed rectangle stays below the limit, not on it.
    const double step = CADImage() ? 1e-9 : 1e-6;
    while (k > step && (AFactor * k * w >= FMaxDim || AFactor * k * h >= FMaxDim)) k -= step;
    const double f = AFactor * k;
    const double x = APosition.X, y = APosition.Y;
    TkwCADImage* image = CADImage();
    if (!image) {
        const TF2DRect& r = FPictureRect2D;
        // Each edge keeps its direction from the fixed point while its distance grows by f. With x
        // = 100, Left = 40 and f = 2 the new Left is 100 - 2 * 60 = -20.
        TF2DRect n{x - f * (x - r.Left), y - f * (y - r.Top), x + f * (r.Right - x),
                   y + f * (r.Bottom - y)};
        n.Right = std::max(n.Right, n.Left + 2);
        n.Bottom = std::max(n.Bottom, n.Top + 2);
        return PlacePictureRect(n);
    }
    const TFMatrix scaled = ApplyScaleToMatrix(FTool->GetDrawMatrix(), {f, f, f});
    if (HasZeroAxis(scaled) || f - 1 == 0 || f == 0) return false;
    TUpdate update(*this);
    // The drawing position under the point has to be read with the old matrix. Once the scaled
    // matrix is set, the same pixel stands for another position and the fixed point would be lost.
    const TFPoint p = FTool->PointToPosition(APosition);
    FTool->SetDrawMatrix(scaled);
    FTool->MovePositionToPoint(p, {x, y});
    FTool->ResetRotCenter(Center());
    return StoreToolRect();
}

// Fits to the full widget size, not to ViewRect, so visible scroll bars are not deducted. The
// layout is refreshed before FitRect asks for its box.
void TkwDrawingNavigator::FitToSize() {
    TUpdate update(*this);
    TkwCADImage* image = CADImage();
    if (image) image->RefreshCurrentLayout();
    const TF2DRect r = FitRect(width(), height());
    if (!image) {
        SetPictureRect2D(r);
        return;
    }
    FTool->ApplyScale(r);
    StoreToolRect();
}

// Enlarges the pixel rectangle R to fill the client area, centred on the axis with room to spare.
// Base is the picture rectangle in which R was measured; it matters only without a CAD image,
// where it is moved and scaled along with R. An R without area returns false.
bool TkwDrawingNavigator::ZoomToClientRect(TRect R, const TF2DRect& Base) {
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
    const double rw = R.Right - R.Left, rh = R.Bottom - R.Top;
    if (rw < 1e-9 || rh < 1e-9) return false;
    TStateFlag zooming(*this, dnsZooming);
    const double cw = width(), ch = height();
    // The width is tried first. In a client of 800 x 600, an R of 200 x 100 gets s = 4 and oy =
    // 100. An R of 100 x 100 would be 800 high at s = 8, so s drops to 6 and ox becomes 100.
    double s = cw / rw, ox = 0, oy = (ch - rh * s) / 2;
    if (rh * s > ch) {
        s = ch / rh;
        ox = (cw - rw * s) / 2;
        oy = 0;
    }
    if (TkwCADImage* image = CADImage()) {
        (void)image;
        TUpdate update(*this);
        // The centre of R is turned into a drawing position before the matrix changes, then
        // brought to the middle of the client area under the new one.
        const TFPoint p =
            FTool->Point2DToPosition({(R.Left + R.Right) / 2.0, (R.Top + R.Bottom) / 2.0});
        FTool->SetDrawMatrix(ApplyScaleToMatrix(FTool->GetDrawMatrix(), {s, s, s}));
        FTool->MovePositionToPoint(p, {cw / 2, ch / 2});
        FTool->ResetRotCenter(Center());
        return StoreToolRect();
    }
    return PlacePictureRect({(Base.Left - R.Left) * s + ox, (Base.Top - R.Top) * s + oy,
                             (Base.Right - R.Left) * s + ox, (Base.Bottom - R.Top) * s + oy});
}

bool TkwDrawingNavigator::ShowRect(const TFRect& ARect) {
    TFRect box = ARect;
    box.SetTopLeft(FTool->ConvertUnits(ARect.TopLeft()));
    box.SetBottomRight(FTool->ConvertUnits(ARect.BottomRight()));
    // The converted corners may come out in either order. Drawing boxes have Top above Bottom, the
    // opposite of pixel rectangles, hence the reversed test for Y.
    if (box.Left > box.Right) std::swap(box.Left, box.Right);
    if (box.Bottom > box.Top) std::swap(box.Bottom, box.Top);
    TkwCADImage* image = CADImage();
    const double cw = width(), ch = height();
    TUpdate update(*this);
    if (image && box.Right > box.Left && box.Top > box.Bottom) {
        // Transforming the box by the present matrix gives its size in pixels now, so s is the
        // extra factor still needed. A box that measures 200 x 100 pixels in an 800 x 600 client
        // gets s = 4.
        TFRect d = box;
        TransformFRectBox(d, FTool->GetDrawMatrix());
        const double dw = d.Right - d.Left, dh = std::fabs(d.Top - d.Bottom);
        double s = cw / dw;
        if (dh * s > ch) s = ch / dh;
        const TFPoint c{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2,
                        (box.Z1 + box.Z2) / 2};
        FTool->SetDrawMatrix(ApplyScaleToMatrix(FTool->GetDrawMatrix(), {s, s, s}));
        FTool->MovePositionToPoint(c, {cw / 2, ch / 2});
        FTool->ResetRotCenter(Center());
        return StoreToolRect();
    }
    return ShowBoxThroughFit(box);
}

// The box found on the picture fitted into the largest area there is; a box without area is
// centred at that scale.
bool TkwDrawingNavigator::ShowBoxThroughFit(const TFRect& ABox) {
    TkwCADImage* image = CADImage();
    const TF2DRect f = FitRect(FMaxDim, FMaxDim);
    TF2DPoint a, b;
    // With a CAD image the fit is applied to the tool first, so that GetPoint is asked for the
    // corners under that fit. Otherwise the corners are interpolated between the extents and f.
    if (image) {
        FTool->ApplyScale(f);
        const TPoint pa = image->GetPoint(ABox.TopLeft()), pb = image->GetPoint(ABox.BottomRight());
        a = {double(pa.X), double(pa.Y)};
        b = {double(pb.X), double(pb.Y)};
    } else {
        const TFRect e = GetExtents();
        const double ew = e.Right - e.Left, eh = e.Top - e.Bottom;
        if (ew == 0 || eh == 0) return false;
        // Y is measured down from the top of the extents because pixels grow downwards: y = e.Top
        // lands on f.Top and y = e.Bottom on f.Bottom.
        const auto toPixel = [&](double x, double y) {
            return TF2DPoint{f.Left + (x - e.Left) / ew * (f.Right - f.Left),
                             f.Top + (e.Top - y) / eh * (f.Bottom - f.Top)};
        };
        a = toPixel(ABox.Left, ABox.Top);
        b = toPixel(ABox.Right, ABox.Bottom);
    }
    const TRect pixels{
        int32_t(std::nearbyint(std::min(a.X, b.X))), int32_t(std::nearbyint(std::min(a.Y, b.Y))),
        int32_t(std::nearbyint(std::max(a.X, b.X))), int32_t(std::nearbyint(std::max(a.Y, b.Y)))};
    if (pixels.Right > pixels.Left && pixels.Bottom > pixels.Top)
        return ZoomToClientRect(pixels, f);
    // Without area there is no scale to derive, so the whole fitted rectangle is shifted until the
    // box's centre meets the client's. With cx = 500 and a width of 800 the shift is 400 - 500 =
    // -100.
    const double cx = (a.X + b.X) / 2, cy = (a.Y + b.Y) / 2;
    const TF2DRect moved{f.Left + width() / 2.0 - cx, f.Top + height() / 2.0 - cy,
                         f.Right + width() / 2.0 - cx, f.Bottom + height() / 2.0 - cy};
    if (!image) {
        return PlacePictureRect(moved);
    }
    FTool->ApplyScale(moved);
    FTool->ResetRotCenter(Center());
    return StoreToolRect();
}

bool TkwDrawingNavigator::MovePictureRect(int32_t ADx, int32_t ADy) {
    return MovePictureRect2D(ADx, ADy);
}

// Pans the picture by a distance in pixels. The moving state refuses a nested call, which could
// come from the scroll bars or the notifications, and makes AdjustPictureRect leave the requested
// place alone.
bool TkwDrawingNavigator::MovePictureRect2D(double ADx, double ADy) {
    if (FState.Contains(dnsMoving)) return false;
    TStateFlag moving(*this, dnsMoving);
    if (TkwCADImage* image = CADImage()) {
        // Pixels already drawn can be reused only for a whole-pixel move smaller than the widget;
        // a fraction would need resampling, and a longer move leaves none of them in view.
        const bool shift = ADx == std::trunc(ADx) && ADy == std::trunc(ADy) &&
                           std::fabs(ADx) < width() && std::fabs(ADy) < height() &&
                           CanShiftBuffer();
        // Read before the matrix is translated, because that is what raises the flag. A picture
        // that had changed earlier stays marked as changed.
        const bool pictureChanged = FPictureChanged;
        // One repaint for the move, not one per change the image reports.
        TUpdate update(*this);
        image->TranslateDrawMatrix(ADx, ADy, 0);
        FTool->ResetRotCenter(Center());
        const bool moved = StoreToolRect();
        if (moved && shift) {
            // The image reports its new matrix as a changed picture; a shift keeps what it drew.
            FPictureChanged = pictureChanged;
            // Shifts add up: moves of 5 and 3 leave a shift of 8. FShiftMatrix is taken after the
            // move so that it belongs to the summed shift.
            FBufferShift = {FBufferShift.X + int32_t(ADx), FBufferShift.Y + int32_t(ADy)};
            FBufferShifted = true;
            FShiftMatrix = FTool->GetDrawMatrix();
        }
        return moved;
    }
    const TF2DRect& r = FPictureRect2D;
    return PlacePictureRect({r.Left + ADx, r.Top + ADy, r.Right + ADx, r.Bottom + ADy});
}

// ----- rotation

bool TkwDrawingNavigator::Rotate(TkwAxes Axis, double Angle) {
    TkwCADImage* image = CADImage();
    if (!image || Empty()) return false;
    try {
        TUpdate update(*this);
        image->Rotate(Axis, Angle);
        image->RefreshCurrentLayout();
        return true;
    } catch (...) {
        return false;
    }
}

void TkwDrawingNavigator::RotToView(TkwDXFViewDirection A3DView) {
    if (TkwCADImage* image = CADImage()) {
        TUpdate update(*this);
        image->RotToView(A3DView);
    }
}

// ----- the view stack

TkwView* TkwDrawingNavigator::CurrentView() const {
    TkwCADImage* image = CADImage();
    auto* layout = image ? dynamic_cast<TkwDXFLayout*>(image->CurrentLayout()) : nullptr;
    return layout ? layout->GetView() : nullptr;
}

// The draw matrix is saved in the view even when the rectangle is not pushed. An empty point is no
// view worth returning to, and a rectangle equal to the active one would make a later step back
// appear to do nothing.
void TkwDrawingNavigator::PushView(const TRect& R) {
    TkwView* view = CurrentView();
    if (!view) return;
    view->SetDrawMatrix(FTool->GetDrawMatrix());
    if (R.Left == R.Right && R.Top == R.Bottom) return;
    if (view->HasBaseView() && view->ActiveView() == R) return;
    view->PushView(R);
}

void TkwDrawingNavigator::PushCurrentView() {
    PushView(PictureRect());
}

bool TkwDrawingNavigator::CallPreviousView() {
    TkwView* view = CurrentView();
    if (!view || !view->HasBaseView()) return false;
    TStateFlag setView(*this, dnsSetView);
    // The present view is removed first, so that ActiveView then names the one to return to.
    view->PopView();
    return ShowViewRect(view->ActiveView());
}

bool TkwDrawingNavigator::ShowViewRect(const TRect& V) {
    const TF2DRect v{double(V.Left), double(V.Top), double(V.Right), double(V.Bottom)};
    TkwCADImage* image = CADImage();
    if (!image || V == PictureRect()) return PlacePictureRect(v);
    TUpdate update(*this);
    // The position at the centre of the old rectangle is read before the offset and the matrix
    // change; it is then moved to the centre of v.
    const TFPoint p = FTool->Point2DToPosition(PictureRectCenter2D());
    image->SetOffset(image->Center());
    // The widths alone give the factor: a stored width of 400 against a present 800 gives 0.5.
    // Height follows because all axes share the factor.
    const double s = (v.Right - v.Left) / PictureRectWidth();
    FTool->SetDrawMatrix(ApplyScaleToMatrix(FTool->GetDrawMatrix(), {s, s, s}));
    FTool->MovePositionToPoint(p, CenterOf(v));
    FTool->ResetRotCenter(Center());
    return StoreToolRect();
}

// Replaces the extents without a visible jump. A CAD image has its rectangle read back from the
// tool; any other picture gets one computed from the old pixels per unit.
void TkwDrawingNavigator::CorrectPictureRectByExtents(const TFRect& ANew) {
    if (CADImage()) {
        FTool->ResetRotCenter(Center());
        StoreToolRect();
        FExtents = ANew;
        return;
    }
    const TFRect old = FExtents;
    const double ow = old.Right - old.Left, oh = old.Top - old.Bottom;
    if (IsBadFRect(old) || IsBadFRect(ANew) || ow == 0 || oh == 0) {
        FExtents = ANew;
        return;
    }
    // The new extents at the pixels per unit and the origin of the old ones.
    const TF2DRect& r = FPictureRect2D;
    // If 0..100 units covered pixels 0..200, kx is 2. New extents of -10..100 then start at pixel
    // -20 and are 220 wide, so the old content stays in place.
    const double kx = (r.Right - r.Left) / ow, ky = (r.Bottom - r.Top) / oh;
    TF2DRect n{r.Left + (ANew.Left - old.Left) * kx, r.Top + (old.Top - ANew.Top) * ky, 0, 0};
    n.Right = n.Left + (ANew.Right - ANew.Left) * kx;
    n.Bottom = n.Top + (ANew.Top - ANew.Bottom) * ky;
    // After a rotation the old origin means nothing for the new box, so the centre of the picture
    // is held instead.
    if (FState.Contains(dnsAfterRotate)) {
        const TF2DPoint c = CenterOf(r), nc = CenterOf(n);
        n = {n.Left + c.X - nc.X, n.Top + c.Y - nc.Y, n.Right + c.X - nc.X, n.Bottom + c.Y - nc.Y};
    }
    TUpdate update(*this);
    SetPictureRect2D(n);
    FExtents = ANew;
}

// Shows the view stored in the drawing's active viewport. Without one, or with a zero height that
// would spoil the division for the scale, the whole extents are shown.
void TkwDrawingNavigator::ApplyVPortView() {
    TkwCADImage* image = CADImage();
    TkwDXFConverter* conv = image ? image->Converter() : nullptr;
    const TkwDXFVport* vport = conv ? GetActiveVPort(*conv) : nullptr;
    if (!vport || vport->ViewHeight() == 0) {
        ShowRect(GetExtents());
        return;
    }
    const TFMatrix rot = conv->ViewTwistMatrix;
    const double s = height() / vport->ViewHeight();
    // A crossover database keeps Y upwards in its twist; the screen's runs downwards.
    TFMatrix m = ApplyScaleToMatrix(rot, {s, conv->IsCrossoverMatrix ? -s : s, s});
    const TFPoint c = AddFPoint(vport->ViewCenterPoint(), vport->ViewTarget());
    const TFPoint sc{c.X * s, c.Y * (conv->IsCrossoverMatrix ? -s : s), c.Z * s};
    // Sets the origin so that the view's centre lands in the middle of the widget. In 800 x 600
    // with s = 2, c = (100, 50) and a crossover matrix, sc is (200, -100) and E0 is (200, 400).
    m.E0 = {width() / 2.0 - sc.X, height() / 2.0 - sc.Y, -sc.Z};
    TkwDXFEntity* model = image->GetLayout(0);
    if (!model) return;
    if (image->CurrentLayout() == model) {
        TUpdate update(*this);
        image->Drawing().SetRotMatrix(model, rot);
        FTool->SetDrawMatrix(m);
        StoreToolRect();
        return;
    }
    image->Drawing().SetRotMatrix(model, rot);
    // The model is not the layout on display, so the tool and the stored rectangle stay untouched;
    // the matrix is left in the model's own view.
    if (auto* layout = dynamic_cast<TkwDXFLayout*>(model)) {
        layout->GetView()->SetDrawMatrix(m);
        layout->GetView()->PushView(PictureRect());
    }
}

}  // namespace ravlin
