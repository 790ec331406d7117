// Loading whole CGM files into a drawing database as the CGM image does, without the image: the
// file named by QEL_BENCH_FILE, else the largest .cgm of the corpus, and a generated binary
// metafile of 200,000 polylines and polygons (a fiftieth with QEL_BENCH_SMALL) and its
// clear-text twin. Reports the bytes read per second and the peak memory of the load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;

struct TGenerated {
    std::vector<uint8_t> Binary;
    std::string Text;
};

// Lines of 2 to 9 points and triangles at random places, 16-bit integer VDC, colours by index.
TGenerated GeneratedCGM() {
    const int32_t count = std::getenv("QEL_BENCH_SMALL") ? 4000 : 200000;
    TGenerated g;
    auto& b = g.Binary;
    std::string& t = g.Text;
    auto word = [&b](uint32_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    auto header = [&](uint32_t cls, uint32_t id, uint32_t length) {
        word((cls << 12) | (id << 5) | (length <= 30 ? length : 31));
        if (length > 30) word(length);
    };
    uint64_t seed = 1;
    auto random = [&seed](int32_t n) {
        seed ^= seed >> 12, seed ^= seed << 25, seed ^= seed >> 27;
        return int32_t((seed * 0x2545F4914F6CDD1DULL >> 33) % uint64_t(n));
    };
    header(0, 1, 6);
    b.push_back(5);
    for (char c : std::string("bench")) b.push_back(uint8_t(c));
    t = "BEGMF 'bench';\n";
    for (int32_t i = 0; i < count; ++i) {
        const bool polygon = i % 4 == 3;
        const int32_t points = polygon ? 3 : 2 + random(8);
        header(5, 4, 1);  // LINE COLOUR, one byte and a pad
        const int32_t colour = 1 + random(15);
        b.push_back(uint8_t(colour));
        b.push_back(0);
        t += "LINECOLR " + std::to_string(colour) + ";\n";
        header(4, polygon ? 7 : 1, uint32_t(points * 4));
        t += polygon ? "POLYGON" : "LINE";
        for (int32_t p = 0; p < points; ++p) {
            const int32_t x = random(32000), y = random(32000);
            word(uint32_t(x));
            word(uint32_t(y));
            t += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
        t += ";\n";
    }
    header(0, 2, 0);
    t += "ENDMF;\n";
    return g;
}

const TGenerated& Generated() {
    static const TGenerated g = GeneratedCGM();
    return g;
}

void Load(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    RegisterModelClasses();
    benchfiles::LoadDrawings(state, bytes, "no CGM file to load", [](const auto& file) {
        auto conv = MakeConverter<TkwDXFConverter>();
        TkwCGMLoader::PrepareDrawing(*conv);
        TkwCGMLoader loader(*conv);
        platform::TMemoryViewStream stream(file);
        loader.LoadFromStream(stream);
        conv->DoExtents();
        benchmark::DoNotOptimize(loader.Error());
    });
}

void LoadCorpusFile(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        const auto largest = benchfiles::CorpusFile(".cgm", false);
        return largest.empty() ? std::vector<uint8_t>{} : platform::ReadFileBytes(largest);
    }();
    Load(state, bytes);
}
BENCHMARK(LoadCorpusFile)->Unit(benchmark::kMillisecond);

void LoadGeneratedBinary(benchmark::State& state) {
    Load(state, Generated().Binary);
}
BENCHMARK(LoadGeneratedBinary)->Unit(benchmark::kMillisecond);

void LoadGeneratedText(benchmark::State& state) {
    const std::string& t = Generated().Text;
    static const std::vector<uint8_t> bytes(t.begin(), t.end());
    Load(state, bytes);
}
BENCHMARK(LoadGeneratedText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
