#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAD/base/ShxFont.h"
#include "CAD/base/UnicodeParser.h"
#include "ShxWriter.h"
#include "platform/core/TextConversion.h"

using namespace ravlin;

namespace {

struct Decoded {
    std::u16string Unicode;
    std::u16string Shapes;
    std::string Map;
};

Decoded Decode(std::string_view text, bool percent, TkwSHXFont* bigFont = nullptr) {
    TkwUnicodeParser p(text, 1252, bigFont);
    p.Execute(percent);
    EXPECT_EQ(p.Unicode().size(), p.SHXUnicode().size());
    EXPECT_EQ(p.Unicode().size(), p.SHXMap().size());
    return {p.Unicode(), p.SHXUnicode(), p.SHXMap()};
}

// A big font written under `name` holding the given double-byte shapes; the name decides
// whether it is one of the known big fonts (and so its code page).
std::unique_ptr<TkwSHXFont> BigFontFile(const shxtest::TempFolder& dir, const std::string& name,
                                        const std::vector<uint16_t>& codes) {
    std::vector<shxtest::Shape> shapes;
    for (uint16_t c : codes) shapes.push_back({c, "", {0x10, 0}});
    const std::string path =
        dir.Write(name, shxtest::BigFont(shxtest::Info("big", 8, 2), shapes, {{0x81, 0x9F}}));
    auto font = std::make_unique<TkwSHXFont>(path);
    EXPECT_TRUE(font->Load());
    return font;
}

}  // namespace

TEST(UnicodeParser, DecodesWithoutBigFont) {
    struct Case {
        const char* text;
        bool percent;
        std::u16string unicode;
    };
    const Case cases[] = {
        {"%%d%%C%%%", true, u"\u00B0\u2205%"},
        {"%%065", true, u"A"},
        {"%%1234", true, u"{4"},
        {"%%x", true, u"x"},
        {"ab%%", true, u"ab"},
        {"5%", true, u"5%"},
        {"%%d", false, u"%%d"},
        {"\\U+0041", true, u"A"},
        {"\\u+00e9t\\U+00E9", true, u"\u00E9t\u00E9"},
        {"\\U+41", true, u"\\U+41"},
        {"x\\", true, u"x\\"},
        {"a\\\\b", false, u"a\\b"},
        {"a\\\\b", true, u"a\\\\b"},
        {"\u00FCber", true, u"\u00FCber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Decoded d = Decode(c.text, c.percent);
        EXPECT_EQ(d.Unicode, c.unicode);
        EXPECT_EQ(d.Shapes, d.Unicode);
        EXPECT_EQ(d.Map, std::string(d.Unicode.size(), '\1'));
    }
}

TEST(UnicodeParser, ClassFunctionsReadOneCode) {
    std::u16string out;
    EXPECT_EQ(TkwUnicodeParser::DecodePercentCode(u"x%%p", 1, out), 3);
    EXPECT_EQ(out, u"\u00B1");
    EXPECT_EQ(TkwUnicodeParser::DecodePercentCode(u"%%12a", 0, out), 4);
    EXPECT_EQ(out, u"\u000C");
    EXPECT_EQ(TkwUnicodeParser::DecodePercentCode(u"%%", 0, out), 0);
    EXPECT_EQ(TkwUnicodeParser::DecodePercentCode(u"%d", 0, out), 0);
    EXPECT_EQ(TkwUnicodeParser::MatchUnicodeEscape(u"\\m+12345", 0, out), 5);
    EXPECT_EQ(out, u"12345");
    EXPECT_EQ(TkwUnicodeParser::MatchUnicodeEscape(u"\\U+00B0x", 0, out), 4);
    EXPECT_EQ(out, u"00B0");
    EXPECT_EQ(TkwUnicodeParser::MatchUnicodeEscape(u"\\M+1234", 0, out), 0);
    EXPECT_EQ(TkwUnicodeParser::MatchUnicodeEscape(u"\\U+", 0, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(UnicodeParser, KnownBigFontTakesItsDoubleByteShapes) {
    shxtest::TempFolder dir;
    // A known big font: code page 932, never joins pairs.
    auto big = BigFontFile(dir, "bigfont.shx", {0x889F, 0x8140});
    struct Case {
        const char* text;
        std::u16string unicode;
        std::u16string shapes;
        std::string map;
    };
    const Case cases[] = {
        // The code page of the digit is the font's: the code is the shape.
        {"\\M+1889F", u"\u889F", u"\u889F", "\2"},
        // Another code page: decoded there, then found through the font's code page.
        {"\\M+2A440", u"\u4E00", u"\uA440", "\1"},
        {"\u4E9C", u"\u4E9C", u"\u889F", "\2"},
        {"A", u"A", u"A", "\1"},
        {"%%d", u"\u00B0", u"\u00B0", "\1"},
        {"\u0081@", u"\u0081@", u"\u0081@", "\1\1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Decoded d = Decode(c.text, true, big.get());
        EXPECT_EQ(d.Unicode, c.unicode);
        EXPECT_EQ(d.Shapes, c.shapes);
        EXPECT_EQ(d.Map, c.map);
    }
}

TEST(UnicodeParser, UnknownBigFontJoinsSingleBytes) {
    shxtest::TempFolder dir;
    auto big = BigFontFile(dir, "custom.shx", {0x8140});
    const Decoded joined = Decode("\u0081@x", true, big.get());
    EXPECT_EQ(joined.Shapes, u"\u8140x");
    EXPECT_EQ(joined.Map, "\2\1");
    EXPECT_EQ(joined.Unicode.size(), 2u);
    // A pair the font lacks stays two symbols.
    const Decoded apart = Decode("\u0081A", true, big.get());
    EXPECT_EQ(apart.Shapes, u"\u0081A");
    EXPECT_EQ(apart.Map, "\1\1");
}

// Texts drawn with TrueType fonts: escapes become their characters, a "\M+" escape in the code
// page of its digit (lead byte first), percent codes only when asked.
TEST(UnicodeParser, DecodeTextEscapesForTrueTypeText) {
    struct Case {
        std::u16string text;
        bool percent;
        std::u16string decoded;
    };
    const Case cases[] = {
        {u"\\U+00B0C", true, u"\u00B0C"},  // the digit after the escape is text
        {u"20\\U+00b00", true, u"20\u00B00"},
        {u"\\u+0041\\U+0042", false, u"AB"},
        {u"\\U+41", true, u"\\U+41"},
        {u"\\U+", true, u"\\U+"},
        {u"\\M+1889F", true, u"\u4E9C"},  // 0x88 0x9F in code page 932
        {u"\\M+1889F1", true, u"\u4E9C1"},
        {u"\\M+2A440", true, u"\u4E00"},  // 0xA4 0x40 in code page 950
        {u"\\M+3B0A1", true, u"\uAC00"},  // 0xB0 0xA1 in code page 949
        {u"\\M+5B0A1", true, u"\u554A"},  // 0xB0 0xA1 in code page 936
        {u"\\M+123", true, u"\\M+123"},
        {u"%%d%%p%%c%%%", true, u"\u00B0\u00B1\u2205%"},
        {u"%%065B", true, u"AB"},
        {u"%%d", false, u"%%d"},
        {u"5%", true, u"5%"},
        {u"a\\\\b", true, u"a\\\\b"},
        // Plain text around codes comes through whole, up to a code's first character.
        {u"Bolt M8 \\U+00D8 12 %%c x2", true, u"Bolt M8 \u00D8 12 \u2205 x2"},
        {u"end\\", true, u"end\\"},
        {u"50% of %%d", false, u"50% of %%d"},
        {u"\u00E9t\u00E9 \\U+0041", true, u"\u00E9t\u00E9 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
        EXPECT_EQ(DecodeTextEscapes(c.text, c.percent), c.decoded);
    }
}

TEST(SpecialChars, ReplacesCodes) {
    EXPECT_EQ(ReplaceSpecialChars("100%%D %%p1 %%C5"), "100\u00B0 \u00B11 \\U+22055");
    std::string s = "%%179 and %%220 and %%176 %%127";
    ReplaceAnsiPercentCodes(s);
    EXPECT_EQ(s, "\u00B3 and \u00DC and \u00B0 ?");
}

TEST(SpecialChars, SubstitutionsComeFirst) {
    SetTextSubstitutions({{"(R)", "\u00AE"}, {"%%q", "%%d"}});
    EXPECT_TRUE(HasTextSubstitutions());
    std::string s = "(R) %%q";
    ConvertSpecialChars(s);
    SetTextSubstitutions({});
    EXPECT_EQ(s, "\u00AE \u00B0");
    // Cleared, they no longer apply.
    EXPECT_FALSE(HasTextSubstitutions());
    std::string after = "(R) %%q";
    ConvertSpecialChars(after);
    EXPECT_EQ(after, "(R) %%q");
}
