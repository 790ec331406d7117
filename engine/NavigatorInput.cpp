// The navigator's input: panning with the right or middle button, zooming with the wheel, a
// zoom rectangle or vertical mouse movement, a middle double click that fits, keyboard moves and
// zooms, the context menu, automatic focus, and the orbit's routing. Every input reaches the
// clients and the host's events first.
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "engine/DrawingNavigator.h"
#include "engine/NaviOrbit3D.h"
#include "engine/SysMenuIcons.h"

namespace ravlin {

namespace {

// Keys and held buttons share one set, which lets WheelZoom compare a whole combination at once.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s;
    if (modifiers & Qt::ShiftModifier) s.Include(ssShift);
    if (modifiers & Qt::AltModifier) s.Include(ssAlt);
    if (modifiers & Qt::ControlModifier) s.Include(ssCtrl);
    if (buttons & Qt::LeftButton) s.Include(ssLeft);
    if (buttons & Qt::RightButton) s.Include(ssRight);
    if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// Everything but right and middle becomes mbLeft, even the NoButton of a move event, so Button
// tells nothing in a move message.
TMouseButton ButtonOf(Qt::MouseButton button) {
    if (button == Qt::RightButton) return mbRight;
    if (button == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

TPoint PosOf(const QMouseEvent* Event) {
    const QPoint p = Event->position().toPoint();
    return {p.x(), p.y()};
}

// A zoom rectangle counts only when drawn rightwards and downwards, more than 4 pixels wide
// and more than 5 high.
bool IsZoomRectangle(const TRect& r) {
    // The signed comparison also refuses backward drags: from Left = 10, a Right of 14 or of 2
    // fails and 15 passes.
    return r.Right > r.Left + 4 && r.Bottom > r.Top + 5;
}

}  // namespace

// ----- the Qt events: the clients and the host's events first, then the navigator

void TkwDrawingNavigator::SendMouse(TkwNavigatorMessageId AMsg, QMouseEvent* Event) {
    TkwNavigatorMessage m;
    m.Msg = AMsg;
    m.Pos = PosOf(Event);
    m.Button = ButtonOf(Event->button());
    m.Shift = ShiftOf(Event->modifiers(), Event->buttons());
    // Qt tells a double click by the event's type, not by its button state, so the flag is added
    // from the message.
    if (AMsg == nmMouseDoubleClick) m.Shift.Include(ssDouble);
    Broadcast(m);
}

// The order is clients, host event, own reaction. The broadcast's result is not looked at here, so
// a client's answer does not stop the other two.
void TkwDrawingNavigator::SendButton(TkwNavigatorMessageId AMsg, const TMouseEvent& AEvent,
                                     QMouseEvent* Event) {
    SendMouse(AMsg, Event);
    TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    if (AMsg == nmMouseDoubleClick) shift.Include(ssDouble);
    const TPoint p = PosOf(Event);
    if (AEvent) AEvent(this, ButtonOf(Event->button()), shift, p.X, p.Y);
    if (AMsg == nmMouseUp)
        MouseUp(ButtonOf(Event->button()), shift, p.X, p.Y);
    else
        MouseDown(ButtonOf(Event->button()), shift, p.X, p.Y);
}

void TkwDrawingNavigator::mousePressEvent(QMouseEvent* Event) {
    SendButton(nmMouseDown, OnMouseDown, Event);
}

void TkwDrawingNavigator::mouseReleaseEvent(QMouseEvent* Event) {
    SendButton(nmMouseUp, OnMouseUp, Event);
}

void TkwDrawingNavigator::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Qt sends this in place of the second press, so it goes the way of a press; ssDouble is what
    // tells the host's OnMouseDown and MouseDown apart from a single one.
    SendButton(nmMouseDoubleClick, OnMouseDown, Event);
}

void TkwDrawingNavigator::mouseMoveEvent(QMouseEvent* Event) {
    // While this is set the move is dropped whole: no client, no host event and no panning sees
    // it.
    if (FBlockFocusUpdate) return;
    SendMouse(nmMouseMove, Event);
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    const TPoint p = PosOf(Event);
    if (OnMouseMove) OnMouseMove(this, shift, p.X, p.Y);
    MouseMove(shift, p.X, p.Y);
    // MouseMove has already run, so an activity gained here counts for the focus test below and
    // for the next move.
    if (hasFocus()) FAppActive = true;
    if (FAutoFocus && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus && FAppActive)
        setFocus(Qt::MouseFocusReason);
}

void TkwDrawingNavigator::wheelEvent(QWheelEvent* Event) {
    TkwNavigatorMessage m;
    m.Msg = nmMouseWheel;
    const QPoint p = Event->position().toPoint();
    m.Pos = {p.x(), p.y()};
    m.Shift = ShiftOf(Event->modifiers(), Event->buttons());
    m.WheelDelta = Event->angleDelta().y();
    Broadcast(m);
    // A purely horizontal turn has no vertical delta: the clients have heard of it, but nothing
    // zooms.
    if (m.WheelDelta == 0) return;
    // One repaint for the whole turn, unless every step is to show.
    std::optional<TUpdate> once;
    if (!FDrawOnEveryMouseWheel) once.emplace(*this);
    // Declared after once, so it is destroyed first: the wheel flag's scope ends before the
    // update's.
    TStateFlag wheel(*this, dnsWheel);
    // Only the sign of the delta counts: one event of 240 zooms by the same single step as one of
    // 120.
    const bool handled =
        m.WheelDelta < 0 ? DoMouseWheelDown(m.Shift, m.Pos) : DoMouseWheelUp(m.Shift, m.Pos);
    // Qt hands an ignored wheel event to the parent widget, so a turn that did not zoom can still
    // scroll what surrounds the navigator.
    Event->setAccepted(handled);
}

void TkwDrawingNavigator::SendKey(TkwNavigatorMessageId AMsg, QKeyEvent* Event) {
    TkwNavigatorMessage m;
    m.Msg = AMsg;
    m.Key = Event->key();
    m.Shift = ShiftOf(Event->modifiers(), Qt::NoButton);
    Broadcast(m);
}

void TkwDrawingNavigator::keyPressEvent(QKeyEvent* Event) {
    SendKey(nmKeyDown, Event);
    if (!HandleKey(Event->key(), Event->modifiers())) TkwCustomControl::keyPressEvent(Event);
}

void TkwDrawingNavigator::keyReleaseEvent(QKeyEvent* Event) {
    SendKey(nmKeyUp, Event);
}

void TkwDrawingNavigator::focusInEvent(QFocusEvent* Event) {
    TkwCustomControl::focusInEvent(Event);
    Notify(nmSetFocus);
}

void TkwDrawingNavigator::enterEvent(QEnterEvent* Event) {
    TkwCustomControl::enterEvent(Event);
    Notify(nmMouseEnter);
}

void TkwDrawingNavigator::leaveEvent(QEvent* Event) {
    TkwCustomControl::leaveEvent(Event);
    Notify(nmMouseLeave);
    // The button's release may come when the pointer is elsewhere, so both drags end here. A zoom
    // rectangle in progress is kept.
    FMouseMoveZoomingProcess = false;
    EndPanning();
}

void TkwDrawingNavigator::contextMenuEvent(QContextMenuEvent* Event) {
    // The mouse asks on the release of the right button (MouseUp), so that a drag that panned
    // opens no menu; the keyboard asks here.
    if (Event->reason() == QContextMenuEvent::Mouse) return;
    // The point (-1, -1) is the mark by which ShowContextMenu knows the keyboard.
    ShowContextMenu({-1, -1});
}

void TkwDrawingNavigator::changeEvent(QEvent* Event) {
    TkwCustomControl::changeEvent(Event);
    if (Event->type() != QEvent::ParentChange) return;
    // The minimise, restore and close areas belong to a navigator in a child window.
    bool inChild = false;
    // The child window may lie several levels up, so the whole chain of parents is walked until
    // one is found.
    for (QWidget* w = parentWidget(); w && !inChild; w = w->parentWidget())
        inChild = qobject_cast<QMdiSubWindow*>(w) != nullptr;
    SetSysMenuIconsVisible(inChild);
}

// ----- the navigator's own reaction

void TkwDrawingNavigator::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Kept for the whole press: MouseUp compares it to tell a click from a drag, and zooming by
    // movement holds it as its fixed point.
    FMouseDownPt = {X, Y};
    if (Button == mbLeft) {
        // With the orbit shown, the left button starts nothing here.
        if (FOrbit3D && FOrbit3D->isVisible()) return;
        // The left button's modes exclude each other in this order: dragging the picture, then the
        // zoom rectangle, then scaling by movement.
        if (FImageDragMode) {
            StartPanning(FMouseDownPt);
        } else if (FRectZooming) {
            // A press during a running rectangle keeps its first corner and moves only the
            // opposite one.
            if (!FRectZoomingProcess) FZoomingRect = {X, Y, X, Y};
            FZoomingRect.Right = X;
            FZoomingRect.Bottom = Y;
            FRectZoomingProcess = true;
            update();
        } else if (FMouseScaling) {
            FMouseMoveZoomingProcess = true;
            FMouseMovePrevPoint = FMouseDownPt;
        }
        return;
    }
    if (Button == mbMiddle && Shift.Contains(ssMiddle) && Shift.Contains(ssDouble)) {
        FitToSize();
        // The loop runs over a copy, so a handler may add or remove callbacks without breaking the
        // iteration.
        const std::vector<TNotifyEvent> callbacks = FOnFitToSize;
        for (const TNotifyEvent& e : callbacks)
            if (e) e(this);
        return;
    }
    StartPanning(FMouseDownPt);
}

// Besides a mode that allows panning, FMouseDragging must be on. P is where the first move
// measures its distance from.
void TkwDrawingNavigator::StartPanning(const TPoint& P) {
    if (!(PanByMouseButtons || FImageDragMode) || !FMouseDragging) return;
    FMoveByMouse = true;
    FMouseMovePrevPoint = P;
    SetCursor(crHandFlat);
}

void TkwDrawingNavigator::EndPanning() {
    // Called on moves, releases and leaving alike; without a pan it must return here, or each of
    // those would reset the cursor.
    if (!FMoveByMouse) return;
    FMoveByMouse = false;
    SetCursor(FOrbit3D && FOrbit3D->isVisible() ? int32_t(FOrbit3D->CurrentState()) + 1
                                                : crNavigatorCross);
}

void TkwDrawingNavigator::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (!FAppActive) return;
    // The held buttons are checked on every move, so a pan whose release never arrived ends at the
    // next move without the button.
    const bool panning = (FMoveByMouse && (Shift.Contains(ssRight) || Shift.Contains(ssMiddle))) ||
                         (FImageDragMode && Shift.Contains(ssLeft));
    if (!panning) EndPanning();
    if (panning) {
        FMoveByMouse = true;
        // Each move shifts the picture by the distance since the last one: X going 100, 103, 108
        // gives 3 and then 5.
        MovePictureRect(X - FMouseMovePrevPoint.X, Y - FMouseMovePrevPoint.Y);
        FMouseMovePrevPoint = {X, Y};
    } else if (FRectZoomingProcess) {
        const TRect v = ViewRect();
        // Right and Bottom are exclusive. Outside the view the corner stays at the last point that
        // was inside.
        if (X >= v.Left && X < v.Right && Y >= v.Top && Y < v.Bottom) {
            FZoomingRect.Right = X;
            FZoomingRect.Bottom = Y;
            update();
        }
    } else if (FMouseMoveZoomingProcess && FZoomChangeByMouseMove != 0) {
        // Only the direction of the movement counts, not its length. With a factor of 1.25 a move
        // down scales by 1.25 and a move up by 0.8, so the two cancel; the test for zero above
        // guards the division.
        if (Y > FMouseMovePrevPoint.Y)
            AlterScale(FZoomChangeByMouseMove, false, FMouseDownPt);
        else if (Y < FMouseMovePrevPoint.Y)
            AlterScale(1 / FZoomChangeByMouseMove, false, FMouseDownPt);
        FMouseMovePrevPoint.Y = Y;
    }
    // Comes last so that the arrow wins over a cursor EndPanning may have set during this same
    // move.
    if (FSysMenuIcons && FSysMenuIcons->PointInIcons({X, Y})) setCursor(Qt::ArrowCursor);
}

void TkwDrawingNavigator::MouseUp(TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
    // Only the end points are compared, so a drag that returns to its exact starting pixel counts
    // as a click.
    const bool moved = X != FMouseDownPt.X || Y != FMouseDownPt.Y;
    if (!(FOrbit3D && FOrbit3D->isVisible())) {
        if (FRectZoomingProcess) {
            // Cleared before the repaint, so PaintZoomingRect no longer draws the frame. A
            // rectangle too small to count just disappears.
            FRectZoomingProcess = false;
            update();
            if (IsZoomRectangle(FZoomingRect)) ZoomToClientRect(FZoomingRect, FPictureRect2D);
        }
        FMouseMoveZoomingProcess = false;
        // The view a pan ended in is recorded once, on release; a plain click records none.
        if ((Button == mbRight || Button == mbMiddle) && moved) PushCurrentView();
    }
    // Before the menu, so that the panning cursor is gone when it opens.
    EndPanning();
    if (Button == mbRight && !moved) ShowContextMenu({X, Y});
}

bool TkwDrawingNavigator::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
    // A host handler that answers true replaces the navigator's zoom.
    if (OnMouseWheelDown && OnMouseWheelDown(this, Shift, MousePos)) return true;
    return WheelZoom(Shift, MousePos, true);
}

bool TkwDrawingNavigator::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
    if (OnMouseWheelUp && OnMouseWheelUp(this, Shift, MousePos)) return true;
    return WheelZoom(Shift, MousePos, false);
}

bool TkwDrawingNavigator::WheelZoom(TShiftState Shift, const TPoint& MousePos, bool ADown) {
    // Scaling now would move the picture under the rectangle being drawn.
    if (FRectZoomingProcess) return false;
    // The set must match exactly: Shift alone zooms, but Shift with Ctrl matches no case and the
    // turn is refused.
    if (Shift == TShiftState{ssShift} || (Shift.Empty() && FScalingOnMouseWheel) ||
        Shift == TShiftState{ssLeft}) {
        AlterScale(ADown ? FZoomOutChange : FZoomInChange, false, MousePos);
        return true;
    }
    if (Shift == TShiftState{ssCtrl}) {
        // Fine steps, not exact inverses: a scale of 100 goes to 99 and back to 99.99.
        AlterScale(ADown ? 0.99 : 1.01, false, MousePos);
        return true;
    }
    return false;
}

bool TkwDrawingNavigator::HandleKey(int AKey, Qt::KeyboardModifiers AModifiers) {
    // The keypad modifier is not among these, so keypad keys pass and can be told apart below.
    if (AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    const TRect p = PictureRect();
    const bool keypad = (AModifiers & Qt::KeypadModifier) != 0;
    switch (AKey) {
        // Qt gives 0 for a key it could not identify; answering true keeps it from the base class.
        case 0:
            return true;
        case Qt::Key_End:
            // Brings the picture's bottom-right corner to the client's: a width of 800 and a right
            // edge at 1000 move it by -200.
            MovePictureRect2D(width() - p.Right, height() - p.Bottom);
            return true;
        case Qt::Key_Home:
            MovePictureRect2D(-p.Left, -p.Top);
            return true;
        case Qt::Key_Left:
            // The picture moves against the key, so the view travels with it. The step comes from
            // UpdateScrollBars: a view 1008 pixels wide has a page of 960 and a step of 20.
            MovePictureRect2D(FHorzSmallChange, 0);
            return true;
        case Qt::Key_Right:
            MovePictureRect2D(-FHorzSmallChange, 0);
            return true;
        case Qt::Key_Up:
            MovePictureRect2D(0, FVertSmallChange);
            return true;
        case Qt::Key_Down:
            MovePictureRect2D(0, -FVertSmallChange);
            return true;
        case Qt::Key_PageUp:
            MovePictureRect2D(0, FVertLargeChange);
            return true;
        case Qt::Key_PageDown:
            MovePictureRect2D(0, -FVertLargeChange);
            return true;
        case Qt::Key_Plus:
            // The plus of the main keyboard is left to the base class.
            if (!keypad) return false;
            AlterScale(2.0, false, Center());
            return true;
        case Qt::Key_Minus:
            if (!keypad) return false;
            AlterScale(0.5, false, Center());
            return true;
        default:
            return false;
    }
}

void TkwDrawingNavigator::ShowContextMenu(const TPoint& P) {
    const bool keyboard = P.X == -1 && P.Y == -1;
    // A button released outside the client area opens nothing, and the host is not asked.
    if (!keyboard && !rect().contains(P.X, P.Y)) return;
    // The host is asked before the menu is looked at, so it can show its own even when FPopupMenu
    // is not set.
    if (OnContextPopup && OnContextPopup(this, P)) return;
    if (!FPopupMenu || !FPopupMenuAutoPopup) return;
    if (keyboard)
        FPopupMenu->popup(mapToGlobal(QPoint(0, 0)));
    else if (P == FMouseDownPt)
        FPopupMenu->popup(mapToGlobal(QPoint(P.X, P.Y)));
}

// ----- the orbit's routing: its left-button drag is its own, the rest pans

void TkwDrawingNavigator::OrbitMouseDown(QMouseEvent* Event) {
    if (Event->button() != Qt::RightButton && Event->button() != Qt::MiddleButton) return;
    const TPoint p = PosOf(Event);
    MouseDown(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
              p.X - FOrbit3D->x(), p.Y - FOrbit3D->y());
}

void TkwDrawingNavigator::OrbitMouseMove(QMouseEvent* Event) {
    // Left together with another button still passes, and so does a move with no button, which
    // lets MouseMove end a pan.
    if (Event->buttons() == Qt::LeftButton) return;
    const TPoint p = PosOf(Event);
    MouseMove(ShiftOf(Event->modifiers(), Event->buttons()), p.X - FOrbit3D->x(),
              p.Y - FOrbit3D->y());
}

void TkwDrawingNavigator::OrbitMouseUp(QMouseEvent* Event) {
    // The same two buttons as in OrbitMouseDown, so a left release never reaches MouseUp without
    // its press.
    if (Event->button() != Qt::RightButton && Event->button() != Qt::MiddleButton) return;
    const TPoint p = PosOf(Event);
    MouseUp(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
            p.X - FOrbit3D->x(), p.Y - FOrbit3D->y());
}

// ----- the zoom rectangle and the system-menu icons

void TkwDrawingNavigator::PaintZoomingRect(QPainter& APainter) {
    if (!FRectZoomingProcess) return;
    // Only the copy is put in order for drawing; FZoomingRect keeps its direction, which
    // IsZoomRectangle tests on release.
    TRect r = FZoomingRect;
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    APainter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

void TkwDrawingNavigator::SetSysMenuIconsVisible(bool Value) {
    if (Value == SysMenuIconsVisible()) return;
    if (Value) {
        FSysMenuIcons = std::make_unique<TkwSysMenuIcons>(this);
        // Raised once the icons exist, so the handler can already reach them.
        if (OnGetSysMenuIcons) OnGetSysMenuIcons(this);
    } else {
        FSysMenuIcons.reset();
    }
    Repaint();
}

}  // namespace ravlin
