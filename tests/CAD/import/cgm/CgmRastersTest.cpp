// Cell arrays and tile arrays as raster images: the cells of every coding, where the image lies
// and what hostile sizes do.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/RasterImages.h"
#include "platform/core/Streams.h"
#include "tests/CAD/import/cgm/CgmDrawing.h"
#include "tests/CAD/import/cgm/CgmFiles.h"

namespace ravlin {
namespace {

using cgmtest::Bytes;
using cgmtest::Params;
using cgmtest::Writer;

// Loads small metafiles holding cell arrays and tile arrays and compares the pixels of the
// resulting image with the cells that went in. The suite installs a maker in PictureServices()
// that keeps the pixels in a TPixelPicture; OnlyImage, PixelsOf and Rows lead from the loaded
// entities to those pixels. CellArray, TileArray and Bitonal write the binary elements, while
// Group4, Jpeg and Png have libtiff, libjpeg and libpng code the data. Colours here have red in
// the high byte, unlike the model's colour values, where red is lowest.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

// The pixels the reader hands over, kept as they came.
class TPixelPicture : public TkwModelPicture {
public:
    // The vector must hold w times h pixels, row after row from the top. Rgb relies on it and
    // checks nothing.
    TPixelPicture(int32_t w, int32_t h, std::vector<uint32_t> pixels)
        : W(w), H(h), Pixels(std::move(pixels)) {}
    bool Empty() const override { return W == 0; }
    int32_t Width() const override { return W; }
    int32_t Height() const override { return H; }
    // Copies the pixels into a picture of the same class, so a cloned picture can still be cast
    // back and read.
    std::unique_ptr<TkwModelPicture> Clone() const override {
        return std::make_unique<TPixelPicture>(W, H, Pixels);
    }
    // Leaves the pixels as they are; the tests want them in the order they were handed over.
    void RotateQuarterTurns(int32_t) override {}
    std::unique_ptr<TkwModelPicture> Reduced(int32_t, int32_t) const override { return nullptr; }
    // Drops the top byte so that a pixel compares with the 24-bit colours above. Both x and y must
    // lie inside the picture.
    uint32_t Rgb(int32_t x, int32_t y) const {
        return Pixels[static_cast<size_t>(y * W + x)] & 0xFFFFFF;
    }
    int32_t W, H;
    std::vector<uint32_t> Pixels;
};

class CgmRasters : public CgmDrawingTest {
public:
    // The base class is set up first, then the maker is installed. The pixels are copied out of
    // the span, since a span does not own what it shows and the picture outlives the call.
    static void SetUpTestSuite() {
        CgmDrawingTest::SetUpTestSuite();
        PictureServices().FromPixels = [](int32_t w, int32_t h, std::span<const uint32_t> p) {
            return std::make_unique<TPixelPicture>(w, h, std::vector<uint32_t>(p.begin(), p.end()));
        };
    }
    // Takes the maker out again, so that suites running later in the same program do not get
    // pictures of this class.
    static void TearDownTestSuite() { PictureServices().FromPixels = nullptr; }

    // The one image the file makes, or null (with a failure).
    const TkwDXFImageEnt* OnlyImage(const std::vector<TkwDXFEntity*>& made) {
        // Other entities may stand beside the image; they are passed over. The count is checked
        // with EXPECT because a fatal assertion cannot be used in a function that returns a value.
        // The null result lets the caller stop instead.
        std::vector<const TkwDXFImageEnt*> images;
        for (TkwDXFEntity* e : made)
            if (auto* image = dynamic_cast<const TkwDXFImageEnt*>(e)) images.push_back(image);
        EXPECT_EQ(images.size(), 1u);
        return images.size() == 1 ? images[0] : nullptr;
    }
    // Passes null on, and gives null too if the picture is of another class. Callers can therefore
    // chain OnlyImage and PixelsOf and check once at the end.
    static const TPixelPicture* PixelsOf(const TkwDXFImageEnt* image) {
        return image ? dynamic_cast<const TPixelPicture*>(image->Picture()) : nullptr;
    }
    // Every pixel, rows top down.
    static std::vector<uint32_t> Rows(const TPixelPicture& p) {
        // The same order in which Expected lists its colours, so the two can be compared as whole
        // vectors.
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < p.H; ++y)
            for (int32_t x = 0; x < p.W; ++x) all.push_back(p.Rgb(x, y));
        return all;
    }
};

// A binary metafile whose colour table starts red, blue, green, then the elements.
Writer BinaryWithTable() {
    // The table starts at index 0, so 0 is red, 1 blue and 2 green; the tests' cell values are
    // these indexes. The metafile is left open: the caller adds its elements and then calls
    // EndMetafile.
    Writer w;
    w.BeginMetafile();
    w.Element(5, 34, Params{}.U8(0).Raw({255, 0, 0, 0, 0, 255, 0, 255, 0}));
    return w;
}

// The same three colours in clear text, so indexes mean the same in both encodings.
constexpr std::string_view kTextTable = "COLRTABLE 0 255 0 0 0 0 255 0 255 0;";

// CELL ARRAY with P (0,20), Q (40,0), R (40,20): nx x ny cells over 40 x 20 units.
Params CellArray(int32_t nx, int32_t ny, int32_t precision, int32_t mode, Bytes cells) {
    Params p;
    // The precision is the cell array's own, in bits per index or per colour component. Mode 0 is
    // run length and mode 1 packed. The cells are appended as raw bytes, so the caller supplies
    // the padding of the rows.
    p.Point(0, 20).Point(40, 0).Point(40, 20).I16(nx).I16(ny).I16(precision).I16(mode);
    p.b.insert(p.b.end(), cells.begin(), cells.end());
    return p;
}

TEST_F(CgmRasters, CellArraysOfEveryPrecisionAndModeGiveTheirCells) {
    struct Case {
        const char* Name;
        // Loads the case when called, so the table can mix binary and clear text.
        std::function<std::vector<TkwDXFEntity*>(CgmRasters&)> Load;
        int32_t W, H;
        std::vector<uint32_t> Pixels;
    };
    // Captures the parameters by copy, because the loader runs after the table is built. With
    // direct set, element 2,2 switches to direct colour ahead of the cells.
    const auto binary = [](Params cells, bool direct = false) {
        return [cells, direct](CgmRasters& t) {
            Writer w = BinaryWithTable();
            if (direct) w.Element(2, 2, Params{}.I16(1));
            w.Element(4, 9, cells).EndMetafile();
            return t.LoadBytes(w.bytes);
        };
    };
    const auto text = [](std::string elements) {
        return
            [elements](CgmRasters& t) { return t.Load(std::string(kTextTable) + " " + elements); };
    };
    // In one bit, 0x80 is 1, 0 and 0x40 is 0, 1. In two bits, 0x19 is 0, 1, 2, 1. In the 8-bit
    // runs, 3 of colour 1 and 5 of colour 2 meet a row of 4: one green cell fits and the other
    // four are lost, then 4 of colour 0 fill the second row. One-bit runs follow without padding:
    // count 2, bit 1, then the next 16 bits are 2 again with bit 0, of which one red cell fits.
    // Direct 16-bit components keep their high bytes.
    const Case cases[] = {
        // Each row starts on a new byte, in binary on an even one: two bytes a row.
        {"packed 1 bit",
         binary(CellArray(2, 2, 1, 1, {0x80, 0x00, 0x40, 0x00})),
         2,
         2,
         {kBlue, kRed, kRed, kBlue}},
        {"packed 2 bits",
         binary(CellArray(4, 1, 2, 1, {0x19, 0x00})),
         4,
         1,
         {kRed, kBlue, kGreen, kBlue}},
        {"packed 4 bits",
         binary(CellArray(3, 2, 4, 1, {0x12, 0x00, 0x21, 0x00})),
         3,
         2,
         {kBlue, kGreen, kRed, kGreen, kBlue, kRed}},
        {"packed 8 bits", binary(CellArray(3, 1, 8, 1, {2, 0, 1, 0})), 3, 1, {kGreen, kRed, kBlue}},
        {"packed 16 bits", binary(CellArray(2, 1, 16, 1, {0, 1, 0, 2})), 2, 1, {kBlue, kGreen}},
        // A run past the row's end draws only inside the row; the next row starts afresh.
        {"run length 8 bits",
         binary(CellArray(4, 2, 8, 0, {0, 3, 1, 0, 5, 2, 0, 4, 0, 0})),
         4,
         2,
         {kBlue, kBlue, kBlue, kGreen, kRed, kRed, kRed, kRed}},
        {"run length 1 bit",
         binary(CellArray(3, 1, 1, 0, {0, 2, 0x80, 0x01, 0x00, 0x00})),
         3,
         1,
         {kBlue, kBlue, kRed}},
        {"direct 8 bits",
         binary(CellArray(2, 1, 8, 1, {255, 0, 0, 0, 255, 0}), true),
         2,
         1,
         {kRed, kGreen}},
        {"direct 16 bits",
         binary(CellArray(1, 1, 16, 1, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF}), true),
         1,
         1,
         {0xFF00FF}},
        {"text 8 bits",
         text("CELLARRAY (0,20) (40,0) (40,20) 2 2 255 0102 0201;"),
         2,
         2,
         {kBlue, kGreen, kGreen, kBlue}},
        {"text direct",
         text("COLRMODE DIRECT; CELLARRAY (0,20) (40,0) (40,20) 2 1 255 FF000000FF00;"),
         2,
         1,
         {kRed, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPixelPicture* p = PixelsOf(OnlyImage(c.Load(*this)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->W, c.W);
        EXPECT_EQ(p->H, c.H);
        // Compares the whole picture, so a cell shifted into the next row shows up as well.
        EXPECT_EQ(Rows(*p), c.Pixels);
    }
}

TEST_F(CgmRasters, TheCornersSpanTheImageOnePixelAStep) {
    struct Case {
        // P and R are the two ends of the first row and Q lies across from P. Point, U and V are
        // what the image should have: its origin and the step of one pixel along a row and from
        // row to row.
        TFPoint P, Q, R, Point, U, V;
    };
    // With 2 by 2 cells, the first case has U = (R - P) / 2 = (20,0) and V = (R - Q) / 2 = (0,10).
    // The origin is P + Q - R = (0,0). V points from the last row towards the first. In the second
    // case the same sums give U = (0,10) and V = (20,0).
    const Case cases[] = {
        // First row along the top, rows going down.
        {{0, 20}, {40, 0}, {40, 20}, {0, 0}, {20, 0}, {0, 10}},
        // Turned a quarter: the first row runs up the right side.
        {{40, 0}, {0, 20}, {40, 20}, {0, 0}, {0, 10}, {20, 0}},
    };
    for (const Case& c : cases) {
        Writer w = BinaryWithTable();
        Params p;
        p.Point(int32_t(c.P.X), int32_t(c.P.Y)).Point(int32_t(c.Q.X), int32_t(c.Q.Y));
        p.Point(int32_t(c.R.X), int32_t(c.R.Y)).I16(2).I16(2).I16(8).I16(1).Raw({0, 1, 1, 0});
        w.Element(4, 9, p).EndMetafile();
        const TkwDXFImageEnt* image = OnlyImage(LoadBytes(w.bytes));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Point(), c.Point);
        EXPECT_EQ(image->UVector(), c.U);
        EXPECT_EQ(image->VVector(), c.V);
        // The size is counted in cells, not in drawing units; the extent comes from the size times
        // U and V.
        EXPECT_EQ(image->Size(), (TFPoint{2, 2, 0}));
    }
}

TEST_F(CgmRasters, ALocalColourPrecisionEndsWithItsCellArray) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        Writer w = BinaryWithTable();
        // Cells missing in the damaged one: no image, and still the precision comes back.
        w.Element(4, 9, CellArray(2, 2, 1, 1, damaged ? Bytes{} : Bytes{0x80, 0, 0x40, 0}));
        // Index 2 written in 8 bits. Read with the cell array's precision of 1 bit, the byte 0x02
        // would begin with 0 and the line would turn red instead of green.
        w.Element(5, 4, Params{}.U8(2));
        w.Line({{0, 0}, {10, 10}}).EndMetafile();
        const std::vector<TkwDXFEntity*> made = LoadBytes(w.bytes);
        // Without cells there is no image, so just the line is left. It is the last entity either
        // way, which is why back() serves both cases.
        ASSERT_EQ(made.size(), damaged ? 1u : 2u);
        EXPECT_EQ(made.back()->ColorCAD(), (TkwColorCAD{acRGBColor, kGreen, {}}))
            << "the line colour index is read in 8 bits again";
    }
}

// ----- tile arrays

// BEGIN TILE ARRAY at (0, 100), path 0 degrees, lines going down, no cell size.
Params TileArray(int32_t tilesX, int32_t tilesY, int32_t cellsX, int32_t cellsY) {
    // The product of tiles and cells at the end is the size of the image in cells, behind an
    // offset of 0, 0: the image covers the whole array.
    Params p;
    p.Point(0, 100).I16(0).I16(1).I16(tilesX).I16(tilesY).I16(cellsX).I16(cellsY);
    p.Raw({0, 0, 0, 0, 0, 0, 0, 0});
    return p.I16(0).I16(0).I16(tilesX * cellsX).I16(tilesY * cellsY);
}

// BITONAL TILE with background red and foreground blue, an empty parameter record and the data.
Params Bitonal(int32_t compression, const Bytes& data, int32_t padding = 0) {
    Params p;
    // In order: coding, padding, background index, foreground index and the length of the
    // parameter record, 0. The indexes are one byte each and refer to the table of
    // BinaryWithTable.
    p.I16(compression).I16(padding).U8(0).U8(1).U8(0);
    p.b.insert(p.b.end(), data.begin(), data.end());
    return p;
}

// Rows of packed bits, most significant first, as Group 4 coding by libtiff writes them.
Bytes Group4(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)>& black) {
    // The running test's name is part of the path, so different tests do not share a file. Within
    // one test the file is removed before the next call makes it again.
    const std::string path = ::testing::TempDir() + "cgm-group4-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // Non-fatal, as the function returns a value; the empty result then makes the caller's
    // comparison fail.
    EXPECT_NE(tiff, nullptr);
    if (!tiff) return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // With this setting a 0 bit is white, so the bits set below are the black cells.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // All rows go into one strip, so strip 0 holds the complete coded tile.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Rounded up to whole bytes: 300 cells take 38.
    std::vector<uint8_t> row(static_cast<size_t>((width + 7) / 8));
    for (int32_t y = 0; y < height; ++y) {
        // The buffer is reused and bits are only ever set, so the row before has to be cleared
        // out.
        std::fill(row.begin(), row.end(), 0);
        // The leftmost cell is the highest bit: x = 10 sets 0x20 in byte 1.
        for (int32_t x = 0; x < width; ++x)
            if (black(x, y)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    // Closing writes out the strip and the directory; the file can be read back only after that.
    TIFFClose(tiff);
    tiff = TIFFOpen(path.c_str(), "r");
    Bytes coded(static_cast<size_t>(TIFFRawStripSize(tiff, 0)));
    // Reads the strip without decoding it, which leaves the bare Group 4 data without the TIFF
    // file around it.
    TIFFReadRawStrip(tiff, 0, coded.data(), tmsize_t(coded.size()));
    TIFFClose(tiff);
    std::filesystem::remove(path);
    return coded;
}

Bytes Jpeg(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& rgb) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before the compressor is created. The standard one ends
    // the program on an error, so there is no result to check below.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before; quality and sampling
    // are set after, or the defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // Keeps the colour components at full resolution. Together with quality 100 this keeps the
    // decoded pixels within the small tolerance of the test.
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            row[size_t(3 * x)] = uint8_t(c >> 16);
            row[size_t(3 * x + 1)] = uint8_t(c >> 8);
            row[size_t(3 * x + 2)] = uint8_t(c);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    // The buffer's address and size are final only after this call, because the library may have
    // moved to a larger buffer while writing.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(memory, memory + size);
    // The library allocated the buffer with malloc and leaves it to the caller to free, after the
    // copy above.
    free(memory);
    return out;
}

Bytes Png(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int shift : {16, 8, 0}) pixels.push_back(uint8_t(rgb(x, y) >> shift));
    png_alloc_size_t size = 0;
    // Without a buffer the call just reports how many bytes are needed; the second call writes
    // them.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    // The second call sets the size to what it wrote, so bytes beyond that are cut off.
    out.resize(size);
    return out;
}

std::vector<uint32_t> Expected(int32_t width, int32_t height,
                               const std::function<uint32_t(int32_t, int32_t)>& rgb) {
    // Asks the function for each cell, row by row from the top, to match Rows.
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) all.push_back(rgb(x, y));
    return all;
}

// A tile array of one tile of the size holding the element.
const TPixelPicture* OneTile(CgmRasters& t, int32_t width, int32_t height, uint32_t id,
                             const Params& tile) {
    // The element id chooses the kind of tile: 28 for a bitonal one and 29 for a coloured one.
    // Element 0,20 ends the array. The result is null if there is not exactly one image, so
    // callers check it first.
    Writer w = BinaryWithTable();
    w.Element(0, 19, TileArray(1, 1, width, height)).Element(4, id, tile);
    w.Element(0, 20).EndMetafile();
    return CgmRasters::PixelsOf(t.OnlyImage(t.LoadBytes(w.bytes)));
}

TEST_F(CgmRasters, TilesOfAnArrayLieSideBySideInOneImage) {
    Writer w = BinaryWithTable();
    w.Element(0, 19, TileArray(2, 1, 8, 8));
    // Uncompressed bitonal cells: the first tile background, the second a diagonal.
    w.Element(4, 28, Bitonal(5, Bytes(8, 0x00)));
    // Row y has its set bit at cell y of the second tile, which is x = 8 + y in the joined image.
    w.Element(4, 28, Bitonal(5, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}));
    w.Element(0, 20).EndMetafile();
    const TkwDXFImageEnt* image = OnlyImage(LoadBytes(w.bytes));
    const TPixelPicture* p = PixelsOf(image);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->W, 16);
    ASSERT_EQ(p->H, 8);
    EXPECT_EQ(Rows(*p),
              Expected(16, 8, [](int32_t x, int32_t y) { return x == 8 + y ? kBlue : kRed; }));
    // The array's corner is the image's upper left; rows go down.
    EXPECT_EQ(image->Point(), (TFPoint{0, 92, 0}));
    EXPECT_NEAR(image->UVector().X, 1, 1e-12);
    EXPECT_NEAR(image->UVector().Y, 0, 1e-12);
    EXPECT_NEAR(image->VVector().X, 0, 1e-12);
    EXPECT_NEAR(image->VVector().Y, 1, 1e-12);
}

TEST_F(CgmRasters, ClearTextTilesReadTheirCellsFromHexadecimalRuns) {
    // One tile of 8 x 2 cells: its rows FF and 00, background red, foreground blue.
    const TPixelPicture* p = PixelsOf(OnlyImage(
        Load(std::string(kTextTable) +
             " BEGTILEARRAY (0,8) 0 270 1 1 8 2 0.0 0.0 0 0 8 2; BITONALTILE 5 0 0 1 0 FF00; "
             "ENDTILEARRAY;")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Rows(*p), Expected(8, 2, [](int32_t, int32_t y) { return y == 0 ? kBlue : kRed; }));
}

TEST_F(CgmRasters, Group4TilesDecodeBitForBitInWhiteAndBlack) {
    // Rows of unrelated runs of 1 to 90 cells: mostly horizontal codes of every length.
    std::vector<std::vector<bool>> noise(24, std::vector<bool>(300));
    // A fixed start makes the rows the same in each run of the test. The unsigned product wraps
    // round, which is well defined.
    uint32_t seed = 12345;
    for (std::vector<bool>& row : noise) {
        bool black = false;
        // The inner loop moves x on and stops at the row's end, so the last run may be cut short.
        // Each row begins with a white run.
        for (size_t x = 0; x < row.size();) {
            seed = seed * 1103515245 + 12345;
            // Takes the higher bits, since the low bits of such a generator repeat after a short
            // while.
            const size_t run = 1 + (seed >> 16) % 90;
            for (size_t i = 0; i < run && x < row.size(); ++i) row[x++] = black;
            black = !black;
        }
    }
    struct Case {
        const char* Name;
        int32_t W, H;
        std::function<bool(int32_t, int32_t)> Black;
    };
    // In the long runs, row 1 has 70 white and then 1860 black cells. White needs the make-up code
    // for 64 plus 6, black the one for 1856 plus 4. Make-up codes from 1792 upwards are the same
    // for both colours.
    const Case cases[] = {
        {"checks and stripes", 64, 16,
         [](int32_t x, int32_t y) { return y < 8 ? ((x / (y + 1)) % 2 == 1) : (x % 7 < y % 5); }},
        {"unrelated rows", 300, 24,
         [&noise](int32_t x, int32_t y) { return bool(noise[size_t(y)][size_t(x)]); }},
        {"blank", 40, 3, [](int32_t, int32_t) { return false; }},
        {"solid", 40, 3, [](int32_t, int32_t) { return true; }},
        // Runs that need make-up codes, also the long ones both colours share.
        {"long runs", 2000, 3,
         [](int32_t x, int32_t y) { return y == 1 ? x >= 70 && x < 1930 : x < 200 * (y + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPixelPicture* p =
            OneTile(*this, c.W, c.H, 28, Bitonal(2, Group4(c.W, c.H, c.Black)));
        ASSERT_NE(p, nullptr);
        // Bitonal names red and blue, but this coding is expected in white and black, unlike the
        // uncompressed coding 5, which uses the tile's two colours.
        EXPECT_EQ(Rows(*p), Expected(c.W, c.H, [&](int32_t x, int32_t y) {
                      return c.Black(x, y) ? kBlack : kWhite;
                  }));
    }
}

Bytes Bits(std::string_view bits) {
    // The first character becomes the highest bit of the first byte. Bits left over in the last
    // byte stay 0.
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}

TEST_F(CgmRasters, Group4UncompressedModeWritesCellsAndCarriesOnInTheNextRow) {
    // Into uncompressed mode; B, WB, WWWWW fill the first row; one white and out with black
    // next; two vertical codes under the first row's changes finish the second.
    const Bytes data = Bits(
        "0000001111"
        "1"
        "01"
        "000001"
        "00000001"
        "1"
        "1"
        "1");
    const TPixelPicture* p = OneTile(*this, 8, 2, 28, Bitonal(2, data));
    ASSERT_NE(p, nullptr);
    const uint32_t B = kBlack, W = kWhite;
    EXPECT_EQ(Rows(*p), (std::vector<uint32_t>{B, W, B, W, W, W, W, W, W, B, B, W, W, W, W, W}));
}

TEST_F(CgmRasters, CodingsNotDecodedLeaveTheirTileAsItWas) {
    Writer w = BinaryWithTable();
    w.Element(0, 19, TileArray(2, 1, 8, 2));
    w.Element(4, 28, Bitonal(3, {0x00, 0x01, 0xAA, 0x55}));  // T.4 one-dimensional
    // A tile after the one left alone must still land in its own place, so the right half is blue.
    w.Element(4, 28, Bitonal(5, {0xFF, 0xFF}));
    w.Element(0, 20).EndMetafile();
    const TPixelPicture* p = PixelsOf(OnlyImage(LoadBytes(w.bytes)));
    ASSERT_NE(p, nullptr);
    // The left tile is white and not its background red, so nothing has been drawn into it.
    EXPECT_EQ(Rows(*p), Expected(16, 2, [](int32_t x, int32_t) { return x < 8 ? kWhite : kBlue; }));
}

TEST_F(CgmRasters, JpegAndPngTilesDecodeFromTheElement) {
    // Four plain squares of 8 by 8, the size of a JPEG block, so no block holds two colours.
    const auto colours = [](int32_t x, int32_t y) {
        return x < 8 ? (y < 8 ? kRed : kGreen) : (y < 8 ? kBlue : 0x808080u);
    };
    // TILE: coding, padding, local colour precision, then the parameter record.
    const auto tile = [](int32_t compression, const Bytes& record, const Bytes& data) {
        Params p;
        // After the coding and padding, the 0 leaves the local colour precision unset. The record
        // begins with its length byte, which the caller puts in.
        p.I16(compression).I16(0).I16(0);
        p.b.insert(p.b.end(), record.begin(), record.end());
        p.b.insert(p.b.end(), data.begin(), data.end());
        return p;
    };
    {
        SCOPED_TRACE("jpeg");
        const TPixelPicture* p = OneTile(*this, 16, 16, 29, tile(7, {0}, Jpeg(16, 16, colours)));
        ASSERT_NE(p, nullptr);
        const std::vector<uint32_t> want = Expected(16, 16, colours), got = Rows(*p);
        // JPEG loses a little, so each component may differ by up to 8. The assertion is fatal,
        // which stops a bad picture from reporting hundreds of pixels.
        for (size_t i = 0; i < want.size(); ++i)
            for (int shift : {16, 8, 0})
                ASSERT_NEAR(int(got[i] >> shift & 0xFF), int(want[i] >> shift & 0xFF), 8) << i;
    }
    {
        SCOPED_TRACE("png");
        // The record carries the header chunk behind four bytes; its signature is not sent.
        const Bytes png = Png(16, 16, colours);
        // The length 30 counts the four bytes of 9 and the 26 bytes from png[8] to png[33]: the
        // header chunk of 25 bytes and the first byte of what follows it. The 9 added last lies
        // past that count. The tile's data continues from png[34], so together the two parts hold
        // all of the file but its 8-byte signature.
        Bytes record{30, 9, 9, 9, 9};
        record.insert(record.end(), png.begin() + 8, png.begin() + 34);
        record.push_back(9);
        const TPixelPicture* p =
            OneTile(*this, 16, 16, 29, tile(9, record, Bytes(png.begin() + 34, png.end())));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Rows(*p), Expected(16, 16, colours));
    }
}

TEST_F(CgmRasters, SurplusTilesAndHugeArraysEndCleanly) {
    {
        SCOPED_TRACE("a second tile in an array of one");
        Writer w = BinaryWithTable();
        w.Element(0, 19, TileArray(1, 1, 8, 2));
        w.Element(4, 28, Bitonal(5, {0x00, 0x00}));
        w.Element(4, 28, Bitonal(5, {0xFF, 0xFF}));
        w.Element(4, 29, Params{}.I16(5).I16(0).I16(0).U8(0).Raw({0xFF, 0xFF}));
        w.Element(0, 20).EndMetafile();
        const TPixelPicture* p = PixelsOf(OnlyImage(LoadBytes(w.bytes)));
        ASSERT_NE(p, nullptr);
        // Sixteen red cells: the first tile filled the 8 by 2 array, and neither the second
        // bitonal tile nor the coloured one may overwrite it.
        EXPECT_EQ(Rows(*p), std::vector<uint32_t>(16, kRed));
    }
    struct Case {
        const char* Name;
        Params Element;
        // The element to write the parameters as: 0,19 begins a tile array and 4,9 is a cell
        // array.
        uint32_t Class, Id;
    };
    // The second row asks for 65536 by 65536 cells, 2^32 in all, and the oversized cell array for
    // 32767 times 2000, about 65.5 million, with just four bytes of data.
    const Case cases[] = {
        {"tiles times cells beyond 32 bits", TileArray(32767, 32767, 32767, 32767), 0, 19},
        {"an array over the pixel limit", TileArray(64, 64, 1024, 1024), 0, 19},
        {"negative counts", TileArray(-1, 1, 8, 8), 0, 19},
        {"a cell array over the pixel limit", CellArray(32767, 2000, 8, 1, {1, 2, 3, 4}), 4, 9},
        {"negative cell counts", CellArray(-5, 2, 8, 1, {1, 2}), 4, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Writer w = BinaryWithTable();
        w.Element(c.Class, c.Id, c.Element);
        // A tile follows the refused element. With no array to go into, it must not make an entity
        // either.
        w.Element(4, 28, Bitonal(5, Bytes(64, 0xFF)));
        w.Element(0, 20).EndMetafile();
        EXPECT_TRUE(LoadBytes(w.bytes).empty());
    }
    // Sides whose product passes 64 bits.
    EXPECT_TRUE(Load("BEGTILEARRAY (0,100) 0 270 2147483647 2147483647 2147483647 2147483647 "
                     "0.0 0.0 0 0 1 1; ENDTILEARRAY;")
                    .empty());
}

}  // namespace
}  // namespace ravlin
