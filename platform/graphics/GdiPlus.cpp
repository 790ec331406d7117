/*
 * Implements drawing objects that collect settings and, when a graphics call is made, turn them
 * into fills, paths, transforms and image options for a Canvas. A brush builds its TFill on
 * request, a pen captures one when it is constructed, and images hold either a bitmap or a
 * recorded picture. Each drawing call on the graphics object runs between Begin, which saves the
 * canvas and applies page unit and pixel offset, and End, which restores it. The image overloads
 * reduce their arguments to three destination corners and a source rectangle, then meet in
 * DrawImagePoints. Failures are reported as a status kept in the object, so constructors that
 * reject their input still leave an object behind.
 */
#include "platform/graphics/GdiPlus.h"

#include <cmath>

#include "platform/graphics/DibBitmap.h"

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

TAffine GdiTranslation(double dx, double dy) {
    return {1, 0, 0, 1, dx, dy};
}

// Maps x to c*x - s*y and y to s*x + c*y, so 90 degrees takes (1, 0) to (0, 1), which looks
// clockwise where Y points down.
TAffine Rotation(double degrees) {
    double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    return {c, s, -s, c, 0, 0};
}

// Pairs colours and positions by index in the order given, without sorting or range checks. Both
// arrays must hold count entries; the caller tests them for null first.
std::vector<TGradientStop> Stops(const TkwGColor* colors, const float* positions, int32_t count) {
    std::vector<TGradientStop> out;
    for (int32_t i = 0; i < count; ++i) out.push_back({double(positions[i]), colors[i]});
    return out;
}

// Blends each 8-bit channel separately, alpha included, and rounds to nearest. Halfway from
// 0xFF000000 to 0xFFFFFFFF each colour channel is 127.5, which rounds to 128, giving 0xFF808080.
TkwGColor Lerp(TkwGColor a, TkwGColor b, double t) {
    // Outside 0..1 a channel could leave 0..255 and spill into the neighbouring channel's bits
    // when shifted.
    t = std::clamp(t, 0.0, 1.0);
    TkwGColor out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= TkwGColor(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

}  // namespace

// Matrix.

TkwGDIPlusMatrix::TkwGDIPlusMatrix(float M11, float M12, float M21, float M22, float Dx, float Dy)
    : FMatrix{M11, M12, M21, M22, Dx, Dy} {}

// Then applies its left side first: appending puts Step after the existing matrix, prepending puts
// it before.
void TkwGDIPlusMatrix::Apply(const TAffine& Step, TkwGMatrixOrder Order) {
    FMatrix = Order == MatrixOrderAppend ? FMatrix.Then(Step) : Step.Then(FMatrix);
}

int32_t TkwGDIPlusMatrix::Translate(float OffsetX, float OffsetY, TkwGMatrixOrder Order) {
    Apply(GdiTranslation(OffsetX, OffsetY), Order);
    return SetStatus(Ok);
}

int32_t TkwGDIPlusMatrix::Rotate(float Angle, TkwGMatrixOrder Order) {
    Apply(Rotation(Angle), Order);
    return SetStatus(Ok);
}

// Moves Center to the origin, rotates, and moves back. With Center (10, 0) and 90 degrees, (12, 0)
// goes to (2, 0), then (0, 2), then (10, 2).
int32_t TkwGDIPlusMatrix::RotateAt(float Angle, TkwGPointF Center, TkwGMatrixOrder Order) {
    if (Order == MatrixOrderAppend) {
        Translate(-Center.X, -Center.Y, Order);
        Rotate(Angle, Order);
        Translate(Center.X, Center.Y, Order);
    } else {
        // Each prepended step runs ahead of those already there, so the calls are made in reverse:
        // the last one, the move by -Center, is the first to act on a point.
        Translate(Center.X, Center.Y, Order);
        Rotate(Angle, Order);
        Translate(-Center.X, -Center.Y, Order);
    }
    return SetStatus(Ok);
}

// Path.

TkwGDIPlusGraphicsPath::TkwGDIPlusGraphicsPath(TkwGFillMode FillMode) {
    SetFillMode(FillMode);
}

void TkwGDIPlusGraphicsPath::SetFillMode(TkwGFillMode FillMode) {
    // Any value other than FillModeWinding selects the alternate rule.
    FPath.FillMode = FillMode == FillModeWinding ? pfmWinding : pfmAlternate;
    SetStatus(Ok);
}

int32_t TkwGDIPlusGraphicsPath::AddEllipse(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    FPath.AddEllipse({double(X), double(Y), double(Width), double(Height)});
    return SetStatus(Ok);
}

// Brushes.

std::unique_ptr<TkwGDIPlusBrush> TkwGDIPlusSolidBrush::Clone() const {
    return std::make_unique<TkwGDIPlusSolidBrush>(*this);
}

TkwGDIPlusLinearGradientBrush::TkwGDIPlusLinearGradientBrush(TkwGPoint point1, TkwGPoint point2,
                                                             TkwGColor Color1, TkwGColor Color2)
    : FP1{double(point1.X), double(point1.Y)},
      FP2{double(point2.X), double(point2.Y)},
      FColor1(Color1),
      FColor2(Color2) {
    if (FP1 == FP2) SetStatus(OutOfMemory);  // no direction to run along
}

TkwGDIPlusLinearGradientBrush::TkwGDIPlusLinearGradientBrush(const TkwGRect& Rect, TkwGColor Color1,
                                                             TkwGColor Color2,
                                                             TkwGLinearGradientMode Mode)
    : FColor1(Color1), FColor2(Color2) {
    // Indexed by Mode, which is why the range test must come before the lookup. 135 degrees points
    // left and down, so that gradient starts at the top right corner.
    static const float kAngles[] = {0, 90, 45, 135};
    if (Mode < 0 || Mode > 3) {
        SetStatus(InvalidParameter);
        return;
    }
    FromAngle(Rect, kAngles[Mode]);
}

TkwGDIPlusLinearGradientBrush::TkwGDIPlusLinearGradientBrush(const TkwGRect& Rect, TkwGColor Color1,
                                                             TkwGColor Color2, float Angle,
                                                             bool isAngleScalable)
    : FColor1(Color1), FColor2(Color2) {
    (void)isAngleScalable;  // the angle is kept as given on the device either way
    FromAngle(Rect, Angle);
}

// Places both end points on a line through the rectangle's centre. For a 100 x 50 rectangle at the
// origin and 45 degrees, half is about 53.03, so the ends are (12.5, -12.5) and (87.5, 62.5). They
// may lie outside the rectangle, yet the perpendiculars through them touch its corners.
void TkwGDIPlusLinearGradientBrush::FromAngle(const TkwGRect& Rect, float Angle) {
    // An empty rectangle is refused before the end points are computed, so they keep their initial
    // values.
    if (Rect.Width == 0 || Rect.Height == 0) {
        SetStatus(OutOfMemory);
        return;
    }
    // The gradient runs along the angle's direction between the two outermost corners.
    double a = Angle * kPi / 180.0, dx = std::cos(a), dy = std::sin(a);
    double cx = Rect.X + Rect.Width / 2.0, cy = Rect.Y + Rect.Height / 2.0;
    // Half the rectangle's extent measured along the direction. The absolute values keep it right
    // for directions that point left or up.
    double half = (std::fabs(dx) * Rect.Width + std::fabs(dy) * Rect.Height) / 2.0;
    FP1 = {cx - dx * half, cy - dy * half};
    FP2 = {cx + dx * half, cy + dy * half};
}

// Turns the factors into finished colours at once, so Fill can treat a blend like any other list
// of stops. A factor of 0 yields Color1, 1 yields Color2, and values beyond that range are clamped
// by Lerp.
int32_t TkwGDIPlusLinearGradientBrush::SetBlend(const float* BlendFactors,
                                                const float* BlendPositions, int32_t Count) {
    // Checked before the clear, so a rejected call keeps the earlier blend.
    if (Count <= 0 || !BlendFactors || !BlendPositions) return SetStatus(InvalidParameter);
    FBlend.clear();
    for (int32_t i = 0; i < Count; ++i)
        FBlend.push_back({double(BlendPositions[i]), Lerp(FColor1, FColor2, BlendFactors[i])});
    return SetStatus(Ok);
}

int32_t TkwGDIPlusLinearGradientBrush::SetInterpolationColors(const TkwGColor* APresetColors,
                                                              const float* BlendPositions,
                                                              int32_t Count) {
    if (Count <= 0 || !APresetColors || !BlendPositions) return SetStatus(InvalidParameter);
    FPreset = Stops(APresetColors, BlendPositions, Count);
    return SetStatus(Ok);
}

int32_t TkwGDIPlusLinearGradientBrush::MultiplyTransform(const TkwGDIPlusMatrix& AMatrix,
                                                         TkwGMatrixOrder Order) {
    // The matrix elements are combined here and now; changing AMatrix afterwards does not affect
    // the brush.
    FTransform = Order == MatrixOrderAppend ? FTransform.Then(AMatrix.Elements())
                                            : AMatrix.Elements().Then(FTransform);
    return SetStatus(Ok);
}

std::unique_ptr<TkwGDIPlusBrush> TkwGDIPlusLinearGradientBrush::Clone() const {
    // The copy also carries over the pending status, so a clone of a brush that failed to
    // construct reports the same failure.
    return std::make_unique<TkwGDIPlusLinearGradientBrush>(*this);
}

// Preset colours take precedence over a blend, and a blend over the plain colour pair, regardless
// of which was set last.
TFill TkwGDIPlusLinearGradientBrush::Fill() const {
    std::vector<TGradientStop> stops = !FPreset.empty() ? FPreset
                                       : !FBlend.empty()
                                           ? FBlend
                                           : std::vector<TGradientStop>{{0, FColor1}, {1, FColor2}};
    TFill f = TFill::Linear(FP1, FP2, std::move(stops), true);
    // The transform travels with the fill; the end points themselves stay untransformed.
    f.Transform = FTransform;
    return f;
}

TkwGDIPlusPathGradientBrush::TkwGDIPlusPathGradientBrush(const TkwGDIPlusGraphicsPath& Path) {
    const TPathF& p = Path.Path();
    // The size test comes first because Figures[0] exists only when there is a figure. After a
    // rejection FValid stays false, and GetPointCount and Fill rely on that.
    if (p.Figures.size() != 1 || !p.Figures[0].IsEllipse) {
        SetStatus(NotImplemented);
        return;
    }
    FEllipse = p.Figures[0].Ellipse;
    FCenter = {FEllipse.X + FEllipse.Width / 2, FEllipse.Y + FEllipse.Height / 2};
    FValid = true;
}

int32_t TkwGDIPlusPathGradientBrush::SetCenterColor(TkwGColor Color) {
    FCenterColor = Color;
    return SetStatus(Ok);
}

int32_t TkwGDIPlusPathGradientBrush::GetPointCount() const {
    // Four cubic curves need one start point plus three points each: 1 + 4 * 3 = 13. A rejected
    // path gives 0, which makes SetSurroundColors refuse every count.
    return FValid ? 13 : 0;
}

int32_t TkwGDIPlusPathGradientBrush::SetSurroundColors(const TkwGColor* Colors, int32_t& Count) {
    if (!Colors || Count <= 0 || Count > GetPointCount()) return SetStatus(InvalidParameter);
    // The elliptic gradient has one boundary colour: the first one given.
    FSurroundColor = Colors[0];
    return SetStatus(Ok);
}

int32_t TkwGDIPlusPathGradientBrush::SetCenterPoint(TkwGPoint Point) {
    FCenter = {double(Point.X), double(Point.Y)};
    return SetStatus(Ok);
}

// Stores the stops back to front with mirrored positions, so ascending input stays ascending.
// Positions 0, 0.25, 1 with colours A, B, C become 0 C, 0.75 B, 1 A.
int32_t TkwGDIPlusPathGradientBrush::SetInterpolationColors(const TkwGColor* APresetColors,
                                                            const float* BlendPositions,
                                                            int32_t Count) {
    if (Count <= 0 || !APresetColors || !BlendPositions) return SetStatus(InvalidParameter);
    FPreset.clear();
    // Positions run from the boundary here, from the centre in the fill.
    for (int32_t i = Count - 1; i >= 0; --i)
        FPreset.push_back({1.0 - BlendPositions[i], APresetColors[i]});
    return SetStatus(Ok);
}

std::unique_ptr<TkwGDIPlusBrush> TkwGDIPlusPathGradientBrush::Clone() const {
    return std::make_unique<TkwGDIPlusPathGradientBrush>(*this);
}

TFill TkwGDIPlusPathGradientBrush::Fill() const {
    // Colour 0 has zero alpha, so a brush without a usable ellipse yields a fully transparent
    // fill.
    if (!FValid) return TFill::Solid(0);
    std::vector<TGradientStop> stops =
        !FPreset.empty() ? FPreset
                         : std::vector<TGradientStop>{{0, FCenterColor}, {1, FSurroundColor}};
    return TFill::Path(FEllipse, FCenter, std::move(stops));
}

// Pens.

TkwGDIPlusPen::TkwGDIPlusPen(TkwGColor Color, float Width)
    : FFill(TFill::Solid(Color)), FWidth(Width) {}

// The fill is taken once, so later changes to the brush do not reach the pen.
TkwGDIPlusPen::TkwGDIPlusPen(const TkwGDIPlusBrush& Brush, float Width)
    : FFill(Brush.Fill()), FWidth(Width) {}

// Images.

int32_t TkwGDIPlusImage::Width() const {
    // Pixels win over a recording. An image whose constructor failed has neither and reports 0.
    if (FBitmap) return FBitmap->Width();
    return FPicture ? FPicture->Size().cx : 0;
}

int32_t TkwGDIPlusImage::Height() const {
    if (FBitmap) return FBitmap->Height();
    return FPicture ? FPicture->Size().cy : 0;
}

TkwGDIPlusBitmap::TkwGDIPlusBitmap(TStream& Stream, bool useEmbeddedColorManagement) {
    (void)useEmbeddedColorManagement;
    int64_t size = Stream.Size() - Stream.Position();
    // Rejects a stream with nothing left to read, and more than 1 GiB, before memory is allocated
    // for the data.
    if (size <= 0 || size > (int64_t(1) << 30)) {
        SetStatus(InvalidParameter);
        return;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    Stream.ReadBuffer(data.data(), size);
    auto bmp = std::make_shared<Bitmap>();
    if (!bmp->LoadFromMemory(data.data(), data.size())) {
        SetStatus(UnknownImageFormat);
        return;
    }
    // Stored only after decoding succeeded, so Pixels stays null on failure and DrawImagePoints
    // can reject the image.
    FBitmap = std::move(bmp);
}

TkwGDIPlusBitmap::TkwGDIPlusBitmap(const Bitmap& Handle) {
    if (Handle.Empty()) {
        SetStatus(InvalidParameter);
        return;
    }
    FBitmap = std::make_shared<const Bitmap>(Handle);
}

TkwGDIPlusBitmap::TkwGDIPlusBitmap(const TkwBitmap& Dib) {
    if (Dib.Empty()) {
        SetStatus(InvalidParameter);
        return;
    }
    auto bmp = std::make_shared<Bitmap>();
    const_cast<TkwBitmap&>(Dib).AssignTo(*bmp);
    FBitmap = std::move(bmp);
}

TkwGDIPlusMetaFile::TkwGDIPlusMetaFile(std::shared_ptr<const Picture> Recording) {
    if (!Recording) {
        SetStatus(InvalidParameter);
        return;
    }
    FPicture = std::move(Recording);
}

// The key is only kept here. DrawImagePoints passes it on for bitmaps; replaying a recording does
// not consult it.
int32_t TkwGDIPlusImageAttributes::SetColorKey(TkwGColor ColorLow, TkwGColor ColorHigh,
                                               TkwGColorAdjustType Type_) {
    (void)Type_;
    FOptions.UseColorKey = true;
    FOptions.KeyLow = ColorLow;
    FOptions.KeyHigh = ColorHigh;
    return SetStatus(Ok);
}

// Graphics.

TkwGDIPlusGraphics::TkwGDIPlusGraphics(Canvas& ACanvas) : FCanvas(ACanvas) {
    SetPageUnit(UnitPixel);
}

// Takes effect from the next drawing call, since both settings are read during each call and not
// stored in the canvas.
void TkwGDIPlusGraphics::InitParams() {
    SetPixelOffsetMode(PixelOffsetModeHalf);
    SetInterpolationMode(InterpolationModeNearestNeighbor);
}

int32_t TkwGDIPlusGraphics::SetInterpolationMode(TkwGInterpolationMode Mode) {
    FInterpolation = Mode;
    return SetStatus(Ok);
}

int32_t TkwGDIPlusGraphics::SetPixelOffsetMode(TkwGPixelOffsetMode Mode) {
    FPixelOffset = Mode;
    return SetStatus(Ok);
}

int32_t TkwGDIPlusGraphics::SetPageUnit(TkwGUnit Unit_) {
    // UnitWorld lies below the accepted range. A refused unit leaves the previous one in force.
    if (Unit_ < UnitDisplay || Unit_ > UnitMillimeter) return SetStatus(InvalidParameter);
    FPageUnit = Unit_;
    return SetStatus(Ok);
}

// Returns the saved level, which the caller must hand to End. Without that pairing the transform
// set below would pile up from call to call.
int32_t TkwGDIPlusGraphics::Begin() {
    int32_t level = FCanvas.SaveDC();
    FCanvas.SetAntialiasing(false);
    double dpi = FCanvas.DpiX();
    double scale = 1;
    // Finds how many pixels one page unit covers. At 96 dpi a point is 96 / 72 = 1.33 pixels and a
    // millimetre 96 / 25.4 = 3.78; display and pixel units keep the scale of 1.
    switch (FPageUnit) {
        case UnitPoint:
            scale = dpi / 72.0;
            break;
        case UnitInch:
            scale = dpi;
            break;
        case UnitDocument:
            scale = dpi / 300.0;
            break;
        case UnitMillimeter:
            scale = dpi / 25.4;
            break;
        default:
            break;
    }
    // Without the half-pixel offset a coordinate names the centre of a pixel.
    double shift = FPixelOffset == PixelOffsetModeHalf ? 0.0 : 0.5;
    // Page scale and shift act first, then the transform the canvas already had, so the caller's
    // own scaling or rotation also applies to the shift.
    FCanvas.SetWorldTransform(
        TAffine{scale, 0, 0, scale, shift, shift}.Then(FCanvas.WorldTransform()));
    return level;
}

int32_t TkwGDIPlusGraphics::DrawLine(const TkwGDIPlusPen& Pen, int32_t X1, int32_t Y1, int32_t X2,
                                     int32_t Y2) {
    int32_t level = Begin();
    // Pens thinner than 1, including width 0, are drawn with width 1.
    FCanvas.DrawLineF({double(X1), double(Y1)}, {double(X2), double(Y2)},
                      std::max(Pen.Width(), 1.0f), Pen.Fill());
    End(level);
    return SetStatus(Ok);
}

int32_t TkwGDIPlusGraphics::FillRectangle(const TkwGDIPlusBrush& Brush, int32_t X, int32_t Y,
                                          int32_t Width, int32_t Height) {
    int32_t level = Begin();
    // The fill is built anew for each call, so brush settings changed between calls are picked up.
    FCanvas.FillRectF({double(X), double(Y), double(Width), double(Height)}, Brush.Fill());
    End(level);
    return SetStatus(Ok);
}

int32_t TkwGDIPlusGraphics::FillPath(const TkwGDIPlusBrush& Brush,
                                     const TkwGDIPlusGraphicsPath& Path) {
    int32_t level = Begin();
    FCanvas.FillPathF(Path.Path(), Brush.Fill());
    End(level);
    return SetStatus(Ok);
}

// Dest holds the top-left, top-right and bottom-left corners; the fourth follows from them, so the
// target may be slanted or rotated.
int32_t TkwGDIPlusGraphics::DrawImagePoints(const TkwGDIPlusImage& Image, const TPointF Dest[3],
                                            const TRectF& Src,
                                            const TkwGDIPlusImageAttributes* Attributes) {
    // Tested before Begin, so a rejected call leaves the canvas untouched and needs no End.
    if (!Image.Pixels() && !Image.Recording()) return SetStatus(InvalidParameter);
    int32_t level = Begin();
    if (const Bitmap* bmp = Image.Pixels()) {
        TImageOptions o = Attributes ? Attributes->Options() : TImageOptions{};
        // Set on a local copy, leaving the attributes object unchanged. Every mode except nearest
        // neighbour, the default included, asks for smoothing.
        o.Smooth = FInterpolation != InterpolationModeNearestNeighbor;
        FCanvas.DrawImage(*bmp, Dest, Src, o);
    } else if (Src.Width > 0 && Src.Height > 0) {
        // A recording: its own coordinates mapped from the source rectangle onto the parallelogram.
        double ux = (Dest[1].X - Dest[0].X) / Src.Width, uy = (Dest[1].Y - Dest[0].Y) / Src.Width;
        // Destination steps per source unit along each edge; the enclosing test rules out division
        // by zero. A 100 x 50 source at (10, 0) onto (0, 0), (200, 0), (0, 100) gives steps of 2
        // and an X offset of 0 - 10 * 2 = -20, so source (10, 0) lands on (0, 0).
        double vx = (Dest[2].X - Dest[0].X) / Src.Height, vy = (Dest[2].Y - Dest[0].Y) / Src.Height;
        TAffine map{ux,
                    uy,
                    vx,
                    vy,
                    Dest[0].X - Src.X * ux - Src.Y * vx,
                    Dest[0].Y - Src.X * uy - Src.Y * vy};
        // The mapping goes in front of the transform made by Begin, so the recording is placed in
        // page units first and then scaled to the device.
        FCanvas.SetWorldTransform(map.Then(FCanvas.WorldTransform()));
        Image.Recording()->Replay(FCanvas);
    }
    End(level);
    return SetStatus(Ok);
}

int32_t TkwGDIPlusGraphics::DrawImage(const TkwGDIPlusImage& Image, int32_t X, int32_t Y,
                                      int32_t Width, int32_t Height) {
    // X 10, Y 20, Width 30, Height 40 give the corners (10, 20), (40, 20) and (10, 60).
    TPointF d[3] = {
        {double(X), double(Y)}, {double(X + Width), double(Y)}, {double(X), double(Y + Height)}};
    return DrawImagePoints(Image, d, {0, 0, double(Image.Width()), double(Image.Height())},
                           nullptr);
}

int32_t TkwGDIPlusGraphics::DrawImage(const TkwGDIPlusImage& Image, const TkwGPoint* DestPoints,
                                      int32_t Count) {
    // Exactly three points are accepted, as a parallelogram needs no fourth.
    if (!DestPoints || Count != 3) return SetStatus(InvalidParameter);
    TPointF d[3];
    for (int i = 0; i < 3; ++i) d[i] = {double(DestPoints[i].X), double(DestPoints[i].Y)};
    return DrawImagePoints(Image, d, {0, 0, double(Image.Width()), double(Image.Height())},
                           nullptr);
}

int32_t TkwGDIPlusGraphics::DrawImage(const TkwGDIPlusImage& Image, const TkwGRect& DestRect,
                                      int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                                      int32_t SrcHeight, TkwGUnit SrcUnit,
                                      const TkwGDIPlusImageAttributes* ImageAttributes) {
    TkwGPoint d[3] = {{DestRect.X, DestRect.Y},
                      {DestRect.X + DestRect.Width, DestRect.Y},
                      {DestRect.X, DestRect.Y + DestRect.Height}};
    // Goes through the point overload so that the source unit is checked in one place.
    return DrawImage(Image, d, 3, SrcX, SrcY, SrcWidth, SrcHeight, SrcUnit, ImageAttributes);
}

int32_t TkwGDIPlusGraphics::DrawImage(const TkwGDIPlusImage& Image, const TkwGPoint* DestPoints,
                                      int32_t Count, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                                      int32_t SrcHeight, TkwGUnit SrcUnit,
                                      const TkwGDIPlusImageAttributes* ImageAttributes) {
    if (!DestPoints || Count != 3) return SetStatus(InvalidParameter);
    // The source rectangle is passed on unconverted, so only pixel units are accepted.
    if (SrcUnit != UnitPixel) return SetStatus(NotImplemented);
    TPointF d[3];
    for (int i = 0; i < 3; ++i) d[i] = {double(DestPoints[i].X), double(DestPoints[i].Y)};
    return DrawImagePoints(Image, d,
                           {double(SrcX), double(SrcY), double(SrcWidth), double(SrcHeight)},
                           ImageAttributes);
}

}  // namespace platform
