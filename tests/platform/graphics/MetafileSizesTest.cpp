/*
 * Checks which byte count still makes a metafile small, and the size in millimetres worked out
 * from its bounds, its frame and its own extents.
 */
#include "platform/graphics/base/MetafileSizes.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(MetafileSizes, SmallByTheHeadersByteCount) {
    // The limit is 7 * 1024 * 1024 = 7340032, and that value itself is no longer small.
    EXPECT_TRUE(IsSmallMetafile({{}, {}, 7340031, 0, 0}));
    EXPECT_FALSE(IsSmallMetafile({{}, {}, 7340032, 0, 0}));
}

TEST(MetafileSizes, MillimetresFromBoundsAndFrame) {
    // In the first case 4000 / 200 / 100 = 0.2 across, and the height is 0.2 * 100 / 200 = 0.1.
    // Without a frame width, 2000 / 100 / 100 = 0.2 is the height and 0.2 * 200 / 100 = 0.4 the
    // width.
    const struct {
        const char* what;
        TMetafileSizeInfo info;
        double scale;
        TPointF size;
    } cases[] = {
        {"frame width over bounds width, the height by the proportions",
         {{0, 0, 200, 100}, {0, 0, 4000, 2000}, 0, 4000, 2000},
         1,
         {0.2, 0.1}},
        {"scaled", {{0, 0, 200, 100}, {0, 0, 4000, 2000}, 0, 4000, 2000}, 10, {2, 1}},
        {"a frame of no width measures by its height",
         {{0, 0, 200, 100}, {0, 0, 0, 2000}, 0, 4000, 2000},
         1,
         {0.4, 0.2}},
        {"a bound of no height takes the width",
         {{0, 0, 200, 0}, {0, 0, 4000, 2000}, 0, 4000, 2000},
         1,
         {0.2, 0.2}},
        {"no bounds: the metafile's own millimetres",
         {{}, {0, 0, 500, 500}, 0, 1000, 1000},
         1,
         {0.5, 0.5}},
        {"mirrored bounds count by their size",
         {{200, 100, 0, 0}, {0, 0, 4000, 2000}, 0, 4000, 2000},
         1,
         {0.2, 0.1}},
        {"nothing at all", {}, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        const TPointF s = GetMetafileSizeMM(c.info, c.scale);
        EXPECT_NEAR(s.X, c.size.X, 1e-12) << c.what;
        EXPECT_NEAR(s.Y, c.size.Y, 1e-12) << c.what;
    }
}

}  // namespace
}  // namespace platform
