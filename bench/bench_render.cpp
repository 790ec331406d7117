// Drawing a loaded drawing into a bitmap, as a thumbnail and as a full-screen view: the largest
// DXF of the corpus, the smallest with QEL_BENCH_SMALL, or the file named by QEL_BENCH_FILE (any
// format with a drawing image). The model space is fitted into the bitmap each frame; the time
// of one iteration is the time per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "bench/BenchFiles.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"

namespace {

using namespace ravlin;

std::string DrawingFile() {
    if (const char* file = std::getenv("QEL_BENCH_FILE")) return file;
    return benchfiles::CorpusFile(".dxf", std::getenv("QEL_BENCH_SMALL") != nullptr).string();
}

// Loaded once for every benchmark; null when there is no file or it does not load.
TkwCADImage* LoadedImage(std::string& error) {
    static std::string loadError;
    static const std::unique_ptr<platform::TGraphic> graphic = []() {
        RegisterDxfImageFormat();
        RegisterDwgImageFormat();
        const std::string file = DrawingFile();
        if (file.empty()) {
            loadError = "no drawing to render";
            return std::unique_ptr<platform::TGraphic>();
        }
        std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(file);
        try {
            if (!dynamic_cast<TkwCADImage*>(g.get())) throw std::runtime_error("not a drawing");
            g->LoadFromFile(file);
        } catch (const std::exception& e) {
            loadError = file + ": " + e.what();
            g.reset();
        }
        return g;
    }();
    error = loadError;
    return dynamic_cast<TkwCADImage*>(graphic.get());
}

void RenderFrame(benchmark::State& state) {
    std::string error;
    TkwCADImage* image = LoadedImage(error);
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
