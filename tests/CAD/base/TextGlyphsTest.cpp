/*
 * Checks how glyph sets turn text into outlines, boxes and advances, and how a container shares
 * and drops such sets. A TkwTextGlyph stands for one face and style; LoadedW or a box measurement
 * loads characters, and Glyph then hands out their outlines and cell sizes. Most expectations are
 * derived from these glyphs and not from fixed numbers, so they hold for the pinned fonts without
 * a table of widths. The container tests at the end cover keys, reference counts and which set
 * goes when the limit is reached.
 */
#include "CAD/base/TextGlyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CAD/base/Matrices.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextConversion.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

class TextGlyphsTest : public ::testing::Test {
protected:
    // Which file answers to a face name depends on the fonts at hand, so they are pinned before
    // each test makes a glyph set.
    void SetUp() override { qeltest::PinTestFonts(); }
};

double Width(const TFRect& r) {
    return r.Right - r.Left;
}

TEST_F(TextGlyphsTest, FacesComeFromTheConfiguration) {
    const struct {
        const char* name;
        TmvFontStyles style;
        const char* file;
    } rows[] = {
        {"DejaVu Sans", {}, "DejaVuSans.ttf"},
        {"DejaVu Sans", {fmBold}, "DejaVuSans-Bold.ttf"},
        {"Arial", {}, "LiberationSans-Regular.ttf"},
        {"Arial", {fmBold, fmItalic}, "LiberationSans-BoldItalic.ttf"},
    };
    for (const auto& r : rows) {
        TkwTextGlyph set(r.name, r.style);
        // Just the file name is compared, since the folder differs between machines. "Arial" is
        // expected to resolve to a Liberation file.
        EXPECT_EQ(platform::ExtractFileName(set.FontFile()), r.file) << r.name;
    }
}

TEST_F(TextGlyphsTest, OutlinesAreClosedPolygonsAtTheGlyphHeight) {
    TkwTextGlyph set("DejaVu Sans", {});
    // Characters are loaded before their glyph is asked for; the pointer returned belongs to the
    // set.
    set.LoadedW("O");
    const TkwGlyph* o = set.Glyph(U'O');
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->PolyPolyline().size(), 2u) << "outer and inner ring";
    for (const TkwTTFPolygon& poly : o->PolyPolyline()) {
        ASSERT_GT(poly.size(), 8u) << "curves are flattened";
        // A ring is closed by repeating its first point exactly, so the comparison allows no
        // tolerance.
        EXPECT_EQ(poly.front().X, poly.back().X);
        EXPECT_EQ(poly.front().Y, poly.back().Y);
    }
    EXPECT_EQ(o->Box().Left, 0);
    EXPECT_GT(o->Box().Right, o->RealRight()) << "the advance includes the side bearing";
    EXPECT_GT(o->RealLeft(), 0);
    // A capital stays within the ascent, and ascent plus descent is about the glyph height.
    EXPECT_GT(o->Box().Top, 0.5 * GlyphHeight * 0.7);
    EXPECT_LT(o->Box().Top, set.Above() * 1.05);
    EXPECT_NEAR(set.Above() + set.Below(), GlyphHeight, 0.25 * GlyphHeight);
    EXPECT_LT(set.Glyph(U'y')->Box().Bottom, 0) << "a descender";
    EXPECT_GT(set.HKoef(), 1.0);
    // Dividing the glyph height by HKoef gives about the height of a capital, here the top of "Q"
    // within a tenth of the glyph height.
    EXPECT_NEAR(GlyphHeight / set.HKoef(), set.Glyph(U'Q')->Box().Top - 0, 0.1 * GlyphHeight);
}

TEST_F(TextGlyphsTest, TextAdvancesByEachCharactersCell) {
    TkwTextGlyph set("Arial", {});
    set.LoadedW("AB");
    const float a = set.Glyph(U'A')->Advance(), b = set.Glyph(U'B')->Advance();
    TkwFontParams params;
    const TFRect box = set.GetBox("AB", nullptr, &params);
    // The width is the plain sum of the two advances, measured from 0 and not from the ink of the
    // first letter.
    EXPECT_FLOAT_EQ(float(Width(box)), a + b);
    EXPECT_EQ(box.Left, 0);
    EXPECT_FLOAT_EQ(float(params.Above), set.Above());
    EXPECT_FLOAT_EQ(float(params.Below), set.Below());
    // Through a matrix: scaled by 2 and moved; the font parameters are distances from the origin.
    TFMatrix m = ScaleMatrix(2, 2, 1);
    // The shift by 50 in Y must not show in Above: it is expected to be twice the unscaled value
    // and not 50 more.
    m.E0 = {100, 50, 0};
    const TFRect mapped = set.GetBox("AB", &m, &params);
    EXPECT_NEAR(Width(mapped), 2 * (a + b), 1e-3);
    EXPECT_NEAR(mapped.Left, 100, 1e-3);
    EXPECT_NEAR(params.Above, 2 * set.Above(), 1e-3);
    // The same with the wide form, which wins over the narrow one.
    EXPECT_EQ(set.GetBoxW("xyz", u"AB", nullptr, nullptr), box);
}

// The word wrap judges a long text by a beginning of it: with TrueType a longer text never
// measures narrower nor reaches less far right, whatever the glyphs' ink, style or width factor.
TEST_F(TextGlyphsTest, LongerTextsNeverMeasureNarrower) {
    const std::u16string text = u"  fj\u00C9 .-_ y\u200B\u65E5\u672C W,'  `|  ";
    for (const TmvFontStyles style : {TmvFontStyles{}, TmvFontStyles{fmBold, fmItalic}}) {
        TkwTextGlyph set("DejaVu Sans", style);
        // Besides narrowing, this covers a mirrored text and one squeezed to no width. Mirrored,
        // the right edge stays at 3 while the width grows to the left; at 0 neither changes. That
        // is why the checks below allow equality.
        for (const double factor : {0.5, 1.0, -1.0, 0.0}) {
            TFMatrix m = ScaleMatrix(factor * 0.01, 0.01, 1);
            m.E0 = {3, -2, 0};
            double right = -1e300, width = 0;
            // The text grows by one UTF-16 unit at a time. It has no surrogate pairs, so no step
            // cuts a character in half.
            for (size_t n = 1; n <= text.size(); ++n) {
                SCOPED_TRACE(std::to_string(factor) + " / " + std::to_string(n));
                const TFRect box =
                    set.GetBoxW({}, std::u16string_view(text).substr(0, n), &m, nullptr);
                EXPECT_GE(box.Right, right);
                EXPECT_GE(Width(box), width);
                right = box.Right;
                width = Width(box);
            }
        }
    }
}

// A line's box in font units, bit for bit: from 0 to the advances summed in order, and from
// the lowest to the highest inked glyph (0 and 0 for blanks alone), whichever form the text
// comes in and wherever its characters lie.
TEST_F(TextGlyphsTest, ABoxSpansTheAdvancesAndTheInkedGlyphs) {
    // Each row fills one of the two forms and leaves the other empty. The lone \xD835 is half of a
    // surrogate pair and has to be measured as a character of its own.
    const struct {
        const char* utf8;
        std::u16string wide;
    } rows[] = {
        {"", u"Ay"},
        {"", u"   "},
        {"", u" - "},
        {"", u"\u00C9t\u00E9 . y"},
        {"", u"\u65E5\u672C W"},
        {"", u"x\U0001D400x"},
        {"", u"\xD835"},
        {"Wy q", u""},
        {"  ", u""},
        {"\xC3\x89g\xE2\x82\xAC", u""},
    };
    for (const TmvFontStyles style : {TmvFontStyles{}, TmvFontStyles{fmBold, fmItalic}}) {
        TkwTextGlyph set("DejaVu Sans", style);
        for (const auto& r : rows) {
            SCOPED_TRACE(r.utf8 + std::string(" / ") + std::to_string(r.wide.size()));
            // This call has to come before the Glyph look-ups below, because it is what loads the
            // characters.
            const TFRect box = set.GetBoxW(r.utf8, r.wide, nullptr, nullptr);
            // Each character's glyph, loaded by the walk above.
            std::vector<char32_t> codes;
            if (!r.wide.empty()) {
                for (size_t i = 0; i < r.wide.size(); ++i) {
                    char32_t c = r.wide[i];
                    // A high unit followed by a low one makes one character, and ++i skips the
                    // second unit. For D835 DC00: 0x10000 + (0x35 << 10) + 0 = 0x1D400. A lone
                    // half falls through unchanged.
                    if (c >= 0xD800 && c < 0xDC00 && i + 1 < r.wide.size() &&
                        r.wide[i + 1] >= 0xDC00 && r.wide[i + 1] < 0xE000)
                        c = 0x10000 + ((c - 0xD800) << 10) + (r.wide[++i] - 0xDC00);
                    codes.push_back(c);
                }
            } else {
                const std::string_view utf8 = r.utf8;
                for (size_t pos = 0; pos < utf8.size();)
                    codes.push_back(platform::NextCodePoint(utf8, pos));
            }
            double x = 0, top = -1e20, bottom = 1e20;
            // Adds the advances up in text order in a double. The right edge is compared without
            // tolerance, and another order of adding could round differently.
            for (const char32_t c : codes) {
                const TkwGlyph* g = set.Glyph(c);
                ASSERT_NE(g, nullptr) << int(c);
                top = std::max(top, double(g->Box().Top));
                bottom = std::min(bottom, double(g->Box().Bottom));
                x += g->Advance();
            }
            // The starting values are crossed on purpose: top still below bottom means that no
            // inked glyph has set them, and the height becomes 0.
            if (top < bottom) top = bottom = 0;
            EXPECT_EQ(box.Left, 0);
            EXPECT_EQ(box.Right, x);
            EXPECT_EQ(box.Top, top);
            EXPECT_EQ(box.Bottom, bottom);
            EXPECT_EQ(box.Z1, 0);
            EXPECT_EQ(box.Z2, 0);
        }
    }
}

TEST_F(TextGlyphsTest, EmptyTextHasZeroParameters) {
    TkwTextGlyph set("DejaVu Sans", {});
    TkwFontParams params;
    // The 7 makes sure that the zeros below are written by the call and were not there before.
    params.Above = params.Below = 7;
    TkwPolyPolyline list;
    set.GetBoxW("", u"", nullptr, &params);
    EXPECT_EQ(params.Above, 0);
    EXPECT_EQ(params.Below, 0);
    // Even with underline asked for, an empty text yields no line.
    EXPECT_EQ(set.GetPolyPolylineW("", u"", {fmUnderline}, nullptr, &list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(TextGlyphsTest, PolyPolylineShiftsCharactersAndAddsStyleLines) {
    TkwTextGlyph set("DejaVu Sans", {});
    set.LoadedW("l l");
    TkwPolyPolyline list, bounds;
    // The returned number counts glyph polygons alone, while the list also takes the style lines,
    // after the glyphs. Hence 2 returned but 4 entries.
    const int32_t polygons =
        set.GetPolyPolylineW("l l", u"", {fmUnderline, fmStrikeOut}, nullptr, &list, &bounds);
    ASSERT_EQ(polygons, 2) << "one polygon per l, none for the blank";
    ASSERT_EQ(list.size(), 4u) << "two glyphs, an underline and a strike-out";
    const double advanceL = set.Glyph(U'l')->Advance(), advanceBlank = set.Glyph(U' ')->Advance();
    // The blank adds no polygon but still moves the second "l" on by its advance.
    EXPECT_NEAR(list[1].front().X - list[0].front().X, advanceL + advanceBlank, 1e-3);
    ASSERT_EQ(list[2].size(), 2u);
    EXPECT_NEAR(list[2][1].X - list[2][0].X, 2 * advanceL + advanceBlank, 1e-3);
    EXPECT_LT(list[2][0].Y, 0) << "the underline runs below the baseline";
    EXPECT_GT(list[3][0].Y, 0) << "the strike-out runs above it";
    // The bounds hold one entry per character, the blank included, each a rectangle of four
    // corners with the first repeated.
    ASSERT_EQ(bounds.size(), 3u);
    for (const auto& b : bounds) {
        ASSERT_EQ(b.size(), 5u);
        EXPECT_EQ(b.front(), b.back());
    }
    // Points within epsilon of the previous one are dropped.
    TkwPolyPolyline coarse;
    const double eps = 200;
    set.GetPolyPolylineW("l", u"", {}, nullptr, &coarse, nullptr, &eps);
    // A point may be close in X or in Y, but not in both; the distance is judged per axis and not
    // along the diagonal.
    for (size_t i = 1; i < coarse[0].size(); ++i)
        EXPECT_FALSE(std::fabs(coarse[0][i].X - coarse[0][i - 1].X) <= eps &&
                     std::fabs(coarse[0][i].Y - coarse[0][i - 1].Y) <= eps);
}

TEST_F(TextGlyphsTest, GlyphParamsOnlyForLoadedCharacters) {
    TkwTextGlyph set("DejaVu Sans", {});
    set.LoadedW("A");
    TkwPolyPolyline list;
    TFRect box;
    // Unlike a box measurement, this call does not load what is missing: it returns false and adds
    // nothing to the list.
    EXPECT_FALSE(set.GetGlyphParams(U'Z', {}, nullptr, &list, &box));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(set.GetGlyphParams(U'A', {fmUnderline}, nullptr, &list, &box));
    EXPECT_EQ(list.size(), 3u) << "two polygons of A and the underline";
    EXPECT_FLOAT_EQ(float(box.Right), set.Glyph(U'A')->Advance());
}

TEST_F(TextGlyphsTest, HasGlyphTellsMissingCharacters) {
    TmvExtFont font;
    font.SetName("DejaVu Sans");
    EXPECT_TRUE(HasGlyph(font, U'A'));
    EXPECT_TRUE(HasGlyph(font, U'\u00E4'));
    EXPECT_FALSE(HasGlyph(font, U'\u4E00')) << "no CJK ideographs in this face";
    EXPECT_FALSE(HasGlyph(font, 0x10FFFD));
    // Empties the shared container, so that no set in it carries over to another test.
    ContainerOfTextGlyphs().Clear();
}

TEST_F(TextGlyphsTest, MissingCharacterStillAdvances) {
    TkwTextGlyph set("DejaVu Sans", {});
    const TFRect withMissing = set.GetBoxW("", u"A\u4E00B", nullptr, nullptr);
    const TFRect without = set.GetBoxW("", u"AB", nullptr, nullptr);
    EXPECT_GT(Width(withMissing), Width(without));
}

// The folder of an installed face with CJK ideographs; empty when there is none.
std::string CjkFontFolder() {
    // The first folder that exists wins. Its contents are not looked at, so an empty folder would
    // count as an installed face.
    for (const char* folder : {"/usr/share/fonts/truetype/wqy", "/usr/share/fonts/opentype/noto"})
        if (std::filesystem::is_directory(folder)) return folder;
    return {};
}

// Ideographs and kana that a Latin face lacks come from a face that has them, as the system's
// text output takes them: they advance by their full width, more than the face's ascent, not
// by the missing-glyph box, so a long label does not pile its characters on each other.
TEST_F(TextGlyphsTest, FullWidthCharactersALatinFaceLacksAdvanceByTheirOwnWidth) {
    const std::string cjk = CjkFontFolder();
    if (cjk.empty()) GTEST_SKIP() << "no CJK face installed (fonts-wqy-zenhei or fonts-noto-cjk)";
    // The DejaVu and Liberation folders are named along with the new one because the two Latin
    // faces below come from them.
    qeltest::UseFontFolders({qeltest::DejaVuFolder(), qeltest::LiberationFolder(), cjk}, "cjk");
    for (const char* name : {"DejaVu Sans", "Arial"}) {
        SCOPED_TRACE(name);
        TkwTextGlyph set(name, {});
        set.LoadedW("", u"n\u4E2D\u6587\u3042");
        for (const char32_t c : {U'\u4E2D', U'\u6587', U'\u3042'}) {
            const TkwGlyph* g = set.Glyph(c);
            ASSERT_NE(g, nullptr);
            EXPECT_GT(g->Advance(), set.Above()) << int(c);
            EXPECT_FALSE(g->PolyPolyline().empty()) << int(c);
        }
        // Glyph may return an outline borrowed from another face, whereas HasGlyph answers for the
        // set's own face. Code that needs to know the difference has to ask HasGlyph.
        EXPECT_FALSE(set.HasGlyph(U'\u4E2D')) << "the face itself still lacks it";
        // Latin letters stay the face's own.
        EXPECT_LT(set.Glyph(U'n')->Advance(), set.Above());
    }
}

TEST_F(TextGlyphsTest, StylesAFaceLacksAreMadeUp) {
    // A folder with only the regular face: bold and italic requests get that face, emboldened
    // and slanted.
    const std::filesystem::path folder = qeltest::TestFontsTempFolder() / "regular-only";
    std::filesystem::create_directories(folder);
    // Skipping an existing file lets the test run again when the folder is still there.
    std::filesystem::copy_file(std::string(qeltest::DejaVuFolder()) + "/DejaVuSans.ttf",
                               folder / "DejaVuSans.ttf",
                               std::filesystem::copy_options::skip_existing);
    qeltest::UseFontFolders({folder.string()}, "regular-only");
    TkwTextGlyph plain("DejaVu Sans", {}), bold("DejaVu Sans", {fmBold}),
        italic("DejaVu Sans", {fmItalic});
    // The same file for both shows that no real bold face was found, so the differences below come
    // from altering the regular outlines.
    EXPECT_EQ(bold.FontFile(), plain.FontFile());
    bold.LoadedW("l");
    plain.LoadedW("l");
    italic.LoadedW("l");
    const TkwGlyph *p = plain.Glyph(U'l'), *b = bold.Glyph(U'l'), *i = italic.Glyph(U'l');
    // Emboldening widens both the ink and the advance. Slanting moves the top to the right by more
    // than a tenth of the glyph's height but leaves the advance alone, so slanted text takes the
    // same room.
    EXPECT_GT(b->RealRight() - b->RealLeft(), p->RealRight() - p->RealLeft());
    EXPECT_GT(b->Advance(), p->Advance());
    EXPECT_GT(i->RealRight(), p->RealRight() + 0.1 * p->Box().Top) << "the top leans right";
    EXPECT_EQ(i->Advance(), p->Advance());
}

TEST_F(TextGlyphsTest, ContainerKeysByFaceAndStyle) {
    TkwContainerOfTextGlyphs container;
    // The key is the face name followed by the style's bits as a number: bold counts 1, and bold
    // with italic 3.
    EXPECT_EQ(MakeGlyphSetKey("Arial", {fmBold}), "Arial1");
    EXPECT_EQ(MakeGlyphSetKey("Arial", {fmBold, fmItalic}), "Arial3");
    container.Reference();
    TkwTextGlyph* set = container.AddTextGlyphsByFont("Arial", {fmBold}, 1);
    EXPECT_TRUE(set->IsLoaded(U'Q')) << "a new set loads its reference characters";
    EXPECT_EQ(container.IndexOf("Arial", {fmBold}), 0);
    EXPECT_EQ(container.IndexOf("Arial", {}), -1);
    EXPECT_EQ(container.GetTextGlyph(0), set);
    EXPECT_EQ(container.GetTextGlyph(1), nullptr);
    EXPECT_EQ(container.FindOrAdd("Arial", {fmBold}).get(), set);
    EXPECT_EQ(container.FindSet("Arial", {fmBold}).get(), set);
    // FindSet just looks, whereas FindOrAdd makes a missing set. The count of 2 further down
    // confirms that this look-up added nothing.
    EXPECT_EQ(container.FindSet("Arial", {fmItalic}), nullptr) << "not added by a look-up";
    TmvExtFont font;
    font.SetName("DejaVu Sans");
    container.AddTextGlyphsByFont(font);
    EXPECT_EQ(container.Count(), 2);
    // Locks nest, and Lock returns the new depth; each one is matched by an Unlock.
    EXPECT_EQ(container.Lock(), 1);
    EXPECT_EQ(container.Lock(), 2);
    container.Unlock();
    container.Unlock();
    // This is the second reference after the one at the start, so the first Release leaves the
    // sets in place and the second empties the container. A further one has no effect.
    container.Reference();
    container.Release();
    EXPECT_EQ(container.Count(), 2) << "still referenced";
    container.Release();
    EXPECT_EQ(container.Count(), 0);
    container.Release();
    EXPECT_EQ(container.Count(), 0) << "the count does not go below 0";
}

// The look-up compares a face and style with the sets' joined keys without joining them: faces
// that begin with one another, or with digits a style's bits could be, find their own set.
TEST_F(TextGlyphsTest, ContainerFindsFacesThatBeginWithOneAnother) {
    // Faces ending in a digit are the traps: italic adds a 2, so "Ari" in italic joins to "Ari2",
    // which is also how "Ari2ston" begins. A look-up that compares just a beginning would return
    // the wrong set.
    struct Case {
        const char* face;
        TmvFontStyles style;
    } cases[] = {
        {"Arial", {}},
        {"Arial", {fmBold}},
        {"Arial Black", {}},
        {"Ari", {fmItalic}},
        {"Arial2", {}},
        {"A", {}},
        {"Arial", {fmBold, fmItalic}},
        {"Arial Black", {fmBold}},
        {"A0 Sans", {}},
        {"Arial0", {}},
        {"Ari2ston", {}},
    };
    TkwContainerOfTextGlyphs container;
    container.Reference();
    std::vector<TkwTextGlyph*> sets;
    // The whole table is added before anything is looked up, so each search has to choose among
    // the similar names. The plain pointers are good until the Release at the end.
    for (const Case& c : cases) sets.push_back(container.AddTextGlyphsByFont(c.face, c.style, 1));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(container.GetTextGlyph(container.IndexOf(c.face, c.style)), sets[i]) << c.face;
        EXPECT_EQ(container.FindSet(c.face, c.style).get(), sets[i]) << c.face;
        EXPECT_EQ(container.FindOrAdd(c.face, c.style).get(), sets[i]) << c.face;
    }
    // These come close to sets that exist, such as "Aria" to "Arial", and must still be missed.
    for (const Case& missing : std::initializer_list<Case>{
             {"Arial", {fmItalic}}, {"Aria", {}}, {"Arial Black2", {}}, {"", {}}, {"Arial1", {}}})
        EXPECT_EQ(container.IndexOf(missing.face, missing.style), -1) << missing.face;
    EXPECT_EQ(container.Count(), int32_t(std::size(cases)));
    container.Release();
}

// Font names come from drawings, any number of them: the container keeps the sets asked for
// last, and a set that goes stays usable for whoever holds it.
TEST_F(TextGlyphsTest, ContainerKeepsTheSetsUsedLast) {
    TkwContainerOfTextGlyphs container;
    // The shared pointers matter here: the container may drop a set while the test goes on using
    // it.
    const std::shared_ptr<TkwTextGlyph> first = container.FindOrAdd("DejaVu Sans", {});
    const std::shared_ptr<TkwTextGlyph> held = container.FindOrAdd("No Such Face 0", {});
    // Adds more faces than fit. With DejaVu asked for each time, the faces left are the last
    // MaxSets - 1, numbers 9 to MaxSets + 7.
    for (size_t i = 1; i < TkwContainerOfTextGlyphs::MaxSets + 8; ++i) {
        container.FindOrAdd("No Such Face " + std::to_string(i), {});
        // Used all along, so never the one to go.
        EXPECT_EQ(container.FindOrAdd("DejaVu Sans", {}), first);
    }
    EXPECT_EQ(container.Count(), int32_t(TkwContainerOfTextGlyphs::MaxSets));
    EXPECT_EQ(container.FindSet("No Such Face 0", {}), nullptr) << "the least used went first";
    // Holds as long as MaxSets is at least 63, since number 70 must have been made; a lower limit
    // needs another number here.
    EXPECT_NE(container.FindSet("No Such Face 70", {}), nullptr);
    held->LoadedW("Ab");
    EXPECT_GT(held->Glyph(U'A')->Advance(), 0) << "a handle keeps its set alive";
    const std::shared_ptr<TkwTextGlyph> again = container.FindOrAdd("No Such Face 0", {});
    // Comparing pointers is sound because the old set is still held, so its address cannot have
    // been used again for the new one.
    EXPECT_NE(again, held) << "made again when asked for";
    EXPECT_EQ(again->FontFile(), held->FontFile());
}

}  // namespace
}  // namespace ravlin
