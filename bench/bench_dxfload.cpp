// Loading whole DXF files into a drawing database as the viewer's DXF image does, extents
// included, but without the image, so that the program holds only what the load needs: the
// largest DXF of the corpus (or the file named by QEL_BENCH_FILE), a generated drawing of
// 260,000 entities, its first 4 and 64 KB as a fuzz input, and a layer table of 50,000 entries
// named alike. Reports the bytes read per second and the peak memory of the load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;
namespace fs = std::filesystem;

// The drawing of the load goals: 200,000 lines, 50,000 circles and 10,000 texts at random
// places on 20 layers, R2000, written as the common writers write it (codes right-aligned,
// subclass markers, owner handles, shortest round-trip numbers); about 41 MB. A fiftieth of it
// with QEL_BENCH_SMALL.
std::vector<uint8_t> GeneratedDXF() {
    const int32_t part = std::getenv("QEL_BENCH_SMALL") ? 50 : 1;
    const int32_t lines = 200000 / part, circles = 50000 / part, texts = 10000 / part;
    std::string s;
    s.reserve(size_t(lines) * 180 + size_t(circles) * 130 + size_t(texts) * 190 + 8192);
    uint64_t seed = 1;
    // xorshift64*: the same drawing on every run and every library.
    auto random = [&seed](double low, double high) {
        seed ^= seed >> 12, seed ^= seed << 25, seed ^= seed >> 27;
        const uint64_t r = seed * 0x2545F4914F6CDD1DULL;
        return low + (high - low) * double(r >> 11) * 0x1.0p-53;
    };
    auto pair = [&s](int32_t code, std::string_view value) {
        char text[8];
        std::snprintf(text, sizeof text, "%3d\n", code);
        s += text;
        s += value;
        s += '\n';
    };
    auto number = [&pair](int32_t code, double v) {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, v);
        std::string_view written(text, size_t(result.ptr - text));
        pair(code, written.find_first_of(".e") == std::string_view::npos
                       ? std::string(written) + ".0"
                       : std::string(written));
    };
    // Built by appending: g++ 12 warns wrongly of a string literal plus a string.
    auto numbered = [](const char* prefix, int32_t i) {
        return std::string(prefix).append(std::to_string(i));
    };
    uint32_t handle = 0x30;
    auto hex = [](uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", v);
        return std::string(text);
    };
    auto entity = [&](std::string_view type, int32_t i, std::string_view subclass) {
        pair(0, type);
        pair(5, hex(handle++));
        pair(330, "1F");
        pair(100, "AcDbEntity");
        pair(8, numbered("L", i % 20));
        pair(100, subclass);
    };
    pair(0, "SECTION");
    pair(2, "HEADER");
    pair(9, "$ACADVER");
    pair(1, "AC1015");
    pair(9, "$HANDSEED");
    pair(5, "FFFFFF");
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "TABLES");
    pair(0, "TABLE");
    pair(2, "LAYER");
    pair(5, "2");
    pair(70, "21");
    for (int32_t i = -1; i < 20; ++i) {
        pair(0, "LAYER");
        pair(5, hex(handle++));
        pair(330, "2");
        pair(100, "AcDbSymbolTableRecord");
        pair(100, "AcDbLayerTableRecord");
        pair(2, i < 0 ? std::string("0") : numbered("L", i));
        pair(70, "0");
        pair(62, std::to_string(i < 0 ? 7 : i % 7 + 1));
        pair(6, "Continuous");
    }
    pair(0, "ENDTAB");
    pair(0, "TABLE");
    pair(2, "BLOCK_RECORD");
    pair(5, "1");
    pair(70, "2");
    for (const char* name : {"*Model_Space", "*Paper_Space"}) {
        pair(0, "BLOCK_RECORD");
        pair(5, name[1] == 'M' ? "1F" : "1E");
        pair(330, "1");
        pair(100, "AcDbSymbolTableRecord");
        pair(100, "AcDbBlockTableRecord");
        pair(2, name);
    }
    pair(0, "ENDTAB");
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "ENTITIES");
    for (int32_t i = 0; i < lines; ++i) {
        entity("LINE", i, "AcDbLine");
        number(10, random(0, 10000));
        number(20, random(0, 10000));
        number(30, 0);
        number(11, random(0, 10000));
        number(21, random(0, 10000));
        number(31, 0);
    }
    for (int32_t i = 0; i < circles; ++i) {
        entity("CIRCLE", i, "AcDbCircle");
        number(10, random(0, 10000));
        number(20, random(0, 10000));
        number(30, 0);
        number(40, random(1, 200));
    }
    for (int32_t i = 0; i < texts; ++i) {
        entity("TEXT", i, "AcDbText");
        number(10, random(0, 10000));
        number(20, random(0, 10000));
        number(30, 0);
        number(40, 20);
        pair(1, numbered("T", i));
        pair(100, "AcDbText");
    }
    pair(0, "ENDSEC");
    pair(0, "EOF");
    return {s.begin(), s.end()};
}

void Load(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    RegisterModelClasses();
    benchfiles::LoadDrawings(state, bytes, "no DXF file to load", [](const auto& file) {
        // The image's database: one that checks its handles.
        TkwConverterParams params;
        params.CheckHandles = true;
        auto conv = MakeConverter<TkwDXFConverter>(params);
        platform::TMemoryViewStream stream(file);
        std::string info;
        LoadDxf(*conv, stream, info, [&conv] { conv->DoExtents(); });
        benchmark::DoNotOptimize(conv->MaxHandle());
    });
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
    static const std::vector<uint8_t> bytes = GeneratedDXF();
    Load(state, bytes);
}
BENCHMARK(LoadGeneratedFile)->Unit(benchmark::kMillisecond);

// The generated drawing's first 4 or 64 KB, cut inside an entity, as the fuzz target meets its
// inputs: many small loads, where what a database costs to set up and to tear down weighs as
// much as the data.
void LoadCutFile(benchmark::State& state) {
    static const std::vector<uint8_t> whole = GeneratedDXF();
    const std::vector<uint8_t> bytes(
        whole.begin(), whole.begin() + std::min(whole.size(), size_t(state.range(0))));
    Load(state, bytes);
}
BENCHMARK(LoadCutFile)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

// 50,000 layers (1,000 with QEL_BENCH_SMALL) that all bear one name (argument 0) or one prefix
// and a growing number (argument 1).
std::vector<uint8_t> LayersDXF(bool numbered) {
    const int32_t count = std::getenv("QEL_BENCH_SMALL") ? 1000 : 50000;
    std::string s =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n0\n";
    for (int32_t i = 0; i < count; ++i) {
        s += "0\nLAYER\n5\n";
        s += std::to_string(0x100 + i);
        s += "\n2\nLayer of the survey";
        if (numbered) s += std::to_string(i);
        s += "\n70\n0\n62\n7\n6\nContinuous\n";
    }
    s += "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    return {s.begin(), s.end()};
}

void LoadManyLayers(benchmark::State& state) {
    static const std::vector<uint8_t> alike[2] = {LayersDXF(false), LayersDXF(true)};
    Load(state, alike[state.range(0)]);
}
BENCHMARK(LoadManyLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
