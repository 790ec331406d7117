/*
 * Measures angles between points and vectors, tests and normalises arc angles, and places points
 * by angle, distance or box position. The functions share no state; results come back by value or
 * through reference parameters. GetAngleOfVector supplies the direction for the rotating and
 * sideways moves, and CosBetweenVectors serves the angle between vectors and the acute test. The
 * integer variants compute in doubles and convert at the end through ToInt32. Degenerate input
 * mostly yields a fixed answer instead of an error, so callers that care must check beforehand.
 */
#include "CAD/base/Angles.h"

#include <algorithm>

namespace ravlin {

// The sign survives: -450 degrees becomes -90. The negated comparison also rejects NaN, and a
// rejected value is left as it was.
bool ReduceAngle(double& a, bool inRadians) {
    if (!(std::fabs(a) < 2147483647.0)) return false;
    const double t = inRadians ? 2 * std::numbers::pi : 360.0;
    a = a - std::trunc(a / t) * t;
    return true;
}

// The coefficients start with the constant. Only as many outputs are written as the result counts,
// so x2 keeps its old value for a single root. A constant equation reports 0 even when it is 0 =
// 0.
int SolveQuadratic(double c0, double c1, double c2, double& x1, double& x2) {
    const bool a0 = IsZero(c2), b0 = IsZero(c1);
    if (a0 && !b0) {
        x1 = -c0 / c1;
        return 1;
    }
    if (!a0 && b0) {
        const double q = -c0 / c2;
        if (q > 0) {
            x1 = std::sqrt(q);
            x2 = -x1;
            return 2;
        }
        // x^2 = 0 has the double root 0.
        if (IsZero(q)) {
            x1 = 0;
            return 1;
        }
        return 0;
    }
    if (!a0 && !b0) {
        const double d = c1 * c1 - 4 * c2 * c0;
        // A discriminant within the tolerance counts as a double root. For x^2 - 5x + 6 it is 1,
        // which gives 3 and 2.
        switch (SignEps(d)) {
            case 1: {
                const double s = std::sqrt(d);
                x1 = (-c1 + s) / (2 * c2);
                x2 = (-c1 - s) / (2 * c2);
                return 2;
            }
            case 0:
                x1 = -c1 / (2 * c2);
                return 1;
            default:
                return 0;
        }
    }
    return 0;
}

double GetAngleOfVector(const TFPoint& p1, const TFPoint& p2, int unit, double signY, double signX,
                        double eps) {
    // Any unit but 1 means degrees, which keeps the table index in range.
    unit = unit == 1 ? 1 : 0;
    const double dx = signX * (p2.X - p1.X);
    const double dy = signY * (p2.Y - p1.Y);
    // Near-vertical vectors are settled before the division. A zero vector lands here too and
    // gives a quarter turn.
    if (std::fabs(dx) <= eps) return kQuarterTurn[unit] + (dy < 0 ? kHalfTurn[unit] : 0);
    // The angle is found for the first quadrant and then mirrored into the real one: (-1, -1)
    // gives 180 + 45 = 225, and (1, -1) gives 360 - 45 = 315.
    const double r = std::atan(std::fabs(dy) / std::fabs(dx)) * kAngleFactor[unit];
    if (dx >= 0 && dy >= 0) return r;
    if (dx < 0 && dy >= 0) return kHalfTurn[unit] - r;
    if (dx < 0) return kHalfTurn[unit] + r;
    const double a = kFullTurn[unit] - r;
    // A direction a hair below +X would round to the full turn; it is folded to 0 to keep the
    // range half open.
    return IsEqualEps(a, kFullTurn[unit]) ? 0.0 : a;
}

// Takes the same quadrant steps as GetAngleOfVector but without the final fold, so a tiny negative
// y can give 360 itself.
double AngleOfXYDeg(double x, double y) {
    if (std::fabs(x) < kDefaultEps) return y >= 0 ? 90.0 : 270.0;
    const double r = RadiansToDegrees(std::atan(std::fabs(y) / std::fabs(x)));
    if (x >= 0) return y >= 0 ? r : 360 - r;
    return y >= 0 ? 180 - r : 180 + r;
}

double CosBetweenVectors(const TFPoint& v1, const TFPoint& v2, bool use3D) {
    TFPoint a = v1, b = v2;
    if (!use3D) a.Z = b.Z = 0;
    const double la = DotFPoint(a, a), lb = DotFPoint(b, b);
    if (la * lb <= kDefaultEps) return 1;
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    return std::clamp(DotFPoint(a, b) / std::sqrt(la * lb), -1.0, 1.0);
}

double GetAngleBetweenVectors(const TFPoint& v1, const TFPoint& v2, bool inRadians, bool use3D) {
    const double a = std::acos(CosBetweenVectors(v1, v2, use3D));
    return inRadians ? a : RadiansToDegrees(a);
}

// A right angle is not acute, while a point lying on o counts as acute because its cosine is taken
// as 1.
bool IsAcuteFromOrigin(const TFPoint& p1, const TFPoint& p2, const TFPoint& o) {
    return CosBetweenVectors(SubFPoint2D(p1, o), SubFPoint2D(p2, o), false) > 0;
}

// Uses the law of cosines on squared XY distances. For (0,0), (3,0), (0,4) that is (9 + 16 - 25) /
// 24 = 0, so 90 degrees. A side of no length also gives 90.
double GetAngleAtVertex(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3) {
    const double a = SquaredDistanceXY(p1, p2), b = SquaredDistanceXY(p1, p3);
    const double c = SafeSqrt(a * b);
    if (2 * c <= kDefaultEps) return 90;
    const double k = (a + b - SquaredDistanceXY(p2, p3)) / (2 * c);
    if (k >= 1) return 0;
    if (k <= -1) return 180;
    return RadiansToDegrees(std::acos(k));
}

double GetAngleAtVertexMapped(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3,
                              const TkwConvertPoint& convert) {
    // The copies start as the original points, so an empty convert means no mapping.
    TFPoint q1 = p1, q2 = p2, q3 = p3;
    if (convert) {
        convert(p1, q1);
        convert(p2, q2);
        convert(p3, q3);
    }
    return GetAngleAtVertex(q1, q2, q3);
}

bool IsAngleInArc(double angle, double start, double end) {
    const auto eq = [](double a, double b) { return IsEqualEps(a, b, kDefaultEps); };
    // Equal ends mean a single direction here, not a full circle.
    if (eq(start, end)) return eq(angle, start);
    // The arc passes through 0: from 350 to 10 both 355 and 5 are inside.
    if (end < start) {
        if ((start <= angle && angle <= 360) || (0 <= angle && angle <= end)) return true;
        return eq(angle, start) || eq(angle, end) || eq(angle, 360) || eq(angle, 0);
    }
    return (start <= angle && angle <= end) || eq(angle, start) || eq(angle, end);
}

double GetMidAngle(double start, double end) {
    // Moves a start in the upper half turn below the end: 350 to 10 becomes -10 to 10, with middle
    // 0. The result can be negative, as 200 to 100 gives -30.
    if (start > end) start -= 360 * std::nearbyint(start / 360);
    const double e = end >= start ? end : end + 360;
    const double m = (start + e) / 2;
    return m > 360 ? m - 360 : m;
}

void NormalizeArcAngles(double& start, double& end) {
    // FloatMod keeps the sign, so negatives are lifted first; one turn suffices down to -360.
    if (start < 0) start += 360;
    if (end < 0) end += 360;
    start = FloatMod(start, 360);
    end = FloatMod(end, 360);
    // Ends that coincide after reduction mean a full circle: 0 and 360 become 0 and 360 again.
    if (start == end) end = start + 360;
}

TkwArcR NormalizeArcRAngles(const TkwArcR& arc) {
    TkwArcR r = arc;
    r.AngleS = FloatMod(arc.AngleS, 360);
    // An end of exactly 360 stays, otherwise a full circle from 0 would shrink to nothing.
    if (arc.AngleE > 360) r.AngleE = FloatMod(arc.AngleE, 360);
    return r;
}

TFPoint GetPolarPoint(const TFPoint& base, bool keepZ, double distance, double angle) {
    const double a = DegreesToRadians(angle);
    return {base.X + distance * std::cos(a), base.Y + distance * std::sin(a), keepZ ? base.Z : 0};
}

namespace {

// Saturates before the cast, because casting a double outside the int32_t range is undefined. NaN
// becomes 0.
int32_t ToInt32(double v, bool ceiling) {
    if (std::isnan(v)) return 0;
    v = ceiling ? std::ceil(v) : std::nearbyint(v);
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

}  // namespace

TPoint GetPolarPointInt(const TPoint& p, double distance, double angle) {
    const TFPoint r = GetPolarPoint({double(p.X), double(p.Y), 0}, true, distance, angle);
    return {ToInt32(r.X, false), ToInt32(r.Y, false)};
}

TFPoint RotateAroundCenter(const TFPoint& p, const TFPoint& c, bool absolute, double angle) {
    const double sq = SquaredDistanceXY(p, c);
    // A point on the centre has no direction and stays put, even for an absolute angle.
    if (sq <= kDefaultEps) return p;
    const double r = std::sqrt(sq);
    const double a = absolute ? angle : GetAngleOfVector(c, p, 1, 1, 1, kDefaultEps) + angle;
    return {c.X + r * std::cos(a), c.Y + r * std::sin(a), p.Z};
}

// The threshold is compared with the squared distance: 4 holds back points up to 2 apart. The
// distance is not capped at p2, and a negative one moves away from it.
TFPoint MovePointToward(const TFPoint& p1, const TFPoint& p2, double threshold, double distance) {
    const double sq = SquaredDistanceFPoint(p1, p2);
    if (threshold >= sq || sq == 0) return p1;
    return AddFPoint(p1, MultiplyFPoint(SubFPoint(p2, p1), distance / std::sqrt(sq)));
}

// Coordinates are rounded up, unlike in GetPolarPointInt, which takes the nearest integer.
TPoint MovePointTowardInt(const TPoint& p1, const TPoint& p2, double distance) {
    const TFPoint r = MovePointToward({double(p1.X), double(p1.Y), 0},
                                      {double(p2.X), double(p2.Y), 0}, kDefaultEps, distance);
    return {ToInt32(r.X, true), ToInt32(r.Y, true)};
}

TFPoint OffsetPointRight(const TFPoint& p1, const TFPoint& p2, const TFPoint& base,
                         double distance) {
    const double a = GetAngleOfVector(p1, p2, 1, 1, 1, kDefaultEps);
    // (sin a, -cos a) is the direction turned a quarter clockwise: heading along +X moves the base
    // towards -Y.
    return {base.X + distance * std::sin(a), base.Y - distance * std::cos(a), base.Z};
}

TFPoint GetUnitVector(const TFPoint& p1, const TFPoint& p2) {
    const TFPoint d = SubFPoint(p2, p1);
    if (d.X == 0 && d.Y == 0 && d.Z == 0) return {0, 0, 0};
    return MultiplyFPoint(d, 1 / std::sqrt(DotFPoint(d, d)));
}

TkwLine MakeDirectedSegment(const TFPoint& p, const TFPoint& a, const TFPoint& b, double length) {
    const TFPoint d = SubFPoint(b, a);
    // Length 0 asks for the whole vector from a to b; any other length rescales it, and a negative
    // one reverses it.
    if (length == 0) return {p, AddFPoint(p, d)};
    const double sq = DotFPoint(d, d);
    if (sq <= kDefaultEps) return {p, p};
    return {p, AddFPoint(p, MultiplyFPoint(d, length / std::sqrt(sq)))};
}

TFPoint GetBoxAnchorPoint(int kind, const TkwLine& box, double value) {
    const TFPoint& a = box.Point1;
    const TFPoint& b = box.Point2;
    // Kind 10 alone uses value, centring that height between the corners at X 0. Other kinds
    // outside 1 to 9 fall back to the first corner.
    if (kind == 10) return {0, (a.Y + b.Y - value) / 2, a.Z};
    if (kind < 1 || kind > 9) return a;
    // Kind 6 gives column 2 and row 1: the right edge at middle height.
    const int col = (kind - 1) % 3, row = (kind - 1) / 3;
    const double x = col == 0 ? a.X : (col == 1 ? (a.X + b.X) / 2 : b.X);
    const double y = row == 0 ? a.Y : (row == 1 ? (a.Y + b.Y) / 2 : b.Y);
    return {x, y, a.Z};
}

}  // namespace ravlin
