/*
 * Copies pixels between a Bitmap and a QImage, flattening transparency on the way in, since the
 * 24-bit result has no alpha.
 */
#include "platform/graphics/QtImages.h"

#include <QPainter>
#include <cstring>

#include "platform/graphics/BitmapImpl.h"

namespace platform {

QImage ToQImage(const Bitmap& bitmap) {
    return bitmap.impl().image.copy();
}

Bitmap FromQImage(const QImage& image) {
    if (image.isNull() || image.width() > Bitmap::MaxSide || image.height() > Bitmap::MaxSide)
        return {};
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // The painter ends with this block, before the image it draws on is converted.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    opaque = opaque.convertToFormat(QImage::Format_BGR888);
    Bitmap bitmap(opaque.width(), opaque.height(), pf24bit);
    const size_t row = size_t(opaque.width()) * 3;
    // QImage pads lines to four bytes: at width 5, 15 of 16 are copied.
    for (int32_t y = 0; y < opaque.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), opaque.constScanLine(y), row);
    return bitmap;
}

}  // namespace platform
