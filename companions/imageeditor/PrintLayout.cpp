/*
 * Holds the arithmetic behind printing, free of widgets and shared state. Typed text becomes
 * numbers, settings and page size become a rectangle in inches, and a picture gets its gamma
 * applied. Callers scale the rectangle to their own device.
 */
#include "companions/imageeditor/PrintLayout.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace rastiv {

namespace {

// The whole text must be a number, so "2cm" fails although value may already hold 2; use value
// only on true. from_chars ignores the locale and expects a point.
bool ParseDecimal(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Where a length goes in the room for the column or row: 0 start, 1 centre, 2 end.
double Place(double start, double room, double length, int32_t where) {
    // With start 1, room 6 and length 2 the results are 1, 3 and 5. A length beyond the room makes
    // the difference negative, so a centred picture sticks out equally on both sides.
    return start + (room - length) * std::clamp(where, 0, 2) / 2.0;
}

}  // namespace

double LenientNumber(const QString& text, double fallback) {
    std::string s = text.trimmed().toStdString();
    double value = 0;
    if (ParseDecimal(s, value)) return value;
    if (const size_t comma = s.find(','); comma != std::string::npos) {
        // Only the first comma is replaced: "1,234" gives 1.234, while "1,2,3" still fails and
        // gives the fallback.
        s[comma] = '.';
        if (ParseDecimal(s, value)) return value;
    }
    return fallback;
}

QRectF PrintRect(const QSizeF& page, const TPrintSettings& s, const QSize& pixels, double dpi) {
    const QRectF room(s.Left, s.Top, page.width() - s.Left - s.Right,
                      page.height() - s.Top - s.Bottom);
    QSizeF size;
    switch (s.Size) {
        case psNormal:
            // 960 pixels at 96 dpi are 10 inches. The room does not limit this, so the picture may
            // run over the margins.
            size = QSizeF(pixels) / (dpi > 0 ? dpi : 96);
            break;
        case psFitToPage:
            // 800 x 600 pixels in a room of 6 x 9 become 6 x 4.5; the position then matters in
            // height only.
            size = QSizeF(pixels).scaled(room.size(), Qt::KeepAspectRatio);
            break;
        case psStretchToPage:
            size = room.size();
            break;
        case psSpecified:
            size = QSizeF(s.Width, s.Height);
            break;
    }
    return QRectF(Place(room.left(), room.width(), size.width(), s.Column),
                  Place(room.top(), room.height(), size.height(), s.Row), size.width(),
                  size.height());
}

QImage GammaCorrected(const QImage& image, double gamma) {
    // Converted before the check, so the result is RGB32 in either case.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    if (gamma <= 0 || gamma == 1) return out;
    // One table entry per channel value saves a pow per pixel. At gamma 2 the value 64 becomes
    // 128, while 0 and 255 stay.
    std::array<int, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = int(std::lround(255 * std::pow(i / 255.0, 1 / gamma)));
    for (int y = 0; y < out.height(); ++y) {
        // scanLine detaches shared data, so the caller's picture is not written to.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgb(table[size_t(qRed(line[x]))], table[size_t(qGreen(line[x]))],
                           table[size_t(qBlue(line[x]))]);
    }
    return out;
}

}  // namespace rastiv
