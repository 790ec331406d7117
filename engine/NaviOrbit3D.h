#pragma once
// The navigator's own orbit: each rotation turns the navigator's drawing, and the rotations of
// one mouse move make one repaint.
#include "engine/Orbit3D.h"

namespace ravlin {

class TkwDrawingNavigator;

class TkwNaviOrbit3D : public TkwOrbit3D {
    Q_OBJECT
public:
    explicit TkwNaviOrbit3D(TkwDrawingNavigator* ANavigator);
    TkwDrawingNavigator* Navigator() const { return FNavigator; }

protected:
    void ApplyRotation(int32_t AAxis, double AAngle) override;
    void DoBeforeCustomRotate() override;
    void DoAfterCustomRotate() override;
    bool event(QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    TkwDrawingNavigator* FNavigator;
};

}  // namespace ravlin
