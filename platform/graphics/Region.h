#pragma once
// A device region: a set of pixels kept as non-overlapping rectangles, the value that clip
// regions and region fills are made of.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

// Region kinds as the device reports them; ERROR also marks a failed call.
enum TRegionType : int32_t { rtError = 0, rtNull = 1, rtSimple = 2, rtComplex = 3 };
// Combine modes of the device call.
enum TCombineMode : int32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

class Region {
public:
    Region();  // empty
    explicit Region(const TRect& rect);
    Region(const TPoint* points, size_t count, TPolyFillMode mode);
    static Region FromRects(const std::vector<TRect>& rects);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    TRegionType Type() const;
    bool IsEmpty() const;
    // The bounding box; all-zero when empty.
    TRect Box() const;
    // The region's rectangles in device order: bands from top to bottom, left to right within a
    // band.
    std::vector<TRect> Rects() const;
    bool Contains(TPoint p) const;
    bool operator==(const Region& other) const;

    void Offset(int32_t dx, int32_t dy);
    // this := a <mode> b; answers the resulting type (rtError for an unknown mode, which leaves
    // this as it was).
    TRegionType Combine(const Region& a, const Region& b, TCombineMode mode);
    // this := this <mode> other.
    TRegionType CombineWith(const Region& other, TCombineMode mode) {
        return Combine(*this, other, mode);
    }

    struct Impl;
    const Impl& impl() const { return *impl_; }
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
