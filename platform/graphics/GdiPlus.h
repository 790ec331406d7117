#pragma once
// The engine's antialiased drawing objects: graphics, pens, solid and gradient brushes, paths,
// matrices, images and image attributes, drawing through a Canvas. Colours are 32-bit ARGB.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Fill.h"
#include "platform/graphics/Picture.h"

namespace platform {

class TkwBitmap;

struct TkwGPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TkwGPoint&) const = default;
};
struct TkwGPointF {
    float X = 0;
    float Y = 0;
};
struct TkwGRect {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TkwGRect&) const = default;
};
using TkwGColor = uint32_t;  // 0xAARRGGBB

// Status of the last call of a drawing object.
enum TkwGStatus : int32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13
};
enum TkwGMatrixOrder : int32_t { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum TkwGUnit : int32_t {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6
};
enum TkwGFillMode : int32_t { FillModeAlternate = 0, FillModeWinding = 1 };
enum TkwGWrapMode : int32_t { WrapModeTile = 0, WrapModeClamp = 4 };
enum TkwGLinearGradientMode : int32_t {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3
};
enum TkwGInterpolationMode : int32_t {
    InterpolationModeDefault = 0,
    InterpolationModeBilinear = 3,
    InterpolationModeNearestNeighbor = 5
};
enum TkwGPixelOffsetMode : int32_t {
    PixelOffsetModeDefault = 0,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4
};
enum TkwGColorAdjustType : int32_t { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };

// Helpers on the records.
constexpr TkwGColor MakeColor(uint32_t A, uint32_t R, uint32_t G, uint32_t B) {
    return (B & 0xFF) + (G & 0xFF) * 256 + (R & 0xFF) * 65536 + (A & 0xFF) * 16777216u;
}
// An opaque ARGB colour of a device colour (red in its lowest byte).
constexpr TkwGColor ColorToARGB(TColor Color) {
    return MakeColor(255, Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}
constexpr TkwGPointF GPointToGPointF(TkwGPoint P) {
    return {float(P.X), float(P.Y)};
}
constexpr TkwGRect MakeGRect(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    return {X, Y, Width, Height};
}
// A rectangle held as two corners (X, Y) and (Width, Height) to position and size.
constexpr TkwGRect GRectCornersToSize(const TkwGRect& R) {
    return {R.X, R.Y, R.Width - R.X, R.Height - R.Y};
}
constexpr TkwGPoint GetGRectCenter(const TkwGRect& R) {
    return {R.X + R.Width / 2, R.Y + R.Height / 2};
}

class TkwGDIPlusBase {
public:
    virtual ~TkwGDIPlusBase() = default;
    // The status of the last call, which is then reset to Ok.
    int32_t GetStatusOfFunction() {
        int32_t s = FLastStatus;
        FLastStatus = Ok;
        return s;
    }

protected:
    int32_t SetStatus(int32_t s) { return FLastStatus = s; }
    int32_t FLastStatus = Ok;
};

class TkwGDIPlusMatrix : public TkwGDIPlusBase {
public:
    TkwGDIPlusMatrix(float M11 = 1, float M12 = 0, float M21 = 0, float M22 = 1, float Dx = 0,
                     float Dy = 0);
    // Rotation by Angle degrees about Center, applied after (append) or before (prepend) the
    // matrix.
    int32_t RotateAt(float Angle, TkwGPointF Center, TkwGMatrixOrder Order = MatrixOrderPrepend);
    int32_t Translate(float OffsetX, float OffsetY, TkwGMatrixOrder Order = MatrixOrderPrepend);
    int32_t Rotate(float Angle, TkwGMatrixOrder Order = MatrixOrderPrepend);
    const TAffine& Elements() const { return FMatrix; }

private:
    void Apply(const TAffine& Step, TkwGMatrixOrder Order);
    TAffine FMatrix;
};

class TkwGDIPlusGraphicsPath : public TkwGDIPlusBase {
public:
    explicit TkwGDIPlusGraphicsPath(TkwGFillMode FillMode = FillModeAlternate);
    void SetFillMode(TkwGFillMode FillMode);
    void StartFigure() { SetStatus(Ok); }
    int32_t AddEllipse(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t AddEllipse(const TkwGRect& Rect) {
        return AddEllipse(Rect.X, Rect.Y, Rect.Width, Rect.Height);
    }
    const TPathF& Path() const { return FPath; }

private:
    TPathF FPath;
};

class TkwGDIPlusBrush : public TkwGDIPlusBase {
public:
    // A new brush of the same class and settings.
    virtual std::unique_ptr<TkwGDIPlusBrush> Clone() const = 0;
    // The fill this brush paints.
    virtual TFill Fill() const = 0;
};

class TkwGDIPlusSolidBrush : public TkwGDIPlusBrush {
public:
    explicit TkwGDIPlusSolidBrush(TkwGColor Color) : FColor(Color) {}
    std::unique_ptr<TkwGDIPlusBrush> Clone() const override;
    TFill Fill() const override { return TFill::Solid(FColor); }

private:
    TkwGColor FColor;
};

class TkwGDIPlusLinearGradientBrush : public TkwGDIPlusBrush {
public:
    // From point1 to point2, repeating beyond them.
    TkwGDIPlusLinearGradientBrush(TkwGPoint point1, TkwGPoint point2, TkwGColor Color1,
                                  TkwGColor Color2);
    TkwGDIPlusLinearGradientBrush(const TkwGRect& Rect, TkwGColor Color1, TkwGColor Color2,
                                  TkwGLinearGradientMode Mode);
    // Across the rectangle at Angle degrees (clockwise from the X axis): the first corner the
    // direction meets gets Color1, the last Color2.
    TkwGDIPlusLinearGradientBrush(const TkwGRect& Rect, TkwGColor Color1, TkwGColor Color2,
                                  float Angle, bool isAngleScalable);
    // Blend factors (share of Color2) at positions 0..1.
    int32_t SetBlend(const float* BlendFactors, const float* BlendPositions, int32_t Count);
    // Preset colours at positions 0..1; InvalidParameter without any.
    int32_t SetInterpolationColors(const TkwGColor* APresetColors, const float* BlendPositions,
                                   int32_t Count);
    int32_t MultiplyTransform(const TkwGDIPlusMatrix& AMatrix,
                              TkwGMatrixOrder Order = MatrixOrderPrepend);
    std::unique_ptr<TkwGDIPlusBrush> Clone() const override;
    TFill Fill() const override;

private:
    void FromAngle(const TkwGRect& Rect, float Angle);
    TPointF FP1, FP2;
    TkwGColor FColor1, FColor2;
    std::vector<TGradientStop> FBlend;   // factors as stops of Color1..Color2
    std::vector<TGradientStop> FPreset;  // preset colours
    TAffine FTransform;
};

class TkwGDIPlusPathGradientBrush : public TkwGDIPlusBrush {
public:
    // On the path's ellipse; the centre point starts at its middle. Status NotImplemented for a
    // path that is not one ellipse.
    explicit TkwGDIPlusPathGradientBrush(const TkwGDIPlusGraphicsPath& Path);
    int32_t SetCenterColor(TkwGColor Color);
    // The number of points the path's outline is made of (13 for an ellipse of four curves).
    int32_t GetPointCount() const;
    // Colours of the boundary; Count comes back as the number taken. One colour paints the whole
    // boundary.
    int32_t SetSurroundColors(const TkwGColor* Colors, int32_t& Count);
    int32_t SetCenterPoint(TkwGPoint Point);
    // Preset colours at positions from the boundary (0) to the centre (1).
    int32_t SetInterpolationColors(const TkwGColor* APresetColors, const float* BlendPositions,
                                   int32_t Count);
    std::unique_ptr<TkwGDIPlusBrush> Clone() const override;
    TFill Fill() const override;

private:
    TRectF FEllipse;
    TPointF FCenter;
    TkwGColor FCenterColor = 0xFFFFFFFF;
    TkwGColor FSurroundColor = 0xFFFFFFFF;
    std::vector<TGradientStop> FPreset;
    bool FValid = false;
};

class TkwGDIPlusPen : public TkwGDIPlusBase {
public:
    TkwGDIPlusPen(TkwGColor Color, float Width);
    TkwGDIPlusPen(const TkwGDIPlusBrush& Brush, float Width);
    const TFill& Fill() const { return FFill; }
    float Width() const { return FWidth; }

private:
    TFill FFill;
    float FWidth;
};

class TkwGDIPlusImage : public TkwGDIPlusBase {
public:
    int32_t Width() const;
    int32_t Height() const;
    const Bitmap* Pixels() const { return FBitmap.get(); }
    const Picture* Recording() const { return FPicture.get(); }

protected:
    std::shared_ptr<const Bitmap> FBitmap;
    std::shared_ptr<const Picture> FPicture;
};

class TkwGDIPlusBitmap : public TkwGDIPlusImage {
public:
    // An encoded picture (PNG, BMP, JPEG, ...) read from the stream's position to its end.
    TkwGDIPlusBitmap(TStream& Stream, bool useEmbeddedColorManagement);
    explicit TkwGDIPlusBitmap(const Bitmap& Handle);
    explicit TkwGDIPlusBitmap(const TkwBitmap& Dib);
};

class TkwGDIPlusMetaFile : public TkwGDIPlusImage {
public:
    explicit TkwGDIPlusMetaFile(std::shared_ptr<const Picture> Recording);
};

class TkwGDIPlusImageAttributes : public TkwGDIPlusBase {
public:
    int32_t SetColorKey(TkwGColor ColorLow, TkwGColor ColorHigh,
                        TkwGColorAdjustType Type_ = ColorAdjustTypeDefault);
    const TImageOptions& Options() const { return FOptions; }

private:
    TImageOptions FOptions;
};

class TkwGDIPlusGraphics : public TkwGDIPlusBase {
public:
    // Draws on the canvas in pixel units.
    explicit TkwGDIPlusGraphics(Canvas& ACanvas);
    // Half-pixel offset and nearest-neighbour sampling, as the renderer draws images.
    void InitParams();
    int32_t SetInterpolationMode(TkwGInterpolationMode Mode);
    int32_t SetPixelOffsetMode(TkwGPixelOffsetMode Mode);
    int32_t SetPageUnit(TkwGUnit Unit_);

    int32_t DrawLine(const TkwGDIPlusPen& Pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    int32_t DrawLine(const TkwGDIPlusPen& Pen, TkwGPoint pt1, TkwGPoint pt2) {
        return DrawLine(Pen, pt1.X, pt1.Y, pt2.X, pt2.Y);
    }
    int32_t FillRectangle(const TkwGDIPlusBrush& Brush, int32_t X, int32_t Y, int32_t Width,
                          int32_t Height);
    int32_t FillRectangle(const TkwGDIPlusBrush& Brush, const TkwGRect& Rect) {
        return FillRectangle(Brush, Rect.X, Rect.Y, Rect.Width, Rect.Height);
    }
    int32_t FillPath(const TkwGDIPlusBrush& Brush, const TkwGDIPlusGraphicsPath& Path);
    int32_t DrawImage(const TkwGDIPlusImage& Image, int32_t X, int32_t Y, int32_t Width,
                      int32_t Height);
    int32_t DrawImage(const TkwGDIPlusImage& Image, const TkwGRect& Rect) {
        return DrawImage(Image, Rect.X, Rect.Y, Rect.Width, Rect.Height);
    }
    // Three points: where the image's top-left, top-right and bottom-left corners go.
    int32_t DrawImage(const TkwGDIPlusImage& Image, const TkwGPoint* DestPoints, int32_t Count);
    int32_t DrawImage(const TkwGDIPlusImage& Image, const TkwGRect& DestRect, int32_t SrcX,
                      int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, TkwGUnit SrcUnit,
                      const TkwGDIPlusImageAttributes* ImageAttributes);
    int32_t DrawImage(const TkwGDIPlusImage& Image, const TkwGPoint* DestPoints, int32_t Count,
                      int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                      TkwGUnit SrcUnit, const TkwGDIPlusImageAttributes* ImageAttributes);

private:
    int32_t DrawImagePoints(const TkwGDIPlusImage& Image, const TPointF Dest[3], const TRectF& Src,
                            const TkwGDIPlusImageAttributes* Attributes);
    // Sets the canvas up for one call: no antialiasing, the page scale and pixel offset.
    int32_t Begin();
    void End(int32_t Level) { FCanvas.RestoreDC(Level); }

    Canvas& FCanvas;
    TkwGUnit FPageUnit = UnitPixel;
    TkwGInterpolationMode FInterpolation = InterpolationModeDefault;
    TkwGPixelOffsetMode FPixelOffset = PixelOffsetModeDefault;
};

}  // namespace platform
