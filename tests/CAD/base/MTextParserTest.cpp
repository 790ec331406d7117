#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/MTextParser.h"
#include "CAD/base/ShxFontList.h"
#include "ShxWriter.h"
#include "platform/core/TextConversion.h"

using namespace ravlin;

namespace {

// Every character one unit wide and one unit high above the base line, a quarter below; a
// run of height 0 takes the drawing's text size 2.5.
class MonoServices : public TkwMTextServices {
public:
    TkwSHXFont* BigFont(const TkwMTextRun&) override { return nullptr; }
    int32_t CodePage() const override { return 1252; }
    void Measure(TkwMTextRun& run) override {
        if (run.Height <= 0) run.Height = 2.5f;
        if (run.UnicodeText.empty()) run.UnicodeText = run.Text;
        double w = 0;
        for (char16_t c : run.UnicodeText) w += Advance(c);
        TkwFontParams m;
        m.Above = 1;
        m.Below = 0.25;
        m.Width = m.Right = m.After = w;
        m.Top = 1;
        m.Height = 1;
        LayoutMTextRunSHX(run, m, true);
        ++Measured;
        MeasuredChars += run.UnicodeText.size();
        LongestMeasured = std::max(LongestMeasured, run.UnicodeText.size());
    }
    virtual double Advance(char16_t) const { return 1; }
    int Measured = 0;
    size_t MeasuredChars = 0;
    size_t LongestMeasured = 0;
};

struct Parsed {
    MonoServices services;
    TkwMTextParser parser{services};
    bool result = false;
    std::vector<TkwMTextRun>& Runs() { return parser.Runs(); }
    std::string Text(size_t i) { return platform::Utf16ToUtf8(Runs()[i].Text); }
};

std::unique_ptr<Parsed> Parse(std::string_view text, double height = 1, double rectWidth = 0,
                              uint8_t align = 1, bool hyphenation = false, double spacing = 1) {
    auto p = std::make_unique<Parsed>();
    TkwMTextSource source;
    source.Text = text;
    source.Height = height;
    source.RectWidth = rectWidth;
    source.Align = align;
    source.Hyphenation = hyphenation;
    source.LineSpacingFactor = spacing;
    source.Format.Height = static_cast<float>(height);
    source.Format.FontName = "txt";
    p->result = p->parser.Parse(source);
    return p;
}

constexpr double kParagraph = 0.999963199872;

}  // namespace

TEST(MTextParser, RunsOfFormattedText) {
    struct Run {
        std::string text;
        float height = 1;
        TkwDXFTextPos pos = csNone;
    };
    struct Case {
        const char* input;
        std::vector<Run> runs;
        double height = 1;  // of the MText
    };
    const Case cases[] = {
        {"{\\H2x;Big} small", {{"Big", 2}, {" small", 1}}},
        {"A\\PB", {{"A"}, {"B"}}},
        {"1\\S1/2;", {{"1"}, {"1", 1, csFraction}, {"2", 1, csDenominator}}},
        {"\\S#3;", {{"3", 1, csDivend}}},
        {"\\S1^2;", {{"1", 1, csIndexes}, {"2", 1, csDenominator}}},
        {"\\S12#3;", {{"12", 1, csDivHi}, {"3", 1, csDivLow}}},
        {"\\U+0041\\U+0042C", {{"AB"}, {"C"}}},
        {"a\\\\b", {{"a\\b"}}},
        {"\\Zx", {{"\\Zx"}}},
        {"%%d5", {{"\u00B05"}}},
        {"x\\H3;y", {{"x"}, {"y", 3}}},
        {"\\Sno end", {{"\\Sno end"}}},
        {"}{x", {{"x"}}},
        {"   ", {}},
        // Relative heights multiply the current one, absolute ones replace it.
        {"{\\H2x;Big} small", {{"Big", 5}, {" small", 2.5}}, 2.5},
        {"x\\H3;y", {{"x", 2.5}, {"y", 3}}, 2.5},
        {"a\\H2x;b\\H2x;c", {{"a", 2.5}, {"b", 5}, {"c", 10}}, 2.5},
        {"a\\H0.5x;b\\H4;c\\H0.5X;d", {{"a", 2.5}, {"b", 1.25}, {"c", 4}, {"d", 2}}, 2.5},
        {"{\\H3;a}b", {{"a", 3}, {"b", 2.5}}, 2.5},
        // Plain text runs up to each character that may start a code, and on past those
        // that turn out to be text.
        {"Bolt M8x40 {\\H2x;DIN} 933 ^Ix",
         {{"Bolt M8x40 ", 2.5}, {"DIN", 5}, {" 933 ", 2.5}, {"x", 2.5}},
         2.5},
        {"50% off^ a\\\\c^", {{"50% off^ a\\c"}}},
        {"a|b", {{"a"}}},
        {"left}right{inner}", {{"left"}, {"right"}, {"inner"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto p = Parse(c.input, c.height);
        ASSERT_EQ(p->Runs().size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(p->Text(i), c.runs[i].text) << i;
            EXPECT_EQ(p->Runs()[i].Height, c.runs[i].height) << i;
            EXPECT_EQ(p->Runs()[i].Parse.TextPos, c.runs[i].pos) << i;
        }
        EXPECT_EQ(p->result, !c.runs.empty());
    }
}

TEST(MTextParser, FontCodes) {
    auto shx = Parse("\\Ftxt;AB");
    ASSERT_EQ(shx->Runs().size(), 1u);
    EXPECT_EQ(shx->Runs()[0].FontName, "txt");
    EXPECT_FALSE(shx->Runs()[0].WinFont);
    auto tt = Parse("\\fArial|b1;AB");
    ASSERT_EQ(tt->Runs().size(), 1u);
    EXPECT_EQ(tt->Runs()[0].FontName, "Arial");
    EXPECT_TRUE(tt->Runs()[0].WinFont);
    EXPECT_TRUE(tt->Runs()[0].FontStyle.Contains(fmBold));
    auto file = Parse("\\Fromans.SHX;AB");
    EXPECT_EQ(file->Runs()[0].FontName, "romans");
    EXPECT_FALSE(file->Runs()[0].WinFont);
    // Italic SHX text is slanted instead.
    auto italic = Parse("\\Ftxt|i1;AB");
    EXPECT_EQ(italic->Runs()[0].ObliqueAngle, 15);
}

TEST(MTextParser, ColourSlantWidthAndLines) {
    auto p = Parse("\\C1;\\Q-15;\\W0.5;\\L\\O\\A1;x");
    ASSERT_EQ(p->Runs().size(), 1u);
    const TkwMTextRun& r = p->Runs()[0];
    EXPECT_EQ(r.Color.Color, 1u);
    EXPECT_EQ(r.ObliqueAngle, 165);
    EXPECT_EQ(r.Scale, 0.5f);
    EXPECT_TRUE(r.FontStyle.Contains(fmUnderline));
    EXPECT_TRUE(r.FontStyle.Contains(fmStrikeOut));
    EXPECT_EQ(r.VAlign, 4);
}

TEST(MTextParser, ParagraphIndentsAndTabs) {
    auto p = Parse("\\pi-2,l3,t5,8;x");
    ASSERT_EQ(p->Runs().size(), 1u);
    const TkwParagraphParams& pp = p->Runs()[0].Parse.ParagraphParams;
    EXPECT_DOUBLE_EQ(pp.I, -2 * kParagraph);
    EXPECT_DOUBLE_EQ(pp.L, 3 * kParagraph);
    ASSERT_EQ(pp.TabsCount, 2);
    EXPECT_EQ(pp.Tabs[0], float(5 * kParagraph));
    EXPECT_EQ(pp.Tabs[1], float(8 * kParagraph));
    // The first line starts at I + L, the wrapped ones at L.
    auto wrapped = Parse("\\pi-2,l3;aaaa bbbb", 1, 8);
    ASSERT_EQ(wrapped->Runs().size(), 2u);
    EXPECT_NEAR(wrapped->Runs()[0].Point1.X, 1 * kParagraph, 1e-9);
    EXPECT_NEAR(wrapped->Runs()[1].Point1.X, 3 * kParagraph, 1e-9);
}

TEST(MTextParser, ParagraphBreaksGoDownALine) {
    auto p = Parse("A\\PB");
    ASSERT_EQ(p->Runs().size(), 2u);
    const TkwMTextRun &a = p->Runs()[0], &b = p->Runs()[1];
    EXPECT_EQ(b.Parse.Offset.Y, 0);  // the base text's line gap
    EXPECT_EQ(b.Point1.X, 0);
    // One line: the height with the part below, and the base text's part below again.
    EXPECT_DOUBLE_EQ(a.Point1.Y - b.Point1.Y, 1.5);
    // Breaks before any text leave blank lines of the "@" height each.
    auto blank = Parse("\\P\\PB");
    ASSERT_EQ(blank->Runs().size(), 1u);
    EXPECT_DOUBLE_EQ(blank->Runs()[0].Parse.Offset.Y, 3);
    EXPECT_DOUBLE_EQ(blank->Runs()[0].Point1.Y, -3);
}

// Columns are not laid out: a column break goes on as a paragraph break and never shows as text.
TEST(MTextParser, AColumnBreakIsAParagraphBreak) {
    for (const char* text : {"A\\NB", "{A\\NB}"}) {
        SCOPED_TRACE(text);
        auto column = Parse(text);
        auto paragraph = Parse("A\\PB");
        ASSERT_EQ(column->Runs().size(), 2u);
        EXPECT_EQ(column->Text(0), "A");
        EXPECT_EQ(column->Text(1), "B");
        EXPECT_EQ(column->Runs()[1].Point1.X, paragraph->Runs()[1].Point1.X);
        EXPECT_EQ(column->Runs()[1].Point1.Y, paragraph->Runs()[1].Point1.Y);
    }
}

TEST(MTextLayout, AttachmentShiftsLines) {
    for (auto [align, shift] : {std::pair{2, 3.0}, {3, 6.0}, {1, 0.0}, {5, 3.0}, {9, 6.0}}) {
        auto p = Parse("abcd", 1, 10, static_cast<uint8_t>(align));
        ASSERT_EQ(p->Runs().size(), 1u);
        EXPECT_NEAR(p->Runs()[0].Box().Left, shift, 1e-6) << align;
    }
    // Each line moves in the box by its own width: left, centre and right columns of the
    // attachments; the lines keep their heights, which the block's offset settles.
    auto top = Parse("abcd\\Pab", 1, 10, 1);
    ASSERT_EQ(top->Runs().size(), 2u);
    for (uint8_t align = 1; align <= 9; ++align) {
        SCOPED_TRACE(int(align));
        const double column = (align - 1) % 3 / 2.0;  // 0 left, 0.5 centre, 1 right
        auto p = Parse("abcd\\Pab", 1, 10, align);
        ASSERT_EQ(p->Runs().size(), 2u);
        EXPECT_NEAR(p->Runs()[0].Box().Left, 6 * column, 1e-6);
        EXPECT_NEAR(p->Runs()[1].Box().Left, 8 * column, 1e-6);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(p->Runs()[i].Box().Top, top->Runs()[i].Box().Top) << i;
            EXPECT_EQ(p->Runs()[i].Box().Bottom, top->Runs()[i].Box().Bottom) << i;
        }
    }
}

TEST(MTextLayout, SpacingFactorScalesTheLineGap) {
    auto single = Parse("A\\PB", 1, 0, 1, false, 1);
    auto doubled = Parse("A\\PB", 1, 0, 1, false, 2);
    const double gap1 = single->Runs()[0].Point1.Y - single->Runs()[1].Point1.Y;
    const double gap2 = doubled->Runs()[0].Point1.Y - doubled->Runs()[1].Point1.Y;
    EXPECT_DOUBLE_EQ(gap2, 2 * gap1);
}

TEST(MTextLayout, TabsStepByFourHeights) {
    for (auto [height, x] : {std::pair{2.5, 10.0}, {0.0, 10.0}, {1.0, 4.0}}) {
        auto p = Parse("^Ix", height);
        ASSERT_EQ(p->Runs().size(), 1u);
        EXPECT_DOUBLE_EQ(p->Runs()[0].Point1.X, x) << height;
        EXPECT_TRUE(std::isfinite(p->Runs()[0].Box().Left));
    }
    auto stops = Parse("\\pt3,7;a^Ib^Ic", 1);
    ASSERT_EQ(stops->Runs().size(), 3u);
    EXPECT_NEAR(stops->Runs()[1].Point1.X, 3 * kParagraph, 1e-6);
    EXPECT_NEAR(stops->Runs()[2].Point1.X, 7 * kParagraph, 1e-6);
}

TEST(MTextLayout, WrapsAtWordsOrCharacters) {
    // A word wider than the rectangle stays whole under word wrap.
    auto words = Parse("ab abcdefghijkl cd", 1, 6);
    std::vector<std::string> texts;
    for (size_t i = 0; i < words->Runs().size(); ++i) texts.push_back(words->Text(i));
    ASSERT_GE(texts.size(), 2u);
    bool whole = false;
    for (const std::string& t : texts) whole |= t.find("abcdefghijkl") != std::string::npos;
    EXPECT_TRUE(whole);
    // Under character wrap it is cut where the rectangle ends.
    auto chars = Parse("abcdefghijkl", 1, 5, 1, true);
    ASSERT_EQ(chars->Runs().size(), 3u);
    EXPECT_EQ(chars->Text(0), "abcde");
    EXPECT_EQ(chars->Text(1), "fghij");
    EXPECT_EQ(chars->Text(2), "kl");
    for (const TkwMTextRun& r : chars->Runs()) EXPECT_LE(r.Box().Right - r.Box().Left, 5);
    // Every line but the first starts at the left edge.
    for (size_t i = 1; i < chars->Runs().size(); ++i)
        EXPECT_LT(chars->Runs()[i].Point1.Y, chars->Runs()[i - 1].Point1.Y);
}

TEST(MTextLayout, StackedTextStandsInItsLine) {
    auto p = Parse("1\\S1/2;");
    ASSERT_EQ(p->Runs().size(), 3u);
    const TkwMTextRun &num = p->Runs()[1], &den = p->Runs()[2];
    EXPECT_TRUE(num.FontStyle.Contains(fmUnderline));
    EXPECT_EQ(num.Point1.X, den.Point1.X);
    EXPECT_LT(den.Box().Top, num.Box().Top);
    EXPECT_GE(num.Point1.X, p->Runs()[0].Box().Right);
    auto bar = Parse("\\S#3;");
    ASSERT_EQ(bar->parser.StackLines().size(), 1u);
    const TkwMTextLine& line = bar->parser.StackLines()[0];
    EXPECT_NEAR(line.Point1.X - line.Point2.X, 2 * std::cos(55 * M_PI / 180), 1e-12);
}

TEST(MTextLayout, CellModeFramesEachRow) {
    MonoServices services;
    TkwMTextParser parser(services);
    TkwMTextCells cells;
    cells.Size = 2;
    parser.SetCells(&cells);
    TkwMTextSource source;
    source.Text = "ab%%vcd^Jef";
    source.Height = 1;
    source.Align = 0;
    source.Format.Height = 1;
    ASSERT_TRUE(parser.Parse(source));
    ASSERT_EQ(parser.Runs().size(), 3u);
    EXPECT_TRUE(parser.Runs()[1].Parse.HasLine);
    ASSERT_EQ(cells.Frames.size(), 2u);
    EXPECT_EQ(cells.Frames[0][3].Y, 0);
    EXPECT_EQ(cells.Frames[0][0].Y, -2);
    EXPECT_EQ(cells.Frames[1][3].Y, -2);
    ASSERT_EQ(cells.Lines.size(), 1u);
    const double sep = cells.Lines[0].Point1.X;
    EXPECT_GT(sep, parser.Runs()[0].Box().Right);
    EXPECT_LT(sep, parser.Runs()[1].Box().Left);
}

TEST(MTextLayout, NonBreakingSpaceMeasuresAsADot) {
    auto p = Parse("a\\~b");
    ASSERT_EQ(p->Runs().size(), 3u);
    EXPECT_EQ(p->Text(1), " ");
    EXPECT_EQ(p->Runs()[1].Parse.TwiddleCount, 1u);
    EXPECT_GT(p->Runs()[2].Box().Left, p->Runs()[0].Box().Right);
}

namespace {

// Measures runs with an SHX font of the list as the drawing does; the wrap judges a run by a
// beginning of it when the font keeps to its advances.
struct SHXWrapServices : TkwMTextServices {
    TkwSHXFontList* Fonts = nullptr;
    bool Grows = false;
    size_t MeasuredChars = 0;
    TkwSHXFont* BigFont(const TkwMTextRun&) override { return nullptr; }
    int32_t CodePage() const override { return 1252; }
    void Measure(TkwMTextRun& run) override {
        const std::string text = platform::Utf16ToUtf8(run.Text);
        const TkwSHXTextBox box =
            Fonts->GetTextBoxByFontName(run.FontName + ".shx", text, {}, {}, false, {});
        LayoutMTextRunSHX(run, FontParamsOfSHXBox(box), true);
        MeasuredChars += run.Text.size();
    }
    bool WidthGrowsWithText(const TkwMTextRun& run) override {
        return Grows &&
               Fonts->ResolveStyleFont(nullptr, run.FontName + ".shx", false)->KeepsToItsAdvances();
    }
};

}  // namespace

TEST(MTextLayout, SHXFontsMeasureRuns) {
    shxtest::TempFolder dir;
    dir.Write("txt.shx",
              shxtest::NormalFont(
                  {shxtest::Info("txt", 10, 2), {'A', "", {1, 0x10, 0}}, {'B', "", {1, 0x20, 0}}}));
    TkwSHXFontList fonts(dir.Path().string(), "txt.shx", "");
    SHXWrapServices services;
    services.Fonts = &fonts;
    TkwMTextParser parser(services);
    TkwMTextSource source;
    source.Text = "\\Ftxt;AB";
    source.Height = 5;
    source.Format.Height = 5;
    ASSERT_TRUE(parser.Parse(source));
    ASSERT_EQ(parser.Runs().size(), 1u);
    // Strokes 1 and 2 font units long at 10 units high: 1.5 drawing units at height 5.
    EXPECT_NEAR(parser.Runs()[0].Box().Right - parser.Runs()[0].Box().Left, 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(parser.Runs()[0].Parse.FontParams.Above, 5);
}

namespace {

// A proportional face: a space is half a unit, "i", "l" and "." narrow, "m" and "w" wide,
// ideographs two units, a zero-width space nothing, and "<" steps back; every other character
// one unit.
class ProportionalServices : public MonoServices {
public:
    // Widths grow with the text unless it steps back.
    bool WidthGrowsWithText(const TkwMTextRun& run) override {
        return Grows && run.Text.find('<') == std::u16string::npos;
    }
    bool Grows = false;
    double Advance(char16_t c) const override {
        switch (c) {
            case ' ':
                return 0.5;
            case 'i':
            case 'l':
            case '.':
                return 0.25;
            case 'm':
            case 'w':
                return 1.5;
            case u'\u200B':
                return 0;
            case '<':
                return -0.75;
            default:
                return c >= 0x3000 ? 2 : 1;
        }
    }
};

// The runs of each line joined by "+", the lines by "|".
std::string LineTexts(const std::vector<TkwMTextRun>& runs) {
    std::string out;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) out += runs[i].Parse.ParagraphParams.IsFirstText ? "|" : "+";
        out += platform::Utf16ToUtf8(runs[i].Text);
    }
    return out;
}

struct WrapCase {
    const char* text;
    double width;
    const char* lines;
};

// Texts as drawings hold them, wrapped at words: long words wider than the box, several
// spaces at a break, tabs, stacked text, font and height changes, no spaces at all.
const WrapCase kWrapCases[] = {
    {"aaa bbb ccc", 8, "aaa bbb |ccc"},
    {"this is a really long Mtext\\Pbla bla bla bla bla bla bla bla bla bla bla bla", 15.7,
     "this is a really long|Mtext|bla bla bla bla bla |bla bla bla bla bla |bla bla"},
    {"ab abcdefghijkl cd ef", 6, "ab |abcdefghijkl|cd ef"},
    {"abcdefghijklmnop", 5, "abcdefghijklmnop"},
    {"one   two   three   four", 7, "one   |two   |three   |four"},
    {"trailing spaces    ", 9, "trailing |spaces    "},
    {"   leading spaces here", 9, "   leading |spaces |here"},
    {"a\\Pb c d e f g h i j k", 3, "a|b c|d e|f g|h i |j k"},
    {"wide mmmm www and ill.", 6, "wide |mmmm|www |and ill."},
    {"first^Isecond^Ithird word wrap", 12, "first+second|third word |wrap"},
    {"\\pi-2,l3;indented words wrap here too", 10, "indented |words |wrap here |too"},
    {"1 \\S1/2; inch and more words", 6, "1 +1+2+ inch |and |more |words"},
    {"{\\H2x;Big} small words after it", 9, "Big+ small|words |after it"},
    {"\\fArial|b1;Bold\\fArial|b0; plain words and more", 10, "Bold+ plain |words and |more"},
    {"\\W0.5;narrow words fit more \\W2;wide words fewer", 8,
     "narrow words fit |more |wide|words|fewer"},
    {"word\\~tied words here", 6, "word+ |tied |words|here"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0 ascii after", 5,
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0|ascii |after"},
    {"zero\xE2\x80\x8B"
     "width\xE2\x80\x8B"
     "joins words",
     6, "zero\xE2\x80\x8Bwidth\xE2\x80\x8Bjoins|words"},
    {"x", 0.5, "x"},
    {"two words", 0.01, "two|words"},
    {"no box no wrap", 0, "no box no wrap"},
    {"negative box no wrap", -3, "negative box no wrap"},
    {"back<<<steps a<<<b c<<<d e f", 4, "back<<<steps|a<<<b c<<<d e f"},
    // A line that fits exactly stays whole; a cut keeps only what is narrower than the box.
    {"aaa bbb", 6.5, "aaa bbb"},
    {"aaa\\Pbbb ccc", 6.5, "aaa|bbb ccc"},
    {"aa {\\H2x;bb}", 6.5, "aa +bb"},
    {"aaa bbb ccc", 6.5, "aaa |bbb ccc"},
    {"aaa bbb ccc", 7, "aaa bbb|ccc"},
    // The break falls in the run before an overflowing run without a space: the words keep
    // their order, and the overflowing run counts on the line it moves to.
    {"aa bb\\H3x;cc", 7, "aa|bb+cc"},
    {"aa bb\\H3x;cc dd", 9, "aa bb|cc |dd"},
    {"aa bb \\H3x;cc", 7, "aa bb |cc"},
    {"aa bb {\\H3x;cc} dd ee ff", 7, "aa bb |cc| dd ee |ff"},
    // A run that starts a line does not reach back into the line before.
    {"aa bb\\Pcccccccc", 5, "aa bb|cccccccc"},
    // A last word too wide for the box stays whole on a line of its own, with one space.
    {"aa bb WWWWWWWW  ", 6, "aa bb |WWWWWWWW "},
};

// Answers each measure again as it was; Unkept -1 makes them services that keep nothing.
// With Plain, a run's metrics tell nothing of its width, as TrueType's do not.
class KeepingServices : public ProportionalServices {
public:
    void Measure(TkwMTextRun& run) override {
        ProportionalServices::Measure(run);
        if (Plain)
            run.Parse.FontParams.Width = run.Parse.FontParams.Right = run.Parse.FontParams.After =
                0;
    }
    int64_t UnkeptMeasures() const override { return Unkept; }
    int64_t Unkept = -1;
    bool Plain = false;
};

struct Wrapped {
    KeepingServices services;
    TkwMTextParser parser{services};
    std::vector<TkwMTextRun>& Runs() { return parser.Runs(); }
};

std::unique_ptr<Wrapped> Wrap(std::string_view text, double width, bool grows = false,
                              uint8_t align = 1, bool keeps = false, bool plain = false) {
    auto w = std::make_unique<Wrapped>();
    w->services.Grows = grows;
    w->services.Unkept = keeps ? 0 : -1;
    w->services.Plain = plain;
    TkwMTextSource source;
    source.Text = text;
    source.Height = 1;
    source.RectWidth = width;
    source.Align = align;
    source.Format.Height = 1;
    source.Format.FontName = "txt";
    w->parser.Parse(source);
    return w;
}

std::string Words(const char* word, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += i ? std::string(" ") + word : word;
    return s;
}

}  // namespace

TEST(MTextLayout, WordWrapBreaks) {
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE(c.text);
        for (bool grows : {false, true})
            EXPECT_EQ(LineTexts(Wrap(c.text, c.width, grows)->Runs()), c.lines) << grows;
    }
}

// Judging a leftover by its beginning lays out the same runs as measuring all of it.
TEST(MTextLayout, WrapByBeginningsMatchesWholeMeasures) {
    std::vector<std::string> texts;
    for (const WrapCase& c : kWrapCases) texts.push_back(c.text);
    texts.push_back("this is a really long Mtext\\P" + Words("bla", 600));
    texts.push_back(Words("mmmm i", 40) + "   " + Words("www", 30) + "     ");
    texts.push_back("a " + std::string(300, 'x') + " b " + Words("ill", 50));
    // Long runs judged by their beginning from the start: one that starts its row, one that
    // starts in the row after a run of another height, one without a space, one that fits.
    texts.push_back(Words("mm ill", 150));
    texts.push_back("{\\H2x;ab} " + Words("bla", 200) + " end");
    texts.push_back("ab " + std::string(700, 'x') + " " + Words("ill", 20));
    texts.push_back(std::string(600, 'i'));
    texts.push_back(Words("i", 400));
    for (const std::string& text : texts) {
        for (double width : {0.3, 2.0, 5.5, 9.0, 15.74141424498748, 40.0, 1000.0}) {
            for (uint8_t align : {1, 5, 9}) {
                SCOPED_TRACE(text.substr(0, 40) + " / " + std::to_string(width) + " / " +
                             std::to_string(align));
                auto whole = Wrap(text, width, false, align);
                auto begun = Wrap(text, width, true, align);
                ASSERT_EQ(LineTexts(begun->Runs()), LineTexts(whole->Runs()));
                for (size_t i = 0; i < whole->Runs().size(); ++i) {
                    const TkwMTextRun &a = whole->Runs()[i], &b = begun->Runs()[i];
                    EXPECT_EQ(a.Point1.X, b.Point1.X) << i;
                    EXPECT_EQ(a.Point1.Y, b.Point1.Y) << i;
                    EXPECT_EQ(a.Box().Left, b.Box().Left) << i;
                    EXPECT_EQ(a.Box().Right, b.Box().Right) << i;
                    EXPECT_EQ(a.Box().Top, b.Box().Top) << i;
                    EXPECT_EQ(a.Box().Bottom, b.Box().Bottom) << i;
                }
                EXPECT_EQ(begun->parser.DestWidth(), whole->parser.DestWidth());
            }
        }
    }
}

// Words drawn from a few, so that lines often start alike and part where they are cut.
std::string MixedWords(uint32_t seed, int count) {
    static const char* const words[] = {"bla", "bla", "bla", "blah", "ill", "mm", "a"};
    std::string s;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i) s += (seed >> 28) == 0 ? "  " : " ";
        s += words[(seed >> 16) % std::size(words)];
    }
    return s;
}

// A line cut as the line before it was, by measures the services answer again as they were,
// lays out as a line cut afresh: services that keep nothing give the same runs to the bit.
TEST(MTextLayout, LinesCutAsTheLastOneLayOutAsCutAfresh) {
    std::vector<std::string> texts;
    for (const WrapCase& c : kWrapCases) texts.push_back(c.text);
    texts.push_back("this is a really long Mtext\\P" + Words("bla", 300));
    texts.push_back(Words("bla", 40) + " blah " + Words("bla", 40) + "x " + Words("bla", 40));
    texts.push_back(Words("bla", 30) + " {\\H2x;" + Words("bla", 30) + "} " + Words("bla", 30));
    texts.push_back(Words("bla", 30) + "\\W0.5;" + Words("bla", 30) + "\\Pbla bla " +
                    Words("bla", 30));
    texts.push_back(Words("bla bla<", 30) + " " + Words("bla", 30));
    texts.push_back(Words("bla", 50) + "     " + Words("bla", 50) + "   ");
    // Where a line ends is decided past the cut: the word after it fits on one line only.
    for (int at : {12, 15, 16, 17, 21})
        texts.push_back(Words("bla", at) + " bl " + Words("bla", 12) + " bl bla a " +
                        Words("bla", 9));
    // A paragraph whose format changes starts as the one before it did.
    texts.push_back(Words("bla", 30) + "\\P{\\H2x;" + Words("bla", 30) + "}\\P" + Words("bla", 9));
    texts.push_back(Words("bla", 30) + "\\P{\\W0.5;" + Words("bla", 30) + "}\\P" + Words("bla", 9));
    texts.push_back(Words("bla\\~bla", 40));
    for (uint32_t seed : {1u, 7u, 42u}) texts.push_back(MixedWords(seed, 400));
    for (const std::string& text : texts) {
        for (double width : {2.0, 5.5, 9.0, 15.74141424498748, 21.0}) {
            for (int kind = 0; kind < 4; ++kind) {
                const bool grows = kind & 1, plain = kind & 2;
                SCOPED_TRACE(text.substr(0, 40) + " / " + std::to_string(width) + " / " +
                             std::to_string(kind));
                const auto afresh = Wrap(text, width, grows, 1, false, plain);
                const auto again = Wrap(text, width, grows, 1, true, plain);
                const std::vector<TkwMTextRun>&a = afresh->Runs(), &b = again->Runs();
                ASSERT_EQ(LineTexts(b), LineTexts(a));
                for (size_t i = 0; i < a.size(); ++i) {
                    EXPECT_EQ(a[i].UnicodeText, b[i].UnicodeText) << i;
                    EXPECT_EQ(0, std::memcmp(&a[i].Point, &b[i].Point, sizeof a[i].Point)) << i;
                    EXPECT_EQ(0, std::memcmp(&a[i].Point1, &b[i].Point1, sizeof a[i].Point1)) << i;
                    EXPECT_EQ(0,
                              std::memcmp(&a[i].Frame.Box, &b[i].Frame.Box, sizeof a[i].Frame.Box))
                        << i;
                    EXPECT_EQ(0, std::memcmp(&a[i].Frame.Matrix, &b[i].Frame.Matrix,
                                             sizeof a[i].Frame.Matrix))
                        << i;
                    EXPECT_EQ(0, std::memcmp(&a[i].Parse.FontParams, &b[i].Parse.FontParams,
                                             sizeof a[i].Parse.FontParams))
                        << i;
                    EXPECT_EQ(a[i].Scale, b[i].Scale) << i;
                }
            }
        }
    }
}

// A paragraph wrapped into many lines is measured about once, not once a line, and never
// whole: each line is judged by its beginning.
TEST(MTextLayout, LongParagraphsMeasureInLinearTime) {
    for (int words : {200, 2000}) {
        const std::string text = Words("bla", words);
        auto w = Wrap(text, 15.74141424498748, true);
        EXPECT_GT(w->Runs().size(), size_t(words / 6));
        EXPECT_LT(w->services.MeasuredChars, 12 * text.size()) << words;
        EXPECT_LT(w->services.LongestMeasured, 40u) << words;
    }
}

// A long paragraph wraps as a short one does, whether it starts the text, a paragraph or
// follows another run in its row: five words a line, each line but the last with its space.
TEST(MTextLayout, LongParagraphsWrapLineByLine) {
    std::string lines;
    for (int i = 0; i < 120; ++i) lines += i == 0 ? "" : "|", lines += Words("bla", 5) + " ";
    lines.pop_back();
    const struct {
        std::string text, lines;
    } cases[] = {
        {Words("bla", 600), lines},
        {"ab\\P" + Words("bla", 600), "ab|" + lines},
        {"{\\C1;bla }" + Words("bla", 599), "bla +" + lines.substr(4)},
    };
    for (const auto& c : cases) {
        for (bool grows : {false, true}) {
            SCOPED_TRACE(c.text.substr(0, 20) + " / " + std::to_string(grows));
            EXPECT_EQ(LineTexts(Wrap(c.text, 15.7, grows)->Runs()), c.lines);
        }
    }
}

namespace {

// Shapes of several kinds: strokes short of the advance ("a"), past it ("w", whose pen goes
// back within its own width), a dot at the start ("i"), a space that only moves, and "?".
std::vector<uint8_t> AdvancesFont(bool stepBack) {
    std::vector<shxtest::Shape> shapes = {
        shxtest::Info("adv", 10, 2),      {'a', "", {1, 0x60, 2, 0x20, 0}},
        {'i', "", {1, 0x14, 2, 0x30, 0}}, {'m', "", {1, 0xC0, 2, 0x20, 0}},
        {'w', "", {1, 0xA0, 2, 0x68, 0}}, {' ', "", {2, 0x50, 0}},
        {'?', "", {1, 0x40, 2, 0x20, 0}}};
    if (stepBack) shapes.push_back({'<', "", {2, 0x38, 0}});
    return shxtest::NormalFont(shapes);
}

}  // namespace

TEST(MTextLayout, SHXFontsThatKeepToTheirAdvancesWrapByBeginnings) {
    shxtest::TempFolder dir;
    dir.Write("adv.shx", AdvancesFont(false));
    dir.Write("back.shx", AdvancesFont(true));
    TkwSHXFontList fonts(dir.Path().string(), "adv.shx", "");
    EXPECT_TRUE(fonts.ResolveStyleFont(nullptr, "adv.shx", false)->KeepsToItsAdvances());
    EXPECT_FALSE(fonts.ResolveStyleFont(nullptr, "back.shx", false)->KeepsToItsAdvances());
    auto wrap = [&](const std::string& text, double width, bool grows, uint8_t align) {
        auto w = std::make_unique<std::pair<SHXWrapServices, std::vector<TkwMTextRun>>>();
        w->first.Fonts = &fonts;
        w->first.Grows = grows;
        TkwMTextParser parser(w->first);
        TkwMTextSource source;
        source.Text = text;
        source.Height = 1;
        source.RectWidth = width;
        source.Align = align;
        source.Format.Height = 1;
        source.Format.FontName = "adv";
        parser.Parse(source);
        w->second = parser.Runs();
        return w;
    };
    const std::string texts[] = {Words("aw ma", 300),
                                 Words("mmmm i", 40) + "   " + Words("www", 30),
                                 "a " + std::string(300, 'x') + " b " + Words("iw", 50),
                                 "wide mmmm www\\Pand ill. ?? " + Words("wiaw", 80) + "   "};
    for (const std::string& text : texts) {
        for (double width : {0.3, 2.0, 5.5, 9.0, 15.74141424498748, 40.0}) {
            for (uint8_t align : {1, 5}) {
                SCOPED_TRACE(text.substr(0, 30) + " / " + std::to_string(width));
                const auto whole = wrap(text, width, false, align);
                const auto begun = wrap(text, width, true, align);
                ASSERT_EQ(LineTexts(begun->second), LineTexts(whole->second));
                for (size_t i = 0; i < whole->second.size(); ++i) {
                    EXPECT_EQ(whole->second[i].Box(), begun->second[i].Box()) << i;
                    EXPECT_EQ(whole->second[i].Point1, begun->second[i].Point1) << i;
                }
            }
        }
    }
    // A paragraph of many lines is measured about once, not once a line.
    const std::string paragraph = Words("aw ma", 1000);
    EXPECT_LT(wrap(paragraph, 15.74141424498748, true, 1)->first.MeasuredChars,
              12 * paragraph.size());
    EXPECT_GT(wrap(paragraph, 15.74141424498748, false, 1)->first.MeasuredChars,
              50 * paragraph.size());
}

namespace {

// Each run's text, place and box, to the bit.
std::string RunsBits(std::vector<TkwMTextRun>& runs) {
    std::string out;
    for (const TkwMTextRun& r : runs) {
        out += platform::Utf16ToUtf8(r.Text) + "|";
        const auto* b = reinterpret_cast<const unsigned char*>(&r.Frame);
        out.append(b, b + sizeof r.Frame);
        out += "\n";
    }
    return out;
}

// Lays out another text inside its first measure, with a parser of its own.
class NestingServices : public MonoServices {
public:
    void Measure(TkwMTextRun& run) override {
        if (!Nested) {
            Nested = true;
            InnerRuns = RunsBits(Parse("inner words that wrap and wrap", 1, 7)->Runs());
        }
        MonoServices::Measure(run);
    }
    bool Nested = false;
    std::string InnerRuns;
};

}  // namespace

// Parsers keep their runs apart, whether one lives while another parses, one parses inside
// another's measure, or one follows another that made many more runs.
TEST(MTextLayout, ParsersKeepTheirOwnRuns) {
    const char* outer = "outer words\\Pthat wrap and wrap again";
    const std::string alone = RunsBits(Parse(outer, 1, 9)->Runs());
    const std::string innerAlone = RunsBits(Parse("inner words that wrap and wrap", 1, 7)->Runs());
    ASSERT_NE(alone, innerAlone);

    auto first = Parse(outer, 1, 9);
    auto second = Parse("inner words that wrap and wrap", 1, 7);
    EXPECT_EQ(RunsBits(first->Runs()), alone);
    EXPECT_EQ(RunsBits(second->Runs()), innerAlone);

    NestingServices nesting;
    {
        TkwMTextParser parser(nesting);
        TkwMTextSource source;
        source.Text = outer;
        source.Height = 1;
        source.RectWidth = 9;
        source.Format.Height = 1;
        source.Format.FontName = "txt";
        parser.Parse(source);
        EXPECT_TRUE(nesting.Nested);
        EXPECT_EQ(nesting.InnerRuns, innerAlone);
        EXPECT_EQ(RunsBits(parser.Runs()), alone);
    }

    std::string many(3000, 'a');
    for (size_t i = 4; i < many.size(); i += 5) many[i] = ' ';
    Parse(many, 1, 9);
    EXPECT_EQ(RunsBits(Parse(outer, 1, 9)->Runs()), alone);
}
