// JPEG 2000 pictures encoded in the test by OpenJPEG's own coder (lossless), read back pixel for
// pixel; damaged and oversized ones refused with a message.
#include "companions/imaging/Jpeg2000.h"

#include <gtest/gtest.h>

#include "tests/companions/imaging/Jpeg2000Fixtures.h"

using namespace imaging;
using qeltest::Encode;
using qeltest::TComponentSpec;

namespace {

// Opaque grey as 0xAARRGGBB: 0x35 gives 0xFF353535. A v above 255 would carry into the next
// channel.
uint32_t Grey(uint32_t v) {
    return 0xFF000000u | v * 0x010101u;
}

}  // namespace

// Each picture is encoded both as JP2 and as a bare code stream, with one expectation for both. A
// code stream has none of the JP2 boxes that describe colour and alpha, so the reader has to
// manage with the components alone.
TEST(Jpeg2000Test, LosslessPicturesReadBackPixelForPixel) {
    // Wraps within the 21 x 11 pictures: at (20, 0), 260 % 256 = 4.
    const auto ramp = [](int32_t x, int32_t y) { return (x * 13 + y * 7) % 256; };
    // Reaches 200 in the last row, y = 10, and so stays within 8 bits.
    const auto rows = [](int32_t, int32_t y) { return y * 20; };
    struct Case {
        const char* Name;
        std::vector<TComponentSpec> Specs;
        OPJ_COLOR_SPACE Space;
        std::function<uint32_t(int32_t x, int32_t y)> Expected;
        bool Alpha;
    };
    // Other depths are expected as 8 bits. The 12-bit case sets the low four bits: 0x35 is stored
    // as 0x35F and must give 0x35, not round up to 0x36. A signed -28 becomes -28 + 128 = 100, and
    // a single set bit becomes 255.
    const std::vector<Case> cases = {
        {"grey 8 bits",
         {{8, false, ramp}},
         OPJ_CLRSPC_GRAY,
         [&](int32_t x, int32_t y) { return Grey(uint32_t(ramp(x, y))); },
         false},
        {"grey 12 bits keeps the high bits",
         {{12, false, [&](int32_t x, int32_t y) { return ramp(x, y) << 4 | 0xF; }}},
         OPJ_CLRSPC_GRAY,
         [&](int32_t x, int32_t y) { return Grey(uint32_t(ramp(x, y))); },
         false},
        {"signed grey is shifted to the middle",
         {{8, true, [&](int32_t x, int32_t y) { return ramp(x, y) - 128; }}},
         OPJ_CLRSPC_GRAY,
         [&](int32_t x, int32_t y) { return Grey(uint32_t(ramp(x, y))); },
         false},
        {"one bit spreads to black and white",
         {{1, false, [](int32_t x, int32_t) { return x % 2; }}},
         OPJ_CLRSPC_GRAY,
         [](int32_t x, int32_t) { return Grey(x % 2 ? 255 : 0); },
         false},
        {"grey with alpha",
         {{8, false, ramp}, {8, false, rows}},
         OPJ_CLRSPC_GRAY,
         [&](int32_t x, int32_t y) {
             // At (3, 2) alpha is 40 and the ramp 39 + 14 = 53, giving 0x28353535. Colour is not
             // multiplied by alpha: the first row has alpha 0 and keeps its greys.
             return uint32_t(y * 20) << 24 | (Grey(uint32_t(ramp(x, y))) & 0xFFFFFF);
         },
         true},
        {"RGB",
         {{8, false, ramp}, {8, false, rows}, {8, false, [](int32_t, int32_t) { return 90; }}},
         OPJ_CLRSPC_SRGB,
         [&](int32_t x, int32_t y) {
             // At (3, 2) this is 0xFF35285A.
             return 0xFF000000u | uint32_t(ramp(x, y)) << 16 | uint32_t(y * 20) << 8 | 90;
         },
         false},
        {"RGBA",
         {{8, false, ramp},
          {8, false, rows},
          {8, false, [](int32_t, int32_t) { return 90; }},
          {8, false, [](int32_t x, int32_t) { return x * 10; }}},
         OPJ_CLRSPC_SRGB,
         [&](int32_t x, int32_t y) {
             // Here alpha follows x, so (3, 2) gives 0x1E35285A.
             return uint32_t(x * 10) << 24 | uint32_t(ramp(x, y)) << 16 | uint32_t(y * 20) << 8 |
                    90;
         },
         true},
    };
    for (const Case& c : cases)
        for (bool jp2 : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (jp2 ? " JP2" : " code stream"));
            // The unequal sides make swapped width and height show up.
            const std::vector<uint8_t> file = Encode(21, 11, c.Specs, c.Space, jp2);
            ASSERT_TRUE(IsJpeg2000(file));
            TJpeg2000Picture picture;
            std::string error;
            ASSERT_TRUE(ReadJpeg2000(file, picture, error)) << error;
            ASSERT_EQ(picture.Width, 21);
            ASSERT_EQ(picture.Height, 11);
            EXPECT_EQ(picture.HasAlpha, c.Alpha);
            for (int32_t y = 0; y < 11; ++y)
                for (int32_t x = 0; x < 21; ++x)
                    ASSERT_EQ(picture.Pixels[size_t(y * 21 + x)], c.Expected(x, y))
                        << x << "," << y;
        }
}

// The damage is done to a bare code stream, where the size fields sit at fixed offsets; JP2 would
// put its boxes before them.
TEST(Jpeg2000Test, DamagedOrOversizedPicturesAreRefusedWithAMessage) {
    const std::vector<uint8_t> good =
        Encode(16, 16, {{8, false, [](int32_t x, int32_t) { return x; }}}, OPJ_CLRSPC_GRAY, false);
    // The code stream's size marker after the start: width, height, offsets and tile size as 32-bit
    // numbers.
    std::vector<uint8_t> huge = good;
    // Confirms that the size marker comes straight after the start marker, as the offsets below
    // require.
    ASSERT_EQ(huge[2], 0xFF);
    ASSERT_EQ(huge[3], 0x51);
    // 8 and 12 hold the picture's width and height, 24 and 28 the tile's. The bytes 00 01 00 00
    // make 65536. The tile grows with the picture, so there is one tile and the pixel count alone
    // is too large.
    for (size_t field : {8, 12, 24, 28}) {
        huge[field] = 0x00;
        huge[field + 1] = 0x01;
        huge[field + 2] = 0x00;
        huge[field + 3] = 0x00;
    }
    // 300 x 300 pixels in tiles of one: more tiles than a code stream can number.
    std::vector<uint8_t> tiny = good;
    for (size_t field : {8, 12, 24, 28}) {
        // 0x012C is 300 and 0x0001 is 1; the upper two bytes are already zero for a 16 x 16
        // picture. 300 * 300 = 90000 tiles, beyond a 16-bit tile number.
        const bool tile = field >= 24;
        tiny[field + 2] = tile ? 0x00 : 0x01;
        tiny[field + 3] = tile ? 0x01 : 0x2C;
    }
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        // Left empty where the wording is not compared; some message is still required.
        const char* Message = "";
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"a PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
        {"only the start marker", {0xFF, 0x4F, 0xFF, 0x51}},
        {"cut after the header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
        {"65536 x 65536 pixels", huge, "JPEG 2000 picture too large"},
        {"90000 tiles", tiny, "JPEG 2000 picture too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJpeg2000Picture picture;
        std::string error;
        EXPECT_FALSE(ReadJpeg2000(c.Bytes, picture, error));
        EXPECT_FALSE(error.empty());
        if (*c.Message) {
            EXPECT_EQ(error, c.Message);
        }
        // A refusal leaves no pixels, even where the header could be read.
        EXPECT_TRUE(picture.Pixels.empty());
    }
}
