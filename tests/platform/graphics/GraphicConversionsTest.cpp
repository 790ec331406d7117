/*
 * Checks how graphics become bitmaps, how they are cloned, and how bytes in memory become
 * graphics. RedGraphic plays a picture of any size: it reports a width and a height and fills
 * whatever rectangle it is given, so the size limits can be tried at 40000 by 20000. The decoding
 * test feeds in a BMP built by hand, a PNG that was saved and read back, and junk, with extensions
 * that fit the content, contradict it or are unknown.
 */
#include "platform/graphics/GraphicConversions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace platform {
namespace {

constexpr TColor Red = 0x0000FF;  // blue, green, red from the high byte down

// A graphic of any size that paints itself red; it holds no pixels, so huge sizes cost nothing.
class RedGraphic : public TGraphic {
public:
    RedGraphic(int32_t w, int32_t h) : w_(w), h_(h) {}
    void Draw(Canvas& c, const TRect& r) override {
        ++draws;
        c.SetBrushColor(Red);
        c.FillRect(r);
    }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    // Counts the calls of Draw, so a test can see that a reduced copy takes a single pass.
    int draws = 0;

protected:
    bool GetEmpty() const override { return w_ == 0 || h_ == 0; }
    int32_t GetWidth() const override { return w_; }
    int32_t GetHeight() const override { return h_; }

private:
    int32_t w_, h_;
};

TEST(GraphicConversions, ReducedCopiesOfLargePictures) {
    // Each side is divided by the factor, then the whole is fitted into 4096 with its proportions
    // kept: 40000 x 20000 by 4 is 10000 x 5000 and ends as 4096 x 2048. A side that would fall to
    // nothing, such as 3 / 4 or 2 / 8, stays at one pixel.
    const struct {
        int32_t w, h, factor, rw, rh;
    } cases[] = {{3, 10000, 4, 1, 2500},
                 {40000, 20000, 4, 4096, 2048},
                 {40000, 20000, 8, 4096, 2048},
                 {800, 600, 8, 100, 75},
                 {2, 2, 8, 1, 1}};
    for (const auto& c : cases) {
        RedGraphic g(c.w, c.h);
        std::unique_ptr<TkwBitmap> b = CreateScaledBitmap(g, c.factor);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Width(), c.rw) << c.w << "x" << c.h << " / " << c.factor;
        EXPECT_EQ(b->Height(), c.rh) << c.w << "x" << c.h << " / " << c.factor;
        EXPECT_EQ(g.draws, 1);
    }
    // A side of zero gives no bitmap at all, not one raised to a single pixel.
    RedGraphic empty(0, 10);
    EXPECT_EQ(CreateScaledBitmap(empty, 4), nullptr);
}

TEST(GraphicConversions, WholePictureAsBitmap) {
    RedGraphic large(10000, 5000);
    std::unique_ptr<Bitmap> b = DrawGraphicToBitmap(large);
    EXPECT_EQ(b->Width(), 4096);
    EXPECT_EQ(b->Height(), 2048);
    EXPECT_EQ(b->PixelFormat(), pf24bit);
    EXPECT_EQ(b->Pixel(10, 10), Red);
    RedGraphic thin(1, 9000);
    // Fitting 9000 into 4096 would make the width 0.45.
    b = DrawGraphicToBitmap(thin);
    EXPECT_EQ(b->Width(), 1) << "never narrower than a pixel";
    EXPECT_EQ(b->Height(), 4096);
    std::unique_ptr<TkwBitmap> dib = CreateBitmapFromGraphic(large);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->Width(), 4096);
    std::unique_ptr<TGraphic> clone = CloneGraphic(*dib);
    ASSERT_NE(dynamic_cast<TkwBitmap*>(clone.get()), nullptr) << "a bitmap clones as a bitmap";
    EXPECT_EQ(clone->Width(), 4096);
    EXPECT_EQ(CopyBitmapAs24(Bitmap(3, 2, pf32bit))->PixelFormat(), pf24bit);
}

// A 2 x 1 BMP: a blue and a green pixel.
std::vector<uint8_t> TinyBmp() {
    // The size field is 62 = 14 + 40 + 8. Two pixels of three bytes make 6, and a row is padded to
    // a multiple of four, so it takes 8. Blue comes first in a pixel, so 255, 0, 0 is blue.
    std::vector<uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0,   0, 54, 0, 0,   0,  // file header
                              40,  0,   0,  0, 2, 0, 0, 0, 1,   0, 0,  0, 1,   0, 24, 0,
                              0,   0,   0,  0, 8, 0, 0, 0, 0,   0, 0,  0, 0,   0, 0,  0,
                              0,   0,   0,  0, 0, 0, 0, 0, 255, 0, 0,  0, 255, 0, 0,  0};
    return b;
}

TEST(GraphicConversions, PicturesDecodeFromMemory) {
    const std::vector<uint8_t> bmp = TinyBmp();
    std::unique_ptr<TGraphic> g = LoadGraphicFromMemory(bmp, "bmp");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 2);
    EXPECT_EQ(g->Height(), 1);
    // The content decides when no format is registered for the extension.
    EXPECT_NE(LoadGraphicFromMemory(bmp, ".xyz"), nullptr);
    TMemoryStream s;
    // Writing leaves the position at the end, and it is deliberately not set back.
    s.Write(bmp.data(), int64_t(bmp.size()));
    EXPECT_NE(LoadGraphicFromStream(s, "bmp"), nullptr) << "read from the start";
    // PNG bytes under a .bmp name: the bitmap reader refuses them, the content decides.
    const std::string png = (std::filesystem::temp_directory_path() /
                             ("qel-conversions-" + std::to_string(getpid()) + ".png"))
                                .string();
    ASSERT_TRUE(Bitmap(3, 2, pf24bit).SaveToFile(png));
    const std::vector<uint8_t> pngBytes = ReadFileBytes(png);
    // The bytes are in memory by now, so the file goes before any further check can end the test.
    std::filesystem::remove(png);
    std::unique_ptr<TGraphic> misnamed = LoadGraphicFromMemory(pngBytes, "bmp");
    ASSERT_NE(misnamed, nullptr);
    EXPECT_EQ(misnamed->Width(), 3);
    // 0x42 is the letter B, so the junk opens with BB where a BMP has BM.
    const std::vector<uint8_t> junk(100, 0x42);
    EXPECT_EQ(LoadGraphicFromMemory(junk, "bmp"), nullptr);
    EXPECT_EQ(LoadGraphicFromMemory({}, "bmp"), nullptr);
}

}  // namespace
}  // namespace platform
