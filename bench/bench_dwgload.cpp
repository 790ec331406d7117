// Loading a whole DWG file through the DWG image, as the viewer does: the largest DWG of the
// corpus, the smallest with QEL_BENCH_SMALL, or the file named by QEL_BENCH_FILE. Reports the
// bytes read per second and the peak memory of the load.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgImage.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;
namespace fs = std::filesystem;

void LoadCorpusFile(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        const fs::path file =
            benchfiles::CorpusFile(".dwg", std::getenv("QEL_BENCH_SMALL") != nullptr);
        return file.empty() ? std::vector<uint8_t>{} : platform::ReadFileBytes(file);
    }();
    if (bytes.empty()) {
        state.SkipWithError("no DWG file to load");
        return;
    }
    RegisterDwgImageFormat();
    benchfiles::ResetPeak();
    for (auto _ : state) {
        TkwDWGImage image;
        platform::TMemoryViewStream stream(bytes);
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.Converter()->MaxHandle());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    state.counters["MB"] = double(bytes.size()) / (1 << 20);
    state.counters["PeakMB"] = benchfiles::PeakMegabytes();
}
BENCHMARK(LoadCorpusFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
