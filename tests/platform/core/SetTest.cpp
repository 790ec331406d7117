/*
 * Checks that a set over a byte-sized enum takes chained changes and compares equal by content,
 * with * as intersection and - as difference.
 */
#include "platform/core/Set.h"

#include <gtest/gtest.h>

namespace {
enum Color : uint8_t { cRed, cGreen, cBlue };

TEST(Set, IncludeExcludeAndAlgebra) {
    platform::Set<Color> s{cRed, cBlue};
    EXPECT_TRUE(s.Contains(cRed));
    EXPECT_FALSE(s.Contains(cGreen));
    s.Exclude(cRed).Include(cGreen);
    EXPECT_EQ(s, (platform::Set<Color>{cGreen, cBlue}));
    EXPECT_EQ(s * platform::Set<Color>{cBlue}, platform::Set<Color>{cBlue});
    EXPECT_TRUE((s - s).Empty());
}
}  // namespace
