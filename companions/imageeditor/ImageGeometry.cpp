/*
 * Turns, mirrors, resizes, crops, fills and pastes pictures, returning the result and leaving the
 * argument unchanged. Most functions bring the picture to RGB32 through Rgb32, so their row loops
 * can treat a scan line as QRgb values. Sizes or rectangles that make no sense generally give the
 * picture back instead of an error. ClampedPixel serves neighbourhood filters that read past the
 * border.
 */
#include "companions/imageeditor/ImageGeometry.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "platform/graphics/QtImages.h"
#include "platform/graphics/Resample.h"

namespace rastiv {

QImage Rgb32(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// The picture must be RGB32 and not empty, since the row is read as QRgb and an empty range cannot
// be clamped to. Coordinates outside repeat the nearest border pixel: x = -1 reads column 0.
QRgb ClampedPixel(const QImage& rgb32, int x, int y) {
    x = std::clamp(x, 0, rgb32.width() - 1);
    y = std::clamp(y, 0, rgb32.height() - 1);
    return reinterpret_cast<const QRgb*>(rgb32.constScanLine(y))[x];
}

QImage Flipped(const QImage& image, bool vertical) {
    return Rgb32(image).mirrored(!vertical, vertical);
}

QImage Rotated(const QImage& image, double degrees, bool antialias, QRgb background) {
    if (image.isNull()) return image;
    // The screen's y axis points down, so a turn to the left is a negative angle there.
    const QTransform turn = QTransform().rotate(-degrees);
    // The turned corners may lie at negative coordinates. A quarter turn of 100 x 50 needs 50 x
    // 100; without the small allowance, a width of 50.0000000001 would round up to 51.
    const QRectF bounds = turn.mapRect(QRectF(image.rect()));
    // A whole turn's bounds are whole numbers up to rounding noise.
    const QSize size(int(std::ceil(bounds.width() - 1e-6)), int(std::ceil(bounds.height() - 1e-6)));
    QImage out(size, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, antialias);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    // Qt applies the left factor first: the picture is turned about its origin, then shifted so
    // that its bounds begin at 0, 0.
    painter.setTransform(turn * QTransform::fromTranslate(-bounds.left(), -bounds.top()));
    painter.drawImage(0, 0, Rgb32(image));
    return out;
}

QImage ResizedCanvas(const QImage& image, int32_t width, int32_t height, QRgb background) {
    if (width <= 0 || height <= 0) return image;
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(background);
    // The picture stays at the top left, so a smaller canvas cuts the right and bottom and a
    // larger one shows background there. The temporary painter ends with this statement, before
    // the picture is returned.
    QPainter(&out).drawImage(0, 0, Rgb32(image));
    return out;
}

QImage Resampled(const QImage& image, int32_t width, int32_t height, int32_t filter) {
    if (width <= 0 || height <= 0 || image.isNull()) return image;
    // Filter 0 and numbers outside the table take the nearest pixel; the others index
    // ResampleFilters.
    if (filter <= 0 || filter >= int32_t(platform::ResampleFilters.size()))
        return Rgb32(image).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const platform::TResampleFilter& f = platform::ResampleFilters[size_t(filter)];
    platform::Bitmap out(width, height, platform::pf24bit);
    platform::ResampleBitmap(platform::FromQImage(image), out, f.Filter, f.Width);
    return Rgb32(platform::ToQImage(out));
}

QImage Cleared(const QImage& image, QRgb color) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(color);
    return out;
}

QImage Cropped(const QImage& image, const QRect& rect) {
    const QRect inside = rect.intersected(image.rect());
    // A rectangle wholly outside leaves the picture uncropped, while one partly outside is cut to
    // the overlap.
    return inside.isEmpty() ? image : Rgb32(image.copy(inside));
}

QImage Filled(const QImage& image, const QImage& mask, QRgb color) {
    QImage out = Rgb32(image);
    if (mask.size() != out.size()) return out;
    // One byte a pixel whatever the mask's format was, so marks[x] belongs to line[x]. Every
    // nonzero value counts as marked; there is no blending by strength.
    const QImage marks8 = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* marks = marks8.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            if (marks[x]) line[x] = color;
    }
    return out;
}

QImage PastedToRect(const QImage& image, const QImage& clip, const QRect& rect) {
    QImage out = Rgb32(image);
    if (clip.isNull() || rect.isEmpty()) return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the clip to the rectangle without keeping its proportions, and its transparent
    // parts let the picture show through.
    painter.drawImage(rect, clip);
    return out;
}

QImage PastedAt(const QImage& image, const QImage& clip, const QPoint& at) {
    QImage out = Rgb32(image);
    if (!clip.isNull()) QPainter(&out).drawImage(at, clip);
    return out;
}

}  // namespace rastiv
