#include "companions/joiner/Joiner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/companions/joiner/SplitFixtures.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename());
    return names;
}

// A package around a payload program: a shell script that writes the path it ran under to the
// marker file and exits; the bytes after its exit line only pad it to the size the parts need.
class JoinerTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }

    // A new empty folder tree for the next case.
    void Fresh() {
        TearDown();
        char pattern[] = "/tmp/mergo-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* sub : {"tmp", "data", "pkg"}) fs::create_directory(root_ / sub);
        stub_ = ReadFile(QEL_MERGO);
        ASSERT_GT(stub_.size(), 1000u);
    }

    fs::path First() const { return root_ / "pkg" / "set.exe"; }
    fs::path Marker() const { return root_ / "ran"; }
    fs::path TrashFiles() const { return root_ / "data" / "Trash" / "files"; }

    std::string Script(size_t size) const {
        std::string script = "#!/bin/sh\necho \"$0\" >> '" + Marker().string() + "'\nexit 0\n";
        EXPECT_LE(script.size(), size);
        script.resize(size, 'x');
        return script;
    }

    // Writes set.exe with payload 0 of `payload0` bytes and n - 1 parts, the last one of
    // `lastSize` bytes; returns the joined file they hold.
    std::string WritePackage(int32_t n, size_t payload0, size_t lastSize) {
        const size_t first = stub_.size() + 8 + payload0;
        const size_t total = n == 1 ? payload0 : payload0 + size_t(n - 2) * first + lastSize;
        std::string joined = Script(total);
        WriteFile(First(),
                  stub_ + Le32(n) + joined.substr(0, payload0) + Le32(int32_t(stub_.size())));
        fs::permissions(First(), fs::perms::owner_all);
        size_t at = payload0;
        for (int32_t i = 1; i < n; ++i) {
            size_t size = i == n - 1 ? lastSize : first;
            WriteFile(joiner::SplitPartName(First().string(), i), joined.substr(at, size));
            at += size;
        }
        return joined;
    }

    // Runs set.exe as a user would, without a display unless `display` names one, under
    // `umask`, with `path` as PATH when given; returns its exit code.
    int Run(const char* umask = "022", const std::string& display = "",
            const std::string& path = "") {
        std::string command = std::string("umask ") + umask + "; env -u DISPLAY -u WAYLAND_DISPLAY";
        if (!display.empty()) command += " DISPLAY='" + display + "'";
        if (!path.empty()) command += " PATH='" + path + "'";
        command += " TMPDIR='" + (root_ / "tmp").string() + "' XDG_DATA_HOME='" +
                   (root_ / "data").string() + "' '" + First().string() + "' 2>'" +
                   (root_ / "stderr").string() + "'";
        int status = std::system(command.c_str());
        stderr_ = ReadFile(root_ / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The joined file ran once from a private folder, and ended in the trash byte for byte.
    void ExpectJoinedAndRun(const std::string& joined) {
        EXPECT_EQ(stderr_, "");
        std::string ran = ReadFile(Marker());
        ASSERT_FALSE(ran.empty()) << "the joined program did not run";
        ran.pop_back();
        EXPECT_EQ(ran.find('\n'), std::string::npos) << "ran more than once: " << ran;
        const fs::path tmp = root_ / "tmp";
        EXPECT_EQ(fs::path(ran).parent_path().parent_path(), tmp);
        EXPECT_EQ(fs::path(ran).filename(), "$$set.exe");
        EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "the private folder stays";
        EXPECT_EQ(ReadFile(TrashFiles() / "$$set.exe"), joined);
        std::string info = ReadFile(root_ / "data" / "Trash" / "info" / "$$set.exe.trashinfo");
        EXPECT_NE(info.find("[Trash Info]\nPath=" + fs::path(ran).parent_path().string() +
                            "/%24%24set.exe\nDeletionDate="),
                  std::string::npos)
            << info;
    }

    void ExpectNothingDone(const std::string& warning) {
        EXPECT_EQ(stderr_, warning + "\n");
        EXPECT_FALSE(fs::exists(Marker())) << "ran after a failed check";
        EXPECT_EQ(Entries(root_ / "tmp"), std::vector<std::string>{})
            << "wrote after a failed check";
        EXPECT_FALSE(fs::exists(TrashFiles() / "$$set.exe"));
    }

    // Cuts the plain self-extracting package `plain` as the packer does into parts of
    // `partSize` bytes, with the joiner at the head of the first; returns N.
    int32_t CutLikeThePacker(const std::string& plain, uint64_t partSize) {
        const uint64_t total = platform::SplitTotalSize(stub_.size(), plain.size());
        const auto n = int32_t(platform::SplitPartCount(total, partSize));
        std::string first = stub_ + Le32(n);
        size_t at = size_t(partSize - first.size() - platform::kSplitOffsetSize);
        first += plain.substr(0, at) + Le32(int32_t(stub_.size()));
        EXPECT_EQ(first.size(), partSize);
        WriteFile(First(), first);
        fs::permissions(First(), fs::perms::owner_all);
        for (int32_t k = 1; k < n; ++k) {
            WriteFile(joiner::SplitPartName(First().string(), k), plain.substr(at, partSize));
            at += size_t(partSize);
        }
        EXPECT_GE(at, plain.size()) << "the parts leave bytes out";
        return n;
    }

    fs::path root_;
    std::string stub_;
    std::string stderr_;
};

TEST_F(JoinerTest, JoinsRunsAndTrashes) {
    struct Case {
        const char* what;
        int32_t n;
        size_t payload0;
        size_t last;
    } cases[] = {
        {"three files", 3, 200, 300},       {"a last part of 1 byte", 3, 200, 1},
        {"payload 0 of 1 byte", 2, 1, 200}, {"payload 0 alone", 1, 150, 0},
        {"eleven files", 11, 100, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        std::string joined = WritePackage(c.n, c.payload0, c.last);
        const size_t first = fs::file_size(First());
        size_t parts = 0;
        for (int32_t i = 1; i < c.n; ++i)
            parts += fs::file_size(joiner::SplitPartName(First().string(), i));
        EXPECT_EQ(joined.size(), first - stub_.size() - 8 + parts);
        EXPECT_EQ(Run(), 0);
        ExpectJoinedAndRun(joined);
        if (c.n == 11) {
            EXPECT_TRUE(fs::exists(root_ / "pkg" / "set.010"));
        }
    }
}

// What the packer cuts, the joiner joins back into the plain package byte for byte: a last part
// that fills its part size or holds a single byte, and parts numbered past 9.
TEST_F(JoinerTest, JoinsWhatThePackerCuts) {
    const uint64_t partSize = stub_.size() + 500;
    const uint64_t joinerAndTrailer = stub_.size() + platform::kSplitOverhead;
    struct Case {
        const char* what;
        uint64_t plainSize;
        int32_t n;
    } cases[] = {
        {"two parts", 700, 2},
        {"a full last part", 3 * partSize - joinerAndTrailer, 3},
        {"a last part of 1 byte", 2 * partSize - joinerAndTrailer + 1, 3},
        {"eleven parts", 10 * partSize + 7, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const std::string plain = Script(size_t(c.plainSize));
        EXPECT_EQ(CutLikeThePacker(plain, partSize), c.n);
        const std::string last = joiner::SplitPartName(First().string(), c.n - 1);
        EXPECT_LE(fs::file_size(last), partSize);
        EXPECT_EQ(Run(), 0);
        ExpectJoinedAndRun(plain);
    }
}

// The joined file is made executable whatever the user's file-creation mask takes away.
TEST_F(JoinerTest, RunsUnderAMaskWithoutExecution) {
    std::string joined = WritePackage(2, 100, 60);
    EXPECT_EQ(Run("177"), 0);
    ExpectJoinedAndRun(joined);
}

TEST_F(JoinerTest, MissingPartWarnsAndDoesNothing) {
    WritePackage(4, 100, 50);
    const std::string part2 = joiner::SplitPartName(First().string(), 2);
    fs::remove(part2);
    EXPECT_EQ(Run(), 0);
    ExpectNothingDone("File " + part2 + "does not exist");

    fs::create_directory(part2);
    EXPECT_EQ(Run(), 0);
    ExpectNothingDone("File " + part2 + "does not exist");
}

// With a display the warning is also shown by the first dialog program found: stand-ins in a
// folder of their own record how they were called.
TEST_F(JoinerTest, WarningGoesToADialogWhenADisplayIsPresent) {
    struct Case {
        const char* what;
        std::vector<const char*> programs;
        const char* display;
        const char* call;  // the recorded arguments, "" for none
    } cases[] = {
        {"zenity first",
         {"zenity", "kdialog", "xmessage"},
         ":7",
         "zenity|--warning|--no-markup|--text=@|"},
        {"kdialog", {"kdialog", "xmessage"}, ":7", "kdialog|--sorry|@|"},
        {"xmessage last", {"xmessage"}, ":7", "xmessage|-center|@|"},
        {"no display", {"zenity"}, "", ""},
        {"no dialog program", {}, ":7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        WritePackage(3, 100, 50);
        const std::string part1 = joiner::SplitPartName(First().string(), 1);
        fs::remove(part1);
        const fs::path bin = root_ / "bin";
        fs::create_directory(bin);
        for (const char* program : c.programs) {
            WriteFile(bin / program, "#!/bin/sh\nprintf '%s|' \"${0##*/}\" \"$@\" > '" +
                                         (root_ / "dialog").string() + "'\n");
            fs::permissions(bin / program, fs::perms::owner_all);
        }
        EXPECT_EQ(Run("022", c.display, bin.string()), 0);
        const std::string warning = "File " + part1 + "does not exist";
        ExpectNothingDone(warning);
        std::string call = c.call;
        if (size_t at = call.find('@'); at != std::string::npos) call.replace(at, 1, warning);
        EXPECT_EQ(ReadFile(root_ / "dialog"), call);
    }
}

TEST_F(JoinerTest, DamagedPackageWarnsAndRunsNothing) {
    struct Case {
        const char* what;
        int32_t x;  // 0: the sound X
        int32_t n;
        int shortenPart;  // a part made 1 byte shorter, 0 for none
        int lengthenPart;
    } cases[] = {
        {"X beyond the file", 1 << 30, 3, 0, 0},
        {"X negative", -8, 3, 0, 0},
        {"N of 0", 0, 0, 0, 0},
        {"N of 10^9", 0, 1000000000, 0, 0},
        {"a short middle part", 0, 3, 1, 0},
        {"a long last part", 0, 3, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        WritePackage(3, 100, 50);
        std::string first = ReadFile(First());
        if (c.x != 0) first.replace(first.size() - 4, 4, Le32(c.x));
        first.replace(stub_.size(), 4, Le32(c.n));
        WriteFile(First(), first);
        if (c.shortenPart) {
            fs::path part = joiner::SplitPartName(First().string(), c.shortenPart);
            fs::resize_file(part, fs::file_size(part) - 1);
        }
        if (c.lengthenPart) {
            fs::path part = joiner::SplitPartName(First().string(), c.lengthenPart);
            fs::resize_file(part, first.size() + 1);
        }
        EXPECT_EQ(Run(), 0);
        EXPECT_FALSE(stderr_.empty());
        ExpectNothingDone(stderr_.substr(0, stderr_.size() - 1));
    }
}

TEST_F(JoinerTest, CopiesThroughChunksOfTheBuffer) {
    struct Case {
        size_t payload0;
        size_t part;
        std::vector<size_t> chunks;
    } cases[] = {
        {65536, 0, {32768, 32768}},
        {32769, 0, {32768, 1}},
        {1, 0, {1}},
        {10, 1, {10, 1}},
    };
    for (const Case& c : cases) {
        Fresh();
        const int32_t n = c.part ? 2 : 1;
        std::string payload(c.payload0 + c.part, '\0');
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(i * 7 + i / 251);
        const std::string head(16, 'H');
        const std::string first =
            head + Le32(n) + payload.substr(0, c.payload0) + Le32(int32_t(head.size()));
        WriteFile(First(), first);
        if (c.part)
            WriteFile(joiner::SplitPartName(First().string(), 1), payload.substr(c.payload0));
        joiner::TSplitPlan plan;
        plan.X = int32_t(head.size());
        plan.N = n;
        plan.FirstSize = first.size();
        int fd = ::open(First().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::vector<size_t> chunks;
        std::string problem;
        const fs::path target = root_ / "tmp" / "joined";
        EXPECT_TRUE(joiner::JoinParts(fd, First().string(), plan, target.string(), problem,
                                      [&](size_t n) { chunks.push_back(n); }))
            << problem;
        ::close(fd);
        EXPECT_EQ(chunks, c.chunks) << c.payload0;
        EXPECT_EQ(ReadFile(target), payload);
        EXPECT_TRUE((fs::status(target).permissions() & fs::perms::owner_exec) != fs::perms::none);
        // The target is made afresh, never written through a name that exists.
        std::string again;
        fd = ::open(First().c_str(), O_RDONLY);
        EXPECT_FALSE(joiner::JoinParts(fd, First().string(), plan, target.string(), again));
        ::close(fd);
        EXPECT_EQ(ReadFile(target), payload);
    }
}

}  // namespace

namespace {

// A file shorter than its plan (changed after the check) ends the copy at its end: no endless
// loop on reads that return nothing, and no joined file left.
TEST_F(JoinerTest, ShortReadStopsTheJoin) {
    const std::string head(16, 'H');
    const std::string first = head + Le32(1) + std::string(100, 'p') + Le32(16);
    WriteFile(First(), first);
    joiner::TSplitPlan plan;
    plan.X = 16;
    plan.N = 1;
    plan.FirstSize = first.size() + 40000;
    int fd = ::open(First().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string problem;
    const fs::path target = root_ / "tmp" / "joined";
    EXPECT_FALSE(joiner::JoinParts(fd, First().string(), plan, target.string(), problem));
    ::close(fd);
    EXPECT_NE(problem, "");
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
