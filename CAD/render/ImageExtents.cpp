/*
 * Works out, from its arguments alone, the ranges a drawing is shown in, the zoom and pixel size
 * for it, and a grey to set against a background. A box is turned, given its margin and, on
 * request, widened when very thin; a bad box is replaced by the unit box.
 */
#include "CAD/render/ImageExtents.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Boxes.h"

namespace ravlin {

TkwImageRanges RangesWithoutMargin(const TFRect& Box) {
    TkwImageRanges r;
    r.Pure = Box;
    r.XMin = Box.Left;
    r.XMax = Box.Right;
    r.YMin = Box.Bottom;
    r.YMax = Box.Top;
    r.ZMin = Box.Z1;
    r.ZMax = Box.Z2;
    return r;
}

namespace {

// A global border is an absolute size, any other a fraction of the side: 0.1 of 200 gives 20. A
// negative result becomes 1.
double Margin(const TkwBorder& Border, double Size) {
    if (Border.Without) return 0;
    const double m = Border.Type == btGlobal ? std::fabs(Border.Size) : Border.Size * Size;
    return m < 0 ? 1 : m;
}

// Widens the shorter range to the longer one when one is more than 16 times the other.
void WidenThinDrawing(TkwImageRanges& r) {
    const double w = std::fabs(r.XMax - r.XMin), h = std::fabs(r.YMax - r.YMin);
    if (w == 0 || h / w > 16) {
        // Half the difference goes to each side: 10 by 200 gets a shift of 95 and becomes 200
        // wide.
        r.XShift = (h - w) / 2;
        r.XMin -= r.XShift;
        r.XMax += r.XShift;
    } else if (h == 0 || w / h > 16) {
        r.YShift = (w - h) / 2;
        r.YMin -= r.YShift;
        r.YMax += r.YShift;
    }
}

}  // namespace

TkwImageRanges RangesWithMargin(const TFRect& Box, const TFMatrix& Rot, const TkwBorder& Border,
                                bool ResizeDisproportionate) {
    // The corners of an inverted box would turn into a huge good one.
    if (IsBadFRect(Box)) return RangesWithoutMargin(kUnitBox);
    const TFRect turned = GetTransformedFRect(Box, Rot);
    if (IsBadFRect(turned)) return RangesWithoutMargin(kUnitBox);
    TkwImageRanges r;
    // Pure keeps the turned box without margin or widening.
    r.Pure = turned;
    const double mx = Margin(Border, turned.Right - turned.Left);
    const double my = Margin(Border, turned.Top - turned.Bottom);
    r.XMin = turned.Left - mx;
    r.XMax = turned.Right + mx;
    r.YMin = turned.Bottom - my;
    r.YMax = turned.Top + my;
    r.ZMin = turned.Z1;
    r.ZMax = turned.Z2;
    if (ResizeDisproportionate) WidenThinDrawing(r);
    return r;
}

// The longer side decides: below 10 the zoom is 10, up to 32767 it is 1, and beyond that the side
// is fitted to 32767, so 65534 gives 0.5.
double ZoomForSize(double AbsWidth, double AbsHeight) {
    const double w = AbsWidth == 0 ? 1e-20 : std::fabs(AbsWidth);
    const double h = AbsHeight == 0 ? 1e-20 : std::fabs(AbsHeight);
    const double a = std::max(w, h);
    if (!(a >= 10)) return 10;
    return std::min(1.0, 32767 / a);
}

int32_t PixelSide(double AbsSize, double Zoom) {
    const double v = std::nearbyint(AbsSize * Zoom + 0.5);
    // Written as a negation so that NaN also ends as 1.
    if (!(v >= 1)) return 1;
    return v >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
}

uint8_t ContrastingGrey(uint32_t Background) {
    // Black would give black again by the formula below. Pure green gives 0.7 * 182.4, about 128.
    if (Background == 0) return 255;
    const double r = Background & 0xFF, g = (Background >> 8) & 0xFF, b = (Background >> 16) & 0xFF;
    const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return static_cast<uint8_t>(std::clamp(std::nearbyint(0.7 * l), 0.0, 255.0));
}

}  // namespace ravlin
