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

#include "CAD/pictures/DwgImage.h"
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
    RegisterDwgImageFormat();
    benchfiles::LoadImages<TkwDWGImage>(state, bytes, "no DWG file to load");
}
BENCHMARK(LoadCorpusFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
