#include "platform/graphics/base/MetafileSizes.h"

#include <cmath>

namespace platform {

bool IsSmallMetafile(const TMetafileSizeInfo& info) {
    return info.Bytes < SmallMetafileBytes;
}

TPointF GetMetafileSizeMM(const TMetafileSizeInfo& info, double scale) {
    // In doubles: the sides of a hostile header do not fit 32 bits.
    const TRect& b = info.Bounds;
    const TRect& f = info.Frame;
    TPointF size{std::fabs(double(b.Right) - b.Left), std::fabs(double(b.Bottom) - b.Top)};
    const TPointF frame{std::fabs((double(f.Right) - f.Left) / 100.0),
                        std::fabs((double(f.Bottom) - f.Top) / 100.0)};
    double ratio = 1;
    if (size.X == 0 && size.Y == 0) {
        size = {info.MMWidth / 100.0, info.MMHeight / 100.0};
    } else if (size.X == 0) {
        size.X = size.Y;
    } else if (size.Y == 0) {
        size.Y = size.X;
    } else if (info.MMHeight != 0) {
        ratio = double(info.MMWidth) / info.MMHeight;
    }
    // Nothing to measure by: no size rather than a division by zero.
    if (frame.X == 0) {
        const double s = size.Y != 0 ? scale * frame.Y / size.Y : 0;
        return {ratio * s, s};
    }
    const double s = size.X != 0 ? scale * frame.X / size.X : 0;
    return {s, ratio != 0 ? s / ratio : 0};
}

}  // namespace platform
