/*
 * Rounds floating-point rectangles and points to integer ones, keeping each coordinate in range,
 * and also allocates points and ends paths with a slash.
 */
#include "CAD/base/ValueMakers.h"

#include <new>

#include "CAD/base/TypedLists.h"

namespace ravlin {

TFPoint* AllocFPoint(double X, double Y, double Z) {
    return new (AllocMem(sizeof(TFPoint))) TFPoint{X, Y, Z};
}

// The limits are tested before the cast because converting an out-of-range double is undefined.
// Ties go to even: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToIntClamped(double Value) {
    if (std::isnan(Value)) return 0;
    if (Value >= 2147483647.0) return 2147483647;
    if (Value <= -2147483648.0) return -2147483647 - 1;
    return int32_t(std::nearbyint(Value));  // the default rounding mode: ties to even
}

TRect F2DRectToIntRect(const TF2DRect& R) {
    return {RoundToIntClamped(R.Left), RoundToIntClamped(R.Top), RoundToIntClamped(R.Right),
            RoundToIntClamped(R.Bottom)};
}

TRect FRectToRect(const TFRect& R) {
    return {RoundToIntClamped(R.Left), RoundToIntClamped(R.Top), RoundToIntClamped(R.Right),
            RoundToIntClamped(R.Bottom)};
}

namespace {

// The lower bound is one above the int32_t minimum, so negating a result cannot overflow.
int32_t SaturatedCoordinate(double V) {
    if (std::isnan(V)) return 0;
    if (V >= 2147483647.0) return 2147483647;
    if (V <= -2147483647.0) return -2147483647;
    return int32_t(std::nearbyint(V));
}

}  // namespace

TPoint FPointToPoint(const TFPoint& P, bool Clamp) {
    (void)Clamp;
    return {SaturatedCoordinate(P.X), SaturatedCoordinate(P.Y)};
}

// Empty text stays empty instead of becoming the root "/".
std::string AppendPathDelimiter(std::string_view Text) {
    std::string r(Text);
    if (!r.empty() && r.back() != '/') r += '/';
    return r;
}

}  // namespace ravlin
