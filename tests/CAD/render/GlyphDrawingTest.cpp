#include "CAD/render/GlyphDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The outlines on the device are the set's own lists through the matrix, each point rounded
// halves away from zero, a point on the pixel of the one kept before it left out but for the
// last two, and lists of fewer than two points dropped.
TEST_F(GlyphDrawingTest, DeviceOutlinesAreTheSetsListsRounded) {
    TkwTextGlyph set("DejaVu Sans", {});
    const auto matrix = [](double k, double angle, TFPoint origin) {
        TFMatrix m;
        m.EX = {k * std::cos(angle), k * std::sin(angle), 0};
        m.EY = {k * std::sin(angle), -k * std::cos(angle), 0};
        m.E0 = origin;
        return m;
    };
    const auto onX = [](double x) {
        TFMatrix m;
        m.EX = {0, 0, 0};
        m.EY = {0, -30.0 / GlyphHeight, 0};
        m.E0 = {x, 40, 0};
        return m;
    };
    const struct {
        const char* name;
        TFMatrix matrix;
    } cases[] = {
        {"upright, 200 pixels high", Device()},
        {"tiny and turned", matrix(9.0 / GlyphHeight, 0.5, {100.37, 80.61, 0})},
        {"two pixels high", matrix(2.0 / GlyphHeight, -0.3, {50.2, 60.7, 0})},
        {"four pixels high", matrix(4.0 / GlyphHeight, 0, {-10.45, 0.5, 0})},
        // Glyph units of odd whole values land on halves, on both sides of zero.
        {"halves", matrix(0.5, 0, {-700, 0, 0})},
        {"beyond an int", matrix(1.0 / 64, 0, {3e9, -3e9, 0})},
        // Every point on one X, rounded by the halves and their neighbours.
        {"on x = -2.5", onX(-2.5)},
        {"on x = 2.5", onX(2.5)},
        {"on x = -0.5", onX(-0.5)},
        {"just short of -1.5", onX(std::nextafter(-1.5, 0.0))},
        {"just short of 0.5", onX(std::nextafter(0.5, 0.0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TkwPolyPolyline lists;
        const size_t glyphParts = size_t(
            set.GetPolyPolylineW("Qg8 %", u"", {fmUnderline, fmStrikeOut}, &c.matrix, &lists));
        std::vector<platform::TPoint> points;
        std::vector<int32_t> counts;
        size_t keptGlyphParts = 0;
        for (size_t i = 0; i < lists.size(); ++i) {
            const size_t n = lists[i].size(), start = points.size();
            if (n < 2) continue;
            for (size_t k = 0; k < n; ++k) {
                const platform::TPoint q{int32_t(std::lround(lists[i][k].X)),
                                         int32_t(std::lround(lists[i][k].Y))};
                if (k == 0 || k + 2 >= n || !(q == points.back())) points.push_back(q);
            }
            counts.push_back(int32_t(points.size() - start));
            keptGlyphParts += i < glyphParts;
        }
        TTextOutlines o;
        o.Points.assign(3, {7, 7});  // what a text before left
        TextOutlines(set, {fmUnderline, fmStrikeOut}, "Qg8 %", u"", c.matrix, o);
        EXPECT_EQ(o.GlyphParts, keptGlyphParts);
        EXPECT_EQ(o.Counts, counts);
        EXPECT_TRUE(o.Points == points);
        EXPECT_EQ(o.Counts.size(), keptGlyphParts + 2) << "an underline and a strike-out";
    }
}

}  // namespace
}  // namespace ravlin
