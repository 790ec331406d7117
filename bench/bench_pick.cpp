// The cost of picking and snapping on a frame: the largest DXF of the corpus (the smallest with
// QEL_BENCH_SMALL, or the file named by QEL_BENCH_FILE) drawn into a full-screen bitmap with the
// pick bitmap and the snap grid off, then on. The time of one iteration is the time per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CAD/render/SelectionMatrix.h"
#include "bench/BenchImage.h"
#include "platform/graphics/Bitmap.h"

namespace {

using namespace ravlin;

constexpr int32_t kPickWidth = 1920, kPickHeight = 1080;

void DrawFrame(benchmark::State& state, bool picking) {
    std::string error;
    TkwCADImage* image = benchfiles::LoadedImage("no drawing to draw", error);
    if (!image) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.SetLabel(std::filesystem::path(image->FileName()).filename().string());
    image->SetVisibleArea({kPickWidth, kPickHeight});
    if (picking) {
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        image->SetMatrixMode(1);
        image->SetObjectSnapMask(TObjectSnapState{osInsert, osEndPt, osCenter, osQuadrant});
    } else {
        image->SetSelectionMatrix(nullptr);
        image->SetMatrixMode(0);
        image->SetObjectSnapMask(TObjectSnapState{});
    }
    platform::Bitmap bitmap(kPickWidth, kPickHeight, platform::pf32bit);
    for (auto _ : state) {
        image->Draw(bitmap.GetCanvas(), {0, 0, kPickWidth, kPickHeight});
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    if (picking) state.counters["snaps"] = image->SnapMatrix().Count();
}

void FramePlain(benchmark::State& state) {
    DrawFrame(state, false);
}
BENCHMARK(FramePlain)->Unit(benchmark::kMillisecond);

void FramePickAndSnap(benchmark::State& state) {
    DrawFrame(state, true);
}
BENCHMARK(FramePickAndSnap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
