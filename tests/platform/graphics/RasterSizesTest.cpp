/*
 * Checks the helpers that find a PNG's transparent colour, size bitmaps, translate bit counts, fit
 * a size to a limit and split an image into tiles, and the screen figures derived from a
 * configured resolution. The PNG tests work at two levels: hand-built chunk lists go straight to
 * the chunk reader, while images encoded by Qt pass through a stream into a TRasterPicture first.
 * Most of the remaining tests are tables of inputs and expected results. The screen test changes
 * settings shared by the process and puts them back at its end.
 */
#include "platform/graphics/RasterSizes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/RasterPictures.h"
#include "platform/graphics/ScreenMetrics.h"

namespace platform {
namespace {

// A PNG's signature and the chunks given; their CRCs are not checked by the chunk reader.
std::vector<uint8_t> PngWithChunks(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& [type, body] : chunks) {
        const auto n = static_cast<uint32_t>(body.size());
        // A chunk's length is big-endian and counts the body alone, without the type and the CRC.
        png.insert(png.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        png.insert(png.end(), type.begin(), type.end());
        png.insert(png.end(), body.begin(), body.end());
        png.insert(png.end(), 4, 0);
    }
    return png;
}

// The 13 bytes of an IHDR body: width 1 and height 1 as big-endian 32-bit numbers, depth and
// colour type, then compression, filter and interlace, all 0.
std::vector<uint8_t> Header(uint8_t depth, uint8_t colourType) {
    return {0, 0, 0, 1, 0, 0, 0, 1, depth, colourType, 0, 0, 0};
}

TEST(RasterSizes, TransparentColourOfPngChunks) {
    const std::vector<uint8_t> palette = {1, 2, 3, 40, 50, 60, 7, 8, 9};
    // Grey and RGB samples in tRNS take two bytes each, whatever the depth. The 16-bit grey 0x8001
    // keeps its high byte, 0x80; the 2-bit grey 2 of at most 3 becomes 2 * 255 / 3 = 170. For a
    // palette, tRNS lists alphas by index, so {255, 0, 0} picks entry 1, the first with alpha 0;
    // an alpha of 128 does not count as transparent.
    const struct {
        const char* name;
        std::vector<uint8_t> png;
        std::optional<TColor> colour;
    } cases[] = {
        {"16-bit grey", PngWithChunks({{"IHDR", Header(16, 0)}, {"tRNS", {0x80, 0x01}}}),
         RGBColor(0x80, 0x80, 0x80)},
        {"2-bit grey scales to 8 bits", PngWithChunks({{"IHDR", Header(2, 0)}, {"tRNS", {0, 2}}}),
         RGBColor(170, 170, 170)},
        {"8-bit RGB", PngWithChunks({{"IHDR", Header(8, 2)}, {"tRNS", {0, 10, 0, 20, 0, 30}}}),
         RGBColor(10, 20, 30)},
        {"first palette entry of alpha 0",
         PngWithChunks({{"IHDR", Header(8, 3)}, {"PLTE", palette}, {"tRNS", {255, 0, 0}}}),
         RGBColor(40, 50, 60)},
        {"palette without a see-through entry",
         PngWithChunks({{"IHDR", Header(8, 3)}, {"PLTE", palette}, {"tRNS", {255, 128}}}),
         std::nullopt},
        {"alpha channel", PngWithChunks({{"IHDR", Header(8, 6)}}), std::nullopt},
        {"chunk after the image data",
         PngWithChunks({{"IHDR", Header(8, 2)}, {"IDAT", {}}, {"tRNS", {0, 1, 0, 2, 0, 3}}}),
         std::nullopt},
        {"short chunk", PngWithChunks({{"IHDR", Header(8, 2)}, {"tRNS", {0, 1}}}), std::nullopt},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadPngTransparentColor(c.png), c.colour);
        // In the PNG cases the three bytes taken off belong to the last chunk's CRC. Its body is
        // still complete, so this shows that a chunk counts as whole only together with its CRC.
        std::vector<uint8_t> cut = c.png;
        cut.resize(cut.size() - 3);  // the last chunk now runs past the end: never read
        EXPECT_EQ(ReadPngTransparentColor(cut), std::nullopt);
    }
}

std::unique_ptr<TRasterPicture> ReadRaster(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An ASSERT cannot be used here, since it returns without a value and this function returns a
    // picture.
    EXPECT_TRUE(image.save(&buffer, format));
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Writing leaves the position behind the last byte; loading has to start from the first.
    stream.SetPosition(0);
    auto picture = std::make_unique<TRasterPicture>();
    picture->LoadFromStream(stream);
    return picture;
}

TEST(RasterSizes, PngTransparentColourOfPictures) {
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(200, 100, 50, 255), qRgba(10, 20, 30, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    // The flag starts as the opposite of the expected answer, here and for the plain image below,
    // so a call that does not write it fails the test.
    bool transparent = false;
    EXPECT_EQ(GetPngTransparentColor(ReadRaster(indexed, "PNG").get(), transparent, clWhite),
              RGBColor(10, 20, 30));
    EXPECT_TRUE(transparent);

    QImage plain(2, 1, QImage::Format_RGB32);
    plain.fill(Qt::red);
    transparent = true;
    EXPECT_EQ(GetPngTransparentColor(ReadRaster(plain, "PNG").get(), transparent, clWhite),
              clWhite);
    EXPECT_FALSE(transparent);

    // Anything but a PNG gives the default and leaves the flag.
    for (bool flag : {false, true}) {
        transparent = flag;
        EXPECT_EQ(GetPngTransparentColor(ReadRaster(plain, "BMP").get(), transparent, clBlack),
                  clBlack);
        EXPECT_EQ(transparent, flag);
        TkwBitmap dib;
        EXPECT_EQ(GetPngTransparentColor(&dib, transparent, clBlack), clBlack);
        EXPECT_EQ(GetPngTransparentColor(nullptr, transparent, clBlack), clBlack);
        EXPECT_EQ(transparent, flag);
    }
}

TEST(RasterSizes, SizingBitmapsAndGraphics) {
    TkwBitmap dib;
    SetGraphicSize(dib, 7, 3);
    EXPECT_EQ(dib.Width(), 7);
    EXPECT_EQ(dib.Height(), 3);
    Bitmap bitmap;
    SetBitmapSize(bitmap, 4, 5);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 5);
    // The size comes from a graphic of another class, and the bitmap's earlier 4 x 5 is replaced.
    SizeBitmapLike(bitmap, dib);
    EXPECT_EQ(bitmap.Width(), 7);
    EXPECT_EQ(bitmap.Height(), 3);
}

TEST(RasterSizes, BitCounts) {
    // The two mappings are not inverse: 15 bits give pf15bit, whose pixels fill 16 bits in a tile.
    // Bit counts without a format of their own give pfCustom, which has 0 tile bits.
    const struct {
        int32_t bits;
        TPixelFormat format;
        int32_t tileBits;
    } rows[] = {{1, pf1bit, 1},    {4, pf4bit, 4},    {8, pf8bit, 8},    {15, pf15bit, 16},
                {16, pf16bit, 16}, {24, pf24bit, 24}, {32, pf32bit, 32}, {2, pfCustom, 0},
                {0, pfCustom, 0},  {48, pfCustom, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(BitCountToPixelFormat(r.bits), r.format) << r.bits;
        EXPECT_EQ(TileBitsPerPixel(r.format), r.tileBits) << r.bits;
    }
    EXPECT_EQ(TileBitsPerPixel(pfDevice), 24);
    TkwBitmap dib;
    dib.SetPixelFormat(pf8bit);
    EXPECT_EQ(GetGraphicPixelFormat(&dib), pf8bit);
    EXPECT_EQ(GetGraphicPixelFormat(nullptr), pfCustom);
}

TEST(RasterSizes, FittingTheLongerSide) {
    // A max of 0 stands for a limit of 100000. Otherwise the longer side becomes max, even when
    // that enlarges, and the other follows in proportion: 50 x 200 at 100 gives 25 x 100. For 16 x
    // 5 at 8 the short side is 2.5 and becomes 2. An empty source gives a square of max.
    const struct {
        int32_t max;
        double srcW, srcH;
        int32_t w, h;
    } cases[] = {{0, 200, 100, 100000, 50000},
                 {100, 50, 200, 25, 100},
                 {10, 0, 0, 10, 10},
                 {4, 3, 3, 4, 4},
                 {10, 5, 1, 10, 2},
                 {8, 16, 5, 8, 2}};
    for (const auto& c : cases) {
        int32_t w = -1, h = -1;
        FitSizeToMax(w, h, c.max, c.srcW, c.srcH);
        EXPECT_EQ(w, c.w) << c.max << " " << c.srcW << "x" << c.srcH;
        EXPECT_EQ(h, c.h) << c.max << " " << c.srcW << "x" << c.srcH;
    }
}

TEST(RasterSizes, TilesCoverTheImage) {
    // Here last is the index of the final tile, not a count. For 10000 pixels in tiles of 1428,
    // seven tiles cover 9996, so an eighth is needed and last is 7. An empty image still gets a
    // tile size of 1 x 1.
    const struct {
        int32_t w, h;
        TPixelFormat format;
        TPoint tile, last;
    } cases[] = {
        {10000, 10000, pf24bit, {1428, 1428}, {7, 7}}, {100, 100, pf24bit, {100, 100}, {0, 0}},
        {3, 10000000, pf24bit, {1, 2500000}, {2, 3}},  {11, 2000000, pf32bit, {2, 500000}, {5, 3}},
        {5000, 5000, pfCustom, {5000, 5000}, {0, 0}},  {0, 0, pf24bit, {1, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        TPoint last, tile;
        GetImageTiling(c.w, c.h, c.format, last, tile);
        EXPECT_EQ(tile, c.tile) << c.w << "x" << c.h;
        EXPECT_EQ(last, c.last) << c.w << "x" << c.h;
        // The tiles reach the far side, and no tile starts beyond it.
        if (c.w > 0) {
            // Tiles may overhang the far side: 11 pixels in tiles of 2 end at 12. The product is
            // taken in 64 bits so that it cannot overflow.
            EXPECT_GE(int64_t(last.X + 1) * tile.X, c.w);
            EXPECT_LT(int64_t(last.X) * tile.X, c.w);
        }
    }
}

TEST(ScreenMetrics, FromTheConfiguredResolution) {
    const TScreenSettings saved = ScreenSettings();
    // Width, height, dots per inch and bits per pixel. The width in millimetres follows from them:
    // 2000 / 100 * 25.4 = 508.
    ScreenSettings() = {2000, 1000, 100, 24};
    EXPECT_EQ(GetScreenSize(), (TPoint{2000, 1000}));
    EXPECT_EQ(GetScreenDeviceCaps(HORZSIZE), 508);
    EXPECT_EQ(GetScreenDeviceCaps(LOGPIXELSY), 100);
    EXPECT_EQ(GetScreenDeviceCaps(BITSPIXEL), 24);
    EXPECT_EQ(GetScreenDeviceCaps(12345), 0);
    EXPECT_DOUBLE_EQ(GetScreenMMPerPixel(), 508.0 / 2000);
    // The checks above are EXPECTs, which carry on after a failure, so the settings are restored
    // in that case too.
    ScreenSettings() = saved;
}

}  // namespace
}  // namespace platform
