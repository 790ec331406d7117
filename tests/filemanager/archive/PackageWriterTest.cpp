// Self-extracting and split packages from stub bytes made here: the plain package when the whole
// fits one part, the split layout the joiner reads otherwise, and part sizes refused before
// anything is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "filemanager/archive/PackageWriter.h"
#include "platform/core/Exception.h"
#include "platform/core/SplitLayout.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace {

namespace fs = std::filesystem;
using qeltest::ReadFile;
using qeltest::WriteFile;

// Fills a string from a small linear generator, so a size and seed give the same bytes in every
// run. Different seeds give the stubs and the ZIP different contents, so a comparison notices
// pieces that were swapped or shifted.
std::string Bytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

// The stubs need not be programs here because nothing is run: the tests look at file sizes, bytes
// and names. Sources must come before Plain, which reads back the files it wrote.
class PackageWriter : public ::testing::Test {
protected:
    // Stubs and a ZIP of these sizes, written beside the package.
    qeldesk::TPackageSources Sources(size_t joiner, size_t stub, size_t zip) {
        WriteFile(Dir / "split.stb", Bytes(joiner, 1));
        WriteFile(Dir / "qelpack.stb", Bytes(stub, 2));
        WriteFile(Dir / "data.zip", Bytes(zip, 3));
        // The extractor stub goes first and the joiner second, the reverse of the parameters and
        // of their order in a split file.
        return {(Dir / "qelpack.stb").string(), (Dir / "split.stb").string(),
                (Dir / "data.zip").string()};
    }
    // The expected plain package holds no joiner bytes, so a split package must match this once
    // its first file has lost the joiner and the two numbers.
    std::string Plain() const {
        return ReadFile(Dir / "qelpack.stb") + qeldesk::SelfExtractTextBlock() +
               ReadFile(Dir / "data.zip");
    }
    // Payload 0 of the first file followed by its parts, as the joiner puts them together.
    std::string Joined(const std::string& first) const {
        // Works on a split package only. The last four bytes give the offset x of the part count,
        // and the payload lies between that count and those last four bytes. With a 300-byte
        // joiner and a 4000-byte first file, x is 300 and the payload is the 3692 bytes from
        // offset 304.
        const std::string bytes = ReadFile(first);
        const int32_t x =
            platform::GetLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size() - 4);
        const int32_t n = platform::GetLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + x);
        std::string joined = bytes.substr(size_t(x) + 4, bytes.size() - size_t(x) - 8);
        // Part 0 is the payload already taken from the first file, so the numbered files start at
        // 1.
        for (int32_t k = 1; k < n; ++k) joined += ReadFile(platform::SplitPartName(first, k));
        return joined;
    }
    // Declared before Dir, since members are initialised in declaration order and Dir takes its
    // path from here.
    qeltest::TempFolder Temp{"qel-package"};
    fs::path Dir = Temp.Path();
    const size_t kText = qeldesk::SelfExtractTextBlock().size();
};

TEST_F(PackageWriter, TextBlockIsTheFiveLinesTheStubReads) {
    const std::string text = qeldesk::SelfExtractTextBlock();
    EXPECT_TRUE(text.starts_with("!!\r\nY\r\nQEL Selfextract archive\r\n"));
    EXPECT_TRUE(text.ends_with("\r\n!!\r\n"));
    // Both "!!" marks count as lines, which leaves three lines of text between them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST_F(PackageWriter, WithoutSplittingOrWhenAllFitsOnePartThePackageIsPlain) {
    const auto sources = Sources(300, 500, 4000);
    const std::string target = (Dir / "pkg.exe").string();
    // The fit is measured on the split form, so the joiner's 300 bytes and the 8 bytes of numbers
    // count although the plain package has neither. A part size equal to this total still gives
    // one plain file.
    const uint64_t total = 300 + 500 + kText + 4000 + 8;
    for (uint64_t partSize : {uint64_t(0), total, total + 1000}) {
        EXPECT_EQ(qeldesk::WritePackage(sources, target, partSize),
                  std::vector<std::string>{target});
        EXPECT_EQ(ReadFile(target), Plain()) << partSize;
        EXPECT_FALSE(fs::exists(Dir / "pkg.01"));
    }
}

// The cases cover where the last part ends, the change in part names at ten, and a larger count.
// Each package is checked first by its layout and then by joining it back.
TEST_F(PackageWriter, SplitPackagesJoinBackIntoThePlainOne) {
    const struct {
        size_t Zip;
        uint64_t PartSize;  // 0: half of T
        int32_t Parts;
    } cases[] = {
        {4001, 0, 2},       // T exactly twice the part size: two whole parts
        {4000, 4000, 2},    // a short last part
        {20000, 2000, 11},  // part 10 is ".010"
        {20000, 1000, 0},   // many parts, counted below
    };
    for (const auto& c : cases) {
        const auto sources = Sources(300, 500, c.Zip);
        const uint64_t total = 300 + 500 + kText + c.Zip + 8;
        const uint64_t partSize = c.PartSize ? c.PartSize : total / 2;
        SCOPED_TRACE(partSize);
        // Half of T is exact only when T is even. The text block is 55 bytes, so a 4001-byte ZIP
        // gives T = 4864 and parts of 2432; a text block of even length would need another ZIP
        // size.
        ASSERT_TRUE(c.PartSize || total % 2 == 0);
        const std::string target = (Dir / "pkg.exe").string();
        const auto files = qeldesk::WritePackage(sources, target, partSize);
        // Rounds up, so a remainder gets a part of its own: with T = 4863 and parts of 4000 this
        // gives 2, the second holding 863 bytes.
        const int32_t n = int32_t((total + partSize - 1) / partSize);
        if (c.Parts) {
            EXPECT_EQ(n, c.Parts);
        }
        ASSERT_EQ(files.size(), size_t(n));
        EXPECT_EQ(fs::file_size(target), partSize);
        const std::string first = ReadFile(target);
        EXPECT_EQ(first.substr(0, 300), ReadFile(Dir / "split.stb"));
        // The joiner's size is stored at the very end of the first file and doubles as the offset
        // of the part count, which follows the joiner directly.
        EXPECT_EQ(
            platform::GetLe32(reinterpret_cast<const uint8_t*>(first.data()) + first.size() - 4),
            300);
        EXPECT_EQ(platform::GetLe32(reinterpret_cast<const uint8_t*>(first.data()) + 300), n);
        for (int32_t k = 1; k < n; ++k) {
            EXPECT_EQ(files[size_t(k)], platform::SplitPartName(target, k));
            // The last part may be short, so its size is left out here; with two parts this check
            // does not run at all.
            if (k < n - 1) {
                EXPECT_EQ(fs::file_size(files[size_t(k)]), partSize);
            }
        }
        // Index 10 exists only from eleven files up, since the first file takes index 0.
        if (n >= 11) {
            EXPECT_EQ(files[10], (Dir / "pkg.010").string());
        }
        // Here T is twice the part size, so the last part must be full as well, which the loop
        // above does not check.
        if (!c.PartSize) {
            EXPECT_EQ(fs::file_size(files[1]), partSize);
        }
        EXPECT_EQ(Joined(target), Plain());
        // Clears the set so the next case cannot read a part left over from this one.
        for (const auto& f : files) fs::remove(f);
    }
}

TEST_F(PackageWriter, PartSizesTooSmallAreRefusedBeforeAnythingIsWritten) {
    // What the first file holds before the ZIP starts, 863 bytes here. A part size of exactly this
    // leaves no room for ZIP data and is refused; one byte more is accepted. With a ZIP of
    // kMaxSplitParts times 864 bytes, these 863 bytes push the count one past the limit.
    const uint64_t head = 300 + 8 + 500 + kText;
    // Zero is refused here although WritePackage takes 0 as a request not to split, so a caller
    // must tell the two apart before asking.
    const struct {
        uint64_t PartSize;
        bool Refused;
    } cases[] = {{0, true}, {1, true}, {head, true}, {head + 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(qeldesk::PartSizeProblem(c.PartSize, 300, 500, 4000).empty(), !c.Refused)
            << c.PartSize;
    // A part count beyond what the joiner accepts.
    EXPECT_FALSE(qeldesk::PartSizeProblem(head + 1, 300, 500,
                                          uint64_t(platform::kMaxSplitParts) * (head + 1))
                     .empty());
    const auto sources = Sources(300, 500, 4000);
    EXPECT_THROW(qeldesk::WritePackage(sources, (Dir / "pkg.exe").string(), head),
                 platform::Exception);
    EXPECT_FALSE(fs::exists(Dir / "pkg.exe"));
}

TEST_F(PackageWriter, AFailedPackageLeavesNoFilesBehind) {
    auto sources = Sources(300, 500, 4000);
    // Both stubs still exist, so the failure comes from the ZIP alone, and the target must be
    // absent afterwards.
    sources.Zip = (Dir / "missing.zip").string();
    EXPECT_THROW(qeldesk::WritePackage(sources, (Dir / "pkg.exe").string(), 0),
                 platform::Exception);
    EXPECT_FALSE(fs::exists(Dir / "pkg.exe"));
}

}  // namespace
