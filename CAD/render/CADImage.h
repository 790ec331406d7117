#pragma once
// The drawing image: a graphic that shows one drawing database. It knows which layout is shown,
// keeps the extents with their margin and the view transform, and loads, saves and shares the
// drawing. Every file format has its own descendant that only adds reading.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/Entity.h"
#include "CAD/render/BandedDrawing.h"
#include "CAD/render/ImageDrawing.h"
#include "CAD/render/ImageExtents.h"
#include "CAD/render/ImageTypes.h"
#include "CAD/render/ProgressThrottle.h"
#include "CAD/render/SelectionMatrix.h"
#include "CAD/render/SnapMatrix.h"
#include "platform/graphics/Graphic.h"

namespace platform {
class Bitmap;
class Metafile;
}  // namespace platform

namespace ravlin {

class TkwDXFEntity;
class TkwDXFVport;
class TkwModelPicture;
class TkwDrawingPass;

// The current view as the exporters store it: a viewport's and an "*ACTIVE" record's values.
struct TkwCurrentView {
    double Width = 1, Height = 1;  // paper-space size; model-space height is the same
    TFPoint Center;                // paper- and model-space centre alike
    TFPoint Target;
    TFPoint Direction{0, 0, 1};
    double Twist = 0;  // degrees
    double AspectRatio() const { return Height != 0 ? Width / Height : 1; }
};

class TkwCADImage : public platform::TGraphic, public TkwConverterOwner {
public:
    using TNotifyEvent = std::function<void(TkwCADImage* Sender)>;
    // Given a copy of a box; answers whether it filled in a box to use.
    using TGetBoxEvent = std::function<bool(TkwCADImage* Sender, TFRect& Box)>;
    using TGuid = std::array<uint8_t, 16>;

    // A new, empty drawing database.
    TkwCADImage();
    explicit TkwCADImage(std::shared_ptr<TkwImageDrawing> Drawing);
    ~TkwCADImage() override;

    // ----- the graphic
    void Draw(platform::Canvas& ACanvas, const platform::TRect& Rect) override;
    // Draws as Draw does, in bands on threads of their own (FrameBands; with 1, as many as pay);
    // false, with nothing drawn, when the frame is one pass's to draw.
    bool DrawInBands(platform::Canvas& ACanvas, const platform::TRect& ARect);
    std::vector<uint32_t> DrawPixels(int32_t AWidth, int32_t AHeight) override;
    void LoadFromStream(platform::TStream& Stream) override;
    void SaveToStream(platform::TStream& Stream) override;
    // Reads the file; its folder becomes the drawing's base folder. The process's current
    // directory is left alone.
    void LoadFromFile(const std::string& AFileName) override;
    // Another drawing image shares its drawing and copies its view; anything else as any graphic.
    void Assign(const platform::TGraphic* Source) override;
    // The same for the model, which knows images only as owners of a drawing.
    void ShareDrawing(const TkwConverterOwner& Source) override;

    // ----- own operations, in the order format images override them
    virtual double ScaleLineWeight(double Value) const;
    virtual void ApplyLineWeight(const TkwDXFEntity* Entity);
    // Answers whether the walk enters the entity's block.
    virtual int32_t DrawEntityByType(TkwDXFEntity* Entity);
    virtual void FinishEntityByType(TkwDXFEntity* Entity);
    virtual void DoProgressPercent(platform::TProgressStage Stage, int64_t Number,
                                   int64_t Denominator);
    // An upright picture stretched into its device rectangle.
    virtual void DrawImageEntity(TkwDXFEntity* Entity, const TkwModelPicture& Picture,
                                 const platform::TRect& Rect);
    virtual TFRect GetBoxByAxis(int32_t Kind) const;
    // A band's image answers as the image whose frame it draws.
    virtual bool IsNativeCADFormat() const { return FNativeBand; }
    // Whether a TrueType text is drawn as outlines rather than device text under the device
    // matrix, given the font height device text would take.
    virtual bool NeedTextAsCurves(const TkwDXFEntity* Entity, const TFMatrix& AMatrix,
                                  int32_t AFontHeight) const;
    virtual bool GetMillimetres();
    virtual int32_t GetPolyFillMode() const { return 1; }
    virtual double GetLineWeightFactor() const { return 1.0; }
    virtual TkwDXFViewDirection GetDefaultViewDirection() const { return vdSEIsometric; }
    // The clip of an insert: the insert itself when it is a clip insert, else the spatial
    // filter in its extension dictionary.
    virtual bool GetClipInsert(const TkwDXFEntity* AInsert, const TkwDXFEntity*& AClip) const;
    virtual void ApplySpatialFilter(const TkwDXFEntity* AEntity, const TkwDXFEntity* AFilter);
    void SetCurrentLayout(TkwDXFEntity* Value) override;
    virtual void SetDefaultPlotSettings(bool ALeft, bool ANeedSaveSize);
    virtual void ApplyExtents(const TFRect& ABox, bool AIsDefinedSpace);
    virtual void SetMillimetres(bool Value) { FMillimetres = Value ? 1 : 0; }
    // ANoRotation: both angles of a view record are zero; else the default 3-D view is shown.
    virtual void CheckViewRotation(double AAngle1, double AAngle2, bool& ANoRotation);
    virtual TFPoint CommonToInternalUnits(const TFPoint& P) const { return P; }
    // The colour of the entity inside the insert being drawn.
    virtual uint32_t GetEntityColor(const TkwDXFEntity* Entity) const;
    virtual TFPoint InternalToCommonUnits(const TFPoint& P) const { return P; }
    virtual TkwMeasurement Measurement() const;
    virtual void SetDefaultViewModePlotSettings();
    virtual void StopLoading();

    // ----- the load running on this thread
    // True on the thread that runs this image's load, while it runs.
    bool IsLoading() const;
    // The image the calling thread is loading, null when none; the viewer's stop command
    // reaches the load through it.
    static const TkwCADImage* LoadingImage();

    // ----- the drawing pass: its primitive output, pens and export hooks
    // The part of the drawing in a box (drawing coordinates) drawn into a device rectangle.
    void DrawRect(platform::Canvas& ACanvas, const TFRect& SourceRect,
                  const platform::TRect& DestRect);
    TkwDrawingPass& Pass() const { return *FPass; }
    // Where the pass stands: matrices, the innermost insert, the inherited colour and pattern.
    TkwCADIterate& DrawParams() { return FDraw; }
    uint32_t GetDefaultDrawColor() const;
    uint32_t GetBackgroundDrawColor() const;

    // ----- export
    // A new metafile of the drawing, sized in hundredths of a millimetre and kept within what a
    // screen of the configured resolution can address, ratio kept.
    std::unique_ptr<platform::Metafile> ExportToMetafile(int32_t AWidth, int32_t AHeight);
    // The drawing stretched over the whole bitmap, or into the metafile.
    void AssignTo(platform::Bitmap& Dest);
    void AssignTo(platform::Metafile& Dest);
    // Heard once, after the drawing of the next ExportToMetafile.
    std::function<void(platform::Canvas& Sender, const platform::TRect& Rect)> OnMetafileExport;
    // The plot settings show: a paper layout, or the model when it shows them too.
    bool IsCurLayoutShowPlot() const;

    // ----- drawing and layouts
    TkwDXFConverter* Converter() const override { return FDrawing->Converter(); }
    TkwImageDrawing& Drawing() const { return *FDrawing; }
    TkwDXFEntity* CurrentLayout() const override { return FCurrentLayout; }
    int32_t LayoutsCount() const { return FDrawing->LayoutsCount(); }
    TkwDXFEntity* GetLayout(int32_t Index) const { return FDrawing->GetLayout(Index); }
    // Recomputes the drawing's extents and shows the current layout again (the model when none).
    void GetExtents();
    void RefreshCurrentLayout();
    const std::string& FileName() const { return FFileName; }

    // ----- extents and size
    const TFRect& Extents() const override { return FExtents; }
    const TFRect& PureExtents() const { return FRanges.Pure; }
    const TFPoint& Center() const { return FCenter; }
    double XMin() const { return FRanges.XMin; }
    double XMax() const { return FRanges.XMax; }
    double YMin() const { return FRanges.YMin; }
    double YMax() const { return FRanges.YMax; }
    double ZMin() const { return FRanges.ZMin; }
    double ZMax() const { return FRanges.ZMax; }
    double Zoom() const { return FZoom; }
    double AbsWidth() const;
    double AbsHeight() const;
    const TFRect& DrawingBox() const { return FDrawingBox; }
    void SetDrawingBox(const TFRect& Value);
    // With plot settings shown, the paper of the current layout; else the extents.
    TFRect GetDrawingExtents() const;

    // ----- the view transform
    const TFMatrix& DrawMatrix() const { return FDraw.DrawMatrix; }
    // The matrix of the iteration in progress; the draw matrix when none is.
    const TFMatrix& IterateMatrix() const { return FDraw.Matrix; }
    bool DrawMatrixHasDistortion() const { return FDraw.Additional != 0; }
    void SetDrawMatrix(const TFMatrix& AMatrix);
    void ScaleDrawMatrix(double ASx, double ASy, double ASz);
    void TranslateDrawMatrix(double ADx, double ADy, double ADz);
    // Fits the drawing extents to a device rectangle, the offset point on its centre.
    void FitToRect(double Left, double Top, double Right, double Bottom);
    // The device point of a drawing point, clamped to the integer range.
    TPoint GetPoint(const TFPoint& P) const {
        if (!FUsePrecision || FPrecision == 0) return FPointToPointClamped(P, FDraw.Matrix);
        return GetPrecisePoint(P);
    }
    // What GetPoint maps through: the drawing matrix, divided by the precision when it is used.
    TFMatrix DeviceMatrix() const;
    TFPoint GetScale() const;
    const TFPoint& Offset() const { return FOffset; }
    void SetOffset(const TFPoint& Value) { FOffset = Value; }
    void SetPrecision(double Value, bool Use) { FPrecision = Value, FUsePrecision = Use; }

    // ----- rotations
    void Rotate(TkwAxes Axis, double Angle);
    void RotToView(TkwDXFViewDirection A3DView);
    void ApplyViewTwist();
    bool IsDrawingRotated() const;
    bool BadRotation() const { return FBadRotation; }
    // True while the image turns to a standard view.
    bool RotatingToView() const { return FRotToView; }
    // How deep rotations are nested right now; 0 outside any.
    int32_t RotCount() const { return FRotCount; }
    double ZRotate() const { return FZRotate; }

    // ----- clipping box, relative to the extents' top-left corner
    const TFRect* ClippingRect() const override { return FClippingRect.get(); }
    void SetClippingRect(const TFRect* Value) override;
    TkwClipping Clipping() const;
    void SetClipping(const TkwClipping& Value);
    // Sets the clipping box from a box in drawing coordinates.
    void SetClippingRectExt(const TFRect& AValue);
    // The rectangle the whole drawing is fitted to for a target rectangle.
    TRect ClippedDrawRect(const TRect& Target) const;

    // ----- coordinates
    // The drawing point under fractions of the drawing's box on the device (X from the left,
    // Y from the bottom).
    TFPoint GetCADCoords(double AXScaled, double AYScaled) const;
    TFPoint GetCADCoords(double AXScaled, double AYScaled, TFPoint& CoordsInUCS) const;
    // A drawing point in the user coordinate system of the current layout.
    TFPoint PointToUCS(const TFPoint& APoint) const;
    const TPoint& VisibleArea() const { return FVisibleArea; }
    void SetVisibleArea(const TPoint& Value) { FVisibleArea = Value; }
    TkwCurrentView CurrentView() const;
    // The current view as the "*ACTIVE" VPORT record, for the exporters.
    TkwOwned<TkwDXFVport> MakeActiveVPort(uint64_t AHandle) const;

    // ----- what the writers use (TkwConverterOwner)
    TkwDrawSettings DrawSettings() const override;
    void SetDrawSettings(const TkwDrawSettings& Value) override;
    // An image of the same registered kind (else of this class) that shares the drawing.
    std::unique_ptr<TkwConverterOwner> CreateCopy() const override;
    // A viewport of the current view: its centre and size on paper and in the model, view
    // direction, target and twist.
    TkwOwned<> CreateActiveViewport(uint64_t AHandle) const override;
    TkwOwned<> CreateActiveVport(uint64_t AHandle) const override;
    // The pass in iteration mode with the hooks set, put back afterwards whatever happens.
    void ReplayDraw(const TkwReplayHooks& AHooks, const platform::TRect& ARect) override;

    // ----- the pick bitmap, attached by a viewer
    // The pick bitmap for the view as it now stands: every reader asks here, so that one a
    // viewer left out of date is drawn before anything reads it.
    TkwSelectionMatrix* SelectionMatrix();
    bool HasSelectionMatrix() const { return FSelectionMatrix != nullptr; }
    void SetSelectionMatrix(std::unique_ptr<TkwSelectionMatrix> Value) {
        FSelectionMatrix = std::move(Value);
    }
    TkwSelectionMode SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(TkwSelectionMode Value) { FSelectionMode = Value; }
    // 0 no picking, 1 picking with the drawing, 2 picking only.
    void SetMatrixMode(int32_t AMode);
    // Whether a frame would draw the pick bitmap: there is one and picking is on.
    bool Picks() const { return FSelectionMatrix && FSelectionMode != smDisabled; }
    // A viewer that drew a frame without the pick bitmap leaves it out of date until ADraw,
    // called by the first reader, has drawn it for the view as it then stands.
    void SetPickOutOfDate(std::function<void()> ADraw) { FDrawPick = std::move(ADraw); }
    bool PickOutOfDate() const { return bool(FDrawPick); }

    // ----- the object snap grid, filled while the image draws
    TkwSnapMatrix& SnapMatrix() const { return *FSnapMatrix; }
    TObjectSnapState ObjectSnapMask() const { return FObjectSnapMask; }
    // Empties the grid, sizes it to the visible area and, once a pass has drawn, walks the
    // current layout again to fill it, drawing nothing.
    void SetObjectSnapMask(TObjectSnapState AValue);
    // The mask alone, the grid kept: for modes the grid does not depend on.
    void StoreObjectSnapMask(TObjectSnapState AValue) { FObjectSnapMask = AValue; }
    // No mode wanted, or osDisabled among them.
    bool SnapDisabled() const {
        return FObjectSnapMask.Empty() || FObjectSnapMask.Contains(osDisabled);
    }
    // The record of the pixel, null for none.
    TSnapData* GetSnapData(const TPoint& P) const { return FSnapMatrix->GetCell(P.X, P.Y); }
    // A point of the entity being drawn, kept at its pixel when the mode is wanted.
    void AddSnapPoint(const TFPoint& APoint, const TPoint& ADevicePoint, TObjectSnapMode AMode);
    void AddSnapPointAt(const TFPoint& APoint, TObjectSnapMode AMode) {
        AddSnapPoint(APoint, GetPoint(APoint), AMode);
    }
    // The entity whose points are being collected.
    TkwDXFEntity* SnapEntity() const { return FSnapEntity; }
    void SetSnapEntity(TkwDXFEntity* AValue) { FSnapEntity = AValue; }
    const TFPoint& SnapLastPoint() const { return FSnapLastPoint; }
    void SetSnapLastPoint(const TFPoint& AValue) { FSnapLastPoint = AValue; }
    // True while the layout is walked only for the snap grid.
    bool SnapOnlyIterate() const { return FSnapOnlyIterate; }

    // The view rotation of the current layout.
    TFMatrix LayoutRotation() const;
    // Turns every raster image's picture by quarter turns so that it can be drawn unrotated.
    void RotateImages();

    // ----- look
    uint32_t BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(uint32_t Value);
    uint32_t ChangeBackgroundColor() const { return FChangeBackgroundColor; }
    uint32_t DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(uint32_t Value);
    uint32_t PlotWindowAreaColor() const { return FPlotWindowAreaColor; }
    void SetPlotWindowAreaColor(uint32_t Value);
    TkwDXFDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TkwDXFDrawMode Value);
    bool IsShowLineWeight() const { return FIsShowLineWeight; }
    void SetIsShowLineWeight(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool UseWinEllipse() const { return FUseWinEllipse; }
    void SetUseWinEllipse(bool Value);
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool Value);
    bool DimensionsVisible() const { return FDimensionsVisible; }
    void SetDimensionsVisible(bool Value);
    bool TextVisible() const { return FTextVisible; }
    void SetTextVisible(bool Value);
    bool IsWithoutBorder() const { return FBorder.Without; }
    void SetIsWithoutBorder(bool Value);
    TkwBorderType BorderType() const { return FBorder.Type; }
    void SetBorderType(TkwBorderType Value) { FBorder.Type = Value; }
    double BorderSize() const { return FBorder.Size; }
    void SetBorderSize(double Value) { FBorder.Size = Value; }
    bool ResizeDisproportionateDrawing() const { return FResizeDisproportionate; }
    void SetResizeDisproportionateDrawing(bool Value) { FResizeDisproportionate = Value; }
    bool UsePlotSetting() const { return FUsePlotSetting; }
    void SetUsePlotSetting(bool Value) { FUsePlotSetting = Value; }
    bool CustomDraw() const { return FCustomDraw; }
    void SetCustomDraw(bool Value) { FCustomDraw = Value; }
    bool IsIterator() const { return FIsIterator; }
    void SetIsIterator(bool Value) { FIsIterator = Value; }
    bool IsProcessMessages() const { return FIsProcessMessages; }
    void SetIsProcessMessages(bool Value) { FIsProcessMessages = Value; }
    double LineWeightScale() const { return FLineWeightScale; }
    void SetLineWeightScale(double Value) { FLineWeightScale = Value; }
    // Lines "colour=width in millimetres".
    std::vector<std::string>& ColorToLineWeight() { return FColorToLineWeight; }
    const std::string& FileInfo() const override { return FFileInfo; }
    void SetFileInfo(std::string Value) { FFileInfo = std::move(Value); }
    const TGuid& Guid() const { return FGuid; }
    // Where the throttle of progress reports takes its time from.
    void SetTickSource(TkwProgressThrottle::TTickSource Ticks) {
        FThrottle.SetTickSource(std::move(Ticks));
    }

    // ----- plot view switches (read by the plot sheet output)
    bool ShowPlotSetting = false, ShowPlotMargins = false, ShowPlotFrame = false,
         ShowPlotForModel = false;
    bool IsShowBackground = true;
    // How many bands Draw draws a frame on an image canvas in, each on a thread of its own: 1 for
    // one pass, 0 for as many as the frame's rows and the machine's cores pay for. Frames that
    // pick, snap, export or show what cannot be drawn beside other bands are drawn in one pass.
    int32_t FrameBands = 1;
    bool IsPlotting = false, IsDraw3DAxes = false;
    TkwPrintMode Printing = pntNone;
    TkwCachingRasterMode CachingRasterMode = crmCache;
    TkwTTFMode TTFMode = ttfAuto;
    // Glyph outlines on the canvas are smoothed: for pictures people look at (thumbnails, the
    // quick view, the viewer); the pick bitmap is never smoothed.
    bool SmoothText = false;
    double NullWidth = 0;

    TNotifyEvent OnBeforeRotate, OnAfterRotate, OnLayoutBeforeChange, OnLayoutChange,
        OnMatrixChanged;
    TGetBoxEvent OnGetBox;

protected:
    bool GetEmpty() const override { return false; }
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void Progress(platform::TGraphic* Sender, platform::TProgressStage Stage, uint8_t PercentDone,
                  bool RedrawNow, const platform::TRect& R, const std::string& Msg) override;
    virtual void BeginRotate();
    virtual void EndRotate();
    virtual void DoMatrixChanged();
    // Whether a frame of this image may be drawn in bands: the image draws nothing of its own
    // beside the drawing pass.
    virtual bool MayDrawInBands() const { return true; }

    // Makes an image the calling thread's loading image for the span of one read, whatever way
    // it ends; per thread, so that loads on two threads each see only their own image.
    class TkwLoadingMark {
    public:
        explicit TkwLoadingMark(const TkwCADImage* AImage);
        ~TkwLoadingMark();
        TkwLoadingMark(const TkwLoadingMark&) = delete;
        TkwLoadingMark& operator=(const TkwLoadingMark&) = delete;

    private:
        const TkwCADImage* FPrevious;
    };

private:
    struct TBandCopy {};
    // An image for one band of this image's frame: the same drawing, view and look, a pass of its
    // own, and nothing hooked to the drawing or heard by anyone.
    TkwCADImage(const TkwCADImage& ASource, TBandCopy);
    bool BandsMayDraw(const platform::Canvas& ACanvas) const;
    // How far past a flat line's or a circle's box its pen may set pixels, at most, when no
    // weight exceeds that given; -1 when that is not known.
    int32_t BandPenReach(double AMaxLineWeight, double AMmPerPixel);
    // GetPoint with the precision in use.
    TPoint GetPrecisePoint(const TFPoint& P) const;
    TFRect LayoutViewBox() const;
    void RecomputeZoom();
    void RecomputeExtents();
    void ReadProgress(platform::TProgressStage Stage);
    void UnhookRead();
    void SetAndSignal(auto& Field, auto Value);

    std::shared_ptr<TkwImageDrawing> FDrawing;
    TkwDXFEntity* FCurrentLayout = nullptr;
    uint32_t FBackgroundColor = 0xFFFFFF;
    uint32_t FChangeBackgroundColor;
    uint32_t FDefaultColor = 0;
    uint32_t FPlotWindowAreaColor = 0xE1E1E1;
    TkwDXFDrawMode FDrawMode = dmNormal;
    TkwBorder FBorder;
    TkwImageRanges FRanges;
    TFRect FExtents;
    TFPoint FCenter, FOffset;
    double FZoom = 0;
    TFRect FDrawingBox;
    std::unique_ptr<TFRect> FClippingRect;
    TkwCADIterate FDraw;  // the drawing pass's state; inserts multiply into its Matrix
    TRect FFitRect;       // the device rectangle last fitted to
    TPoint FVisibleArea;
    int32_t FMillimetres = -1;
    double FLineWeightScale = 1.0;
    std::vector<std::string> FColorToLineWeight;
    int32_t FRotCount = 0;
    double FZRotate = 0;
    bool FBadRotation = false;
    bool FRotToView = false;
    double FPrecision = -1;
    bool FUsePrecision = false;
    bool FStretch = true, FIsShowLineWeight = true, FShowImages = true, FUseWinEllipse = false;
    bool FDimensionsVisible = true, FTextVisible = true;
    bool FResizeDisproportionate = false, FUsePlotSetting = false;
    bool FCustomDraw = true, FIsIterator = false, FIsProcessMessages = true;
    bool FHookedRead = true;  // the drawing reports its reads to this image
    bool FNativeBand = false;
    std::string FFileName, FFileInfo, FMessage;
    TGuid FGuid;
    TkwProgressThrottle FThrottle;
    std::unique_ptr<TkwDrawingPass> FPass;
    // What the frames drawn in bands cost, each band's thread's time, for sharing the next
    // frame's rows.
    TBandCosts FBandCosts;
    std::unique_ptr<TkwSelectionMatrix> FSelectionMatrix;
    TkwSelectionMode FSelectionMode = smDisabled;
    // Draws the pick bitmap a viewer left out of date; empty while it is current.
    std::function<void()> FDrawPick;
    std::unique_ptr<TkwSnapMatrix> FSnapMatrix = std::make_unique<TkwSnapMatrix>();
    TObjectSnapState FObjectSnapMask;
    TkwDXFEntity* FSnapEntity = nullptr;
    TFPoint FSnapLastPoint;
    bool FSnapOnlyIterate = false;
    // A pass has set up the drawing's iteration, so the snap grid can be filled again.
    bool FSnapIterationReady = false;
    // The pass keeps the snap state of its walks.
    friend class TkwDrawingPass;
};

}  // namespace ravlin
