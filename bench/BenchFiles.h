#pragma once
// What the load benchmarks share: picking a sample file, measuring the peak memory and the
// load loop itself.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Streams.h"

namespace benchfiles {

// The largest (or the smallest) file of an extension such as ".dwg" below the corpus folder
// (QEL_CORPUS, else the default); empty when there is none.
inline std::filesystem::path CorpusFile(std::string_view extension, bool smallest) {
    namespace fs = std::filesystem;
    const char* env = std::getenv("QEL_CORPUS");
    const fs::path root = env && *env ? fs::path(env) : fs::path(QEL_CORPUS_DEFAULT);
    std::error_code ec;
    fs::path best;
    uintmax_t bestSize = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!it->is_regular_file() || ext != extension) continue;
        const uintmax_t size = it->file_size(ec);
        if (ec) continue;
        if (best.empty() || (smallest ? size < bestSize : size > bestSize))
            best = it->path(), bestSize = size;
    }
    return best;
}

// A figure of /proc/self/status ("VmHWM:" for the peak, "VmRSS:" for now), in megabytes.
inline double StatusMegabytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    double kb = 0;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) kb = std::atof(line.c_str() + key.size());
    return kb / 1024;
}

// The peak resident memory of the process, in megabytes.
inline double PeakMegabytes() {
    return StatusMegabytes("VmHWM:");
}

// The peak starts again from now.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs load (bytes into a fresh drawing) on every iteration; bytes per second, the file's size,
// the peak memory, the resident size before the first load (the program and the input bytes)
// and the peak beyond it as counters.
template <class TLoad>
void LoadDrawings(benchmark::State& state, const std::vector<uint8_t>& bytes, const char* missing,
                  TLoad load) {
    if (bytes.empty()) {
        state.SkipWithError(missing);
        return;
    }
    ResetPeak();
    const double before = StatusMegabytes("VmRSS:");
    for (auto _ : state) load(bytes);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    state.counters["MB"] = double(bytes.size()) / (1 << 20);
    state.counters["PeakMB"] = PeakMegabytes();
    state.counters["BaseMB"] = before;
    state.counters["LoadMB"] = PeakMegabytes() - before;
}

}  // namespace benchfiles
