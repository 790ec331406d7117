/*
 * Ties a navigator's client pixels to the coordinates of the drawing image it shows. UpdateImg
 * binds the image and hooks its matrix callback; from then on a change of the draw matrix runs
 * MatrixChanged, which renews the cached inverse matrix and picture rectangle that the point
 * conversions read. The conversions are therefore only as fresh as the last binding or matrix
 * change. The other half cuts the visible part out as a graphic of its own: a clipped copy for a
 * drawing, a recorded picture for the rest.
 */
#include "engine/ControlTool.h"

#include <algorithm>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/ImageExtents.h"
#include "engine/DrawingNavigator.h"
#include "engine/EditFrame.h"
#include "engine/RecordedGraphic.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Picture.h"

namespace ravlin {

namespace {

TFRect ExchangeTopBottom(TFRect r) {
    std::swap(r.Top, r.Bottom);
    return r;
}

// A copy of a drawing image sharing its drawing, of its own class where a format makes it.
std::unique_ptr<TkwCADImage> CopyImage(const TkwCADImage& G) {
    std::unique_ptr<platform::TGraphic> made = platform::TPicture::CreateGraphicLike(G);
    std::unique_ptr<TkwCADImage> copy(dynamic_cast<TkwCADImage*>(made.get()));
    // The first owner lets go only after the cast has succeeded, so the object has one owner at a
    // time. A graphic of another class is destroyed with its first owner, and a plain image is
    // made instead.
    if (copy)
        made.release();
    else
        copy = std::make_unique<TkwCADImage>();
    copy->Assign(&G);
    return copy;
}

void ClipImage(TkwCADImage& G, TkwCADImage& Copy, const TF2DRect& PR, const TRect& R,
               const TFRect& Box) {
    const TFRect e = G.Extents();
    Copy.SetIsWithoutBorder(true);
    const TFRect e2 = Copy.Extents();
    TFRect clip{};
    if (G.CustomDraw()) {
        const double w = e.Right - e.Left, h = e.Top - e.Bottom;
        // Half of what the border adds to each dimension. With extents 220 wide and 200 without
        // the border, mx is 10.
        const double mx = (e2.Left + w - e2.Right) / 2, my = (e2.Bottom + h - e2.Top) / 2;
        // Drawing units per client pixel: 220 units shown over 440 pixels give 0.5, so a part
        // starting 100 pixels into the picture starts at 50 - 10 = 40 in the borderless copy.
        const double sx = w / (PR.Right - PR.Left), sy = h / (PR.Bottom - PR.Top);
        clip.Left = (R.Left - PR.Left) * sx - mx;
        clip.Top = (R.Top - PR.Top) * sy - my;
        clip.Right = clip.Left + sx * (R.Right - R.Left);
        clip.Bottom = clip.Top + sy * (R.Bottom - R.Top);
    } else {
        // The copy drawn at one pixel per unit over its own extents, Y downwards.
        const TF2DRect r2{e2.Left, e2.Bottom, e2.Right, e2.Top};
        Copy.FitToRect(r2.Left, r2.Top, r2.Right, r2.Bottom);
        TFRect d = IsBadFRect(Box) && Copy.CurrentLayout()
                       ? Copy.Drawing().LayoutBox(Copy.CurrentLayout())
                       : Box;
        TransformFRectBox(d, Copy.DrawMatrix());
        // The transformed box has its larger Y as Top, while the clip rectangle needs the smaller
        // one there, because its Y runs downwards.
        d = ExchangeTopBottom(d);
        // The clip is counted from the corner of the copy's own extents: a box starting at 130 in
        // extents that start at 100 gives 30.
        clip.Left = d.Left - r2.Left;
        clip.Top = d.Top - r2.Top;
        clip.Right = clip.Left + (d.Right - d.Left);
        clip.Bottom = clip.Top + (d.Bottom - d.Top);
    }
    Copy.SetClippingRect(&clip);
}

}  // namespace

TkwControlTool::TkwControlTool(TkwDrawingNavigator* AControl)
    : FInvertDrawMatrix(IdentityMatrix()), FControl(AControl) {}

TkwControlTool::~TkwControlTool() {
    // The callback holds a pointer to this tool, so it must be cleared while the image is still
    // alive; the image has to outlive the tool.
    if (FImg) FImg->OnMatrixChanged = nullptr;
    FControl = nullptr;
}

bool TkwControlTool::IsNotCustomDraw() const {
    return FImg && !FImg->CustomDraw();
}

bool TkwControlTool::UpdateImg() {
    TkwCADImage* image = FControl ? FControl->CADImage() : nullptr;
    if (FImg && FImg != image) FImg->OnMatrixChanged = nullptr;
    FImg = image;
    if (!FImg) return false;
    // The navigator places the image by its draw matrix; it is not fitted on every draw.
    FImg->SetCustomDraw(false);
    FImg->OnMatrixChanged = [this](TkwCADImage*) { MatrixChanged(); };
    // Called directly, because binding alone does not change the matrix and the cached inverse and
    // rectangle would still belong to the previous image.
    MatrixChanged();
    return true;
}

void TkwControlTool::MatrixChanged() {
    // The member first holds the forward matrix, which places the box on the screen, and is
    // inverted in place at the end. Moving the inversion up would send the box the wrong way.
    FInvertDrawMatrix = GetDrawMatrix();
    TFRect box = kUnitBox;
    if (FImg && FImg->CurrentLayout()) box = FImg->Drawing().LayoutBox(FImg->CurrentLayout());
    if (IsBadFRect(box)) box = kUnitBox;
    TransformFRectBox(box, FInvertDrawMatrix);
    FPictureRect = box;
    InvertOrthoMatrix(FInvertDrawMatrix);
}

TFMatrix TkwControlTool::GetDrawMatrix() const {
    return FImg ? FImg->DrawMatrix() : IdentityMatrix();
}

void TkwControlTool::SetDrawMatrix(const TFMatrix& AMatrix) {
    if (FImg) FImg->SetDrawMatrix(AMatrix);
}

TFMatrix TkwControlTool::GetRealImageMatrix() const {
    if (!FImg || !FImg->CurrentLayout()) return IdentityMatrix();
    return FImg->Drawing().RotMatrix(FImg->CurrentLayout());
}

TF2DRect TkwControlTool::GetPictureRect2D() const {
    // The box keeps its larger Y as Top; on the screen Y runs downwards.
    return {FPictureRect.Left, std::min(FPictureRect.Top, FPictureRect.Bottom), FPictureRect.Right,
            std::max(FPictureRect.Top, FPictureRect.Bottom)};
}

TFPoint TkwControlTool::Point2DToPosition(const TF2DPoint& APoint) const {
    return TransformFPoint({APoint.X, APoint.Y, (FPictureRect.Z2 - FPictureRect.Z1) * 0.5},
                           FInvertDrawMatrix);
}

TFPoint TkwControlTool::PointToPosition(const TPoint& APoint) const {
    return Point2DToPosition({double(APoint.X), double(APoint.Y)});
}

void TkwControlTool::MovePositionToPoint(const TFPoint& APosition, const TF2DPoint& APoint) {
    if (!FImg) return;
    // Finds where the position shows now and shifts the view by the difference: shown at (120, 80)
    // and wanted at (100, 100), the view moves by (-20, 20). The depth target is the same half
    // depth that Point2DToPosition uses, so the two agree.
    const TFPoint p = TransformFPoint(APosition, FImg->DrawMatrix());
    FImg->TranslateDrawMatrix(APoint.X - p.X, APoint.Y - p.Y,
                              (FPictureRect.Z2 - FPictureRect.Z1) * 0.5 - p.Z);
}

void TkwControlTool::ResetRotCenter(const TPoint& ACenter) {
    if (!IsNotCustomDraw()) return;
    FImg->SetOffset(FControl->OrbitAutoTarget() ? FImg->Center() : PointToPosition(ACenter));
}

void TkwControlTool::ApplyScale(const TF2DRect& ARect) {
    // Binds first, so that a fit asked for just after the picture changed reaches the new image.
    if (!UpdateImg() || !FImg->CurrentLayout()) return;
    FImg->FitToRect(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
}

TFPoint TkwControlTool::ConvertUnits(const TFPoint& Pt) const {
    return FImg ? FImg->InternalToCommonUnits(Pt) : Pt;
}

std::unique_ptr<platform::TGraphic> TkwControlTool::GetActualGraphic() {
    platform::TGraphic* g = FControl->Graphic();
    if (!g) return nullptr;
    TRect r;
    TFRect box;
    if (FControl->ViewRectMode()) {
        r = FControl->ViewRect();
        // Starts empty and grows by two opposite corners, so it does not matter which corner has
        // the larger Y in the drawing.
        box = EmptyFRect();
        ExpandFRect(box, PointToPosition({r.Left, r.Top}));
        ExpandFRect(box, PointToPosition({r.Right, r.Bottom}));
    } else {
        r = FControl->ClipRectangle().Rect();
        box = FControl->ClipRectangle().Box();
    }
    const bool hasFrame =
        FControl->ClipRectangle().Active() && r.Right > r.Left && r.Bottom > r.Top;
    // An active clip rectangle without area does not clip, and the whole picture is given; the
    // view-rectangle mode clips regardless.
    const bool clip = hasFrame || FControl->ViewRectMode();
    return CreateClippedGraphic(*g, FControl->PictureRect2D(), r, box, clip);
}

std::unique_ptr<platform::TGraphic> CreateClippedGraphic(platform::TGraphic& G, const TF2DRect& PR,
                                                         const TRect& R, const TFRect& Box,
                                                         bool Clip) {
    if (auto* image = dynamic_cast<TkwCADImage*>(&G)) {
        std::unique_ptr<TkwCADImage> copy = CopyImage(*image);
        if (Clip) ClipImage(*image, *copy, PR, R, Box);
        return copy;
    }
    TF2DRect place = PR;
    platform::TSize size;
    if (Clip) {
        // The whole picture is placed relative to the part's corner: a picture at 50 and a part at
        // 80 give -30, so its first 30 pixels fall outside the canvas.
        place = {PR.Left - R.Left, PR.Top - R.Top, PR.Right - R.Left, PR.Bottom - R.Top};
        size = {R.Right - R.Left, R.Bottom - R.Top};
    } else {
        place = {0, 0, PR.Right - PR.Left, PR.Bottom - PR.Top};
        size = {int32_t(place.Right), int32_t(place.Bottom)};
    }
    platform::RecordingCanvas canvas(size);
    // The picture is drawn whole, so without this clip the record would also hold what lies
    // outside the part.
    if (Clip) canvas.IntersectClipRect({0, 0, size.cx, size.cy});
    canvas.StretchDraw(
        {int32_t(place.Left), int32_t(place.Top), int32_t(place.Right), int32_t(place.Bottom)}, G);
    return std::make_unique<TkwRecordedGraphic>(canvas.TakePicture());
}

}  // namespace ravlin
