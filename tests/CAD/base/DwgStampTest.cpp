// The version table and the preview block of DWG files, on files built in the test: one table
// answers the reader and the file manager alike, and a preview entry is taken only inside the
// file and only of the kinds asked for.
#include "CAD/base/DwgStamp.h"

#include <gtest/gtest.h>

#include "CAD/base/Constants.h"
#include "tests/support/DwgPreviewFiles.h"

using namespace ravlin;

namespace {

using Bytes = std::vector<uint8_t>;
using qeltest::Put32;

Bytes File(const std::vector<qeltest::Entry>& entries) {
    return qeltest::Dwg(std::string("AC1027\0", 7), entries);
}

// A 24-bit 2 x 1 DIB: no colour table, one row of eight bytes.
Bytes Dib() {
    Bytes d(40 + 8, 0);
    Put32(d, 0, 40);
    Put32(d, 4, 2);
    Put32(d, 8, 1);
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
    const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const Bytes file = File({{1, {7, 7}}, {6, png}, {2, Dib()}});
    const TkwDwgPreviewImage dibOnly = ReadDwgPreviewImage(file, false);
    EXPECT_EQ(dibOnly.Format, TkwDwgPreviewImage::Dib);
    EXPECT_EQ(dibOnly.Bytes, Dib());
    const TkwDwgPreviewImage either = ReadDwgPreviewImage(file, true);
    EXPECT_EQ(either.Format, TkwDwgPreviewImage::Png);
    EXPECT_EQ(either.Bytes, png);
}

TEST(DwgStamp, PreviewEntriesOutsideTheFileGiveNothing) {
    Bytes pastEnd = File({{2, Dib()}});
    Put32(pastEnd, 0x40 + 21 + 5, 0xFFFFFFFF);  // the entry's size
    Bytes startPastEnd = File({{2, Dib()}});
    Put32(startPastEnd, 0x40 + 21 + 1, 0xFFFFFFF0);
    Bytes tableCut = File({{2, Dib()}});
    tableCut[0x40 + 20] = 200;  // more entries than the file holds
    Bytes seeker = File({{2, Dib()}});
    Put32(seeker, DwgImageSeekerOffset, 0xFFFFFFF0);
    Bytes sentinel = File({{2, Dib()}});
    sentinel[0x40] ^= 1;
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {{"size past the end", pastEnd}, {"start past the end", startPastEnd},
                 {"table cut short", tableCut},  {"seeker past the end", seeker},
                 {"sentinel changed", sentinel}, {"no room for a seeker", Bytes(10, 0)}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadDwgPreviewImage(c.File, true).Format, TkwDwgPreviewImage::None) << c.Name;
}

TEST(DwgStamp, BmpOfDibPointsPastItsColoursAndRefusesBitmapsLargerThanTheirBytes) {
    const Bytes bmp = DwgBmpOfDib(Dib());
    ASSERT_EQ(bmp.size(), 14 + Dib().size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[10], 14 + 40);  // no colour table
    Bytes noTable = DwgBmpOfDib(Dib());
    EXPECT_TRUE(DwgBmpColourTable(noTable).empty());

    Bytes tall = Dib();
    Put32(tall, 8, 2);  // two rows in the bytes of one
    EXPECT_TRUE(DwgBmpOfDib(tall).empty());
    Bytes eightBit = Dib();
    eightBit[14] = 8;
    Put32(eightBit, 32, 2);  // two colours: the 8-byte table leaves no room for the row
    EXPECT_TRUE(DwgBmpOfDib(eightBit).empty());
    eightBit.resize(eightBit.size() + 4);
    Bytes bmp8 = DwgBmpOfDib(eightBit);
    ASSERT_EQ(bmp8.size(), 14 + 52u);
    EXPECT_EQ(bmp8[10], 14 + 40 + 8);
    EXPECT_EQ(DwgBmpColourTable(bmp8).size(), 8u);
    EXPECT_TRUE(DwgBmpOfDib(Bytes(39, 0)).empty());
}
