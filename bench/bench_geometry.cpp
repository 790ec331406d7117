// Curve building cost after loading: many polylines with bulges and widths, splines through fit
// points and circles turned into their point chains and boxes, as a large drawing asks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CAD/model/Circles.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Splines.h"

namespace {

using namespace ravlin;

// Times the step that turns loaded curves into points and boxes. BuildCurves makes a polyline, a
// spline and a circle for each index before timing starts, 15,000 curves at full size. Every
// iteration then runs AfterLoad on the same objects and reads their point counts and boxes.
int32_t Scale() {
    return std::getenv("QEL_BENCH_SMALL") ? 200 : 5000;
}

TkwOwned<TkwDXFPolyline> MakePolyline(int32_t seed, bool wide) {
    auto pl = MakeEntity<TkwDXFLWPolyline>();
    for (int32_t k = 0; k < 16; ++k) {
        auto v = MakeEntity<TkwDXFVertex>();
        // Seeds spread the polylines over a grid 100 wide: seed 250 at k = 5 gives (50 + 5, 2 + 1)
        // = (55, 3).
        v->SetPoint({double(seed % 100 + k), double(seed / 100 + (k & 3)), 0});
        v->SetBulge(k % 3 == 0 ? 0.4 : 0);
        AddOwnedEntity(pl.get(), std::move(v));
    }
    if (wide) pl->SetGlobalWidth(0.2);
    return pl;
}

TkwOwned<TkwDXFSpline> MakeSpline(int32_t seed) {
    auto s = MakeEntity<TkwDXFSpline>();
    for (int32_t k = 0; k < 12; ++k) s->AddFit({double(seed + k), double((k * 7) % 5), 0});
    return s;
}

void BuildCurves(benchmark::State& state) {
    const int32_t n = Scale();
    const bool wide = state.range(0) != 0;
    std::vector<TkwOwned<TkwCADBasePolyline>> curves;
    for (int32_t i = 0; i < n; ++i) {
        curves.push_back(MakePolyline(i, wide));
        curves.push_back(MakeSpline(i));
        auto c = MakeEntity<TkwDXFCircle>();
        c->SetPoint({double(i), 0, 0});
        c->SetRadius(1 + i % 7);
        curves.push_back(std::move(c));
    }
    int64_t points = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter set after the loop shows the points of one pass and
        // not a sum.
        points = 0;
        TFRect box = EmptyFRect();
        for (auto& c : curves) {
            c->AfterLoad(nullptr);
            points += c->PointCount();
            const TFRect b = c->Box();
            box.Left = std::min(box.Left, b.Left);
            box.Right = std::max(box.Right, b.Right);
        }
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(curves.size()));
    state.counters["points"] = double(points);
}
// Argument 0 leaves the polylines without a set width, 1 gives them a global width of 0.2.
BENCHMARK(BuildCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
