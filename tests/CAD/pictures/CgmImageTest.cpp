// The image of CGM files: its picture format, the load as a picture (marked as the thread's
// loading image, stoppable, never raising) and the drawing of what it read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Polylines.h"
#include "CAD/pictures/CgmImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/import/cgm/CgmFiles.h"

using namespace ravlin;

namespace {

int32_t EntitiesDrawn(TkwCGMImage& image) {
    auto* layout = dynamic_cast<TkwDXFLayout*>(image.GetLayout(0));
    TkwDXFEntity* block = layout ? layout->PaperSpaceBlock() : nullptr;
    return block ? block->Count() : 0;
}

cgmtest::Bytes Lines(int count) {
    cgmtest::Writer w;
    w.BeginMetafile("lines");
    for (int i = 0; i < count; ++i) w.Line({{0, i * 100}, {1000, i * 100}});
    w.EndMetafile();
    return w.bytes;
}

TEST(CgmImageFormat, CgmFilesMakeCgmImages) {
    RegisterCgmImageFormat();
    const auto format = platform::TPicture::FindFormat("cgm");
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->Description, "CGM image");
    auto graphic = platform::TPicture::CreateGraphic("plan.CGM");
    EXPECT_NE(dynamic_cast<TkwCGMImage*>(graphic.get()), nullptr);
    EXPECT_EQ(FileExtensionClass("dir/plan.cgm"), &TkwCGMImage::ImageClass());
    EXPECT_NE(TkwCGMImage::ClipboardFormat(), 0);
    UnregisterCgmImageFormat();
    EXPECT_FALSE(platform::TPicture::FindFormat("cgm").has_value());
    EXPECT_EQ(FileExtensionClass("plan.cgm"), nullptr);
}

TEST(CgmImage, LoadsAndDraws) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    const cgmtest::Bytes bytes = Lines(3);
    platform::TMemoryViewStream stream(bytes);
    image.LoadFromStream(stream);
    EXPECT_FALSE(image.Error());
    EXPECT_EQ(EntitiesDrawn(image), 3);
    EXPECT_FALSE(image.IsLoading());
    EXPECT_NEAR(image.PureExtents().Right - image.PureExtents().Left, 1000, 1e-6);
    platform::Bitmap picture(64, 64);
    StretchGraphicToBitmap(image, picture);
    int32_t dark = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) dark += (picture.Pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(dark, 64) << "the lines are drawn";
}

// Dark pixels of the image drawn into a small bitmap.
int32_t DarkPixels(TkwCGMImage& image) {
    platform::Bitmap picture(64, 64);
    StretchGraphicToBitmap(image, picture);
    int32_t dark = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) dark += (picture.Pixel(x, y) & 0xFFFFFF) == 0;
    return dark;
}

TEST(CgmImage, APictureBodyDrawsItsContentAtItsScale) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    // A cross over the whole extent, the lines a hundredth of it wide: thin, but seen.
    const std::string text =
        "BEGMF 'p'; BEGPIC 'p'; VDCEXT (0,0) (1000,1000); LINEWIDTH 10; BEGPICBODY; "
        "LINE (0,0) (1000,1000); LINE (0,1000) (1000,0); ENDPIC; ENDMF;";
    platform::TMemoryViewStream stream(
        {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    image.LoadFromStream(stream);
    EXPECT_FALSE(image.Error());
    const int32_t dark = DarkPixels(image);
    EXPECT_GT(dark, 64);
    EXPECT_LT(dark, 64 * 64 / 4);
}

TEST(CgmImage, ATileArrayIsDrawnWithItsCells) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    // Two tiles of 8 x 8 cells, white background and black foreground, in blocks of 4 x 4
    // cells: a check pattern, then black over white.
    cgmtest::Writer w;
    w.BeginMetafile("tiles");
    w.Element(5, 34, cgmtest::Params{}.U8(0).Raw({255, 255, 255, 0, 0, 0}));
    cgmtest::Params array;
    array.Point(0, 8).I16(0).I16(1).I16(2).I16(1).I16(8).I16(8).Raw({0, 0, 0, 0, 0, 0, 0, 0});
    w.Element(0, 19, array.I16(0).I16(0).I16(16).I16(8));
    for (int tile = 0; tile < 2; ++tile) {
        cgmtest::Params cells;
        cells.I16(5).I16(0).U8(0).U8(1).U8(0);
        for (int y = 0; y < 8; ++y)
            cells.U8(tile == 0 ? (y < 4 ? 0xF0 : 0x0F) : (y < 4 ? 0xFF : 0));
        w.Element(4, 28, cells);
    }
    w.Element(0, 20).EndMetafile();
    platform::TMemoryViewStream stream(w.bytes);
    image.LoadFromStream(stream);
    EXPECT_FALSE(image.Error());
    platform::Bitmap picture(64, 32);
    StretchGraphicToBitmap(image, picture);
    if (const char* out = std::getenv("QEL_RENDER_OUT"))
        picture.SaveToFile(std::string(out) + "/cgm-tile-array.png");
    // The middle of each block of cells.
    for (int32_t by = 0; by < 2; ++by)
        for (int32_t bx = 0; bx < 4; ++bx) {
            const bool black = bx < 2 ? (bx + by) % 2 == 0 : by == 0;
            const uint32_t pixel = picture.Pixel(bx * 16 + 8, by * 16 + 8) & 0xFFFFFF;
            EXPECT_EQ(pixel, black ? 0u : 0xFFFFFFu) << bx << ", " << by;
        }
}

TEST(CgmImage, TheLoadIsTheThreadsLoadingImageAndStops) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    int32_t made = 0;
    image.Converter()->OnCreate = [&](TkwObject* object) {
        EXPECT_TRUE(image.IsLoading());
        EXPECT_EQ(TkwCADImage::LoadingImage(), &image);
        if (dynamic_cast<TkwDXFLWPolyline*>(object) && ++made == 2) image.StopLoading();
    };
    const cgmtest::Bytes bytes = Lines(6);
    platform::TMemoryViewStream stream(bytes);
    image.LoadFromStream(stream);
    EXPECT_EQ(EntitiesDrawn(image), 2);
    EXPECT_FALSE(image.Error());
    EXPECT_EQ(TkwCADImage::LoadingImage(), nullptr);
}

TEST(CgmImage, DataThatIsNoMetafileGivesAnEmptyDrawingAndTheErrorFlag) {
    TkwCGMImage image;
    const cgmtest::Bytes bytes = {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 0xE2, 0xE3};
    platform::TMemoryViewStream stream(bytes);
    EXPECT_NO_THROW(image.LoadFromStream(stream));
    EXPECT_TRUE(image.Error());
    EXPECT_EQ(EntitiesDrawn(image), 0);
}

}  // namespace
