#pragma once
// Object snaps of the navigator: the drawing point for a mouse pixel and the marker that shows
// where it snapped. The snap searches themselves are not built yet: every request answers the
// plain, unsnapped drawing point under the mouse. The tracking points live here already.
#include <climits>
#include <memory>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/base/Tolerance.h"
#include "engine/NavigatorMessages.h"

namespace ravlin {

class TkwCADImage;
class TkwDrawingNavigator;
class TkwTracers;
class TSnapControl;

// The glyph at the snapped point.
class TSnapMarker {
public:
    explicit TSnapMarker(TSnapControl* ASnapControl) : FSnapControl(ASnapControl) {}
    virtual ~TSnapMarker() = default;

    // Glyph centre in client pixels; X = INT_MAX when there is none.
    const TPoint& Point() const { return FPoint; }
    const TFPoint& RealPoint() const { return FRealPoint; }
    void SetRealPoint(const TFPoint& Value) { FRealPoint = Value; }
    TObjectSnapMode DestinationSnap() const { return FDestinationSnap; }
    TObjectSnapMode BaseMatrixSnapType() const { return FBaseMatrixSnapType; }
    bool IsTraced() const { return FIsTraced; }
    void SetIsTraced(bool Value) { FIsTraced = Value; }
    TSnapControl* SnapControl() const { return FSnapControl; }

protected:
    TPoint FPoint{INT_MAX, 0};
    TFPoint FRealPoint = UndefinedFPoint();
    TObjectSnapMode FDestinationSnap = osDisabled;
    TSnapControl* FSnapControl;
    bool FIsTraced = false;
    TObjectSnapMode FBaseMatrixSnapType = osDisabled;
};

class TSnapControl : public TkwNavigatorClient {
public:
    explicit TSnapControl(TkwDrawingNavigator* AControl);
    ~TSnapControl() override;

    TkwDrawingNavigator* Control() const { return FControl; }
    TkwCADImage* Img() const { return FImg; }
    // Binds the navigator's picture again after a new one was loaded.
    void Update();
    TObjectSnapState SnapMask() const { return FSnapMask; }
    void SetSnapMask(TObjectSnapState Value) { FSnapMask = Value; }
    TkwTracers& Tracers() const { return *FTracers; }
    TSnapMarker& SnapMarker() const { return *FSnapMarker; }
    // The block reference the last snap came through; tracking builds no object lines then.
    TkwDXFEntity* Insert() const { return FInsert; }
    const TSnapData& SnapData() const { return FSnapData; }

    // The drawing point for a client pixel, in drawing and in user coordinates.
    TSnapData GetMouseCoordUCS(int32_t X, int32_t Y, TFPoint& PointInUCS);
    TFPoint GetMouseCoord(int32_t X, int32_t Y);

    void Dispatch(TkwNavigatorMessage&) override {}

private:
    TkwDXFEntity* FInsert = nullptr;
    TkwCADImage* FImg = nullptr;
    TkwDrawingNavigator* FControl;
    std::unique_ptr<TSnapMarker> FSnapMarker;
    TObjectSnapState FSnapMask;
    std::unique_ptr<TkwTracers> FTracers;
    TSnapData FSnapData;
};

}  // namespace ravlin
