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
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;
namespace fs = std::filesystem;

// The largest (or, for a small run, the smallest) .dwg below the corpus folder; empty when
// there is none.
fs::path CorpusDWG(bool smallest) {
    const char* env = std::getenv("QEL_CORPUS");
    const fs::path root = env && *env ? fs::path(env) : fs::path(QEL_CORPUS_DEFAULT);
    std::error_code ec;
    fs::path best;
    uintmax_t bestSize = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!it->is_regular_file() || ext != ".dwg") continue;
        const uintmax_t size = it->file_size(ec);
        if (ec) continue;
        if (best.empty() || (smallest ? size < bestSize : size > bestSize))
            best = it->path(), bestSize = size;
    }
    return best;
}

// The peak resident memory of the process, in megabytes.
double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double kb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) kb = std::atof(line.c_str() + 6);
    return kb / 1024;
}

// The peak starts again from now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void LoadCorpusFile(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        const fs::path file = CorpusDWG(std::getenv("QEL_BENCH_SMALL") != nullptr);
        return file.empty() ? std::vector<uint8_t>{} : platform::ReadFileBytes(file);
    }();
    if (bytes.empty()) {
        state.SkipWithError("no DWG file to load");
        return;
    }
    RegisterDwgImageFormat();
    ResetPeak();
    for (auto _ : state) {
        TkwDWGImage image;
        platform::TMemoryViewStream stream(bytes);
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.Converter()->MaxHandle());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    state.counters["MB"] = double(bytes.size()) / (1 << 20);
    state.counters["PeakMB"] = PeakMegabytes();
}
BENCHMARK(LoadCorpusFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
