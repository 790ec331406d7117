/*
 * Tests the search for image files named in drawings, and the recognition of web addresses. The
 * fixture builds a drawing folder, a search folder and an unrelated one; tests place files there,
 * sometimes make the unrelated one current, and compare the path FindImageFile returns, which is
 * empty when nothing fits.
 */
#include "CAD/model/ImageFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;

TEST(ImageFiles, WebAddresses) {
    const struct {
        const char* text;
        bool web;
    } cases[] = {{"http://host/a.png", true},
                 {"HTTPS://host/a.png", true},
                 {"WWW.host.com/a.png", true},
                 {"ftp://host/a.png", false},
                 {"C:\\pics\\a.png", false},
                 {"www", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
}

class ImageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty root the folders would be relative and end up in the current directory.
        ASSERT_FALSE(root_.empty());
        drawing_ = root_ / "drawing";
        search_ = root_ / "search";
        elsewhere_ = root_ / "elsewhere";
        for (const fs::path& f : {drawing_, search_, elsewhere_}) fs::create_directories(f);
        saved_ = fs::current_path();
    }
    void TearDown() override { fs::current_path(saved_); }
    static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

    qeltest::TempFolder temp_{"qel-images"};
    // root_ is initialised from temp_, so temp_ must stay declared first.
    fs::path root_ = temp_.Path(), drawing_, search_, elsewhere_, saved_;
};

TEST_F(ImageFilesTest, WindowsPathFallsBackToTheDrawingsFolder) {
    Touch(drawing_ / "plan.png");
    Touch(elsewhere_ / "plan.png");
    fs::current_path(elsewhere_);
    // The backslash path has to be cut down to plan.png, and the file of that name in the current
    // folder must not win.
    const std::string found =
        FindImageFile("C:\\Projects\\Missing\\plan.png", drawing_.string(), {});
    EXPECT_EQ(found, (drawing_ / "plan.png").string());
}

TEST_F(ImageFilesTest, NeverTheCurrentFolder) {
    Touch(elsewhere_ / "only-here.png");
    fs::current_path(elsewhere_);
    EXPECT_EQ(FindImageFile("only-here.png", drawing_.string(), {}), "");
    // Joining a name to an empty folder would give a relative path, which the system resolves
    // against the current folder, where the file does exist.
    EXPECT_EQ(FindImageFile("only-here.png", "", {}), "") << "no folder to start from";
    EXPECT_EQ(FindImageFile("C:\\x\\only-here.png", "", {}), "");
}

TEST_F(ImageFilesTest, RelativeNamesAndSearchFolders) {
    fs::create_directories(drawing_ / "pics");
    Touch(drawing_ / "pics" / "Logo.PNG");
    Touch(search_ / "stamp.bmp");
    // The first folder does not exist and must be passed over without ending the search.
    const std::vector<std::string> folders{(root_ / "nosuch").string(), search_.string()};
    EXPECT_EQ(FindImageFile("pics\\logo.png", drawing_.string(), folders),
              (drawing_ / "pics" / "Logo.PNG").string())
        << "relative to the drawing, letter case matched loosely";
    EXPECT_EQ(FindImageFile("D:\\old\\stamp.bmp", drawing_.string(), folders),
              (search_ / "stamp.bmp").string());
    EXPECT_EQ(FindImageFile((search_ / "stamp.bmp").string(), "", {}),
              (search_ / "stamp.bmp").string())
        << "a full path as written";
    EXPECT_EQ(FindImageFile("", drawing_.string(), folders), "");
}

TEST_F(ImageFilesTest, OnlyRegularFiles) {
    // Opening a pipe for reading can block until a writer appears, so a matching name is not
    // enough. The assertion makes sure the pipe exists, or the empty result would prove nothing.
    ASSERT_EQ(mkfifo((drawing_ / "pipe.png").c_str(), 0600), 0);
    fs::create_directories(drawing_ / "folder.png");
    EXPECT_EQ(FindImageFile("pipe.png", drawing_.string(), {}), "");
    EXPECT_EQ(FindImageFile("folder.png", drawing_.string(), {}), "");
}

}  // namespace
}  // namespace ravlin
