/*
 * Checks the WMF writer from both ends: some tests read the bytes it produces by offset, others
 * send them back through the translator, the EMF reader and Metafile and compare sizes and pixels.
 * Word and Long do the byte reading, SixColours supplies a small image whose pixels all differ,
 * and Translated turns WMF bytes into EMF records. Sizes that do not fit sixteen signed bits have
 * to throw EWriteError, whether they come from a window call, an image or a whole metafile.
 */
#include "platform/graphics/base/WmfWriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/StreamErrors.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/base/EmfReader.h"
#include "platform/graphics/base/WmfTranslator.h"

using namespace platform;

namespace {

// Low byte first. There is no bounds check, so at + 1 must lie inside b; callers assert or compare
// sizes before reading further.
uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}
uint32_t Long(const std::vector<uint8_t>& b, size_t at) {
    // The high word is widened before the shift: a uint16_t promotes to signed int, and 0x8000 or
    // more moved up sixteen bits would not fit there.
    return Word(b, at) | (uint32_t(Word(b, at + 2)) << 16);
}

// A 3 x 2 image of six colours, top row first.
DibImage SixColours() {
    DibImage img;
    img.Width = 3;
    img.Height = 2;
    img.Pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    return img;
}

// The records of the EMF that our reader makes of a WMF.
std::vector<EmfRecord> Translated(const std::vector<uint8_t>& wmf, std::vector<uint8_t>& emf) {
    // The EMF bytes move into the caller's vector before the reader is built on it, so they stay
    // alive beside the returned records. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    WmfTranslation t = TranslateWmf(wmf);
    EXPECT_EQ(t.Skipped, 0u);
    EXPECT_EQ(t.Error, "");
    emf = std::move(t.Emf);
    return EmfReader(emf).Records();
}

}  // namespace

TEST(WmfWriter, HeadersCountTheFileInWords) {
    const std::vector<uint8_t> wmf = WriteWmfImage(SixColours(), {30, 20});
    ASSERT_TRUE(IsWmfData(wmf));
    // Placeable header: key, box, 96 units an inch, and the exclusive or of its ten words.
    EXPECT_EQ(Long(wmf, 0), WMF_PLACEABLE_KEY);
    // The box is in target units, 30 by 20, not the image's 3 by 2 pixels.
    EXPECT_EQ(Word(wmf, 6), 0);
    EXPECT_EQ(Word(wmf, 10), 30);
    EXPECT_EQ(Word(wmf, 12), 20);
    EXPECT_EQ(Word(wmf, 14), 96);
    uint16_t sum = 0;
    for (size_t at = 0; at < 20; at += 2) sum ^= Word(wmf, at);
    EXPECT_EQ(Word(wmf, 20), sum);
    // Metafile header: its own nine words, then the whole size and the largest record in words.
    EXPECT_EQ(Word(wmf, 22 + 2), 9);
    EXPECT_EQ(Word(wmf, 22 + 4), 0x0300);
    // The size leaves out the 22 bytes of the placeable header, which stands in front of the
    // metafile proper.
    EXPECT_EQ(size_t(Long(wmf, 22 + 6)) * 2, wmf.size() - 22);
    // Records: map mode, window origin, window extent, the bitmap (the largest), end.
    size_t at = 22 + 18;
    std::vector<uint16_t> functions;
    uint32_t largest = 0;
    // Six bytes are the smallest record, a long size and a function word. Asserting at least 3
    // words also keeps the walk moving, since a size of 0 would loop for ever.
    while (at + 6 <= wmf.size()) {
        const uint32_t words = Long(wmf, at);
        ASSERT_GE(words, 3u);
        functions.push_back(Word(wmf, at + 4));
        largest = std::max(largest, words);
        at += size_t(words) * 2;
    }
    // A record size that is too large overshoots the end and fails here.
    EXPECT_EQ(at, wmf.size());
    EXPECT_EQ(functions, (std::vector<uint16_t>{0x0103, 0x020B, 0x020C, 0x0F43, 0x0000}));
    EXPECT_EQ(Long(wmf, 22 + 12), largest);
}

TEST(WmfWriter, AnImageComesBackThroughOurReader) {
    std::vector<uint8_t> emf;
    const std::vector<EmfRecord> records = Translated(WriteWmfImage(SixColours(), {30, 20}), emf);
    const auto blit = std::find_if(records.begin(), records.end(),
                                   [](const EmfRecord& r) { return r.Type == EMR_STRETCHDIBITS; });
    ASSERT_NE(blit, records.end());
    const EmfBlit b = ReadEmfBlit(*blit);
    EXPECT_EQ(b.Dest, (TPoint{0, 0}));
    EXPECT_EQ(b.DestSize, (TSize{30, 20}));
    EXPECT_EQ(b.SrcSize, (TSize{3, 2}));

    Metafile m;
    m.LoadFromBytes(WriteWmfImage(SixColours(), {30, 20}));
    EXPECT_EQ(m.Width(), 30);
    EXPECT_EQ(m.Height(), 20);
    Bitmap out(30, 20, pf24bit);
    // White is none of the six colours, so a spot left unpainted fails below.
    out.Fill(clWhite);
    m.Draw(out.GetCanvas(), {0, 0, 30, 20});
    // Each pixel of the image covers 10 x 10; their middles keep the colours.
    const TColor expected[2][3] = {
        {RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255)},
        {RGBColor(255, 255, 0), RGBColor(0, 255, 255), RGBColor(255, 0, 255)}};
    // Row 1, column 2 reads pixel (25, 15) and expects magenta. Rows in the wrong order would put
    // yellow at (5, 5), where red is expected.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(out.Pixel(col * 10 + 5, row * 10 + 5), expected[row][col])
                << "row " << row << ", column " << col;
}

TEST(WmfWriter, RecordsArePaddedAndCoordinatesKeptToSixteenBits) {
    WmfWriter w;
    const uint16_t words[] = {7};
    const uint8_t odd[] = {1, 2, 3};
    w.Record(0x0521, words, odd);
    // With no placeable header the metafile header starts at byte 0, so its fields sit 22 bytes
    // lower than in the first test and the first record begins at 18.
    const std::vector<uint8_t> bytes = w.Finish(std::nullopt, 2);
    EXPECT_FALSE(Long(bytes, 0) == WMF_PLACEABLE_KEY);
    EXPECT_EQ(Word(bytes, 10), 2) << "object count";
    // Size 3 + 1 + 2 words: three bytes take two words, the last padded.
    EXPECT_EQ(Long(bytes, 18), 6u);
    // Byte 29: record start 18, 6 for size and function, 2 for the single parameter word, 3 for
    // the odd bytes.
    EXPECT_EQ(bytes[18 + 6 + 2 + 3], 0);
    EXPECT_EQ(size_t(Long(bytes, 6)) * 2, bytes.size());

    WmfWriter far;
    // The range is that of signed words, -32768 to 32767: 33000 would fit an unsigned word but is
    // refused too.
    EXPECT_THROW(far.SetWindowExt({40000, 10}), EWriteError);
    EXPECT_THROW(far.SetWindowOrg({0, -40000}), EWriteError);
    EXPECT_THROW(WriteWmfImage(SixColours(), {33000, 10}), EWriteError);
}

TEST(WmfWriter, AMetafileSavedAsWmfDrawsTheSamePicture) {
    Metafile source;
    source.SetWidth(64);
    source.SetHeight(40);
    {
        // The canvas lives only in this block, so it is gone before source is converted or drawn.
        MetafileCanvas c(source);
        c.SetBrushColor(RGBColor(200, 0, 0));
        c.FillRect({0, 0, 32, 40});
        c.SetBrushColor(RGBColor(0, 0, 160));
        c.FillRect({32, 20, 64, 40});
    }
    Metafile copy;
    copy.LoadFromBytes(GraphicToWmf(source));
    EXPECT_EQ(copy.Width(), 64);
    EXPECT_EQ(copy.Height(), 40);
    Bitmap a(64, 40, pf24bit), b(64, 40, pf24bit);
    a.Fill(clWhite);
    b.Fill(clWhite);
    source.Draw(a.GetCanvas(), {0, 0, 64, 40});
    copy.Draw(b.GetCanvas(), {0, 0, 64, 40});
    // One total gives a single failure message instead of up to 2560, one for each pixel.
    int differences = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) differences += a.Pixel(x, y) != b.Pixel(x, y);
    EXPECT_EQ(differences, 0);
    // x 48 is right of the first rectangle, and y 10 is above the second, which starts at 20.
    EXPECT_EQ(b.Pixel(48, 10), clWhite) << "the undrawn part is white";
}

TEST(WmfWriter, LargePicturesKeepTheirSizeWithAReducedBitmap) {
    Metafile wide;
    wide.SetWidth(8000);
    wide.SetHeight(100);
    { MetafileCanvas c(wide); }
    std::vector<uint8_t> emf;
    const std::vector<EmfRecord> records = Translated(GraphicToWmf(wide), emf);
    const auto blit = std::find_if(records.begin(), records.end(),
                                   [](const EmfRecord& r) { return r.Type == EMR_STRETCHDIBITS; });
    ASSERT_NE(blit, records.end());
    EXPECT_EQ(ReadEmfBlit(*blit).DestSize, (TSize{8000, 100}));
    // The height shrinks in the same ratio as the width, 100 * MaxWmfBitmapSide / 8000, in whole
    // pixels. The 51 depends on that constant and must change with it.
    EXPECT_EQ(ReadEmfBlit(*blit).SrcSize, (TSize{MaxWmfBitmapSide, 51}));

    Metafile huge;
    huge.SetWidth(40000);
    huge.SetHeight(10);
    // Reducing the bitmap does not help here, because the full width of 40000 would still have to
    // be written as a coordinate.
    EXPECT_THROW(GraphicToWmf(huge), EWriteError);
}
