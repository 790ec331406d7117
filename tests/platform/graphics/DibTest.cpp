/*
 * Feeds hand-built bitmap headers and pixel bytes to the DIB functions and compares the decoded
 * pixels with literal values, top row first. Info assembles the header, masks and colour table in
 * the order in which they are stored, and can also make headers that contradict their data.
 * Decoding covers the depths, encodings and palette use; other tests send pixels through the
 * encoders and back, or split a packed bitmap into the two parts that DecodeDib takes. Input that
 * cannot be decoded has to end in EReadError.
 */
#include "platform/graphics/base/Dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/core/StreamErrors.h"
#include "platform/graphics/base/EmfRecords.h"

using namespace platform;

namespace {

// A BITMAPINFO. Table entries are as stored (0x00RRGGBB: blue, green, red, 0); masks go after a
// 40-byte header and inside a larger one.
std::vector<uint8_t> Info(int32_t width, int32_t height, uint16_t bits,
                          uint32_t compression = BI_RGB, const std::vector<uint32_t>& table = {},
                          const std::vector<uint32_t>& masks = {}, uint32_t headerSize = 40,
                          uint32_t used = 0) {
    // The buffer never falls below 40 bytes, even for a smaller headerSize, because the fixed
    // fields are written up to offset 35. A case with size 20 therefore has a wrong size field but
    // no missing bytes.
    std::vector<uint8_t> out(std::max<uint32_t>(headerSize, 40), 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    put32(0, headerSize);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    out[12] = 1;
    out[14] = uint8_t(bits);
    out[15] = uint8_t(bits >> 8);
    put32(16, compression);
    put32(32, used);
    for (size_t i = 0; i < masks.size(); ++i) {
        // A header of 52 bytes or more has room for the masks at offset 40. After a shorter one
        // they are appended, before the colour table, since the decoder looks for the table behind
        // them.
        if (headerSize >= 52) {
            put32(40 + 4 * i, masks[i]);
        } else {
            out.resize(out.size() + 4);
            put32(out.size() - 4, masks[i]);
        }
    }
    for (uint32_t e : table) {
        out.resize(out.size() + 4);
        put32(out.size() - 4, e);
    }
    return out;
}

// Pictures without alpha are expected to decode with an alpha of 255.
uint32_t Opaque(uint32_t rgb) {
    return 0xFF000000 | rgb;
}

// Entry 0 is black and entry 1 is 0x0A141E, so the first entries are easy to tell apart.
std::vector<uint32_t> Ramp(int n) {
    std::vector<uint32_t> t;
    for (int i = 0; i < n; ++i) t.push_back(uint32_t((i * 10) << 16 | (i * 20) << 8 | (i * 30)));
    return t;
}

}  // namespace

TEST(Dib, EveryDepthAndEncodingDecodesToItsPixels) {
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    std::vector<uint32_t> ramp = Ramp(8);
    std::vector<uint32_t> sixteen = Ramp(16);
    struct Case {
        const char* what;
        std::vector<uint8_t> info;
        // Rows are padded to 4 bytes and stored bottom first unless the height is negative. In the
        // 1-bit case 0xA0 starts with bits 1 0 1, the bottom row, and 0x60 with 0 1 1, the top
        // row, so the expected pixels begin with the second.
        std::vector<uint8_t> bits;
        int32_t width, height;
        // In the RLE8 case the bottom row gets two pixels of colour 5. The middle row is an
        // absolute run, 0, 3 and then 1, 2, 3 with a padding byte. In the top row 0, 2, 2, 0 moves
        // two pixels right, and 1, 4 sets one pixel of colour 4. Pixels that are skipped show
        // colour 0.
        std::vector<uint32_t> expected;  // top row first, 0xAARRGGBB
        // True just where the header has an alpha mask; a spare fourth byte alone leaves the
        // picture opaque.
        bool alpha = false;
    } cases[] = {
        {"1 bit, bottom-up",
         Info(3, 2, 1, BI_RGB, {0, white}),
         {0xA0, 0, 0, 0, 0x60, 0, 0, 0},
         3,
         2,
         {Opaque(0), Opaque(white), Opaque(white), Opaque(white), Opaque(0), Opaque(white)}},
        {"4 bits",
         Info(3, 1, 4, BI_RGB, sixteen),
         {0x1F, 0x70, 0, 0},
         3,
         1,
         {Opaque(sixteen[1]), Opaque(sixteen[15]), Opaque(sixteen[7])}},
        {"8 bits with a short table; indexes past it are black",
         Info(4, 1, 8, BI_RGB, {red, green, blue}, {}, 40, 3),
         {2, 1, 0, 7},
         4,
         1,
         {Opaque(blue), Opaque(green), Opaque(red), Opaque(0)}},
        {"16 bits, 5-5-5",
         Info(2, 1, 16),
         {0x00, 0x7C, 0xFF, 0x03},
         2,
         1,
         {Opaque(red), Opaque(0x00FFFF)}},
        {"16 bits, 5-6-5 by bit fields",
         Info(3, 1, 16, BI_BITFIELDS, {}, {0xF800, 0x07E0, 0x001F}),
         {0x00, 0xF8, 0xE0, 0x07, 0x41, 0x08, 0, 0},
         3,
         1,
         {Opaque(red), Opaque(green), Opaque(0x080808)}},
        {"24 bits, bottom-up",
         Info(2, 2, 24),
         {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0},
         2,
         2,
         {Opaque(red), Opaque(green), Opaque(blue), Opaque(white)}},
        {"24 bits, top-down",
         Info(2, -2, 24),
         {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0},
         2,
         2,
         {Opaque(red), Opaque(green), Opaque(blue), Opaque(white)}},
        {"32 bits: the spare byte is no alpha",
         Info(2, 1, 32),
         {0x33, 0x22, 0x11, 0x7F, 0, 0, 0, 0},
         2,
         1,
         {Opaque(0x112233), Opaque(0)}},
        {"32 bits with an alpha mask in a V5 header",
         Info(1, 1, 32, BI_BITFIELDS, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 124),
         {0x33, 0x22, 0x11, 0x80},
         1,
         1,
         {0x80112233},
         true},
        {"32 bits with bit fields in a V4 header",
         Info(1, 1, 32, BI_BITFIELDS, {}, {0xFF, 0xFF00, 0xFF0000}, 108),
         {0x33, 0x22, 0x11, 0x80},
         1,
         1,
         {Opaque(0x332211)}},
        {"RLE8: runs, absolute runs, line ends, deltas and the end",
         Info(4, 3, 8, BI_RLE8, ramp, {}, 40, 8),
         {2, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 1, 4, 0, 1},
         4,
         3,
         {Opaque(ramp[0]), Opaque(ramp[0]), Opaque(ramp[4]), Opaque(ramp[0]), Opaque(ramp[1]),
          Opaque(ramp[2]), Opaque(ramp[3]), Opaque(ramp[0]), Opaque(ramp[5]), Opaque(ramp[5]),
          Opaque(ramp[0]), Opaque(ramp[0])}},
        {"RLE4: runs of two alternating colours and an absolute run",
         Info(5, 2, 4, BI_RLE4, ramp, {}, 40, 8),
         {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
         5,
         2,
         {Opaque(ramp[3]), Opaque(ramp[4]), Opaque(ramp[5]), Opaque(ramp[0]), Opaque(ramp[0]),
          Opaque(ramp[1]), Opaque(ramp[2]), Opaque(ramp[1]), Opaque(ramp[2]), Opaque(ramp[1])}},
        {"a core header with three-byte colours",
         {12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0, 0, 0, 255, 255, 0, 0},
         {0x40, 0, 0, 0},
         2,
         1,
         {Opaque(red), Opaque(blue)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibImage img = DecodeDib(c.info, c.bits);
        ASSERT_EQ(img.Width, c.width);
        ASSERT_EQ(img.Height, c.height);
        EXPECT_EQ(img.HasAlpha, c.alpha);
        EXPECT_EQ(img.Pixels, c.expected);
    }
}

TEST(Dib, PaletteIndexesResolveThroughTheGivenPalette) {
    std::vector<uint8_t> info = Info(2, 1, 8, BI_RGB, {}, {}, 40, 2);
    info.insert(info.end(), {1, 0, 0, 0});                 // two 16-bit indexes: 1, then 0
    std::vector<uint32_t> palette = {0x0000FF, 0x00FF00};  // COLORREF: red, green
    // Indexes are resolved twice: pixel 0 takes table entry 0, which holds 1, which is green in
    // the palette. A COLORREF has red in its low byte, so 0x0000FF comes out as 0xFF0000.
    DibImage img = DecodeDib(info, std::vector<uint8_t>{0, 1, 0, 0}, DIB_PAL_COLORS, palette);
    EXPECT_EQ(img.Pixels, (std::vector<uint32_t>{Opaque(0x00FF00), Opaque(0xFF0000)}));
}

TEST(Dib, BlendingRecordsKeepPremultipliedAlphaInTheSpareByte) {
    std::vector<uint8_t> info = Info(1, 1, 32);
    DibImage img =
        DecodeDib(info, std::vector<uint8_t>{0x40, 0x20, 0x10, 0x80}, DIB_RGB_COLORS, {}, true);
    EXPECT_TRUE(img.HasAlpha);
    // The stored colours are already multiplied by alpha, and decoding divides it out: blue 0x40 x
    // 255 / 128 is 127.5, rounded to 0x80. Encoding multiplies again and must give back the same
    // four bytes.
    EXPECT_EQ(img.Pixels[0], 0x80204080u);
    // Written premultiplied and read back.
    std::vector<uint8_t> bits = EncodeDibBits(img, 32, true);
    EXPECT_EQ(bits, (std::vector<uint8_t>{0x40, 0x20, 0x10, 0x80}));
    EXPECT_EQ(DecodeDib(EncodeDibInfo(1, 1, 32), bits, DIB_RGB_COLORS, {}, true).Pixels,
              img.Pixels);
}

TEST(Dib, BitmapsThatCannotBeWhatTheyClaimAreRefused) {
    std::vector<uint8_t> some(64, 0);
    // Serves both sides of the limit: two rows of 2 pixels, padded to 4 bytes, need 8 bytes, so 4
    // are refused and 8 accepted.
    std::vector<uint8_t> full8 = Info(2, 2, 8, BI_RGB, std::vector<uint32_t>(256));
    struct {
        const char* what;
        std::vector<uint8_t> info;
        std::vector<uint8_t> bits;
    } cases[] = {
        {"2 bits a pixel", Info(2, 2, 2, BI_RGB, {0, 0, 0, 0}), some},
        {"48 bits a pixel", Info(2, 2, 48), some},
        {"no bits a pixel", Info(2, 2, 0), some},
        {"a table of more colours than the header holds",
         Info(2, 2, 8, BI_RGB, std::vector<uint32_t>(255), {}, 40, 300), some},
        {"an 8-bit picture without its table", Info(2, 2, 8), some},
        {"bits shorter than the rows", Info(100, 100, 24), some},
        {"bits one row short", full8, std::vector<uint8_t>(4)},
        {"a width of zero", Info(0, 2, 24), some},
        {"a negative width", Info(-4, 2, 24), some},
        {"a height beyond negation", Info(2, INT32_MIN, 24), some},
        {"a header size that no header has", Info(2, 2, 24, BI_RGB, {}, {}, 20), some},
        {"a header larger than its data",
         [] {
             std::vector<uint8_t> v = Info(2, 2, 24);
             // Claims a 124-byte header while just 40 bytes are there.
             v[0] = 124;
             return v;
         }(),
         some},
        {"colour masks with gaps", Info(2, 1, 16, BI_BITFIELDS, {}, {0xF0F0, 0x0F00, 0x000F}),
         some},
        {"colour masks cut short",
         [] {
             std::vector<uint8_t> v = Info(2, 1, 16, BI_BITFIELDS);
             // Leaves room for one of the three masks after the 40-byte header.
             v.resize(44);
             return v;
         }(),
         some},
        {"run-length with the wrong depth", Info(2, 2, 4, BI_RLE8, Ramp(16)), some},
        {"run-length far larger than its data", Info(60000, 60000, 8, BI_RLE8, Ramp(256)), {0, 1}},
        {"more pixels than a bitmap may have", Info(20000, 20000, 1, BI_RGB, {0, 0}), some},
        {"an unknown compression", Info(2, 2, 24, 9), some},
        {"a cut header", std::vector<uint8_t>(8, 0), some},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(DecodeDib(c.info, c.bits), EReadError);
    }
    EXPECT_NO_THROW(DecodeDib(full8, std::vector<uint8_t>(8)));
}

TEST(Dib, PackedBitmapsSplitAfterTheirTable) {
    std::vector<uint8_t> packed = Info(2, 1, 8, BI_RGB, {1, 2}, {}, 40, 2);
    packed.insert(packed.end(), {0, 1, 0, 0});
    DibParts parts = SplitPackedDib(packed);
    EXPECT_EQ(parts.Info.size(), 48u);
    EXPECT_EQ(parts.Bits.size(), 4u);
    // Header and two colours take 48 bytes, so a cut at 46 falls inside the second colour.
    packed.resize(46);
    EXPECT_THROW(SplitPackedDib(packed), EReadError);
}

TEST(Dib, CoreBitmapFilesReadBackWithTheirPixels) {
    // Odd widths pad each row; the file is bottom-up like every bitmap file.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{5, 4}}) {
        DibImage image{w, h, false, {}};
        // The largest picture has 20 pixels, and 19 x 0x0A1B2C is 0xC00444, so the product never
        // reaches the alpha byte.
        for (int32_t i = 0; i < w * h; ++i)
            image.Pixels.push_back(0xFF000000u | uint32_t(i * 0x0A1B2C));
        const std::vector<uint8_t> file = EncodeCoreBitmapFile(image);
        ASSERT_EQ(file[0], 'B');
        uint32_t size = 0, offset = 0;
        std::memcpy(&size, file.data() + 2, 4);
        std::memcpy(&offset, file.data() + 10, 4);
        EXPECT_EQ(size, file.size());
        const DibParts parts = SplitPackedDib(std::span(file).subspan(14));
        EXPECT_EQ(ReadDibHeader(parts.Info).HeaderSize, 12u);
        EXPECT_EQ(offset, 14 + parts.Info.size());
        const DibImage back = DecodeDib(parts.Info, parts.Bits);
        EXPECT_EQ(back.Pixels, image.Pixels) << w << " x " << h;
    }
    // A core header stores each side in 16 bits, where 0x10000 would become 0.
    EXPECT_THROW(EncodeCoreBitmapFile(DibImage{0x10000, 1, false, {}}), EReadError);
}
