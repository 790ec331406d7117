#include "platform/core/CompoundFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/CompoundFileBuilder.h"

using platform::CompoundFile;
using platform::ECompoundFileError;

namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

// Small streams live in the mini stream, large ones in sectors of their own; both read back
// whole, found by name whatever the case of its letters.
TEST(CompoundFile, StreamsReadBackFromSectorsAndTheMiniStream) {
    const std::vector<qeltest::CompoundStream> streams = {
        {"\x02OlePres000", Bytes(100, 1)},
        {"CONTENTS", Bytes(9000, 2)},
        {"\x01"
         "CompObj",
         Bytes(64, 3)},
        {"Empty", {}},
    };
    const std::vector<uint8_t> file = qeltest::BuildCompoundFile(streams);
    ASSERT_TRUE(CompoundFile::HasSignature(file));
    const CompoundFile cf(file);
    ASSERT_EQ(cf.RootChildren().size(), streams.size());
    for (const auto& s : streams) {
        SCOPED_TRACE(s.Name);
        const auto data = cf.ReadRootStream(s.Name);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(*data, s.Data);
    }
    EXPECT_EQ(cf.ReadRootStream("contents"), streams[1].Data);
    EXPECT_FALSE(cf.ReadRootStream("Missing").has_value());
}

// Bytes that are no compound file, and files whose tables point out of the data or in a loop,
// raise the reader's error; nothing is read outside the bytes.
TEST(CompoundFile, DamagedFilesRaiseItsError) {
    const std::vector<uint8_t> good =
        qeltest::BuildCompoundFile({{"A", Bytes(100, 1)}, {"B", Bytes(5000, 2)}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not a compound file", std::vector<uint8_t>(1024, 0x41)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 512)});
    {
        auto b = good;
        b[0x1E] = 20;  // a sector shift of no compound file
        cases.push_back({"sector size", b});
    }
    {
        auto b = good;
        Put32(b, 0x30, 100000);  // the directory past the end
        cases.push_back({"directory out of the data", b});
    }
    {
        auto b = good;
        // The allocation table's first entries point at themselves: the directory chain loops.
        const uint32_t dir = uint32_t(b[0x30] | b[0x31] << 8);
        Put32(b, 512 + 4 * dir, dir);
        cases.push_back({"looping chain", b});
    }
    {
        auto b = good;
        Put32(b, 0x2C, 0x7FFFFFFF);  // more table sectors than the bytes hold
        cases.push_back({"table size", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(
            {
                const CompoundFile cf(c.bytes);
                for (const auto* e : cf.RootChildren()) cf.ReadStream(*e);
            },
            ECompoundFileError);
    }
}

// A stream whose size claims more than its chain holds raises the error when it is read.
TEST(CompoundFile, AStreamLongerThanItsChainRaisesWhenRead) {
    auto file = qeltest::BuildCompoundFile({{"A", Bytes(100, 1)}, {"B", Bytes(5000, 2)}});
    const CompoundFile good(file);
    // The directory entry of "B" (the third) claims one more sector than it has.
    const uint32_t dir = uint32_t(file[0x30] | file[0x31] << 8);
    const size_t entry = 512 + size_t(dir) * 512 + 2 * 128;
    Put32(file, entry + 0x78, 5000 + 512);
    const CompoundFile cf(file);
    EXPECT_TRUE(cf.ReadRootStream("A").has_value());
    EXPECT_THROW(cf.ReadRootStream("B"), ECompoundFileError);
}
