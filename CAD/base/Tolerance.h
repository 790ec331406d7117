#pragma once
// The engine's tolerance rule and its marker constants.
#include <algorithm>
#include <cmath>
#include <limits>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

inline constexpr double kDefaultEps = 1e-9;
inline constexpr double MaxDoubleValue = std::numeric_limits<double>::max();

// An Eps of exactly 0 stands for the default 1e-9.
inline bool IsZeroEps(double value, double eps = kDefaultEps) {
    return std::fabs(value) <= (eps == 0 ? kDefaultEps : eps);
}

// Absolute near zero, relative for large magnitudes.
inline bool IsEqualEps(double a, double b, double eps = kDefaultEps) {
    return std::fabs(a - b) <= std::max(eps, eps * std::min(std::fabs(a), std::fabs(b)));
}

// The same rule on extended precision.
inline bool IsEqualEpsExt(long double a, long double b, long double eps = kDefaultEps) {
    return std::fabs(a - b) <= std::max(eps, eps * std::min(std::fabs(a), std::fabs(b)));
}

inline bool IsEqualFPointsEps(const TFPoint& p1, const TFPoint& p2, double eps = kDefaultEps) {
    return IsZeroEps(p1.X - p2.X, eps) && IsZeroEps(p1.Y - p2.Y, eps) &&
           IsZeroEps(p1.Z - p2.Z, eps);
}

// The distance when the squared distance is above the threshold, else 0.
inline double DistanceFPointAbove(const TFPoint& p1, const TFPoint& p2, double threshold) {
    const double dx = p1.X - p2.X, dy = p1.Y - p2.Y, dz = p1.Z - p2.Z;
    const double sq = dx * dx + dy * dy + dz * dz;
    return sq > threshold ? std::sqrt(sq) : 0.0;
}

inline constexpr TFPoint FPoint(double x, double y, double z = 0) {
    return {x, y, z};
}
inline constexpr TF2DPoint F2DPoint(double x, double y) {
    return {x, y};
}

// Inverted, so that the first point widened into it becomes the box.
inline constexpr TFRect EmptyFRect() {
    return {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
}
inline constexpr TFPoint UndefinedFPoint() {
    return {MaxDoubleValue, MaxDoubleValue, MaxDoubleValue};
}
inline constexpr TFMatrix IdentityMatrix() {
    return {};
}
inline constexpr TFMatrix MirrorYMatrix() {
    return {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}};
}

}  // namespace ravlin
