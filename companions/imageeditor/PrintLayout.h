#pragma once
// Where the print dialog puts the picture on the page, in inches: margins, one of nine
// positions, and the size mode; and the lenient reading of the numbers typed for them.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>

namespace rastiv {

enum TPrintSize : uint8_t { psNormal, psFitToPage, psStretchToPage, psSpecified };

struct TPrintSettings {
    double Top = 1, Left = 1, Right = 1, Bottom = 1;  // margins
    int32_t Column = 1, Row = 1;                      // 0 left/top, 1 centre, 2 right/bottom
    TPrintSize Size = psFitToPage;
    double Width = 2, Height = 2;  // the specified size
    double Gamma = 1;
};

// A decimal number with a point; failing that, with its first comma taken as the point ("0,5"
// and "0.5" alike); failing that too, the fallback.
double LenientNumber(const QString& text, double fallback);

// The picture's rectangle on a page of the given size; dpi: the picture's own resolution, for
// its normal size.
QRectF PrintRect(const QSizeF& page, const TPrintSettings& settings, const QSize& pixels,
                 double dpi);

// Each channel raised to 1 / gamma; a gamma of 1 or less than or equal to 0 leaves the picture.
QImage GammaCorrected(const QImage& image, double gamma);

}  // namespace rastiv
