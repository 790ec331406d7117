// The version table and the preview block of DWG files, on files built in the test: one table
// answers the reader and the file manager alike, and a preview entry is taken only inside the
// file and only of the kinds asked for.
#include "CAD/base/DwgStamp.h"

#include <gtest/gtest.h>

#include "CAD/base/Constants.h"
#include "tests/support/DwgPreviewFiles.h"

using namespace ravlin;

namespace {

std::vector<uint8_t> StampFile(const std::vector<qeltest::Entry>& entries) {
    return qeltest::Dwg(std::string("AC1027\0", 7), entries);
}

// A 24-bit 2 x 1 DIB: no colour table, one row of eight bytes.
std::vector<uint8_t> StampDib() {
    std::vector<uint8_t> d(40 + 8, 0);
    qeltest::Put32(d, 0, 40);
    qeltest::Put32(d, 4, 2);
    qeltest::Put32(d, 8, 1);
    d[12] = 1;
    d[14] = 24;
    return d;
}

}  // namespace

TEST(DwgStamp, EveryListedVersionIsWhatTheReaderTakesItFor) {
    for (const char* text :
         {"AC2.10", "AC1001", "AC1004", "AC1006", "AC1009", "AC1012", "AC1013", "AC1014", "AC1015",
          "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
        const TkwDwgVersionRow* row = FindDwgVersion(text);
        ASSERT_NE(row, nullptr) << text;
        TkwDWGVersion version = acR09;
        EXPECT_EQ(GetDWGVersionFromHeader(text, version), 0) << text;
        EXPECT_EQ(version, row->Version) << text;
        // From R13 on the file manager groups and labels each version.
        if (row->Version >= acR13) {
            EXPECT_NE(row->BrowserCode, 0) << text;
            EXPECT_FALSE(row->Label.empty()) << text;
        }
    }
    EXPECT_EQ(FindDwgVersion("AC1015 and more")->Version, acR2000);  // six characters count
    EXPECT_EQ(FindDwgVersion("AC1016"), nullptr);
    EXPECT_EQ(FindDwgVersion("AC10"), nullptr);
}

TEST(DwgStamp, StampTextEndsAtTheFirstZeroOfSevenBytes) {
    const auto text = [](const char* head, size_t n) {
        return DwgStampText({reinterpret_cast<const uint8_t*>(head), n});
    };
    EXPECT_EQ(text("AC1018\0", 7), "AC1018");
    EXPECT_EQ(text("AC10\0\0\0", 7), "AC10");
    EXPECT_EQ(text("AC1018X", 7), "");
    EXPECT_EQ(text("AC1018", 6), "");
}

TEST(DwgStamp, PreviewTakesTheFirstEntryOfTheKindsAsked) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const std::vector<uint8_t> file = StampFile({{1, {7, 7}}, {6, png}, {2, StampDib()}});
    const TkwDwgPreviewImage dibOnly = ReadDwgPreviewImage(file, false);
    EXPECT_EQ(dibOnly.Format, TkwDwgPreviewImage::Dib);
    EXPECT_EQ(dibOnly.Bytes, StampDib());
    const TkwDwgPreviewImage either = ReadDwgPreviewImage(file, true);
    EXPECT_EQ(either.Format, TkwDwgPreviewImage::Png);
    EXPECT_EQ(either.Bytes, png);
}

TEST(DwgStamp, PreviewEntriesOutsideTheFileGiveNothing) {
    std::vector<uint8_t> pastEnd = StampFile({{2, StampDib()}});
    qeltest::Put32(pastEnd, 0x40 + 21 + 5, 0xFFFFFFFF);  // the entry's size
    std::vector<uint8_t> startPastEnd = StampFile({{2, StampDib()}});
    qeltest::Put32(startPastEnd, 0x40 + 21 + 1, 0xFFFFFFF0);
    std::vector<uint8_t> tableCut = StampFile({{2, StampDib()}});
    tableCut[0x40 + 20] = 200;  // more entries than the file holds
    std::vector<uint8_t> seeker = StampFile({{2, StampDib()}});
    qeltest::Put32(seeker, DwgImageSeekerOffset, 0xFFFFFFF0);
    std::vector<uint8_t> sentinel = StampFile({{2, StampDib()}});
    sentinel[0x40] ^= 1;
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
    } cases[] = {
        {"size past the end", pastEnd}, {"start past the end", startPastEnd},
        {"table cut short", tableCut},  {"seeker past the end", seeker},
        {"sentinel changed", sentinel}, {"no room for a seeker", std::vector<uint8_t>(10, 0)}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadDwgPreviewImage(c.File, true).Format, TkwDwgPreviewImage::None) << c.Name;
}

TEST(DwgStamp, BmpOfDibPointsPastItsColoursAndRefusesBitmapsLargerThanTheirBytes) {
    const std::vector<uint8_t> bmp = DwgBmpOfDib(StampDib());
    ASSERT_EQ(bmp.size(), 14 + StampDib().size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[10], 14 + 40);  // no colour table
    std::vector<uint8_t> noTable = DwgBmpOfDib(StampDib());
    EXPECT_TRUE(DwgBmpColourTable(noTable).empty());

    std::vector<uint8_t> tall = StampDib();
    qeltest::Put32(tall, 8, 2);  // two rows in the bytes of one
    EXPECT_TRUE(DwgBmpOfDib(tall).empty());
    std::vector<uint8_t> eightBit = StampDib();
    eightBit[14] = 8;
    qeltest::Put32(eightBit, 32, 2);  // two colours: the 8-byte table leaves no room for the row
    EXPECT_TRUE(DwgBmpOfDib(eightBit).empty());
    eightBit.resize(eightBit.size() + 4);
    std::vector<uint8_t> bmp8 = DwgBmpOfDib(eightBit);
    ASSERT_EQ(bmp8.size(), 14 + 52u);
    EXPECT_EQ(bmp8[10], 14 + 40 + 8);
    EXPECT_EQ(DwgBmpColourTable(bmp8).size(), 8u);
    EXPECT_TRUE(DwgBmpOfDib(std::vector<uint8_t>(39, 0)).empty());
}
