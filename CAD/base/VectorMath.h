/*
 * Supplies vector, distance and comparison helpers for points and rectangles as inline functions
 * that keep no state. Results are returned by value; only the swaps and the quarter turn change
 * their arguments. Several length helpers pass through Hypot3Eps, so its cut-off on the squared
 * length carries over to distances and to normalizing. The comparisons differ in whether the limit
 * itself counts as equal and whether Z takes part, so one cannot simply replace another.
 */
#pragma once
// Point arithmetic, lengths and tolerant comparisons on the value records.
// These run for every point of every entity, so they are inline and allocate nothing.
#include <cmath>
#include <utility>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Tolerance.h"

namespace ravlin {

// --- point arithmetic -------------------------------------------------------

inline TFPoint AddFPoint(const TFPoint& p1, const TFPoint& p2) {
    return {p1.X + p2.X, p1.Y + p2.Y, p1.Z + p2.Z};
}
inline TFPoint AddFPoint2D(const TFPoint& p1, const TFPoint& p2) {
    // Z is dropped, not summed: heights of 5 and 7 still give 0.
    return {p1.X + p2.X, p1.Y + p2.Y, 0};
}
inline TF2DPoint AddF2DPoint(const TF2DPoint& p1, const TF2DPoint& p2) {
    return {p1.X + p2.X, p1.Y + p2.Y};
}
inline TFPoint SubFPoint(const TFPoint& p1, const TFPoint& p2) {
    return {p1.X - p2.X, p1.Y - p2.Y, p1.Z - p2.Z};
}
inline TFPoint SubFPoint2D(const TFPoint& p1, const TFPoint& p2) {
    return {p1.X - p2.X, p1.Y - p2.Y, 0};
}
inline TFPoint MidFPoint(const TFPoint& p1, const TFPoint& p2) {
    return {(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2, (p1.Z + p2.Z) / 2};
}
inline TFPoint MidFPoint2D(const TFPoint& p1, const TFPoint& p2) {
    return {(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2, 0};
}
// P mirrored through C.
inline TFPoint ReflectFPoint(const TFPoint& p, const TFPoint& c) {
    // C is the midpoint of P and the result: a coordinate of 1 mirrored through 3 gives 2 * 3 - 1
    // = 5.
    return {2 * c.X - p.X, 2 * c.Y - p.Y, 2 * c.Z - p.Z};
}
inline TFPoint ScaleFPoint(const TFPoint& p, const TFPoint& s) {
    return {p.X * s.X, p.Y * s.Y, p.Z * s.Z};
}
inline TFPoint MultiplyFPoint(const TFPoint& p, double f) {
    return {p.X * f, p.Y * f, p.Z * f};
}
inline TF2DPoint ScaleF2DPoint(const TF2DPoint& p, double f) {
    return {p.X * f, p.Y * f};
}
inline TFPoint NegateFPoint(const TFPoint& p) {
    return {-p.X, -p.Y, -p.Z};
}
inline TFPoint AbsFPoint(const TFPoint& p) {
    return {std::fabs(p.X), std::fabs(p.Y), std::fabs(p.Z)};
}
inline TFPoint AbsFPointXY(const TFPoint& p) {
    return {std::fabs(p.X), std::fabs(p.Y), p.Z};
}

// -1 for a negative value, else 1 (0 gives 1).
inline double SignNonZero(double x) {
    return x < 0 ? -1.0 : 1.0;
}
inline TFPoint SignFPoint(const TFPoint& p) {
    return {SignNonZero(p.X), SignNonZero(p.Y), SignNonZero(p.Z)};
}
// (1, 1, 1) unless all three coordinates can be inverted.
inline TFPoint ReciprocalFPoint(const TFPoint& p) {
    // One zero replaces the whole result: (2, 0, 4) gives (1, 1, 1), not a mix of inverted and
    // kept axes.
    if (p.X == 0 || p.Y == 0 || p.Z == 0) return {1, 1, 1};
    return {1 / p.X, 1 / p.Y, 1 / p.Z};
}
inline TFPoint CrossFPoint(const TFPoint& p, const TFPoint& q) {
    return {p.Y * q.Z - p.Z * q.Y, p.Z * q.X - p.X * q.Z, p.X * q.Y - p.Y * q.X};
}
inline double CrossFPoint2D(const TFPoint& p, const TFPoint& q) {
    // The Z part of CrossFPoint: positive when q lies counter-clockwise from p with Y upwards, as
    // (1, 0) with (0, 1) gives 1, and 0 for parallel vectors.
    return p.X * q.Y - p.Y * q.X;
}
inline double DotFPoint(const TFPoint& p, const TFPoint& q) {
    return p.X * q.X + p.Y * q.Y + p.Z * q.Z;
}
inline double Det2(double a, double b, double c, double d) {
    return a * d - b * c;
}
// In place: (X, Y) becomes (Y, -X).
inline void RotateFPointCW90(TFPoint& p) {
    // The old X is saved because p.X is overwritten before p.Y needs it; (1, 0) becomes (0, -1).
    const double x = p.X;
    p.X = p.Y;
    p.Y = -x;
}
inline bool IsNotUnitScale(const TFPoint& s) {
    return s.X != 1 || s.Y != 1 || s.Z != 1;
}
inline void SwapFPoints(TFPoint& a, TFPoint& b) {
    std::swap(a, b);
}
inline void SwapF2DPoints(TF2DPoint& a, TF2DPoint& b) {
    std::swap(a, b);
}

// --- integer points ---------------------------------------------------------

inline TPoint AddPoints(const TPoint& a, const TPoint& b) {
    return {a.X + b.X, a.Y + b.Y};
}
// Each coordinate (A + B) / 2 rounded to the nearest integer, ties to even.
inline TPoint MidPoint(const TPoint& a, const TPoint& b) {
    // Widening to double before adding keeps two large coordinates from overflowing 32 bits. In
    // the default rounding mode 1 and 2 give 1.5 and so 2, while 0 and 1 give 0.5 and so 0.
    return {static_cast<int32_t>(std::nearbyint((double(a.X) + b.X) / 2)),
            static_cast<int32_t>(std::nearbyint((double(a.Y) + b.Y) / 2))};
}
inline bool IsEqualPoints(const TPoint& a, const TPoint& b) {
    return a.X == b.X && a.Y == b.Y;
}

// --- lengths and distances --------------------------------------------------

inline double SumOfSquares(double a, double b, double c) {
    return a * a + b * b + c * c;
}
inline double Hypot3Eps(double a, double b, double c) {
    const double sq = a * a + b * b + c * c;
    // The limit applies to the square, so with 1e-9 a length of 3e-5 (square 9e-10) becomes 0,
    // while 4e-5 (square 1.6e-9) is kept.
    return sq <= kDefaultEps ? 0.0 : std::sqrt(sq);
}
// 0 where the sum overflows or is not a number.
inline double SafeHypot(double a, double b) {
    // There is no lower cut-off as in Hypot3Eps, so 1e-6 and 0 give 1e-6. The squares overflow
    // long before the length would: 1e200 and 0 end as 0.
    const double r = std::sqrt(std::fabs(a * a + b * b));
    return std::isfinite(r) ? r : 0.0;
}
inline double FPointLength(const TFPoint& p) {
    return Hypot3Eps(p.X, p.Y, p.Z);
}
inline double DistanceFPoint2D(const TFPoint& p1, const TFPoint& p2) {
    return Hypot3Eps(p1.X - p2.X, p1.Y - p2.Y, 0);
}
inline double DistancePointEps(const TPoint& p1, const TPoint& p2) {
    // The subtraction is done in double, so points at opposite ends of the integer range do not
    // overflow.
    return Hypot3Eps(double(p1.X) - p2.X, double(p1.Y) - p2.Y, 0);
}
// The threshold is compared with the squared length.
inline double VectorLengthAbove(const TFPoint& v, double threshold) {
    // With a threshold of 4, (2, 0, 0) gives 0 because 4 is not above 4, and (3, 0, 0) gives 3.
    const double sq = DotFPoint(v, v);
    return sq > threshold ? std::sqrt(sq) : 0.0;
}
inline double SquaredDistanceFPoint(const TFPoint& p1, const TFPoint& p2) {
    return SumOfSquares(p1.X - p2.X, p1.Y - p2.Y, p1.Z - p2.Z);
}
inline double SquaredDistanceF2DPoint(const TF2DPoint& p1, const TF2DPoint& p2) {
    const double dx = p1.X - p2.X, dy = p1.Y - p2.Y;
    return dx * dx + dy * dy;
}
inline double SquaredDistanceXY(const TFPoint& p1, const TFPoint& p2) {
    const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
    return dx * dx + dy * dy;
}
inline double SquaredDistancePoint(const TPoint& p1, const TPoint& p2) {
    const double dx = double(p2.X) - p1.X, dy = double(p2.Y) - p1.Y;
    return dx * dx + dy * dy;
}
// P divided by its length; a zero vector stays (0, 0, 0).
inline TFPoint NormalizeFPoint(const TFPoint& p) {
    double len = FPointLength(p);
    // A vector so short that FPointLength reports 0 is divided by 1 and comes back unchanged, not
    // at unit length: (2e-5, 0, 0) stays as it is.
    if (len == 0) len = 1;
    return {p.X / len, p.Y / len, p.Z / len};
}

// --- tolerant comparisons ---------------------------------------------------

inline bool IsZero(double x) {
    return x > -kDefaultEps && x < kDefaultEps;
}
inline bool IsZeroWithin(double x, double eps) {
    return std::fabs(x) < eps;
}
inline bool IsZeroWithinExt(long double x, long double eps) {
    return std::fabs(x) < eps;
}
inline int SignEps(double x) {
    // A value exactly at either limit gives 0 here, whereas IsZero does not accept it.
    return x > kDefaultEps ? 1 : (x < -kDefaultEps ? -1 : 0);
}

// |d| <= Eps per coordinate, an Eps of 0 meaning 1e-9.
inline bool IsEqualFPoints(const TFPoint& p1, const TFPoint& p2, double eps = 0) {
    return IsEqualFPointsEps(p1, p2, eps);
}
// Strict: |d| < Eps in X and Y, an Eps of 0 meaning 1e-9; Z is ignored.
inline bool IsEqualFPointsXY(const TFPoint& p1, const TFPoint& p2, double eps = 0) {
    const double e = eps == 0 ? kDefaultEps : eps;
    return std::fabs(p1.X - p2.X) < e && std::fabs(p1.Y - p2.Y) < e;
}
inline bool IsEqualF2DPoints(const TF2DPoint& p1, const TF2DPoint& p2, double eps = 0) {
    const double e = eps == 0 ? kDefaultEps : eps;
    return std::fabs(p1.X - p2.X) < e && std::fabs(p1.Y - p2.Y) < e;
}
inline bool IsEqualFPointsPerAxis(const TFPoint& p1, const TFPoint& p2, const TFPoint& tol) {
    // No default is filled in, so a tolerance of 0 on one axis makes the result false even for
    // identical points.
    return std::fabs(p1.X - p2.X) < tol.X && std::fabs(p1.Y - p2.Y) < tol.Y &&
           std::fabs(p1.Z - p2.Z) < tol.Z;
}
inline bool IsEqualFRects(const TFRect& a, const TFRect& b) {
    return IsEqualEps(a.Left, b.Left) && IsEqualEps(a.Top, b.Top) && IsEqualEps(a.Z1, b.Z1) &&
           IsEqualEps(a.Right, b.Right) && IsEqualEps(a.Bottom, b.Bottom) && IsEqualEps(a.Z2, b.Z2);
}
// Recognises the unset-point marker.
inline bool IsMaxDouble(double x) {
    return IsEqualEpsExt(x, MaxDoubleValue, kDefaultEps);
}
inline bool IsBadFPointXY(const TFPoint& p) {
    return IsMaxDouble(p.X) && IsMaxDouble(p.Y);
}
inline bool IsBadFPoint(const TFPoint& p) {
    return IsMaxDouble(p.X) && IsMaxDouble(p.Y) && IsMaxDouble(p.Z);
}

}  // namespace ravlin
