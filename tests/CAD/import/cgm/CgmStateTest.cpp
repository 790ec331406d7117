// The metafile state: defaults after a reset, the setters with effects, colours by index and
// by value, and the copies a reader takes of it.
#include <gtest/gtest.h>

#include "CAD/import/cgm/CgmReaderBin.h"
#include "CAD/import/cgm/CgmReaderStr.h"
#include "CgmFiles.h"

namespace ravlin {
namespace {

using cgmtest::Bytes;
using cgmtest::Params;
using cgmtest::Writer;

// The fourth component is fixed at 0, so two colours made here compare equal exactly when their
// three values do.
TkwCgmColor Rgb(uint32_t r, uint32_t g, uint32_t b) {
    TkwCgmColor c;
    c.Model = cmlRGB;
    c.Components = {r, g, b, 0};
    return c;
}

TEST(CgmState, ResetGivesOneWhiteEntryAndBlackForIndexOne) {
    TkwContainer c;
    // Three entries go in first, so the reset has to replace a filled table and cannot pass by
    // leaving an empty one alone.
    c.TableColor().assign({1, 2, 3});
    c.Reset(crtBin);
    ASSERT_EQ(c.TableColor().size(), 1u);
    EXPECT_EQ(c.TableColor()[0], 0xFFFFFFu);
    EXPECT_EQ(c.Context().Line().Colour(), TkwCgmColor::FromIndex(1));
    EXPECT_EQ(c.GetColorByIndex(1), 0x000000u);
    // Index 1 is not in the one-entry table, so its colour is chosen against the background: black
    // on white before this call, white on black after it. Index 0 answers with the background
    // itself, and a negative index gives white.
    c.SetBackgroundColour(0x000000);
    EXPECT_EQ(c.GetColorByIndex(1), 0xFFFFFFu);
    EXPECT_EQ(c.GetColorByIndex(-1), 0xFFFFFFu);
    EXPECT_EQ(c.GetColorByIndex(0), 0x000000u);
    EXPECT_EQ(c.Precision().RealPrecision(), rpFixed);
}

TEST(CgmState, VDCTypeSetsTheExtentAndTheDefaultWidths) {
    TkwContainer c;
    c.Reset(crtBin);
    // Both widths are fractions of the extent's side, a ten-thousandth for lines and a thousandth
    // for markers. A side of 32767 gives 3.2767 and 32.767, and the side of 1 that real
    // coordinates bring gives 0.0001 and 0.001.
    EXPECT_DOUBLE_EQ(c.Context().Line().Width, 3.2767);
    EXPECT_DOUBLE_EQ(c.Context().Marker().Width, 32.767);
    c.Precision().SetVDCType(vdcReal);
    const TFRect e = c.Precision().VDCExtents();
    EXPECT_EQ(e.Left, 0);
    EXPECT_EQ(e.Top, 0);
    EXPECT_EQ(e.Right, 1);
    EXPECT_EQ(e.Bottom, 1);
    EXPECT_DOUBLE_EQ(c.Context().Line().Width, 0.0001);
    EXPECT_DOUBLE_EQ(c.Context().Marker().Width, 0.001);
    // Other spec modes keep their own defaults.
    c.Precision().SetLineWidthSpecMode(wsmMM);
    EXPECT_DOUBLE_EQ(c.Context().Line().Width, 0.35);
    c.Precision().SetEdgeWidthSpecMode(wsmScaled);
    EXPECT_DOUBLE_EQ(c.Context().Edge().Width, 1.0);
}

TEST(CgmState, SelectionModeKeepsAColourTheFileSet) {
    TkwContainer c;
    c.Reset(crtBin);
    // Line and edge get a colour explicitly while text is left alone. The mode switch below has to
    // keep both set colours, and text must still report its colour as not set: IsInitValue is
    // false for it, but true for a colour that went through SetColour, as the copy test shows.
    c.Context().Line().SetColour(TkwCgmColor::FromIndex(5));
    c.Context().Edge().SetColour(Rgb(1, 2, 3));
    c.Precision().SetColourSelectionMode(cmDirect);
    EXPECT_EQ(c.Context().Line().Colour(), TkwCgmColor::FromIndex(5));
    EXPECT_EQ(c.Context().Edge().Colour(), Rgb(1, 2, 3));
    EXPECT_EQ(c.Context().Text().Colour(), TkwCgmColor::FromIndex(1));
    EXPECT_FALSE(c.Context().Text().IsInitValue(pvColour));
}

TEST(CgmState, AssignCopiesValuesNotTheTable) {
    TkwContainer a, b;
    a.TableColor().assign({0xFFFFFF, 0x0000FF, 0x00FF00});
    a.Precision().SetVDCType(vdcReal);
    a.Context().Line().SetColour(TkwCgmColor::FromIndex(2));
    a.Context().Text().CharacterHeight = 7;
    // The copy is taken before the source changes again. If the two containers shared the table or
    // the text attributes, the writes to a that follow would show up in b.
    b.Assign(a);
    a.TableColor()[1] = 0;
    a.Context().Text().CharacterHeight = 1;
    EXPECT_EQ(b.TableColor(), (std::vector<uint32_t>{0xFFFFFF, 0x0000FF, 0x00FF00}));
    EXPECT_EQ(b.Precision().VDCType(), vdcReal);
    EXPECT_EQ(b.Context().Line().Colour(), TkwCgmColor::FromIndex(2));
    // The mark that the colour was set travels with it, so a later mode switch can treat the copy
    // like the source.
    EXPECT_TRUE(b.Context().Line().IsInitValue(pvColour));
    EXPECT_EQ(b.Context().Text().CharacterHeight, 7);
}

// A binary reader positioned inside one element whose parameters are the given bytes.
std::unique_ptr<TkwCGMReaderBin> InElement(const Bytes& params) {
    Params p;
    p.b = params;
    Writer w;
    w.Element(1, 1, p);
    auto r = std::make_unique<TkwCGMReaderBin>();
    r->InitInternalParams(w.bytes);
    // Reading the header leaves the reader at the first parameter byte, which is where the colour
    // reads of the tests begin.
    r->ReadTagHeader();
    return r;
}

// Indices narrower than a byte are taken from its high bits down: 0x6C is 01 10 11 00 and gives 1,
// 2, 3, 0 at two bits. Wider ones are whole bytes with the highest first, so 01 00 02 is 0x010002.
TEST(CgmColours, PackedIndicesAgainstWholeBytes) {
    struct Case {
        int32_t Bits;
        Bytes Data;
        std::vector<uint32_t> Expected;
    };
    const Case cases[] = {
        {1, {0xA0}, {1, 0, 1, 0}},
        {2, {0x6C}, {1, 2, 3, 0}},
        {4, {0x5A, 0xF0}, {5, 10, 15, 0}},
        {8, {0x05, 0xFF}, {5, 255}},
        {16, {0x01, 0x02, 0x00, 0x03}, {0x0102, 3}},
        {24, {0x01, 0x00, 0x02}, {0x010002}},
        {32, {0xFF, 0xFF, 0xFF, 0xFE}, {0xFFFFFFFE}},
    };
    for (const Case& c : cases) {
        auto r = InElement(c.Data);
        r->Precision().SetColourIndexPrecision(c.Bits);
        // Bit reading is started once, after the precision is known and before the first index.
        // The reads in the loop then carry on inside the same byte; starting again for each index
        // would return the first one every time.
        r->BeginReadBits();
        for (uint32_t expected : c.Expected)
            EXPECT_EQ(r->ReadCI().Index, expected) << c.Bits << " bits";
    }
}

TEST(CgmColours, DirectColoursByModelAndExtent) {
    struct Case {
        const char* Name;
        TkwCgmColorModel Model;
        int32_t Precision;
        bool Extent;  // the extent 0 to 4095
        Bytes Data;
        TkwColorCAD Expected;
    };
    // Components are scaled to 0 to 255 and cut, not rounded: 0x8000 at 16 bits is 32768 * 255 /
    // 65535 = 127.5, stored as 0x7F. Red lands in the lowest byte of the result.
    const Case cases[] = {
        {"RGB at 8 bits", cmlRGB, 8, false, {255, 128, 0}, {acRGBColor, 0x0080FF, {}}},
        // Declaring the model sets no extent of its own: the precision's range stays.
        {"RGB at 16 bits",
         cmlRGB,
         16,
         false,
         {0xFF, 0xFF, 0x80, 0x00, 0, 0},
         {acRGBColor, 0x007FFF, {}}},
        // 32-bit components times 255 need 64 bits.
        {"RGB at 32 bits",
         cmlRGB,
         32,
         false,
         {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0},
         {acRGBColor, 0x007FFF, {}}},
        {"extent 0 to 4095", cmlRGB, 16, true, {0x0F, 0xFF, 0, 0, 0, 0}, {acRGBColor, 0xFF, {}}},
        {"another model reads nothing", cmlCIELAB, 8, false, {9, 9, 9}, {acIndexColor, 256, {}}},
    };
    for (const Case& c : cases) {
        auto r = InElement(c.Data);
        r->Precision().SetColourPrecision(c.Precision);
        r->Precision().SetColourModel(c.Model);
        // With this extent 0x0FFF is the full value and becomes 255; against the whole 16-bit
        // range it would come out as 15.
        if (c.Extent) {
            r->Precision().SetColourValueMin(Rgb(0, 0, 0));
            r->Precision().SetColourValueMax(Rgb(4095, 4095, 4095));
        }
        const int64_t before = r->Position();
        const TkwCgmColor colour = r->ReadCD();
        EXPECT_EQ(r->ColorToColorCAD(colour), c.Expected) << c.Name;
        if (c.Model == cmlCIELAB) {
            EXPECT_EQ(r->Position(), before) << c.Name;
        }
    }
}

TEST(CgmColours, ColourModelWithoutExtentKeepsColoursInAFile) {
    // COLOUR MODEL RGB then a background colour: the colour stays as written.
    Writer w;
    w.BeginMetafile();
    w.Element(1, 19, Params{}.I16(1));
    w.Element(2, 7, Params{}.Raw({255, 0, 0}));
    auto r = std::make_unique<TkwCGMReaderBin>();
    r->InitInternalParams(w.bytes);
    r->ReadTagHeader();
    // Moves past the first element without reading its parameters. Each element needs its header
    // read before its body, and the model has to be read before the colour that depends on it.
    r->DoNextTag();
    r->ReadTagHeader();
    r->ReadColorModel();
    r->DoNextTag();
    r->ReadTagHeader();
    EXPECT_EQ(r->ColorToRGB(r->ReadCD()), 0x0000FFu);
}

TEST(CgmColours, CmykAndTheColourTable) {
    TkwCGMReaderBin r;
    TkwCgmColor c;
    c.Model = cmlCMYK;
    // Each ink takes away its opposite: no cyan leaves red at 255, while full magenta and yellow
    // remove green and blue. Full black alone gives 0 for all three.
    c.Components = {0, 255, 255, 0};
    EXPECT_EQ(r.ColorToRGB(c), 0x0000FFu);
    c.Components = {0, 0, 0, 255};
    EXPECT_EQ(r.ColorToRGB(c), 0x000000u);
    r.ContainerCGMData().TableColor().assign({0xFFFFFF, 0x123456});
    EXPECT_EQ(r.ColorToRGB(TkwCgmColor::FromIndex(1)), 0x123456u);
    // Index 7 lies beyond the two entries and falls back to black instead of reading outside the
    // table.
    EXPECT_EQ(r.ColorToRGB(TkwCgmColor::FromIndex(7)), 0x000000u);
}

TEST(CgmColours, CharacterSetCodePages) {
    EXPECT_EQ(CgmCharacterSetCodePage(1, "A"), 28591);
    EXPECT_EQ(CgmCharacterSetCodePage(1, "H"), 28598);
    EXPECT_EQ(CgmCharacterSetCodePage(0, "B"), 20127);
    // The type and the designator count together: "A" has a code page with type 1 but none with
    // type 0. A pair that has no code page answers 0.
    EXPECT_EQ(CgmCharacterSetCodePage(0, "A"), 0);
    EXPECT_EQ(CgmCharacterSetCodePage(2, "B"), 0);
    EXPECT_EQ(CgmCharacterSetCodePage(1, ""), 0);
}

TEST(CgmColours, SavedStateComesBack) {
    TkwCGMReaderBin r;
    r.Precision().SetColourPrecision(8);
    // The table of a new reader already holds its white entry, so this colour becomes entry 1 and
    // two entries are expected back.
    r.ContainerCGMData().TableColor().push_back(0x00FF00);
    r.SaveColorParams();
    // Precision and table are both changed after the save, so the restore has to bring back each
    // of them.
    r.Precision().SetColourPrecision(1);
    r.ContainerCGMData().TableColor().clear();
    r.RestoreColorParams();
    EXPECT_EQ(r.Precision().ColourPrecision(), 8);
    EXPECT_EQ(r.ContainerCGMData().TableColor(), (std::vector<uint32_t>{0xFFFFFF, 0x00FF00}));
}

}  // namespace
}  // namespace ravlin
