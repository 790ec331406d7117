// Resampling a photo-sized bitmap to a large thumbnail with each kernel: source megapixels per
// second. QEL_BENCH_SMALL takes a 400 x 300 source instead of 1600 x 1200.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/graphics/Resample.h"

namespace {

// The pixels come from formulas on x and y alone, so every run and every kernel resamples the same
// picture.
platform::Bitmap Source() {
    const bool small = std::getenv("QEL_BENCH_SMALL") != nullptr;
    const int32_t w = small ? 400 : 1600, h = small ? 300 : 1200;
    platform::Bitmap b(w, h, platform::pf24bit);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x ^ y);
            // The cast keeps the low eight bits: x = 100, y = 10 gives 310, stored as 54.
            row[3 * x + 1] = uint8_t(x * 3 + y);
            row[3 * x + 2] = uint8_t((x / 7) * (y / 5));
        }
    }
    return b;
}

void BM_Resample(benchmark::State& state) {
    static const platform::Bitmap source = Source();
    // The argument is an index into the filter table, and DenseRange(0, 6) below must stay within
    // it.
    const platform::TResampleFilter& filter = platform::ResampleFilters[size_t(state.range(0))];
    state.SetLabel(filter.Name);
    for (auto _ : state) {
        // Made inside the loop, so its allocation is part of the time. The large source shrinks
        // about 8.9 times across and 10.6 times down.
        platform::Bitmap target(180, 113, platform::pf24bit);
        platform::ResampleBitmap(source, target, filter.Filter, filter.Width);
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
    state.counters["MP/s"] = benchmark::Counter(
        double(source.Width()) * source.Height() * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Resample)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
