/*
 * Checks the pure text helpers for file names and then FileNameResolver, which maps names with any
 * letter case and either separator to files that exist on disk. The helper tests touch no files;
 * the resolver tests run on a temporary tree that the fixture builds before each test and removes
 * after it. That tree holds names differing in case alone, so it needs a file system that tells
 * case apart. Later tests change the tree between lookups and share one resolver among threads.
 */
#include "platform/core/FileNames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/core/TextCase.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

TEST(FileNames, NameHelpersTakeBothSeparators) {
    struct Case {
        std::string path, name, filePath, dir, ext, base;
    };
    // The filePath column keeps the last separator and dir drops it, except for "/" and "C:\",
    // which would name another place without it. A drive's colon ends the folder part too, as in
    // "C:plan.dwg". The extension starts at the last dot of the name alone, so "dir.v2\readme" has
    // none.
    const std::vector<Case> cases = {
        {"C:\\Drawings\\Plan.DWG", "Plan.DWG", "C:\\Drawings\\", "C:\\Drawings", ".DWG", "Plan"},
        {"a/b\\c.tar.gz", "c.tar.gz", "a/b\\", "a/b", ".gz", "c.tar"},
        {"dir.v2\\readme", "readme", "dir.v2\\", "dir.v2", "", "readme"},
        {"/plan.dxf", "plan.dxf", "/", "/", ".dxf", "plan"},
        {"plan", "plan", "", "", "", "plan"},
        {"C:plan.dwg", "plan.dwg", "C:", "C:", ".dwg", "plan"},
        {"C:\\plan.dwg", "plan.dwg", "C:\\", "C:\\", ".dwg", "plan"},
        {"folder/", "", "folder/", "folder", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ExtractFileDir(c.path), c.dir);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
        EXPECT_EQ(ExtractFileBaseName(c.path), c.base);
    }
    EXPECT_EQ(ChangeFileExt("a.b\\plan.dwg", ".dxf"), "a.b\\plan.dxf");
    EXPECT_EQ(ChangeFileExt("a.b\\plan", ".dxf"), "a.b\\plan.dxf");  // the folder's dot stays
    EXPECT_EQ(ChangeFileExt("plan.dwg", ""), "plan");
    EXPECT_EQ(JoinPath("a", "b"), "a/b");
    // Separators on both sides of the joint become one, and the first part's kind is kept.
    EXPECT_EQ(JoinPath("a\\", "\\b"), "a\\b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a//"), "a");
    // A lone "/" is the root, so stripping must stop before it becomes an empty name.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(ToForwardSlashes("a\\b\\c"), "a/b/c");
    EXPECT_EQ(ExtractFileDrive("c:\\x"), "c:");
    // A network name has no letter; server and share together stand for its drive.
    EXPECT_EQ(ExtractFileDrive("\\\\server\\share\\x.dwg"), "\\\\server\\share");
    EXPECT_EQ(ExtractFileDrive("x\\y"), "");
}

TEST(FileNames, SameTextFoldsLettersBeyondAscii) {
    EXPECT_TRUE(SameText("PLAN.dwg", "plan.DWG"));
    EXPECT_TRUE(SameText("ÄÖÜ-Straße", "äöü-STRAßE"));
    EXPECT_TRUE(SameText("ПЛАН Ёж", "план ёж"));
    EXPECT_TRUE(SameText("ŁÓDŹ ΑΩ", "łódź αω"));
    EXPECT_FALSE(SameText("plan1", "plan2"));
    // C3 and E3 differ in the case bit alone, and Latin-1 would pair them as letters, but neither
    // byte is a whole UTF-8 character here.
    EXPECT_FALSE(SameText("a\xC3", "a\xE3"));  // stray bytes stay themselves
    // Only letters fold: signs a case bit apart stay apart, and so do texts of other lengths.
    EXPECT_FALSE(SameText("@[\\]^", "`{|}~"));
    EXPECT_FALSE(SameText("plan", "plans"));
    EXPECT_FALSE(SameText("plan", "planÄ"));
    EXPECT_TRUE(SameText("Plan Ä", "pLAN ä"));
    EXPECT_TRUE(SameText("", ""));
}

class ResolverTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X's, so it gets the string's own
        // writable buffer.
        std::string tmpl = (fs::temp_directory_path() / "qel-names-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        fs::create_directories(root_ / "Drawings" / "Xref");
        // A folder that looks like a drawing by its name, to show that the type on disk decides
        // and not the extension.
        fs::create_directories(root_ / "Drawings" / "Folder.dwg");
        Touch("Drawings/Plan.DWG");
        Touch("Drawings/plan.dwg");
        Touch("Drawings/Section A.dxf");
        Touch("Drawings/Xref/Detail.dwg");
        Touch("Drawings/pipe2.DWG");
        // One FIFO is the sole match for its name; the next one, Pipe2.dwg, competes with the
        // regular pipe2.DWG and sorts before it.
        ASSERT_EQ(mkfifo((root_ / "Drawings" / "pipe.dwg").c_str(), 0600), 0);
        ASSERT_EQ(mkfifo((root_ / "Drawings" / "Pipe2.dwg").c_str(), 0600), 0);
    }
    void TearDown() override {
        // The overload with an error code does not throw when the tree cannot be removed.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Touch(const std::string& rel) { std::ofstream(root_ / rel) << "x"; }
    std::string At(const std::string& rel) const { return (root_ / rel).string(); }
    std::string Base() const { return root_.string(); }

    fs::path root_;
    // gtest builds a fresh fixture for each test, so nothing the resolver remembers carries over
    // from one to the next.
    FileNameResolver resolver_;
};

TEST_F(ResolverTree, FindsFilesWhateverTheCaseAndSeparators) {
    struct Case {
        std::string name;
        std::string expected;  // relative to the tree, "" for not found
    };
    // An exact name wins over one that matches by folding. Where two fold alike, byte order
    // decides: "P" sorts before "p", so PLAN.DWG finds Plan.DWG. Candidates that are not regular
    // files are passed over rather than ending the search.
    const std::vector<Case> cases = {
        {"Drawings\\plan.dwg", "Drawings/plan.dwg"},  // exact match wins
        {"drawings\\Plan.DWG", "Drawings/Plan.DWG"},  // exact last component
        {"DRAWINGS\\PLAN.DWG", "Drawings/Plan.DWG"},  // both fold alike: the first in order
        {"drawings/xref/DETAIL.dwg", "Drawings/Xref/Detail.dwg"},
        {".\\drawings\\\\section a.DXF", "Drawings/Section A.dxf"},
        {"drawings\\missing.dwg", ""},
        {"drawings\\pipe.dwg", ""},                     // a FIFO is no file
        {"drawings\\PIPE2.dwg", "Drawings/pipe2.DWG"},  // the regular one of two matches
        {"drawings\\folder.dwg", ""},                   // a folder is no file
        {"drawings\\xref", ""},
        {"drawings\\xref\\..\\plan.dwg", "Drawings/Xref/../plan.dwg"},
        {"\\\\server\\share\\plan.dwg", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not-found rows must be compared with "" itself, as At("") would give the tree's root.
        EXPECT_EQ(resolver_.ResolveFile(Base(), c.name), c.expected.empty() ? "" : At(c.expected));
    }
}

TEST_F(ResolverTree, AbsoluteWindowsNamesDropTheDrive) {
    const std::string windowsForm = "C:" + ToForwardSlashes(Base()) + "/DRAWINGS/xref/detail.DWG";
    std::string backslashed = windowsForm;
    for (char& ch : backslashed)
        if (ch == '/') ch = '\\';
    // The base /nowhere does not exist, so a hit proves that an absolute name does not use it.
    EXPECT_EQ(resolver_.ResolveFile("/nowhere", backslashed), At("Drawings/Xref/Detail.dwg"));
    // Dropping the two characters "C:" leaves a name that starts with a backslash, which counts as
    // absolute as well.
    EXPECT_EQ(resolver_.ResolveFile("/nowhere", backslashed.substr(2)),
              At("Drawings/Xref/Detail.dwg"));
}

TEST_F(ResolverTree, Folders) {
    EXPECT_EQ(resolver_.ResolveFolder(Base(), "DRAWINGS\\XREF\\"), At("Drawings/Xref"));
    EXPECT_EQ(resolver_.ResolveFolder(Base(), "drawings\\folder.DWG"), At("Drawings/Folder.dwg"));
    EXPECT_EQ(resolver_.ResolveFolder(Base(), "drawings\\plan.dwg"), "");
    // The name "." gives the base back as it is, without a "/." at its end.
    EXPECT_EQ(resolver_.ResolveFolder(Base(), "."), Base());
}

TEST_F(ResolverTree, ChangedFolderIsListedAgain) {
    // The miss comes first on purpose: the folder has then been looked through once, and the same
    // resolver must still notice the new file and later its removal.
    EXPECT_EQ(resolver_.ResolveFile(Base(), "drawings\\NEW.dwg"), "");
    Touch("Drawings/New.dwg");
    EXPECT_EQ(resolver_.ResolveFile(Base(), "drawings\\NEW.dwg"), At("Drawings/New.dwg"));
    fs::remove(root_ / "Drawings" / "New.dwg");
    EXPECT_EQ(resolver_.ResolveFile(Base(), "drawings\\NEW.dwg"), "");
}

TEST_F(ResolverTree, SmallCacheAndThreads) {
    FileNameResolver small(1);  // every other folder evicts the last
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counting needs no lock, and the sums are read
    // after the joins.
    std::vector<int> misses(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (small.ResolveFile(Base(), "DRAWINGS\\XREF\\detail.dwg") !=
                    At("Drawings/Xref/Detail.dwg"))
                    ++misses[t];
                if (small.ResolveFile(Base(), "drawings\\SECTION a.dxf") !=
                    At("Drawings/Section A.dxf"))
                    ++misses[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int m : misses) EXPECT_EQ(m, 0);
    // Clearing must cost no more than a new listing: the next lookup finds the file again.
    small.Clear();
    EXPECT_EQ(small.ResolveFile(Base(), "drawings\\PLAN.dwg"), At("Drawings/Plan.DWG"));
}

}  // namespace
