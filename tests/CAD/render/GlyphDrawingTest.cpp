#include "CAD/render/GlyphDrawing.h"

#include <gtest/gtest.h>

#include "CAD/base/TextGlyphs.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

using platform::Bitmap;

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// Glyph units to pixels: the cell 200 pixels high, the baseline at y = 220.
TFMatrix Device() {
    const double k = 200.0 / GlyphHeight;
    TFMatrix m;
    m.EX = {k, 0, 0};
    m.EY = {0, -k, 0};
    m.E0 = {10, 220, 0};
    return m;
}

int Count(const Bitmap& b, uint32_t color, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == color;
    return n;
}

class GlyphDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { qeltest::PinTestFonts(); }
    // A white bitmap with the text drawn in black.
    static Bitmap Draw(TkwTextGlyph& set, TmvFontStyles styles, std::string_view text) {
        Bitmap bmp(300, 300, platform::pf24bit);
        bmp.Fill(kWhite);
        bmp.GetCanvas().SetPenColor(kBlack);
        bmp.GetCanvas().SetBrushColor(kBlack);
        DrawTextExtW(bmp.GetCanvas(), set, styles, text, u"", Device(), set.FillText());
        return bmp;
    }
};

TEST_F(GlyphDrawingTest, FilledOrOutlinedGlyphs) {
    TkwTextGlyph set("DejaVu Sans", {});
    set.LoadedW("I");
    const TkwGlyph* i = set.Glyph(U'I');
    ASSERT_NE(i, nullptr);
    // The middle of the stem is ink when filled.
    const int midX = 10 + int((i->RealLeft() + i->RealRight()) / 2 * 200 / GlyphHeight);
    const Bitmap filled = Draw(set, {}, "I");
    EXPECT_EQ(filled.Pixel(midX, 180), kBlack);
    set.SetFillText(false);
    const Bitmap outlined = Draw(set, {}, "I");
    EXPECT_EQ(outlined.Pixel(midX, 180), kWhite) << "outlined: the stem is hollow";
    EXPECT_LT(Count(outlined, kBlack, 0, 300), Count(filled, kBlack, 0, 300));
    EXPECT_GT(Count(outlined, kBlack, 0, 300), 0);
}

TEST_F(GlyphDrawingTest, UnderlineRunsBelowTheBaseline) {
    TkwTextGlyph set("DejaVu Sans", {});
    // Round letters reach a few pixels below the baseline; nothing goes further.
    EXPECT_EQ(Count(Draw(set, {}, "ab"), kBlack, 232, 300), 0);
    const Bitmap underlined = Draw(set, {fmUnderline}, "ab");
    EXPECT_GT(Count(underlined, kBlack, 232, 300), 100) << "a line across both letters";
}

}  // namespace
}  // namespace ravlin
