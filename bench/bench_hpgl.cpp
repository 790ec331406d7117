// Plot files: the load of a large generated plot (or of the file named by QEL_BENCH_FILE) into
// a plot drawing, in bytes per second, and one thumbnail of it drawn, as a folder of plot
// thumbnails does for each file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CAD/import/hpgl/HpglConverter.h"
#include "CAD/import/hpgl/HpglLoad.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/pictures/HpglImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"

namespace {

using namespace ravlin;

// A plot as CAD programs write them: 300,000 short strokes in runs of ten on eight pens, some
// dashed, 20,000 circles and arcs and 10,000 filled rectangles on an A0 sheet; about 5 MB. A
// fiftieth of it with QEL_BENCH_SMALL.
std::vector<uint8_t> GeneratedPlot() {
    const int32_t part = std::getenv("QEL_BENCH_SMALL") ? 50 : 1;
    const int32_t strokes = 300000 / part, circles = 20000 / part, fills = 10000 / part;
    std::string s = "IN;PS47520,33600;SP1;";
    s.reserve(size_t(strokes) * 24 + size_t(circles) * 40 + size_t(fills) * 40 + 1024);
    uint64_t seed = 1;
    // xorshift64*: the same plot on every run.
    auto random = [&seed](int32_t high) {
        seed ^= seed >> 12, seed ^= seed << 25, seed ^= seed >> 27;
        return int32_t((seed * 0x2545F4914F6CDD1DULL >> 33) % uint64_t(high));
    };
    char text[96];
    for (int32_t i = 0; i < strokes; i += 10) {
        std::snprintf(text, sizeof text, "SP%d;LT%s;PU%d,%d;PD", 1 + (i / 10) % 8,
                      i % 70 == 0 ? "2" : "", random(47000), random(33000));
        s += text;
        for (int32_t j = 0; j < 10; ++j) {
            std::snprintf(text, sizeof text, "%s%d,%d", j ? "," : "", random(47000), random(33000));
            s += text;
        }
        s += ";";
    }
    for (int32_t i = 0; i < circles; ++i) {
        const int32_t x = random(47000), y = random(33000);
        if (i % 2)
            std::snprintf(text, sizeof text, "PU%d,%d;CI%d;", x, y, 40 + random(400));
        else
            std::snprintf(text, sizeof text, "PU%d,%d;PD;AA%d,%d,%d;", x, y, x + random(400),
                          y + random(400), random(360) - 180);
        s += text;
    }
    for (int32_t i = 0; i < fills; ++i) {
        std::snprintf(text, sizeof text, "SP%d;PU%d,%d;RR%d,%d;", 1 + i % 8, random(47000),
                      random(33000), 10 + random(300), 10 + random(300));
        s += text;
    }
    s += "PG;";
    return {s.begin(), s.end()};
}

const std::vector<uint8_t>& PlotBytes() {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        return GeneratedPlot();
    }();
    return bytes;
}

void LoadPlot(benchmark::State& state) {
    RegisterModelClasses();
    benchfiles::LoadDrawings(state, PlotBytes(), "no plot file to load", [](const auto& file) {
        auto conv = MakeConverter<TkwHPGLConverter>();
        platform::TMemoryViewStream stream(file);
        conv->SetLoading(true);
        ReadPlotData(*conv, stream);
        conv->SetLoading(false);
        benchmark::DoNotOptimize(conv->LayoutsCount());
    });
}
BENCHMARK(LoadPlot)->Unit(benchmark::kMillisecond);

// The image loaded once; each iteration draws one 255 x 255 thumbnail of it.
void DrawPlotThumbnail(benchmark::State& state) {
    RegisterHpglImageFormat();
    auto image = std::make_unique<TkwHPGLImage>();
    platform::TMemoryViewStream stream(PlotBytes());
    image->LoadFromStream(stream);
    image->SetIsWithoutBorder(true);
    for (auto _ : state) {
        platform::Bitmap bitmap(255, 255);
        StretchGraphicToBitmap(*image, bitmap);
        benchmark::DoNotOptimize(bitmap.Width());
    }
}
BENCHMARK(DrawPlotThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
