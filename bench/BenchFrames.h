#pragma once
// What the drawing benchmarks share: the drawing named by QEL_BENCH_FILE (else a generated one)
// drawn again and again into a full-screen bitmap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"

namespace benchframes {

// The file of QEL_BENCH_FILE loaded as a drawing, else what generate makes; null with the
// reason in error when the file is no drawing or does not load.
inline std::unique_ptr<platform::TGraphic> FrameDrawing(
    const std::function<std::unique_ptr<platform::TGraphic>()>& generate, std::string& error) {
    const char* file = std::getenv("QEL_BENCH_FILE");
    if (!file) return generate();
    ravlin::RegisterDxfImageFormat();
    ravlin::RegisterDwgImageFormat();
    std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(file);
    try {
        if (!dynamic_cast<ravlin::TkwCADImage*>(g.get())) throw std::runtime_error("not a drawing");
        g->LoadFromFile(file);
    } catch (const std::exception& e) {
        error = std::string(file) + ": " + e.what();
        g.reset();
    }
    return g;
}

// One iteration draws the whole drawing into a 1920 x 1080 bitmap.
inline void DrawFrames(benchmark::State& state,
                       const std::function<std::unique_ptr<platform::TGraphic>()>& generate) {
    std::string error;
    std::unique_ptr<platform::TGraphic> graphic = FrameDrawing(generate, error);
    auto* image = dynamic_cast<ravlin::TkwCADImage*>(graphic.get());
    if (!image) {
        state.SkipWithError(error.c_str());
        return;
    }
    image->SetStretch(false);
    platform::Bitmap bitmap(1920, 1080);
    for (auto _ : state) {
        ravlin::StretchGraphicToBitmap(*image, bitmap);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
}

}  // namespace benchframes
