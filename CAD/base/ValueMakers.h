#pragma once
// Makers and converters of the value records, by value.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

inline constexpr TF2DRect F2DRect(double Left, double Top, double Right, double Bottom) {
    return {Left, Top, Right, Bottom};
}
inline constexpr TFRect FRect(double Left, double Top, double Z1, double Right, double Bottom,
                              double Z2) {
    return {Left, Top, Z1, Right, Bottom, Z2};
}
inline constexpr TFRect FlatFRect(double Left, double Top, double Right, double Bottom) {
    return {Left, Top, 0, Right, Bottom, 0};
}
inline constexpr TFRect FRectOfCorners(const TFPoint& TopLeft, const TFPoint& BottomRight) {
    return {TopLeft.X, TopLeft.Y, TopLeft.Z, BottomRight.X, BottomRight.Y, BottomRight.Z};
}
inline constexpr TkwLine LineOfPoints(const TFPoint& P1, const TFPoint& P2) {
    return {P1, P2};
}
inline constexpr TkwViewBox MakeViewBox(double X, double Y, double Width, double Height) {
    return {0, X, Y, Width, Height};
}

// A zero-filled memory block holding the point; the caller frees it with FreeMemAndNil.
TFPoint* AllocFPoint(double X, double Y, double Z);

inline constexpr TF2DPoint CopyF2DPoint(const TF2DPoint& P) {
    return P;
}
inline constexpr TF2DPoint PointToF2DPoint(const TPoint& P) {
    return {double(P.X), double(P.Y)};
}
inline constexpr TFPoint F2DPointToFPoint(const TF2DPoint& P) {
    return {P.X, P.Y, 0};
}
inline constexpr TFPoint PointToFPoint(const TPoint& P) {
    return {double(P.X), double(P.Y), 0};
}
inline constexpr TF2DRect FRectToF2DRect(const TFRect& R) {
    return {R.Left, R.Top, R.Right, R.Bottom};
}
inline constexpr TFRect F2DRectToFRect(const TF2DRect& R) {
    return {R.Left, R.Top, 0, R.Right, R.Bottom, 0};
}

// Nearest integer, ties to even, saturated to the 32-bit range; no number gives 0.
int32_t RoundToIntClamped(double Value);
TRect F2DRectToIntRect(const TF2DRect& R);
TRect FRectToRect(const TFRect& R);

// X and Y rounded (ties to even) and always saturated at -2147483647..2147483647 with their sign,
// so that far-off points stay on their side of the screen. Clamp is kept for callers that pass it.
TPoint FPointToPoint(const TFPoint& P, bool Clamp = true);

// Value limited to -Limit..Limit.
inline void ClampInteger(int32_t& Value, int32_t Limit) {
    if (Value > Limit)
        Value = Limit;
    else if (Value < -Limit)
        Value = -Limit;
}

// Text with a trailing path delimiter added when it is not empty and lacks one.
std::string AppendPathDelimiter(std::string_view Text);
inline std::string JoinWithHashSign(std::string_view A, std::string_view B) {
    std::string r(A);
    r += '#';
    r += B;
    return r;
}

inline void SwapIntegers(int32_t& A, int32_t& B) {
    std::swap(A, B);
}
inline void SwapIntegerPair(int32_t& A, int32_t& B) {
    std::swap(A, B);
}

}  // namespace ravlin
