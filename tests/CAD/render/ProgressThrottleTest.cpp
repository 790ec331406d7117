/*
 * Checks, against a clock set by hand, that running reports are thinned to one per time bucket
 * while start and end reports pass.
 */
#include "CAD/render/ProgressThrottle.h"

#include <gtest/gtest.h>

using namespace ravlin;

TEST(ProgressThrottle, OneRunningReportPerBucketOf256Milliseconds) {
    uint64_t now = 1000;
    TkwProgressThrottle t([&] { return now; });
    EXPECT_TRUE(t.Pass(platform::psStarting));
    EXPECT_FALSE(t.Pass(platform::psRunning));  // 1000 and 1023 share the bucket from 768
    now = 1023;
    EXPECT_FALSE(t.Pass(platform::psRunning));
    // 1024 is 4 * 256, where a new bucket begins, so one millisecond is enough.
    now = 1024;
    EXPECT_TRUE(t.Pass(platform::psRunning));
    now = 1100;
    EXPECT_FALSE(t.Pass(platform::psRunning));
    // Start and end always go out, and take the bucket.
    EXPECT_TRUE(t.Pass(platform::psEnding));
    EXPECT_TRUE(t.Pass(platform::psStarting));
    EXPECT_FALSE(t.Pass(platform::psRunning));
}

TEST(ProgressThrottle, TheFirstRunningReportAlwaysGoesOut) {
    // At time zero the bucket is 0, which must not count as already reported.
    TkwProgressThrottle t([] { return uint64_t{0}; });
    EXPECT_TRUE(t.Pass(platform::psRunning));
    EXPECT_FALSE(t.Pass(platform::psRunning));
}
