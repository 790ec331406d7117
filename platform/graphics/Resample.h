#pragma once
// Resampling of 24-bit bitmaps by a separable filter: rows first into a work bitmap, then
// columns. Thumbnails of pictures are shrunk (or enlarged) with it, and the image editor zooms with
// its filters.
#include <array>
#include <cstdint>

#include "platform/core/Exception.h"
#include "platform/graphics/Bitmap.h"

namespace platform {

using TFilterFunction = float (*)(float x);

struct TResampleFilter {
    const char* Name;
    TFilterFunction Filter;
    float Width;  // the kernel is 0 beyond this distance
};

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3" and "Mitchell", in this order.
extern const std::array<TResampleFilter, 7> ResampleFilters;

// Resamples source into destination's current size; both end up 24 bits per pixel. A source
// without pixels raises platform::Exception "Source bitmap too small" and leaves destination
// as it was.
void ResampleBitmap(const platform::Bitmap& source, platform::Bitmap& destination,
                    TFilterFunction filter, float width);

}  // namespace platform
