// Text conversion and byte cursor speed: readers convert many short strings and read many small
// values, so the per-call cost matters as much as the throughput on long text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/ByteCursor.h"
#include "platform/core/TextConversion.h"

namespace {

// A repeat count and not a size in bytes: each benchmark multiplies it by the length of its own
// piece.
size_t Scale() {
    return std::getenv("QEL_BENCH_SMALL") ? 64 : 4096;
}

void BM_ShortStringsCp1251(benchmark::State& state) {
    // All six bytes lie above 0x7F, so none of them can pass through as ASCII.
    const std::string word = "\xCF\xF0\xE8\xE2\xE5\xF2";  // six letters
    for (auto _ : state) benchmark::DoNotOptimize(platform::CodePageToUtf8(word, 1251));
}
BENCHMARK(BM_ShortStringsCp1251);

void BM_ShortAsciiStrings(benchmark::State& state) {
    // Plain ASCII, which has the same bytes in code page 1252 and in UTF-8.
    const std::string word = "LAYER_0";
    for (auto _ : state) benchmark::DoNotOptimize(platform::CodePageToUtf8(word, 1252));
}
BENCHMARK(BM_ShortAsciiStrings);

void BM_LongTextCp932(benchmark::State& state) {
    std::string text;
    // Each piece has three two-byte characters and five ASCII bytes, 11 in all, so 4,096 pieces
    // make 45,056 bytes. The trail byte 0x7B is itself in the ASCII range, so the converter has to
    // keep track of the lead bytes.
    for (size_t i = 0; i < Scale(); ++i) text += "\x93\xFA\x96\x7B\x8C\xEA abc ";
    for (auto _ : state) benchmark::DoNotOptimize(platform::CodePageToUtf8(text, 932));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LongTextCp932);

void BM_Utf16LE(benchmark::State& state) {
    // A long ASCII run with three wider characters at the very end, so the conversion cannot treat
    // the whole text as ASCII.
    const std::string utf8 = std::string(Scale(), 'a') + "日本語";
    const std::string bytes = platform::Utf8ToUtf16LE(utf8);
    // The span only views bytes, which must outlive the loop.
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(platform::Utf16LEToUtf8(span));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Utf16LE);

void BM_ValidUtf8(benchmark::State& state) {
    std::string text;
    for (size_t i = 0; i < Scale(); ++i) text += "plain text é ";
    // The text is valid, so the check has to read it to the end.
    for (auto _ : state) benchmark::DoNotOptimize(platform::IsValidUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ValidUtf8);

void BM_CursorMixedReads(benchmark::State& state) {
    std::vector<uint8_t> data(Scale() * 16, 0x5A);
    for (auto _ : state) {
        platform::ByteCursor c(data);
        uint64_t sum = 0;
        // One round reads 1 + 2 + 4 + 8 = 15 bytes, so the test keeps the last read inside the
        // data. Of 65,536 bytes, 4,369 rounds use 65,535 and one stays unread, though the byte
        // rate counts it.
        while (c.Remaining() >= 15) {
            sum += c.ReadU8();
            sum += c.ReadU16();
            sum += c.ReadU32();
            sum += static_cast<uint64_t>(c.ReadDouble());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_CursorMixedReads);

}  // namespace

BENCHMARK_MAIN();
