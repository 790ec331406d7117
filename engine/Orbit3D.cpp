/*
 * Covers its parent with a see-through widget that draws a large circle with four small ones on
 * its rim and turns left-button drags into rotations. Where the pointer is decides the state: a
 * small circle gives a single axis, the inside of the large one two axes at once, the outside the
 * third. A press fixes that state for the drag; each move then goes through MouseRotate and
 * RotateByPixels to ApplyRotation, with callbacks before and after. Painting and hit testing share
 * GetCenter and BigRadius, so they agree on the circles.
 */
#include "engine/Orbit3D.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <stdexcept>

#include "engine/ScreenCursors.h"

namespace ravlin {

TkwCustomOrbit3D::TkwCustomOrbit3D(QWidget* AParent) : QWidget(AParent) {
    // Laid over the whole viewer; what is not a circle shows the viewer through.
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is down, and the cursor could not
    // follow the circles.
    setMouseTracking(true);
    if (AParent) {
        setGeometry(AParent->rect());
        // Watching the parent's resize events keeps this widget as large as the parent; the filter
        // passes the events on.
        AParent->installEventFilter(this);
    }
}

bool TkwCustomOrbit3D::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == parent() && AEvent->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(AWatched, AEvent);
}

void TkwCustomOrbit3D::SetAlignToClientRect(bool Value) {
    if (Value == FAlignToClientRect) return;
    FAlignToClientRect = Value;
    update();
}

int32_t TkwCustomOrbit3D::BigRadius() const {
    if (!FAlignToClientRect) return FBigRadius;
    // Three quarters of half the shorter side, in whole numbers: 800 x 600 gives 300 - 75 = 225.
    const int32_t m = height() < width() ? height() / 2 : width() / 2;
    return m - m / 4;
}

void TkwCustomOrbit3D::SetBigRadius(int32_t Value) {
    if (Value == FBigRadius) return;
    FBigRadius = Value;
    // While aligned, BigRadius ignores the stored value, so there is nothing to repaint.
    if (!FAlignToClientRect) update();
}

void TkwCustomOrbit3D::SetSmallRadius(int32_t Value) {
    if (Value == FSmallRadius) return;
    FSmallRadius = Value;
    update();
}

TPoint TkwCustomOrbit3D::GetCenter() const {
    return FAlignToClientRect ? TPoint{width() / 2, height() / 2} : FCenter;
}

TPoint TkwCustomOrbit3D::GetSmallCircleCenter(int32_t Index) const {
    const TPoint c = GetCenter();
    const int32_t r = BigRadius();
    // The order is right, top, left, bottom. UpdateState relies on it: even indices lie on the
    // horizontal line, odd ones on the vertical.
    static constexpr int32_t dx[4] = {1, 0, -1, 0}, dy[4] = {0, -1, 0, 1};
    const int32_t i = Index & 3;
    return {c.X + dx[i] * r, c.Y + dy[i] * r};
}

// Works in 64 bits because squared pixel distances can exceed int32_t. A point exactly on the rim
// is outside, so a radius of 0 contains nothing.
bool TkwCustomOrbit3D::PointInCircle(const TPoint& ACenter, int32_t R, int32_t X, int32_t Y) {
    const int64_t dx = int64_t(X) - ACenter.X, dy = int64_t(Y) - ACenter.Y;
    return dx * dx + dy * dy < int64_t(R) * R;
}

Tkw3DStates TkwCustomOrbit3D::UpdateState(int32_t X, int32_t Y) {
    Tkw3DStates state = stateXY;
    if (isVisible()) {
        state = PointInCircle(GetCenter(), BigRadius(), X, Y) ? stateXY : stateZ;
        // The small circles are tested after the large one and override it, since they straddle
        // its rim.
        for (int32_t i = 0; i < 4; ++i)
            if (PointInCircle(GetSmallCircleCenter(i), FSmallRadius, X, Y)) {
                state = (i % 2 == 0) ? stateY : stateX;
                break;
            }
    }
    FCurrentState = state;
    // The cursor number is the state's value plus one, so reordering the states would change the
    // cursors.
    setCursor(ScreenCursor(int32_t(state) + 1));
    return state;
}

void TkwCustomOrbit3D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // FColor holds red in its lowest byte: 0x0000FF is red.
    p.setPen(
        QPen(QColor(int(FColor & 0xFF), int((FColor >> 8) & 0xFF), int((FColor >> 16) & 0xFF)), 1));
    p.setBrush(Qt::NoBrush);
    const auto circle = [&](const TPoint& c, int32_t r) {
        p.drawEllipse(QRect(c.X - r, c.Y - r, 2 * r, 2 * r));
    };
    circle(GetCenter(), BigRadius());
    for (int32_t i = 0; i < 4; ++i) circle(GetSmallCircleCenter(i), FSmallRadius);
}

void TkwCustomOrbit3D::mousePressEvent(QMouseEvent* Event) {
    if (OnMouseDown) OnMouseDown(this, Event);
    if (Event->button() != Qt::LeftButton) return;
    const QPoint p = Event->position().toPoint();
    FCaptured = true;
    FMouseCoord = {p.x(), p.y()};
    UpdateState(p.x(), p.y());
}

void TkwCustomOrbit3D::mouseMoveEvent(QMouseEvent* Event) {
    if (OnMouseMove) OnMouseMove(this, Event);
    const QPoint p = Event->position().toPoint();
    if (!FCaptured) {
        UpdateState(p.x(), p.y());
        return;
    }
    if (p.x() == FMouseCoord.X && p.y() == FMouseCoord.Y) return;
    DoBeforeCustomRotate();
    try {
        MouseRotate(p.x() - FMouseCoord.X, p.y() - FMouseCoord.Y);
        // Moved on only after success, since MouseRotate reads the old point to find its side of
        // the centre. After a failure the next move covers the missed distance too.
        FMouseCoord = {p.x(), p.y()};
    } catch (const std::exception&) {
        // A rotation that fails leaves the view as it was; the drag goes on.
    }
    DoAfterCustomRotate();
}

void TkwCustomOrbit3D::mouseReleaseEvent(QMouseEvent* Event) {
    if (OnMouseUp) OnMouseUp(this, Event);
    if (Event->button() != Qt::LeftButton) return;
    FCaptured = false;
    const QPoint p = Event->position().toPoint();
    UpdateState(p.x(), p.y());
}

void TkwCustomOrbit3D::MouseRotate(int32_t DX, int32_t DY) {
    switch (FCurrentState) {
        case stateX:
            RotateByPixels(0, DY);
            break;
        case stateY:
            RotateByPixels(1, DX);
            break;
        case stateZ: {
            const TPoint c = GetCenter();
            // The larger movement decides and its sign depends on the side of the centre. Right
            // below it, up on its right, left above it and down on its left all give a positive
            // angle, so circling the centre keeps turning one way.
            if (std::abs(DX) > std::abs(DY))
                RotateByPixels(2, FMouseCoord.Y >= c.Y ? DX : -DX);
            else
                RotateByPixels(2, FMouseCoord.X < c.X ? DY : -DY);
            break;
        }
        case stateXY:
            RotateByPixels(0, DY);
            RotateByPixels(1, DX);
            break;
    }
}

void TkwCustomOrbit3D::RotateByPixels(int32_t AAxis, double APixels) {
    if (APixels == 0) return;
    const double angle = APixels * FDegreesPerPixel;
    DoBeforeRotate(AAxis, angle);
    // The closing callback runs on failure as well, so each DoBeforeRotate has its match; the
    // exception then goes on to mouseMoveEvent.
    try {
        ApplyRotation(AAxis, angle);
    } catch (...) {
        DoAfterRotate(AAxis, angle);
        throw;
    }
    DoAfterRotate(AAxis, angle);
}

void TkwCustomOrbit3D::DoAfterCustomRotate() {
    if (OnAfterCustomRotate) OnAfterCustomRotate(this);
}
void TkwCustomOrbit3D::DoAfterRotate(int32_t AAxis, double AAngle) {
    if (OnAfterRotate) OnAfterRotate(this, AAxis, AAngle);
}
void TkwCustomOrbit3D::DoBeforeCustomRotate() {
    if (OnBeforeCustomRotate) OnBeforeCustomRotate(this);
}
void TkwCustomOrbit3D::DoBeforeRotate(int32_t AAxis, double AAngle) {
    if (OnBeforeRotate) OnBeforeRotate(this, AAxis, AAngle);
}

}  // namespace ravlin

#include "moc_Orbit3D.cpp"
