#pragma once
// Read access to a run of points, from an array or from the point-array interface, so that the
// polygon routines serve both without copying.
#include <cstddef>
#include <span>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

struct SpanPoints {
    std::span<const TFPoint> P;
    size_t size() const { return P.size(); }
    const TFPoint& operator[](size_t i) const { return P[i]; }
};

struct InterfacePoints {
    const IkwArrayFPoint& P;
    size_t size() const {
        const int32_t n = P.GetFPointCount();
        return n > 0 ? size_t(n) : 0;
    }
    TFPoint operator[](size_t i) const { return P.GetFPoint(int32_t(i)); }
};

}  // namespace ravlin
