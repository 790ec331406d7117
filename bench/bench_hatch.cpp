// Hatch costs while a drawing loads: chaining a boundary of many edges stored out of order into
// its point list, and generating a dense dashed pattern over a large boundary with holes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/model/HatchPattern.h"

namespace {

using namespace ravlin;

bool Small() {
    return std::getenv("QEL_BENCH_SMALL") != nullptr;
}

// The sides of a polygon with n corners, stored in a scrambled order, every third one turned
// round, as a file may list a boundary that was edited many times.
TkwCADBoundaryData ScrambledLoop(int32_t n) {
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[size_t(i)] = i;
    uint32_t seed = 12345;
    for (int32_t i = n - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(order[size_t(i)], order[size_t(seed % uint32_t(i + 1))]);
    }
    const auto corner = [n](int32_t i) {
        const double a = 2 * std::numbers::pi * i / n;
        return TF2DPoint{500 * std::cos(a), 500 * std::sin(a)};
    };
    TkwCADBoundaryData data;
    Tkw2DBoundaryList* path = data.AddBoundaryList(kBoundaryExternal);
    for (int32_t i : order) {
        TF2DPoint a = corner(i), b = corner((i + 1) % n);
        if (i % 3 == 0) std::swap(a, b);
        path->Add(std::make_unique<Tkw2DLine>(a, b));
    }
    return data;
}

void ChainEdges(benchmark::State& state) {
    const int32_t n = Small() ? 500 : 10000;
    const TkwCADBoundaryData source = ScrambledLoop(n);
    TkwBoundaryPolylines polylines;
    for (auto _ : state) {
        state.PauseTiming();
        TkwCADBoundaryData data;
        data.AssignBoundaryData(source);
        state.ResumeTiming();
        data.BuildBoundaryPolylines(polylines, true);
        benchmark::DoNotOptimize(polylines.front()->List());
    }
    state.counters["edges/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ChainEdges)->Unit(benchmark::kMillisecond);

// A square of the given side with a grid of round holes.
TkwBoundaryPolylines SquareWithHoles(double side, int32_t holesPerRow) {
    TkwBoundaryPolylines loops;
    const auto add = [&](std::vector<TF2DPoint> points) {
        loops.push_back(std::make_unique<TF2DPointList>());
        for (const TF2DPoint& p : points) loops.back()->Add(p);
        loops.back()->Add(points.front());
    };
    add({{0, 0}, {side, 0}, {side, side}, {0, side}});
    const double cell = side / holesPerRow;
    for (int32_t row = 0; row < holesPerRow; ++row)
        for (int32_t col = 0; col < holesPerRow; ++col) {
            std::vector<TF2DPoint> hole;
            for (int32_t k = 0; k < 48; ++k) {
                const double a = 2 * std::numbers::pi * k / 48;
                hole.push_back({(col + 0.5) * cell + cell / 3 * std::cos(a),
                                (row + 0.5) * cell + cell / 3 * std::sin(a)});
            }
            add(std::move(hole));
        }
    return loops;
}

void DenseDashedPattern(benchmark::State& state) {
    const double side = Small() ? 100 : 1000;
    const TkwBoundaryPolylines loops = SquareWithHoles(side, 10);
    TFRect box = EmptyFRect();
    for (const auto& loop : loops)
        for (const TF2DPoint& p : *loop) ExpandFRect(box, {p.X, p.Y, 0});
    TkwCADHatchPatternData pattern;
    for (double angle : {45.0, 135.0}) {
        TkwHatchPatternData& family = pattern.AddPatternData({0, 0, 0}, angle, 1);
        family.Offset = RotateFPointDeg({0, 1, 0}, angle);
        family.Lines = {6, -1, 0, -1};
        family.IsDash = true;
    }
    TFPointList lines;
    for (auto _ : state) {
        pattern.GenerateHatchLines(lines, loops, hsSolid, box);
        benchmark::DoNotOptimize(lines.List());
    }
    state.counters["points"] = double(lines.Count());
    state.counters["points/s"] =
        benchmark::Counter(double(lines.Count()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DenseDashedPattern)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
