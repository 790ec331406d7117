// The file finder: its mask list and wildcard reading, the walk through a folder tree with its
// criteria and vetoes, date and size bounds (also past 2 GiB), links to folders and stops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "filemanager/window/FileFinder.h"

using namespace qeldesk;
namespace fs = std::filesystem;

namespace {

class FileFinderTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's tree. Tests
    // in one process share this path one after another.
    fs::path Root = fs::temp_directory_path() / ("qel_finder_" + std::to_string(::getpid()));
    void SetUp() override {
        // A run that was killed may have left a folder under the same process id; remove_all does
        // nothing when there is none.
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override { fs::remove_all(Root); }

    // Missing parent folders are made on the way, so "sub/deeper/d.DWG" needs no preparation. The
    // stream is a temporary and closes at the end of its statement, so the full size is on disk
    // before the path is returned.
    std::string Make(const std::string& relative, size_t size = 0) {
        const fs::path p = Root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << std::string(size, 'x');
        return p.string();
    }
    // The paths found below the root, relative to it.
    std::set<std::string> Found(TMyFF& finder, const std::string& mask = "*") {
        std::set<std::string> found;
        // The folder arrives with a slash at its end, so folder and name simply join. With the
        // root "/tmp/r", "/tmp/r/sub/" and "c.dwg" give "/tmp/r/sub/c.dwg", and cutting the root's
        // 6 characters and one slash leaves "sub/c.dwg".
        finder.OnAddFile = [&](const std::string& folder, const TFoundEntry& e) {
            found.insert((folder + e.Name).substr(Root.string().size() + 1));
        };
        // The mask has to be set before each run, since a run uses up the list.
        finder.SetFileMask(mask);
        finder.Execute(Root.string());
        // The callback refers to the local set, so it must not outlive this call: a later Execute
        // would write into a set that is gone.
        finder.OnAddFile = nullptr;
        return found;
    }
};

// The fields are local time, and a tm_isdst of -1 lets mktime work out daylight saving. The ASSERT
// leaves only this helper when it fails; the calling test goes on.
void SetWriteTime(const std::string& path, int year, int month, int day, int hour) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    const struct timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(FileFinderMasks, ListFromMaskText) {
    using Masks = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Each pair is a mask and the further masks joined to it by "+". A word without a dot is
    // lowered and gets a star on both sides, while "x.dwg+y" gets one only at its outer ends. An
    // empty item becomes "**" and stands first in the list.
    const struct {
        const char* text;
        Masks masks;
    } cases[] = {
        {"*.dwg, *.dxf", {{"*.dwg", {}}, {"*.dxf", {}}}},
        {"Plan", {{"*plan*", {}}}},
        {"x.dwg+y", {{"x.dwg*", {"*y"}}}},
        {"a+b+c", {{"*a*", {"*b*", "*c*"}}}},
        {"x;;y", {{"**", {}}, {"*x*", {}}, {"*y*", {}}}},
        {"", {{"*", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TMyFF finder;
        finder.SetFileMask(c.text);
        EXPECT_EQ(finder.Masks(), c.masks);
    }
}

TEST(FileFinderMasks, NamesAgainstMasks) {
    // Masks in a list are alternatives, but those joined by "+" must all fit: for "a+x;b" the name
    // "ax" has both letters, "a" lacks the x, and "ab" gets in through "b" alone. Case is ignored.
    const struct {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.dwg", "a.dwg", true},
        {"*.dwg", "A.DWG", true},
        {"*.dwg", "a.dwg.dwg", false},  // the literal is taken at its first occurrence
        {"a?*", "a", true},             // "?" only moves on
        {"*.*", "abc", false},
        {"*.*", "a.b", true},
        {"x;;y", "anything", true},
        {"a+x;b", "ab", true},  // "*a*" without "*x*", but "*b*"
        {"a+x;b", "ax", true},
        {"a+x;b", "a", false},
        {"a+x;b", "c", false},
        {"plan", "old_PLAN_2.dwg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.name);
        TMyFF finder;
        finder.SetFileMask(c.mask);
        EXPECT_EQ(finder.MatchesMask(c.name), c.match);
    }
}

TEST_F(FileFinderTest, WalksTheTreeWithItsCriteria) {
    Make("a.dwg", 10);
    Make("b.txt", 5000);
    Make("sub/c.dwg", 5000);
    Make("sub/deeper/d.DWG", 1);
    fs::create_directories(Root / "folder.dwg");
    TMyFF finder;
    EXPECT_EQ(Found(finder, "*.dwg"),
              (std::set<std::string>{"a.dwg", "folder.dwg", "sub/c.dwg", "sub/deeper/d.DWG"}));
    finder.RecurseDirs = false;
    EXPECT_EQ(Found(finder, "*.dwg"), (std::set<std::string>{"a.dwg", "folder.dwg"}));
    finder.RecurseDirs = true;
    // Both bounds are inclusive, so equal bounds pick exactly the 5000-byte files. The folders,
    // which "*" would also match, drop out here.
    finder.MinSize = finder.MaxSize = 5000;
    EXPECT_EQ(Found(finder), (std::set<std::string>{"b.txt", "sub/c.dwg"}));
    finder.MinSize = 0;
    finder.MaxSize = INT64_MAX;
    finder.UseSecondPattern = true;
    // The second pattern has to fit in addition to the mask. It is held against the bare name
    // without regard to case, so "C*" takes "sub/c.dwg".
    finder.SecondPattern = "C*";
    EXPECT_EQ(Found(finder, "*.dwg"), (std::set<std::string>{"sub/c.dwg"}));
    finder.UseSecondPattern = false;
    // The owner's vetoes: the full path first, then the bare name.
    std::vector<std::string> asked;
    // ends_with does regard case, so this veto also drops "sub/deeper/d.DWG", which the mask
    // itself lets through.
    finder.OnFindProp = [&](const std::string& path, bool& accept) {
        asked.push_back(path);
        accept = path.ends_with(".dwg");
    };
    finder.OnDescFile = [&](const std::string& name, bool& accept) { accept = name != "a.dwg"; };
    EXPECT_EQ(Found(finder, "*.dwg;*.txt"), (std::set<std::string>{"folder.dwg", "sub/c.dwg"}));
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), (Root / "b.txt").string()) != asked.end());
    // Hidden entries go when the attribute set lacks the hidden bit.
    finder.OnFindProp = nullptr;
    finder.OnDescFile = nullptr;
    Make(".hidden.dwg");
    // Without the directory bit "folder.dwg" is no longer reported, yet the files below "sub"
    // still are: the bit governs what is reported, not where the walk goes.
    finder.Attributes = 63 & ~faHidden & ~faDirectory;
    EXPECT_EQ(Found(finder, "*.dwg"),
              (std::set<std::string>{"a.dwg", "sub/c.dwg", "sub/deeper/d.DWG"}));
}

TEST_F(FileFinderTest, MaskListIsUsedUpByARun) {
    Make("a.dwg");
    TMyFF finder;
    EXPECT_EQ(Found(finder, "*.dwg").size(), 1u);
    std::set<std::string> again;
    finder.OnAddFile = [&](const std::string&, const TFoundEntry& e) { again.insert(e.Name); };
    // No mask is set before this second run, and an empty list matches nothing.
    finder.Execute(Root.string());
    EXPECT_TRUE(again.empty());
}

TEST_F(FileFinderTest, DatesOnlyWhenAskedAndClampedToTheirRange) {
    const std::string old = Make("old.dwg"), late = Make("late.dwg"), now = Make("now.dwg");
    SetWriteTime(old, 1975, 6, 1, 12);
    SetWriteTime(late, 2099, 12, 31, 12);
    TMyFF finder;
    // Without the date criterion every date is found.
    EXPECT_EQ(Found(finder).size(), 3u);
    finder.UseDates = true;
    finder.SetDateFrom(25569.0);  // 1970-01-01
    finder.SetDateTo(91312.0);    // 2150-01-01
    EXPECT_DOUBLE_EQ(finder.DateFrom(), TMyFF::FirstDate);
    EXPECT_DOUBLE_EQ(finder.DateTo(), TMyFF::LastDate);
    EXPECT_EQ(Found(finder), (std::set<std::string>{"now.dwg"}));
    // Bounds given the wrong way round are exchanged.
    finder.SetDateFrom(TMyFF::LastDate);
    finder.SetDateTo(TMyFF::FirstDate);
    EXPECT_EQ(Found(finder), (std::set<std::string>{"now.dwg"}));
}

TEST_F(FileFinderTest, SizesPastTwoGigabytes) {
    const std::string big = Make("big.dwg");
    // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. The result is
    // 3221225472 bytes, which cut to 32 signed bits would read as -1073741824, fail the lower
    // bound below and slip under the upper one.
    ASSERT_EQ(truncate(big.c_str(), int64_t(3) << 30), 0);  // sparse
    Make("small.dwg", 10);
    TMyFF finder;
    EXPECT_EQ(Found(finder).size(), 2u);  // no upper bound by default
    finder.MinSize = int64_t(2000) * 1000000;
    EXPECT_EQ(Found(finder), (std::set<std::string>{"big.dwg"}));
    finder.MinSize = 0;
    finder.MaxSize = int64_t(2000) * 1000000;
    EXPECT_EQ(Found(finder), (std::set<std::string>{"small.dwg"}));
}

TEST_F(FileFinderTest, LinkToAParentIsFoundButNotEntered) {
    Make("sub/a.dwg");
    // Followed, this link would lead through sub/up/sub/up without end.
    fs::create_directory_symlink(Root, Root / "sub" / "up");
    TMyFF finder;
    std::vector<std::string> entered;
    finder.OnChDir = [&](const std::string& folder, bool&) { entered.push_back(folder); };
    EXPECT_EQ(Found(finder), (std::set<std::string>{"sub", "sub/a.dwg", "sub/up"}));
    // The walk reports the top first, and adds the slash the start path lacked. No "sub/up/"
    // appears, although the link itself was found.
    EXPECT_EQ(entered,
              (std::vector<std::string>{Root.string() + "/", (Root / "sub").string() + "/"}));
}

TEST_F(FileFinderTest, StopsAndSteps) {
    Make("a.dwg");
    Make("one/b.dwg");
    Make("two/c.dwg");
    TMyFF finder;
    // A stop in a subfolder skips it only; a stop at the top ends the walk as failed.
    finder.OnChDir = [&](const std::string& folder, bool& stop) {
        stop = folder.ends_with("one/");
    };
    EXPECT_EQ(Found(finder, "*.dwg"), (std::set<std::string>{"a.dwg", "two/c.dwg"}));
    finder.OnChDir = [](const std::string&, bool& stop) { stop = true; };
    finder.SetFileMask("*");
    EXPECT_FALSE(finder.Execute(Root.string()));
    finder.OnChDir = nullptr;
    finder.SetFileMask("*");
    EXPECT_FALSE(finder.Execute((Root / "missing").string()));
    // One folder a step; a stop between steps ends the walk.
    finder.SetFileMask("*.dwg");
    ASSERT_TRUE(finder.Start(Root.string() + "/"));
    int steps = 0;
    while (finder.Step()) ++steps;
    // The folders are the root, "one" and "two". The step that handles the last one already
    // returns false, so the loop counts 2 and the final step is added.
    EXPECT_EQ(steps + 1, 3);
    EXPECT_FALSE(finder.Running());
    finder.SetFileMask("*.dwg");
    std::set<std::string> found;
    finder.OnAddFile = [&](const std::string&, const TFoundEntry& e) { found.insert(e.Name); };
    ASSERT_TRUE(finder.Start(Root.string()));
    // This single step covers the root only, so "a.dwg" is found and the files in "one" and "two"
    // are never reached.
    finder.Step();
    finder.Stop();
    EXPECT_FALSE(finder.Step());
    EXPECT_EQ(found, (std::set<std::string>{"a.dwg"}));
}
