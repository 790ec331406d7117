#pragma once
// DWG files built in a test, with PNG previews made by Qt.
#include <QBuffer>
#include <QImage>

#include "tests/support/DwgPreviewFiles.h"

namespace qeltest {

inline std::vector<uint8_t> Png(int w, int h, QColor colour = Qt::blue) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

}  // namespace qeltest
