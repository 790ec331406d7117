/*
 * Builds, combines, inverts and takes apart the affine matrices that place drawing objects. The
 * constructors change only a few entries of a default TFMatrix, so they depend on that default
 * being the identity. Longer chains, such as an insert's placement, are products made by FMatMul,
 * read left to right as the steps a point goes through. The functions for object coordinate
 * systems get their axes from GetArbitraryAxes, so both directions of the conversion agree. The
 * analysis functions at the end read scale, angle and mirroring back out of a finished matrix.
 */
#include "CAD/base/Matrices.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "CAD/base/Angles.h"

namespace ravlin {

// The axes of a go through b as directions and only the origin goes as a point, so b's translation
// enters the product once.
TFMatrix FMatMul(const TFMatrix& a, const TFMatrix& b) {
    TFMatrix r;
    r.EX = TransformVector(a.EX, b);
    r.EY = TransformVector(a.EY, b);
    r.EZ = TransformVector(a.EZ, b);
    r.E0 = TransformFPoint(a.E0, b);
    return r;
}

// With a doubling and b moving X by 3, the origin becomes 6, because b's move is scaled by a;
// FMatMul would give 3. Z is reset to the identity.
TFMatrix FMatMul2D(const TFMatrix& a, const TFMatrix& b) {
    TFMatrix r;
    r.EX = {a.EX.X * b.EX.X + a.EY.X * b.EX.Y, a.EX.Y * b.EX.X + a.EY.Y * b.EX.Y, 0};
    r.EY = {a.EX.X * b.EY.X + a.EY.X * b.EY.Y, a.EX.Y * b.EY.X + a.EY.Y * b.EY.Y, 0};
    r.EZ = {0, 0, 1};
    r.E0 = {a.EX.X * b.E0.X + a.EY.X * b.E0.Y + a.E0.X, a.EX.Y * b.E0.X + a.EY.Y * b.E0.Y + a.E0.Y,
            0};
    return r;
}

// The tolerance eps is compared with a fraction of a quarter turn, not with radians. An axis other
// than 1 or 2 is taken as X.
TFMatrix MakeAxisRotationMatrix(int axis, double eps, double angle) {
    TFMatrix m;
    int i = 1, j = 2;
    if (axis == 1) {
        i = 0;
        j = 2;
    } else if (axis == 2) {
        i = 0;
        j = 1;
    }
    // Whole quarter turns get exact values: no trigonometry, no rounding residue.
    const double q = angle / (std::numbers::pi / 2);
    double n = std::trunc(q);
    const double frac = q - n;
    const double f = std::fabs(frac);
    bool whole = false;
    // The fraction may lie just below a whole turn as well as just above it. For an angle a hair
    // short of -90 degrees, n is 0 and the fraction nearly -1, so n is stepped to -1.
    if (1 - f < eps) {
        n += frac < 0 ? -1 : 1;
        whole = true;
    } else {
        whole = f < eps;
    }
    double c, s;
    if (whole) {
        double r = std::fmod(n, 4.0);
        // fmod keeps the sign of n, so -1 becomes 3, which picks cosine 0 and sine -1 from the
        // tables.
        if (r < 0) r += 4;
        static constexpr double kCos[4] = {1, 0, -1, 0};
        static constexpr double kSin[4] = {0, 1, 0, -1};
        const int k = static_cast<int>(r) & 3;
        c = kCos[k];
        s = kSin[k];
    } else {
        c = std::cos(angle);
        s = std::sin(angle);
    }
    // The pair for the Y axis is X, Z, the reverse of the cyclic order Z, X; flipping the sine
    // keeps the sense of turning equal to that of the other axes.
    if (axis == 1) s = -s;
    m.M(i, i) = c;
    m.M(j, j) = c;
    m.M(i, j) = s;
    m.M(j, i) = -s;
    return m;
}

TFMatrix MatrixRotateZDeg(double angle) {
    return MakeAxisRotationMatrix(2, kDefaultEps, angle * (std::numbers::pi / 180));
}

TFMatrix ScaleMatrix(double sx, double sy, double sz) {
    TFMatrix m;
    m.EX.X = sx;
    m.EY.Y = sy;
    m.EZ.Z = sz;
    return m;
}

TFMatrix UniformScaleMatrix(double f) {
    return ScaleMatrix(f, f, f);
}

TFMatrix MakeScaleMatrix(const TFPoint& s, const TFPoint& origin) {
    return {{s.X, 0, 0}, {0, s.Y, 0}, {0, 0, s.Z}, origin};
}

// Gives x' = a*x + c*y + e and y' = b*x + d*y + f, with Z left as it is.
TFMatrix MakeAffineMatrix2D(double a, double b, double c, double d, double e, double f) {
    TFMatrix m;
    m.EX.X = a;
    m.EX.Y = b;
    m.EY.X = c;
    m.EY.Y = d;
    m.E0.X = e;
    m.E0.Y = f;
    return m;
}

// X gains y*tan(angleX) and Y gains x*tan(angleY). A NaN or infinite angle has no finite tangent
// and yields the identity.
TFMatrix MakeSkewMatrix2D(double angleX, double angleY) {
    const double tx = std::tan(angleX * (std::numbers::pi / 180));
    const double ty = std::tan(angleY * (std::numbers::pi / 180));
    TFMatrix m;
    if (!std::isfinite(tx) || !std::isfinite(ty)) return m;
    m.EY.X = tx;
    m.EX.Y = ty;
    return m;
}

TFMatrix MakeTranslationMatrix(const TFPoint& p) {
    TFMatrix m;
    m.E0 = p;
    return m;
}

TFMatrix MakeTranslationMatrixXYZ(double x, double y, double z) {
    return MakeTranslationMatrix({x, y, z});
}

// Changes the caller's matrix and returns a copy of it, whereas TranslateMatrix leaves its
// argument alone and adds to the origin.
TFMatrix SetMatrixOrigin(TFMatrix& m, const TFPoint& p) {
    m.E0 = p;
    return m;
}

TFMatrix TranslateMatrix(const TFMatrix& m, const TFPoint& p) {
    TFMatrix r = m;
    r.E0 = AddFPoint(m.E0, p);
    return r;
}

TFMatrix TranslateMatrixXYZ(const TFMatrix& m, double x, double y, double z) {
    return TranslateMatrix(m, {x, y, z});
}

TFMatrix ApplyScaleToMatrix(const TFMatrix& m, const TFPoint& s) {
    TFMatrix r;
    // The fourth row is the origin, so the translation is scaled too, as if the scaling followed
    // m.
    for (int i = 0; i < 4; ++i) r.Row(i) = ScaleFPoint(m.Row(i), s);
    return r;
}

TFMatrix ApplyUniformScaleToMatrix(const TFMatrix& m, double f) {
    return ApplyScaleToMatrix(m, {f, f, f});
}

TFMatrix GetTransposedMatrix(const TFMatrix& m) {
    return {{m.EX.X, m.EY.X, m.EZ.X},
            {m.EX.Y, m.EY.Y, m.EZ.Y},
            {m.EX.Z, m.EY.Z, m.EZ.Z},
            NegateFPoint(m.E0)};
}

void InvertOrthoMatrix(TFMatrix& m) {
    // Squared lengths, since the transpose already carries the scale once: for a uniform scale of
    // 2 its rows hold 2, and 2 / 4 gives the wanted 0.5. A zero length is skipped to avoid
    // dividing by it.
    const double l[3] = {DotFPoint(m.EX, m.EX), DotFPoint(m.EY, m.EY), DotFPoint(m.EZ, m.EZ)};
    TFMatrix t = GetTransposedMatrix(m);
    for (int i = 0; i < 3; ++i)
        if (l[i] != 0) t.Row(i) = MultiplyFPoint(t.Row(i), 1 / l[i]);
    // Needs the rows already divided. With scale 2 and origin 6, the new origin is -(6 * 0.5) =
    // -3.
    t.E0 = NegateFPoint(TransformVector(m.E0, t));
    m = t;
}

TFMatrix GetInvertedMatrix(const TFMatrix& m) {
    TFMatrix r = m;
    InvertOrthoMatrix(r);
    return r;
}

TFPoint RotateAroundAxis(const TFPoint& p, const TFPoint& axis, double angle) {
    if (std::fabs(angle) < 1e-6) return p;
    // The axis may have any length; a zero axis leaves the point unturned, and a unit axis skips
    // the square root.
    double l = DotFPoint(axis, axis);
    if (l == 0) return p;
    TFPoint a = axis;
    if (l != 1) a = MultiplyFPoint(a, 1 / std::sqrt(l));
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double u = a.X, v = a.Y, w = a.Z;
    return {p.X * (c + u * u * t) + p.Y * (u * v * t - w * s) + p.Z * (u * w * t + v * s),
            p.X * (u * v * t + w * s) + p.Y * (c + v * v * t) + p.Z * (v * w * t - u * s),
            p.X * (u * w * t - v * s) + p.Y * (v * w * t + u * s) + p.Z * (c + w * w * t)};
}

double GetMatrixRelativeSize(const TFMatrix& m, double l) {
    // The column sums are the image of the direction (1, 1, 1), and its largest component serves
    // as the scale. Under a uniform scale of 4, a length of 10 gives 2.5; a zero sum returns the
    // length unscaled.
    const double s =
        std::max({std::fabs(m.EX.X + m.EY.X + m.EZ.X), std::fabs(m.EX.Y + m.EY.Y + m.EZ.Y),
                  std::fabs(m.EX.Z + m.EY.Z + m.EZ.Z)});
    return s == 0 ? std::fabs(l) : std::fabs(l / s);
}

void GetArbitraryAxes(const TFPoint& n, TFPoint& ax, TFPoint& ay, TFPoint& az) {
    constexpr double kThreshold = 1.0 / 64;
    az = NormalizeFPoint(n);
    // Near the Z axis a cross product with Z would degenerate, so Y is used instead. The test
    // reads the normalized az, so n may have any length. For n = (0, 0, -1) this gives ax = (-1,
    // 0, 0) and ay = (0, 1, 0).
    if (std::fabs(az.X) < kThreshold && std::fabs(az.Y) < kThreshold)
        ax = NormalizeFPoint(CrossFPoint({0, 1, 0}, n));
    else
        ax = NormalizeFPoint(CrossFPoint({0, 0, 1}, n));
    ay = NormalizeFPoint(CrossFPoint(n, ax));
}

void WorldToOCS(TFPoint& p, const TFPoint& n) {
    TFPoint ax, ay, az;
    GetArbitraryAxes(n, ax, ay, az);
    // The axes are orthonormal, so dot products undo OCSPointToWorld without inverting a matrix.
    p = {DotFPoint(p, ax), DotFPoint(p, ay), DotFPoint(p, az)};
}

void OCSPointToWorld(TFPoint& p, const TFPoint& n) {
    TFPoint ax, ay, az;
    GetArbitraryAxes(n, ax, ay, az);
    p = {p.X * ax.X + p.Y * ay.X + p.Z * az.X, p.X * ax.Y + p.Y * ay.Y + p.Z * az.Y,
         p.X * ax.Z + p.Y * ay.Z + p.Z * az.Z};
}

TFMatrix GetWorldToOCSMatrix(const TFPoint& n) {
    TFPoint ax, ay, az;
    GetArbitraryAxes(NormalizeFPoint(n), ax, ay, az);
    // The axes stand in the columns, which makes this the transpose, and so the inverse, of
    // GetExtrusionMatrix.
    return {{ax.X, ay.X, az.X}, {ax.Y, ay.Y, az.Y}, {ax.Z, ay.Z, az.Z}, {0, 0, 0}};
}

TFMatrix GetExtrusionMatrix(const TFPoint& n) {
    TFPoint ax, ay, az;
    GetArbitraryAxes(NormalizeFPoint(n), ax, ay, az);
    return {ax, ay, az, {0, 0, 0}};
}

TFMatrix GetExtrusionRotationMatrix(const TFPoint& n, double angle) {
    // Most texts and inserts lie flat and unturned: their matrix is made once, by the same steps.
    static constexpr TFPoint plusZ{0, 0, 1};
    // The sign and byte tests keep negative zeros out, which == would accept, so the stored matrix
    // answers only the very input it was made from.
    if (angle == 0 && !std::signbit(angle) && std::memcmp(&n, &plusZ, sizeof n) == 0) {
        static const TFMatrix flat = FMatMul(MatrixRotateZDeg(0.0), GetExtrusionMatrix(plusZ));
        return flat;
    }
    return FMatMul(MatrixRotateZDeg(angle), GetExtrusionMatrix(n));
}

TFMatrix GetOCSMatrixWithAngle(const TFPoint& n, double angle) {
    TFPoint ax, ay, az;
    GetArbitraryAxes(n, ax, ay, az);
    // Turning the axes backwards turns the resulting coordinates forwards: with n along Z and 90
    // degrees, world (1, 0, 0) comes out as (0, 1, 0).
    const double rad = -DegreesToRadians(angle);
    ax = RotateAroundAxis(ax, az, rad);
    ay = RotateAroundAxis(ay, az, rad);
    return GetTransposedMatrix({ax, ay, az, {0, 0, 0}});
}

TFMatrix BuildInsertMatrix(const TFPoint& insertPoint, const TFPoint& scale,
                           const TFPoint& extrusion, const TFMatrix& start, double angle,
                           const TFPoint& offset) {
    // The offset precedes the scaling and is scaled with it, while the insertion point comes last
    // and is not. With offset -5, scale 2, 90 degrees and insertion at (10, 0, 0), the point (6,
    // 0, 0) goes to 1, 2, (0, 2, 0) and finally (10, 2, 0).
    TFMatrix m = FMatMul(start, MakeTranslationMatrix(offset));
    m = FMatMul(m, ScaleMatrix(scale.X, scale.Y, scale.Z));
    m = FMatMul(m, GetExtrusionRotationMatrix(extrusion, angle));
    TFPoint base = insertPoint;
    OCSPointToWorld(base, extrusion);
    return FMatMul(m, MakeTranslationMatrix(base));
}

int GetVectorAxesKind(const TFPoint& v, double eps) {
    const bool x = !IsZeroEps(v.X, eps), y = !IsZeroEps(v.Y, eps), z = !IsZeroEps(v.Z, eps);
    // The first match wins, so pairs must be tested before single axes: (3, 0, 4) is 5, not 3.
    if (x && y && z) return 7;
    if (y && z) return 6;
    if (x && z) return 5;
    if (x && y) return 4;
    if (z) return 3;
    if (y) return 2;
    if (x) return 1;
    return 0;
}

int GetSegmentAxesKind(const TkwLine& line, double eps) {
    return GetVectorAxesKind(SubFPoint(line.Point2, line.Point1), eps);
}

int ExtractMatrixScale(const TFMatrix& m, TFPoint& s, double threshold) {
    s = {VectorLengthAbove(m.EX, threshold), VectorLengthAbove(m.EY, threshold),
         VectorLengthAbove(m.EZ, threshold)};
    // Taken before the gaps are filled, so the result still tells which axes were measured.
    // Missing scales are then made up from the others: (2, 4, 0) becomes (2, 4, 3) and returns 4.
    const int kind = GetVectorAxesKind(s, threshold);
    switch (kind) {
        case 0:
            s = {10 * threshold, 10 * threshold, 10 * threshold};
            break;
        case 1:
            s.Y = s.Z = s.X;
            break;
        case 2:
            s.X = s.Z = s.Y;
            break;
        case 3:
            s.X = s.Y = s.Z;
            break;
        case 4:
            s.Z = (s.X + s.Y) / 2;
            break;
        case 5:
            s.Y = (s.X + s.Z) / 2;
            break;
        case 6:
            s.X = (s.Y + s.Z) / 2;
            break;
        default:
            break;
    }
    return kind;
}

bool DecomposeMatrix2D(const TFMatrix& m, TFPoint& offset, TFPoint& scale, double& angle) {
    TFMatrix flat = m;
    flat.EX.Z = 0;
    flat.EY.Z = 0;
    flat.E0.Z = 0;
    flat.EZ.Z = 1;
    const TFPoint o = TransformFPoint({0, 0, 0}, flat);
    const TFPoint px = TransformFPoint({1, 0, 0}, flat);
    const TFPoint py = TransformFPoint({0, 1, 0}, flat);
    const bool perpendicular = IsEqualEps(
        GetAngleBetweenVectors(SubFPoint(px, o), SubFPoint(py, o), false, false), 90, kDefaultEps);
    angle = GetAngleOfVector(o, px, 0, 1, 1, kDefaultEps);
    offset = {flat.E0.X, flat.E0.Y, 0};
    scale = {DistanceFPointAbove(px, o, kDefaultEps), DistanceFPointAbove(py, o, kDefaultEps), 1};
    // Rebuilds the matrix from unsigned scales, the angle and the offset; an axis that then points
    // away from the mapped one was mirrored, and its scale turns negative. For EX = (1, 0) and EY
    // = (0, -1), Y is flipped to -1.
    TFMatrix r = FMatMul(MakeScaleMatrix(scale, {0, 0, 0}), MatrixRotateZDeg(angle));
    r = FMatMul(r, MakeScaleMatrix({1, 1, 1}, offset));
    if (!IsAcuteFromOrigin(TransformFPoint({1, 0, 0}, r), px, o)) scale.X = -scale.X;
    if (!IsAcuteFromOrigin(TransformFPoint({0, 1, 0}, r), py, o)) scale.Y = -scale.Y;
    return perpendicular;
}

bool MatrixHasDistortion(const TFMatrix& m, bool checkMirroredY) {
    constexpr double kEps = 1e-6;
    if (checkMirroredY) {
        if (!(m.EX.X > kEps && m.EY.Y < kEps)) return true;
        // Together with the test above this demands a clearly negative EY.Y, and it keeps the next
        // division away from zero.
        if (std::fabs(m.EY.Y) <= kEps) return true;
        // Allows 15 percent between the two scales: 2 against -2.2 passes with 0.91, 2 against
        // -2.5 fails with 0.8.
        if (std::fabs(std::fabs(m.EX.X / m.EY.Y) - 1) > 0.15) return true;
    }
    // Any off-diagonal entry counts, so a plain rotation is reported as well; the origin and EZ.Z
    // are not looked at.
    return std::fabs(m.EX.Y) > kEps || std::fabs(m.EX.Z) > kEps || std::fabs(m.EY.X) > kEps ||
           std::fabs(m.EY.Z) > kEps || std::fabs(m.EZ.X) > kEps || std::fabs(m.EZ.Y) > kEps;
}

}  // namespace ravlin
