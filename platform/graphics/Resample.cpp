/*
 * Turns each destination pixel into a weighted average of source pixels. ResampleBitmap has
 * Contributions list, for the columns and then for the rows, which source positions count and by
 * how much; ResampleRows and ResampleColumns only apply those lists. The indexes in them are
 * already brought inside the source, so the passes read without bounds checks. Both passes assume
 * three bytes per pixel, which is why the formats are settled before they run.
 */
#include "platform/graphics/Resample.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/graphics/GraphicConversions.h"

namespace platform {

namespace {

float BoxFilter(float x) {
    return x > -0.5f && x <= 0.5f ? 1.0f : 0.0f;
}

float TriangleFilter(float x) {
    float a = std::fabs(x);
    return a < 1.0f ? 1.0f - a : 0.0f;
}

float HermiteFilter(float x) {
    float a = std::fabs(x);
    return a < 1.0f ? (2.0f * a - 3.0f) * a * a + 1.0f : 0.0f;
}

// The two pieces meet at distance 0.5, where both give 0.5.
float BellFilter(float x) {
    float a = std::fabs(x);
    if (a < 0.5f) return 0.75f - a * a;
    if (a < 1.5f) return 0.5f * (a - 1.5f) * (a - 1.5f);
    return 0.0f;
}

// The weight is 2/3 at distance 0 and 1/6 at distance 1, so this kernel softens the picture even
// at unchanged size.
float SplineFilter(float x) {
    float a = std::fabs(x);
    if (a < 1.0f) return 0.5f * a * a * a - a * a + 2.0f / 3.0f;
    if (a < 2.0f) return (2.0f - a) * (2.0f - a) * (2.0f - a) / 6.0f;
    return 0.0f;
}

float Sinc(float y) {
    if (y == 0.0f) return 1.0f;
    y *= std::numbers::pi_v<float>;
    return std::sin(y) / y;
}

// Negative between distances 1 and 2, which can push a weighted sum outside 0 to 255; ToChannel
// clamps it.
float Lanczos3Filter(float x) {
    float a = std::fabs(x);
    return a < 3.0f ? Sinc(a) * Sinc(a / 3.0f) : 0.0f;
}

float MitchellFilter(float x) {
    float a = std::fabs(x);
    if (a < 1.0f) return (7.0f * a * a * a - 12.0f * a * a + 16.0f / 3.0f) / 6.0f;
    if (a < 2.0f)
        return (-7.0f / 3.0f * a * a * a + 12.0f * a * a - 20.0f * a + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

struct TContributor {
    int32_t Pixel;
    float Weight;
};

// Where a position outside the source reads: mirrored at the edge, and kept inside for sources
// narrower than the filter.
int32_t MirroredPixel(int32_t j, int32_t size) {
    if (j < 0) j = -j;
    if (j >= size) j = 2 * size - 1 - j;
    // Needed when reflection is not enough: with size 2, -5 becomes 5, then -2, and is held at 0.
    return std::clamp(j, 0, size - 1);
}

// The scale from source to destination along one side. One destination pixel takes the plain
// ratio too, as (d - 1) / (s - 1) would be 0 there.
float SideScale(int32_t src, int32_t dst) {
    // A src of 1 would divide by zero below. The other formula lines up the end pixels: from 5 to
    // 9 the scale is 2, and destination pixel 8 reads at source pixel 4.
    if (src == 1 || dst == 1) return float(dst) / float(src);
    return float(dst - 1) / float(src - 1);
}

std::vector<std::vector<TContributor>> Contributions(int32_t src, int32_t dst,
                                                     TFilterFunction filter, float width) {
    const float scale = SideScale(src, dst);
    const bool shrinking = scale < 1.0f;
    // When shrinking, the kernel is stretched so that no source pixel is skipped: at scale 0.25 a
    // width of 1 reaches 4 source pixels each way.
    const float reach = shrinking ? width / scale : width;
    std::vector<std::vector<TContributor>> lists(static_cast<size_t>(dst));
    for (int32_t i = 0; i < dst; ++i) {
        const float centre = float(i) / scale;
        const int32_t left = int32_t(std::floor(centre - reach));
        const int32_t right = int32_t(std::ceil(centre + reach));
        std::vector<TContributor>& list = lists[size_t(i)];
        list.reserve(size_t(2 * reach + 1));
        float sum = 0.0f;
        for (int32_t j = left; j <= right; ++j) {
            float weight =
                shrinking ? filter((centre - float(j)) * scale) * scale : filter(centre - float(j));
            if (weight == 0.0f) continue;
            list.push_back({MirroredPixel(j, src), weight});
            sum += weight;
        }
        // The sampled filter's weights add up to nearly one only: scaled to one, a flat area
        // keeps its colour.
        if (sum != 0.0f)
            for (TContributor& c : list) c.Weight /= sum;
    }
    return lists;
}

// Clamped before the cast, which would wrap 256 to 0.
uint8_t ToChannel(float value) {
    return uint8_t(std::clamp(std::lrint(value), 0L, 255L));
}

// Each destination pixel of a row from the weighted source pixels of the same row.
void ResampleRows(const platform::Bitmap& source, platform::Bitmap& target,
                  const std::vector<std::vector<TContributor>>& lists) {
    for (int32_t y = 0; y < source.Height(); ++y) {
        const uint8_t* in = source.ScanLine(y);
        uint8_t* out = target.ScanLine(y);
        for (size_t x = 0; x < lists.size(); ++x) {
            float b = 0, g = 0, r = 0;
            for (const TContributor& c : lists[x]) {
                const uint8_t* p = in + 3 * c.Pixel;
                b += p[0] * c.Weight;
                g += p[1] * c.Weight;
                r += p[2] * c.Weight;
            }
            out[3 * x] = ToChannel(b);
            out[3 * x + 1] = ToChannel(g);
            out[3 * x + 2] = ToChannel(r);
        }
    }
}

// Each destination row from the weighted rows of the work bitmap.
void ResampleColumns(const platform::Bitmap& work, platform::Bitmap& target,
                     const std::vector<std::vector<TContributor>>& lists) {
    const size_t bytes = size_t(target.Width()) * 3;
    // One running total per byte of a row, so the work bitmap is read in whole rows rather than
    // column by column.
    std::vector<float> sums(bytes);
    for (size_t y = 0; y < lists.size(); ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (const TContributor& c : lists[y]) {
            const uint8_t* in = work.ScanLine(c.Pixel);
            for (size_t k = 0; k < bytes; ++k) sums[k] += in[k] * c.Weight;
        }
        uint8_t* out = target.ScanLine(int32_t(y));
        for (size_t k = 0; k < bytes; ++k) out[k] = ToChannel(sums[k]);
    }
}

}  // namespace

// Each width must match the distance at which its function drops to zero; a smaller one would cut
// the kernel off.
const std::array<TResampleFilter, 7> ResampleFilters = {{
    {"Box", BoxFilter, 0.5f},
    {"Triangle", TriangleFilter, 1.0f},
    {"Hermite", HermiteFilter, 1.0f},
    {"Bell", BellFilter, 1.5f},
    {"B-Spline", SplineFilter, 2.0f},
    {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f},
}};

void ResampleBitmap(const platform::Bitmap& source, platform::Bitmap& destination,
                    TFilterFunction filter, float width) {
    const int32_t sw = source.Width(), sh = source.Height();
    if (sw <= 0 || sh <= 0) throw platform::Exception("Source bitmap too small");
    std::unique_ptr<platform::Bitmap> converted;
    if (source.PixelFormat() != platform::pf24bit) converted = platform::CopyBitmapAs24(source);
    // converted owns the 24-bit copy and has to outlive src.
    const platform::Bitmap& src = converted ? *converted : source;
    destination.SetPixelFormat(platform::pf24bit);
    const int32_t dw = destination.Width(), dh = destination.Height();
    if (dw <= 0 || dh <= 0) return;
    // Destination width by source height: 400x300 to 100x50 goes through 100x300.
    platform::Bitmap work(dw, sh, platform::pf24bit);
    ResampleRows(src, work, Contributions(sw, dw, filter, width));
    ResampleColumns(work, destination, Contributions(sh, dh, filter, width));
}

}  // namespace platform
