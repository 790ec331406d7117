/*
 * Checks single-line texts, shapes and the text elements of line types, from plain setters up to
 * laid-out boxes and strokes. The first tests work on bare entities; the rest share a fixture that
 * pins the fonts, writes two small SHX fonts to a temporary folder and makes a converter. There a
 * style gets its fonts and hooks first, a text or line takes the style, and AfterLoad or a direct
 * layout call then sets the font, matrix and box that the tests read. Several tests lay a line out
 * after different predecessors and compare raw bytes, because nothing of an earlier layout may
 * show in a later one.
 */
#include "CAD/model/Text.h"

#include <gtest/gtest.h>
#include <optional>

#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/base/XmlDocument.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineTypeOutlines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Shape.h"
#include "CAD/model/TextFonts.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/TextConversion.h"
#include "tests/CAD/base/ShxWriter.h"
#include "tests/support/ShxFolder.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

// The angle is brought into the range from 0 up to 180 by adding or taking away half turns: -15
// becomes 165, and 180 and -180 become 0. A slant of 90 has no finite shear and is stored as 0,
// which is also why 270, reduced to 90, ends as 0.
TEST(TextEntity, SlantIsKeptWithinAHalfTurn) {
    const std::pair<double, float> cases[] = {{-15, 165},      {270, 0}, {90, 0},  {180, 0},
                                              {179.5, 179.5f}, {30, 30}, {-180, 0}};
    for (auto [given, stored] : cases) {
        auto t = MakeEntity<TkwDXFText>();
        t->SetObliqueAngle(given);
        EXPECT_EQ(t->ObliqueAngle(), stored) << given;
    }
}

TEST(TextEntity, OwnValuesKeepTheirPrecisionAndFlags) {
    auto t = MakeEntity<TkwDXFText>();
    t->SetHeight(2.5);
    EXPECT_EQ(t->Height(), 2.5);
    // The height is kept as a float, so 0.1 comes back as the nearest float widened to double,
    // while 2.5 is exact in both.
    t->SetHeight(0.1);
    EXPECT_EQ(t->Height(), double(0.1f));
    t->SetLWeight(30);
    EXPECT_DOUBLE_EQ(t->LineWeight(), 0.3);
    // A line weight counts hundredths, 30 giving 0.3, and once one is set a later one leaves it as
    // it is.
    t->SetLWeight(50);
    EXPECT_DOUBLE_EQ(t->LineWeight(), 0.3);
    t->SetGeneration(6);
    EXPECT_TRUE(t->Backward());
    EXPECT_TRUE(t->UpsideDown());
    EXPECT_EQ(t->Generation(), 6);
    EXPECT_TRUE(t->WinFont());
    EXPECT_EQ(t->Point1(), (TFPoint{0, 0, 0}));
    // The %% codes are turned into characters as the text is set, with no loading step: %%d is the
    // degree sign and %%p plus-minus.
    t->SetText("%%d%%p");
    EXPECT_EQ(t->Text(), "\u00B0\u00B1");
}

// Extrusion, layout record and flags are kept apart or packed; each reads back as it was set,
// through a copy too.
TEST(TextEntity, RarelySetValuesReadBackAndCopy) {
    // The steps go from the usual direction to others and back, so a value kept from an earlier
    // step would show. Comparing bytes tells -0.0 from 0, which == does not.
    const TFPoint extrusions[] = {{0, 0, 1}, {-0.0, 0, 1}, {0, 0, -1}, {0.6, 0, 0.8}, {0, 0, 1}};
    auto t = MakeEntity<TkwDXFText>();
    auto copy = MakeEntity<TkwDXFText>();
    for (const TFPoint& e : extrusions) {
        t->SetExtrusion(e);
        copy->AssignEntity(t.get());
        for (const TkwDXFText* text : {t.get(), copy.get()}) {
            const TFPoint read = text->Extrusion();
            EXPECT_EQ(std::memcmp(&read, &e, sizeof e), 0) << e.X << " " << e.Z;
        }
    }
    EXPECT_EQ(t->TextParse(), nullptr);
    // The text only borrows this record, which is destroyed before t at the end of the test, so
    // the loan has to be ended first.
    TkwTextParse parse;
    parse.TwiddleCount = 3;
    t->LendTextParse(&parse);
    EXPECT_EQ(t->TextParse()->TwiddleCount, 3u);
    copy->AssignEntity(t.get());
    EXPECT_EQ(copy->TextParse(), nullptr);  // a lent record stays with its borrower
    t->ReleaseTextParse();
    EXPECT_EQ(t->TextParse(), nullptr);
    EXPECT_EQ(t->MText(), nullptr);

    // 0xF6 ends in binary 10 and 0xF5 in 01: bit 0 is WinFont and bit 1 InsideMText. Flipping the
    // two must leave the upper six bits as they were.
    t->SetInternalFlags(0xF6);
    EXPECT_EQ(t->GetInternalFlags(), 0xF6);
    EXPECT_FALSE(t->WinFont());
    EXPECT_TRUE(t->InsideMText());
    t->SetWinFont(true);
    t->SetInsideMText(false);
    EXPECT_EQ(t->GetInternalFlags(), 0xF5);
    copy->AssignEntity(t.get());
    EXPECT_EQ(copy->GetInternalFlags(), 0xF5);
}

TEST(TextEntity, ANewStyleBringsItsSlantWidthAndFixedHeight) {
    // The texts only count it: it outlives them.
    auto owned = MakeEntity<TkwDXFStyle>();
    TkwDXFStyle* style = owned.get();
    style->SetObliqueAngle(20);
    style->SetWidthFactor(0.5f);
    style->SetFixedHeight(4);
    auto read = MakeEntity<TkwDXFText>();
    read->SetHeight(2.5);
    read->SetStyleQuiet(style);  // values read from a file stay
    EXPECT_EQ(read->Style(), style);
    EXPECT_EQ(read->Height(), 2.5);
    EXPECT_EQ(read->XScale(), 1);
    EXPECT_EQ(read->ObliqueAngle(), 0);

    // SetStyle, unlike SetStyleQuiet, copies the style's values into the text: the fixed height 4
    // replaces 2.5, and width and slant follow.
    auto set = MakeEntity<TkwDXFText>();
    set->SetHeight(2.5);
    set->SetStyle(style);
    EXPECT_EQ(set->Height(), 4);
    EXPECT_EQ(set->XScale(), 0.5f);
    EXPECT_EQ(set->ObliqueAngle(), 20);
    set->SetXScale(2);
    set->SetStyle(style);  // the same style again is no change
    EXPECT_EQ(set->XScale(), 2);
}

TEST(TextEntity, FontNamesGivenToTheTextChooseTheirKind) {
    struct Case {
        const char* name;
        bool winFont;
        const char* kept;
    };
    // The .shx ending is cut off in either letter case, while the rest of the name keeps its own.
    // A face that is not installed is taken for an SHX font, and GetSHXFont puts the ending back
    // on.
    const Case cases[] = {
        {"romans.shx", false, "romans"},
        {"ROMANS.SHX", false, "ROMANS"},
        {"symbol.fon", true, ""},
        {"no such face", false, "no such face"},
    };
    for (const Case& c : cases) {
        auto t = MakeEntity<TkwDXFText>();
        t->SetFontFromName(c.name);
        EXPECT_EQ(t->WinFont(), c.winFont) << c.name;
        EXPECT_EQ(t->PropertiesFontName(), c.kept) << c.name;
        EXPECT_EQ(t->GetSHXFont(), c.winFont ? "" : std::string(c.kept) + ".shx") << c.name;
    }
}

TEST(TextEntity, XmlCarriesTheTextsOwnValues) {
    auto t = MakeEntity<TkwDXFText>();
    t->SetHeight(2.5);
    t->SetRotation(30);
    t->SetScale(0.75);
    t->SetObliqueAngle(15);
    t->SetText("abc");
    TkwNode parent;
    TkwNode* n = t->ToXML(&parent, {});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetAttributeByName("StyleName"), nullptr);
    auto back = MakeEntity<TkwDXFText>();
    // The numbers are the ids LoadXMLAttribute takes for these attributes, passed directly here,
    // so renumbering them means changing this table. The value given to SetScale travels as
    // WidthFactor.
    const std::pair<const char*, uint8_t> ids[] = {
        {"Height", 24}, {"Rotation", 25}, {"WidthFactor", 196}, {"ObliqueAngle", 26}, {"Text", 27}};
    for (auto [name, id] : ids) {
        TkwNodeSample* a = n->GetAttributeByName(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(back->LoadXMLAttribute({id, nullptr}, a, nullptr, false), 0) << name;
    }
    EXPECT_EQ(back->Height(), 2.5);
    EXPECT_EQ(back->Rotation(), 30);
    EXPECT_EQ(back->Scale(), 0.75);
    EXPECT_EQ(back->ObliqueAngle(), 15);
    EXPECT_EQ(back->Text(), "abc");
}

// Glyphs 10 units high above the base line: "A" a box 6 wide advancing 8, "." a lone point.
std::vector<uint8_t> TestFont() {
    // Other tests lean on these sizes: at height 2.5 one font unit is 2.5 / 10 = 0.25, and AA
    // spans 8 + 6 = 14 units. Changing an advance or a box here moves their expected numbers.
    return shxtest::NormalFont({shxtest::Info("txt", 10, 2),
                                {'A', "", {1, 0xA4, 0x60, 0xAC, 0x68, 2, 0x80, 0}},
                                {'.', "", {1, 2, 0x20, 0}},
                                {' ', "", {2, 0x80, 0}},
                                {'?', "", {1, 0x40, 0}},
                                {0xB3, "", {1, 0x44, 0}}});
}

class TextLoading : public ::testing::Test {
protected:
    // The order matters: the font files are written before their folder is put to use, and the
    // converter is made last, with the classes registered and the folder in place. The first
    // FreeEntityClassRegistry clears what an earlier test may have registered. TearDown goes the
    // other way, converter first.
    void SetUp() override {
        qeltest::PinTestFonts();
        FreeEntityClassRegistry();
        RegisterModelClasses();
        dir.Write("txt.shx", TestFont());
        dir.Write("shapes.shx", shxtest::NormalFont({{5, "box", {1, 0x14, 0x10, 0x1C, 0x18, 0}}}));
        shx.emplace(dir.Path().string(), "txt.shx");
        conv = MakeConverter();
    }
    void TearDown() override {
        conv.reset();
        shx.reset();
        FreeEntityClassRegistry();
    }

    // The pointer is borrowed from the converter. LoadHooks comes after both font values so that
    // it sees them. The check is EXPECT_NE with a return, since ASSERT_NE cannot be used in a
    // function that returns a value.
    TkwDXFStyle* Style(const char* name, const char* primary, const char* face = "") {
        auto* style = dynamic_cast<TkwDXFStyle*>(conv->StyleByName(name));
        EXPECT_NE(style, nullptr);
        if (!style) return nullptr;
        style->SetPrimaryFont(primary);
        style->SetFontName(face);
        style->LoadHooks(conv.get());
        return style;
    }

    // A style with a fixed height replaces the text's own, so the height is set after the style to
    // make the argument count.
    TkwOwned<TkwDXFText> Text(std::string_view s, TkwDXFStyle* style, double height = 2.5) {
        auto t = MakeEntity<TkwDXFText>();
        t->SetStyle(style);
        t->SetText(s);
        t->SetHeight(height);
        return t;
    }

    shxtest::TempFolder dir;
    std::optional<qeltest::ScopedShxFolder> shx;
    TkwConverterRef<TkwDXFConverter> conv;
};

TEST_F(TextLoading, SHXTextIsPlacedByItsJustification) {
    TkwDXFStyle* style = Style("SHX", "txt.shx");
    // With the box 3.5 wide, right alignment at 10 starts it at 10 - 3.5 = 6.5 and centring at 10
    // - 1.75 = 8.25. A vertical value of 3 hangs the text from the point, so its bottom is at
    // -2.5. The horizontal value 5 stretches it from the first point at 0 to the second at 7,
    // giving a scale of 7 / 3.5 = 2.
    struct Case {
        uint8_t h, v;
        TFPoint point1;
        double left, right, bottom, scale;
    };
    // "AA" is 14 font units wide, 3.5 at height 2.5.
    const Case cases[] = {
        {0, 0, {0, 0, 0}, 0, 3.5, 0, 1},       {2, 0, {10, 0, 0}, 6.5, 10, 0, 1},
        {1, 0, {10, 0, 0}, 8.25, 11.75, 0, 1}, {0, 3, {10, 0, 0}, 10, 13.5, -2.5, 1},
        {5, 0, {7, 0, 0}, 0, 7, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(10 * c.h + c.v);
        auto t = Text("AA", style);
        t->SetHAlign(c.h);
        t->SetVAlign(c.v);
        t->SetPoint1(c.point1);
        t->AfterLoad(conv.get());
        EXPECT_FALSE(t->WinFont());
        EXPECT_NEAR(t->Box().Left, c.left, 1e-9);
        EXPECT_NEAR(t->Box().Right, c.right, 1e-9);
        EXPECT_NEAR(t->Box().Bottom, c.bottom, 1e-9);
        EXPECT_NEAR(t->Box().Top, c.bottom + 2.5, 1e-9);
        EXPECT_NEAR(t->Scale(), c.scale, 1e-6);
    }
}

TEST_F(TextLoading, WithoutAnAlignmentPointTheTextIsLeftJustified) {
    auto t = Text("AA", Style("SHX", "txt.shx"));
    t->SetPoint({1, 2, 0});
    // UnsetCoordinate in X and Y marks the second point as not given. The alignments need that
    // point, so loading sets both to 0 and the text starts at its first point, x = 1.
    t->SetPoint1({TkwDXFText::UnsetCoordinate, TkwDXFText::UnsetCoordinate, 0});
    t->SetHAlign(2);
    t->SetVAlign(3);
    t->AfterLoad(conv.get());
    EXPECT_FALSE(t->HasPoint1());
    EXPECT_EQ(t->HAlign(), 0);
    EXPECT_EQ(t->VAlign(), 0);
    EXPECT_NEAR(t->Box().Left, 1, 1e-9);
}

TEST_F(TextLoading, SHXGlyphsBecomeWorldPartsWithoutLonePoints) {
    auto t = Text(".A.", Style("SHX", "txt.shx"));
    t->AfterLoad(conv.get());
    std::vector<std::vector<TFPoint>> parts;
    t->GetSHXLinesEx(*conv->SHXFonts(), &parts, nullptr, nullptr, nullptr, 0, 48);
    ASSERT_FALSE(parts.empty());
    // A lone dot would be a part of one point, so at least two points in each part means both dots
    // were dropped.
    for (const auto& part : parts) EXPECT_GE(part.size(), 2u);
    // The box of "A" after the dot's advance of 2: from 0.5 to 2 wide, 2.5 high.
    double top = -1e9;
    for (const auto& part : parts)
        for (const TFPoint& p : part) top = std::max(top, p.Y);
    EXPECT_NEAR(top, 2.5, 1e-9);
    std::vector<TPoint> points;
    std::vector<int32_t> counts;
    const TFMatrix device = ScaleMatrix(10, -10, 1);
    t->GetSHXLinesEx(*conv->SHXFonts(), nullptr, &device, &points, &counts, 0, 48);
    for (int32_t n : counts) EXPECT_GE(n, 2);
}

TEST_F(TextLoading, AnsiModeCodesGiveTheirOwnCharacters) {
    // The mode has to be set before loading. In it a code names the character of the same number:
    // 179 is 0xB3 and 220 is 0xDC.
    conv->SetImportMode(imImport);
    auto t = Text("%%179 %%220", Style("SHX", "txt.shx"));
    t->AfterLoad(conv.get());
    EXPECT_EQ(t->Text(), "\u00B3 \u00DC");
    EXPECT_EQ(t->UnicodeText(), u"\u00B3 \u00DC");
}

TEST_F(TextLoading, TrueTypeTextIsLaidOutFromItsGlyphs) {
    auto t = Text("AA", Style("TT", "arial.ttf", "Arial"));
    t->SetPoint({5, 5, 0});
    t->AfterLoad(conv.get());
    ASSERT_TRUE(t->WinFont());
    ASSERT_FALSE(IsBadFRect(t->Box()));
    // Capitals stand as high as the text.
    EXPECT_NEAR(t->Box().Top - 5, 2.5, 0.05);
    EXPECT_GT(t->Box().Right, 7);
    EXPECT_EQ(t->StartPoint(), (TFPoint{5, 5, 0}));
}

// A TrueType text's matrix, start and box are its own to the bit, whatever text was laid out
// before it: one after another, the texts below each differ from the one before in one value.
TEST_F(TextLoading, TrueTypeTextsPlaceAsIfLaidOutAlone) {
    struct Case {
        double height, width, slant;
        float rotation;
        TFPoint extrusion;
        uint8_t h, v, generation;
    };
    const TFPoint up{0, 0, 1}, down{0, 0, -1}, leaning{0, 0.6, 0.8};
    // The first two are equal, so a kept layout could be used again. -0.0f equals 0 under == but
    // has other bits, so it shows a reuse that compared values loosely. The last returns to the
    // first one's values after everything else has changed.
    const Case cases[] = {
        {2.5, 1, 0, 0, up, 0, 0, 0},          {2.5, 1, 0, 0, up, 0, 0, 0},
        {3.5, 1, 0, 0, up, 0, 0, 0},          {3.5, 0.8, 0, 0, up, 0, 0, 0},
        {3.5, 0.8, 15, 0, up, 0, 0, 0},       {3.5, 0.8, 15, 30, up, 0, 0, 0},
        {3.5, 0.8, 15, -0.0f, up, 0, 0, 0},   {3.5, 0.8, 15, 0, up, 0, 0, 0},
        {3.5, 0.8, 15, 30, down, 0, 0, 0},    {3.5, 0.8, 15, 30, leaning, 0, 0, 0},
        {3.5, 0.8, 15, 30, leaning, 0, 0, 2}, {3.5, 0.8, 15, 30, leaning, 0, 0, 6},
        {3.5, 0.8, 15, 30, up, 1, 2, 0},      {3.5, 0.8, 15, 30, up, 3, 0, 0},
        {3.5, 0.8, 15, 30, up, 5, 0, 0},      {3.5, 0.8, 15, 30, up, 3, 1, 0},
        {3.5, 0.8, 15, 30, up, 0, 0, 0},      {3.5, 0.8, 0, 30, up, 0, 0, 0},
        {2.5, 1, 0, 0, up, 0, 0, 0},
    };
    TkwDXFStyle* style = Style("TT", "arial.ttf", "Arial");
    const auto place = [&](const Case& c) {
        auto t = Text("Ag", style, c.height);
        // Width and slant follow Text(), because setting the style brings its own and would
        // replace them.
        t->SetScale(c.width);
        t->SetObliqueAngle(c.slant);
        t->SetRotation(c.rotation);
        t->SetExtrusion(c.extrusion);
        t->SetHAlign(c.h);
        t->SetVAlign(c.v);
        t->SetGeneration(c.generation);
        t->SetPoint({1, 2, 0});
        t->SetPoint1({9, 5, 0});
        t->AfterLoad(conv.get());
        EXPECT_TRUE(t->WinFont());
        std::vector<double> bits;
        for (int i = 0; i < 12; ++i) bits.push_back(t->GetMatrix().V(i));
        for (const double v :
             {t->StartPoint().X, t->StartPoint().Y, t->StartPoint().Z, t->Box().Left, t->Box().Top,
              t->Box().Right, t->Box().Bottom, t->Height(), t->Scale(), double(t->Rotation())})
            bits.push_back(v);
        return bits;
    };
    // This text shares no height, width, slant, rotation, alignment or generation with the cases,
    // so laying it out first keeps a case from leaning on the one before. The second round then
    // runs the cases back to back, and each must still give the same bytes.
    const Case other{7, 2, 40, 60, leaning, 2, 3, 4};
    std::vector<std::vector<double>> alone;
    for (const Case& c : cases) {
        place(other);
        alone.push_back(place(c));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<double> now = place(cases[i]);
        ASSERT_EQ(now.size(), alone[i].size());
        EXPECT_EQ(std::memcmp(now.data(), alone[i].data(), now.size() * sizeof(double)), 0)
            << "case " << i;
    }
}

// A TrueType line's box and face heights are its own glyphs' whatever lines came before it: each
// line below differs from the one before in its face, style, form or text alone, and the last
// comes after the sets were dropped and "Arial" became another face.
TEST_F(TextLoading, ATrueTypeLinesBoxIsItsOwnGlyphs) {
    struct Case {
        const char* face;
        bool bold;
        std::string text;
        std::u16string wide;
    };
    // The length is given because the zero bytes would otherwise end the string. Though its bytes
    // are those of the UTF-16 text, the line must still be told apart from it.
    const std::string twoWide("W\0g\0", 4);  // the bytes of u"Wg"
    const Case cases[] = {
        {"Arial", false, "Wg", u""},
        {"Arial", false, "Wg", u""},
        {"DejaVu Sans", false, "Wg", u""},
        {"Arial", true, "Wg", u""},
        {"Arial", false, "Wg", u"Wg"},
        {"Arial", false, "Wg", u"W."},
        {"Arial", false, twoWide, u""},
        {"Arial", false, "", u"Wg"},
        {"Arial", false, "Wgg", u""},
        {"Arial", false, "Wiggle gig, wag", u""},
        {"Arial", false, "Wiggle gig, waW", u""},
        {"Arial", false, "", u"Wiggle gig, wag \u00C5\u4E2D"},
        {"Arial", false, "  ", u""},
        {"Arial", false, "Wg", u""},
    };
    // Lays out one line, then asks the glyph set of the same face and style for the box and
    // heights under the line's own matrix. Both ways must agree exactly, so a measure kept from
    // another line cannot pass.
    const auto layOut = [&](const Case& c) {
        TkwTextLine line;
        line.Text = c.text;
        line.UnicodeText = c.wide;
        line.Font.SetName(c.face);
        line.Font.SetStyle(c.bold ? TmvFontStyles{}.Include(fmBold) : TmvFontStyles{});
        line.Placement.Height = 2.5;
        line.Placement.WinFont = true;
        TkwFontParams params;
        line.FontParams = &params;
        LayoutTrueTypeLine(line);
        auto set = ContainerOfTextGlyphs().FindOrAdd(c.face, line.Font.Style());
        const TFRect box = set->GetBoxW(c.text, c.wide, &line.Frame.Matrix, nullptr);
        EXPECT_EQ(std::memcmp(&box, &line.Frame.Box, sizeof box), 0) << c.face << " " << c.text;
        double above = 0, below = 0;
        set->AboveBelow(&line.Frame.Matrix, above, below);
        EXPECT_EQ(above, params.Above) << c.text;
        EXPECT_EQ(below, params.Below) << c.text;
        return line.Frame.Box;
    };
    for (const Case& c : cases) layOut(c);
    const TFRect liberation = layOut(cases[0]);
    // With only this folder, the name Arial leads to other glyphs. The sets must be cleared after
    // the switch, or those built from the earlier fonts could still answer. The same holds for the
    // switch back at the end, which later tests count on.
    qeltest::UseFontFolders({qeltest::DejaVuFolder()}, "dejavu-only");
    ContainerOfTextGlyphs().Clear();
    const TFRect dejavu = layOut(cases[0]);
    EXPECT_NE(std::memcmp(&dejavu, &liberation, sizeof dejavu), 0);
    qeltest::PinTestFonts();
    ContainerOfTextGlyphs().Clear();
}

// A line given only in UTF-8 is drawn in an SHX font from that text, as one given in both forms.
TEST_F(TextLoading, AnSHXLineTakesItsTextInEitherForm) {
    TkwDXFStyle* style = Style("SHX", "txt.shx");
    // An empty UTF-16 form leaves the layout to fill SHXText from the UTF-8 text. A.A spans 8 + 2
    // + 6 = 16 font units.
    const auto layOut = [&](std::u16string unicode) {
        TkwTextLine line;
        line.Text = "A.A";
        line.UnicodeText = std::move(unicode);
        line.Style = style;
        line.Placement.Height = 2.5;
        LayOutTextLine(line, conv.get(), nullptr);
        return line;
    };
    const TkwTextLine both = layOut(u"A.A"), utf8 = layOut(u"");
    EXPECT_EQ(utf8.SHXText, u"A.A");
    EXPECT_EQ(utf8.SHXText, both.SHXText);
    EXPECT_FALSE(IsBadFRect(utf8.Frame.Box));
    EXPECT_EQ(utf8.Frame.Box, both.Frame.Box);
    // From the first A's ink to the last's: 16 font units at a quarter of a unit.
    EXPECT_NEAR(utf8.Frame.Box.Right - utf8.Frame.Box.Left, 4, 1e-9);
}

// A multi-line text's measures are remembered without the metrics a run came with: a line's
// layout writes every one of them, so what it held before tells nothing. Each way a line goes
// (TrueType, an SHX font, an SHX font that is missing, blanks, a text in UTF-16 alone), laid
// out over zeros and over other values, to the bit.
TEST_F(TextLoading, ALineWritesEveryMetricWhateverItHeld) {
    TkwDXFStyle* shxStyle = Style("SHX", "txt.shx");
    TkwDXFStyle* lost = Style("LOST", "lost.shx");
    TkwDXFStyle* tt = Style("TT", "arial.ttf", "Arial");
    struct Case {
        const char* name;
        TkwDXFStyle* style;
        bool winFont;
        std::string text;
        std::u16string wide;
    };
    const Case cases[] = {
        {"TrueType", tt, true, "A.A A", u""},
        {"TrueType, UTF-16 alone", tt, true, "", u"A.\u00C5"},
        {"TrueType blanks", tt, true, "   ", u""},
        {"SHX", shxStyle, false, "A.A A", u""},
        {"SHX blanks", shxStyle, false, "  ", u""},
        {"SHX missing", lost, false, "A.A", u""},
    };
    // Each metric starts at -7.25, so one the layout skips differs from the zeroed copy. A metric
    // added to TkwFontParams belongs in this list too, or a layout that skips it would go unseen.
    TkwFontParams junk;
    for (double* v : {&junk.Above, &junk.Below, &junk.Width, &junk.Height, &junk.Left, &junk.Bottom,
                      &junk.Right, &junk.Top, &junk.After, &junk.DY, &junk.DX})
        *v = -7.25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkwFontParams laidOut[2] = {{}, junk};
        for (TkwFontParams& params : laidOut) {
            TkwTextLine line;
            line.Text = c.text;
            line.UnicodeText = c.wide;
            line.Style = c.style;
            line.Font.SetName("Arial");
            line.InsideMText = true;
            line.Placement.Height = 2.5;
            line.Placement.WinFont = c.winFont;
            line.FontParams = &params;
            LayOutTextLine(line, conv.get(), nullptr);
        }
        EXPECT_EQ(std::memcmp(&laidOut[0], &laidOut[1], sizeof(TkwFontParams)), 0);
        EXPECT_NE(laidOut[0].Above, 0);
    }
}

// A multi-line text's measures answer a run of either default-face mark when the layout
// judged the mark anew: the mark a line came with then changes nothing it gives. Faces
// installed, missing, none, an SHX file's, and those that keep the mark they are given: a face
// named by its TrueType file, and a line drawn in an SHX font.
TEST_F(TextLoading, ADefaultFaceMarkJudgedAnewChangesNothing) {
    TkwDXFStyle* shxStyle = Style("SHX", "txt.shx");
    // The judged field says whether the layout decides the default-face mark itself. Where it
    // does, both marks must end in the same result; where it does not, the mark passes through
    // untouched and nothing more is compared.
    struct Case {
        const char* face;
        TkwDXFStyle* style;
        bool judged;
    };
    const Case cases[] = {
        {"Arial", nullptr, true},   {"No Such Face", nullptr, true},    {"", nullptr, true},
        {"txt.shx", nullptr, true}, {"DejaVuSans.ttf", nullptr, false}, {"Arial", shxStyle, false},
    };
    struct Result {
        bool judged, useDefault;
        std::string face;
        TkwTextFrame frame;
        TkwFontParams params;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + (c.style ? " in SHX" : ""));
        Result r[2];
        // The mark doubles as the index into r: 0 for a line that came without it, 1 for one that
        // came with it.
        for (bool mark : {false, true}) {
            TkwTextLine line;
            line.Text = "AA";
            line.InsideMText = true;
            line.Font.SetName(c.face);
            line.Style = c.style;
            line.UseDefaultFont = mark;
            line.Placement.Height = 2.5;
            line.Placement.WinFont = c.style == nullptr;
            line.FontParams = &r[mark].params;
            LayOutTextLine(line, conv.get(), nullptr);
            r[mark].judged = line.DefaultFontJudged;
            r[mark].useDefault = line.UseDefaultFont;
            r[mark].face = line.Font.Name();
            r[mark].frame = line.Frame;
        }
        EXPECT_EQ(r[0].judged, c.judged);
        EXPECT_EQ(r[1].judged, c.judged);
        if (!c.judged) {
            EXPECT_NE(r[0].useDefault, r[1].useDefault) << "the mark stands";
            continue;
        }
        EXPECT_EQ(r[0].useDefault, r[1].useDefault);
        EXPECT_EQ(r[0].face, r[1].face);
        EXPECT_EQ(std::memcmp(&r[0].frame, &r[1].frame, sizeof(TkwTextFrame)), 0);
        EXPECT_EQ(std::memcmp(&r[0].params, &r[1].params, sizeof(TkwFontParams)), 0);
    }
}

TEST_F(TextLoading, AMissingSHXFontFallsBackToTrueType) {
    // With the fallback font missing too, no SHX file is left to draw the text. The converter is
    // made anew after the setting changes, and the style is then taken from the new one.
    SHXSettings().DefaultFont = "nothere.shx";
    conv = MakeConverter();
    auto t = Text("AA", Style("LOST", "lost.shx"));
    t->AfterLoad(conv.get());
    // The text still counts as an SHX one although its font is now Arial; UseDefaultFont records
    // the fallback.
    EXPECT_FALSE(t->WinFont());
    EXPECT_TRUE(t->UseDefaultFont());
    EXPECT_EQ(t->Font().Name(), "Arial");
    EXPECT_FALSE(IsBadFRect(t->Box()));
}

// An MText's runs name their faces by themselves: each name is judged as if asked alone,
// whatever was asked before it (names repeat, come back, or end in a font file's extension).
TEST_F(TextLoading, AnMTextRunsFaceIsJudgedByItsOwnName) {
    const char* names[] = {
        "DejaVu Sans",    "No Such Face", "DejaVu Sans",  "DejaVu Sans",    "txt.shx",
        "DejaVuSans.ttf", "DejaVu Serif", "No Such Face", "DejaVuSans.ttf", "",
        "DejaVu Serif"};
    // Each name laid out alone first, then all of them in turn.
    const auto resolve = [&](const char* name) {
        TkwTextLine line;
        line.Text = "Ab";
        line.UnicodeText = u"Ab";
        line.InsideMText = true;
        line.Font.SetName(name);
        ResolveTrueTypeFont(line, conv.get(), nullptr);
        return std::make_tuple(line.UseDefaultFont, line.Font.Name(), line.Font.Style().Bits());
    };
    std::vector<std::tuple<bool, std::string, uint64_t>> alone;
    for (const char* name : names) {
        // Two names that are not in the list come first, so an answer kept for the last name asked
        // is never the one for this name.
        resolve("Liberation Mono.ttf");
        resolve("Other Face");
        alone.push_back(resolve(name));
    }
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(resolve(names[i]), alone[i]) << names[i];
    EXPECT_FALSE(std::get<0>(alone[0])) << "an installed face is kept";
    EXPECT_TRUE(std::get<0>(alone[1])) << "a missing face takes the default";
    EXPECT_TRUE(std::get<0>(alone[4])) << "an SHX file is no TrueType face";
}

TEST_F(TextLoading, BlankTextHasNoBox) {
    auto t = Text("   ", Style("SHX", "txt.shx"));
    t->AfterLoad(conv.get());
    // Blanks leave no ink, so loading ends with an invalid box, and the one-pixel shortcut must be
    // refused for it.
    EXPECT_TRUE(IsBadFRect(t->Box()));
    EXPECT_FALSE(t->IsOnePixelOptimisationValid());
}

TEST_F(TextLoading, AShapeFindsItsNumberAndScalesFontUnits) {
    auto* shapes = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("SHAPES"));
    ASSERT_NE(shapes, nullptr);
    shapes->SetPrimaryFont("shapes.shx");
    shapes->SetFlags(TkwDXFStyle::FlagShapeFile);
    shapes->LoadHooks(conv.get());
    auto s = MakeEntity<TkwDXFShape>();
    s->SetShapeName("BOX");
    s->SetHeight(2);
    s->SetScale(0.5);
    s->SetPoint({10, 0, 0});
    s->AfterLoad(conv.get());
    EXPECT_EQ(s->ShapeNumber(), 5);

    // The shape is held as a text of one character whose code is its number, found from BOX
    // although the font spells it box. Its matrix multiplies font units directly: x by 2 * 0.5 = 1
    // and y by 2. The box is one unit wide and high, so it runs from 10 to 11 and up to 2.
    EXPECT_EQ(s->Text(), "\u0005");
    EXPECT_EQ(s->GetMatrix().EX.X, 1);
    EXPECT_EQ(s->GetMatrix().EY.Y, 2);
    EXPECT_NEAR(s->Box().Left, 10, 1e-9);
    EXPECT_NEAR(s->Box().Right, 11, 1e-9);
    EXPECT_NEAR(s->Box().Top, 2, 1e-9);
    // Neither a number nor a known name: nothing to draw.
    auto none = MakeEntity<TkwDXFShape>();
    none->SetShapeName("NOPE");
    none->AfterLoad(conv.get());
    EXPECT_TRUE(IsBadFRect(none->Box()));
}

// ----- text and shape elements of line types

// An element is laid out as a text (or shape) of its height at its offset: SHX glyphs give
// strokes, TrueType glyphs their outlines, in the element's own units.
TEST_F(TextLoading, LineTypeElementsBecomeTheOutlinesOfTheirGlyphs) {
    // This local hides the fixture's member of the same name, which holds the font folder setting.
    TkwDXFStyle* shx = Style("SHX", "txt.shx");
    TkwDXFStyle* tt = Style("TT", "arial.ttf", "Arial");
    auto* shapes = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("SHAPES"));
    ASSERT_NE(shapes, nullptr);
    shapes->SetPrimaryFont("shapes.shx");
    shapes->SetFlags(TkwDXFStyle::FlagShapeFile);
    shapes->LoadHooks(conv.get());
    struct Case {
        const char* what;
        uint8_t type;
        std::string text;
        uint16_t shape;
        TkwDXFEntity* style;
        TkwLTypeOutline::Kind kind;
    };
    // A shape has only a number, so without a style there is no font to find it in; blanks leave
    // nothing to draw, and a type of 0 is neither text nor shape. All three give None.
    const Case cases[] = {
        {"SHX text", ltcText, "A", 0, shx, TkwLTypeOutline::Shx},
        {"TrueType text", ltcText, "A", 0, tt, TkwLTypeOutline::TrueType},
        {"shape", ltcShape, "", 5, shapes, TkwLTypeOutline::Shx},
        {"shape without a style", ltcShape, "", 5, nullptr, TkwLTypeOutline::None},
        {"blank text", ltcText, "  ", 0, shx, TkwLTypeOutline::None},
        {"neither", 0, "A", 0, shx, TkwLTypeOutline::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TkwLTypeElement element;
        element.ComplexType = c.type;
        element.Text = c.text;
        element.ShapeNumber = c.shape;
        element.Style = c.style;
        // Scale serves as the height and XOffset moves the start, so the box should begin near 1
        // and be about 2 high; the tolerance of 0.3 leaves room for a glyph's own side gap.
        element.Scale = 2;
        element.XOffset = 1;
        TkwLTypeOutline outline;
        MakeLTypeOutline(element, conv.get(), outline);
        EXPECT_EQ(outline.OutlineKind, c.kind);
        if (c.kind == TkwLTypeOutline::None) {
            EXPECT_TRUE(outline.Polylines.empty());
            continue;
        }
        ASSERT_FALSE(IsBadFRect(outline.Box));
        EXPECT_NEAR(outline.Box.Left, 1, 0.3);
        EXPECT_NEAR(outline.Box.Top - outline.Box.Bottom, 2, 0.3);
        ASSERT_FALSE(outline.Polylines.empty());
        for (const auto& polyline : outline.Polylines)
            for (const TFPoint& p : polyline) {
                EXPECT_GE(p.X, outline.Box.Left - 1e-6);
                EXPECT_LE(p.X, outline.Box.Right + 1e-6);
            }
    }
}

// Model start-up installs that maker: a pattern with a text element strokes its text between
// its dashes.
TEST_F(TextLoading, PatternsOfTheModelDrawTheirTextElements) {
    TkwDXFStyle* shx = Style("SHX", "txt.shx");
    // Both variants have the same dash and the same element; only ComplexType differs, so further
    // points can come only from the text. Loaded is called once the elements are in, with the
    // converter their outlines need.
    auto pattern = [&](bool withText) {
        auto lines = std::make_unique<TkwLines>();
        lines->AddTick(2);
        auto element = std::make_unique<TkwLTypeElement>();
        element->ComplexType = withText ? ltcText : 0;
        element->Dash = -3;
        element->Text = "A";
        element->Style = shx;
        element->Scale = 1;
        lines->Add(std::move(element));
        lines->Loaded(conv.get());
        lines->SetIsUniform(true);
        return lines;
    };
    TFPointList plain, text;
    pattern(false)->Line({0, 0, 0}, {10, 0, 0}, plain);
    auto withText = pattern(true);
    withText->Line({0, 0, 0}, {10, 0, 0}, text);
    // The dash of 2 and the gap of 3 make 5; a greater size shows that the text's reach is counted
    // as well.
    EXPECT_GT(withText->MaxSizeOfPatterns(), 5);
    EXPECT_GT(text.Count(), plain.Count());
}

}  // namespace
}  // namespace ravlin
