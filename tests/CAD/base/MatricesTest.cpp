/*
 * Checks the matrix and OCS helpers against hand-worked points and against one another. Points are
 * row vectors, so a mapped point is X times EX plus Y times EY plus Z times EZ plus E0, and most
 * expected values follow from that. Each test builds its own matrices and shares no state with the
 * rest. EXPECT_NEAR and the two helpers below cover results with rounding, while EXPECT_EQ marks
 * values that must come out without a tolerance.
 */
#include "CAD/base/Matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ravlin;

namespace {

void ExpectMappedNear(const TFPoint& actual, const TFPoint& expected, double eps = 1e-12) {
    EXPECT_NEAR(actual.X, expected.X, eps);
    EXPECT_NEAR(actual.Y, expected.Y, eps);
    EXPECT_NEAR(actual.Z, expected.Z, eps);
}

// Compares all twelve cells: the three axis rows and, as row 3, the origin. The row and column are
// printed on failure because the values alone don't tell which cell differs.
void ExpectMatrixNear(const TFMatrix& a, const TFMatrix& b, double eps = 1e-12) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.M(i, j), b.M(i, j), eps) << i << "," << j;
}

}  // namespace

// The normal may have any length: (0, 0, 5) gives the same axes as (0, 0, 1). For (0, 0, -1), AX
// is (0, 1, 0) x AZ = (-1, 0, 0), which keeps the system right-handed. A zero normal has no
// direction and yields three zero axes instead of NaN.
TEST(Matrices, ArbitraryAxes) {
    struct Case {
        TFPoint n, ax, ay, az;
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TFPoint ax, ay, az;
        GetArbitraryAxes(c.n, ax, ay, az);
        ExpectMappedNear(ax, c.ax);
        ExpectMappedNear(ay, c.ay);
        ExpectMappedNear(az, c.az);
    }
}

TEST(Matrices, ArbitraryAxesBranchIsTakenOnTheNormalisedVector) {
    // |AZ.Y| = 0.01/|N| < 1/64: still the (0, 1, 0) branch, so AX has no Y part.
    TFPoint ax, ay, az;
    GetArbitraryAxes({0, 0.01, 1}, ax, ay, az);
    EXPECT_NEAR(ax.X, 1, 1e-12);
    EXPECT_EQ(ax.Y, 0);
    EXPECT_NEAR(DotFPoint(ax, az), 0, 1e-12);
    EXPECT_NEAR(DotFPoint(ay, az), 0, 1e-12);
    EXPECT_NEAR(FPointLength(ay), 1, 1e-12);
    // Past the threshold the (0, 0, 1) branch takes over and AX flips.
    GetArbitraryAxes({0, 0.02, 1}, ax, ay, az);
    EXPECT_NEAR(ax.X, -1, 1e-12);
    // X is tested against the threshold as well as Y: 0.02 is past 1/64 = 0.015625, so AX = (0, 0,
    // 1) x N points along +Y. The other branch would have given +X.
    GetArbitraryAxes({0.02, 0, 1}, ax, ay, az);
    EXPECT_NEAR(ax.Y, 1, 1e-12);
}

TEST(Matrices, OCSRoundTripAndExtrusionMatrix) {
    // The squared length of this normal is 0.98, so the round trip holds to 1e-12 only if the axes
    // are normalised first.
    const TFPoint n{0.3, -0.5, 0.8};
    const TFPoint p{1.5, -2, 7};
    TFPoint q = p;
    WorldToOCS(q, n);
    OCSPointToWorld(q, n);
    ExpectMappedNear(q, p);
    TFPoint w = p;
    OCSPointToWorld(w, n);
    ExpectMappedNear(TransformFPoint(p, GetExtrusionMatrix(n)), w);
    ExpectMappedNear(TransformFPoint(w, GetWorldToOCSMatrix(n)), p);
    EXPECT_FALSE(IsNonDefaultExtrusion({0, 0, 1}));
    EXPECT_TRUE(IsNonDefaultExtrusion({0, 0, -1}));
}

TEST(Matrices, RotationsMeasuredInTheOCS) {
    const TFPoint n{0.3, -0.5, 0.8};
    // Rotating in the OCS, then mapping to world, is the rotated extrusion matrix.
    ExpectMatrixNear(GetExtrusionRotationMatrix(n, 30),
                     FMatMul(MatrixRotateZDeg(30), GetExtrusionMatrix(n)));
    // The default normal gives an identity extrusion matrix, which leaves the bare rotation and
    // pins the sign of the angle.
    ExpectMatrixNear(GetExtrusionRotationMatrix({0, 0, 1}, 90), MatrixRotateZDeg(90));
    // OCS axes turned by -Angle and transposed: back from world it is the plain rotation.
    ExpectMatrixNear(FMatMul(GetExtrusionMatrix(n), GetOCSMatrixWithAngle(n, 30)),
                     MatrixRotateZDeg(30));
    ExpectMatrixNear(GetOCSMatrixWithAngle({0, 0, 1}, 90), MatrixRotateZDeg(90));
}

// In doubles cos(pi/2) is about 6e-17, not 0, so plain trigonometry would leave residues in these
// cells. Negative angles and more than one turn must reduce to the same four cases: -450 is -360 -
// 90 and matches -90.
TEST(Matrices, QuarterTurnsAreExact) {
    struct Case {
        double deg;
        TFPoint ex, ey;
    } cases[] = {
        {90, {0, 1, 0}, {-1, 0, 0}},       {-90, {0, -1, 0}, {1, 0, 0}},
        {180, {-1, 0, 0}, {0, -1, 0}},     {270, {0, -1, 0}, {1, 0, 0}},
        {360, {1, 0, 0}, {0, 1, 0}},       {-450, {0, -1, 0}, {1, 0, 0}},
        {720 + 90, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        const TFMatrix m = MatrixRotateZDeg(c.deg);
        EXPECT_EQ(m.EX, c.ex) << c.deg;
        EXPECT_EQ(m.EY, c.ey) << c.deg;
        EXPECT_EQ(m.EZ, FPoint(0, 0, 1));
    }
    // Positive angles follow the right-hand rule on the other axes too: about Y, X goes to -Z and
    // Z to X; about X, Y goes to Z and Z to -Y.
    const TFMatrix y = MakeAxisRotationMatrix(1, 1e-9, std::numbers::pi / 2);
    EXPECT_EQ(y.EX, FPoint(0, 0, -1));
    EXPECT_EQ(y.EZ, FPoint(1, 0, 0));
    const TFMatrix x = MakeAxisRotationMatrix(0, 1e-9, std::numbers::pi / 2);
    EXPECT_EQ(x.EY, FPoint(0, 0, 1));
    EXPECT_EQ(x.EZ, FPoint(0, -1, 0));
    const TFMatrix m30 = MatrixRotateZDeg(30);
    EXPECT_NEAR(m30.EX.X, std::sqrt(3) / 2, 1e-15);
    EXPECT_NEAR(m30.EX.Y, 0.5, 1e-15);
}

TEST(Matrices, ProductOrder) {
    const TFMatrix move = MakeTranslationMatrixXYZ(1, 0, 0);
    const TFMatrix rot = MatrixRotateZDeg(90);
    const TFPoint origin{0, 0, 0};
    // Row vectors: A is applied first.
    ExpectMappedNear(TransformFPoint(origin, FMatMul(move, rot)), {0, 1, 0});
    // Rotating first leaves the origin where it is, so the later move alone decides the result. In
    // the reverse order the moved point (1, 0, 0) is swung round to (0, 1, 0).
    ExpectMappedNear(TransformFPoint(origin, FMatMul(rot, move)), {1, 0, 0});
    // The 2-D product has the column-vector order: B first.
    ExpectMappedNear(TransformFPoint(origin, FMatMul2D(move, rot)), {1, 0, 0});
    ExpectMappedNear(TransformFPoint(origin, FMatMul2D(rot, move)), {0, 1, 0});
    // FMatMul2D(A, B) equals FMatMul(B, A) on the X/Y part.
    const TFMatrix a = MakeAffineMatrix2D(2, 0.5, -1, 3, 4, 5);
    const TFMatrix b = MakeAffineMatrix2D(0.2, 1, 1.5, -2, -3, 7);
    ExpectMatrixNear(FMatMul2D(a, b), FMatMul(b, a));
}

TEST(Matrices, InvertOrthoMatrix) {
    TFMatrix s = ScaleMatrix(2, 4, 8);
    InvertOrthoMatrix(s);
    // Reciprocals of powers of two are exact in binary, which allows a tolerance of 0.
    ExpectMatrixNear(s, ScaleMatrix(0.5, 0.25, 0.125), 0);

    // With an offset after the rotation, the inverse needs an origin that is negated and also
    // turned back by 37 degrees. Multiplying on both sides checks it as a left and a right
    // inverse.
    const TFMatrix m = FMatMul(MatrixRotateZDeg(37), MakeTranslationMatrixXYZ(3, -4, 5));
    ExpectMatrixNear(FMatMul(m, GetInvertedMatrix(m)), IdentityMatrix());
    ExpectMatrixNear(FMatMul(GetInvertedMatrix(m), m), IdentityMatrix());

    // A rotation times a uniform scale, off the origin.
    const TFMatrix u = FMatMul(FMatMul(UniformScaleMatrix(3), GetExtrusionMatrix({1, 2, 3})),
                               MakeTranslationMatrixXYZ(1, 2, 3));
    const TFPoint p{0.25, -7, 2};
    // The axis rows have length 3, so a bare transpose would return the point 9 times too large;
    // the inverse has to divide by the squared row length.
    ExpectMappedNear(TransformFPoint(TransformFPoint(p, u), GetInvertedMatrix(u)), p, 1e-12);

    // A row of zero length stays.
    TFMatrix z = ScaleMatrix(2, 0, 1);
    // Dividing by the zero length of EY would fill the matrix with infinities or NaN. The X row is
    // still inverted to 1/2.
    InvertOrthoMatrix(z);
    EXPECT_EQ(z.EX.X, 0.5);
    EXPECT_EQ(z.EY.Y, 0);
}

TEST(Matrices, TransposeNegatesOriginOnly) {
    TFMatrix m = MatrixRotateZDeg(90);
    SetMatrixOrigin(m, {1, 2, 3});
    const TFMatrix t = GetTransposedMatrix(m);
    EXPECT_EQ(t.EX, FPoint(0, -1, 0));
    // The origin is negated without being rotated, so with an offset this is not the inverse,
    // whose origin here would be (-2, 1, -3).
    EXPECT_EQ(t.E0, FPoint(-1, -2, -3));
}

TEST(Matrices, ScaleAndMoveConstructors) {
    const TFMatrix m = MakeScaleMatrix({2, 3, 4}, {1, 1, 1});
    // The second argument is an offset added after scaling, 1 * 2 + 1 = 3 in X, and not a fixed
    // centre, which would have left (1, 1, 1) in place.
    ExpectMappedNear(TransformFPoint({1, 1, 1}, m), {3, 4, 5});
    const TFMatrix a = ApplyScaleToMatrix(MakeTranslationMatrixXYZ(1, 2, 3), {2, 3, 4});
    // The scale comes after the existing move and so scales the origin as well: (1 + 1) * 2 = 4,
    // (1 + 2) * 3 = 9, (1 + 3) * 4 = 16.
    ExpectMappedNear(TransformFPoint({1, 1, 1}, a), {4, 9, 16});
    ExpectMappedNear(TransformFPoint({0, 0, 0}, TranslateMatrixXYZ(a, 1, 1, 1)), {3, 7, 13});
    const TFMatrix skew = MakeSkewMatrix2D(45, 0);
    ExpectMappedNear(TransformFPoint({0, 1, 0}, skew), {1, 1, 0});
    // A vector takes the axes but not the origin (2, 6, 12).
    EXPECT_EQ(TransformVector({1, 1, 1}, a), FPoint(2, 3, 4));
}

TEST(Matrices, InsertMatrixScalesRotatesAndMoves) {
    // Base point (1, 0), scale 2, 90 degrees, inserted at (10, 20).
    const TFMatrix m =
        BuildInsertMatrix({10, 20, 0}, {2, 2, 1}, {0, 0, 1}, IdentityMatrix(), 90, {-1, 0, 0});
    ExpectMappedNear(TransformFPoint({1, 0, 0}, m), {10, 20, 0});
    // Shifted by the base offset to (1, 0), scaled to (2, 0), turned to (0, 2), then moved to (10,
    // 22).
    ExpectMappedNear(TransformFPoint({2, 0, 0}, m), {10, 22, 0});
    // Extrusion (0, 0, -1) mirrors X.
    const TFMatrix e =
        BuildInsertMatrix({5, 0, 0}, {1, 1, 1}, {0, 0, -1}, IdentityMatrix(), 0, {0, 0, 0});
    // The insertion point is itself in the OCS: 1 + 5 = 6 is mirrored to -6. Adding it in world
    // coordinates would have given 4.
    ExpectMappedNear(TransformFPoint({1, 1, 0}, e), {-6, 1, 0});
}

TEST(Matrices, RotateAroundAxisFollowsTheRightHandRule) {
    ExpectMappedNear(RotateAroundAxis({1, 0, 0}, {0, 0, 2}, std::numbers::pi / 2), {0, 1, 0});
    ExpectMappedNear(RotateAroundAxis({0, 1, 0}, {1, 0, 0}, std::numbers::pi / 2), {0, 0, 1});
    // A turn of 5e-7 would shift this point by about 1e-6, yet it must come back unchanged, as it
    // must for an axis without direction.
    EXPECT_EQ(RotateAroundAxis({1, 2, 3}, {0, 0, 1}, 5e-7), FPoint(1, 2, 3));
    EXPECT_EQ(RotateAroundAxis({1, 2, 3}, {0, 0, 0}, 1), FPoint(1, 2, 3));
}

// The limits are symmetric: large negative values stop at -2147483647, not at -2147483648. NaN
// becomes 0.
TEST(Matrices, IntegerConversionSaturatesWithTheSign) {
    struct Case {
        TFPoint p;
        TPoint expected;
    } cases[] = {
        {{2.5, -2.5, 0}, {2, -2}},
        // Halves go to the even neighbour, up to the last values kept.
        {{0.5, 1.5, 0}, {0, 2}},
        {{2147483646.5, -2147483645.5, 0}, {2147483646, -2147483646}},
        {{3.5, 1e10, 0}, {4, 2147483647}},
        {{-1e10, -3e9, 0}, {-2147483647, -2147483647}},
        {{-2147483647.0, 2147483647.0, 0}, {-2147483647, 2147483647}},
        {{std::nan(""), std::nan(""), 0}, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(FPointToPointClamped(c.p, IdentityMatrix()), c.expected);
    // Z takes part through the matrix.
    const TFMatrix m{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(FPointToPointClamped({1, 2, 3}, m), (TPoint{4, 5}));
    // The sums go in the order of TransformFPoint: X + Y first, which drops the 1 here, while
    // Y + Z first would keep it; Y's row differs from X's so that a swap of the two shows.
    const double big = 9007199254740992.0;  // 2^53
    const TFMatrix sums{{1, 2, 0}, {1, 0, 0}, {1, 0, 0}, {0.75, 0.25, 0}};
    // 2^53 + 1 rounds back to 2^53, so X sums to 0 + 0.75 and rounds to 1; had the 1 survived,
    // 1.75 would give 2. Y is 2^54 and saturates.
    EXPECT_EQ(FPointToPointClamped({big, 1, -big}, sums), (TPoint{1, 2147483647}));
    const TFPoint r = TransformFPoint({big, 1, -big}, sums);
    EXPECT_EQ(FPointToPointClamped({big, 1, -big}, sums),
              (TPoint{RoundSaturated(r.X), RoundSaturated(r.Y)}));
}

// The return value tells which axes have a scale: 0 for none, 1 for X alone, 4 for X and Y.
// Missing axes get the mean of those present, (2 + 4) / 2 = 3, and an all-zero matrix gets a small
// non-zero scale.
TEST(Matrices, ExtractScaleFillsMissingAxes) {
    TFPoint s;
    EXPECT_EQ(ExtractMatrixScale(ScaleMatrix(2, 0, 0), s, 1e-9), 1);
    EXPECT_EQ(s, FPoint(2, 2, 2));
    TFMatrix zero{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(ExtractMatrixScale(zero, s, 1e-9), 0);
    EXPECT_EQ(s, FPoint(1e-8, 1e-8, 1e-8));
    EXPECT_EQ(ExtractMatrixScale(ScaleMatrix(2, 4, 0), s, 1e-9), 4);
    EXPECT_EQ(s, FPoint(2, 4, 3));
    // The segment changes in Y and Z but not in X, which is kind 6.
    EXPECT_EQ(GetSegmentAxesKind({{1, 1, 1}, {1, 2, 3}}, 0), 6);
}

TEST(Matrices, DecomposeMatrix2D) {
    TFPoint offset, scale;
    double angle = -1;
    const TFMatrix mirror{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // The angle comes from the direction of EX, here 180 degrees, and the X scale stays positive,
    // so the mirroring shows up as a negative Y scale.
    EXPECT_TRUE(DecomposeMatrix2D(mirror, offset, scale, angle));
    EXPECT_NEAR(angle, 180, 1e-9);
    ExpectMappedNear(scale, {1, -1, 1});
    ExpectMappedNear(offset, {0, 0, 0});

    const TFMatrix m = FMatMul(FMatMul(ScaleMatrix(2, 3, 1), MatrixRotateZDeg(30)),
                               MakeTranslationMatrixXYZ(5, 6, 7));
    EXPECT_TRUE(DecomposeMatrix2D(m, offset, scale, angle));
    EXPECT_NEAR(angle, 30, 1e-9);
    ExpectMappedNear(scale, {2, 3, 1});
    // The decomposition is two-dimensional, so the Z offset of 7 is dropped.
    ExpectMappedNear(offset, {5, 6, 0});

    // Skewed axes are no longer perpendicular, and no angle with two scales can reproduce them.
    EXPECT_FALSE(DecomposeMatrix2D(MakeSkewMatrix2D(30, 0), offset, scale, angle));
}

// With the flag set, Y is expected to be mirrored: (2, -2) passes and (2, 2) fails, while without
// it (2, 2) passes. A pure rotation counts as distortion although it keeps lengths.
TEST(Matrices, Distortion) {
    EXPECT_FALSE(MatrixHasDistortion(ScaleMatrix(2, -2, 1), true));
    EXPECT_TRUE(MatrixHasDistortion(ScaleMatrix(2, -1.6, 1), true));
    EXPECT_TRUE(MatrixHasDistortion(ScaleMatrix(2, 2, 1), true));
    EXPECT_FALSE(MatrixHasDistortion(ScaleMatrix(2, 2, 1), false));
    EXPECT_TRUE(MatrixHasDistortion(MatrixRotateZDeg(10), false));
}

TEST(Matrices, RelativeSize) {
    // The magnitude of the size is divided by the scale, 2 / 4 = 0.5. With a zero matrix there is
    // nothing to divide by, and the plain magnitude 2 comes back.
    EXPECT_EQ(GetMatrixRelativeSize(UniformScaleMatrix(4), -2), 0.5);
    TFMatrix zero{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(GetMatrixRelativeSize(zero, -2), 2);
}
