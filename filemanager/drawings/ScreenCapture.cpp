/*
 * Freezes the primary screen into a picture and cuts a rectangle drawn by the user out of it.
 * Start minimises the window and starts a one-shot timer; its timeout grabs the screen, brings the
 * window back and shows this form over the whole screen. The mouse handlers store their points in
 * the frozen picture's pixels, and paintEvent scales them back to the form. The release cuts the
 * area into FCaptured and then calls OnCaptured, which by default opens the preview.
 */
#include "filemanager/drawings/ScreenCapture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "filemanager/common/WindowPort.h"
#include "filemanager/drawings/PreviewWindow.h"
#include "platform/graphics/QtImages.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

TfrmCapt::TfrmCapt(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmCapt");
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    tmCapt = new QTimer(this);
    tmCapt->setObjectName("tmCapt");
    tmCapt->setInterval(2000);
    tmCapt->setSingleShot(true);
    connect(tmCapt, &QTimer::timeout, this, &TfrmCapt::tmCaptTimer);
    OnCaptured = [](TfrmCapt& form) { form.ShowPreview(); };
}

TfrmCapt::~TfrmCapt() = default;

QImage TfrmCapt::GrabScreen() {
    // A Wayland compositor does not hand the screen to a program.
    if (QGuiApplication::platformName().startsWith("wayland")) return {};
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void TfrmCapt::Start(QWidget& window) {
    FWindow = &window;
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    // The wait gives the desktop time to take the window away; calling Start again before it ends
    // begins the wait anew.
    tmCapt->start();
}

void TfrmCapt::tmCaptTimer() {
    tmCapt->stop();
    QImage screen = GrabScreen();
    // Brought back after the grab, so that it is not in the picture, and before the null check, so
    // that a failed grab does not leave it minimised.
    if (FWindow) FWindow->setWindowState(FWindow->windowState() & ~Qt::WindowMinimized);
    if (screen.isNull()) {
        platform::ShowMessage("Capturing the screen is not available on this desktop.", FWindow);
        return;
    }
    ShowFrozen(screen);
}

void TfrmCapt::ShowFrozen(const QImage& screen) {
    FScreen = screen;
    FPressed = false;
    FPress = FRelease = FBandEnd = QPoint();
    if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
    setWindowModality(Qt::ApplicationModal);
    showFullScreen();
    raise();
    activateWindow();
}

// Scales by picture size over form size, as the two differ on a scaled desktop: with a picture
// 3840 wide on a form 1920 wide, x 100 becomes 200. Fractions are cut off.
QPoint TfrmCapt::PicturePoint(const QPointF& at) const {
    if (width() <= 0 || height() <= 0) return at.toPoint();
    return QPoint(int(at.x() * FScreen.width() / width()),
                  int(at.y() * FScreen.height() / height()));
}

// Works for a drag in any direction: a press at (300, 200) and a release at (100, 250) give left
// 100, top 200, width 200 and height 50.
QRect TfrmCapt::Selection() const {
    return QRect(std::min(FPress.x(), FRelease.x()), std::min(FPress.y(), FRelease.y()),
                 std::abs(FRelease.x() - FPress.x()), std::abs(FRelease.y() - FPress.y()));
}

void TfrmCapt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), FScreen);
    if (!FPressed) return;
    // The band is drawn over the picture, inverting what is under its outline.
    QRectF band = QRectF(FPress, FBandEnd).normalized();
    const double sx = FScreen.width() ? double(width()) / FScreen.width() : 1.0;
    const double sy = FScreen.height() ? double(height()) / FScreen.height() : 1.0;
    band = QRectF(band.left() * sx, band.top() * sy, band.width() * sx, band.height() * sy);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band);
}

void TfrmCapt::mousePressEvent(QMouseEvent* event) {
    FPress = FBandEnd = PicturePoint(event->position());
    FPressed = true;
    update();
}

void TfrmCapt::mouseMoveEvent(QMouseEvent* event) {
    if (!FPressed) return;
    FBandEnd = PicturePoint(event->position());
    update();
}

void TfrmCapt::mouseReleaseEvent(QMouseEvent* event) {
    if (!FPressed) return;
    FRelease = PicturePoint(event->position());
    FPressed = false;
    // The picture must be cut before OnCaptured uses it, and this full-screen form, which stays on
    // top, must be hidden before a preview opens.
    FormClose();
    hide();
    if (OnCaptured) OnCaptured(*this);
}

void TfrmCapt::keyPressEvent(QKeyEvent* event) {
    // Escape leaves without a picture.
    if (event->key() == Qt::Key_Escape) {
        FPressed = false;
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmCapt::FormClose() {
    // Cut from the frozen picture, which holds no band.
    FCaptured = platform::Bitmap();
    QRect area = Selection();
    if (area.width() > 0 && area.height() > 0) FCaptured = platform::FromQImage(FScreen.copy(area));
}

void TfrmCapt::ShowPreview() {
    QWidget* owner = FWindow ? FWindow : parentWidget();
    auto* preview = new TfmPreview(owner);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* window = dynamic_cast<TWindowPort*>(FWindow)) {
        const std::string selected = window->FirstSelectedPath();
        if (!selected.empty()) preview->FFileName = selected;
    }
    // The preview gets the address of this form's member, not a copy, so the form must live as
    // long as the preview uses it.
    preview->FBitmap = &FCaptured;
    preview->setWindowModality(Qt::ApplicationModal);
    preview->show();
}

void RegisterScreenCapture() {
    SetCaptureCommand([](QWidget& window) {
        // One form serves a window for repeated captures: it is found by the object name set in
        // the constructor, and the window owns it as its parent.
        auto* form = window.findChild<TfrmCapt*>("frmCapt", Qt::FindDirectChildrenOnly);
        if (!form) form = new TfrmCapt(&window);
        form->Start(window);
    });
}

}  // namespace qeldesk

#include "moc_ScreenCapture.cpp"
