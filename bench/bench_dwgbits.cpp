// Throughput of the DWG section decompressor and compressor, and of the bit cursor's reads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgBitCursor.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgCompressor.h"

namespace {

using namespace ravlin;

// Times unpacking, packing and bit-level reading apart from each other. SectionData supplies one
// buffer to both compressor benchmarks, while the cursor benchmark writes its own bit stream;
// InputSize scales both inputs. All input is ready before a timed loop starts, and the results go
// through DoNotOptimize so that the compiler can't drop the work. The random generators have fixed
// seeds, so runs of one size work on the same bytes.
size_t InputSize() {
    return std::getenv("QEL_BENCH_SMALL") ? (64u << 10) : (8u << 20);
}

// Bytes that pack about as well as object data does: repeated words, numbers and noise.
const std::vector<uint8_t>& SectionData() {
    // Built on the first call and kept, so that both benchmarks pack the same bytes and neither
    // builds them inside its loop.
    static const std::vector<uint8_t> data = [] {
        std::mt19937 rng(5);
        const std::string words[] = {"AcDbEntity", "AcDbLine", "LAYER_", "CONTINUOUS", "\0\0\0\0"};
        std::vector<uint8_t> d;
        d.reserve(InputSize());
        while (d.size() < InputSize()) {
            const auto& w = words[rng() % 5];
            d.insert(d.end(), w.begin(), w.end());
            for (int i = rng() % 12; i > 0; --i) d.push_back(static_cast<uint8_t>(rng()));
        }
        // The loop ends only once the size is reached, so the last word or its noise can
        // overshoot; this cuts the buffer to exactly InputSize().
        d.resize(InputSize());
        return d;
    }();
    return data;
}

void BM_Decompress(benchmark::State& state) {
    const auto& data = SectionData();
    TkwDWG2004Compressor packer;
    packer.Compress(data.data(), static_cast<uint32_t>(data.size()));
    // The packed bytes get a vector of their own and a second object does the unpacking, so the
    // timed one starts without any state left from packing.
    const std::vector<uint8_t> packed = packer.Stream();
    std::vector<uint8_t> out(data.size());
    TkwDWG2004Compressor c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.Decompress(packed.data(), out.data(),
                                              static_cast<uint32_t>(packed.size()),
                                              static_cast<uint32_t>(out.size())));
    }
    // Counts the unpacked size, as BM_Compress does, so the two rates compare directly whatever
    // the ratio is.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(data.size()) / double(packed.size());
}
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State& state) {
    const auto& data = SectionData();
    TkwDWG2004Compressor c;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Compress(data.data(), static_cast<uint32_t>(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

// A mix of the codes object decoders read most: BS, BL, BD, RD points and handles.
void BM_CursorReads(benchmark::State& state) {
    TkwDWGBits w;
    std::mt19937 rng(3);
    // At full size (8 << 20) / 64 = 131,072 objects, with QEL_BENCH_SMALL 1,024.
    const size_t objects = InputSize() / 64;
    for (size_t i = 0; i < objects; ++i) {
        // The fields carry no marks in the stream, so the reading loop depends on this order and
        // these kinds; one read of another width would shift all that follow.
        w.WriteBS(static_cast<int32_t>(rng() % 600));
        w.WriteBL(static_cast<int32_t>(rng()));
        // Every third value is 0.0, which a BD stores as its two-bit code alone, so the short form
        // is read as well as the full double.
        w.WriteBD(i % 3 ? rng() / 7.0 : 0.0);
        w.Write3RD({rng() / 3.0, rng() / 5.0, 0});
        w.WriteHandle(rng() % 100000, 5);
        w.WriteBit((i & 1) != 0);
    }
    const std::vector<uint8_t> bytes(w.Bytes().begin(), w.Bytes().end());
    for (auto _ : state) {
        auto c = MakeBitCursor(bytes);
        double sum = 0;
        for (size_t i = 0; i < objects; ++i) {
            sum += DwgReadBS(c) + DwgReadBL(c) + DwgReadBD(c);
            TFPoint p;
            DwgRead3RD(c, p);
            sum += p.X;
            // The first byte of a handle has its code in the high four bits and its byte count in
            // the low four: 0x53 is code 5 with 3 bytes to follow.
            const uint8_t head = DwgReadRC(c);
            sum += double(DwgReadHandleBytes(c, head & 15));
            sum += DwgReadB(c);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    // Eight values an object: BS, BL, BD, three coordinates, the handle and the bit.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects) * 8);
}
BENCHMARK(BM_CursorReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
