// Dash cutting cost: a dashed and a dotted pattern cut along a million-segment polyline, segment
// by segment and as one continuous path, as the renderer does for a large contour drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CAD/model/LinePattern.h"

namespace {

using namespace ravlin;

int32_t Segments() {
    return std::getenv("QEL_BENCH_SMALL") ? 10000 : 1000000;
}

// A wavy contour whose segments are each `step` long along X.
TFPointList Contour(double step) {
    TFPointList list;
    const int32_t n = Segments() + 1;
    list.SetCapacity(n);
    for (int32_t i = 0; i < n; ++i) list.Add({i * step, 3.0 * std::sin(i * step * 0.005), 0});
    return list;
}

void Prepare(TkwLines& lines, int64_t dotted) {
    if (dotted)
        lines.Initialize({0, -0.25});
    else
        lines.Initialize({0.5, -0.25, 0, -0.25});
    lines.Loaded(nullptr);
}

void CutSegments(benchmark::State& state) {
    TkwLines lines;
    Prepare(lines, state.range(0));
    // Segments of a few pattern lengths each.
    const TFPointList points = Contour(2.0);
    TFPointList out;
    lines.Poly(points, out, false);  // the renderer reuses its grown list
    for (auto _ : state) {
        out.Clear();
        lines.Poly(points, out, false);
        benchmark::DoNotOptimize(out.Count());
    }
    state.counters["points"] = double(out.Count());
}
BENCHMARK(CutSegments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void CutContinuous(benchmark::State& state) {
    TkwLines lines;
    Prepare(lines, state.range(0));
    // A flattened curve: short segments, a few thousand repetitions along the whole path.
    const TFPointList points = Contour(Segments() == 1000000 ? 0.002 : 0.2);
    TFPointList out;
    lines.Curve(points, &out, false);
    for (auto _ : state) {
        out.Clear();
        lines.Curve(points, &out, false);
        benchmark::DoNotOptimize(out.Count());
    }
    state.counters["points"] = double(out.Count());
}
BENCHMARK(CutContinuous)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
