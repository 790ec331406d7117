// Filtered resampling of 24-bit bitmaps, each kernel against a plain reference that follows the
// resampler's rules pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/Resample.h"

using namespace platform;
using platform::Bitmap;

namespace {

using TChannels = std::array<int, 3>;

// Channels as int, so that the difference of two of them can be negative instead of wrapping
// round.
TChannels Channels(platform::TColor c) {
    return {platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)};
}

// Each channel follows another direction, so swapped axes or channels show up. At 40 x 30, the
// largest size used here, the values peak at 234, 232 and 204, so the casts to a byte do not wrap.
Bitmap Gradient(int32_t w, int32_t h) {
    Bitmap b(w, h, platform::pf24bit);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       platform::RGBColor(uint8_t(x * 6), uint8_t(y * 8), uint8_t((x + y) * 3)));
    return b;
}

// The resampler's rules written out per pixel: positions in single precision as the kernels
// take them, sums in double.
struct Reference {
    const TResampleFilter& Filter;

    float Scale(int32_t s, int32_t d) const {
        // The general rule puts the first and last pixels of both sides onto each other: 40 to 17
        // gives 16/39. With one source pixel that would divide by zero, and with one output pixel
        // the scale would be 0 and the centre undefined, so both cases use the plain ratio.
        if (s == 1 || d == 1) return float(d) / float(s);
        return float(d - 1) / float(s - 1);
    }
    static int32_t Mirror(int32_t j, int32_t n) {
        // The two ends mirror differently. With n = 5, -1 becomes 1, leaving out the edge pixel,
        // while 5 becomes 4, repeating it. One reflection may not be enough for a narrow source:
        // with n = 2, 5 becomes -2, which the clamp turns into 0.
        if (j < 0) j = -j;
        if (j >= n) j = 2 * n - 1 - j;
        return std::clamp(j, 0, n - 1);
    }
    // The weighted sum along one side for output position i.
    template <typename Read>
    double Sum(int32_t i, int32_t s, int32_t d, Read read) const {
        float scale = Scale(s, d);
        float centre = float(i) / scale;
        // When shrinking, the kernel is stretched over more source pixels so that none is skipped:
        // width 1 at scale 0.5 reaches 2 pixels each way. When enlarging it keeps its own width.
        float reach = scale < 1 ? Filter.Width / scale : Filter.Width;
        double sum = 0, weights = 0;
        // Rounding outwards may take in positions beyond the kernel; their weight is 0, so they
        // add nothing.
        for (int32_t j = int32_t(std::floor(centre - reach));
             j <= int32_t(std::ceil(centre + reach)); ++j) {
            // Distances are scaled back into the kernel's own range, and the weight is scaled too,
            // since about 1 / scale times as many pixels contribute.
            double w = scale < 1 ? double(Filter.Filter((centre - float(j)) * scale) * scale)
                                 : double(Filter.Filter(centre - float(j)));
            sum += w * read(Mirror(j, s));
            weights += w;
        }
        // Dividing by the sum of weights keeps the brightness where the sampled kernel does not
        // add up to exactly one. A zero sum is left undivided.
        return weights != 0 ? sum / weights : sum;
    }
    // Rounds to the nearest integer before clamping, so that overshoot ends at 0 or 255.
    static int Channel(double v) { return int(std::clamp(std::lrint(v), 0L, 255L)); }

    std::vector<TChannels> Run(const Bitmap& src, int32_t dw, int32_t dh) const {
        int32_t sw = src.Width(), sh = src.Height();
        // The first pass changes the width only, hence dw by sh; the second reads columns of that
        // result. Values are rounded and clamped between the passes, so swapping the passes or
        // keeping fractions could change the outcome.
        std::vector<TChannels> work(size_t(dw * sh)), out(size_t(dw * dh));
        for (int32_t y = 0; y < sh; ++y)
            for (int32_t x = 0; x < dw; ++x)
                for (int k = 0; k < 3; ++k)
                    work[size_t(y * dw + x)][size_t(k)] = Channel(Sum(x, sw, dw, [&](int32_t j) {
                        return Channels(src.Pixel(j, y))[size_t(k)];
                    }));
        for (int32_t y = 0; y < dh; ++y)
            for (int32_t x = 0; x < dw; ++x)
                for (int k = 0; k < 3; ++k)
                    out[size_t(y * dw + x)][size_t(k)] = Channel(Sum(
                        y, sh, dh, [&](int32_t j) { return work[size_t(j * dw + x)][size_t(k)]; }));
        return out;
    }
};

// The largest difference of any channel from the reference.
int Difference(const Bitmap& got, const std::vector<TChannels>& want) {
    // The expected values lie row by row at the width of the bitmap compared, so both must have
    // the same size.
    int worst = 0;
    for (int32_t y = 0; y < got.Height(); ++y)
        for (int32_t x = 0; x < got.Width(); ++x) {
            TChannels c = Channels(got.Pixel(x, y));
            for (size_t k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(c[k] - want[size_t(y * got.Width() + x)][k]));
        }
    return worst;
}

TEST(Resample, EveryKernelOnAGradientMatchesTheReference) {
    Bitmap source = Gradient(40, 30);
    // Shrinking, enlarging, equal size, and a width of one pixel, which takes the plain-ratio
    // branch of Scale.
    struct Size {
        int32_t W, H;
    } sizes[] = {{17, 11}, {83, 61}, {40, 30}, {1, 7}};
    for (const TResampleFilter& filter : ResampleFilters) {
        for (const Size& size : sizes) {
            Bitmap target(size.W, size.H, platform::pf24bit);
            ResampleBitmap(source, target, filter.Filter, filter.Width);
            EXPECT_EQ(target.PixelFormat(), platform::pf24bit);
            EXPECT_LE(Difference(target, Reference{filter}.Run(source, size.W, size.H)), 1)
                << filter.Name << " to " << size.W << " x " << size.H;
        }
    }
}

TEST(Resample, KernelTable) {
    // The order matters beyond this test: others here pick kernels by index, 0 for Box, 1 for
    // Triangle and 5 for Lanczos3.
    const char* names[] = {"Box",      "Triangle", "Hermite", "Bell",
                           "B-Spline", "Lanczos3", "Mitchell"};
    const float widths[] = {0.5f, 1, 1, 1.5f, 2, 3, 2};
    for (size_t i = 0; i < ResampleFilters.size(); ++i) {
        EXPECT_STREQ(ResampleFilters[i].Name, names[i]);
        EXPECT_EQ(ResampleFilters[i].Width, widths[i]);
        // Just outside its width a kernel must be exactly 0, or cutting the sum off at that width
        // would lose weight.
        EXPECT_EQ(ResampleFilters[i].Filter(widths[i] + 0.01f), 0.0f) << names[i];
    }
    auto f = [](size_t i, float x) { return ResampleFilters[i].Filter(x); };
    // The box includes its right end but not its left, so a source pixel halfway between two
    // outputs is not counted twice.
    EXPECT_EQ(f(0, 0.5f), 1.0f);
    EXPECT_EQ(f(0, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(f(1, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(f(2, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(f(3, 1.0f), 0.125f);
    EXPECT_FLOAT_EQ(f(4, 0.0f), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(f(5, 0.0f), 1.0f);
    // The sine of pi is not exactly 0 in single precision, hence the tolerance.
    EXPECT_NEAR(f(5, 1.0f), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(f(6, 0.0f), 16.0f / 18.0f);
}

TEST(Resample, OnePixelToThreeByThreeKeepsItsColour) {
    Bitmap source(1, 1, platform::pf24bit);
    source.SetPixel(0, 0, platform::RGBColor(200, 100, 50));
    Bitmap target(3, 3, platform::pf24bit);
    // One source pixel takes the plain-ratio scale, 3 / 1, and neighbours outside the source fall
    // back onto that pixel, so the corners must not darken.
    ResampleBitmap(source, target, ResampleFilters[1].Filter, ResampleFilters[1].Width);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(target.Pixel(x, y), platform::RGBColor(200, 100, 50)) << x << "," << y;
}

// The weights of each output pixel add up to one: a flat picture keeps its colour exactly, shrunk
// or enlarged, with every kernel.
TEST(Resample, AFlatPictureKeepsItsColour) {
    Bitmap source(37, 23, platform::pf24bit);
    source.Fill(platform::RGBColor(128, 64, 250));
    for (const TResampleFilter& filter : ResampleFilters)
        for (auto [w, h] : {std::pair{12, 7}, std::pair{90, 61}, std::pair{5, 40}}) {
            Bitmap target(w, h, platform::pf24bit);
            ResampleBitmap(source, target, filter.Filter, filter.Width);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(target.Pixel(x, y), platform::RGBColor(128, 64, 250))
                        << filter.Name << " " << w << "x" << h << " at " << x << "," << y;
        }
}

TEST(Resample, BoxAtTheSameSizeCopies) {
    Bitmap source = Gradient(23, 19);
    Bitmap target(23, 19, platform::pf24bit);
    // At scale 1 the centre is a whole pixel and the box reaches half a pixel, so the pixel itself
    // has weight 1 and its neighbours 0.
    ResampleBitmap(source, target, ResampleFilters[0].Filter, ResampleFilters[0].Width);
    for (int32_t y = 0; y < 19; ++y)
        for (int32_t x = 0; x < 23; ++x) ASSERT_EQ(target.Pixel(x, y), source.Pixel(x, y));
}

TEST(Resample, RingingIsClampedNotWrapped) {
    // Blocks of 10 x 10: Lanczos overshoots at their edges, beyond 255 and below 0.
    Bitmap source(200, 100, platform::pf24bit);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x)
            source.SetPixel(x, y, (x / 10 + y / 10) % 2 ? platform::clWhite : platform::clBlack);
    Bitmap target(100, 50, platform::pf24bit);
    ResampleBitmap(source, target, ResampleFilters[5].Filter, ResampleFilters[5].Width);
    EXPECT_LE(Difference(target, Reference{ResampleFilters[5]}.Run(source, 100, 50)), 1);
    int white = 0, black = 0;
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            int r = platform::GetRValue(target.Pixel(x, y));
            // Output x lies near source 2 * x. The exact factor is 199 / 99, which drifts by up to
            // one pixel across the picture, so only pixels well inside a block are judged.
            bool inWhite = ((2 * x) / 10 + (2 * y) / 10) % 2;
            bool interior =
                (2 * x) % 10 >= 3 && (2 * x) % 10 <= 6 && (2 * y) % 10 >= 3 && (2 * y) % 10 <= 6;
            if (!interior) continue;
            if (inWhite) {
                EXPECT_GT(r, 200) << x << "," << y;
                // Reaching the limit is counted, not required of each pixel: ringing also swings
                // back inside the range.
                white += r == 255;
            } else {
                EXPECT_LT(r, 55) << x << "," << y;
                black += r == 0;
            }
        }
    EXPECT_GT(white, 0) << "some sums above 255 end at 255";
    EXPECT_GT(black, 0) << "some sums below 0 end at 0";
}

TEST(Resample, EmptySourceRaisesAndLeavesTheTarget) {
    Bitmap source;
    // The 32-bit format and the white fill are what a call that prepared its target before
    // checking the source would destroy.
    Bitmap target(4, 4, platform::pf32bit);
    target.Fill(platform::clWhite);
    try {
        ResampleBitmap(source, target, ResampleFilters[1].Filter, ResampleFilters[1].Width);
        FAIL() << "no error";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "Source bitmap too small");
    }
    EXPECT_EQ(target.PixelFormat(), platform::pf32bit);
    EXPECT_EQ(target.Pixel(2, 2), platform::clWhite);
}

TEST(Resample, SourcesNarrowerThanTheFilterStayInside) {
    // Two columns under a filter reaching three pixels each way: mirrored positions fall
    // outside the source and are kept at its edge.
    Bitmap source(2, 2, platform::pf32bit);
    source.Fill(platform::RGBColor(10, 20, 30));
    Bitmap target(9, 1, platform::pf24bit);
    // Across, the picture grows and the reach is 3. Down, two rows become one, so the scale is 1/2
    // and the reach 6: row 6 mirrors to -3 and is clamped to row 0.
    ResampleBitmap(source, target, ResampleFilters[5].Filter, ResampleFilters[5].Width);
    EXPECT_LE(Difference(target, Reference{ResampleFilters[5]}.Run(source, 9, 1)), 1);
}

}  // namespace
