/*
 * Moves files into the user's trash and checks where they land, the record written beside them and
 * what a failure leaves behind. The trash and temporary locations come from environment variables,
 * so each test points these into a private folder made in SetUp. ScopedEnv objects undo their
 * changes in reverse order, which lets one test override the same variable twice.
 */
#include "platform/core/Trash.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/core/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    // Empty means the variable was not set, which differs from set to an empty string; the
    // destructor unsets it only in the first case.
    std::optional<std::string> old_;
};

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = platform::MakePrivateTemporaryFolder("qel-trash-test");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(TrashTest, MovesFileAndWritesItsRecord) {
    ScopedEnv data("XDG_DATA_HOME", (root_ / "data").string());
    EXPECT_EQ(platform::UserTrashFolder(), (root_ / "data" / "Trash").string());
    // The cases share one trash and run in order: the second "a b.txt" meets the first and becomes
    // "a b.txt.2", while its record keeps the original path. In the path a space becomes %20, a
    // percent sign %25 and the byte E4 %E4.
    struct Case {
        const char* name;
        const char* encoded;
        const char* trashName;
    } cases[] = {
        {"a b.txt", "a%20b.txt", "a b.txt"},
        {"a b.txt", "a%20b.txt", "a b.txt.2"},
        {"$$set.exe", "%24%24set.exe", "$$set.exe"},
        {"\xE4%.dat", "%E4%25.dat", "\xE4%.dat"},
    };
    for (const Case& c : cases) {
        const fs::path file = root_ / c.name;
        // The file holds its expected trash name, so reading it back also shows that the second "a
        // b.txt" did not replace the first.
        std::ofstream(file) << c.trashName;
        std::string reason;
        ASSERT_TRUE(platform::MoveToUserTrash(file.string(), reason)) << reason;
        EXPECT_FALSE(fs::exists(file));
        const fs::path trash = root_ / "data" / "Trash";
        EXPECT_EQ(Slurp(trash / "files" / c.trashName), c.trashName);
        const std::string info = Slurp(trash / "info" / (std::string(c.trashName) + ".trashinfo"));
        const std::string head =
            "[Trash Info]\nPath=" + root_.string() + "/" + c.encoded + "\nDeletionDate=";
        ASSERT_EQ(info.substr(0, head.size()), head) << c.name;
        // DeletionDate=YYYY-MM-DDThh:mm:ss and the line's end.
        EXPECT_EQ(info.size(), head.size() + 20) << info;
        // The date YYYY-MM-DD takes ten characters, which puts the T at offset 10.
        EXPECT_EQ(info[head.size() + 10], 'T') << info;
    }
}

TEST_F(TrashTest, CrossesFileSystems) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm to cross from";
    ScopedEnv data("XDG_DATA_HOME", (root_ / "data").string());
    // Set after SetUp has made root_, so only the file to be moved lies in /dev/shm. A rename
    // cannot cross file systems, so contents and permissions have to be carried over.
    ScopedEnv tmp("TMPDIR", "/dev/shm");
    const std::string folder = platform::MakePrivateTemporaryFolder("qel-trash-test");
    ASSERT_FALSE(folder.empty());
    const std::string file = folder + "/moved";
    std::ofstream(file) << "contents";
    fs::permissions(file, fs::perms::owner_all);
    std::string reason;
    const bool moved = platform::MoveToUserTrash(file, reason);
    // Cleans up before the assertion, which would leave the test on failure and skip this.
    fs::remove_all(folder);
    ASSERT_TRUE(moved) << reason;
    EXPECT_FALSE(fs::exists(file));
    const fs::path kept = root_ / "data" / "Trash" / "files" / "moved";
    EXPECT_EQ(Slurp(kept), "contents");
    EXPECT_TRUE((fs::status(kept).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(TrashTest, FailureLeavesFileAndNoRecord) {
    ScopedEnv data("XDG_DATA_HOME", (root_ / "data").string());
    std::string reason;
    EXPECT_FALSE(platform::MoveToUserTrash((root_ / "absent").string(), reason));
    EXPECT_FALSE(reason.empty());
    // is_empty throws on a missing path, so this also shows that the folder was made.
    EXPECT_TRUE(fs::is_empty(root_ / "data" / "Trash" / "info"));
    // A trash that cannot be made: the file stays.
    std::ofstream(root_ / "blocker") << "x";
    // A regular file stands where the data folder should be, so no Trash folder can be created
    // below it.
    ScopedEnv blocked("XDG_DATA_HOME", (root_ / "blocker").string());
    std::ofstream(root_ / "kept") << "x";
    EXPECT_FALSE(platform::MoveToUserTrash((root_ / "kept").string(), reason));
    EXPECT_TRUE(fs::exists(root_ / "kept"));
}

TEST_F(TrashTest, DataHomeFallsBackToHome) {
    ScopedEnv home("HOME", root_.string());
    // An empty value and a relative path both count as not set.
    for (const char* value : {"", "relative/path"}) {
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(platform::UserTrashFolder(), root_.string() + "/.local/share/Trash") << value;
    }
}

TEST_F(TrashTest, PrivateTemporaryFoldersAreUniqueAndClosed) {
    ScopedEnv tmp("TMPDIR", root_.string() + "/");
    const std::string a = platform::MakePrivateTemporaryFolder("x");
    const std::string b = platform::MakePrivateTemporaryFolder("x");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), root_);
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms::owner_all);
    // A missing TMPDIR gives an empty string and no fallback to another folder.
    ScopedEnv missing("TMPDIR", (root_ / "absent").string());
    EXPECT_EQ(platform::MakePrivateTemporaryFolder("x"), "");
}

}  // namespace
