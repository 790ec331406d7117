/*
 * Saves small bitmaps in several raster formats, loads them back through TPicture and compares
 * size and colour; a second test checks that a failed load keeps the graphic already held. The
 * fixture registers the formats first, because loading picks a reader by extension, and gives the
 * running test its own folder, removed when the test ends.
 */
#include "platform/graphics/RasterPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class RasterPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRasterPictureFormats();
        // One folder per test: the tests run side by side in separate processes.
        dir = fs::temp_directory_path() /
              ("qel-raster-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(RasterPicturesTest, EveryWritableFormatReadsBackByItsExtension) {
    Bitmap source(5, 3);
    source.Fill(RGBColor(0, 0, 255));
    source.SetPixel(0, 0, RGBColor(255, 0, 0));
    // The upper-case extension in b.BMP checks that the case of an extension does not matter, for
    // saving as well as for loading.
    for (const char* name : {"a.png", "b.BMP", "c.jpg", "d.jpeg", "e.tif", "f.tiff", "g.ico"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        ASSERT_TRUE(source.SaveToFile(file.string()));
        TPicture picture;
        picture.LoadFromFile(file.string());
        ASSERT_NE(picture.Graphic(), nullptr);
        EXPECT_NE(dynamic_cast<TkwBitmap*>(picture.Graphic()), nullptr);
        EXPECT_EQ(picture.Width(), 5);
        EXPECT_EQ(picture.Height(), 3);
        Bitmap shown(5, 3);
        picture.Graphic()->Draw(shown.GetCanvas(), {0, 0, 5, 3});
        // JPEG may blur the colours a little; blue stays blue.
        EXPECT_GT(GetBValue(shown.Pixel(3, 2)), 200);
        EXPECT_LT(GetRValue(shown.Pixel(3, 2)), 60);
    }
}

TEST_F(RasterPicturesTest, DamagedFileRaisesAndLeavesThePicture) {
    const fs::path good = dir / "good.png", bad = dir / "bad.png";
    ASSERT_TRUE(Bitmap(2, 2).SaveToFile(good.string()));
    // Begins like a PNG signature but breaks off after four bytes, so the extension and the first
    // bytes fit while decoding must fail.
    std::ofstream(bad, std::ios::binary) << "\x89PNG not really";
    TPicture picture;
    picture.LoadFromFile(good.string());
    // The address is compared later: a load that replaced the graphic before failing would show,
    // even with an equal picture.
    const TGraphic* before = picture.Graphic();
    EXPECT_THROW(picture.LoadFromFile(bad.string()), EInvalidGraphic);
    EXPECT_EQ(picture.Graphic(), before);
    std::ofstream(dir / "empty.gif", std::ios::binary).flush();
    EXPECT_THROW(picture.LoadFromFile((dir / "empty.gif").string()), EInvalidGraphic);
}

}  // namespace
