// A drawn thumbnail through fDrawBmp: QEL_BENCH_FILE (else the largest DWG of the corpus, the
// smallest with QEL_BENCH_SMALL) read and drawn into 180 x 113 and 255 x 255 bitmaps. One
// iteration is one whole call: the load, the fit and the draw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench/BenchFiles.h"
#include "engine/Exports.h"

namespace {

std::string BenchFile() {
    const char* env = std::getenv("QEL_BENCH_FILE");
    return env ? env
               : benchfiles::CorpusFile(".dwg", std::getenv("QEL_BENCH_SMALL") != nullptr).string();
}

void DrawThumbnail(benchmark::State& state) {
    const std::string file = BenchFile();
    if (file.empty()) {
        state.SkipWithError("no drawing to draw");
        return;
    }
    const auto side = int32_t(state.range(0)), height = int32_t(state.range(1));
    for (auto _ : state) {
        platform::Bitmap* bmp = fDrawBmp(file.c_str(), "", 0, 0, side - 1, height - 1, 0);
        if (!bmp) {
            state.SkipWithError((file + " does not draw").c_str());
            return;
        }
        fFreeBmp(bmp);
    }
}
BENCHMARK(DrawThumbnail)->Args({180, 113})->Args({255, 255})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
