#pragma once
// The edit frame: a rectangle the user draws, resizes and moves over the drawing in the
// navigator, with nine grips (corners, edge middles, centre). Its corners are kept in drawing
// coordinates, laid out in the rotated space of the view so that its sides stay parallel to the
// screen edges. It is no window: it and its grips hear the navigator's broadcast, and draw over
// the navigator's picture when it paints. The navigator uses it as its clip rectangle.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CAD/base/BaseTypes.h"
#include "engine/NavigatorMessages.h"
#include "platform/graphics/base/DrawingTools.h"

class QLabel;
class QWidget;

namespace ravlin {

class TkwDrawingNavigator;
class TkwRectangle;

enum TkwRectangleMarker : uint8_t { rmTL, rmTM, rmTR, rmMR, rmBR, rmBM, rmBL, rmML, rmMM };

// One grip of the frame.
class TkwMarker : public TkwNavigatorClient {
public:
    static constexpr int32_t DefaultMarkerWidth = 10;
    static constexpr int32_t DefaultMarkerHeight = 10;

    TkwMarker(TkwRectangle& AOwner, TkwRectangleMarker AID);

    TkwRectangleMarker ID() const { return FID; }
    // Drawing coordinates; the unset point until the frame is laid out.
    const TFPoint& Position() const { return FPosition; }
    void SetPosition(const TFPoint& Value) { FPosition = Value; }
    // The client pixel of the position.
    TPoint Point() const;
    // Dragging the grip to a client pixel.
    void SetPoint(const TPoint& Value);
    // The position in pixel space (through the draw matrix), and back.
    TFPoint Point3D() const;
    void SetPoint3D(const TFPoint& Value);
    // The square of the grip around its pixel; after a view rotation, the fall-back square.
    TRect BoundsRect() const;
    int32_t Cursor() const;
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    // Drawn in the last paint and laid out.
    bool IsPlaced() const;
    platform::TPenMode PenMode() const { return FPen.Mode; }
    void SetPenMode(platform::TPenMode Value) { FPen.Mode = Value; }

    void Dispatch(TkwNavigatorMessage& Message) override;
    void Paint(platform::Canvas& ACanvas);

private:
    TkwRectangleMarker FID;
    TFPoint FPosition;
    TkwRectangle& FRectangle;
    bool FVisibility = false;
    bool FVisible = true;
    platform::TPen FPen;
    platform::TBrush FBrush;
};

class TkwRectangle : public TkwNavigatorClient {
public:
    using TNotifyEvent = std::function<void(TkwRectangle* Sender)>;
    // Where grips and a fresh frame sit: the second corner of the empty box.
    static TFPoint UnsetPoint() { return {-1e20, 1e20, -1e20}; }

    explicit TkwRectangle(QWidget* AControl = nullptr);
    ~TkwRectangle() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // The frame in client pixels and in drawing units.
    TRect Rect();
    void SetRect(const TRect& Value);
    TFRect Box() const;
    void SetBox(const TFRect& Value);
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Value);
    int32_t Cursor() const;
    void SetCursor(int32_t Value);
    TkwMarker* Marker() const { return FMarker; }
    void SetMarker(TkwMarker* Value);
    TkwMarker& Markers(TkwRectangleMarker AID) const { return *FMarkers[AID]; }
    int32_t MarkerSize() const { return FMarkerSize; }
    void SetMarkerSize(int32_t Value);
    bool MarkersVisible() const { return FMarkersVisible; }
    void SetMarkersVisible(bool Value);
    // Move-only: any grip moves the whole frame.
    bool NoResize() const { return FNoResize; }
    void SetNoResize(bool Value) { FNoResize = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    // A drag (rubber band) is in progress.
    bool Capture() const { return FCapture; }
    bool Rotated() const { return FRotated; }
    // The position hint: its text, and whether it shows.
    std::string HintText() const;
    bool HintVisible() const;
    // Fired when the user has finished entering or changing the frame.
    TNotifyEvent OnEnterRect;

    // Drawing point of a client pixel, unsnapped and snapped; client pixel of a drawing point.
    TFPoint GetCoord(const TPoint& APoint) const;
    TFPoint GetSnapedCoord(const TPoint& APoint) const;
    TPoint GetPoint(const TFPoint& ACoord) const;
    TFMatrix GetDrawMatrix() const;
    TFMatrix GetRotMatrix() const;
    // The first outer grip whose bounds hold the pixel; never the centre.
    TkwMarker* MarkerAt(const TPoint& APoint) const;
    // The fall-back square of a grip around its point of the pixel rectangle.
    TRect CalcBoundsRect(TkwRectangleMarker AID);
    void InvalidateClipRect();

    void Dispatch(TkwNavigatorMessage& Message) override;
    virtual int32_t MouseDownAt(TkwMarker* AMarker, const TPoint& APoint);
    virtual int32_t MouseMoveAt(TkwMarker* AMarker, const TPoint& APoint);
    virtual int32_t MouseUpAt(TkwMarker* AMarker, const TPoint& APoint);

private:
    friend class TkwMarker;

    TkwDrawingNavigator* Navigator() const;
    void AttachToControl();
    void DetachFromControl();
    // Lays the grips out for the corners P1 and P2 in the rotated space of the view.
    void SetBounds(const TFPoint& P1, const TFPoint& P2);
    int32_t MoveMarker(TkwMarker* AMarker, const TPoint& APoint);
    void SetCaptured(bool AMarkerCaptured);
    void BeginCapture();
    void EndCapture();
    void Paint(platform::Canvas* ACanvas);
    void DrawFrame(platform::Canvas& ACanvas);
    void PaintMarkers(platform::Canvas& ACanvas);
    void WMMouse(TkwNavigatorMessage& Message);
    // The view turned since the frame was laid out: it keeps its pixel rectangle.
    void NoteRotation();
    void ShowPositionHint();
    void HideHint();
    void FireEnterRect();

    bool FActive = false;
    bool FCapture = false;
    bool FCaptureStarted = false;
    bool FCaptureStop = false;
    QWidget* FControl = nullptr;
    TFPoint FDownPosition = UnsetPoint();
    TFPoint FDownPositionNoResize = UnsetPoint();
    std::unique_ptr<QLabel> FHint;
    TkwMarker* FMarker = nullptr;
    bool FMarkerCaptured = false;
    std::array<std::unique_ptr<TkwMarker>, 9> FMarkers;
    int32_t FMarkerSize = TkwMarker::DefaultMarkerWidth;
    bool FMarkersVisible = true;
    TFMatrix FMatrix;
    bool FNoResize = false;
    TRect FRect;
    bool FRotated = false;
    bool FShowHint = false;
    // The last mouse pixel heard, where a pending drag starts.
    TPoint FMouse;
    platform::TPen FPen;
    platform::TBrush FBrush;
};

}  // namespace ravlin
