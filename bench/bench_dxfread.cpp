// DXF read cost: a generated drawing of many entities (or the file named by QEL_BENCH_FILE) is
// read pair by pair through the value stream, and whole through the reading pass into a
// drawing database.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;

// Reads the same DXF bytes at two depths: ValueStream only steps through the pairs, ReadingPass
// also fills a drawing database. Input keeps the bytes in memory from its first call, so neither
// generating nor loading them falls into a timed loop. EntityCount matters only for the generated
// drawing, not for a file from QEL_BENCH_FILE. Both rates are in bytes of that one buffer, so they
// compare directly.
int32_t EntityCount() {
    return std::getenv("QEL_BENCH_SMALL") ? 5000 : 500000;
}

// Lines and circles on a few layers, every tenth with extended data.
std::vector<uint8_t> GeneratedDXF(int32_t count) {
    std::string s =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFFF\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n";
    s.reserve(size_t(count) * 160);
    for (int32_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string handle = std::to_string(0x100 + i);
        // Lines have even i, so i % 8 gives them just four layers. For i = 10 the line is on
        // LAYER2 in colour 11, from (10.25, -10.5) to (10.75, 150).
        if (i % 2 == 0)
            s += "0\nLINE\n5\n" + handle + "\n8\nLAYER" + std::to_string(i % 8) + "\n62\n" +
                 std::to_string(1 + i % 255) + "\n10\n" + n + ".25\n20\n-" + n +
                 ".5\n30\n0.0\n11\n" + n + ".75\n21\n1.5E+002\n31\n0.0\n";
        else
            s += "0\nCIRCLE\n5\n" + handle + "\n8\n0\n10\n" + n + ".125\n20\n" + n +
                 "\n30\n0.0\n40\n2.5\n";
        // Multiples of 10 are even, so only lines get extended data; i = 10 names APP1 and carries
        // "note 10".
        if (i % 10 == 0)
            s += "1001\nAPP" + std::to_string(i % 3) + "\n1000\nnote " + n + "\n1070\n7\n";
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return {s.begin(), s.end()};
}

const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        return GeneratedDXF(EntityCount());
    }();
    return bytes;
}

void ValueStream(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Input();
    for (auto _ : state) {
        // A reader is used up by one pass, so each pass makes its own, and that cost is part of
        // the figure.
        auto r = MakeDxfReader(bytes, nullptr);
        double sum = 0;
        // Next has to run before the first value is there, so the end is tested after the body.
        do {
            r->Next();
            sum += r->FloatValue();
        } while (!r->AtEnd());
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(ValueStream)->Unit(benchmark::kMillisecond);

void ReadingPass(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Input();
    for (auto _ : state) {
        // A new database each pass keeps entities from piling up; making it and tearing it down
        // are timed too.
        auto conv = MakeConverter<TkwDXFConverter>();
        auto r = MakeDxfReader(bytes, conv.get());
        r->Read();
        benchmark::DoNotOptimize(conv->MaxHandle());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(ReadingPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
