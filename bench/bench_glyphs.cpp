// TrueType glyph sets: opening a face and reading the outlines of the printable ASCII
// characters, and laying out and outlining many strings from the loaded set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CAD/base/Matrices.h"
#include "CAD/base/TextGlyphs.h"

using namespace ravlin;

namespace {

// Times three uses of a glyph set: loading it, measuring strings with it and outlining them. The
// loading benchmark creates a new set in every iteration, while the other two load one set before
// the loop and time only GetBox or GetPolyPolylineW on the same generated strings, turned by 30
// degrees.
const char* Face() {
    return "DejaVu Sans";
}

int StringCount() {
    return std::getenv("QEL_BENCH_SMALL") ? 500 : 10000;
}

std::string Printable() {
    std::string s;
    // c stops at 126, which gives 95 characters and keeps the loop within the range of a signed
    // char.
    for (char c = 32; c < 127; ++c) s += c;
    return s;
}

std::vector<std::string> Strings(int count) {
    std::vector<std::string> strings;
    strings.reserve(size_t(count));
    const std::string chars = Printable();
    for (int i = 0; i < count; ++i) {
        std::string s = "Room " + std::to_string(i) + " ";
        // The multipliers scatter the characters but give the same ones on every run: i = 1, k = 2
        // picks index 33, the letter A. The index wraps at 95, the length of chars.
        for (int k = 0; k < 8; ++k) s += chars[size_t(i * 7 + k * 13) % chars.size()];
        strings.push_back(std::move(s));
    }
    return strings;
}

void BM_LoadGlyphSet(benchmark::State& state) {
    const std::string text = Printable();
    for (auto _ : state) {
        TkwTextGlyph set(Face(), {});
        set.LoadedW(text);
        benchmark::DoNotOptimize(set.HKoef());
    }
}
BENCHMARK(BM_LoadGlyphSet)->Unit(benchmark::kMillisecond);

void BM_LayoutStrings(benchmark::State& state) {
    TkwTextGlyph set(Face(), {});
    set.LoadedW(Printable());
    const std::vector<std::string> strings = Strings(StringCount());
    const TFMatrix m = MatrixRotateZDeg(30);
    for (auto _ : state) {
        double width = 0;
        for (const std::string& s : strings) {
            // The matrix is passed in, so the width summed below is the X extent of the turned
            // text, not its length along the baseline.
            const TFRect box = set.GetBox(s, &m, nullptr);
            width += box.Right - box.Left;
        }
        benchmark::DoNotOptimize(width);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strings.size()));
}
BENCHMARK(BM_LayoutStrings)->Unit(benchmark::kMillisecond);

void BM_OutlineStrings(benchmark::State& state) {
    TkwTextGlyph set(Face(), {});
    set.LoadedW(Printable());
    const std::vector<std::string> strings = Strings(StringCount());
    const TFMatrix m = MatrixRotateZDeg(30);
    TkwPolyPolyline list;
    for (auto _ : state) {
        int64_t polygons = 0;
        for (const std::string& s : strings) {
            // Emptied for each string so that the outlines of earlier strings do not pile up.
            list.clear();
            polygons += set.GetPolyPolylineW(s, u"", {fmUnderline}, &m, &list);
        }
        benchmark::DoNotOptimize(polygons);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strings.size()));
}
BENCHMARK(BM_OutlineStrings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
