/*
 * Checks the temp folder lookup, the write probe and the search for support folders against real
 * directories. Each test builds its folders below a temp root, passes their paths as strings, and
 * compares the results and what is left on disk. The support folder test also writes the shared
 * SupportFolderList, so it has to empty it again before it ends.
 */
#include "CAD/base/Folders.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no test goes on to create folders relative to
    // the working directory.
    void SetUp() override { ASSERT_FALSE(root_.empty()); }
    fs::path Folder(const std::string& name, std::initializer_list<const char*> files = {}) {
        const fs::path f = root_ / name;
        fs::create_directories(f);
        for (const char* file : files) std::ofstream(f / file) << "x";
        return f;
    }
    size_t Entries(const fs::path& f) {
        return size_t(std::distance(fs::directory_iterator(f), fs::directory_iterator()));
    }

    // Must be declared before root_, whose initializer reads its path.
    qeltest::TempFolder temp_{"qel-folders"};
    fs::path root_ = temp_.Path();
};

TEST_F(FoldersTest, TempFolderEndsWithASeparator) {
    const std::string t = GetTempFolder();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), '/');
    EXPECT_TRUE(fs::is_directory(t));
}

TEST_F(FoldersTest, WritableFolderKeepsItsFiles) {
    const fs::path f = Folder("w", {"testfile.tmp"});
    // Opening the stream truncates the file, so this text replaces the "x" that Folder wrote. A
    // probe that used the same name would change or delete it.
    std::ofstream(f / "testfile.tmp") << "the user's data";
    EXPECT_TRUE(IsFolderWritable(f.string()));
    EXPECT_TRUE(IsFolderWritable(f.string() + "/"));
    ASSERT_TRUE(fs::exists(f / "testfile.tmp")) << "a file of that name is the user's";
    std::ifstream in(f / "testfile.tmp");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's data");
    EXPECT_EQ(Entries(f), 1u) << "nothing left behind";
}

TEST_F(FoldersTest, MissingOrReadOnlyFolderIsNotWritable) {
    EXPECT_FALSE(IsFolderWritable((root_ / "missing").string()));
    EXPECT_FALSE(IsFolderWritable(""));
    EXPECT_FALSE(IsFolderWritable("/proc")) << "a file system no one can write";
    if (geteuid() != 0) {  // the owner's write bit does not bind the superuser
        const fs::path f = Folder("ro");
        // Reading and searching stay allowed, so only creating an entry can fail.
        fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(IsFolderWritable(f.string()));
        fs::permissions(f, fs::perms::owner_all);
        EXPECT_EQ(Entries(f), 0u);
    }
}

TEST_F(FoldersTest, SupportFoldersAreThoseHoldingStrokeFonts) {
    const fs::path fonts = Folder("Fonts", {"txt.SHX"}), support = Folder("Support", {"a.shx"}),
                   empty = Folder("Empty", {"readme.txt"}), last = Folder("Last", {"romans.shx"});
    // The font lies one level down, and the third case expects Nested to be left out: subfolders
    // do not count.
    Folder("Nested/deeper", {"x.shx"});
    const struct {
        std::string list;
        std::vector<std::string> found;
    } cases[] = {
        {fonts.string() + ";" + support.string() + ";", {fonts.string(), support.string()}},
        {fonts.string() + ";" + empty.string() + ";" + last.string(),
         {fonts.string(), last.string()}},
        {";;" + (root_ / "missing").string() + ";" + (root_ / "Nested").string(), {}},
        {"", {}},
    };
    // In the second case Empty holds only readme.txt and drops out, which leaves Fonts and Last in
    // list order.
    for (const auto& c : cases) {
        std::vector<std::string> list;
        EXPECT_EQ(GetAutoCADSupportFolders(&list, c.list), !c.found.empty()) << c.list;
        EXPECT_EQ(list, c.found) << c.list;
    }
    EXPECT_FALSE(GetAutoCADSupportFolders(nullptr, fonts.string()));
    std::vector<std::string> list{"kept"};
    // The result tells whether the list holds something after the call, not whether the call added
    // to it.
    EXPECT_TRUE(GetAutoCADSupportFolders(&list, "")) << "the list already held an item";
    // Without a second argument the search reads this shared list.
    SupportFolderList() = last.string();
    list.clear();
    EXPECT_TRUE(GetAutoCADSupportFolders(&list));
    EXPECT_EQ(list, std::vector<std::string>{last.string()});
    SupportFolderList().clear();
}

}  // namespace
}  // namespace ravlin
