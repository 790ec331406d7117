/*
 * Checks how a TPicture is filled from a file in the drawing's folder and from a web address. Each
 * test gets a temporary folder, and the shared download settings are saved before it and put back
 * after it. The file test goes by the returned success, the web test by what the picture holds
 * afterwards. Within a test the steps use one picture in turn, so their order matters.
 */
#include "CAD/render/ImagePictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAD/base/Download.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;

// A 2 x 1 BMP of 24 bits: the file header, the info header and one padded row.
std::string TinyBmp() {
    const unsigned char b[] = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0,   0, 54, 0, 0,   0,         // file
        40,  0,   0,  0, 2, 0, 0, 0, 1,   0, 0,  0, 1,   0, 24, 0,  // info
        0,   0,   0,  0, 8, 0, 0, 0, 0,   0, 0,  0, 0,   0, 0,  0,
        0,   0,   0,  0, 0, 0, 0, 0, 255, 0, 0,  0, 255, 0, 0,  0};  // blue, green, padding
    // The length is given because the bytes contain zeros, and a string made from the pointer
    // alone would end at the first.
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

class ImagePicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.empty());
        saved_ = DownloadSettings();
    }
    void TearDown() override { DownloadSettings() = saved_; }
    // Declared before root_, which is initialised from it. The member also keeps the folder's
    // object alive for the whole test.
    qeltest::TempFolder temp_{"qel-pictures"};
    fs::path root_ = temp_.Path();
    TkwDownloadSettings saved_;
};

TEST_F(ImagePicturesTest, PictureNamedByAForeignPathLoadsFromTheDrawingsFolder) {
    std::ofstream(root_ / "site.bmp", std::ios::binary) << TinyBmp();
    std::ofstream(root_ / "junk.bmp", std::ios::binary) << "not a picture";
    platform::TPicture picture;
    // The folder in the name does not exist here; only its last part, site.bmp, is found under
    // root_.
    ASSERT_TRUE(LoadImageFilePicture(picture, "C:\\Jobs\\Gone\\site.bmp", root_.string(), {}));
    EXPECT_EQ(picture.Width(), 2);
    // The file is found but cannot be read as a picture, and the failure also empties the picture
    // loaded just before.
    EXPECT_FALSE(LoadImageFilePicture(picture, "junk.bmp", root_.string(), {}));
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_FALSE(LoadImageFilePicture(picture, "absent.bmp", root_.string(), {}));
}

TEST_F(ImagePicturesTest, PictureFromTheWebWhenAllowed) {
    qeltest::LoopbackServer server(
        {{"/p/site.bmp", {200, TinyBmp(), true}}, {"/p/junk.bmp", {200, "garbage", true}}});
    platform::TPicture picture;
    LoadPictureFromURL(picture, server.Url("/p/site.bmp"));
    EXPECT_EQ(picture.Graphic(), nullptr) << "downloads are off by default";
    // The setting is shared by the whole process, so TearDown has to put it back.
    DownloadSettings().Enabled = true;
    LoadPictureFromURL(picture, server.Url("/p/site.bmp"));
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 2);
    // The server has no such page. The picture from the step before must still be there, or this
    // check would prove nothing.
    LoadPictureFromURL(picture, server.Url("/p/missing.bmp"));
    EXPECT_NE(picture.Graphic(), nullptr) << "a failed download leaves the picture";
    LoadPictureFromURL(picture, server.Url("/p/junk.bmp"));
    EXPECT_EQ(picture.Graphic(), nullptr) << "bytes that are no picture empty it";
}

}  // namespace
}  // namespace ravlin
