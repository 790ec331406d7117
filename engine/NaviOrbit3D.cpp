/*
 * Connects the orbit control to a drawing navigator: its rotations, cursor changes and hiding are
 * passed on, and the base class still does its own part. The navigator's update is opened before a
 * custom rotation and closed after it, so the two hooks must stay paired. Without a navigator only
 * the base behaviour remains.
 */
#include "engine/NaviOrbit3D.h"

#include <QEvent>

#include "engine/DrawingNavigator.h"
#include "engine/ScreenCursors.h"

namespace ravlin {

TkwNaviOrbit3D::TkwNaviOrbit3D(TkwDrawingNavigator* ANavigator)
    : TkwOrbit3D(ANavigator), FNavigator(ANavigator) {}

void TkwNaviOrbit3D::ApplyRotation(int32_t AAxis, double AAngle) {
    if (FNavigator) FNavigator->Rotate(static_cast<TkwAxes>(AAxis), AAngle);
}

void TkwNaviOrbit3D::DoBeforeCustomRotate() {
    TkwOrbit3D::DoBeforeCustomRotate();
    if (FNavigator) FNavigator->BeginUpdate();
}

// The reverse order of DoBeforeCustomRotate: the navigator's update, opened last, is closed first.
void TkwNaviOrbit3D::DoAfterCustomRotate() {
    if (FNavigator) FNavigator->EndUpdate();
    TkwOrbit3D::DoAfterCustomRotate();
}

bool TkwNaviOrbit3D::event(QEvent* Event) {
    // The navigator's cursor follows the rotation mode under the mouse.
    if (Event->type() == QEvent::CursorChange && FNavigator)
        FNavigator->SetCursor(int32_t(CurrentState()) + crOrbitX);
    return TkwOrbit3D::event(Event);
}

void TkwNaviOrbit3D::hideEvent(QHideEvent* Event) {
    // What the orbit covered is drawn again in full.
    if (FNavigator) FNavigator->MarkPictureChanged();
    TkwOrbit3D::hideEvent(Event);
}

}  // namespace ravlin

#include "moc_NaviOrbit3D.cpp"
