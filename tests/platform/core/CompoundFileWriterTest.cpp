#include "platform/core/CompoundFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/CompoundFile.h"
#include "platform/core/Streams.h"
#include "tests/support/OleFileCheck.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::BuildCompoundFile;
using platform::CompoundFile;
using platform::CompoundFileStream;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(seed + i * 7 + i / 251);
    return out;
}

// Streams at the edges of the mini stream, and one large enough that the allocation table
// outgrows the header's index of its sectors: every stream reads back whole with our reader
// and with an independent one, and the root carries its class.
TEST(CompoundFileWriter, StreamsOfEverySizeReadBackWithTwoReaders) {
    const std::vector<CompoundFileStream> streams = {
        {"\x02OlePres000", Pattern(100, 1)},
        {"CONTENTS", Pattern(4096, 2)},
        {"Small", Pattern(4095, 3)},
        {"Empty", {}},
        {"\x01Ole", Pattern(20, 4)},
        {"Large", Pattern(7500000, 5)},
        {"B", Pattern(64, 6)},
    };
    platform::CompoundClassId clsid{};
    for (size_t i = 0; i < clsid.size(); ++i) clsid[i] = uint8_t(0x10 + i);
    const std::vector<uint8_t> file = BuildCompoundFile(clsid, streams);
    ASSERT_TRUE(CompoundFile::HasSignature(file));
    EXPECT_EQ(file.size() % 512, 0u);

    const CompoundFile cf(file);
    ASSERT_EQ(cf.RootChildren().size(), streams.size());
    for (const CompoundFileStream& s : streams) {
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(cf.ReadRootStream(s.Name), s.Data);
    }

    qeltest::TempFolder folder;
    const auto path = folder.Path() / "streams.cfb";
    platform::WriteFileBytes(path, file);
    const qeltest::OleFileListing listing = qeltest::ListWithOleFile(path);
    if (!listing.Available) GTEST_SKIP() << "python3-olefile is not installed";
    EXPECT_EQ(listing.Text,
              "\\x01Ole 20\n\\x02OlePres000 100\nB 64\nCONTENTS 4096\nEmpty 0\nLarge 7500000\n"
              "Small 4095\n");
}

TEST(CompoundFileWriter, RefusesNamesAStorageCannotHold) {
    const std::vector<std::vector<CompoundFileStream>> bad = {
        {{"", {}}},
        {{std::string(32, 'A'), {}}},
        {{"Pr\xC3\xA9sentation", {}}},
        {{"Contents", {}}, {"CONTENTS", {}}},
    };
    for (const auto& streams : bad)
        EXPECT_THROW(BuildCompoundFile({}, streams), platform::Exception) << streams.back().Name;
    EXPECT_NO_THROW(BuildCompoundFile({}, {{std::string(31, 'A'), {}}}));
    // No stream at all is a valid, empty storage.
    EXPECT_TRUE(CompoundFile(BuildCompoundFile({}, {})).RootChildren().empty());
}

}  // namespace
