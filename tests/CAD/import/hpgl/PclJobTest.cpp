// Plot files inside printer jobs: PJL settings, the escape sequences between PCL and HP-GL/2,
// and PCL raster graphics decoded into image entities.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CAD/import/hpgl/HpglLoad.h"
#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/import/hpgl/PclReader.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/RasterImages.h"
#include "PlotFiles.h"

namespace ravlin {
namespace {

using testing::Dump;
using testing::TPlot;

const std::string kEsc = "\x1B";
const std::string kExit = kEsc + "%-12345X";

// The bitmap block an image was given, as the graphics side would take it.
class TDibPicture : public TkwModelPicture {
public:
    explicit TDibPicture(std::span<const uint8_t> dib) : Dib(dib.begin(), dib.end()) {}
    bool Empty() const override { return Dib.size() < 40; }
    int32_t Width() const override { return Get32(4); }
    int32_t Height() const override { return Get32(8); }
    int32_t Bits() const { return Dib[14]; }
    bool IsMonochrome() const override { return Bits() == 1; }
    std::unique_ptr<TkwModelPicture> Clone() const override {
        return std::make_unique<TDibPicture>(Dib);
    }
    void RotateQuarterTurns(int32_t) override {}
    std::unique_ptr<TkwModelPicture> Reduced(int32_t, int32_t) const override { return nullptr; }

    int32_t Get32(size_t at) const {
        return int32_t(uint32_t(Dib[at]) | uint32_t(Dib[at + 1]) << 8 |
                       uint32_t(Dib[at + 2]) << 16 | uint32_t(Dib[at + 3]) << 24);
    }
    uint32_t Colour(int32_t index) const { return uint32_t(Get32(40 + 4 * size_t(index))); }
    // Image row y (0 at the top), its first bytes.
    std::vector<uint8_t> Row(int32_t y, size_t count) const {
        const int32_t entries = Get32(32);
        const size_t stride = (size_t(Width()) * size_t(Bits()) + 31) / 32 * 4;
        const size_t at = 40 + 4 * size_t(entries) + stride * size_t(Height() - 1 - y);
        return {Dib.begin() + long(at), Dib.begin() + long(at + count)};
    }

    std::vector<uint8_t> Dib;
};

class PclJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterModelClasses();
        PictureServices().FromDib = [](std::span<const uint8_t> dib) {
            return std::make_unique<TDibPicture>(dib);
        };
    }
    static void TearDownTestSuite() { PictureServices().FromDib = nullptr; }

    static std::vector<TkwDXFImageEnt*> Images(const TPlot& plot) {
        std::vector<TkwDXFImageEnt*> images;
        for (int32_t i = 0; i < plot.Count(); ++i)
            if (auto* image = dynamic_cast<TkwDXFImageEnt*>(plot.Entity(i)))
                images.push_back(image);
        return images;
    }
    static const TDibPicture* Picture(const TkwDXFImageEnt* image) {
        return image ? dynamic_cast<const TDibPicture*>(image->Picture()) : nullptr;
    }
};

// Raster sequences: a row transferred with its method and bytes.
std::string Row(int method, const std::string& bytes) {
    return kEsc + "*b" + std::to_string(method) + "m" + std::to_string(bytes.size()) + "W" + bytes;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += char(uint8_t(v));
    return out;
}

TEST_F(PclJobs, PjlSettingsAndLanguage) {
    TPlot sized(kExit + "@PJL SET PAPERWIDTH=5954\r\n@PJL ENTER LANGUAGE = HPGL2\r\n" + kEsc +
                "%1BSP1;PD;PA100,100;");
    EXPECT_DOUBLE_EQ(sized.Reader->Page().X, 5954 * 1.411);
    EXPECT_EQ(sized.Reader->PjlSetting("PAPERWIDTH"), "5954");
    EXPECT_FALSE(sized.Reader->IsPCL());
    EXPECT_EQ(sized.Count(), 1);

    TPlot resolution("@PJL SET RESOLUTION = 600\r\nIN;");
    EXPECT_EQ(resolution.Reader->RasterResolution(), 600);
    EXPECT_EQ(resolution.Reader->PjlSetting("RESOLUTION"), "600");

    TPlot pcl("@PJL ENTER LANGUAGE = PCL\r\nIN;");
    EXPECT_TRUE(pcl.Reader->IsPCL());
    EXPECT_EQ(pcl.Reader->PjlSetting("ENTER LANGUAGE"), "");
    EXPECT_EQ(pcl.Reader->BuildPlotSettings(), nullptr);

    // Values that are no numbers leave the size; lines without "=" set nothing.
    TPlot words("@PJL SET PAPERLENGTH=LONG\r\n@PJL COMMENT hello\r\nIN;");
    EXPECT_EQ(words.Reader->Page().Y, 10160);
    EXPECT_EQ(words.Reader->PjlSetting("PAPERLENGTH"), "LONG");
    // A line that is not PJL is skipped to its end and the plot goes on.
    EXPECT_EQ(TPlot("@PAGE;IN;PD;PA10,10;").Count(), 1);
}

TEST_F(PclJobs, EveryPageTakesThePlotSettingsOfTheJob) {
    TPlot plot(
        "@PJL SET ORIENTATION=PORTRAIT\r\n@PJL SET PAPERWIDTH=5954\r\n"
        "@PJL SET PAPERLENGTH=8417\r\n@PJL SET LEFTMARGIN=100\r\n" +
        kEsc + "%1BIN;PD;PA10,10;PG;PD;PA20,20;");
    ASSERT_EQ(plot.Reader->LayoutNum(), 2);
    for (int32_t page = 0; page < 2; ++page) {
        const TkwPlotSettingsData& data = plot.Page(page)->PlotSettings()->Data();
        EXPECT_EQ(data.PlotRotation, pr90DegreesCounterCW) << page;
        EXPECT_DOUBLE_EQ(data.PlotPaperSize.X, 5954 * 0.035) << page;
        EXPECT_DOUBLE_EQ(data.PlotPaperSize.Y, 8417 * 0.035) << page;
        EXPECT_DOUBLE_EQ(data.PlotOrigin.X, 3.5) << page;
        EXPECT_EQ(data.PlotType, ptWindowSpecified) << page;
        EXPECT_EQ(data.PrintOrConfigName, "DWF6 ePlot.pc3") << page;
    }
}

TEST_F(PclJobs, EscapesMoveThePenAndTheCursor) {
    const struct {
        std::string plot;
        TFPoint pen;
    } cases[] = {
        // Into PCL the cursor takes the pen; back with 1 the pen takes the cursor.
        {"IN;PA400,800;" + kEsc + "%1A" + kEsc + "%0BPA10,10;" + kEsc + "%1B", {400, 800, 0}},
        {"IN;PA400,800;" + kEsc + "%0BPA10,10;", {10, 10, 0}},
        {"IN;" + kEsc + "%1A" + kEsc + "*p300x200Y" + kEsc + "%1B", {300, 200, 0}},
        {"IN;" + kEsc + "%1A" + kEsc + "*p300x200Y" + kEsc + "*p+5x-10Y" + kEsc + "%1B",
         {305, 190, 0}},
        {"IN;PA40,40;" + kEsc + "%0A" + kEsc + "*p300X" + kEsc + "%0B", {40, 40, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(TPlot(c.plot).Reader->PenPos(), c.pen) << c.plot;
    EXPECT_EQ(TPlot("IN;PA400,800;" + kEsc + "%1A").Reader->PclReader().FPenPosition,
              (TFPoint{400, 800, 0}));
    // A reset is nothing; an escape of no meaning here is skipped to the next ";".
    EXPECT_EQ(TPlot("IN;" + kEsc + "EPD;PA10,10;").Count(), 1);
    EXPECT_EQ(TPlot("IN;" + kEsc + "ZZZZ;PD;PA10,10;").Count(), 1);
    // Counted data is skipped as a whole, whatever it holds.
    EXPECT_EQ(TPlot("IN;" + kEsc + "(s5WPD;PA;PD;PA10,10;").Count(), 1);
    EXPECT_EQ(TPlot("IN;" + kEsc + "*c3WPA;PD;PA10,10;").Count(), 1);
    // ESC &l#H opens a page, ESC &u#D sets the units per inch.
    EXPECT_EQ(TPlot("IN;PD;PA10,10;" + kEsc + "&l0HPD;PA20,20;").Reader->LayoutNum(), 2);
}

TEST_F(PclJobs, AWrappedPlotGivesTheSameDrawing) {
    const std::string plots[] = {
        "IN;SP1;PD;PA100,100;",
        "IN;SP2;PD;PA10,10;PC2,0,0,255;SP1;SP2;PA20,0;",
        "IN;IP0,0,4000,4000;SC0,100,0,100;PA50,50;PD;PA60,50;",
        "IN;RO90;PD;PA400,0;",
        "IN;LT2;PA40,0;PD;AT0,-40,0,40;",
        "IN;PA0,0;PM0;PD;PA400,0,400,400,0,400;PM2;FP;EP;",
        "IN;IW0,0,400,400;PA100,100;PD;PA800,800;",
        "IN;LT2;PA0,0;PD;BZ0,100,100,100,100,0;",
        "IN;PD;PA10,10;PG;PD;PA20,20;PG;",
        "IN;SP2;FT10,25;RA100,100;CI50;ER100,100;",
        "IN;SI0.2,0.3;DT@;PA400,400;LBlabel@;",
    };
    for (const std::string& plot : plots) {
        const std::string job = kExit + "@PJL ENTER LANGUAGE = HPGL2\r\n" + kEsc + "E" + kEsc +
                                "%1B" + plot + kEsc + "%0A" + kExit;
        EXPECT_EQ(Dump(*TPlot(job).Conv), Dump(*TPlot(plot).Conv)) << plot;
    }
}

TEST_F(PclJobs, RasterRowsBecomeAnImage) {
    const std::string two = Bytes({0xF0, 0x0F});
    TPlot mono(kEsc + "*r1A" + kEsc + "*b0M" + kEsc + "*b2W" + two + kEsc + "*b2W" + two + kEsc +
               "*b2W" + two + kEsc + "*rB");
    auto images = Images(mono);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->Size(), (TFPoint{16, 3, 0}));
    EXPECT_TRUE(images[0]->IsMonoChrome());
    const TDibPicture* picture = Picture(images[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Bits(), 1);
    EXPECT_EQ(picture->Row(2, 2), (std::vector<uint8_t>{0xF0, 0x0F}));
    EXPECT_EQ(picture->Colour(0), 0xFFFFFFu);
    EXPECT_EQ(picture->Colour(1), 0u);
    // 300 dots an inch: 16 dots are 16 / 300 inch wide.
    EXPECT_NEAR(images[0]->Width(), 16 * 25.4 / 300, 1e-9);
    EXPECT_EQ(mono.Reader->PclReader().RowCount(), 0u);

    // Rows left at the end of the data are built too.
    EXPECT_EQ(Images(TPlot(kEsc + "*r1A" + Row(0, two) + Row(0, two))).size(), 1u);
    // No rows, no image; a new start lets the rows go.
    EXPECT_TRUE(Images(TPlot("IN;" + kEsc + "*r1A" + kEsc + "*rB")).empty());
    EXPECT_TRUE(Images(TPlot(kEsc + "*r1A" + Row(0, two) + kEsc + "*r1A" + kEsc + "*rB")).empty());
}

TEST_F(PclJobs, CompressionMethodsDecodeRows) {
    const std::vector<uint8_t> seed = {1, 2, 3, 4, 5, 6};
    const struct {
        const char* what;
        int method;
        std::vector<uint8_t> data, want;
    } cases[] = {
        {"as it is", 0, {7, 8}, {7, 8}},
        {"run length", 1, {3, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"run length, odd byte left", 1, {1, 9, 4}, {9, 9}},
        {"PackBits run", 2, {0xFE, 0xAA}, {0xAA, 0xAA, 0xAA}},
        {"PackBits literal", 2, {1, 7, 8, 0x80, 0xFF, 5}, {7, 8, 5, 5}},
        {"PackBits literal cut short", 2, {4, 7, 8}, {}},
        {"delta row", 3, {0x20, 9, 9}, {9, 9, 3, 4, 5, 6}},
        {"delta row with offset", 3, {0x03, 9, 0x01, 8}, {1, 2, 3, 9, 5, 8}},
        {"delta row past the seed", 3, {0x05, 7, 0x00, 8}, {1, 2, 3, 4, 5, 7, 8}},
        {"replacement literal", 9, {0x09, 7, 8}, {1, 7, 8, 4, 5, 6}},
        {"replacement run", 9, {0xA1, 0xEE}, {1, 0xEE, 0xEE, 0xEE, 5, 6}},
        {"near lossless new pixel", 10, {0x00, 0x08, 0x10, 0x20}, {0x10, 0x20, 0x40, 4, 5, 6}},
        {"near lossless delta", 10, {0x08, 0x80 | 0x04, 0x21}, {1, 2, 3, 5, 6, 8}},
        {"near lossless run of the west pixel", 10, {0xA8}, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> row;
        ASSERT_TRUE(DecodePCLRow(c.method, c.data, seed, row)) << c.what;
        EXPECT_EQ(row, c.want) << c.what;
    }
    std::vector<uint8_t> row;
    EXPECT_FALSE(DecodePCLRow(7, seed, seed, row));
    // A row beyond the row buffer is refused.
    EXPECT_THROW(DecodePCLRow(1, std::vector<uint8_t>(4000, 0xFF), {}, row), platform::Exception);

    // Method 4 cuts its data into rows of the bit width; method 5 names a method a row.
    TPlot fixed(kEsc + "*r1A" + kEsc + "*b4m8W" + Bytes({0, 0, 0, 16, 1, 2, 3, 4}) + kEsc + "*rB");
    auto images = Images(fixed);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->Size(), (TFPoint{16, 2, 0}));
    EXPECT_EQ(Picture(images[0])->Row(1, 2), (std::vector<uint8_t>{3, 4}));
    TPlot adaptive(kEsc + "*r1A" + kEsc + "*b5m12W" +
                   Bytes({1, 0, 2, 3, 0xFF, 4, 0, 1, 5, 0, 2, 9}) + kEsc + "*rB");
    images = Images(adaptive);
    ASSERT_EQ(images.size(), 1u);
    // A run-length row of four bytes, an empty row and two copies of it.
    EXPECT_EQ(images[0]->Size(), (TFPoint{32, 4, 0}));
    EXPECT_EQ(Picture(images[0])->Row(0, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Picture(images[0])->Row(3, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(PclJobs, PalettesPlanesAndPens) {
    TPlot eight(kEsc + "*v3W" + Bytes({0, 0, 3}));
    EXPECT_EQ(eight.Reader->PclReader().PaletteCount(), 256);
    EXPECT_EQ(eight.Reader->PclReader().PaletteEntry(1), 0x0000FFu);
    EXPECT_EQ(eight.Reader->PclReader().PaletteEntry(4), 0xFF0000u);
    EXPECT_EQ(eight.Reader->PclReader().PaletteEntry(7), 0xFFFFFFu);

    TPlot simple("IN;" + kEsc + "*r3U");
    EXPECT_EQ(simple.Reader->Pen(0).Color, kHPNoColor);
    const uint32_t pens[] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int32_t pen = 1; pen <= 7; ++pen) EXPECT_EQ(simple.Reader->Pen(pen).Color, pens[pen - 1]);
    EXPECT_EQ(simple.Reader->PclReader().PaletteCount(), 16);
    EXPECT_EQ(simple.Reader->PclReader().PaletteEntry(1), 0xFF0000u);  // red: blue byte first

    TPlot restored("IN;" + kEsc + "*p0P" + kEsc + "*r3U" + kEsc + "*v255a0b0c9I" + kEsc + "*p1P");
    EXPECT_EQ(restored.Reader->Pen(2).Color, 0x0000FFu);
    EXPECT_EQ(restored.Reader->Pen(3).Color, 0x008000u);
    EXPECT_EQ(restored.Reader->PclReader().PaletteEntry(9), 0u);
    EXPECT_EQ(restored.Reader->PclReader().PaletteDepth(), 0u);
    EXPECT_EQ(TPlot("IN;" + kEsc + "*v255a0b0c9I").Reader->PclReader().PaletteEntry(9), 0xFF0000u);

    // Three planes a row: the rows of V and the last one of W make one pixel row, plane 0 its
    // lowest bit.
    TPlot planes(kEsc + "*r3U" + kEsc + "*r1A" + kEsc + "*b0m1V" + Bytes({0x80}) + kEsc + "*b1V" +
                 Bytes({0x80}) + kEsc + "*b1W" + Bytes({0x40}) + kEsc + "*rB");
    auto images = Images(planes);
    ASSERT_EQ(images.size(), 1u);
    const TDibPicture* picture = Picture(images[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Bits(), 8);
    EXPECT_EQ(picture->Row(0, 2), (std::vector<uint8_t>{3, 4}));
    EXPECT_FALSE(images[0]->IsMonoChrome());
}

TEST_F(PclJobs, HostileJobsEndWithoutReadingOutside) {
    std::string pushes = "IN;";
    for (int i = 0; i < 10000; ++i) pushes += kEsc + "*p0P";
    EXPECT_EQ(TPlot(pushes).Reader->PclReader().PaletteDepth(), TpclReader::kMaxPaletteDepth);
    const struct {
        std::string job;
        TFPoint image;  // its size in pixels, (0, 0) for none
    } jobs[] = {
        // Bit counts of nothing: no raster, no division by zero.
        {kEsc + "*r0U" + kEsc + "*r1A" + Row(0, "ab") + Row(0, "cd") + kEsc + "*rB", {}},
        {kEsc + "*v3W" + Bytes({0, 0, 0}) + kEsc + "*r1A" + Row(0, "ab") + kEsc + "*rB", {}},
        // A bit width of 0 and counts before and beyond the data.
        {kEsc + "*b4m8W" + Bytes({0, 0, 0, 0, 1, 2, 3, 4}), {}},
        {kEsc + "*b-5W" + "IN;PD;PA10,10;", {}},
        {kEsc + "*b99999999999W" + "ab", {16, 1, 0}},
        {kEsc + "(s-3W" + kEsc + "*c-9W" + kEsc + "*g-7W" + kEsc + "*v-2W" + kEsc + "*b-3m2W", {}},
        {kEsc + "*b5m9W" + Bytes({5, 0xFF, 0xFF, 4, 0xFF, 0xFF, 9, 0, 0}), {}},
        {kEsc + "*b999999999Y" + kEsc + "*rB", {}},
    };
    for (const auto& j : jobs) {
        const TPlot plot(j.job);
        const auto images = Images(plot);
        ASSERT_EQ(images.size(), j.image.X > 0 ? 1u : 0u) << j.job;
        if (!images.empty()) {
            EXPECT_EQ(images[0]->Size(), j.image) << j.job;
        }
    }
    // An escape at the very end after one that was skipped.
    EXPECT_EQ(TPlot("IN;PD;PA10,10;" + kEsc + std::string("0\0;", 3) + kEsc).Count(), 1);
    // The instruction after a negative count is read.
    EXPECT_EQ(TPlot(kEsc + "*b-5W" + "IN;PD;PA10,10;").Count(), 1);
}

}  // namespace
}  // namespace ravlin
