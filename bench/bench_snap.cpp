// Object snaps at full screen: QEL_BENCH_FILE (else the largest DWG of the corpus, the smallest
// with QEL_BENCH_SMALL) in an offscreen navigator of 1920 x 1080 with the pick bitmap and every
// snap on; one iteration is 1,000 snap queries at pixels spread over the view.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "CAD/render/CADImage.h"
#include "bench/BenchNavigator.h"
#include "engine/SnapControl.h"

namespace {

using namespace ravlin;

constexpr int32_t kWidth = 1920, kHeight = 1080, kQueries = 1000;

// The pick bitmap and every snap on, the grid filled.
void SwitchSnapsOn(TkwDrawingNavigator& ANavigator) {
    TkwCADImage* image = ANavigator.CADImage();
    if (!image) throw std::runtime_error("no drawing image");
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    ANavigator.SnapControl().SetSnapMask(
        {osInsert, osEndPt, osCenter, osQuadrant, osMiddle, osNearest, osIntersection, osTrace});
    ANavigator.Repaint();
}

void SnapQueries(benchmark::State& state) {
    std::string error;
    TkwDrawingNavigator* nav = benchnav::Navigator(error, SwitchSnapsOn);
    if (!nav) return state.SkipWithError(error.c_str());
    int64_t snapped = 0;
    for (auto _ : state) {
        // A fixed walk over the view, the same in every iteration.
        uint32_t seed = 12345;
        for (int i = 0; i < kQueries; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int32_t x = int32_t((seed >> 8) % kWidth);
            seed = seed * 1103515245u + 12345u;
            const int32_t y = int32_t((seed >> 8) % kHeight);
            benchmark::DoNotOptimize(nav->GetDrawingInternalCoords(x, y));
            snapped += nav->SnapControl().SnapData().SnapType != osDisabled;
        }
    }
    state.counters["snapped"] = double(snapped) / double(state.iterations());
}
BENCHMARK(SnapQueries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchnav::RunBenchmarks(argc, argv);
}
