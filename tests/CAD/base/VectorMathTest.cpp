/*
 * Pins down the point arithmetic, with the weight on its edges: which comparisons are strict, how
 * ties round, what comes back where a division or a square root has no usable result, and when a
 * point counts as unset.
 */
#include "CAD/base/VectorMath.h"

#include <gtest/gtest.h>

using namespace ravlin;

TEST(VectorMath, ArithmeticAndProducts) {
    const TFPoint p{1, 2, 3}, q{4, -5, 6};
    EXPECT_EQ(AddFPoint(p, q), FPoint(5, -3, 9));
    // The 2D variants set Z to 0 instead of adding it: 3 and 6 would give 9.
    EXPECT_EQ(AddFPoint2D(p, q), FPoint(5, -3, 0));
    EXPECT_EQ(SubFPoint2D(p, q), FPoint(-3, 7, 0));
    EXPECT_EQ(MidFPoint(p, q), FPoint(2.5, -1.5, 4.5));
    EXPECT_EQ(ReflectFPoint(p, {0, 0, 0}), FPoint(-1, -2, -3));
    EXPECT_EQ(CrossFPoint({1, 0, 0}, {0, 1, 0}), FPoint(0, 0, 1));
    EXPECT_EQ(CrossFPoint2D(p, q), 1 * -5 - 2 * 4);
    EXPECT_EQ(DotFPoint(p, q), 4 - 10 + 18);
    // Zero counts as positive here, while SignEps gives 0 for it.
    EXPECT_EQ(SignFPoint({-2, 0, 3}), FPoint(-1, 1, 1));
    TFPoint r{1, 2, 3};
    RotateFPointCW90(r);
    EXPECT_EQ(r, FPoint(2, -1, 3));
    EXPECT_TRUE(IsNotUnitScale({1, 1, 1.0000001}));
    EXPECT_FALSE(IsNotUnitScale({1, 1, 1}));
}

TEST(VectorMath, DivisionsFallBackInsteadOfDividingByZero) {
    // A single zero component turns the whole result into ones, not just that axis.
    EXPECT_EQ(ReciprocalFPoint({2, 0, 4}), FPoint(1, 1, 1));
    EXPECT_EQ(ReciprocalFPoint({2, 4, -8}), FPoint(0.5, 0.25, -0.125));
    EXPECT_EQ(NormalizeFPoint({0, 0, 0}), FPoint(0, 0, 0));
    EXPECT_EQ(NormalizeFPoint({0, 3, 4}), FPoint(0, 0.6, 0.8));
    // The squares overflow a double, and the helper answers 0 instead of infinity.
    EXPECT_EQ(SafeHypot(1e200, 1e200), 0);
    EXPECT_EQ(Hypot3Eps(1e-5, 0, 0), 0);  // squared length 1e-10 is below 1e-9
}

TEST(VectorMath, IntegerMidPointRoundsTiesToEven) {
    // Halves go to the even neighbour: 2.5 and 1.5 both give 2, and below 3.5 gives 4 and -1.5
    // gives -2.
    EXPECT_EQ(MidPoint({0, 0}, {5, 3}), (TPoint{2, 2}));
    EXPECT_EQ(MidPoint({0, 0}, {7, -3}), (TPoint{4, -2}));
}

TEST(VectorMath, ToleranceBoundaries) {
    EXPECT_FALSE(IsZero(1e-9));
    EXPECT_TRUE(IsZero(-5e-10));
    EXPECT_EQ(SignEps(2e-9), 1);
    EXPECT_EQ(SignEps(-2e-9), -1);
    // The boundary value 1e-9 has no sign here although IsZero rejects it, so the two helpers
    // disagree exactly at the tolerance.
    EXPECT_EQ(SignEps(1e-9), 0);
    // Inclusive with Eps 0 in the 3-D comparison, strict in the X/Y one.
    const TFPoint a{0, 0, 0}, b{1e-9, 0, 0};
    EXPECT_TRUE(IsEqualFPoints(a, b, 0));
    EXPECT_FALSE(IsEqualFPointsXY(a, b, 0));
    // Z is ignored, so the 5 does not matter, and the X/Y distance of about 1.41 lies within 2.
    EXPECT_TRUE(IsEqualFPointsXY(a, {1, 1, 5}, 2));
    EXPECT_TRUE(IsEqualFPointsPerAxis(a, {0.5, 1.5, 0}, {1, 2, 1}));
    // A difference equal to the axis tolerance, 1 against 1, already fails.
    EXPECT_FALSE(IsEqualFPointsPerAxis(a, {1, 0, 0}, {1, 2, 1}));
}

TEST(VectorMath, UnsetPointMarker) {
    EXPECT_TRUE(IsBadFPoint(UndefinedFPoint()));
    EXPECT_TRUE(IsMaxDouble(MaxDoubleValue));
    EXPECT_FALSE(IsMaxDouble(1e300));
    EXPECT_TRUE(IsBadFPointXY({MaxDoubleValue, MaxDoubleValue, 0}));
    // A zero Z is enough to make the point count as set, while IsBadFPointXY looks at X and Y
    // alone.
    EXPECT_FALSE(IsBadFPoint({MaxDoubleValue, MaxDoubleValue, 0}));
}
