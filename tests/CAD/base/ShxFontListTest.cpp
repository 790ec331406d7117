/*
 * Checks how text styles find their SHX fonts and how text drawn with those fonts is laid out and
 * measured. The tests write small fonts into a temporary folder and give a TkwSHXFontList a search
 * path over it. AddStyle turns font names into paths and font indexes, falling back to default
 * fonts, and GetStyleFonts or ResolveStyleFont then deliver the fonts themselves. The iterator
 * tests skip the list and pass loaded fonts straight to BuildSHXTextPolylines and MeasureSHXText.
 * Glyphs are a few whole units wide, so expected widths can be added up by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAD/base/ShxFontList.h"
#include "ShxWriter.h"

using namespace ravlin;
using shxtest::Shape;

namespace {

// Glyphs: 'A' one unit, '?' two units, ' ' a three-unit move, 'I' ink from 1 to 2 with
// advance 3.
std::vector<uint8_t> TextFont(uint8_t above, uint8_t below, bool withQuestion = true) {
    // The above and below values come back as the font's metrics. Tests give their fonts different
    // ones, so a measured height also tells which font was used.
    std::vector<Shape> shapes{shxtest::Info("text", above, below),
                              {'A', "", {0x10, 0}},
                              {' ', "", {2, 0x30, 0}},
                              {'I', "", {2, 0x10, 1, 0x10, 2, 0x10, 0}}};
    // The "?" stands in for characters the font lacks. Leaving it out gives a font that has no
    // substitute to draw.
    if (withQuestion) shapes.push_back({'?', "", {0x20, 0}});
    return shxtest::NormalFont(shapes);
}

std::vector<uint8_t> Big(uint8_t above, uint8_t below) {
    // The font has one character, 0x8140, eight units wide, and 0x81 is its only lead byte. In a
    // text, 0x81 thus starts a two-byte character and other bytes stand alone.
    return shxtest::BigFont(shxtest::Info("big", above, below), {{0x8140, "", {0x80, 0}}},
                            {{0x81, 0x81}});
}

std::unique_ptr<TkwSHXFont> Loaded(const std::string& path) {
    // The caller owns the font. A failed load is recorded as a test failure, but the font is still
    // returned.
    auto f = std::make_unique<TkwSHXFont>(path);
    EXPECT_TRUE(f->Load());
    return f;
}

// A folder name as a drawing would give it: backslashes, the last part upper-cased.
std::string WindowsForm(const std::string& folder) {
    std::string s = folder;
    // Without a slash, rfind gives npos and adding 1 wraps around to 0, so the whole name is
    // upper-cased.
    const size_t slash = s.rfind('/');
    for (size_t i = slash + 1; i < s.size(); ++i) s[i] = static_cast<char>(toupper(s[i]));
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

}  // namespace

TEST(ShxFontList, SearchPathKeepsOnlyExistingFolders) {
    shxtest::TempFolder dir;
    const std::string fonts = dir.Folder("Fonts");
    const std::string more = dir.Folder("more");
    // The path has five entries: Fonts, a blank, a missing folder, more, and the empty one after
    // the last semicolon. Only the two real folders may remain, in this order.
    const std::string path =
        WindowsForm(fonts) + "; ;" + dir.Path().string() + "/missing;" + WindowsForm(more) + ";";
    TkwSHXFontList list(path, "simplex.shx", "");
    ASSERT_EQ(list.SearchPath().Count(), 2);
    // The folder was given as FONTS with backslashes. The list keeps the spelling found on disk,
    // with forward slashes and one at the end, so a file name can be appended directly.
    EXPECT_EQ(list.SearchPath().Strings(0), fonts + "/");
    EXPECT_EQ(list.SearchPath().Strings(1), more + "/");
    // Neither folder holds simplex.shx, so the default stays empty.
    EXPECT_EQ(list.DefaultFontPath(), "");
    EXPECT_EQ(list.DefaultBigFontPath(), "");
}

TEST(ShxFontList, StylesFindFontsInAnyLetterCaseAndListTheMissingOnes) {
    shxtest::TempFolder dir;
    const std::string romans = dir.Write("Fonts/Romans.shx", TextFont(10, 2));
    const std::string simplex = dir.Write("more/SIMPLEX.SHX", TextFont(12, 3));
    TkwSHXFontList list(
        WindowsForm(dir.Path().string() + "/Fonts") + ";" + dir.Path().string() + "/more",
        "simplex.shx", "");
    EXPECT_EQ(list.DefaultFontPath(), simplex);

    TkwTextStyle* standard = list.AddStyle("Standard", "ROMANS", "", false, false, false, 0, 1);
    EXPECT_EQ(standard->Name, "STANDARD");
    EXPECT_EQ(standard->FontPath, romans);
    EXPECT_TRUE(standard->FontExists);
    EXPECT_EQ(standard->BigFontIndex, -1);
    // Another spelling of the same font has to share the entry already in the list instead of
    // adding a second one.
    TkwTextStyle* again = list.AddStyle("Other", "romans.shx", "", false, false, false, 0, 1);
    EXPECT_EQ(again->FontIndex, standard->FontIndex);

    // A missing font does not leave the style without one: it takes the default font's path, and
    // FontExists remembers that this is a substitute.
    TkwTextStyle* lost = list.AddStyle("Lost", "nofont", "", false, false, false, 0, 1);
    list.AddStyle("Lost2", "NoFont.shx", "", false, false, false, 0, 1);
    list.AddStyle("Win", "arial.ttf", "", false, false, false, 0, 1);
    EXPECT_EQ(lost->FontPath, simplex);
    EXPECT_FALSE(lost->FontExists);
    // "nofont" and "NoFont.shx" become the same upper-case name with its extension and are listed
    // once. The TrueType name is not listed as a missing SHX font.
    ASSERT_EQ(list.MissedFonts().Count(), 1);
    EXPECT_EQ(list.MissedFonts().Strings(0), "NOFONT.SHX");

    // A name with a folder is taken as it is when the file is there.
    TkwTextStyle* direct =
        list.AddStyle("Direct", WindowsForm(dir.Path().string() + "/Fonts") + "\\romans.SHX", "",
                      false, false, false, 0, 1);
    EXPECT_EQ(direct->FontPath, romans);
    // ... and searched by its file name when it is not.
    TkwTextStyle* elsewhere =
        list.AddStyle("Elsewhere", "C:\\ACAD\\FONTS\\romans.shx", "", false, false, false, 0, 1);
    EXPECT_EQ(elsewhere->FontPath, romans);

    TkwSHXFont *font, *bigFont;
    list.GetStyleFonts(standard, font, bigFont);
    ASSERT_NE(font, nullptr);
    // Romans was written with 10 above and simplex with 12, so this proves that the style's own
    // font came back and not the default.
    EXPECT_EQ(font->Above(), 10);
    EXPECT_EQ(bigFont, nullptr);
    EXPECT_EQ(list.IndexFontOfName("ROMANS"), standard->FontIndex);
    EXPECT_EQ(list.IndexFontOfName("romans.shx"), standard->FontIndex);
    EXPECT_EQ(list.IndexFontOfName("txt"), -1);
}

TEST(ShxFontList, BigFontFallsBackToDefaultBigFontThenDefaultFont) {
    shxtest::TempFolder dir;
    const std::string simplex = dir.Write("SIMPLEX.SHX", TextFont(12, 3));
    dir.Write("romans.shx", TextFont(10, 2));
    {
        TkwSHXFontList list(dir.Path().string(), "simplex.shx", "");
        TkwTextStyle* s = list.AddStyle("S", "romans", "nobig", false, false, false, 0, 1);
        // With no big font in the folder, the default normal font has to serve. The entry is still
        // listed under the name asked for, "nobig".
        EXPECT_EQ(s->BigFontPath, simplex);
        EXPECT_GE(s->BigFontIndex, 0);
        EXPECT_EQ(list.Fonts().Names(s->BigFontIndex), "nobig");
    }
    const std::string bigfont = dir.Write("BigFont.shx", Big(20, 4));
    const std::string gbc = dir.Write("gbcbig.shx", Big(20, 4));
    TkwSHXFontList list(dir.Path().string(), "simplex.shx", "");
    // The constructor got no name for a default big font, yet the list finds BigFont.shx in its
    // folder by itself.
    EXPECT_EQ(list.DefaultBigFontPath(), bigfont);
    TkwTextStyle* s = list.AddStyle("S", "romans", "nobig", false, false, false, 0, 1);
    EXPECT_EQ(s->BigFontPath, bigfont);
    TkwTextStyle* g = list.AddStyle("G", "romans", "GBCBIG", false, false, false, 0, 1);
    // Both big fonts were written with the same bytes, so only the path shows that the style got
    // its own font and not the default.
    EXPECT_EQ(g->BigFontPath, gbc);
    TkwSHXFont *font, *bigFont;
    list.GetStyleFonts(g, font, bigFont);
    ASSERT_NE(bigFont, nullptr);
    EXPECT_EQ(bigFont->Kind(), tkBigSHX);
    EXPECT_EQ(bigFont->GetCodePage(), 936);
}

TEST(ShxFontList, ShapeStylesAreSearchedForNamedShapes) {
    shxtest::TempFolder dir;
    const std::string lib =
        dir.Write("Shapes.shx", shxtest::NormalFont({{5, "box", {0x10, 0}}, {6, "dot", {0}}}));
    dir.Write("simplex.shx", TextFont(12, 3));
    TkwSHXFontList list(dir.Path().string(), "simplex.shx", "");
    // A style without a name refers to a file of shapes. Adding the same file twice must not make
    // it be searched twice.
    list.AddStyle("", "shapes", "", false, false, false, 0, 1);
    list.AddStyle("", "shapes", "", false, false, false, 0, 1);
    EXPECT_EQ(list.ShapeFonts().Count(), 1);
    uint16_t number = 0;
    // Number and name work in both directions. Here the number is 0, so the name is the key and
    // the number is filled in.
    std::string name = "DOT", file;
    ASSERT_TRUE(list.FindShapeInShapeFonts(number, name, file));
    EXPECT_EQ(number, 6);
    EXPECT_EQ(file, lib);
    // With the name empty the number becomes the key, and the name comes back in upper case
    // although the font spells it "box".
    name.clear();
    number = 5;
    ASSERT_TRUE(list.FindShapeInShapeFonts(number, name, file));
    EXPECT_EQ(name, "BOX");
}

TEST(ShxFontList, ResolvesFontsByName) {
    shxtest::TempFolder dir;
    const std::string simplex = dir.Write("simplex.shx", TextFont(12, 3));
    dir.Write("Uni.SHX", shxtest::UniFont({0, "u", {9, 2, 0, 0, 0, 0}}, {{0x41, "", {0x10, 0}}}));
    TkwSHXFontList list(dir.Path().string(), "simplex.shx", "");
    EXPECT_TRUE(list.IsUnicodeStyleFont(nullptr, "uni.shx"));
    EXPECT_FALSE(list.IsUnicodeStyleFont(nullptr, "simplex"));
    // An unknown name gets the default font, and the next request must return the very same object
    // even though case and extension differ.
    TkwSHXFont* fallback = list.ResolveStyleFont(nullptr, "nothere.shx", false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Name(), simplex);
    EXPECT_EQ(list.ResolveStyleFont(nullptr, "NOTHERE", false),
              fallback);  // listed by its name now

    const TkwSHXTextBox box = list.GetTextBoxByFontName("SIMPLEX", "AA", {}, {}, false, {});
    EXPECT_DOUBLE_EQ(box.Width, 2);
    EXPECT_DOUBLE_EQ(box.Above, 12);
    EXPECT_DOUBLE_EQ(box.Below, 3);
}

// A name no font came of is answered from memory at later texts, until something that could
// change the answer changes: a folder searched first, a default font, a style's font.
TEST(ShxFontList, ANameOfNoFontResolvesOnceItsFontArrives) {
    shxtest::TempFolder dir;
    const std::string empty = dir.Folder("empty");
    TkwSHXFontList list(empty, "simplex.shx", "");
    // The second round asks for names that have already failed once, so its answers can come from
    // memory. There is no default font yet, which is why they are null.
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(list.ResolveStyleFont(nullptr, "late.shx", false), nullptr);
        EXPECT_EQ(list.ResolveStyleFont(nullptr, "other", false), nullptr);
        EXPECT_EQ(list.ResolveStyleFont(nullptr, "styled.shx", false), nullptr);
    }

    const std::string late = dir.Write("drawing/late.shx", TextFont(8, 2));
    list.InsertSearchFolder(0, dir.Path().string() + "/drawing/");
    TkwSHXFont* found = list.ResolveStyleFont(nullptr, "late.shx", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), late);
    // The new folder has no font of this name and there is still no default, so dropping the
    // remembered answers must not change this one.
    EXPECT_EQ(list.ResolveStyleFont(nullptr, "other", false), nullptr);

    // This file lies outside the searched folders, so only SetDefaultFontPath can bring it in.
    const std::string simplex = dir.Write("simplex.shx", TextFont(12, 3));
    list.SetDefaultFontPath(simplex);
    TkwSHXFont* fallback = list.ResolveStyleFont(nullptr, "other", false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Name(), simplex);

    const std::string styled = dir.Write("styles/styled.shx", TextFont(6, 1));
    // The styles folder is not searched either. The font is found by its bare file name only
    // because a style now refers to it by full path.
    list.AddStyle("S", styled, "", false, false, false, 0, 1);
    TkwSHXFont* ofStyle = list.ResolveStyleFont(nullptr, "styled.shx", false);
    ASSERT_NE(ofStyle, nullptr);
    EXPECT_EQ(ofStyle->Name(), styled);
}

// The font a name was found as is its list's own, and is found anew once the list changed: the
// same name asked of two lists in turn, and asked again right after a folder that has it came.
TEST(ShxFontList, TheSameNameAskedAgainFollowsItsListAndItsChanges) {
    shxtest::TempFolder dir;
    const std::string one = dir.Write("one/simplex.shx", TextFont(12, 3));
    const std::string two = dir.Write("two/simplex.shx", TextFont(8, 2));
    TkwSHXFontList first(dir.Path().string() + "/one", "simplex.shx", "");
    TkwSHXFontList second(dir.Path().string() + "/two", "simplex.shx", "");
    // Both lists are asked for the same name in turn, and twice, so an answer remembered for one
    // list would show up wrongly in the other.
    for (int again = 0; again < 2; ++again) {
        const TkwSHXFont* a = first.ResolveStyleFont(nullptr, "simplex", false);
        const TkwSHXFont* b = second.ResolveStyleFont(nullptr, "simplex", false);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->Name(), one);
        EXPECT_EQ(b->Name(), two);
    }

    TkwSHXFontList list(dir.Folder("empty"), "nothere.shx", "");
    // This failed request comes first on purpose, so that a remembered miss exists when the folder
    // arrives.
    EXPECT_EQ(list.ResolveStyleFont(nullptr, "late.shx", false), nullptr);
    const std::string late = dir.Write("drawing/late.shx", TextFont(8, 2));
    list.InsertSearchFolder(0, dir.Path().string() + "/drawing/");
    const TkwSHXFont* found = list.ResolveStyleFont(nullptr, "late.shx", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), late);
}

TEST(ShxTextIterator, MissingCharactersDrawTheQuestionMark) {
    shxtest::TempFolder dir;
    auto font = Loaded(dir.Write("t.shx", TextFont(10, 2)));
    auto bare = Loaded(dir.Write("bare.shx", TextFont(10, 2, false)));
    TkwSHXStrokeList poly;
    double x, y;
    bool big;
    ASSERT_TRUE(BuildSHXTextPolylines(font.get(), nullptr, "A~A", {}, {}, false, false, {}, poly, x,
                                      y, big));
    EXPECT_DOUBLE_EQ(x, 4);  // 1 + the "?" + 1
    // Three strokes with two points apiece: "A", the "?" drawn for "~", and "A" again.
    EXPECT_EQ(poly.size(), 6u);
    EXPECT_FALSE(big);
    const TkwSHXTextBox box = MeasureSHXText(font.get(), nullptr, "A~A", {}, {}, false, {});
    EXPECT_DOUBLE_EQ(box.Width, 4);

    // Shape codes without a map take the normal font too.
    poly.clear();
    ASSERT_TRUE(BuildSHXTextPolylines(font.get(), nullptr, {}, {}, u"A\u4E00", false, false, {},
                                      poly, x, y, big));
    EXPECT_DOUBLE_EQ(x, 3);

    // Without a "?" nothing is drawn for it.
    poly.clear();
    ASSERT_TRUE(BuildSHXTextPolylines(bare.get(), nullptr, "A~A", {}, {}, false, false, {}, poly, x,
                                      y, big));
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_EQ(poly.size(), 4u);
}

TEST(ShxTextIterator, BigFontTextScalesNormalCharacters) {
    shxtest::TempFolder dir;
    auto font = Loaded(dir.Write("t.shx", TextFont(10, 2)));
    auto bigFont = Loaded(dir.Write("b.shx", Big(20, 5)));
    TkwSHXStrokeList poly;
    double x, y;
    bool big;
    // Lead and trail byte of a big-font character, then a single byte.
    ASSERT_TRUE(BuildSHXTextPolylines(font.get(), bigFont.get(),
                                      "\x81\x40"
                                      "A",
                                      {}, {}, false, false, {}, poly, x, y, big));
    EXPECT_TRUE(big);
    ASSERT_EQ(poly.size(), 4u);
    // Points come in pairs, the start and end of a stroke: 0 to 8 for the big-font character, then
    // 8 to 10 for the "A".
    EXPECT_EQ(poly[1].X, 8);  // the big-font character, unscaled
    EXPECT_EQ(poly[2].X, 8);  // "A" scaled by 20 / 10
    EXPECT_EQ(poly[3].X, 10);
    EXPECT_DOUBLE_EQ(x, 10);

    // The literal is split before the "A" because A is a hexadecimal digit, and "\x40A" would be
    // read as one escape.
    TkwSHXTextBox box = MeasureSHXText(font.get(), bigFont.get(),
                                       "\x81\x40"
                                       "A",
                                       {}, {}, false, {});
    EXPECT_DOUBLE_EQ(box.Width, 10);
    EXPECT_DOUBLE_EQ(box.RealRight, 10);
    EXPECT_DOUBLE_EQ(box.After, 10);
    // The line takes its height from the big font, 20 and 5, and not from the normal font's 10 and
    // 2.
    EXPECT_DOUBLE_EQ(box.Above, 20);
    EXPECT_DOUBLE_EQ(box.Below, 5);

    // Without big-font characters nothing is scaled; a lone lead byte is a normal character.
    poly.clear();
    ASSERT_TRUE(BuildSHXTextPolylines(font.get(), bigFont.get(), "A\x81", {}, {}, false, false, {},
                                      poly, x, y, big));
    EXPECT_FALSE(big);
    EXPECT_DOUBLE_EQ(x, 3);  // "A" and the "?" for 0x81
    // The big font is passed in but no character uses it, so the normal font's height of 10
    // applies.
    box = MeasureSHXText(font.get(), bigFont.get(), "A", {}, {}, false, {});
    EXPECT_DOUBLE_EQ(box.Above, 10);

    // Shape codes with a map: 2 marks big-font characters.
    poly.clear();
    ASSERT_TRUE(BuildSHXTextPolylines(font.get(), bigFont.get(), {}, "\x02\x01",
                                      u"\x8140"
                                      "A",
                                      false, false, {}, poly, x, y, big));
    EXPECT_TRUE(big);
    EXPECT_DOUBLE_EQ(x, 10);
}

TEST(ShxTextIterator, ExtendedBigFontIsNotUsedForText) {
    shxtest::TempFolder dir;
    auto font = Loaded(dir.Write("t.shx", TextFont(10, 2)));
    auto ext =
        Loaded(dir.Write("ext.shx", shxtest::BigFont({0, "e", {24, 0, 0, 24, 0}},
                                                     {{0x8140, "", {0x80, 0}}}, {{0x81, 0x81}})));
    ASSERT_TRUE(ext->ExtendedBig());
    TkwSHXStrokeList poly;
    double x, y;
    bool big;
    ASSERT_TRUE(BuildSHXTextPolylines(font.get(), ext.get(), "\x81\x40", {}, {}, false, false, {},
                                      poly, x, y, big));
    EXPECT_FALSE(big);
    // The pair is not joined into 0x8140, although the font has that character. The bytes 0x81 and
    // 0x40 are looked up singly in the normal font, which has neither, so two "?" of two units
    // follow.
    EXPECT_DOUBLE_EQ(x, 4);  // two "?"
}

TEST(ShxTextIterator, MeasuresInkAdvancesAndLines) {
    shxtest::TempFolder dir;
    auto font = Loaded(dir.Write("t.shx", TextFont(10, 2)));
    struct Case {
        const char* text;
        TmvFontStyles style;
        double left, right, width, after, bottom, top;
    };
    // In "II" the second glyph starts at 3, so ink runs from 1 to 2 and from 4 to 5: the right
    // edge is 5 while the pen ends at 6. The glyph is a level stroke, so its top and bottom are 0
    // until a line style adds to them. The underline lies at -2, the font's depth below the
    // baseline.
    const Case cases[] = {
        {"I", {}, 1, 2, 3, 3, 0, 0},
        {"II", {}, 1, 5, 5, 6, 0, 0},
        {" I ", {}, 0, 9, 9, 9, 0, 0},  // edge spaces count their advance, no ink
        {"I", {fmUnderline}, 1, 2, 3, 3, -2, 0},
        {"I", {fmStrikeOut}, 1, 2, 3, 3, 0, 12},
    };
    for (const Case& c : cases) {
        const TkwSHXTextBox box =
            MeasureSHXText(font.get(), nullptr, c.text, {}, {}, false, c.style);
        EXPECT_DOUBLE_EQ(box.RealLeft, c.left) << c.text;
        EXPECT_DOUBLE_EQ(box.RealRight, c.right) << c.text;
        EXPECT_DOUBLE_EQ(box.Width, c.width) << c.text;
        EXPECT_DOUBLE_EQ(box.After, c.after) << c.text;
        EXPECT_DOUBLE_EQ(box.RealBottom, c.bottom) << c.text;
        EXPECT_DOUBLE_EQ(box.RealTop, c.top) << c.text;
        EXPECT_DOUBLE_EQ(box.Height, c.top - c.bottom) << c.text;
        EXPECT_DOUBLE_EQ(box.Above, 10) << c.text;
        EXPECT_DOUBLE_EQ(box.Below, 2) << c.text;
    }
    // An empty text gives a box without size and not the height of a line.
    TkwSHXTextBox empty = MeasureSHXText(font.get(), nullptr, "", {}, {}, false, {});
    EXPECT_EQ(empty.Width, 0);
    EXPECT_EQ(empty.Height, 0);
}

TEST(ShxFontList, StyleDrawsTextWithItsFonts) {
    shxtest::TempFolder dir;
    dir.Write("simplex.shx", TextFont(10, 2));
    dir.Write("bigfont.shx", Big(20, 5));
    TkwSHXFontList list(dir.Path().string(), "simplex.shx", "");
    list.AddStyle("Asian", "simplex", "bigfont", false, false, false, 0, 1);
    TkwFontProcParams params;
    TkwSHXStrokeList poly;
    // The style was added as "Asian" and is asked for as "ASIAN", since styles are found in any
    // letter case.
    TkwSHXTextLines lines = list.GetTextPolylinesByStyleName("ASIAN",
                                                             "\x81\x40"
                                                             "A",
                                                             {}, {}, params, {fmUnderline}, poly);
    // The pen ends at 8 for the big-font character plus 2 for the "A", scaled by 20 / 10.
    EXPECT_DOUBLE_EQ(params.X, 10);
    EXPECT_DOUBLE_EQ(lines.Above, 20);
    EXPECT_DOUBLE_EQ(lines.Below, 5);
    EXPECT_DOUBLE_EQ(lines.Depth, -5);
    EXPECT_DOUBLE_EQ(lines.Ascent, 20);
    EXPECT_EQ(poly.size(), 8u);  // two strokes and two underlines

    const TkwSHXTextBox box = list.GetTextBoxByStyleName("asian", "AA", {}, {}, {});
    // The style has a big font, but "AA" does not use it, so both letters keep their width of 1.
    EXPECT_DOUBLE_EQ(box.Width, 2);
    // An unknown style name gives an empty box instead of falling back to the default font.
    EXPECT_EQ(list.GetTextBoxByStyleName("none", "AA", {}, {}, {}).Width, 0);
}
