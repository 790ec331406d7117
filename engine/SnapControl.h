#pragma once
// Object snaps of the navigator: the drawing point for a mouse pixel, moved onto an object when
// one is near. Insertion, end, centre and quadrant points come from the renderer's snap grid;
// middle, perpendicular, nearest, tangent and crossing points are computed on the objects the
// pick bitmap finds under the mouse. A second pass over the tracking lines' own bitmap snaps to
// those lines. A marker glyph shows where and how the point snapped.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/base/Tolerance.h"
#include "engine/NavigatorMessages.h"

class QWidget;

namespace ravlin {

class TkwCADImage;
class TkwDrawingNavigator;
class TkwSelectionMatrix;
class TkwTracers;
class TSnapControl;

// Snaps found in the renderer's snap grid.
inline constexpr TObjectSnapState kMatrixSnaps{osInsert, osEndPt, osCenter, osQuadrant};
// Snaps computed on the object under the mouse.
inline constexpr TObjectSnapState kSegmentSnaps{osMiddle, osNormal, osNearest};
// Modes that switch object snap tracking on.
inline constexpr TObjectSnapState kTrackingSnaps{osExtension, osTrace, osParallel};
// A change of only these modes leaves the renderer's snap grid as it is.
inline constexpr TObjectSnapState kViewSnaps{osGrid, osOrtho, osPolar, osAngle, osTrace};
// A snap of one of these types is no real snap for tracking.
inline constexpr TObjectSnapState kNoSnaps{osNearest, osDisabled};

// Searches the renderer's snap grid around a pixel.
class TkwObjectSnap {
public:
    static constexpr int32_t DefaultSnapDistance = 10;

    int32_t SnapDistance() const { return FSnapDistance; }
    // 0 or less gives the default.
    void SetSnapDistance(int32_t Value) { FSnapDistance = Value > 0 ? Value : DefaultSnapDistance; }
    TkwCADImage* CADImage() const { return FCADImage; }
    void SetkwDXFImage(TkwCADImage* ACADImage) { FCADImage = ACADImage; }
    // The record nearest to the pixel within SnapDistance in X and Y, the first met (upper row,
    // then left column) on a tie; zeros and the unset point when none.
    TSnapData GetSnapPointUCS(const TPoint& AVisiblePoint, TObjectSnapState& AObjectSnapState,
                              TkwDXFEntity*& AEntity, TFPoint& CoordsInUCS) const;

private:
    const TSnapData* FindSnapData(const TPoint& APoint) const;

    int32_t FSnapDistance = DefaultSnapDistance;
    TkwCADImage* FCADImage = nullptr;
};

// The glyph at the snapped point.
class TSnapMarker {
public:
    static constexpr int32_t DrawAreaSize = 8;

    explicit TSnapMarker(TSnapControl* ASnapControl) : FSnapControl(ASnapControl) {}
    virtual ~TSnapMarker() = default;

    // Moves the glyph to the point with the snap's glyph; osDisabled clears it.
    void Snap(const TFPoint& APoint, TObjectSnapMode ASnap);
    void ClearPoint();
    // The strokes of the glyph of a mode around a pixel, in client pixels: each a polyline;
    // circles as the four corners of their square, flagged.
    struct TGlyphStroke {
        std::vector<TPoint> Points;
        bool Circle = false;
        int32_t Width = 1;
    };
    static std::vector<TGlyphStroke> Glyph(TObjectSnapMode AMode, const TPoint& APoint);
    // Draws the glyph over the navigator's picture, when there is one.
    void Draw(platform::Canvas& ACanvas);

    // Glyph centre in client pixels; X = INT_MAX when there is none.
    const TPoint& Point() const { return FPoint; }
    const TFPoint& RealPoint() const { return FRealPoint; }
    void SetRealPoint(const TFPoint& Value) { FRealPoint = Value; }
    TObjectSnapMode DestinationSnap() const { return FDestinationSnap; }
    TObjectSnapMode BaseMatrixSnapType() const { return FBaseMatrixSnapType; }
    void SetBaseMatrixSnapType(TObjectSnapMode Value) { FBaseMatrixSnapType = Value; }
    bool IsTraced() const { return FIsTraced; }
    void SetIsTraced(bool Value) { FIsTraced = Value; }
    bool Visible() const { return FVisible; }
    TSnapControl* SnapControl() const { return FSnapControl; }

protected:
    TPoint FPoint{INT_MAX, 0};
    TFPoint FRealPoint = UndefinedFPoint();
    TObjectSnapMode FDestinationSnap = osDisabled;
    bool FVisible = false;
    TSnapControl* FSnapControl;
    bool FIsTraced = false;
    TObjectSnapMode FBaseMatrixSnapType = osDisabled;

private:
    friend class TSnapControl;
    // The marker's point in client pixels; false without renderer.
    bool UpdatePixel();
};

class TSnapControl : public TkwNavigatorClient {
public:
    // Milliseconds from any fixed start; wraps.
    using TTickCount = std::function<uint32_t()>;
    // A tracking point is taken after resting this long on a snap point.
    static constexpr uint32_t TraceDelay = 300;

    explicit TSnapControl(TkwDrawingNavigator* AControl);
    ~TSnapControl() override;

    TkwDrawingNavigator* Control() const { return FControl; }
    // Binds a navigator; any other widget raises "Invalid image type" (not during Update).
    void SetControl(QWidget* Value);
    TkwCADImage* Img() const { return FImg; }
    // Binds the navigator's picture again after a new one was loaded.
    void Update();
    TObjectSnapState SnapMask() const { return FSnapMask; }
    // Hands the mask to the renderer too, which fills its snap grid for it.
    void SetSnapMask(TObjectSnapState Value);
    TkwTracers& Tracers() const { return *FTracers; }
    TSnapMarker& SnapMarker() const { return *FSnapMarker; }
    TkwObjectSnap& ObjectSnap() const { return *FObjectSnap; }
    // The block reference the last snap came through; tracking builds no object lines then.
    TkwDXFEntity* Insert() const { return FInsert; }
    const TSnapData& SnapData() const { return FSnapData; }
    TkwDXFEntity* SnappedEntity() const { return FSnappedEntity; }
    // The base point of the command, for perpendicular and tangent snaps.
    const std::optional<TFPoint>& BasePoint() const { return FBasePoint; }
    void SetBasePoint(const std::optional<TFPoint>& Value) { FBasePoint = Value; }
    const TFPoint& ForBiddenSnapPoint() const { return FForBiddenSnapPoint; }
    void SetForBiddenSnapPoint(const TFPoint& Value) { FForBiddenSnapPoint = Value; }
    bool IsNewPointAdded() const { return FIsNewPointAdded; }
    void SetIsNewPointAdded(bool Value) { FIsNewPointAdded = Value; }
    // The clock of the tracking delay; a steady clock unless a test sets one.
    void SetTickCount(TTickCount Value) { FTickCount = std::move(Value); }
    // The tracking lines' bitmap during the second pass, else the renderer's pick bitmap.
    virtual TkwSelectionMatrix* GetSelectionMatrix() const;
    // Whether there is a pick bitmap, asked without drawing one left out of date.
    bool HasSelectionMatrix() const;

    // The drawing point for a client pixel, snapped, in drawing and in user coordinates.
    TSnapData GetMouseCoordUCS(int32_t X, int32_t Y, TFPoint& PointInUCS);
    TFPoint GetMouseCoord(int32_t X, int32_t Y);
    // One snap pass against the current selection matrix.
    TSnapData GetMouseCoordUCSInternal(int32_t X, int32_t Y, TFPoint& PointInUCS);

    void Dispatch(TkwNavigatorMessage& Message) override;

private:
    struct TPass;
    TFPoint ToUCS(const TFPoint& APoint) const;
    bool CanSnapToGeometry() const;
    bool IntersectionSearch(TPass& APass);
    bool ObjectSearch(TPass& APass);
    bool SnapToSegments(TPass& APass, TkwDXFEntity& AEntity, const TFPoint& P);
    bool SnapToTangent(TPass& APass, TkwDXFEntity& AEntity, const TFPoint& P);
    void UpdateTracers(TObjectSnapMode ASnapType);
    // The drawing-space box around the drawing points of a client rectangle's corners.
    TFRect BoxOfPixels(double ALeft, double ATop, double ARight, double ABottom) const;

    std::optional<TFPoint> FBasePoint;
    TkwCADImage* FImg = nullptr;
    TkwDXFEntity* FInsert = nullptr;
    bool FIsTimeForTrace = false;
    std::unique_ptr<TkwObjectSnap> FObjectSnap;
    TkwDrawingNavigator* FControl = nullptr;
    TkwSelectionMatrix* FSelectionMatrix = nullptr;
    std::unique_ptr<TSnapMarker> FSnapMarker;
    TkwDXFEntity* FSnappedEntity = nullptr;
    TkwDXFEntity* FSnappedEntityForTrace = nullptr;
    TkwDXFEntity* FSnappedEntityForTraceTwo = nullptr;
    TObjectSnapState FSnapMask;
    uint32_t FTime = 0;
    bool FUpdating = false;
    bool FIsNewPointAdded = true;
    std::unique_ptr<TkwTracers> FTracers;
    TFPoint FForBiddenSnapPoint = UndefinedFPoint();
    TSnapData FSnapData;
    TTickCount FTickCount;
};

}  // namespace ravlin
