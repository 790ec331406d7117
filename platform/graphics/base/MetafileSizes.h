#pragma once
// Sizes read from an enhanced metafile's header: whether it is small enough to keep whole, and
// its size in millimetres.
#include <cstdint>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

// A metafile of fewer bytes than this counts as small.
inline constexpr uint32_t SmallMetafileBytes = 7340032;

// The header fields the routines read.
struct TMetafileSizeInfo {
    TRect Bounds;  // device units
    TRect Frame;   // hundredths of a millimetre
    uint32_t Bytes = 0;
    // The metafile's own size, hundredths of a millimetre.
    int32_t MMWidth = 0, MMHeight = 0;
};

bool IsSmallMetafile(const TMetafileSizeInfo& info);

// The frame's millimetres per bound unit, times scale, along the frame's first non-zero side;
// the other side follows the metafile's proportions. Bounds of no size count as the metafile's
// own size in millimetres.
TPointF GetMetafileSizeMM(const TMetafileSizeInfo& info, double scale);

}  // namespace platform
