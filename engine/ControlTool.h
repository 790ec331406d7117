#pragma once
// The navigator's link to its drawing image: the draw matrix and its inverse, the picture
// rectangle the current layout takes in client pixels, conversions between client pixels and
// drawing positions, the rotation centre, and a graphic of the part of the picture that shows.
// Without a drawing image it answers identity matrices and unchanged points.
#include <memory>

#include "CAD/base/BaseTypes.h"
#include "platform/graphics/Graphic.h"

namespace ravlin {

class TkwCADImage;
class TkwDrawingNavigator;

class TkwControlTool {
public:
    explicit TkwControlTool(TkwDrawingNavigator* AControl);
    ~TkwControlTool();

    TkwCADImage* Img() const { return FImg; }
    // An image is bound and draws through its draw matrix.
    bool IsNotCustomDraw() const;

    // Binds the navigator's picture when it is a drawing image (placed by its draw matrix from
    // now on); answers whether one is bound.
    bool UpdateImg();
    void Update() { UpdateImg(); }
    // The draw matrix changed: its inverse and the picture rectangle follow.
    void MatrixChanged();

    TFMatrix GetDrawMatrix() const;
    void SetDrawMatrix(const TFMatrix& AMatrix);
    // The view rotation of the current layout.
    TFMatrix GetRealImageMatrix() const;
    const TFRect& PictureRect() const { return FPictureRect; }
    TF2DRect GetPictureRect2D() const;

    // The drawing position under a client point, at the middle of the depth range.
    TFPoint Point2DToPosition(const TF2DPoint& APoint) const;
    TFPoint PointToPosition(const TPoint& APoint) const;
    // Moves the view so that the drawing position shows at the client point.
    void MovePositionToPoint(const TFPoint& APosition, const TF2DPoint& APoint);
    // The rotation centre becomes the drawing position under ACenter (the image's centre when
    // the orbit aims at it).
    void ResetRotCenter(const TPoint& ACenter);
    // The current layout fitted onto the client rectangle.
    void ApplyScale(const TF2DRect& ARect);
    TFPoint ConvertUnits(const TFPoint& Pt) const;

    // The visible part (the clip rectangle, or the whole view in the navigator's view-rectangle
    // mode) as a graphic of its own; the caller owns it.
    std::unique_ptr<platform::TGraphic> GetActualGraphic();

private:
    TFRect FPictureRect;
    TFMatrix FInvertDrawMatrix;
    TkwCADImage* FImg = nullptr;
    TkwDrawingNavigator* FControl;
};

// A graphic of the part R (client pixels) of G, shown in the picture rectangle PR; Box is the
// same part in drawing units (a bad box: the whole layout). A drawing image gives a copy that
// shares its drawing, clipped to the part when Clip is set; any other graphic is recorded as a
// vector picture of R's size (of PR's when not clipping).
std::unique_ptr<platform::TGraphic> CreateClippedGraphic(platform::TGraphic& G, const TF2DRect& PR,
                                                         const TRect& R, const TFRect& Box,
                                                         bool Clip);

}  // namespace ravlin
