// The self-extractor stub the packer puts at the head of a package: run as a user runs it, plain
// or joined from its parts by the joiner, it unpacks the package's archive; a damaged or hostile
// package ends with a message and writes nothing outside its target.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveFixtures.h"
#include "filemanager/archive/PackageWriter.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/archive/SelfExtractor.h"
#include "platform/core/SplitLayout.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace {

namespace fs = std::filesystem;
using qeltest::ReadFile;
using qeltest::WriteFile;

// A view without a copy: the string must outlive the span, so a temporary is good only within the
// same full expression.
std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Bytes that do not pack, so an archive holding them is about as large.
const std::string& Noise() {
    // Built once, on first use, and then shared, so the bytes packed and the bytes compared later
    // are the same.
    static const std::string noise = [] {
        std::string bytes(20000, '\0');
        uint32_t seed = 7;
        for (char& c : bytes) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 16);
        }
        return bytes;
    }();
    return noise;
}

// One entry repeats a single letter and so packs well; the other sits in a subfolder and ends in
// CR LF, so unpacking must create the folder and keep the line end as it is.
const std::vector<qeltest::TFixtureEntry>& Entries() {
    static const std::vector<qeltest::TFixtureEntry> entries = {
        {"plan.dwg", std::string(5000, 'p'), ""},
        {"sub/notes.txt", "a few words\r\n", ""},
    };
    return entries;
}

// Packages are written to "pkg" and run from another folder, which tells the working folder apart
// from the package's own. Data.zip and set.exe are reused, so a second Package call in a test
// replaces the first package.
class SelfExtract : public ::testing::Test {
protected:
    // The package of `entries` with the real stub, split into parts of `partSize` when not 0.
    std::vector<std::string> Package(const std::vector<qeltest::TFixtureEntry>& entries,
                                     uint64_t partSize = 0) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(qeltest::MakeArchive(Dir / "data.zip", entries));
        const qeldesk::TPackageSources sources{QEL_QELPACK, QEL_MERGO, (Dir / "data.zip").string()};
        fs::create_directories(Dir / "pkg");
        return qeldesk::WritePackage(sources, (Dir / "pkg" / "set.exe").string(), partSize);
    }
    // Runs the package from `folder` without a display, with a temporary folder and a trash of
    // the test's own.
    qeltest::CommandResult Run(const std::string& package, const fs::path& folder) {
        // The folder must exist before the shell enters it, since a failed cd would keep the
        // package from running. The package path has to be absolute, as it is looked up after the
        // cd, and no path may contain a single quote.
        fs::create_directories(folder);
        fs::create_directories(Dir / "tmp");
        return qeltest::RunCommand("cd '" + folder.string() +
                                   "' && env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='" +
                                   (Dir / "tmp").string() + "' XDG_DATA_HOME='" +
                                   (Dir / "data").string() + "' '" + package + "'");
    }
    void ExpectUnpacked(const fs::path& folder) {
        for (const auto& e : Entries()) EXPECT_EQ(ReadFile(folder / e.Name), e.Data) << e.Name;
    }

    qeltest::TempFolder Temp{"qel-selfextract"};
    fs::path Dir = Temp.Path();
};

TEST_F(SelfExtract, APlainPackageUnpacksIntoTheFolderItRunsIn) {
    const auto files = Package(Entries());
    ASSERT_EQ(files.size(), 1u);
    const auto run = Run(files[0], Dir / "out");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("QEL Selfextract archive"), std::string::npos) << run.Output;
    ExpectUnpacked(Dir / "out");
}

TEST_F(SelfExtract, ASplitPackageJoinedByTheJoinerUnpacks) {
    // Everything in the first file except ZIP data, so a part size of head + 4000 puts 4000 bytes
    // of the ZIP there. The rest must fit one more part, which depends on the sizes of the built
    // programs and is why the file count is asserted.
    const uint64_t head = fs::file_size(QEL_MERGO) + platform::kSplitOverhead +
                          fs::file_size(QEL_QELPACK) + qeldesk::SelfExtractTextBlock().size();
    // A copy, so the shared list stays as the other tests expect it. The 20000 bytes of noise keep
    // the ZIP above 4000 bytes; without them it could fit the first file and nothing would be
    // split.
    auto entries = Entries();
    entries.push_back({"noise.bin", Noise(), ""});
    const auto files = Package(entries, head + 4000);
    ASSERT_EQ(files.size(), 2u);
    // The second part lies beside the package and not in the working folder, so the joiner has to
    // find it from the package's path.
    const auto run = Run(files[0], Dir / "out");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    ExpectUnpacked(Dir / "out");
    EXPECT_EQ(ReadFile(Dir / "out" / "noise.bin"), Noise());
}

TEST_F(SelfExtract, DamagedOrHostilePackagesEndWithAMessageAndWriteNothingOutside) {
    const auto files = Package({{"../escaped.txt", "out", ""}, {"inside.txt", "in", ""}});
    // The run folder is two levels deep, so "../escaped.txt" would land in "hostile", still within
    // the test's own folder, where its absence can be checked.
    const auto hostile = Run(files[0], Dir / "hostile" / "out");
    EXPECT_NE(hostile.ExitCode, 0);
    EXPECT_NE(hostile.Output.find("escaped.txt"), std::string::npos) << hostile.Output;
    EXPECT_FALSE(fs::exists(Dir / "hostile" / "escaped.txt"));
    // The refused entry makes the run fail but does not stop it: the entry after it is still
    // unpacked.
    EXPECT_EQ(ReadFile(Dir / "hostile" / "out" / "inside.txt"), "in");

    // The archive cut short in the middle of its first entry's data.
    const std::string whole = ReadFile(Package({{"noise.bin", Noise(), ""}})[0]);
    const std::string cut = (Dir / "cut.exe").string();
    // Keeps the whole stub and text block and 2000 bytes of the ZIP, so the extractor starts
    // normally and meets the damage only while reading the archive.
    WriteFile(cut, whole.substr(0, fs::file_size(QEL_QELPACK) +
                                       qeldesk::SelfExtractTextBlock().size() + 2000));
    // Without this the shell could not start the file, and the nonzero exit code below would pass
    // without the extractor having run.
    fs::permissions(cut, fs::perms::owner_exec, fs::perm_options::add);
    const auto damaged = Run(cut, Dir / "damaged");
    EXPECT_NE(damaged.ExitCode, 0);
    EXPECT_FALSE(damaged.Output.empty());
    // Run created this folder, so an empty one means that no partly written noise.bin was left
    // behind.
    EXPECT_TRUE(fs::is_empty(Dir / "damaged"));
}

TEST(SelfExtractPayload, IsFoundOnlyAfterAWholeImageAndTextBlock) {
    const std::string stub = ReadFile(QEL_QELPACK);
    // The payload is looked for where the program image ends, so the stub file must hold nothing
    // past that point; extra bytes would sit between the image and the text block.
    ASSERT_EQ(platform::ElfImageSize(AsBytes(stub)), stub.size());
    const std::string block = qeldesk::SelfExtractTextBlock();
    // "PKzip" is no readable archive, so the finder is expected to hand over what follows the
    // block without unpacking it.
    const std::string package = stub + block + "PKzip";
    const platform::TSelfExtractPayload payload =
        platform::FindSelfExtractPayload(AsBytes(package));
    // The lines come back without the "!!" marks and without their CR LF.
    EXPECT_EQ(payload.Lines,
              (std::vector<std::string>{"Y", "QEL Selfextract archive", "Packed by QELdesk"}));
    EXPECT_EQ(std::string(payload.Zip.begin(), payload.Zip.end()), "PKzip");

    // Each input fails at another point: no image at the start, an image shorter than it claims,
    // no block after it, and a block whose closing "!!" is missing. The first has the same block
    // and data as the accepted package and lacks just the stub.
    const struct {
        const char* what;
        std::string file;
    } refused[] = {
        {"not a program", block + "PKzip"},
        {"the program cut short", stub.substr(0, stub.size() / 2)},
        {"nothing after the program", stub},
        {"a text block without its end", stub + "!!\r\nY\r\ntitle"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(platform::FindSelfExtractPayload(AsBytes(c.file)), platform::EArchiveError);
    }
}

}  // namespace
