#pragma once
// The 3D orbit control: a big circle with four small circles on it, lying over a viewer. Where
// a left-button drag starts decides the rotation: on the left or right small circle about Y, on
// the top or bottom one about X, inside the big circle about X and Y, outside it about Z. The
// control turns mouse movement into calls of ApplyRotation and tells of each through events;
// turning the picture is left to a descendant.
#include <QWidget>
#include <cstdint>
#include <functional>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

enum Tkw3DStates : uint8_t { stateX, stateY, stateZ, stateXY };

class TkwCustomOrbit3D : public QWidget {
    Q_OBJECT
public:
    // Axis 0 X, 1 Y, 2 Z; the angle in degrees.
    using TRotateEvent =
        std::function<void(TkwCustomOrbit3D* Sender, int32_t AAxis, double AAngle)>;
    using TNotifyEvent = std::function<void(TkwCustomOrbit3D* Sender)>;
    using TMouseEvent = std::function<void(TkwCustomOrbit3D* Sender, QMouseEvent* Event)>;

    // Fills its parent's client area.
    explicit TkwCustomOrbit3D(QWidget* AParent);

    bool AlignToClientRect() const { return FAlignToClientRect; }
    void SetAlignToClientRect(bool Value);
    // Aligned: three quarters of half the shorter side; else the stored radius.
    int32_t BigRadius() const;
    void SetBigRadius(int32_t Value);
    int32_t SmallRadius() const { return FSmallRadius; }
    void SetSmallRadius(int32_t Value);
    bool AutoTarget() const { return FAutoTarget; }
    void SetAutoTarget(bool Value) { FAutoTarget = Value; }
    uint32_t Color() const { return FColor; }
    TPoint GetCenter() const;
    // 0 right, 1 top, 2 left, 3 bottom, on the big circle.
    TPoint GetSmallCircleCenter(int32_t Index) const;
    static bool PointInCircle(const TPoint& ACenter, int32_t R, int32_t X, int32_t Y);
    // The mode under a point (stateXY while hidden); it becomes the current one and sets the
    // cursor.
    Tkw3DStates UpdateState(int32_t X, int32_t Y);
    Tkw3DStates CurrentState() const { return FCurrentState; }

    TRotateEvent OnBeforeRotate, OnAfterRotate;
    TNotifyEvent OnBeforeCustomRotate, OnAfterCustomRotate;
    // Heard before the control's own reaction.
    TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    virtual void MouseRotate(int32_t DX, int32_t DY);
    virtual void ApplyRotation(int32_t AAxis, double AAngle) = 0;
    virtual void DoAfterCustomRotate();
    virtual void DoAfterRotate(int32_t AAxis, double AAngle);
    virtual void DoBeforeCustomRotate();
    virtual void DoBeforeRotate(int32_t AAxis, double AAngle);
    virtual void RotateByPixels(int32_t AAxis, double APixels);

    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    bool FAlignToClientRect = true;
    int32_t FBigRadius = 100;
    TPoint FCenter;
    Tkw3DStates FCurrentState = stateXY;
    double FDegreesPerPixel = 1.0;
    TPoint FMouseCoord;
    int32_t FSmallRadius = 10;
    bool FAutoTarget = true;
    uint32_t FColor = 0x008CEB44;
    // A left-button drag runs: the mode stays as its press chose it.
    bool FCaptured = false;
};

// The orbit a host places over its own viewer.
class TkwOrbit3D : public TkwCustomOrbit3D {
public:
    using TkwCustomOrbit3D::TkwCustomOrbit3D;
    std::function<void(int32_t AAxis, double AAngle)> OnApplyRotation;

protected:
    void ApplyRotation(int32_t AAxis, double AAngle) override {
        if (OnApplyRotation) OnApplyRotation(AAxis, AAngle);
    }
};

}  // namespace ravlin
