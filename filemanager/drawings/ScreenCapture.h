#pragma once
// Screen capture: the program gets out of the way, freezes the whole screen into a picture,
// lets the user drag a rectangle over it and shows the cut-out in the Preview window. The
// rubber band is drawn over the frozen picture, never into it, so the cut-out holds only what
// the screen showed.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/graphics/Bitmap.h"

class QTimer;

namespace qeldesk {

class TfmPreview;

class TfrmCapt : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCapt(QWidget* owner = nullptr);
    ~TfrmCapt() override;

    // The capture command: the window is minimised and the screen frozen two seconds later.
    void Start(QWidget& window);
    // The screen as it is now; a null picture where it cannot be read (Wayland).
    static QImage GrabScreen();
    // Shows the frozen screen full-size for the user to drag over.
    void ShowFrozen(const QImage& screen);
    // The picture cut out when the mouse was released; empty after a click without a drag.
    const platform::Bitmap& Captured() const { return FCaptured; }
    // The area dragged over, in the frozen picture's pixels.
    QRect Selection() const;

    QTimer* tmCapt = nullptr;
    // Called once the form closes with the picture cut out.
    std::function<void(TfrmCapt& sender)> OnCaptured;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tmCaptTimer();
    void FormClose();
    // A point of this form in the frozen picture's pixels.
    QPoint PicturePoint(const QPointF& at) const;
    void ShowPreview();

    QWidget* FWindow = nullptr;
    QImage FScreen;
    platform::Bitmap FCaptured;
    QPoint FPress, FRelease, FBandEnd;
    bool FPressed = false;
};

// Hooks the capture into every main window: its menu items, the tray menu, the hot key and the
// "grab" message.
void RegisterScreenCapture();

}  // namespace qeldesk
