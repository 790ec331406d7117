// PCX pictures and DCX pages built here byte by byte: every layout the reader knows, run
// coding across line ends, short data, and headers that lie.
#include "platform/graphics/PcxPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/graphics/Clipboard.h"

using namespace platform;

namespace {

// The header fields that a test varies; Pcx turns them into bytes. Width and Height must be at
// least 1, since the header stores them less one and 0 would wrap to 65535.
struct PcxLayout {
    uint8_t Bits = 8;
    uint8_t Planes = 1;
    uint16_t Width = 0, Height = 0;
    uint16_t BytesPerLine = 0;
    bool Coded = true;
    // Goes in at byte 16, so more than 48 bytes would run into the header fields from byte 64 on.
    std::vector<uint8_t> HeaderPalette;  // up to 48 bytes
};

// The values fill PcxLayout by position, so their order here must follow the order of its members.
PcxLayout Layout(uint8_t bits, uint8_t planes, uint16_t width, uint16_t height,
                 uint16_t bytesPerLine, bool coded = true, std::vector<uint8_t> palette = {}) {
    return {bits, planes, width, height, bytesPerLine, coded, std::move(palette)};
}

// Low byte first: 60000, which is 0xEA60, is stored as 0x60, 0xEA. The vector must already reach
// past at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The data coded the way PCX writers do: runs of up to 63, and single bytes of 0xC0 and more
// as runs of one.
std::vector<uint8_t> RunCoded(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < raw.size();) {
        size_t run = 1;
        while (i + run < raw.size() && raw[i + run] == raw[i] && run < 63) ++run;
        // The top two bits mark a count and the low six hold it, hence the limit of 63. Five 9s
        // become 0xC5, 9 and a lone 200 becomes 0xC1, 200, while a lone 2 stands for itself.
        if (run > 1 || raw[i] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(raw[i]);
        i += run;
    }
    return out;
}

// A file of the layout whose lines (all planes of a line after one another) are raw.
std::vector<uint8_t> Pcx(const PcxLayout& l, const std::vector<uint8_t>& raw) {
    // The zeros matter: the left and top edges at bytes 4 and 6 stay 0, which makes the right and
    // bottom edges simply the size less one.
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = l.Coded ? 1 : 0;
    b[3] = l.Bits;
    Put16(b, 8, uint16_t(l.Width - 1));
    Put16(b, 10, uint16_t(l.Height - 1));
    std::copy(l.HeaderPalette.begin(), l.HeaderPalette.end(), b.begin() + 16);
    b[65] = l.Planes;
    // The length of one plane's line, not of the whole line: three planes of 4 bytes take 12 bytes
    // of raw data a line.
    Put16(b, 66, l.BytesPerLine);
    // The whole data is coded in one go, so a run may pass from one line into the next: eight 3s
    // in lines of 4 become the single pair 0xC8, 3.
    std::vector<uint8_t> data = l.Coded ? RunCoded(raw) : raw;
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<uint8_t> WithPalette(std::vector<uint8_t> file,
                                 const std::function<TColor(int)>& colour) {
    // The marker byte and 256 triples of red, green and blue make the last 769 bytes of the file.
    file.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        TColor c = colour(i);
        file.insert(file.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    return file;
}

TColor At(const Bitmap& b, int x, int y) {
    return b.Pixel(x, y);
}

TEST(PcxPicture, TwoHundredFiftySixColoursWithThePaletteAtTheEnd) {
    PcxLayout l = Layout(8, 1, 5, 2, 6);
    // Lines are 6 bytes for 5 pixels, so the last byte of each is padding and must not show as a
    // pixel. 200 and 255 also need coding as runs of one.
    std::vector<uint8_t> raw = {0, 1, 2, 200, 255, 0, 9, 9, 9, 9, 9, 0};
    // Red and green run opposite ways, so index 200 gives (200, 55, 7), which can't be taken for
    // the grey level 200 or for swapped channels.
    auto colour = [](int i) { return RGBColor(uint8_t(i), uint8_t(255 - i), 7); };
    Bitmap b = ReadPcxPicture(WithPalette(Pcx(l, raw), colour));
    ASSERT_EQ(b.Width(), 5);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(At(b, 0, 0), colour(0));
    EXPECT_EQ(At(b, 3, 0), colour(200));
    EXPECT_EQ(At(b, 4, 0), colour(255));
    EXPECT_EQ(At(b, 2, 1), colour(9));
    // Without the palette the indexes are grey levels.
    Bitmap grey = ReadPcxPicture(Pcx(l, raw));
    EXPECT_EQ(At(grey, 3, 0), RGBColor(200, 200, 200));
}

TEST(PcxPicture, TrueColourInThreePlanes) {
    // Width 3, lines of 4 bytes a plane: red, green and blue planes one after another.
    PcxLayout l = Layout(8, 3, 3, 1, 4);
    // Pixel 0 takes the first byte of each plane: 10, 40, 70. The fourth byte of each plane is
    // padding.
    std::vector<uint8_t> raw = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    Bitmap b = ReadPcxPicture(Pcx(l, raw));
    EXPECT_EQ(At(b, 0, 0), RGBColor(10, 40, 70));
    EXPECT_EQ(At(b, 2, 0), RGBColor(30, 60, 90));
}

TEST(PcxPicture, BitPlanesAndPackedPixels) {
    std::vector<uint8_t> ega(48);
    for (int i = 0; i < 16; ++i) {
        // Sixteen entries of three bytes fill the 48 bytes of the header palette, and each entry
        // differs, so a wrong index shows as a wrong colour.
        ega[size_t(3 * i)] = uint8_t(i * 16);
        ega[size_t(3 * i + 1)] = uint8_t(i);
        ega[size_t(3 * i + 2)] = 100;
    }
    auto egaColour = [](int i) { return RGBColor(uint8_t(i * 16), uint8_t(i), 100); };
    {
        // Black and white: bit 1 is white, first pixel in the top bit.
        PcxLayout l = Layout(1, 1, 10, 1, 2);
        // Pixel 9 is the second bit from the top of the second byte, which checks the step from
        // one byte to the next.
        Bitmap b = ReadPcxPicture(Pcx(l, {0b10100000, 0b01000000}));
        EXPECT_EQ(At(b, 0, 0), clWhite);
        EXPECT_EQ(At(b, 1, 0), clBlack);
        EXPECT_EQ(At(b, 2, 0), clWhite);
        EXPECT_EQ(At(b, 9, 0), clWhite);
    }
    {
        // Four planes of one bit: plane p gives bit p of the colour index.
        PcxLayout l = Layout(1, 4, 2, 1, 2, true, ega);
        // Each plane's line is two bytes. The top bit is set in planes 0, 2 and 3, so pixel 0 has
        // index 13; the next bit is set in planes 1 and 2, so pixel 1 has index 6.
        Bitmap b = ReadPcxPicture(Pcx(l, {0x80, 0, 0x40, 0, 0xC0, 0, 0x80, 0}));
        EXPECT_EQ(At(b, 0, 0), egaColour(1 | 4 | 8));
        EXPECT_EQ(At(b, 1, 0), egaColour(2 | 4));
    }
    {
        // Four bits a pixel, two pixels a byte.
        PcxLayout l = Layout(4, 1, 3, 1, 2, false, ega);
        // The high half comes first: 0x5F gives 5 and then 15, 0x30 gives 3 and an unused half.
        // The data is not run coded here, which covers that way of reading too.
        Bitmap b = ReadPcxPicture(Pcx(l, {0x5F, 0x30}));
        EXPECT_EQ(At(b, 0, 0), egaColour(5));
        EXPECT_EQ(At(b, 1, 0), egaColour(15));
        EXPECT_EQ(At(b, 2, 0), egaColour(3));
    }
}

TEST(PcxPicture, RunsMayCrossLineEnds) {
    PcxLayout l = Layout(8, 1, 4, 3, 4);
    // With no raw data this is the bare 128-byte header, so the run added below is the only
    // picture data.
    std::vector<uint8_t> file = Pcx(l, {});
    // One run of twelve: all three lines.
    file.insert(file.end(), {0xCC, 77});
    Bitmap b = ReadPcxPicture(file);
    EXPECT_EQ(At(b, 3, 2), RGBColor(77, 77, 77));
}

TEST(PcxPicture, LinesTheDataDoesNotReachStayBlack) {
    PcxLayout l = Layout(8, 1, 2, 4, 2);
    // Four bytes fill two lines of the four; row 3 has no data.
    std::vector<uint8_t> file = Pcx(l, {50, 50, 60, 60});
    Bitmap b = ReadPcxPicture(file);
    EXPECT_EQ(At(b, 1, 1), RGBColor(60, 60, 60));
    EXPECT_EQ(At(b, 1, 3), clBlack);
}

TEST(PcxPicture, DamagedHeadersAreRefused) {
    const std::vector<uint8_t> good = Pcx(Layout(8, 1, 4, 2, 4), std::vector<uint8_t>(8, 3));
    // The unspoilt file must read, or the cases below could raise for some reason other than their
    // own damage.
    ASSERT_NO_THROW(ReadPcxPicture(good));
    struct Case {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Spoil;
    } cases[] = {
        {"not a PCX file", [](auto& b) { b[0] = 0x0B; }},
        {"unknown coding", [](auto& b) { b[2] = 2; }},
        {"three bits", [](auto& b) { b[3] = 3; }},
        {"two planes of eight bits", [](auto& b) { b[65] = 2; }},
        {"no planes", [](auto& b) { b[65] = 0; }},
        {"right before left", [](auto& b) { Put16(b, 4, 9); }},
        {"bottom before top", [](auto& b) { Put16(b, 6, 9); }},
        {"lines shorter than the width", [](auto& b) { Put16(b, 66, 3); }},
        // 60000 lines of 60000 bytes cannot come from these few bytes.
        {"more pixels than the data holds",
         [](auto& b) {
             // The edges are stored less one, so this is a width of 60000. The line length is
             // raised with it, or the case would be refused for lines shorter than the width
             // instead.
             Put16(b, 8, 59999);
             Put16(b, 10, 59999);
             Put16(b, 66, 60000);
         }},
        {"header cut short", [](auto& b) { b.resize(100); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damages from adding up.
        std::vector<uint8_t> spoilt = good;
        c.Spoil(spoilt);
        EXPECT_THROW(ReadPcxPicture(spoilt), EInvalidGraphic) << c.Name;
    }
}

std::vector<uint8_t> Dcx(const std::vector<std::vector<uint8_t>>& pages) {
    std::vector<uint8_t> b = {0xB1, 0x68, 0xDE, 0x3A};
    // The first page follows the four magic bytes and a table of one entry a page plus an end
    // mark: with two pages it starts at 4 + 4 * 3 = 16.
    size_t offset = 4 + 4 * (pages.size() + 1);
    for (const auto& page : pages) {
        for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(offset >> s));
        offset += page.size();
    }
    // A zero offset ends the table.
    b.insert(b.end(), 4, 0);
    for (const auto& page : pages) b.insert(b.end(), page.begin(), page.end());
    return b;
}

TEST(PcxPicture, DcxShowsItsFirstPage) {
    std::vector<uint8_t> first = Pcx(Layout(8, 1, 2, 2, 2), {1, 2, 3, 4});
    // The pages differ in width, so the width read back tells which page was taken.
    std::vector<uint8_t> second = Pcx(Layout(8, 1, 3, 3, 4), std::vector<uint8_t>(12, 9));
    Bitmap b = ReadDcxPicture(Dcx({first, second}));
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(At(b, 1, 1), RGBColor(4, 4, 4));
    EXPECT_EQ(ReadDcxPicture(Dcx({second})).Width(), 3);
    std::vector<uint8_t> badMagic = Dcx({first});
    badMagic[0] = 0;
    EXPECT_THROW(ReadDcxPicture(badMagic), EInvalidGraphic);
    std::vector<uint8_t> pastEnd = Dcx({first});
    // The second byte of the first offset: 12 becomes 0x7F0C, or 32524, far past a file of 144
    // bytes.
    pastEnd[5] = 0x7F;
    EXPECT_THROW(ReadDcxPicture(pastEnd), EInvalidGraphic);
    std::vector<uint8_t> intoTable = Dcx({first});
    // With one page the table runs to byte 12, so offset 8 points at its end mark and not at a
    // page.
    intoTable[4] = 8;
    EXPECT_THROW(ReadDcxPicture(intoTable), EInvalidGraphic);
    EXPECT_THROW(ReadDcxPicture(std::vector<uint8_t>{0xB1, 0x68}), EInvalidGraphic);
}

}  // namespace

TEST(PcxPicture, WrittenPicturesReadBackPixelForPixel) {
    // Odd widths pad the planes; long runs split at 63; bytes of 0xC0 and above go as runs of one.
    struct Case {
        int32_t Width, Height;
        TPixelFormat Format;
    };
    for (const Case& c : {Case{1, 1, pf24bit}, Case{7, 3, pf32bit}, Case{130, 2, pf24bit}}) {
        Bitmap source(c.Width, c.Height, c.Format);
        // In the widest case the first 70 pixels of a row are alike, too many for one run of 63,
        // and their three channels are all 0xC0 or more. The pixels after them change in red, so
        // single bytes are coded as well.
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x)
                source.SetPixel(x, y,
                                x < 70 ? RGBColor(200, 0xC0, 255)
                                       : RGBColor(uint8_t(x * 37), uint8_t(y * 91), 0xC1));
        const std::vector<uint8_t> file = WritePcxPicture(source);
        const Bitmap back = ReadPcxPicture(file);
        // The sizes are asserted first so that the loop below reads within both bitmaps.
        ASSERT_EQ(back.Width(), c.Width);
        ASSERT_EQ(back.Height(), c.Height);
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x)
                ASSERT_EQ(At(back, x, y), source.Pixel(x, y)) << x << "," << y;
    }
    EXPECT_THROW(WritePcxPicture(Bitmap()), EInvalidGraphic);
}
