/*
 * Checks the conversion of CALS files to TIFF, both through TRasterConversions, which picks the
 * output path and removes the file later, and through WriteCalsAsTiff, which is given the path.
 * The fixture gives each test its own folder and points TMPDIR at a "tmp" subfolder, so files left
 * by a conversion can be seen there. Sources and the encoder's scratch file lie beside that
 * subfolder and do not disturb the check. Converted pictures are read back with libtiff and
 * compared with the bitmap they were encoded from.
 */
#include "companions/imaging/CalsToTiff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "companions/imaging/CalsRaster.h"
#include "tests/companions/imaging/CalsFixtures.h"

namespace fs = std::filesystem;

namespace {

class CalsToTiffTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/cals-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "tmp");
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    // An empty oldTmp_ stands for a variable that was not set, so TMPDIR is then removed rather
    // than set to nothing.
    void TearDown() override {
        if (oldTmp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        fs::remove_all(root_);
    }

    std::string WriteSource(const std::string& bytes, const char* name = "sheet.cal") {
        const fs::path path = root_ / name;
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    bool TmpIsEmpty() const { return fs::is_empty(root_ / "tmp"); }

    fs::path root_;
    std::string oldTmp_;
};

// The pels are expected unturned; only the orientation tag differs between the cases. Angles run
// counterclockwise from rightwards, and the second counts from the first: 180,090 has pels going
// left and lines going 180 + 90 = 270, down, hence top right. 270,090 has pels going down and
// lines going 270 + 90 = 360, right, hence left top.
TEST_F(CalsToTiffTest, ConvertsEveryOrientationPelForPel) {
    // 75 is no multiple of 8, so each row ends in padding bits, which the row comparison covers
    // too.
    const TBitmap picture = TestPicture(75, 41);
    const std::string data = Group4(picture, root_.string());
    struct Case {
        const char* orient;
        uint16_t orientation;
    } cases[] = {
        {"000,270", ORIENTATION_TOPLEFT},  {"180,090", ORIENTATION_TOPRIGHT},
        {"180,270", ORIENTATION_BOTRIGHT}, {"000,090", ORIENTATION_BOTLEFT},
        {"270,090", ORIENTATION_LEFTTOP},  {"270,270", ORIENTATION_RIGHTTOP},
        {"090,090", ORIENTATION_RIGHTBOT}, {"090,270", ORIENTATION_LEFTBOT},
    };
    imaging::TRasterConversions conversions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orient);
        // 0300 differs from the default density of CalsRecords, so a fixed 200 would fail the
        // resolution check below.
        const std::string source =
            WriteSource(CalsFile(CalsRecords(75, 41, c.orient, "0300"), data), "sheet.gp4");
        const std::string tiff = conversions.ConvertCals(source);
        ASSERT_FALSE(tiff.empty());
        EXPECT_EQ(fs::path(tiff).filename(), "$$$.tif");
        TIFF* tif = TIFFOpen(tiff.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t width = 0, height = 0;
        uint16_t orientation = 0, compression = 0, unit = 0;
        float xres = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
        TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        EXPECT_EQ(width, 75u);
        EXPECT_EQ(height, 41u);
        EXPECT_EQ(orientation, c.orientation);
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(xres, 300.0f);
        EXPECT_EQ(unit, RESUNIT_INCH);
        std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
        // Rows are read in order because Group 4 codes each row against the one above it.
        for (uint32_t y = 0; y < height; ++y) {
            ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
            EXPECT_EQ(row, PackedRow(picture, y)) << "row " << y;
        }
        TIFFClose(tif);
    }
}

// A refusal is an empty path and nothing left in the temporary folder. One conversions object
// serves all the cases, so a failure must not spoil the later ones.
TEST_F(CalsToTiffTest, DamagedFilesConvertToNothing) {
    const TBitmap picture = TestPicture(64, 30);
    const std::string data = Group4(picture, root_.string());
    const std::string sound = CalsFile(CalsRecords(64, 30), data);
    std::string noise(data.size(), '\0');
    // A fixed pattern, the same in each run: 0xA5, then 0xA5 ^ 37 = 0x80, and so on.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char(0xA5 ^ (i * 37));
    // 1000 bytes end inside the eighth record, before the pel count at 8 * 128 = 1024; 2048 bytes
    // are the whole header without data. The 300-row header promises ten times the rows that the
    // data holds.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"header cut short", sound.substr(0, 1000)},
        {"header alone", sound.substr(0, 2048)},
        {"data cut in half", sound.substr(0, 2048 + data.size() / 2)},
        {"data of another picture size", CalsFile(CalsRecords(64, 300), data)},
        {"noise for data", CalsFile(CalsRecords(64, 30), noise)},
        {"no pel count", CalsFile({"rtype: 1", "rorient: 000,270"}, data)},
        {"pel count of 0", CalsFile(CalsRecords(0, 30), data)},
        {"pel count too large", CalsFile(CalsRecords(64, 30000000), data)},
        {"pel count not a number", CalsFile({"rtype: 1", "rpelcnt: abc,def"}, data)},
        {"type 2", CalsFile({"rtype: 2", "rpelcnt: 000064,000030"}, data)},
        {"orientation off the axes", CalsFile(CalsRecords(64, 30, "045,270"), data)},
        {"line progression along the pels", CalsFile(CalsRecords(64, 30, "000,180"), data)},
    };
    imaging::TRasterConversions conversions;
    for (const Case& c : cases) {
        EXPECT_EQ(conversions.ConvertCals(WriteSource(c.file)), "") << c.what;
        EXPECT_TRUE(TmpIsEmpty()) << c.what << ": a failed conversion left a file";
    }
    EXPECT_EQ(conversions.ConvertCals((root_ / "absent.cal").string()), "");
    // The undamaged file still converts with the same object, after all the refusals.
    EXPECT_NE(conversions.ConvertCals(WriteSource(sound)), "");
    // Pins the exact text, with its trailing blank.
    EXPECT_STREQ(imaging::kFileNotReadable, "File not readable: ");
}

TEST_F(CalsToTiffTest, EachConversionHasItsOwnFileUntilTheCleanUp) {
    const TBitmap picture = TestPicture(40, 20);
    const std::string source =
        WriteSource(CalsFile(CalsRecords(40, 20), Group4(picture, root_.string())));
    // Declared outside the block so that the files can still be looked for after the destructor
    // has run.
    std::string first, second;
    {
        imaging::TRasterConversions conversions;
        first = conversions.ConvertCals(source);
        second = conversions.ConvertCals(source);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_NE(first, second);
        EXPECT_TRUE(fs::exists(first));
        EXPECT_TRUE(fs::exists(second));
        // Clear removes the files but leaves the object usable, as the conversion after it shows.
        conversions.Clear();
        EXPECT_FALSE(fs::exists(first));
        EXPECT_FALSE(fs::exists(second));
        EXPECT_TRUE(TmpIsEmpty());
        first = conversions.ConvertCals(source);
        ASSERT_FALSE(first.empty());
    }
    EXPECT_FALSE(fs::exists(first)) << "the conversions' end removes what is left";
    EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(CalsToTiffTest, NeverWritesThroughAnExistingName) {
    const TBitmap picture = TestPicture(16, 8);
    const std::string file = CalsFile(CalsRecords(16, 8), Group4(picture, root_.string()));
    const fs::path target = root_ / "taken.tif";
    std::ofstream(target) << "someone else's";
    // The link points at nothing yet; an open that followed it would create "elsewhere", which is
    // looked for below.
    fs::create_symlink(root_ / "elsewhere", root_ / "link.tif");
    // Only a view, so the string must stay alive and unchanged while it is in use.
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    EXPECT_FALSE(imaging::WriteCalsAsTiff(bytes, target.string()));
    EXPECT_FALSE(imaging::WriteCalsAsTiff(bytes, (root_ / "link.tif").string()));
    EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
    std::ifstream in(target);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "someone else's");
    // A missing parent folder gives false as well, not an exception.
    EXPECT_FALSE(imaging::WriteCalsAsTiff(bytes, (root_ / "no" / "folder.tif").string()));
}

}  // namespace
