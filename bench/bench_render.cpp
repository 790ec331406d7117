// Drawing a loaded drawing into a bitmap, as a thumbnail and as a full-screen view: the largest
// DXF of the corpus, the smallest with QEL_BENCH_SMALL, or the file named by QEL_BENCH_FILE (any
// format with a drawing image). The model space is fitted into the bitmap each frame; the time
// of one iteration is the time per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "CAD/render/StretchToBitmap.h"
#include "bench/BenchImage.h"
#include "platform/graphics/Bitmap.h"

namespace {

using namespace ravlin;

void RenderFrame(benchmark::State& state) {
    std::string error;
    TkwCADImage* image = benchfiles::LoadedImage("no drawing to render", error);
    if (!image) {
        state.SkipWithError(error.c_str());
        return;
    }
    image->SetStretch(false);
    state.SetLabel(std::filesystem::path(image->FileName()).filename().string());
    platform::Bitmap bitmap(int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        StretchGraphicToBitmap(*image, bitmap);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
}
BENCHMARK(RenderFrame)
    ->ArgNames({"w", "h"})
    ->Args({256, 256})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
