// Loading whole DXF files through the DXF image, as the viewer does: the largest DXF of the
// corpus (or the file named by QEL_BENCH_FILE) and a generated drawing of about 50 MB (1 MB with
// QEL_BENCH_SMALL). Reports the bytes read per second and the peak memory of the load.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAD/model/Converter.h"
#include "CAD/pictures/DxfImage.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;
namespace fs = std::filesystem;

size_t GeneratedSize() {
    return std::getenv("QEL_BENCH_SMALL") ? (size_t(1) << 20) : size_t(50) << 20;
}

// Tables of layers, line types and styles, then lines, circles and texts on them up to the
// wanted size.
std::vector<uint8_t> GeneratedDXF(size_t size) {
    std::string s =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFFFF\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n8\n";
    s.reserve(size + 4096);
    int32_t handle = 0x100;
    auto next = [&] { return std::to_string(handle++); };
    for (int i = 0; i < 8; ++i)
        s += "0\nLTYPE\n5\n" + next() + "\n2\nDASH" + std::to_string(i) +
             "\n70\n0\n3\n__ __\n72\n65\n73\n2\n40\n1.5\n49\n1.0\n74\n0\n49\n-0.5\n74\n0\n";
    s += "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n64\n";
    for (int i = 0; i < 64; ++i)
        s += "0\nLAYER\n5\n" + next() + "\n2\nLAYER" + std::to_string(i) + "\n70\n0\n62\n" +
             std::to_string(1 + i % 200) + "\n6\nDASH" + std::to_string(i % 8) + "\n";
    s += "0\nENDTAB\n0\nTABLE\n2\nSTYLE\n70\n4\n";
    for (int i = 0; i < 4; ++i)
        s += "0\nSTYLE\n5\n" + next() + "\n2\nSTYLE" + std::to_string(i) +
             "\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\nromans.shx\n4\n\n";
    s += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int32_t i = 0; s.size() < size; ++i) {
        const std::string n = std::to_string(i);
        const std::string layer = "\n8\nLAYER" + std::to_string(i % 64);
        switch (i % 3) {
            case 0:
                s += "0\nLINE\n5\n" + next() + layer + "\n10\n" + n + ".25\n20\n-" + n +
                     ".5\n30\n0.0\n11\n" + n + ".75\n21\n1.5E+002\n31\n0.0\n";
                break;
            case 1:
                s += "0\nCIRCLE\n5\n" + next() + layer + "\n10\n" + n + ".125\n20\n" + n +
                     "\n30\n0.0\n40\n2.5\n";
                break;
            default:
                s += "0\nTEXT\n5\n" + next() + layer + "\n10\n" + n + "\n20\n" + n +
                     "\n30\n0.0\n40\n2.5\n1\nNote " + n + "\n7\nSTYLE" + std::to_string(i % 4) +
                     "\n";
                break;
        }
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return {s.begin(), s.end()};
}

void Load(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    RegisterDxfImageFormat();
    benchfiles::LoadImages<TkwCADdxfImage>(state, bytes, "no DXF file to load");
}

void LoadCorpusFile(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        const fs::path largest = benchfiles::CorpusFile(".dxf", false);
        return largest.empty() ? std::vector<uint8_t>{} : platform::ReadFileBytes(largest);
    }();
    Load(state, bytes);
}
BENCHMARK(LoadCorpusFile)->Unit(benchmark::kMillisecond);

void LoadGeneratedFile(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = GeneratedDXF(GeneratedSize());
    Load(state, bytes);
}
BENCHMARK(LoadGeneratedFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
