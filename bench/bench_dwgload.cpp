// Loading a whole DWG file into a drawing database as the viewer's DWG image does, extents
// included, but without the image, so that the program holds only what the load needs: the
// largest DWG of the corpus, the smallest with QEL_BENCH_SMALL, or the file named by
// QEL_BENCH_FILE; and one drawing of the corpus saved in each version from R2000 on, so that the
// layouts of the versions compare; and a drawing our writer saved, whole and with hundreds of its
// object map's entries pointing into the middle of other objects, so that the reader's way
// past a bad object compares with its way through a good one. Reports the bytes read per second
// and the peak memory of the load.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/ModelClasses.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/DamagedDwgFiles.h"

namespace {

using namespace ravlin;
namespace fs = std::filesystem;

void Load(benchmark::State& state, const std::vector<uint8_t>& bytes, const char* missing) {
    RegisterModelClasses();
    benchfiles::LoadDrawings(state, bytes, missing, [](const std::vector<uint8_t>& file) {
        // The image's database: one that checks its handles.
        TkwConverterParams params;
        params.CheckHandles = true;
        auto conv = MakeConverter<TkwDWGConverter>(params);
        LoadDwg(*conv, file);
        conv->DoExtents();
        benchmark::DoNotOptimize(conv->MaxHandle());
    });
}

void LoadCorpusFile(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        const fs::path file =
            benchfiles::CorpusFile(".dwg", std::getenv("QEL_BENCH_SMALL") != nullptr);
        return file.empty() ? std::vector<uint8_t>{} : platform::ReadFileBytes(file);
    }();
    Load(state, bytes, "no DWG file to load");
}
BENCHMARK(LoadCorpusFile)->Unit(benchmark::kMillisecond);

// The corpus's drawing of that version; empty when the corpus lacks it.
std::vector<uint8_t> SampleOfVersion(const char* version) {
    const char* env = std::getenv("QEL_CORPUS");
    const fs::path root = env && *env ? fs::path(env) : fs::path(QEL_CORPUS_DEFAULT);
    const fs::path file = root / "acadsharp" / (std::string("sample_") + version + ".dwg");
    std::error_code ec;
    return fs::is_regular_file(file, ec) ? platform::ReadFileBytes(file) : std::vector<uint8_t>{};
}

void LoadVersion(benchmark::State& state, const char* version) {
    const std::vector<uint8_t> bytes = SampleOfVersion(version);
    Load(state, bytes, "no sample drawing of that version");
}
BENCHMARK_CAPTURE(LoadVersion, R2000, "AC1015")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadVersion, R2004, "AC1018")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadVersion, R2007, "AC1021")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadVersion, R2010, "AC1024")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadVersion, R2018, "AC1032")->Unit(benchmark::kMillisecond);

// 4,000 lines and circles; about 1,300 of them moved in the damaged map.
const std::vector<uint8_t>& WrittenDrawing() {
    static const std::vector<uint8_t> file = damageddwg::WrittenDrawing(2000);
    return file;
}

void LoadWrittenDrawing(benchmark::State& state) {
    Load(state, WrittenDrawing(), "");
}
BENCHMARK(LoadWrittenDrawing)->Unit(benchmark::kMillisecond);

void LoadMapIntoOtherObjects(benchmark::State& state) {
    static const std::vector<uint8_t> damaged =
        damageddwg::WithMapIntoOtherObjects(WrittenDrawing()).File;
    Load(state, damaged, "");
}
BENCHMARK(LoadMapIntoOtherObjects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
