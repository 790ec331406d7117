/*
 * Computes colour changes and neighbourhood effects pixel by pixel on 32-bit pictures. Changes
 * that depend on one pixel alone go through a shared mapping loop that works on its own copy.
 * Effects that look at neighbours read one picture and write another, because a pixel already
 * changed would spoil the next result. Values are worked out in wider types and brought back to
 * 0..255 only when a pixel is written. Sharpening builds on the 3 x 3 filter, and opening and
 * closing are built from eroding and dilating.
 */
#include "companions/imageeditor/ImageAdjust.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "companions/imageeditor/ImageGeometry.h"

namespace rastiv {

namespace {

// Rounds first and limits afterwards, with halves going away from zero: 163.5 gives 164, -3 gives
// 0 and 300 gives 255.
int Clamp255(double v) {
    return int(std::clamp(std::lround(v), 0L, 255L));
}

// Calls f once per pixel with the old colour and stores what it returns. The alpha byte is forced
// to 255, so f need not care about it. The cast of the line needs four bytes per pixel, hence the
// conversion first.
template <typename F>
QImage MapColors(const QImage& image, F f) {
    QImage out = Rgb32(image);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) line[x] = f(line[x]) | 0xFF000000u;
    }
    return out;
}

// Moves v, from 0 to 1, part of the way to 1 for a positive percentage and to 0 for a negative
// one, so it cannot leave the range. For 0.4, +50 gives 0.7 and -50 gives 0.2.
double Shifted(double v, int32_t percent) {
    const double p = std::clamp(percent, -100, 100) / 100.0;
    return p >= 0 ? v + (1 - v) * p : v * (1 + p);
}

}  // namespace

QImage ContrastBrightness(const QImage& image, int32_t contrast, int32_t brightness) {
    // Held as a double so that the divisions below keep their fractions: contrast 5 gives a factor
    // of 1.5, where whole numbers would give 1.
    const double c = std::clamp(contrast, -100, 100);
    // -100 flattens to grey, +100 makes the levels eleven times steeper.
    const double factor = c >= 0 ? 1 + c / 10 : 1 + c / 100;
    // Scales 100 percent to the full 255 levels, so with contrast 0 a brightness of 100 makes
    // everything white and -100 everything black.
    const double shift = std::clamp(brightness, -100, 100) * 2.55;
    // The levels turn around 127.5, the middle of 0..255. With contrast -50 the factor is 0.5, and
    // level 200 becomes 72.5 * 0.5 + 127.5 = 163.75, so 164.
    auto level = [&](int v) { return Clamp255((v - 127.5) * factor + 127.5 + shift); };
    return MapColors(
        image, [&](QRgb p) { return qRgb(level(qRed(p)), level(qGreen(p)), level(qBlue(p))); });
}

QImage AdjustHsl(const QImage& image, int32_t hue, int32_t saturation, int32_t lightness) {
    return MapColors(image, [&](QRgb p) {
        float h, s, l, a;
        QColor(p).getHslF(&h, &s, &l, &a);
        // Qt reports hue as 0..1, or -1 for a grey, which is taken as 0 here. Adding 10 whole
        // turns keeps the argument of fmod positive for negative shifts: hue 0.1 with -180 degrees
        // gives 9.6, so 0.6.
        h = h < 0 ? 0 : float(std::fmod(h + hue / 360.0 + 10, 1.0));
        return QColor::fromHslF(h, float(Shifted(s, saturation)), float(Shifted(l, lightness)))
            .rgb();
    });
}

QImage AdjustHsv(const QImage& image, int32_t hue, int32_t saturation, int32_t value) {
    return MapColors(image, [&](QRgb p) {
        float h, s, v, a;
        QColor(p).getHsvF(&h, &s, &v, &a);
        // The hue wraps round exactly as in AdjustHsl; only the third component differs, being
        // value instead of lightness.
        h = h < 0 ? 0 : float(std::fmod(h + hue / 360.0 + 10, 1.0));
        return QColor::fromHsvF(h, float(Shifted(s, saturation)), float(Shifted(v, value))).rgb();
    });
}

QImage AdjustRgb(const QImage& image, int32_t red, int32_t green, int32_t blue) {
    return MapColors(image, [&](QRgb p) {
        // Each channel is limited on its own, so a colour near an end of the range may change its
        // hue as well.
        return qRgb(Clamp255(qRed(p) + red), Clamp255(qGreen(p) + green),
                    Clamp255(qBlue(p) + blue));
    });
}

QImage UserFilter(const QImage& image, const std::array<int32_t, 9>& kernel, int32_t divisor,
                  int32_t bias) {
    const QImage in = Rgb32(image);
    QImage out(in.size(), QImage::Format_RGB32);
    const double d = divisor == 0 ? 1 : divisor;
    for (int y = 0; y < in.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            double r = 0, g = 0, b = 0;
            for (int i = 0; i < 9; ++i) {
                // The index runs along the kernel's rows: i = 5 is column 2 of row 1, the pixel to
                // the right. On the border the coordinates go one outside the picture, so this
                // relies on ClampedPixel accepting them.
                const QRgb p = ClampedPixel(in, x + i % 3 - 1, y + i / 3 - 1);
                r += qRed(p) * kernel[size_t(i)];
                g += qGreen(p) * kernel[size_t(i)];
                b += qBlue(p) * kernel[size_t(i)];
            }
            // The bias is added after the division, so it counts in plain levels whatever the
            // divisor is.
            line[x] = qRgb(Clamp255(r / d + bias), Clamp255(g / d + bias), Clamp255(b / d + bias));
        }
    }
    return out;
}

QImage Equalized(const QImage& image) {
    const QImage in = Rgb32(image);
    // Needed for the search below: without a pixel every count is zero, and find_if would return
    // the end, which must not be dereferenced.
    if (in.isNull()) return in;
    std::array<int64_t, 256> histogram{};
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) ++histogram[size_t(qGray(ClampedPixel(in, x, y)))];
    std::array<double, 256> map{};
    const int64_t total = int64_t(in.width()) * in.height();
    int64_t sum = 0;
    // The count of the darkest level present. Subtracting it sends that level to 0 and the
    // brightest to 255.
    const int64_t first =
        *std::find_if(histogram.begin(), histogram.end(), [](int64_t n) { return n > 0; });
    for (size_t i = 0; i < 256; ++i) {
        sum += histogram[i];
        // With 25 pixels at level 50, 50 at 100 and 25 at 200, first is 25: level 50 maps to 0,
        // 100 to 255 * 50 / 75 = 170 and 200 to 255. A picture of one single level would divide by
        // zero, so it keeps its levels.
        map[i] = total > first ? 255.0 * double(sum - first) / double(total - first) : double(i);
    }
    return MapColors(in, [&](QRgb p) {
        const int g = qGray(p);
        // All three channels are scaled by new grey over old grey, which keeps their proportions
        // until one hits 255. Black has no such ratio and is left as it is.
        const double k = g > 0 ? map[size_t(g)] / g : 1;
        return g == 0
                   ? p
                   : qRgb(Clamp255(qRed(p) * k), Clamp255(qGreen(p) * k), Clamp255(qBlue(p) * k));
    });
}

QImage Sharpened(const QImage& image, int32_t amount) {
    const QImage in = Rgb32(image);
    const QImage blur = UserFilter(in, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9);
    const double k = amount / 100.0;
    QImage out(in.size(), QImage::Format_RGB32);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            // A level of 100 whose blurred neighbourhood is 80 becomes 110 at 50 percent. Where
            // picture and blur agree nothing changes.
            const QRgb p = ClampedPixel(in, x, y), q = ClampedPixel(blur, x, y);
            out.setPixel(x, y,
                         qRgb(Clamp255(qRed(p) + k * (qRed(p) - qRed(q))),
                              Clamp255(qGreen(p) + k * (qGreen(p) - qGreen(q))),
                              Clamp255(qBlue(p) + k * (qBlue(p) - qBlue(q)))));
        }
    return out;
}

QImage BumpMapped(const QImage& image, int32_t depth, int32_t mix) {
    const QImage in = Rgb32(image);
    QImage out(in.size(), QImage::Format_RGB32);
    const double m = std::clamp(mix, 0, 100) / 100.0;
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            // The slope towards the light decides how bright the relief is.
            const int slope =
                qGray(ClampedPixel(in, x - 1, y - 1)) - qGray(ClampedPixel(in, x + 1, y + 1));
            // A flat area has no slope and gives the middle grey 128. A slope of 20 at depth 4
            // gives 128 + 40 = 168.
            const int relief = Clamp255(128 + slope * std::clamp(depth, 1, 10) / 2.0);
            const QRgb p = ClampedPixel(in, x, y);
            out.setPixel(x, y,
                         qRgb(Clamp255(qRed(p) * m + relief * (1 - m)),
                              Clamp255(qGreen(p) * m + relief * (1 - m)),
                              Clamp255(qBlue(p) * m + relief * (1 - m))));
        }
    return out;
}

QImage Lensed(const QImage& image, const QPoint& centre, int32_t radius, double refraction) {
    const QImage in = Rgb32(image);
    // Starting from a copy leaves everything outside the lens as it was, since the loops write
    // only inside its circle.
    QImage out = in.copy();
    if (radius <= 0 || refraction <= 0) return out;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (!in.rect().contains(x, y)) continue;
            const double dx = x - centre.x(), dy = y - centre.y();
            const double r = std::hypot(dx, dy);
            if (r >= radius) continue;
            // Nearer the middle the lens magnifies most, at its rim not at all.
            const double z = std::sqrt(double(radius) * radius - r * r);
            // With refraction 2 and radius 100, a pixel 60 from the centre has z = 80 and k = 1 /
            // 1.8, so it shows what lies about 33 from the centre. At the centre k is 1 /
            // refraction, and at the rim it is 1.
            const double k = 1 / (1 + (refraction - 1) * z / radius);
            out.setPixel(x, y,
                         ClampedPixel(in, int(std::lround(centre.x() + dx * k)),
                                      int(std::lround(centre.y() + dy * k))));
        }
    return out;
}

QImage Waved(const QImage& image, int32_t amplitude, int32_t wavelength, int32_t phase) {
    const QImage in = Rgb32(image);
    QImage out(in.size(), QImage::Format_RGB32);
    const double length = std::max(wavelength, 1);
    for (int y = 0; y < in.height(); ++y) {
        const double angle = 2 * std::numbers::pi * (y / length + phase / 360.0);
        // With amplitude 10, wave length 40 and phase 0, row 10 is a quarter wave down and moves
        // 10 pixels to the right. A phase of 360 degrees is one full wave.
        const auto shift = int(std::lround(amplitude * std::sin(angle)));
        for (int x = 0; x < in.width(); ++x) out.setPixel(x, y, ClampedPixel(in, x - shift, y));
    }
    return out;
}

QImage Morphed(const QImage& image, TMorphFilter filter, int32_t window) {
    // Eroding first removes bright specks smaller than the window, and dilating then gives larger
    // areas their size back. Closing does the reverse for dark specks. The inner calls use the two
    // basic filters, so the recursion ends there.
    if (filter == mfOpen) return Morphed(Morphed(image, mfErode, window), mfDilate, window);
    if (filter == mfClose) return Morphed(Morphed(image, mfDilate, window), mfErode, window);
    const QImage in = Rgb32(image);
    QImage out(in.size(), QImage::Format_RGB32);
    // The window reaches this far each way: 3 gives 1, and an even 4 gives 2 and so acts like 5. A
    // size of 1 or less leaves the colours unchanged.
    const int half = std::max(window, 1) / 2;
    const bool erode = filter == mfErode;
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            // The start is the value that any pixel can replace, 255 for a minimum and 0 for a
            // maximum.
            int r = erode ? 255 : 0, g = r, b = r;
            for (int dy = -half; dy <= half; ++dy)
                for (int dx = -half; dx <= half; ++dx) {
                    const QRgb p = ClampedPixel(in, x + dx, y + dy);
                    r = erode ? std::min(r, qRed(p)) : std::max(r, qRed(p));
                    g = erode ? std::min(g, qGreen(p)) : std::max(g, qGreen(p));
                    b = erode ? std::min(b, qBlue(p)) : std::max(b, qBlue(p));
                }
            out.setPixel(x, y, qRgb(r, g, b));
        }
    return out;
}

}  // namespace rastiv
