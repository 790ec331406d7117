#include "CAD/base/BaseTypes.h"

#include <gtest/gtest.h>

using namespace ravlin;

TEST(BaseTypes, MatrixDefaultsToIdentityAndRowsAddressFields) {
    TFMatrix m;
    EXPECT_EQ(m.M(0, 0), 1);
    EXPECT_EQ(m.M(3, 2), 0);
    m.M(3, 1) = 5;
    EXPECT_EQ(m.E0.Y, 5);
}
