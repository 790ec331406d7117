// The DWG probe on files built in the test: version codes and labels, the stored preview's
// entries and palette, damaged tables; and the previews of the corpus drawings.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "DwgFixtures.h"
#include "filemanager/drawings/DwgProbe.h"
#include "tests/support/Corpus.h"

using namespace qeldesk;
using namespace qeltest;

namespace {

// Passes DWG files built in memory, and those of the corpus, to the probe and checks the version
// and the preview it finds. The preview comes back as the bytes of a BMP file, which Decode loads
// with Qt, so that the tests compare pixels as a reader of the BMP would see them; bytes that do
// not load give a null image. The probe reports a preview it cannot use by an empty Bmp, without
// saying why, so the tests of damaged files look at nothing else.
QImage Decode(const std::vector<uint8_t>& bmp) {
    QImage image;
    image.loadFromData(bmp.data(), int(bmp.size()), "BMP");
    return image;
}

TEST(DwgProbe, VersionCodesAndLabels) {
    // Codes and labels are not one to one: AC1009 and AC1012 share code 2 but have labels of their
    // own, and AC1004 and AC1006 have a code but no label. A known number counts only with a zero
    // as seventh byte, so AC1015X gives code 0.
    struct Case {
        const char* Head;  // seven bytes
        uint8_t Code;
        const char* Label;
    } cases[] = {
        {"AC1004\0", 1, ""},      {"AC1006\0", 1, ""},      {"AC1009\0", 2, "R12"},
        {"AC1012\0", 2, "R13"},   {"AC1014\0", 3, "R14"},   {"AC1015\0", 4, "R2000"},
        {"AC1018\0", 5, "R2004"}, {"AC1021\0", 6, "R2007"}, {"AC1024\0", 7, "R2010"},
        {"AC1027\0", 8, "R2013"}, {"AC1032\0", 9, "R2018"}, {"AC1015X", 0, ""},
        {"AC9999\0", 0, ""},      {"AC10\0\0\0", 0, ""},
    };
    for (const Case& c : cases) {
        // The size is passed as 7 because the closing zero belongs to what is checked; a length
        // taken from the text would leave it out.
        const std::string text =
            qeldesk::DwgVersionText({reinterpret_cast<const uint8_t*>(c.Head), size_t(7)});
        EXPECT_EQ(DwgVersionCode(text), c.Code) << c.Head;
        EXPECT_EQ(DwgVersionLabel(text), c.Label) << c.Head;
    }
    EXPECT_EQ(qeldesk::DwgVersionText({}), "");
}

TEST(DwgProbe, BmpEntryAmongOthersGetsAFileHeader) {
    const std::vector<uint8_t> dib = Dib();
    const TDwgPreview p = ExtractDwgPreview(
        Dwg(std::string("AC1014\0", 7), {{1, {1, 2, 3}}, {2, dib}, {3, {9, 9}}}), false, false);
    // The stored data begins at its information header, so the probe has to put the 14 bytes of a
    // BMP file header in front and keep the rest at its length.
    ASSERT_EQ(p.Bmp.size(), 14 + dib.size());
    EXPECT_EQ(p.Bmp[0], 'B');
    EXPECT_EQ(p.Bmp[1], 'M');
    EXPECT_EQ(p.Bmp[10], 14 + 40 + 12);  // the pixels follow the three colours
    EXPECT_TRUE(p.R13OrLater);
    EXPECT_FALSE(p.R2000);
    const QImage image = Decode(p.Bmp);
    ASSERT_EQ(image.size(), QSize(4, 2));
    // BMP rows are stored from the bottom up, so row 0 of the decoded image is the last row in the
    // data.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(128, 128, 128));
}

TEST(DwgProbe, PngEntrySecondOfTwoBecomesABmp) {
    const TDwgPreview p = ExtractDwgPreview(
        Dwg(std::string("AC1027\0", 7), {{1, {1}}, {6, Png(5, 3)}}), false, false);
    EXPECT_TRUE(p.PngGeneration);
    const QImage image = Decode(p.Bmp);
    EXPECT_EQ(image.size(), QSize(5, 3));
    // The last pixel of 5 x 3 has the default blue of Png, so the conversion kept the size and the
    // order of the colour channels.
    EXPECT_EQ(image.pixel(4, 2), qRgb(0, 0, 255));
}

TEST(DwgProbe, BlackBackgroundInvertsOnlyTheGreys) {
    const auto file = Dwg(std::string("AC1018\0", 7), {{2, Dib()}});
    // The second argument asks for a black background and the third for monochrome. On black,
    // equal channels are inverted, 255 to 0 and 128 to 127, while red stays. In monochrome white
    // stays and red turns black.
    const QImage black = Decode(ExtractDwgPreview(file, true, false).Bmp);
    EXPECT_EQ(black.pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(black.pixel(1, 1), qRgb(127, 127, 127));
    EXPECT_EQ(black.pixel(2, 1), qRgb(255, 0, 0));
    const QImage mono = Decode(ExtractDwgPreview(file, false, true).Bmp);
    EXPECT_EQ(mono.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mono.pixel(2, 1), qRgb(0, 0, 0));
}

TEST(DwgProbe, DamagedOrMissingPreviewsGiveNothing) {
    const std::string r2000("AC1015\0", 7);
    std::vector<uint8_t> badSentinel = Dwg(r2000, {{2, Dib()}});
    // The preview's block starts at 0x40, so this changes its second byte; one wrong byte must be
    // enough to refuse the block.
    badSentinel[0x41] ^= 0xFF;
    std::vector<uint8_t> pastEnd = Dwg(r2000, {{2, Dib()}});
    Put32(pastEnd, 0x40 + 21 + 5, 100000);  // the entry's size
    std::vector<uint8_t> seekerPastEnd = Dwg(r2000, {{2, Dib()}});
    // The value is close to the top of 32 bits: adding 16 or more to it in 32-bit arithmetic wraps
    // round to a small offset, which would pass for a place inside the file.
    Put32(seekerPastEnd, 0x0D, 0xFFFFFFF0);
    std::vector<uint8_t> truncated = Dwg(r2000, {{2, Dib()}});
    // Only the last four bytes go, so the headers are whole and the shortage shows only when the
    // pixel data is measured.
    truncated.resize(truncated.size() - 4);
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
    } cases[] = {
        {"bad sentinel", badSentinel},
        {"entry past the end", pastEnd},
        {"seeker past the end", seekerPastEnd},
        {"pixels cut short", truncated},
        {"colour table longer than the data", Dwg(r2000, {{2, Dib(200)}})},
        {"more colours than 8 bits hold", Dwg(r2000, {{2, Dib(300)}})},
        {"only a WMF entry", Dwg(r2000, {{3, Dib()}})},
        {"damaged PNG", Dwg(std::string("AC1032\0", 7), {{6, {0x89, 'P', 'N', 'G'}}})},
        {"before R13", Dwg(std::string("AC1009\0", 7), {{2, Dib()}})},
        {"too short", {'A', 'C', '1'}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ExtractDwgPreview(c.File, false, false).Bmp.empty()) << c.Name;
    // A path that cannot be opened takes the same way out as damaged data: an empty preview, code
    // 0 and no signature.
    EXPECT_TRUE(ExtractDwgPreview("/no/such/file.dwg", false, false).Bmp.empty());
    EXPECT_EQ(DwgFileVersionCode("/no/such/file.dwg"), 0);
    EXPECT_FALSE(HasDwgSignature("/no/such/file.dwg"));
}

// Every DWG of the corpus tree, named and nested in any way: its version has a code, and from
// R13 on the preview it stores, when it stores one, decodes to a picture.
TEST(DwgProbeCorpus, StoredPreviewsOfEveryDrawingDecode) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> files = CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    VersionTally checked, previews;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string version = ReadDwgVersionText(file.string());
        // Versions are counted before the checks that leave the loop early, so the tally printed
        // at the end covers older files and those without a preview too.
        checked.Add(version);
        EXPECT_TRUE(HasDwgSignature(file.string()));
        // This comes before the check of the code, so a version older than R13 may lack one. The
        // signature is still required of it.
        if (DwgBeforeR13(version)) continue;
        EXPECT_NE(DwgVersionCode(version), 0) << version;
        const TDwgPreview p = ExtractDwgPreview(file.string(), false, false);
        EXPECT_TRUE(p.R13OrLater) << version;
        // A drawing need not store a preview, so an empty one is no failure; the second tally
        // shows how many were really decoded.
        if (p.Bmp.empty()) continue;
        previews.Add(version);
        const QImage image = Decode(p.Bmp);
        // The sizes below mean nothing for a null image, so the test ends at the first preview
        // that does not decode; the trace names the file.
        ASSERT_FALSE(image.isNull()) << version;
        EXPECT_GT(image.width(), 0);
        EXPECT_GT(image.height(), 0);
    }
    std::cout << "[ corpus   ] DWG " << checked.Text() << "; previews in " << previews.Text()
              << "\n";
}

}  // namespace
