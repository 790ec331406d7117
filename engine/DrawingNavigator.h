#pragma once
// The viewer control: a widget that holds one picture (a drawing image above all), draws it
// through a back buffer and keeps its placement as a rectangle in client pixels, the picture
// rectangle. Zoom, fit, pan, scroll, rotation and going back to a previous view all end in a
// new picture rectangle; for a drawing image they act on its draw matrix and the rectangle
// follows from it. Components attach as clients and hear the navigator's messages before its
// own events fire.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/render/ImageTypes.h"
#include "engine/NavigatorMessages.h"
#include "platform/core/Set.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"

class QMenu;
class QScrollBar;

namespace ravlin {

class TkwCADImage;
class TkwControlTool;
class TkwDXFConverter;
class TkwNaviOrbit3D;
class TkwRectangle;
class TkwSysMenuIcons;
class TkwView;
class TSnapControl;

enum TkwDrawingNavigatorStates : uint8_t {
    dnsLoading,
    dnsZooming,
    dnsMoving,
    dnsDrawing,
    dnsSclollChanging,
    dnsSetView,
    dnsWheel,
    dnsAfterRotate,
    dnsPictureChanging
};
using TkwDrawingNavigatorState = platform::Set<TkwDrawingNavigatorStates>;

// Screen cursors of the navigator: the default arrow, the flat hand of panning, the cross.
inline constexpr int32_t crDefaultArrow = 0;
inline constexpr int32_t crHandFlat = 5;
inline constexpr int32_t crNavigatorCross = 6;

// The right and middle buttons pan every navigator.
inline bool PanByMouseButtons = true;

class TkwDrawingNavigator;

// The navigator's picture: reports the navigator as its owner.
class TkwPicture : public platform::TPicture {
public:
    explicit TkwPicture(TkwDrawingNavigator* AOwner) : FOwner(AOwner) {}
    TkwDrawingNavigator* Owner() const { return FOwner; }

private:
    TkwDrawingNavigator* FOwner;
};

class TkwCustomControl : public QWidget {
public:
    using QWidget::QWidget;
};

class TkwDrawingNavigator : public TkwCustomControl {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TkwDrawingNavigator* Sender)>;
    // May change the six coordinates of the extents box; answers whether it did.
    using TGetImageExtents =
        std::function<bool(TkwDrawingNavigator* Sender, double& ALeft, double& ATop, double& AZ1,
                           double& ARight, double& ABottom, double& AZ2)>;
    using TMouseEvent = std::function<void(TkwDrawingNavigator* Sender, TMouseButton Button,
                                           TShiftState Shift, int32_t X, int32_t Y)>;
    using TMouseMoveEvent =
        std::function<void(TkwDrawingNavigator* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
    // Answers whether it handled the wheel.
    using TMouseWheelUpDownEvent =
        std::function<bool(TkwDrawingNavigator* Sender, TShiftState Shift, const TPoint& MousePos)>;
    // May handle a context menu request at a client point ((-1, -1) from the keyboard).
    using TContextPopupEvent =
        std::function<bool(TkwDrawingNavigator* Sender, const TPoint& MousePos)>;

    // The largest picture-rectangle side for drawings and metafiles, and for everything else.
    static constexpr int32_t MaxDimVector = 551550975;
    static constexpr int32_t MaxDimRaster = 32767;

    explicit TkwDrawingNavigator(QWidget* AParent = nullptr);
    ~TkwDrawingNavigator() override;

    // ----- the picture
    TkwPicture& Picture() { return *FPicture; }
    platform::TGraphic* Graphic() const { return FPicture->Graphic(); }
    // The CAD image shown, null when the picture is none.
    TkwCADImage* CADImage() const;
    // Shows a copy of the graphic (null empties the picture).
    void SetPicture(const platform::TGraphic* Value);
    // Loads any registered picture format by the file's extension. An unknown extension or a
    // failed read raises after the update bracket is closed.
    virtual void LoadFromFile(const std::string& AFileName);
    // Walks the converter's current layout with the navigator's iteration callbacks.
    virtual void LoadFromConverter(TkwDXFConverter* AConverter, TkwCADImage* ACADImage);
    virtual void Clear();
    virtual bool Empty() const;
    bool LoadedFromConverter() const { return FLoadedFromConverter; }

    // ----- placement, in client pixels
    const TF2DRect& PictureRect2D() const { return FPictureRect2D; }
    void SetPictureRect2D(const TF2DRect& Value);
    TRect PictureRect() const;
    TF2DPoint PictureRectCenter2D() const;
    TPoint PictureRectCenter() const;
    double PictureRectWidth() const { return FPictureRect2D.Right - FPictureRect2D.Left; }
    double PictureRectHeight() const { return FPictureRect2D.Bottom - FPictureRect2D.Top; }
    int32_t PictureWidth() const { return FPicture->Width(); }
    int32_t PictureHeight() const { return FPicture->Height(); }
    // 1 when the drawing shows at its real size on the screen.
    double Scale() const;
    void SetScale(double Value);
    bool ZoomInEnable() const { return GetZoomInEnable(); }
    bool ZoomOutEnable() const { return GetZoomOutEnable(); }
    double ZoomInChange() const { return FZoomInChange; }
    void SetZoomInChange(double Value) { FZoomInChange = float(Value); }
    double ZoomOutChange() const { return FZoomOutChange; }
    void SetZoomOutChange(double Value) { FZoomOutChange = float(Value); }
    int32_t MaxDim() const { return FMaxDim; }
    // The middle of the client rectangle.
    TPoint Center() const;
    // The client rectangle less the visible scroll bars.
    TRect ViewRect() const;
    // The rectangle a layout box takes when fitted into a client of W x H pixels.
    TF2DRect FitRect(int32_t W, int32_t H) const;

    // Zooms by AFactor (or to it, when absolute) about a client point; false when nothing
    // changed.
    virtual bool AlterScale(double AFactor, bool AIsAbsolute, const TPoint& APosition);
    virtual void FitToSize();
    // Shows a box of the drawing (drawing units) as large as the client allows.
    bool ShowRect(const TFRect& ARect);
    // Shows the client-pixel rectangle R over the whole client; Base is the picture rectangle
    // it is taken from.
    bool ZoomToClientRect(TRect R, const TF2DRect& Base);
    virtual bool CallPreviousView();
    virtual bool MovePictureRect(int32_t ADx, int32_t ADy);
    virtual bool MovePictureRect2D(double ADx, double ADy);
    virtual bool Rotate(TkwAxes Axis, double Angle);
    virtual void RotToView(TkwDXFViewDirection A3DView);
    // Pushes a rectangle (the picture rectangle by default) on the current layout's view stack.
    void PushView(const TRect& R);
    virtual void PushCurrentView();
    virtual void ApplyVPortView();
    // The view stack of the current layout; null without a drawing image.
    TkwView* CurrentView() const;

    // ----- coordinates
    TFPoint GetDrawingCoords(int32_t X, int32_t Y);
    TFPoint GetDrawingInternalCoords(int32_t X, int32_t Y);
    TFPoint GetDrawingUCSCoords(int32_t X, int32_t Y);
    TFPoint GetDrawingInternalCoordsWithoutSnap(int32_t X, int32_t Y);
    // The drawing point under a client position, unsnapped; APointInUCS gets it in the user
    // coordinate system.
    virtual TFPoint GetRealPoint(double X, double Y, TFPoint& APointInUCS);
    TFPoint GetRealPoint(double X, double Y);
    // The client pixel of a drawing point of a bound drawing image; (0, 0) otherwise.
    TPoint DrawingPointToClient(const TFPoint& APoint) const;
    const TFRect& Extents() const { return FExtents; }

    // ----- what is visible, as a graphic of its own; the navigator keeps it
    platform::TGraphic* ActualGraphic();
    bool ViewRectMode() const { return FViewRectMode; }
    void SetViewRectMode(bool Value) { FViewRectMode = Value; }

    // ----- updates and painting
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return FUpdateCount; }
    void Invalidate();
    // Marks the picture changed and paints at once.
    void Repaint();
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value);
    // A copy of the back buffer (double buffering switched on for the moment).
    std::unique_ptr<platform::Bitmap> GetBufferBitmap();
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t Value);
    // The surface being painted, during a paint (the paint notification and OnPaint); else null.
    platform::Canvas* Canvas() const { return FPaintCanvas; }
    TkwDrawingNavigatorState State() const { return FState; }

    // ----- clients
    int32_t AddClient(TkwNavigatorClient* AClient);
    void RemoveClient(TkwNavigatorClient* AClient);
    // Hands the message to the clients in order; see NavigatorMessages.h.
    void Broadcast(TkwNavigatorMessage& Message);

    // ----- scroll bars
    QScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
    QScrollBar* VertScrollBar() const { return FVertScrollBar; }
    bool HorzScrollBarVisibility() const { return FHorzScrollBarVisibility; }
    void SetHorzScrollBarVisibility(bool Value);
    bool VertScrollBarVisibility() const { return FVertScrollBarVisibility; }
    void SetVertScrollBarVisibility(bool Value);
    // The small and large steps of the bars, as the scroll events use them.
    int32_t HorzSmallChange() const { return FHorzSmallChange; }
    int32_t HorzLargeChange() const { return FHorzLargeChange; }
    int32_t VertSmallChange() const { return FVertSmallChange; }
    int32_t VertLargeChange() const { return FVertLargeChange; }

    // ----- tools
    TkwControlTool& Tool() const { return *FTool; }
    TSnapControl& SnapControl() const { return *FSnapControl; }
    TkwRectangle& ClipRectangle() const { return *FRectangle; }
    // The 3D orbit laid over the navigator, hidden until a host shows it; null once removed.
    TkwNaviOrbit3D* Orbit3D() const;
    bool OrbitAutoTarget() const;
    void SetOrbitAutoTarget(bool Value);
    // Marks the picture changed, so that the next paint draws it in full.
    void MarkPictureChanged() { FPictureChanged = true; }
    // The screen's millimetres per pixel across.
    double MillimetresPerPixel() const;

    // ----- properties
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool CenterAlignment() const { return FCenterAlignment; }
    void SetCenterAlignment(bool Value);
    bool AutoFocus() const { return FAutoFocus; }
    void SetAutoFocus(bool Value) { FAutoFocus = Value; }
    bool MouseDragging() const { return FMouseDragging; }
    void SetMouseDragging(bool Value) { FMouseDragging = Value; }
    bool MouseScaling() const { return FMouseScaling; }
    void SetMouseScaling(bool Value) { FMouseScaling = Value; }
    bool RectZooming() const { return FRectZooming; }
    void SetRectZooming(bool Value) { FRectZooming = Value; }
    bool ImageDragMode() const { return FImageDragMode; }
    // The left button pans (cursor 5) instead of drawing a zoom rectangle.
    void SetImageDragMode(bool Value);
    // The menu a right click opens (not owned); shown by the navigator itself while
    // PopupMenuAutoPopup is on.
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }
    bool PopupMenuAutoPopup() const { return FPopupMenuAutoPopup; }
    void SetPopupMenuAutoPopup(bool Value) { FPopupMenuAutoPopup = Value; }
    // The zoom rectangle being drawn, and whether one is.
    bool RectZoomingProcess() const { return FRectZoomingProcess; }
    const TRect& ZoomingRect() const { return FZoomingRect; }
    bool MoveByMouse() const { return FMoveByMouse; }
    // Called in order after a middle-button double click has fitted the picture.
    void AddOnFitToSize(TNotifyEvent AEvent) { FOnFitToSize.push_back(std::move(AEvent)); }
    bool SysMenuIconsVisible() const { return FSysMenuIcons != nullptr; }
    void SetSysMenuIconsVisible(bool Value);
    TkwSysMenuIcons* SysMenuIcons() const { return FSysMenuIcons.get(); }
    bool ScalingOnMouseWheel() const { return FScalingOnMouseWheel; }
    void SetScalingOnMouseWheel(bool Value) { FScalingOnMouseWheel = Value; }
    bool DrawOnEveryMouseWheel() const { return FDrawOnEveryMouseWheel; }
    // Changed only outside an update bracket.
    void SetDrawOnEveryMouseWheel(bool Value);
    bool BlockFocusUpdate() const { return FBlockFocusUpdate; }
    void SetBlockFocusUpdate(bool Value) { FBlockFocusUpdate = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    int32_t Cursor() const { return FCursor; }
    void SetCursor(int32_t Value);
    bool AppActive() const { return FAppActive; }
    double LinearDimensionsScale() const { return FLinearDimensionsScaleFactor; }
    // Values of 0 or less are ignored.
    void SetLinearDimensionsScale(double Value);
    TkwDistanceUnits LinearDimensionsMode() const { return FLinearDimensionsMode; }
    void SetLinearDimensionsMode(TkwDistanceUnits Value) { FLinearDimensionsMode = Value; }
    bool IsCanBeEdited() const { return true; }
    bool IsCanShowCoords() const { return true; }
    bool IsCanShowSizes() const { return true; }
    bool IsUseGraphic() const { return true; }
    bool HasTriangledMesh() const { return false; }
    std::string SizesAsString() const { return {}; }

    // ----- events
    TNotifyEvent OnChangeScale, OnPictureMove, OnPictureChange, OnPaint, OnGetActualGraphic,
        OnGetSysMenuIcons;
    TGetImageExtents OnGetImageExtents;
    platform::TGraphic::TProgressEvent OnProgress;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
    TContextPopupEvent OnContextPopup;

protected:
    // Rotation of the drawing image, heard from the image.
    virtual void BeforeImageRotate(TkwCADImage* Sender);
    virtual void AfterImageRotate(TkwCADImage* Sender);
    virtual void GetPointCoords(int32_t X, int32_t Y, TFPoint& AInternal, TFPoint& AUCS);
    virtual void BroadcastPaint(platform::Canvas& ACanvas);
    virtual void ControlCursorChanged();
    virtual void PictureChange();
    virtual TFRect GetLayoutBox() const;
    virtual bool GetZoomInEnable() const;
    virtual bool GetZoomOutEnable() const;
    virtual bool IsBufferValid() const;
    virtual void DoChangeScale();
    virtual void DoPictureMove();
    virtual void DoGetActualGraphic();
    virtual void DoProgress(platform::TGraphic* Sender, platform::TProgressStage Stage,
                            uint8_t PercentDone, bool RedrawNow, const platform::TRect& R,
                            const std::string& Msg);
    virtual int32_t ConverterIterateProc(TkwDXFEntity*) { return 0; }
    virtual int32_t ConverterFinishProc(TkwDXFEntity*) { return 0; }

    // The navigator's own reaction to its input, after the clients and the events heard it.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos);
    // Presses, moves and releases on the orbit that are not its own drag.
    void OrbitMouseDown(QMouseEvent* Event);
    void OrbitMouseMove(QMouseEvent* Event);
    void OrbitMouseUp(QMouseEvent* Event);

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    friend class TkwNavigatorPainter;

    // Scoped update bracket.
    struct TUpdate {
        TkwDrawingNavigator& Nav;
        explicit TUpdate(TkwDrawingNavigator& N) : Nav(N) { Nav.BeginUpdate(); }
        ~TUpdate() { Nav.EndUpdate(); }
    };
    // Scoped state flag; a flag already set is left set.
    struct TStateFlag {
        TkwDrawingNavigator& Nav;
        TkwDrawingNavigatorStates Flag;
        bool Owned;
        TStateFlag(TkwDrawingNavigator& N, TkwDrawingNavigatorStates F);
        ~TStateFlag();
    };

    // Extents and placement.
    TFRect GetExtents() const;
    // The layout box seen through the view rotation, as the fit measures it.
    TFRect RotatedLayoutBox() const;
    void UpdateWidthInPixels();
    void UpdateMaxDim();
    TF2DRect AdjustPictureRect(TF2DRect R) const;
    // Sets the picture rectangle; answers whether it changed.
    bool PlacePictureRect(const TF2DRect& Value);
    bool StoreToolRect();
    void CorrectPictureRectByExtents(const TFRect& ANew);
    bool ShowViewRect(const TRect& V);
    bool ShowBoxThroughFit(const TFRect& ABox);

    // Picture changes.
    void NewCADImage(TkwCADImage& AImage);
    void LayoutSwitched(TkwCADImage& AImage);

    // Painting (NavigatorPainting.cpp).
    void Paint(QPaintEvent* Event);
    void FullDraw(platform::Canvas& ACanvas);
    // A whole frame into the back buffer.
    void DrawBuffer();
    // The pick bitmap for the view as it stands: a whole frame with picking drawn into a
    // scratch bitmap of the back buffer's size, so it is the one the frame would have drawn.
    void DrawPickBitmap();
    bool EnsureBuffer();
    void DropBuffer();
    // Whether a move by whole pixels can shift the back buffer instead of drawing it again.
    bool CanShiftBuffer() const;
    // The back buffer moved by the pending shift, and only the strips it uncovers drawn.
    void DrawShiftedBuffer();
    void PaintSizeGrip(QPainter& APainter);
    void UpdateScrollBars();
    void ScrollBarAction(QScrollBar* ABar, int AAction);
    void ApplicationStateChanged(bool AActive);
    void ScreenChanged();

    // Input (NavigatorInput.cpp).
    void StartPanning(const TPoint& P);
    void EndPanning();
    bool WheelZoom(TShiftState Shift, const TPoint& MousePos, bool ADown);
    bool HandleKey(int AKey, Qt::KeyboardModifiers AModifiers);
    void ShowContextMenu(const TPoint& P);
    void PaintZoomingRect(QPainter& APainter);
    // Forwarded to the clients first.
    void SendMouse(TkwNavigatorMessageId AMsg, QMouseEvent* Event);
    void SendKey(TkwNavigatorMessageId AMsg, QKeyEvent* Event);
    // The clients hear a press or release, then the event fires.
    void SendButton(TkwNavigatorMessageId AMsg, const TMouseEvent& AEvent, QMouseEvent* Event);
    bool Notify(TkwNavigatorMessageId AMsg, platform::TGraphic* APrevious = nullptr);

    std::unique_ptr<platform::TGraphic> FActualGraphic;
    bool FAppActive = true;
    bool FAutoFocus = false;
    std::unique_ptr<platform::Bitmap> FBufferBMP;
    bool FBufferSaved = false;
    // Whole-pixel moves since the buffer was last drawn, shown by shifting it.
    TPoint FBufferShift{0, 0};
    bool FBufferShifted = false;
    // The draw matrix the shift leads to; any other change of the view draws the buffer whole.
    TFMatrix FShiftMatrix;
    bool FCenterAlignment = false;
    std::vector<TkwNavigatorClient*> FClients;
    bool FDrawOnEveryMouseWheel = false;
    TFRect FExtents;
    QScrollBar* FHorzScrollBar = nullptr;
    QScrollBar* FVertScrollBar = nullptr;
    bool FHorzScrollBarVisibility = true, FVertScrollBarVisibility = true;
    int32_t FHorzSmallChange = 4, FHorzLargeChange = 48, FVertSmallChange = 4,
            FVertLargeChange = 48;
    bool FImageDragMode = false;
    TkwDistanceUnits FLinearDimensionsMode = duNone;
    double FLinearDimensionsScaleFactor = 1;
    bool FLockChangeVisibleArea = false;
    bool FLoadedFromConverter = false;
    int32_t FMaxDim = MaxDimVector;
    bool FMouseDragging = true;
    bool FMouseScaling = false;
    std::unique_ptr<TkwPicture> FPicture;
    bool FPictureChanged = false;
    TF2DRect FPictureRect2D{0, 0, 2, 2};
    bool FPictureRectChanged = false;
    // Set while a frame draws the pick bitmap with the picture (for a reader, or a pan's strips
    // over a current one); any other frame draws the picture only.
    bool FPickWithFrame = false;
    // The views the back buffer and the pick bitmap were last drawn for: a pan moves the pick
    // bitmap with the buffer only when they are the same.
    TFMatrix FBufferMatrix{}, FPickMatrix{};
    std::unique_ptr<TkwRectangle> FRectangle;
    bool FRectZooming = true;
    TFPoint FRotOffs;
    bool FScalingOnMouseWheel = true;
    std::unique_ptr<TSnapControl> FSnapControl;
    TkwDrawingNavigatorState FState;
    bool FStretch = false;
    std::unique_ptr<TkwSysMenuIcons> FSysMenuIcons;
    platform::TGraphic* FTmpGraphic = nullptr;
    TkwDXFEntity* FTmpLayout = nullptr;
    std::unique_ptr<TkwControlTool> FTool;
    int32_t FUpdateCount = 0;
    bool FViewRectMode = false;
    double FWidthInPixels = 0;
    float FZoomChangeByMouseMove = 1.1f;
    float FZoomInChange = 1.25f, FZoomOutChange = 0.8f;
    bool FBlockFocusUpdate = false;
    // The messages being broadcast right now: none is sent again inside itself.
    platform::Set<TkwNavigatorMessageId> FBroadcasting;
    QPointer<TkwNaviOrbit3D> FOrbit3D;
    TPoint FMouseDownPt, FMouseMovePrevPoint;
    bool FMoveByMouse = false, FMouseMoveZoomingProcess = false, FRectZoomingProcess = false;
    TRect FZoomingRect;
    std::vector<TNotifyEvent> FOnFitToSize;
    QMenu* FPopupMenu = nullptr;
    bool FPopupMenuAutoPopup = true;
    bool FDoubleBuffered = false;
    uint32_t FColor = 0xFFFFFF;
    int32_t FCursor = crNavigatorCross;
    bool FShowHint = false;
    platform::Canvas* FPaintCanvas = nullptr;
};

}  // namespace ravlin
