#include "CAD/base/BaseTypes.h"
#include "CAD/base/Tolerance.h"

#include <gtest/gtest.h>

using namespace ravlin;

TEST(BaseTypes, MatrixDefaultsToIdentityAndRowsAddressFields) {
    TFMatrix m;
    EXPECT_EQ(m.M(0, 0), 1);
    EXPECT_EQ(m.M(3, 2), 0);
    m.M(3, 1) = 5;
    EXPECT_EQ(m.E0.Y, 5);
}

TEST(Tolerance, AbsoluteNearZeroRelativeForLargeValues) {
    struct Case {
        double a, b, eps;
        bool equal;
    } cases[] = {
        {1e12, 1e12 + 1, 1e-9, true},
        {0, 1e-10, 1e-9, true},
        {0, 2e-9, 1e-9, false},
        {1, 1 + 1e-8, 1e-9, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsEqualEps(c.a, c.b, c.eps), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(IsZeroEps(5e-10, 0));
    EXPECT_FALSE(IsZeroEps(2e-9, 0));
}
