/*
 * Shows a CAD drawing as a graphic: the image holds the view (current layout, extents, zoom, draw
 * matrix, clip, colours), while the entities live in a drawing that copies share by pointer.
 * Choosing a layout or a box leads to ApplyExtents, which sets the centre, the ranges with their
 * margin and the zoom, then signals the change; FitToRect turns those extents into the draw
 * matrix. Drawing itself is handed to the image's own drawing pass, whole or in bands. Rotations
 * are stored in the drawing per layout, so they show in other images of the same drawing, and they
 * refit the current layout when the outermost rotation ends.
 */
#include "CAD/render/CADImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Text.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/Viewport.h"
#include "CAD/render/ColorResolution.h"
#include "CAD/render/ConverterDrawing.h"
#include "CAD/render/DrawRasterImages.h"
#include "CAD/render/DrawingPass.h"
#include "CAD/render/GraphicPicture.h"
#include "CAD/render/ViewTransform.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

namespace {

// Returned by NewGuid when the random source fails, so images made in that case share one
// identifier.
constexpr TkwCADImage::TGuid kFallbackGuid{0xBE, 0xD9, 0x6E, 0x34, 0xE0, 0x02, 0xC2, 0x4F,
                                           0x98, 0x31, 0x1E, 0x07, 0x71, 0x9E, 0x77, 0x96};

// Fills the identifier byte by byte from the system's random source, keeping the low eight bits of
// each draw. Errors are caught here because the constructors call this for a member and an image
// must be possible without a random source.
TkwCADImage::TGuid NewGuid() {
    try {
        std::random_device rd;
        TkwCADImage::TGuid g;
        for (uint8_t& b : g) b = static_cast<uint8_t>(rd());
        g[7] = static_cast<uint8_t>((g[7] & 0x0F) | 0x40);  // version 4
        // Sets the top two bits to binary 10, the standard variant mark: 0xFF becomes 0xBF and
        // 0x00 becomes 0x80.
        g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);
        return g;
    } catch (...) {
        return kFallbackGuid;
    }
}

// Puts the same level in all three colour bytes, 0x80 giving 0x808080, so the order of red and
// blue does not matter.
uint32_t GreyColor(uint8_t g) {
    return uint32_t(g) | (uint32_t(g) << 8) | (uint32_t(g) << 16);
}

// Extents of a damaged drawing may be infinite or not a number.
int32_t DeviceInt(double v) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so NaN becomes 0
    // and the rest is clamped first: 1e12 and infinity both give 2147483647.
    return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// Swaps the vertical ends of a copy; GetDrawingExtents uses it to give the plot paper area the Top
// and Bottom order its callers work with.
TFRect ExchangeTopBottom(TFRect r) {
    std::swap(r.Top, r.Bottom);
    return r;
}

}  // namespace

TkwCADImage::TkwCADImage() : TkwCADImage(MakeConverterDrawing()) {}

// Shares ownership of the drawing, which must not be null, since its read hook is set in the body.
// The reference on the glyph container is paired with the release in the destructor.
TkwCADImage::TkwCADImage(std::shared_ptr<TkwImageDrawing> Drawing)
    : FDrawing(std::move(Drawing)),
      FChangeBackgroundColor(GreyColor(ContrastingGrey(0xFFFFFF))),
      FDrawingBox(EmptyFRect()),
      FGuid(NewGuid()),
      FPass(std::make_unique<TkwDrawingPass>(*this)) {
    // Glyph sets live while any image does.
    ContainerOfTextGlyphs().Reference();
    // Image definitions load their pictures once a drawing can show them.
    InstallPictureServices();
    // Drawing Y grows upwards and device Y downwards, so the starting matrix mirrors Y until a
    // layout or a fit replaces it.
    FDraw.DrawMatrix.EY.Y = -1;
    FDraw.Matrix = FDraw.DrawMatrix;
    // The hook captures this image by pointer, so it has to be removed before the image goes or
    // changes to another drawing; UnhookRead does that.
    FDrawing->HookReadProgress([this](platform::TProgressStage stage) { ReadProgress(stage); });
}

// Makes an image for drawing one band of a frame: it shares the source's drawing, copies its view
// and look, and gets a pass of its own. FrameBands is 1, so its Draw does not split the band
// again. FHookedRead is false, so destroying the copy leaves the source's read hook in place.
// Picking is off and the source's event handlers are not taken over.
TkwCADImage::TkwCADImage(const TkwCADImage& ASource, TBandCopy)
    : ShowPlotSetting(ASource.ShowPlotSetting),
      ShowPlotMargins(ASource.ShowPlotMargins),
      ShowPlotFrame(ASource.ShowPlotFrame),
      ShowPlotForModel(ASource.ShowPlotForModel),
      IsShowBackground(ASource.IsShowBackground),
      FrameBands(1),
      IsPlotting(ASource.IsPlotting),
      IsDraw3DAxes(ASource.IsDraw3DAxes),
      Printing(ASource.Printing),
      CachingRasterMode(ASource.CachingRasterMode),
      TTFMode(ASource.TTFMode),
      SmoothText(ASource.SmoothText),
      NullWidth(ASource.NullWidth),
      FDrawing(ASource.FDrawing),
      FCurrentLayout(ASource.FCurrentLayout),
      FBackgroundColor(ASource.FBackgroundColor),
      FChangeBackgroundColor(ASource.FChangeBackgroundColor),
      FDefaultColor(ASource.FDefaultColor),
      FPlotWindowAreaColor(ASource.FPlotWindowAreaColor),
      FDrawMode(ASource.FDrawMode),
      FBorder(ASource.FBorder),
      FRanges(ASource.FRanges),
      FExtents(ASource.FExtents),
      FCenter(ASource.FCenter),
      FOffset(ASource.FOffset),
      FZoom(ASource.FZoom),
      FDrawingBox(ASource.FDrawingBox),
      FClippingRect(ASource.FClippingRect ? std::make_unique<TFRect>(*ASource.FClippingRect)
                                          : nullptr),
      FDraw(ASource.FDraw),
      FFitRect(ASource.FFitRect),
      FVisibleArea(ASource.FVisibleArea),
      FMillimetres(ASource.FMillimetres),
      FLineWeightScale(ASource.FLineWeightScale),
      FColorToLineWeight(ASource.FColorToLineWeight),
      FRotCount(ASource.FRotCount),
      FZRotate(ASource.FZRotate),
      FBadRotation(ASource.FBadRotation),
      FRotToView(ASource.FRotToView),
      FPrecision(ASource.FPrecision),
      FUsePrecision(ASource.FUsePrecision),
      FStretch(ASource.FStretch),
      FIsShowLineWeight(ASource.FIsShowLineWeight),
      FShowImages(ASource.FShowImages),
      FUseWinEllipse(ASource.FUseWinEllipse),
      FDimensionsVisible(ASource.FDimensionsVisible),
      FTextVisible(ASource.FTextVisible),
      FResizeDisproportionate(ASource.FResizeDisproportionate),
      FUsePlotSetting(ASource.FUsePlotSetting),
      FCustomDraw(ASource.FCustomDraw),
      FIsIterator(ASource.FIsIterator),
      FIsProcessMessages(ASource.FIsProcessMessages),
      FHookedRead(false),
      FNativeBand(ASource.IsNativeCADFormat()),
      FFileName(ASource.FFileName),
      FGuid(ASource.FGuid),
      FPass(std::make_unique<TkwDrawingPass>(*this)),
      FSelectionMode(smDisabled),
      FObjectSnapMask(ASource.FObjectSnapMask) {
    // The destructor releases one reference whichever constructor ran, so a band copy has to take
    // its own.
    ContainerOfTextGlyphs().Reference();
    SetTransparent(ASource.Transparent());
    // The blocks a walk enters are the walk's own.
    FDraw.BlockStack = nullptr;
}

TkwCADImage::~TkwCADImage() {
    UnhookRead();
    ContainerOfTextGlyphs().Release();
}

// Removes the progress hook only if someone else also holds the drawing; with a count of 1 the
// drawing goes as soon as this image lets go of it. Must run before FDrawing is replaced, as
// Assign does.
void TkwCADImage::UnhookRead() {
    // A drawing that outlives this image must not call back into it.
    if (FHookedRead && FDrawing.use_count() > 1) FDrawing->HookReadProgress(nullptr);
    FHookedRead = false;
}

// ----- the graphic

void TkwCADImage::Draw(platform::Canvas& ACanvas, const platform::TRect& Rect) {
    // Any FrameBands value but 1 tries the bands first; when DrawInBands returns false, the single
    // pass draws the whole frame instead.
    if (FrameBands != 1 && DrawInBands(ACanvas, Rect)) return;
    FPass->Draw(ACanvas, Rect);
}

std::vector<uint32_t> TkwCADImage::DrawPixels(int32_t AWidth, int32_t AHeight) {
    platform::Bitmap picture(AWidth, AHeight, platform::pf24bit);
    // Filled beforehand so that pixels no entity covers come out in the background colour.
    picture.Fill(static_cast<platform::TColor>(GetBackgroundDrawColor()));
    Draw(picture.GetCanvas(), platform::TRect{0, 0, AWidth, AHeight});
    return platform::BitmapToDib(picture).Pixels;
}

void TkwCADImage::DrawRect(platform::Canvas& ACanvas, const TFRect& SourceRect,
                           const platform::TRect& DestRect) {
    // The caller's corners may come in any order; they are sorted to Left below Right and Bottom
    // below Top, which the clip sizes computed below rely on.
    TFRect box = SourceRect;
    if (box.Left > box.Right) std::swap(box.Left, box.Right);
    if (box.Bottom > box.Top) std::swap(box.Bottom, box.Top);
    if (box.Z1 > box.Z2) std::swap(box.Z1, box.Z2);
    // The clip is undone in a destructor, so an exception from Draw does not leave the image cut
    // to this part.
    struct Restore {
        TkwCADImage& image;
        TFRect drawingBox;
        ~Restore() {
            image.SetDrawingBox(drawingBox);
            image.SetClippingRect(nullptr);
        }
    } restore{*this, FDrawingBox};
    const TFRect& e = FExtents;
    // The clip is measured from the top left corner of the extents with Y downwards. With extents
    // at Left 0 and Top 100, a box from 10 to 30 across and 60 to 90 up becomes Left 10, Top 10,
    // Right 30, Bottom 40.
    const TFRect relative{box.Left - e.Left,  e.Top - box.Top,    0,
                          box.Right - e.Left, e.Top - box.Bottom, 0};
    SetClippingRect(&relative);
    Draw(ACanvas, DestRect);
}

void TkwCADImage::LoadFromStream(platform::TStream& Stream) {
    (void)Stream;
}

void TkwCADImage::SaveToStream(platform::TStream& Stream) {
    // Writes the bytes the drawing was read from, not its present state; a drawing without a
    // source writes nothing.
    if (const platform::TCustomMemoryStream* source = FDrawing->Source())
        Stream.WriteBytes(source->Bytes());
}

void TkwCADImage::LoadFromFile(const std::string& AFileName) {
    namespace fs = std::filesystem;
    // The file is read whole before any name is changed, so an exception while reading it leaves
    // the image's file name and the drawing's folder as they were.
    platform::TMemoryStream data;
    data.LoadFromFile(AFileName);
    // Made absolute and normalised so that a later change of the working directory does not
    // matter: "plans/../a.dxf" opened from /home gives the name a.dxf and the base folder /home.
    const fs::path full = fs::absolute(fs::path(AFileName)).lexically_normal();
    FFileName = full.string();
    FDrawing->SetFileName(full.filename().string());
    FDrawing->SetBaseFolder(full.parent_path().string());
    try {
        LoadFromStream(data);
    } catch (...) {
        // After a failed load the drawing gives up its source bytes before the error goes on to
        // the caller; the file name set above stays.
        FDrawing->ReleaseSource();
        throw;
    }
}

// An owner that is not a drawing image is ignored without an error.
void TkwCADImage::ShareDrawing(const TkwConverterOwner& Source) {
    if (const auto* image = dynamic_cast<const TkwCADImage*>(&Source)) Assign(image);
}

// Takes over the source's drawing by sharing it, not by copying entities, so a later change to the
// drawing shows in both images. A graphic of another kind is left to the base class.
void TkwCADImage::Assign(const platform::TGraphic* Source) {
    const auto* src = dynamic_cast<const TkwCADImage*>(Source);
    if (!src) {
        TGraphic::Assign(Source);
        return;
    }
    if (src == this) return;
    // Has to come first: once FDrawing is replaced, the old drawing could no longer be told to
    // stop calling this image.
    UnhookRead();
    // The drawing, border and layout are set before the setters below, because those may refit the
    // current layout and would otherwise look up the old layout in the new drawing.
    FDrawing = src->FDrawing;
    FBorder = src->FBorder;
    FColorToLineWeight = src->FColorToLineWeight;
    FCurrentLayout = src->FCurrentLayout;
    FBackgroundColor = src->FBackgroundColor;
    FChangeBackgroundColor = src->FChangeBackgroundColor;
    FDefaultColor = src->FDefaultColor;
    SetDimensionsVisible(src->FDimensionsVisible);
    SetDrawingBox(src->FDrawingBox);
    SetDrawMode(src->FDrawMode);
    SetClippingRect(src->ClippingRect());
    FUsePlotSetting = src->FUsePlotSetting;
    SetPlotWindowAreaColor(src->FPlotWindowAreaColor);
    SetTextVisible(src->FTextVisible);
    SetUseWinEllipse(src->FUseWinEllipse);
    FFileInfo = src->FFileInfo;
    // The writers above may have refitted the layout: the copy shows what the source shows.
    FRanges = src->FRanges;
    FCenter = src->FCenter;
    FOffset = src->FOffset;
    FExtents = FRanges.Extents();
    RecomputeZoom();
    Changed();
}

// Without a zoom the side is reported as one pixel, so the graphic never has a zero size in that
// state.
int32_t TkwCADImage::GetWidth() const {
    return FZoom == 0 ? 1 : PixelSide(AbsWidth(), FZoom);
}

int32_t TkwCADImage::GetHeight() const {
    return FZoom == 0 ? 1 : PixelSide(AbsHeight(), FZoom);
}

// ----- own operations

double TkwCADImage::ScaleLineWeight(double Value) const {
    // The product is capped: a weight of 5 at a factor of 2 gives 8.875, not 10. Small and
    // negative products pass unchanged.
    return std::min(Value * GetLineWeightFactor(), 8.875);
}

void TkwCADImage::ApplyLineWeight(const TkwDXFEntity* Entity) {
    FPass->ApplyLineWeight(Entity);
}
int32_t TkwCADImage::DrawEntityByType(TkwDXFEntity* Entity) {
    return FPass->DrawEntityByType(Entity);
}
void TkwCADImage::FinishEntityByType(TkwDXFEntity* Entity) {
    FPass->FinishEntityByType(Entity);
}
void TkwCADImage::DrawImageEntity(TkwDXFEntity* Entity, const TkwModelPicture& Picture,
                                  const platform::TRect& Rect) {
    StretchImageIntoRect(*FPass, Entity, Picture, Rect);
}
// Decides whether a text must be drawn from its outlines instead of as device text. The cheap
// flags are tested first and the matrix last; an entity that is not a text answers false.
bool TkwCADImage::NeedTextAsCurves(const TkwDXFEntity* Entity, const TFMatrix& AMatrix,
                                   int32_t AFontHeight) const {
    auto* text = dynamic_cast<const TkwDXFText*>(Entity);
    if (!text) return false;
    if (text->UpsideDown() || text->Backward() || AFontHeight > 8192) return true;
    // Device text can neither mirror nor leave the drawing plane: a text whose own coordinate
    // system is turned (a negative extrusion mirrors it) takes its outlines.
    if (IsNonDefaultExtrusion(text->Extrusion())) return true;
    if (std::fabs(text->Scale() - 1) > 1e-6) return true;
    const double z = text->Point().Z + (text->HasPoint1() ? text->Point1().Z : 0);
    return z != 0 || MatrixHasDistortion(AMatrix, true);
}
// A clip insert is its own clip; an ordinary insert is clipped by its spatial filter if that is
// enabled. AClip is null exactly when the result is false, so callers may test either.
bool TkwCADImage::GetClipInsert(const TkwDXFEntity* AInsert, const TkwDXFEntity*& AClip) const {
    AClip = nullptr;
    if (dynamic_cast<const TkwCADClipInsert*>(AInsert)) {
        AClip = AInsert;
    } else if (auto* insert = dynamic_cast<const TkwDXFInsert*>(AInsert)) {
        // A clip turned off keeps its boundary and cuts nothing.
        const TkwCADSpatialFilter* filter = insert->FindInsertClip();
        if (filter && filter->ClipEnabled()) AClip = filter;
    }
    return AClip != nullptr;
}
void TkwCADImage::ApplySpatialFilter(const TkwDXFEntity* AEntity, const TkwDXFEntity* AFilter) {
    FPass->Inserts.ApplySpatialFilter(AEntity, AFilter);
}
uint32_t TkwCADImage::GetEntityColor(const TkwDXFEntity* Entity) const {
    const TkwColorSettings settings{FDrawMode, Printing, FBackgroundColor, GetDefaultDrawColor(),
                                    FChangeBackgroundColor};
    // In black mode the entity's own colour is not looked up in the pass; zero is handed on in its
    // place.
    if (FDrawMode == dmBlack) return ResolvedDrawColor(Entity, 0, settings);
    return ResolvedDrawColor(Entity, FPass->ResolvedColor(Entity), settings);
}

// For pntPrint this and GetBackgroundDrawColor give fixed values, whatever colours the image is
// set to, without changing the stored ones.
uint32_t TkwCADImage::GetDefaultDrawColor() const {
    return Printing == pntPrint ? 0xFFFFFF : FDefaultColor;
}

uint32_t TkwCADImage::GetBackgroundDrawColor() const {
    return Printing == pntPrint ? 0 : FBackgroundColor;
}

// Rounds to the nearest whole percent, halves to even in the default rounding mode: 1 of 3 gives
// 33, 1 of 8 (12.5) gives 12. A zero denominator reports 0, and 5 of 4 is held at 100.
void TkwCADImage::DoProgressPercent(platform::TProgressStage Stage, int64_t Number,
                                    int64_t Denominator) {
    double percent = 0;
    if (Denominator != 0)
        percent =
            std::nearbyint(static_cast<double>(Number) * 100 / static_cast<double>(Denominator));
    Progress(this, Stage, static_cast<uint8_t>(std::clamp(percent, 0.0, 100.0)), false, {}, {});
}

// Gives the layout's box with the depth axis exchanged for X (Kind 1) or for Y (Kind 2); lower
// ends are swapped with Z1 and upper ends with Z2, so the order stays right. Other kinds return
// the box as it is.
TFRect TkwCADImage::GetBoxByAxis(int32_t Kind) const {
    TFRect b = FCurrentLayout ? FDrawing->LayoutBox(FCurrentLayout) : EmptyFRect();
    if (Kind == 1) {
        std::swap(b.Left, b.Z1);
        std::swap(b.Right, b.Z2);
    } else if (Kind == 2) {
        std::swap(b.Bottom, b.Z1);
        std::swap(b.Top, b.Z2);
    }
    return b;
}

bool TkwCADImage::GetMillimetres() {
    // A negative value means the drawing has not been asked yet; after that the stored answer is
    // used without asking again.
    if (FMillimetres < 0) FMillimetres = FDrawing->Measurement();
    return FMillimetres != 0;
}

// Also serves as a plain refit: given the layout that is already current, it keeps the draw matrix
// but fits the box again, which is how GetExtents uses it. Handlers are called before anything
// changes and after everything is set. A null layout resets the matrix and passes an empty box on
// to ApplyExtents.
void TkwCADImage::SetCurrentLayout(TkwDXFEntity* Value) {
    if (OnLayoutBeforeChange) OnLayoutBeforeChange(this);
    const bool changed = Value && Value != FCurrentLayout;
    FCurrentLayout = Value;
    if (Value) {
        // Under custom drawing the caller owns the matrix, so the layout's rotation must not
        // overwrite it.
        if (changed && !FCustomDraw) SetDrawMatrix(FDrawing->RotMatrix(Value));
        ApplyExtents(LayoutViewBox(), FDrawing->LayoutSpace(Value) != csUndefined);
    } else {
        SetDrawMatrix(IdentityMatrix());
        ApplyExtents(EmptyFRect(), false);
    }
    if (OnLayoutChange) OnLayoutChange(this);
}

void TkwCADImage::SetDefaultPlotSettings(bool, bool) {}

// Works out everything that follows from the box to show. A usable ABox gives way to FDrawingBox
// if that is set, may be altered by the OnGetBox handler and gets the border's margin. A bad one
// falls back on the unit box, or on the handler's box, without a margin.
void TkwCADImage::ApplyExtents(const TFRect& ABox, bool) {
    if (IsBadFRect(ABox)) {
        TFRect box = kUnitBox;
        if (OnGetBox) {
            // The handler gets a copy, so what it wrote counts only when it returns true; the unit
            // box stays otherwise.
            TFRect given = ABox;
            if (OnGetBox(this, given)) box = given;
        }
        FRanges = IsBadFRect(box) ? RangesWithoutMargin(kUnitBox) : RangesWithoutMargin(box);
        // The stand-in box is drawn centred like any other.
        FCenter = GetFRectCenter(FRanges.Pure);
    } else {
        TFRect work = IsBadFRect(FDrawingBox) ? ABox : FDrawingBox;
        // Here the handler's result is not looked at: whatever it leaves in the box is used.
        if (OnGetBox) OnGetBox(this, work);
        FCenter = GetFRectCenter(work);
        FRanges = RangesWithMargin(work, LayoutRotation(), FBorder, FResizeDisproportionate);
    }
    // The order matters: the zoom is computed from the ranges set above, and Changed comes last so
    // that listeners see a consistent view.
    FOffset = FCenter;
    FExtents = FRanges.Extents();
    RecomputeZoom();
    Changed();
}

void TkwCADImage::CheckViewRotation(double AAngle1, double AAngle2, bool& ANoRotation) {
    ANoRotation = IsZeroEps(AAngle1) && IsZeroEps(AAngle2);
    if (!ANoRotation) RotToView(GetDefaultViewDirection());
}

TkwMeasurement TkwCADImage::Measurement() const {
    switch (FDrawing->Measurement()) {
        case 0:
            return {duInch, auNone};
        case 1:
            return {duMM, auNone};
        default:
            return {duNone, auNone};
    }
}

void TkwCADImage::SetDefaultViewModePlotSettings() {
    ShowPlotSetting = true;
    ShowPlotMargins = true;
    ShowPlotForModel = false;
}

void TkwCADImage::StopLoading() {
    FDrawing->StopLoading();
}

// ----- the load running on this thread

namespace {
// Kept per thread, so loads on different threads do not see each other, and IsLoading answers true
// only on the thread that runs the load.
thread_local const TkwCADImage* tLoadingImage = nullptr;
}  // namespace

// Remembers the mark it replaces, so a load started inside another load hands the thread back to
// the outer image when it ends. Marks must therefore end in the reverse order of their making, as
// scoped objects do.
TkwCADImage::TkwLoadingMark::TkwLoadingMark(const TkwCADImage* AImage) : FPrevious(tLoadingImage) {
    tLoadingImage = AImage;
}

TkwCADImage::TkwLoadingMark::~TkwLoadingMark() {
    tLoadingImage = FPrevious;
}

bool TkwCADImage::IsLoading() const {
    return tLoadingImage == this;
}

const TkwCADImage* TkwCADImage::LoadingImage() {
    return tLoadingImage;
}

// ----- layouts and extents

TFMatrix TkwCADImage::LayoutRotation() const {
    return FCurrentLayout ? FDrawing->RotMatrix(FCurrentLayout) : IdentityMatrix();
}

TFRect TkwCADImage::LayoutViewBox() const {
    return FUsePlotSetting ? GetDrawingExtents() : FDrawing->LayoutBox(FCurrentLayout);
}

void TkwCADImage::GetExtents() {
    // The boxes are counted before the layout is set, because setting it reads them. Without a
    // current layout the first one is taken.
    FDrawing->DoExtents();
    SetCurrentLayout(FCurrentLayout ? FCurrentLayout : FDrawing->GetLayout(0));
}

void TkwCADImage::RefreshCurrentLayout() {
    if (FCurrentLayout)
        ApplyExtents(LayoutViewBox(), FDrawing->LayoutSpace(FCurrentLayout) != csUndefined);
}

void TkwCADImage::RecomputeExtents() {
    // A layout without entities keeps the box it was given; the recount would lose it.
    TFRect kept = EmptyFRect();
    TkwDXFEntity* layout = FCurrentLayout;
    if (layout && FDrawing->LayoutIsEmpty(layout)) kept = FDrawing->LayoutBox(layout);
    GetExtents();
    if (layout && !IsBadFRect(kept)) {
        // GetExtents has already fitted the view to the recounted box, so putting the old box back
        // needs a second fit.
        FDrawing->SetLayoutBox(layout, kept);
        RefreshCurrentLayout();
    }
}

TFRect TkwCADImage::GetDrawingExtents() const {
    if (FUsePlotSetting && FCurrentLayout)
        return ExchangeTopBottom(FDrawing->PlotPaperArea(FCurrentLayout));
    return FExtents;
}

double TkwCADImage::AbsWidth() const {
    if (FUsePlotSetting) {
        // The plot area comes first, then the clip, then the ranges with their margin; AbsHeight
        // follows the same order, so both sides describe the same area.
        const TFRect e = GetDrawingExtents();
        return std::fabs(e.Right - e.Left);
    }
    if (FClippingRect) return FClippingRect->Right - FClippingRect->Left;
    return FRanges.XMax - FRanges.XMin;
}

double TkwCADImage::AbsHeight() const {
    if (FUsePlotSetting) {
        const TFRect e = GetDrawingExtents();
        return std::fabs(e.Top - e.Bottom);
    }
    // The clip's Y runs downwards, so its height is Bottom minus Top, the opposite of the
    // drawing's extents.
    if (FClippingRect) return FClippingRect->Bottom - FClippingRect->Top;
    return FRanges.YMax - FRanges.YMin;
}

void TkwCADImage::RecomputeZoom() {
    FZoom = ZoomForSize(AbsWidth(), AbsHeight());
}

void TkwCADImage::SetDrawingBox(const TFRect& Value) {
    // Stored before the fits below, because ApplyExtents prefers this box to the one it is given;
    // clearing it lets the layout's own box count again.
    FDrawingBox = Value;
    if (!IsBadFRect(Value)) {
        ApplyExtents(Value, true);
    } else if (FCurrentLayout) {
        RefreshCurrentLayout();
    } else {
        // Makes sure the drawing has a first layout to become the current one.
        if (FDrawing->LayoutsCount() == 0) FDrawing->AddEmptyLayout();
        FCurrentLayout = FDrawing->GetLayout(0);
        ApplyExtents(TFRect{}, true);
    }
    Changed();
}

// ----- the view transform

void TkwCADImage::SetDrawMatrix(const TFMatrix& AMatrix) {
    // Replaces both matrices at once, so anything Matrix had gathered on top of DrawMatrix is
    // dropped.
    FDraw.Matrix = AMatrix;
    FDraw.DrawMatrix = AMatrix;
    FDraw.Additional = MatrixHasDistortion(AMatrix, false) ? 1 : 0;
    // During custom drawing the matrix is set without telling listeners.
    if (FCustomDraw) return;
    DoMatrixChanged();
    Changed();
}

void TkwCADImage::ScaleDrawMatrix(double ASx, double ASy, double ASz) {
    SetDrawMatrix(ApplyScaleToMatrix(FDraw.DrawMatrix, {ASx, ASy, ASz}));
}

void TkwCADImage::TranslateDrawMatrix(double ADx, double ADy, double ADz) {
    SetDrawMatrix(TranslateMatrixXYZ(FDraw.DrawMatrix, ADx, ADy, ADz));
}

void TkwCADImage::FitToRect(double Left, double Top, double Right, double Bottom) {
    // Keeps the rounded target for CurrentView, which derives the visible part from it; the fit
    // itself uses the unrounded values.
    FFitRect = {DeviceInt(Left), DeviceInt(Top), DeviceInt(Right), DeviceInt(Bottom)};
    // Y is turned over for the device except when an iterator walks a drawing that reports a
    // crossover matrix.
    const bool reverseY = !(FIsIterator && FDrawing->IsCrossoverMatrix());
    SetDrawMatrix(FitDrawMatrix(LayoutRotation(), GetDrawingExtents(), FOffset, Left, Top, Right,
                                Bottom, FStretch, reverseY));
}

TPoint TkwCADImage::GetPrecisePoint(const TFPoint& P) const {
    const TFPoint q = TransformFPoint(P, FDraw.Matrix);
    // Device coordinates are divided by the precision before rounding: 2500 at a precision of 100
    // becomes 25. Values too large for the point type are clamped.
    return FPointToPointClamped({q.X / FPrecision, q.Y / FPrecision, 0}, IdentityMatrix());
}

TFMatrix TkwCADImage::DeviceMatrix() const {
    if (!FUsePrecision || FPrecision == 0) return FDraw.Matrix;
    // The scale follows the draw matrix, so the offset shrinks too and results match
    // GetPrecisePoint.
    return FMatMul(FDraw.Matrix, UniformScaleMatrix(1 / FPrecision));
}

TFPoint TkwCADImage::GetScale() const {
    TFPoint s;
    ExtractMatrixScale(FDraw.DrawMatrix, s, 1e-100);
    return s;
}

// Begin and end calls nest: only the outermost pair raises the events and refits the layout.
// RotToView with two turns counts 1, 2, 1, 2, 1, 0 and so refits once.
void TkwCADImage::BeginRotate() {
    if (++FRotCount == 1 && OnBeforeRotate) OnBeforeRotate(this);
}

void TkwCADImage::EndRotate() {
    // An end without a begin does not take the count below zero, yet it still refits and raises
    // OnAfterRotate.
    if (FRotCount > 0) --FRotCount;
    if (FRotCount != 0) return;
    RefreshCurrentLayout();
    if (OnAfterRotate) OnAfterRotate(this);
}

void TkwCADImage::DoMatrixChanged() {
    if (OnMatrixChanged) OnMatrixChanged(this);
}

// ----- rotations

void TkwCADImage::Rotate(TkwAxes Axis, double Angle) {
    const double angle = ReduceByWholeTurns(Angle);
    if (IsBadRotationStep(Axis, angle)) FBadRotation = true;
    BeginRotate();
    // The new turn is applied after the rotation so far, so it goes about the axes of the present
    // view, not those of the drawing.
    if (FCurrentLayout)
        FDrawing->SetRotMatrix(FCurrentLayout, FMatMul(FDrawing->RotMatrix(FCurrentLayout),
                                                       AxisRotationDeg(Axis, angle)));
    EndRotate();
    // The sum itself is not reduced: four turns of 100 degrees add 400.
    if (Axis == axisZ) FZRotate += angle;
}

void TkwCADImage::RotToView(TkwDXFViewDirection A3DView) {
    struct Flag {
        bool& f;
        explicit Flag(bool& v) : f(v) { f = true; }
        ~Flag() { f = false; }
    } during(FRotToView);
    TFMatrix start = IdentityMatrix();
    // The default view clears the bad rotation mark and starts from the drawing's twist; other
    // views start from identity, so a standard view does not depend on the rotation before it.
    if (A3DView == vdDefault) {
        FBadRotation = false;
        start = FDrawing->ViewTwistMatrix();
    }
    BeginRotate();
    FDrawing->DoExtents();
    if (FCurrentLayout) FDrawing->SetRotMatrix(FCurrentLayout, start);
    // Taken from the starting matrix before the turns below, since Rotate adds each Z turn to it.
    if ((A3DView == vdDefault || A3DView == vdTop) && FCurrentLayout)
        FZRotate = -FDrawing->RotZAngle(FCurrentLayout);
    for (const TkwAxisTurn& turn : StandardViewTurns(A3DView)) Rotate(turn.Axis, turn.Angle);
    EndRotate();
}

void TkwCADImage::ApplyViewTwist() {
    struct Flag {
        bool& f;
        explicit Flag(bool& v) : f(v) { f = true; }
        ~Flag() { f = false; }
    } during(FRotToView);
    BeginRotate();
    if (TkwDXFEntity* layout = FDrawing->ActiveLayout())
        FDrawing->SetRotMatrix(layout, FDrawing->ViewTwistMatrix());
    EndRotate();
}

bool TkwCADImage::IsDrawingRotated() const {
    const TFMatrix r = LayoutRotation();
    const TFMatrix id = IdentityMatrix();
    // Only the first nine elements are compared, and a difference of up to 1e-6 counts as none.
    for (int i = 0; i < 9; ++i)
        if (std::fabs(r.V(i) - id.V(i)) > 1e-6) return true;
    return false;
}

// ----- clipping box

void TkwCADImage::SetClippingRect(const TFRect* Value) {
    // The box is copied, so callers may pass a local, as DrawRect does; null removes the clip.
    if (!Value)
        FClippingRect.reset();
    else if (FClippingRect)
        *FClippingRect = *Value;
    else
        FClippingRect = std::make_unique<TFRect>(*Value);
    // The graphic's size is the clipped part's.
    if (FZoom != 0) RecomputeZoom();
    Changed();
}

TkwClipping TkwCADImage::Clipping() const {
    if (!FClippingRect) return {0, TFRect{}};
    return {1, *FClippingRect};
}

void TkwCADImage::SetClipping(const TkwClipping& Value) {
    // Modes 2 and 3 are converted to an ordinary clip box, so Clipping later reports them as mode
    // 1.
    switch (Value.ClipMode) {
        case 1:
            SetClippingRect(&Value.ClipRect);
            break;
        case 2:
        case 3:
            SetClippingRectExt(Value.ClipRect);
            break;
        default:
            SetClippingRect(nullptr);
    }
}

void TkwCADImage::SetClippingRectExt(const TFRect& AValue) {
    const TFRect e = GetDrawingExtents();
    // Fits the extents into a device area of their own size, so the transformed box comes out in
    // drawing units with Y downwards. Extents 200 wide from Bottom 0 to Top 100 go to the area
    // from 100 to 200 in Y. This replaces the draw matrix and FFitRect.
    FitToRect(e.Left, e.Top, e.Right, e.Top + (e.Top - e.Bottom));
    const TFRect box = ClippingBoxFromDevice(GetTransformedFRect(AValue, FDraw.DrawMatrix), e);
    SetClippingRect(&box);
}

TRect TkwCADImage::ClippedDrawRect(const TRect& Target) const {
    return ClippedDeviceRect(Target, GetDrawingExtents(), FClippingRect.get());
}

// ----- coordinates

TFPoint TkwCADImage::GetCADCoords(double AXScaled, double AYScaled) const {
    if (!FCurrentLayout) return {};
    // The margin as a fraction of the box on each side, widening included.
    const double pw = FRanges.Pure.Right - FRanges.Pure.Left;
    // A box without width or height has no margin fraction, so the origin is returned before the
    // division.
    const double ph = FRanges.Pure.Top - FRanges.Pure.Bottom;
    if (pw == 0 || ph == 0) return {};
    // Half of what the ranges add to the pure box goes to each side: a box 100 wide in ranges 110
    // wide gives (110 - 100) / 200 = 0.05.
    const TkwFractionMargins m{((FRanges.XMax - FRanges.XMin) - pw) / (2 * pw),
                               ((FRanges.YMax - FRanges.YMin) - ph) / (2 * ph)};
    return CADCoordsAt(FDrawing->LayoutBox(FCurrentLayout), LayoutRotation(), m, AXScaled,
                       AYScaled);
}

TFPoint TkwCADImage::GetCADCoords(double AXScaled, double AYScaled, TFPoint& CoordsInUCS) const {
    const TFPoint p = GetCADCoords(AXScaled, AYScaled);
    CoordsInUCS = PointToUCS(p);
    return p;
}

TFPoint TkwCADImage::PointToUCS(const TFPoint& APoint) const {
    if (!FCurrentLayout) return APoint;
    // The UCS matrix holds the UCS axes as rows: each coordinate is a dot product.
    const TFMatrix u = FDrawing->GetUCS(FCurrentLayout);
    // The offset is added after the turn, so it counts along the UCS axes and is not the UCS
    // origin in drawing coordinates.
    return {DotFPoint(APoint, u.EX) + u.E0.X, DotFPoint(APoint, u.EY) + u.E0.Y,
            DotFPoint(APoint, u.EZ) + u.E0.Z};
}

// Describes the view of the first layout, even when another layout is current; without one the
// default view is returned. The size comes from the layout's box as turned to the view.
TkwCurrentView TkwCADImage::CurrentView() const {
    TkwCurrentView v;
    TkwDXFEntity* model = FDrawing->GetLayout(0);
    if (!model) return v;
    const TFMatrix rot = FDrawing->RotMatrix(model);
    const TFRect box = FDrawing->LayoutBox(model);
    if (!IsBadFRect(box)) {
        const TFRect turned = GetTransformedFRect(box, rot);
        v.Width = turned.Right - turned.Left;
        v.Height = turned.Top - turned.Bottom;
        // The centre was found in the turned view; the transposed matrix, the inverse of a pure
        // rotation, takes it back to drawing coordinates.
        v.Center = TransformVector(GetFRectCenter(turned), GetTransposedMatrix(rot));
    }
    // The Z parts of the three axes form the view's Z axis in drawing coordinates: an unrotated
    // layout gives (0, 0, 1), a look from above.
    v.Direction = {rot.EX.Z, rot.EY.Z, rot.EZ.Z};
    v.Twist = ViewTwistAngle(rot);
    const double dw = FFitRect.Right - FFitRect.Left, dh = FFitRect.Bottom - FFitRect.Top;
    // The view is narrowed to the visible part only if the first layout is the one shown and both
    // the visible area and the last fit have a size.
    if (FCurrentLayout == model && FVisibleArea.X > 0 && FVisibleArea.Y > 0 && dw > 0 && dh > 0) {
        // A drawing fitted to 2000 pixels in a window 1000 wide shows half its width.
        v.Width *= FVisibleArea.X / dw;
        v.Height *= FVisibleArea.Y / dh;
        // The window's middle as a fraction of the fitted area: with Left at -500, (500 + 500) /
        // 2000 = 0.5. The vertical fraction counts from the bottom, as GetCADCoords expects.
        const double fx = (FVisibleArea.X / 2.0 - FFitRect.Left) / dw;
        const double fy = (FFitRect.Bottom - FVisibleArea.Y / 2.0) / dh;
        v.Center = GetCADCoords(fx, fy);
    }
    // A flat or empty box, such as one around a single horizontal line, still gets a view with a
    // size.
    if (v.Width == 0) v.Width = 1;
    if (v.Height == 0) v.Height = 1;
    return v;
}

TkwOwned<TkwDXFVport> TkwCADImage::MakeActiveVPort(uint64_t AHandle) const {
    const TkwCurrentView v = CurrentView();
    TkwOwned<TkwDXFVport> r = MakeEntity<TkwDXFVport>();
    // The name DXF gives to the active viewport's table record.
    r->SetName("*ACTIVE");
    r->SetHandle(AHandle);
    r->SetViewHeight(v.Height);
    r->SetViewAspectRatio(v.AspectRatio());
    r->SetViewCenterPoint(v.Center);
    r->SetViewTarget(v.Target);
    r->SetViewDirection(v.Direction);
    r->SetViewTwistAngle(v.Twist);
    r->SetCircleZoomPercent(100);
    r->SetUCSOrigin({0, 0, 0});
    r->SetUCSXDir({1, 0, 0});
    r->SetUCSYDir({0, 1, 0});
    return r;
}

TkwOwned<> TkwCADImage::CreateActiveViewport(uint64_t AHandle) const {
    const TkwCurrentView v = CurrentView();
    TkwOwned<TkwDXFViewport> r = MakeEntity<TkwDXFViewport>();
    r->SetHandle(AHandle);
    r->SetPSpaceCenter(v.Center);
    r->SetPSpaceWidth(v.Width);
    r->SetPSpaceHeight(v.Height);
    // Paper and model space get the same centre and height, so the viewport shows the model at a
    // scale of one.
    r->SetMSpaceCenter(v.Center);
    r->SetMSpaceHeight(v.Height);
    r->SetViewDirection(v.Direction);
    r->SetViewTarget(v.Target);
    r->SetViewTwistAngle(float(v.Twist));
    r->SetFrontClipPlane(0);
    r->SetBackClipPlane(0);
    r->SetStatusField(1);
    r->SetThisID(1);
    return r;
}

TkwOwned<> TkwCADImage::CreateActiveVport(uint64_t AHandle) const {
    return MakeActiveVPort(AHandle);
}

TkwDrawSettings TkwCADImage::DrawSettings() const {
    TkwDrawSettings s;
    s.BackgroundColor = FBackgroundColor;
    s.DefaultColor = FDefaultColor;
    s.NullWidth = NullWidth;
    s.LineWeightScale = FLineWeightScale;
    s.BorderSize = FBorder.Size;
    s.DrawMode = FDrawMode;
    s.TTFMode = TTFMode;
    s.BorderType = FBorder.Type;
    s.Printing = Printing;
    s.IsShowLineWeight = FIsShowLineWeight;
    s.IsWithoutBorder = FBorder.Without;
    s.ShowImages = FShowImages;
    s.UseWinEllipse = FUseWinEllipse;
    s.DimensionsVisible = FDimensionsVisible;
    s.TextVisible = FTextVisible;
    s.UsePlotSetting = FUsePlotSetting;
    return s;
}

void TkwCADImage::SetDrawSettings(const TkwDrawSettings& Value) {
    SetBackgroundColor(Value.BackgroundColor);
    SetDefaultColor(Value.DefaultColor);
    NullWidth = Value.NullWidth;
    FLineWeightScale = Value.LineWeightScale;
    // Size and type go straight into the border without a refit; SetIsWithoutBorder further down
    // refits for them, so it has to stay after both.
    FBorder.Size = Value.BorderSize;
    SetDrawMode(TkwDXFDrawMode(Value.DrawMode));
    TTFMode = TkwTTFMode(Value.TTFMode);
    FBorder.Type = TkwBorderType(Value.BorderType);
    Printing = TkwPrintMode(Value.Printing);
    SetIsShowLineWeight(Value.IsShowLineWeight);
    SetIsWithoutBorder(Value.IsWithoutBorder);
    SetShowImages(Value.ShowImages);
    SetUseWinEllipse(Value.UseWinEllipse);
    SetDimensionsVisible(Value.DimensionsVisible);
    SetTextVisible(Value.TextVisible);
    FUsePlotSetting = Value.UsePlotSetting;
}

std::unique_ptr<TkwConverterOwner> TkwCADImage::CreateCopy() const {
    // A picture of this one's own format if it is a drawing, else a plain drawing picture.
    std::unique_ptr<platform::TGraphic> made = platform::TPicture::CreateGraphicLike(*this);
    // The cast is tried before ownership is released, so a graphic of another kind is still freed
    // by its pointer.
    std::unique_ptr<TkwCADImage> copy =
        dynamic_cast<TkwCADImage*>(made.get())
            ? std::unique_ptr<TkwCADImage>(static_cast<TkwCADImage*>(made.release()))
            : std::make_unique<TkwCADImage>();
    copy->Assign(this);
    return copy;
}

// Draws once with the caller's hooks in place of the pass's own and both iterator flags set, then
// puts everything back.
void TkwCADImage::ReplayDraw(const TkwReplayHooks& AHooks, const platform::TRect& ARect) {
    TkwDrawingPass& pass = *FPass;
    // Restores from a destructor, so an exception inside a hook does not leave the caller's hooks
    // in the pass.
    struct TRestore {
        TkwCADImage& Image;
        TkwDrawingPass& Pass;
        TkwReplayHooks Saved;
        bool Iterator, PassIterator;
        ~TRestore() {
            Pass.Exp = std::move(Saved.Exp);
            Pass.Pens.Hooks = std::move(Saved.Pen);
            static_cast<TkwRegionHooks&>(Pass) = std::move(Saved.Region);
            Pass.FIsIterator = PassIterator;
            Image.SetIsIterator(Iterator);
        }
    } restore{*this, pass, {pass.Exp, pass.Pens.Hooks, pass}, IsIterator(), pass.FIsIterator};
    pass.Exp = AHooks.Exp;
    pass.Pens.Hooks = AHooks.Pen;
    // Assigns only the base part of the pass that holds the region hooks; its other state stays.
    static_cast<TkwRegionHooks&>(pass) = AHooks.Region;
    pass.FIsIterator = true;
    SetIsIterator(true);
    // Goes to the pass directly instead of through Draw, because bands would be drawn by copies
    // with passes that lack these hooks.
    pass.DrawRectInt(ARect, -1);
}

// ----- the pick bitmap

TkwSelectionMatrix* TkwCADImage::SelectionMatrix() {
    // The pick bitmap is drawn only when it is first asked for; until then FDrawPick holds the
    // pending work.
    if (FDrawPick) {
        // Taken first: the frame it draws leaves the bitmap current.
        const std::function<void()> draw = std::move(FDrawPick);
        // A moved-from function is not guaranteed to be empty, so it is cleared before the call;
        // otherwise the pending work could run again.
        FDrawPick = nullptr;
        draw();
    }
    return FSelectionMatrix.get();
}

void TkwCADImage::SetMatrixMode(int32_t AMode) {
    // Values other than 1 and 2 turn picking off.
    FSelectionMode = AMode == 1 ? smEnabled : (AMode == 2 ? smMatrixOnly : smDisabled);
}

// ----- look

void TkwCADImage::SetAndSignal(auto& Field, auto Value) {
    // Setting the value a field already has must not signal, or it would cause a needless redraw.
    if (Field == Value) return;
    Field = Value;
    Changed();
}

void TkwCADImage::SetBackgroundColor(uint32_t Value) {
    if (Value == FBackgroundColor) return;
    FBackgroundColor = Value;
    // The contrasting grey depends on the background and must be renewed before Changed, so the
    // plain SetAndSignal does not suffice here.
    FChangeBackgroundColor = GreyColor(ContrastingGrey(Value));
    Changed();
}

void TkwCADImage::SetDefaultColor(uint32_t Value) {
    SetAndSignal(FDefaultColor, Value);
}
void TkwCADImage::SetPlotWindowAreaColor(uint32_t Value) {
    SetAndSignal(FPlotWindowAreaColor, Value);
}
void TkwCADImage::SetDrawMode(TkwDXFDrawMode Value) {
    SetAndSignal(FDrawMode, Value);
}
void TkwCADImage::SetIsShowLineWeight(bool Value) {
    SetAndSignal(FIsShowLineWeight, Value);
}
void TkwCADImage::SetStretch(bool Value) {
    SetAndSignal(FStretch, Value);
}
void TkwCADImage::SetUseWinEllipse(bool Value) {
    SetAndSignal(FUseWinEllipse, Value);
}
void TkwCADImage::SetShowImages(bool Value) {
    SetAndSignal(FShowImages, Value);
}

void TkwCADImage::SetDimensionsVisible(bool Value) {
    if (Value == FDimensionsVisible) return;
    FDimensionsVisible = Value;
    // What is shown decides the extents, so they are counted again; the refit at the end of that
    // also signals the change.
    RecomputeExtents();
}

void TkwCADImage::SetTextVisible(bool Value) {
    if (Value == FTextVisible) return;
    FTextVisible = Value;
    RecomputeExtents();
}

void TkwCADImage::SetIsWithoutBorder(bool Value) {
    // Refits even when the value is unchanged, which SetDrawSettings needs for a new border size
    // or type.
    FBorder.Without = Value;
    RefreshCurrentLayout();
}

// ----- progress

void TkwCADImage::Progress(platform::TGraphic* Sender, platform::TProgressStage Stage,
                           uint8_t PercentDone, bool RedrawNow, const platform::TRect& R,
                           const std::string& Msg) {
    // The throttle is asked only when messages are processed, so suppressed reports do not count
    // towards it.
    if (!FIsProcessMessages || !FThrottle.Pass(Stage)) return;
    TGraphic::Progress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TkwCADImage::ReadProgress(platform::TProgressStage Stage) {
    if (!OnProgress) return;
    const int64_t count = FDrawing->Count(), pos = FDrawing->Pos();
    // A drawing that does not know its count yet reports 0 percent.
    double percent = count > 0 ? std::nearbyint(static_cast<double>(pos) * 100 / count) : 0;
    Progress(this, Stage, static_cast<uint8_t>(std::clamp(percent, 0.0, 100.0)), false, {},
             FMessage);
    // Changed after the report, so the ending stage still goes out under the old message and the
    // new text serves the reports that follow.
    if (Stage == platform::psEnding) FMessage = "Loading entities...";
}

}  // namespace ravlin
