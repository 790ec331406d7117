// The cache's chunk codec: what it makes of typical data, and damaged chunks refused instead of
// read or written out of bounds.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filemanager/window/LzrwCodec.h"

using namespace qeldesk;

namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(LzrwOutputSize);
    out.resize(LzrwCompress(data, out.data()));
    return out;
}

std::optional<std::vector<uint8_t>> Decompress(const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> out(LzrwChunkSize);
    std::optional<size_t> made = LzrwDecompress(chunk, out.data());
    if (!made) return std::nullopt;
    out.resize(*made);
    return out;
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> data(n);
    for (uint8_t& b : data) b = uint8_t(gen());
    return data;
}

// Text-like data with repeats at many distances.
std::vector<uint8_t> Repetitive(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t("thumbnail cache "[i % 16] + (i / 977) % 3);
    return data;
}

// The items of a compressed chunk: their control bits and positions.
struct TItem {
    bool Coded;
    size_t At;
};
std::vector<TItem> Items(const std::vector<uint8_t>& chunk) {
    std::vector<TItem> items;
    size_t in = 1;
    uint32_t bits = 0;
    int left = 0;
    while (in < chunk.size()) {
        if (left == 0) {
            bits = uint32_t(chunk[in] << 8) | chunk[in + 1];
            in += 2;
            left = 16;
            continue;
        }
        bool coded = bits & 0x8000;
        bits <<= 1;
        --left;
        items.push_back({coded, in});
        in += !coded ? 1 : (chunk[in] == 0 && (chunk[in + 1] >> 4) == 0 ? 4 : 2);
    }
    return items;
}

TEST(LzrwCodec, RoundTrips) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"two equal bytes", {7, 7}},
        {"random", Random(5000, 1)},
        {"constant", std::vector<uint8_t>(20000, 0xAB)},
        {"repetitive full chunk", Repetitive(LzrwChunkSize)},
        {"random full chunk", Random(LzrwChunkSize, 2)},
        {"constant full chunk", std::vector<uint8_t>(LzrwChunkSize, 0)},
        {"run then random",
         [] {
             auto d = std::vector<uint8_t>(100, 9);
             auto r = Random(300, 3);
             d.insert(d.end(), r.begin(), r.end());
             return d;
         }()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunk = Compress(c.Data);
        EXPECT_LE(chunk.size(), c.Data.size() + 1) << c.Name;
        auto back = Decompress(chunk);
        ASSERT_TRUE(back) << c.Name;
        EXPECT_EQ(*back, c.Data) << c.Name;
    }
}

TEST(LzrwCodec, EqualBytesBecomeRunsOfAtMost4095) {
    std::vector<uint8_t> data(LzrwChunkSize, 0x55);
    std::vector<uint8_t> chunk = Compress(data);
    ASSERT_EQ(chunk[0], 0x40);
    EXPECT_LT(chunk.size(), 64u) << "32768 equal bytes take a few run items";
    // Eight runs of 4095; the 8 bytes left are too few for a run.
    std::vector<size_t> runs;
    for (const TItem& item : Items(chunk)) {
        if (!item.Coded || chunk[item.At] != 0 || (chunk[item.At + 1] >> 4) != 0) continue;
        runs.push_back(((size_t(chunk[item.At + 1]) << 8) | chunk[item.At + 2]) + 16);
        EXPECT_EQ(chunk[item.At + 3], 0x55);
    }
    EXPECT_EQ(runs, std::vector<size_t>(8, 4095));
    EXPECT_EQ(*Decompress(chunk), data);
}

TEST(LzrwCodec, DataThatDoesNotShrinkIsStored) {
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(100), LzrwChunkSize}) {
        std::vector<uint8_t> data = Random(n, uint32_t(n));
        std::vector<uint8_t> chunk = Compress(data);
        ASSERT_EQ(chunk.size(), n + 1) << n;
        EXPECT_EQ(chunk[0], 0x80) << n;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), chunk.begin() + 1)) << n;
    }
}

TEST(LzrwCodec, MatchesAndLiteralsOfAShortRepeat) {
    // "abcabcabc..." : three literals, then copies from 3 bytes back of up to 18 bytes.
    std::vector<uint8_t> data;
    for (int i = 0; i < 40; ++i) data.push_back(uint8_t("abc"[i % 3]));
    std::vector<uint8_t> chunk = Compress(data);
    std::vector<TItem> items = Items(chunk);
    ASSERT_GE(items.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(items[size_t(i)].Coded) << i;
    ASSERT_TRUE(items[3].Coded);
    size_t offset = (size_t(chunk[items[3].At]) << 4) | (chunk[items[3].At + 1] >> 4);
    EXPECT_EQ(offset, 3u);
    EXPECT_EQ((chunk[items[3].At + 1] & 0x0F) + 3, 18);
}

TEST(LzrwCodec, LastTwoBytesAreLiterals) {
    // Ends with the start of an earlier triple: the key of the last two bytes would need a byte
    // past the end (the sanitizer build sees such a read), so they are written as they are.
    std::vector<uint8_t> data(305, 1);
    const char tail[] = "xyzxy";
    std::copy(tail, tail + 5, data.begin() + 300);
    std::vector<uint8_t> chunk = Compress(data);
    std::vector<TItem> items = Items(chunk);
    ASSERT_GE(items.size(), 2u);
    EXPECT_FALSE(items[items.size() - 1].Coded);
    EXPECT_FALSE(items[items.size() - 2].Coded);
    EXPECT_EQ(*Decompress(chunk), data);
}

TEST(LzrwCodec, DamagedChunksAreRefused) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Chunk;
    } cases[] = {
        {"empty", {}},
        {"unknown marker", {0x41, 0, 0, 'a'}},
        {"stored too long",
         [] {
             std::vector<uint8_t> c(LzrwChunkSize + 2, 0);
             c[0] = 0x80;
             return c;
         }()},
        {"control word cut", {0x40, 0x80}},
        {"copy from before the start", {0x40, 0x80, 0x00, 0x01, 0x00}},
        {"copy further back than made", {0x40, 0x40, 0x00, 'a', 0x00, 0x20}},
        {"coded item cut", {0x40, 0x80, 0x00, 0x01}},
        {"run item cut", {0x40, 0x80, 0x00, 0x00, 0x00, 0x10}},
        // Nine runs of 4111 bytes reach past the 32768-byte buffer.
        {"runs past the buffer",
         [] {
             std::vector<uint8_t> c = {0x40, 0xFF, 0x80};
             for (int i = 0; i < 9; ++i) c.insert(c.end(), {0x00, 0x0F, 0xFF, 0x61});
             return c;
         }()},
        // A full buffer of literals and runs, then one more literal.
        {"literal past the buffer",
         [] {
             std::vector<uint8_t> c = {0x40, 0xFF, 0x00};
             for (int i = 0; i < 8; ++i) c.insert(c.end(), {0x00, 0x0F, 0xF0, 0x61});
             c.push_back('z');
             return c;
         }()},
    };
    for (const Case& c : cases) EXPECT_FALSE(Decompress(c.Chunk)) << c.Name;
}

TEST(LzrwCodec, CopiesMayOverlapWhatTheyMake) {
    // One literal, then a copy of 18 bytes from one byte back.
    std::vector<uint8_t> chunk = {0x40, 0x40, 0x00, 'q', 0x00, 0x1F};
    auto back = Decompress(chunk);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, std::vector<uint8_t>(19, 'q'));
}

}  // namespace
