#include "engine/SnapControl.h"

#include "CAD/render/CADImage.h"
#include "engine/DrawingNavigator.h"
#include "engine/Tracers.h"

namespace ravlin {

TSnapControl::TSnapControl(TkwDrawingNavigator* AControl)
    : FControl(AControl),
      FSnapMarker(std::make_unique<TSnapMarker>(this)),
      FTracers(std::make_unique<TkwTracers>(this)) {
    Update();
}

TSnapControl::~TSnapControl() {
    FTracers->SetCADImage(nullptr);
    if (FControl) FControl->RemoveClient(this);
}

void TSnapControl::Update() {
    FImg = FControl ? FControl->CADImage() : nullptr;
    FTracers->SetCADImage(FImg);
    FInsert = nullptr;
    if (FControl) FControl->AddClient(this);
}

TSnapData TSnapControl::GetMouseCoordUCS(int32_t X, int32_t Y, TFPoint& PointInUCS) {
    TSnapData result;
    result.SnapType = osDisabled;
    if (FControl) result.CADPoint = FControl->GetRealPoint(X, Y, PointInUCS);
    result.CADPointInUCS = result.CADPoint;
    FSnapData = result;
    return result;
}

TFPoint TSnapControl::GetMouseCoord(int32_t X, int32_t Y) {
    TFPoint ucs;
    return GetMouseCoordUCS(X, Y, ucs).CADPointInUCS;
}

}  // namespace ravlin
