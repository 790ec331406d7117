// Canvas output speed: a drawing pass sends many short polylines with pen changes, filled
// polygons under a clip, and texts with per-character advances.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Picture.h"

namespace {

int32_t Scale() {
    return std::getenv("QEL_BENCH_SMALL") ? 200 : 20000;
}

// A linear congruential step modulo 2^64. The low bits of such a generator repeat quickly, so the
// top 31 are returned, which also keeps casts to int32_t from going negative.
uint32_t Next(uint64_t& seed) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(seed >> 33);
}

void DrawLines(platform::Canvas& c, int32_t n) {
    // Restarted on each call, so every pass of both line benchmarks draws the same shapes.
    uint64_t seed = 1;
    std::vector<platform::TPoint> pts(5);
    platform::Region clip(platform::TRect{10, 10, 990, 990});
    c.SelectClipRegion(&clip);
    for (int32_t i = 0; i < n; ++i) {
        // Entities are small next to the view: points within a few dozen pixels of each other.
        int32_t x = int32_t(Next(seed) % 960), y = int32_t(Next(seed) % 960);
        // x and y reach 959 and the offsets 39, so points stay within 998 on the 1000-pixel
        // bitmaps, while shapes can cross the clip edges at 10 and 990.
        for (auto& p : pts) p = {x + int32_t(Next(seed) % 40), y + int32_t(Next(seed) % 40)};
        c.SetPenColor(Next(seed) & 0xFFFFFF);
        // One in four is filled: 50 of the 200 shapes of a small run.
        if (i % 4 == 0) {
            c.SetBrushColor(Next(seed) & 0xFFFFFF);
            c.Polygon(pts);
        } else {
            c.Polyline(pts);
        }
    }
}

void BM_PolylinesOnABitmap(benchmark::State& state) {
    platform::Bitmap b(1000, 1000);
    const int32_t n = Scale();
    for (auto _ : state) DrawLines(b.GetCanvas(), n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolylinesOnABitmap);

void BM_RecordAndReplay(benchmark::State& state) {
    platform::Bitmap b(1000, 1000);
    const int32_t n = Scale();
    for (auto _ : state) {
        // Made anew each iteration, so the replay holds one pass's commands; BM_PolylinesOnABitmap
        // draws the same shapes without recording.
        platform::RecordingCanvas rec({1000, 1000});
        DrawLines(rec, n);
        rec.GetPicture().Replay(b.GetCanvas());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecordAndReplay);

void BM_TextWithAdvances(benchmark::State& state) {
    platform::Bitmap b(1000, 1000);
    platform::Canvas& c = b.GetCanvas();
    c.SetBrushStyle(platform::bsClear);
    const int32_t n = Scale() / 10;
    // One advance for each of the string's ten characters; change both together.
    const int32_t dx[] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    for (auto _ : state)
        for (int32_t i = 0; i < n; ++i)
            c.ExtTextOut(i % 900, (i * 7) % 1000, 0, nullptr, "AXIS-12345", dx);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TextWithAdvances);

}  // namespace

BENCHMARK_MAIN();
