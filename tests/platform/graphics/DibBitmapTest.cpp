/*
 * Exercises TkwBitmap through its public methods: size limits, bottom-up rows, shared pixel data,
 * rotation, bitmap streams and drawing. Tests that build a picture set the pixel format before the
 * size, write raw bytes through ScanLine, then read the result back through ScanLine or through a
 * Bitmap filled by AssignTo or Draw. Pictures made with FillNumbered carry their old coordinates
 * in each pixel, so a wrong value read by At also tells which pixel was moved there.
 */
#include "platform/graphics/DibBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Exception.h"
#include "platform/graphics/Canvas.h"

using namespace platform;

namespace {

// A 24-bit bitmap whose pixel (x, y) holds the colour x + 16 y in its blue byte.
void FillNumbered(TkwBitmap& b) {
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x) {
            row[3 * x] = uint8_t(x + 16 * y);
            row[3 * x + 1] = row[3 * x + 2] = 0;
        }
    }
}

// Reads the blue byte, so it suits 24-bit bitmaps alone. ScanLine gives null for a row outside the
// picture, so y must stay below the height.
int At(TkwBitmap& b, int x, int y) {
    return b.ScanLine(y)[3 * x];
}

}  // namespace

TEST(DibBitmap, SizesAreThirtyTwoBitWithAnExplicitMaximum) {
    TkwBitmap b;
    EXPECT_TRUE(b.Empty());
    b.SetPixelFormat(pf1bit);
    b.SetSize(TkwBitmap::MaxSide, 1);  // beyond the range a 16-bit size could hold whole
    EXPECT_EQ(b.Width(), 65535);
    EXPECT_EQ(b.RowSize(), 8192);
    // 65536 used to wrap to an empty bitmap; now it is refused and the bitmap keeps its size.
    EXPECT_THROW(b.SetSize(65536, 1), Exception);
    // Cut to 16 bits, 70000 would become 4464, a plausible width, so this catches a wrap that does
    // not end in zero.
    EXPECT_THROW(b.SetSize(70000, 2), Exception);
    EXPECT_EQ(b.Width(), 65535);
    b.SetPixelFormat(pf32bit);
    // Both sides are below the maximum here, so the byte total has to be what refuses: 40000 x
    // 40000 x 4 is 6.4 billion, more than 32 bits can count.
    EXPECT_THROW(b.SetSize(40000, 40000), Exception);  // too many bytes
}

TEST(DibBitmap, RowsAreStoredBottomUp) {
    TkwBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 2);
    // Three pixels take 9 bytes, padded to 12. The top row is stored last and so starts 12 bytes
    // into the data.
    EXPECT_EQ(b.RowSize(), 12);
    EXPECT_EQ(b.ScanLine(0), b.RowData() + 12);
    EXPECT_EQ(b.ScanLine(1), b.RowData());
    EXPECT_EQ(b.ScanLine(2), nullptr);
    EXPECT_EQ(b.ScanLine(-1), nullptr);
    b.SetROP(0x88);
    EXPECT_EQ(b.ROPCode(), SRCAND);
    b.SetROP(0xCC);
    EXPECT_EQ(b.ROPCode(), SRCCOPY);
    EXPECT_EQ(b.ROP(), 0xCC);
}

TEST(DibBitmap, AssignSharesUntilOneChanges) {
    TkwBitmap a;
    a.SetPixelFormat(pf24bit);
    a.SetSize(2, 2);
    FillNumbered(a);
    TkwBitmap b;
    b.Assign(&a);
    EXPECT_TRUE(a.Shared());
    EXPECT_EQ(b.ImageData(), a.ImageData());
    // Rotating must first give b data of its own, or the turn would show in a as well. Afterwards
    // b starts with the old pixel (1, 1), 1 + 16 = 17, while a still starts with 0.
    b.Rotate(180);
    EXPECT_FALSE(a.Shared());
    EXPECT_EQ(At(a, 0, 0), 0);
    EXPECT_EQ(At(b, 0, 0), 17);
}

TEST(DibBitmap, RotateTurnsByQuarters) {
    // Old (0, 0) moves to the top right in a clockwise turn: for new (1, 0) the first function
    // gives 0 + 16 * (1 - 1) = 0. The angles -90 and 450 must act like 270 and 90.
    struct Case {
        int angle;
        int w, h;
        // Which old (x, y) each new pixel shows, given as a function.
        int (*old)(int x, int y);
    };
    // Old picture: 3 wide, 2 high.
    const Case cases[] = {
        {90, 2, 3, [](int x, int y) { return y + 16 * (1 - x); }},   // clockwise
        {270, 2, 3, [](int x, int y) { return (2 - y) + 16 * x; }},  // counter-clockwise
        {-90, 2, 3, [](int x, int y) { return (2 - y) + 16 * x; }},
        {180, 3, 2, [](int x, int y) { return (2 - x) + 16 * (1 - y); }},
        {450, 2, 3, [](int x, int y) { return y + 16 * (1 - x); }},
    };
    for (const Case& c : cases) {
        TkwBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(3, 2);
        FillNumbered(b);
        int rows = 0;
        // The event is expected once for each row of the turned picture, so 3 times after a
        // quarter turn and twice after a half turn.
        b.OnRotate = [&](TkwBitmap*) { ++rows; };
        b.Rotate(c.angle);
        ASSERT_EQ(b.Width(), c.w) << c.angle;
        ASSERT_EQ(b.Height(), c.h) << c.angle;
        EXPECT_EQ(rows, c.h) << c.angle;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(At(b, x, y), c.old(x, y)) << c.angle << " at " << x << "," << y;
    }
    TkwBitmap none;
    none.Rotate(90);
    EXPECT_TRUE(none.Empty());
}

TEST(DibBitmap, RotateOneBitPictures) {
    TkwBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(10, 3);
    std::memset(b.RowData(), 0, size_t(b.RowSize() * 3));
    b.ScanLine(0)[0] = 0x80;  // top-left pixel set
    b.Rotate(90);
    // The highest bit is the leftmost pixel, so x = 2 in the new three-pixel row is bit 0x20.
    ASSERT_EQ(b.Width(), 3);
    EXPECT_EQ(b.ScanLine(0)[0], 0x20);  // top-right after a clockwise turn
    b.Rotate(180);
    EXPECT_EQ(b.ScanLine(9)[0], 0x80);  // bottom-left
}

TEST(DibBitmap, SaveAndLoadKeepFormatPaletteAndPixels) {
    TkwBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(3, 2);
    uint8_t colors[1024] = {};
    colors[4 * 1 + 2] = 255;  // entry 1: red
    colors[4 * 2 + 0] = 255;  // entry 2: blue
    b.SetColors(colors);
    b.ScanLine(0)[0] = 1;
    b.ScanLine(1)[2] = 2;
    TMemoryStream s;
    b.SaveToStream(s);
    // File header, info header, 256 table entries of 4 bytes and two rows of 3 pixels padded to 4
    // make 1086 bytes, small enough to compare by the two low bytes below.
    ASSERT_EQ(s.Size(), 14 + 40 + 1024 + 8);
    const uint8_t* d = s.Memory();
    EXPECT_EQ(d[0], 'B');
    EXPECT_EQ(d[1], 'M');
    EXPECT_EQ(d[2] | (d[3] << 8), 14 + 40 + 1024 + 8);
    EXPECT_EQ(d[10] | (d[11] << 8), 14 + 40 + 1024);

    s.SetPosition(0);
    TkwBitmap c;
    c.LoadFromStream(s);
    EXPECT_EQ(c.PixelFormat(), pf8bit);
    EXPECT_EQ(c.Width(), 3);
    EXPECT_EQ(c.ScanLine(0)[0], 1);
    EXPECT_EQ(c.ScanLine(1)[2], 2);

    Bitmap out;
    c.AssignTo(out);
    EXPECT_EQ(out.Pixel(0, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(out.Pixel(2, 1), RGBColor(0, 0, 255));
}

TEST(DibBitmap, DamagedStreamsAreRefused) {
    TkwBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(4, 4);
    TMemoryStream good;
    b.SaveToStream(good);
    std::vector<uint8_t> bytes(good.Memory(), good.Memory() + good.Size());
    auto load = [](std::vector<uint8_t> v) {
        TMemoryViewStream s(v);
        TkwBitmap t;
        t.LoadFromStream(s);
    };
    EXPECT_NO_THROW(load(bytes));
    EXPECT_THROW(load(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)),
                 Exception);  // pixels cut short
    auto huge = bytes;
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31-1
    EXPECT_THROW(load(huge), Exception);
    auto bad = bytes;
    bad[0] = 'X';
    EXPECT_THROW(load(bad), Exception);
    EXPECT_THROW(load({}), Exception);
    EXPECT_THROW(b.LoadFromClipboardFormat(), Exception);
    try {
        b.SaveToClipboardFormat();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
}

TEST(DibBitmap, DrawStretchesIntoTheCanvasWithItsRasterOperation) {
    TkwBitmap b;
    b.SetPixelFormat(pf4bit);
    b.SetSize(2, 2);
    uint8_t colors[64] = {};
    colors[4 * 1 + 2] = 255;                                          // 1: red
    colors[4 * 2 + 1] = 255;                                          // 2: green
    colors[4 * 3 + 0] = colors[4 * 3 + 1] = colors[4 * 3 + 2] = 255;  // 3: white
    b.SetColors(colors);
    b.ScanLine(0)[0] = 0x12;  // red, green
    b.ScanLine(1)[0] = 0x30;  // white, black
    Bitmap target(8, 8);
    target.Fill(RGBColor(0, 0, 255));
    // Each source pixel covers a block of 4 x 4. Pixel (3, 3) is the last of the red block and (4,
    // 0) the first of the green one, so an edge off by one shows.
    b.Draw(target.GetCanvas(), {0, 0, 8, 8});
    EXPECT_EQ(target.Pixel(0, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(target.Pixel(3, 3), RGBColor(255, 0, 0));
    EXPECT_EQ(target.Pixel(4, 0), RGBColor(0, 255, 0));
    EXPECT_EQ(target.Pixel(0, 7), clWhite);
    EXPECT_EQ(target.Pixel(7, 7), clBlack);

    // Transparent pictures combine with AND: white lets the background through.
    target.Fill(RGBColor(0, 0, 255));
    b.SetTransparent(true);
    // White AND blue is blue; red and blue share no bits and give black.
    b.Draw(target.GetCanvas(), {0, 0, 8, 8});
    EXPECT_EQ(target.Pixel(0, 7), RGBColor(0, 0, 255));
    EXPECT_EQ(target.Pixel(0, 0), clBlack);

    // Only the visible part is drawn: a clip leaves the rest alone.
    target.Fill(RGBColor(0, 0, 255));
    b.SetTransparent(false);
    target.GetCanvas().IntersectClipRect({0, 0, 4, 8});
    b.Draw(target.GetCanvas(), {0, 0, 8, 8});
    EXPECT_EQ(target.Pixel(3, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(target.Pixel(4, 0), RGBColor(0, 0, 255));
}

// The stream is made of pairs: 2, 1 puts two pixels of colour 1 in the bottom row, 0, 0 ends the
// line, 2, 2 fills the top row and 0, 1 ends the picture.
TEST(DibBitmap, RunLengthFilesDecodeToTheirPixels) {
    // 2 x 2, 8-bit run-length: bottom row colour 1, top row colour 2.
    std::vector<uint8_t> pixels = {2, 1, 0, 0, 2, 2, 0, 1};
    // Headers and table take 66 bytes, so until the pixels are appended f.size() is also their
    // offset. The total of 74 can be written only after the append.
    std::vector<uint8_t> f(14 + 40 + 3 * 4);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(10, uint32_t(f.size()));
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    f[26] = 1;
    f[28] = 8;
    put32(30, 1);  // run-length 8-bit
    put32(34, uint32_t(pixels.size()));
    put32(46, 3);               // three colours
    put32(54 + 4, 0x00FF0000);  // colour 1: red
    put32(54 + 8, 0x000000FF);  // colour 2: blue
    f.insert(f.end(), pixels.begin(), pixels.end());
    put32(2, uint32_t(f.size()));
    TMemoryViewStream s(f);
    TkwBitmap b;
    b.LoadFromStream(s);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 2);
    Bitmap out;
    b.AssignTo(out);
    EXPECT_EQ(out.Pixel(0, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(out.Pixel(1, 0), RGBColor(0, 0, 255));
}
