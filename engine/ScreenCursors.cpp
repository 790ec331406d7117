#include "engine/ScreenCursors.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>
#include <array>
#include <optional>

namespace ravlin {

namespace {

constexpr int kSide = 32;

// A monochrome 32 x 32 cursor: what the painter draws shows black on a white outline.
QCursor MonoCursor(void (*draw)(QPainter&), int hotX, int hotY) {
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 3));
    draw(p);
    p.setPen(QPen(Qt::black, 1));
    draw(p);
    p.end();
    return QCursor(picture, hotX, hotY);
}

// A circular arrow around the middle, open at the top right, its head there.
void CircularArrow(QPainter& p) {
    p.drawArc(QRect(7, 7, 17, 17), 60 * 16, 300 * 16);
    p.drawLine(20, 8, 24, 4);
    p.drawLine(20, 8, 25, 10);
}

void OrbitX(QPainter& p) {
    CircularArrow(p);
    p.drawLine(2, 15, 29, 15);
}

void OrbitY(QPainter& p) {
    CircularArrow(p);
    p.drawLine(15, 2, 15, 29);
}

void OrbitXY(QPainter& p) {
    CircularArrow(p);
    p.drawArc(QRect(4, 11, 23, 9), 0, 360 * 16);
}

void Cross(QPainter& p) {
    // Open in the middle, so the pixel under the hot spot stays visible.
    p.drawLine(15, 2, 15, 12);
    p.drawLine(15, 18, 15, 29);
    p.drawLine(2, 15, 12, 15);
    p.drawLine(18, 15, 29, 15);
}

QCursor HandFlat() {
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 224, 189));
    // A flat hand: the palm and four fingers, the thumb to the left.
    p.drawRoundedRect(QRect(5, 10, 14, 12), 3, 3);
    for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRect(6 + i * 3, 2 + (i % 3), 3, 10), 1, 1);
    p.drawRoundedRect(QRect(1, 11, 6, 3), 1, 1);
    p.end();
    return QCursor(picture, 8, 8);
}

}  // namespace

QCursor ScreenCursor(int32_t AIndex) {
    static std::array<std::optional<QCursor>, 7> made;
    switch (AIndex) {
        case crSizeNESW:
            return QCursor(Qt::SizeBDiagCursor);
        case crSizeNS:
            return QCursor(Qt::SizeVerCursor);
        case crSizeNWSE:
            return QCursor(Qt::SizeFDiagCursor);
        case crSizeWE:
            return QCursor(Qt::SizeHorCursor);
        case crSizeAll:
            return QCursor(Qt::SizeAllCursor);
        default:
            break;
    }
    if (AIndex < 1 || AIndex > 6) return QCursor(Qt::ArrowCursor);
    std::optional<QCursor>& c = made[size_t(AIndex)];
    if (!c) {
        switch (AIndex) {
            case crOrbitX:
                c = MonoCursor(OrbitX, 15, 15);
                break;
            case crOrbitY:
                c = MonoCursor(OrbitY, 15, 15);
                break;
            case crOrbitZ:
                c = MonoCursor(CircularArrow, 15, 15);
                break;
            case crOrbitXY:
                c = MonoCursor(OrbitXY, 15, 15);
                break;
            case 5:
                c = HandFlat();
                break;
            default:
                c = MonoCursor(Cross, 15, 15);
        }
    }
    return *c;
}

}  // namespace ravlin
