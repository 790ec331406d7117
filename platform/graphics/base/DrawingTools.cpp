/*
 * Turns packed pen style bits into a TPen, and converts a font between its Height in device units
 * and its size in points, through PixelsPerInch and 72 points to the inch.
 */
#include "platform/graphics/base/DrawingTools.h"

#include <cmath>

namespace platform {

// Each group of bits is masked and matched on its own; a value without a case falls back to solid,
// round cap or round join instead of failing. Mode and MiterLimit keep their defaults.
TPen MakeGeometricPen(uint32_t styleBits, int32_t width, TColor color) {
    TPen pen;
    pen.Color = color;
    pen.Width = width;
    pen.Geometric = (styleBits & PS_GEOMETRIC) != 0;
    switch (styleBits & PS_STYLE_MASK) {
        case PS_DASH:
            pen.Style = psDash;
            break;
        case PS_DOT:
            pen.Style = psDot;
            break;
        case PS_DASHDOT:
            pen.Style = psDashDot;
            break;
        case PS_DASHDOTDOT:
            pen.Style = psDashDotDot;
            break;
        case PS_NULL:
            pen.Style = psClear;
            break;
        case PS_INSIDEFRAME:
            pen.Style = psInsideFrame;
            break;
        default:
            pen.Style = psSolid;
            break;
    }
    switch (styleBits & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            pen.EndCap = pecSquare;
            break;
        case PS_ENDCAP_FLAT:
            pen.EndCap = pecFlat;
            break;
        default:
            pen.EndCap = pecRound;
            break;
    }
    switch (styleBits & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            pen.Join = pjBevel;
            break;
        case PS_JOIN_MITER:
            pen.Join = pjMiter;
            break;
        default:
            pen.Join = pjRound;
            break;
    }
    return pen;
}

int32_t TFont::Size() const {
    if (PixelsPerInch <= 0) return 0;
    // Height -13 at 96 pixels per inch gives 9.75, reported as 10 points.
    return int32_t(std::lround(-double(Height) * 72.0 / PixelsPerInch));
}

void TFont::SetSize(int32_t points) {
    // The minus marks a character height: 10 points at 96 pixels per inch give 13.33, stored as
    // -13.
    Height = -int32_t(std::lround(double(points) * PixelsPerInch / 72.0));
}

}  // namespace platform
