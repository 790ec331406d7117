// The packer and the joiner together: a split package written with the joiner program itself as
// its stub, run as a user runs it, joins back into the plain package, which runs.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "filemanager/archive/PackageWriter.h"
#include "platform/core/SplitLayout.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace {

namespace fs = std::filesystem;
using qeltest::ReadFile;
using qeltest::WriteFile;

class PackageJoin : public ::testing::Test {
protected:
    fs::path Marker() const { return Dir / "ran"; }

    // A self-extractor stand-in that notes the path it ran under and stops before the text
    // block.
    std::string StubScript() const {
        return "#!/bin/sh\necho \"$0\" >> '" + Marker().string() + "'\nexit 0\n";
    }

    // The stubs and a ZIP of `zipSize` bytes the join must keep as they are.
    qeldesk::TPackageSources Sources(size_t zipSize) {
        WriteFile(Dir / "program" / "qelpack.stb", StubScript());
        std::string zip(zipSize, '\0');
        for (size_t i = 0; i < zipSize; ++i) zip[i] = char(i * 131 + i / 257);
        WriteFile(Dir / "program" / "data.zip", zip);
        return {(Dir / "program" / "qelpack.stb").string(), QEL_MERGO,
                (Dir / "program" / "data.zip").string()};
    }

    // Runs the package without a display, with a temporary folder and a trash of the test's own.
    int Run(const fs::path& package) {
        fs::create_directories(Dir / "tmp");
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='" +
                                    (Dir / "tmp").string() + "' XDG_DATA_HOME='" +
                                    (Dir / "data").string() + "' '" + package.string() + "' 2>'" +
                                    (Dir / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    qeltest::TempFolder Temp{"qel-package-join"};
    fs::path Dir = Temp.Path();
};

TEST_F(PackageJoin, TheJoinerJoinsWhatThePackerWrites) {
    const uint64_t head = fs::file_size(QEL_MERGO) + platform::kSplitOverhead +
                          StubScript().size() + qeldesk::SelfExtractTextBlock().size();
    const uint64_t partSize = head + 3000;  // 3000 bytes of the ZIP in the first file
    struct Case {
        const char* what;
        int32_t n;
        uint64_t last;  // bytes in the last part
    } cases[] = {
        {"two parts, the last one full", 2, partSize},
        {"three parts, a short last one", 3, 1234},
        {"a last part of 1 byte", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Dir);
        const auto sources = Sources(size_t(3000 + uint64_t(c.n - 2) * partSize + c.last));
        const fs::path package = Dir / "pkg" / "set.exe";
        fs::create_directories(package.parent_path());
        const auto files = qeldesk::WritePackage(sources, package.string(), partSize);
        ASSERT_EQ(files.size(), size_t(c.n));
        EXPECT_EQ(fs::file_size(files.back()), c.last);
        const std::string plain =
            ReadFile(qeldesk::WritePackage(sources, (Dir / "plain.exe").string(), 0).front());

        EXPECT_EQ(Run(package), 0);
        EXPECT_EQ(ReadFile(Dir / "stderr"), "");
        const std::string ran = ReadFile(Marker());
        EXPECT_EQ(fs::path(ran.substr(0, ran.find('\n'))).filename(), "$$set.exe");
        EXPECT_EQ(std::count(ran.begin(), ran.end(), '\n'), 1) << ran;
        EXPECT_EQ(ReadFile(Dir / "data" / "Trash" / "files" / "$$set.exe"), plain)
            << "the join differs from the plain package";
        EXPECT_TRUE(fs::is_empty(Dir / "tmp"));
    }
}

}  // namespace
