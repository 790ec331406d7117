#include "platform/graphics/RasterSizes.h"

#include <gtest/gtest.h>

#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/ScreenMetrics.h"

namespace platform {
namespace {

TEST(RasterSizes, BitCounts) {
    const struct {
        int32_t bits;
        TPixelFormat format;
        int32_t tileBits;
    } rows[] = {{1, pf1bit, 1},    {4, pf4bit, 4},    {8, pf8bit, 8},    {15, pf15bit, 16},
                {16, pf16bit, 16}, {24, pf24bit, 24}, {32, pf32bit, 32}, {2, pfCustom, 0},
                {0, pfCustom, 0},  {48, pfCustom, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(BitCountToPixelFormat(r.bits), r.format) << r.bits;
        EXPECT_EQ(TileBitsPerPixel(r.format), r.tileBits) << r.bits;
    }
    EXPECT_EQ(TileBitsPerPixel(pfDevice), 24);
    TkwBitmap dib;
    dib.SetPixelFormat(pf8bit);
    EXPECT_EQ(GetGraphicPixelFormat(&dib), pf8bit);
    EXPECT_EQ(GetGraphicPixelFormat(nullptr), pfCustom);
}

TEST(RasterSizes, FittingTheLongerSide) {
    const struct {
        int32_t max;
        double srcW, srcH;
        int32_t w, h;
    } cases[] = {{0, 200, 100, 100000, 50000},
                 {100, 50, 200, 25, 100},
                 {10, 0, 0, 10, 10},
                 {4, 3, 3, 4, 4},
                 {10, 5, 1, 10, 2},
                 {8, 16, 5, 8, 2}};
    for (const auto& c : cases) {
        int32_t w = -1, h = -1;
        FitSizeToMax(w, h, c.max, c.srcW, c.srcH);
        EXPECT_EQ(w, c.w) << c.max << " " << c.srcW << "x" << c.srcH;
        EXPECT_EQ(h, c.h) << c.max << " " << c.srcW << "x" << c.srcH;
    }
}

TEST(RasterSizes, TilesCoverTheImage) {
    const struct {
        int32_t w, h;
        TPixelFormat format;
        TPoint tile, last;
    } cases[] = {
        {10000, 10000, pf24bit, {1428, 1428}, {7, 7}}, {100, 100, pf24bit, {100, 100}, {0, 0}},
        {3, 10000000, pf24bit, {1, 2500000}, {2, 3}},  {11, 2000000, pf32bit, {2, 500000}, {5, 3}},
        {5000, 5000, pfCustom, {5000, 5000}, {0, 0}},  {0, 0, pf24bit, {1, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        TPoint last, tile;
        GetImageTiling(c.w, c.h, c.format, last, tile);
        EXPECT_EQ(tile, c.tile) << c.w << "x" << c.h;
        EXPECT_EQ(last, c.last) << c.w << "x" << c.h;
        // The tiles reach the far side, and no tile starts beyond it.
        if (c.w > 0) {
            EXPECT_GE(int64_t(last.X + 1) * tile.X, c.w);
            EXPECT_LT(int64_t(last.X) * tile.X, c.w);
        }
    }
}

TEST(ScreenMetrics, FromTheConfiguredResolution) {
    const TScreenSettings saved = ScreenSettings();
    ScreenSettings() = {2000, 1000, 100, 24};
    EXPECT_EQ(GetScreenSize(), (TPoint{2000, 1000}));
    EXPECT_EQ(GetScreenDeviceCaps(HORZSIZE), 508);
    EXPECT_EQ(GetScreenDeviceCaps(LOGPIXELSY), 100);
    EXPECT_EQ(GetScreenDeviceCaps(BITSPIXEL), 24);
    EXPECT_EQ(GetScreenDeviceCaps(12345), 0);
    EXPECT_DOUBLE_EQ(GetScreenMMPerPixel(), 508.0 / 2000);
    ScreenSettings() = saved;
}

}  // namespace
}  // namespace platform
