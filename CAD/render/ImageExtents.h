#pragma once
// Extents of a drawing image: the margin around the layout box, the widening of very thin
// drawings, the zoom that keeps the image's pixel size in range, and that pixel size.
#include <cstdint>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

struct TkwBorder {
    TkwBorderType Type = btRatio;
    double Size = 0.125;
    bool Without = false;  // no margin at all
};

// The box a layout shows, with and without margin.
struct TkwImageRanges {
    TFRect Pure;  // after the rotation, without margin
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0, ZMin = 0, ZMax = 0;
    double XShift = 0, YShift = 0;  // widening of a disproportionate drawing, each side

    // Left = XMin, Top = YMax, Z1 = ZMin, Right = XMax, Bottom = YMin, Z2 = ZMax.
    TFRect Extents() const { return {XMin, YMax, ZMin, XMax, YMin, ZMax}; }
};

// Left 0, Top 1, Right 1, Bottom 0: stands in for any bad box so that nothing divides by zero.
inline constexpr TFRect kUnitBox{0, 1, 0, 1, 0, 0};

// The ranges of a box taken as it is.
TkwImageRanges RangesWithoutMargin(const TFRect& Box);
// The layout box Box turned by Rot, with the margin added; a thin drawing is widened to a square
// when ResizeDisproportionate is on. A box that turns bad becomes the unit box.
TkwImageRanges RangesWithMargin(const TFRect& Box, const TFMatrix& Rot, const TkwBorder& Border,
                                bool ResizeDisproportionate);

// Pixels per drawing unit: 10 for a small drawing, else at most 1 and never more than 32767
// pixels along the longer side.
double ZoomForSize(double AbsWidth, double AbsHeight);
// One side of the image in pixels, at least 1.
int32_t PixelSide(double AbsSize, double Zoom);

// The grey level that stands out against a background colour (red in the lowest byte).
uint8_t ContrastingGrey(uint32_t Background);

}  // namespace ravlin
