#pragma once
// Scalars, angles and their units, arc angles and points placed by angle and distance.
// Angles of the model are degrees, counter-clockwise from +X; radians where a name says so.
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <utility>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

inline constexpr long double kDegToRad = 0.017453292519943295L;
inline constexpr long double kRadToDeg = 57.29577951308232L;

// Angle unit tables: index 0 degrees, index 1 radians.
inline constexpr double kAngleFactor[2] = {57.29577951308232, 1.0};
inline constexpr double kHalfTurn[2] = {180.0, std::numbers::pi};
inline constexpr double kQuarterTurn[2] = {90.0, std::numbers::pi / 2};
inline constexpr double kFullTurn[2] = {360.0, 2 * std::numbers::pi};

// --- scalars ----------------------------------------------------------------

// Keeps the sign of X.
inline double FloatMod(double x, double y) {
    return x - y * std::trunc(x / y);
}
// The nearest integer, one less when that lies above X by more than Eps: a value a rounding
// error below a whole number floors to that number.
inline double FloorWithTolerance(double x, double eps = kDefaultEps) {
    const double r = std::round(x);
    return r - x > eps ? r - 1 : r;
}
bool ReduceAngle(double& a, bool inRadians);
inline bool IsEqualAngles(double a, double b) {
    return FloatMod(std::fabs(b - a), 360) < kDefaultEps;
}
inline double SafeSqrt(double x) {
    return x <= kDefaultEps ? 0.0 : std::sqrt(x);
}
inline double SafeArcSin(double x) {
    if (x >= 1) return std::numbers::pi / 2;
    if (x <= -1) return -std::numbers::pi / 2;
    return std::asin(x);
}
inline double MaxFloat(double a, double b) {
    return a > b ? a : b;
}
inline double MinFloat(double a, double b) {
    return a < b ? a : b;
}
inline int32_t MaxInteger(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline int32_t MinInteger(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline bool IsNotLess(double a, double b) {
    return a >= b;
}
inline bool IsWidthNotBelowHeight(const TF2DPoint& size) {
    return size.X >= size.Y;
}
inline bool IsEven(int64_t n) {
    return n % 2 == 0;
}
inline double RelativeTolerance(double x) {
    return std::max(kDefaultEps, x * kDefaultEps);
}
inline double DegreesToRadians(double a) {
    return static_cast<double>(a * kDegToRad);
}
inline double RadiansToDegrees(double a) {
    return static_cast<double>(a * kRadToDeg);
}
inline double CircumferenceOf(double r) {
    return 2 * std::numbers::pi * r;
}
inline double CircleArea(double r) {
    return std::numbers::pi * r * r;
}
inline double ArcLengthDeg(double r, double a1, double a2) {
    return std::fabs(a2 - a1) * r * std::numbers::pi / 180;
}
inline void SwapDoubles(double& a, double& b) {
    std::swap(a, b);
}
inline void SwapDoubleValues(double& a, double& b) {
    std::swap(a, b);
}
// Real roots of C2*x^2 + C1*x + C0 = 0; the result is their number.
int SolveQuadratic(double c0, double c1, double c2, double& x1, double& x2);

// --- angles -----------------------------------------------------------------

// Direction of P1->P2 in X/Y in [0, full turn); SignX and SignY (+-1) allow Y-down systems.
double GetAngleOfVector(const TFPoint& p1, const TFPoint& p2, int unit, double signY = 1,
                        double signX = 1, double eps = kDefaultEps);
inline double GetVectorAngle(const TFPoint& p, int unit) {
    return GetAngleOfVector({0, 0, 0}, p, unit, 1, 1, kDefaultEps);
}
double AngleOfXYDeg(double x, double y);
// Clamped to [-1, 1]; a degenerate pair gives 1.
double CosBetweenVectors(const TFPoint& v1, const TFPoint& v2, bool use3D);
double GetAngleBetweenVectors(const TFPoint& v1, const TFPoint& v2, bool inRadians, bool use3D);
bool IsAcuteFromOrigin(const TFPoint& p1, const TFPoint& p2, const TFPoint& o);
// The angle at P1 of the triangle P1 P2 P3, degrees.
double GetAngleAtVertex(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3);
using TkwConvertPoint = std::function<void(const TFPoint&, TFPoint&)>;
double GetAngleAtVertexMapped(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3,
                              const TkwConvertPoint& convert);
// On the counter-clockwise arc from Start to End; inputs need not be normalised.
bool IsAngleInArc(double angle, double start, double end);
double GetMidAngle(double start, double end);
void NormalizeArcAngles(double& start, double& end);
TkwArcR NormalizeArcRAngles(const TkwArcR& arc);

// --- points by angle and distance ------------------------------------------

TFPoint GetPolarPoint(const TFPoint& base, bool keepZ, double distance, double angle);
TPoint GetPolarPointInt(const TPoint& p, double distance, double angle);
inline TFPoint RotateFPointDeg(const TFPoint& p, double angle) {
    const double a = DegreesToRadians(angle);
    const double c = std::cos(a), s = std::sin(a);
    return {p.X * c - p.Y * s, p.X * s + p.Y * c, p.Z};
}
// Angle in radians: absolute direction, or added to the direction of C->P.
TFPoint RotateAroundCenter(const TFPoint& p, const TFPoint& c, bool absolute, double angle);
TFPoint MovePointToward(const TFPoint& p1, const TFPoint& p2, double threshold, double distance);
TPoint MovePointTowardInt(const TPoint& p1, const TPoint& p2, double distance);
TFPoint OffsetPointRight(const TFPoint& p1, const TFPoint& p2, const TFPoint& base,
                         double distance);
TFPoint GetUnitVector(const TFPoint& p1, const TFPoint& p2);
TkwLine MakeDirectedSegment(const TFPoint& p, const TFPoint& a, const TFPoint& b, double length);
// Kinds 1..9: rows top, middle, bottom; columns left, centre, right.
TFPoint GetBoxAnchorPoint(int kind, const TkwLine& box, double value);

}  // namespace ravlin
