/*
 * Fixes the exact results of the text helpers: number reading and writing with a chosen decimal
 * separator, searching, replacing, trimming, ASCII case folding, name checks and code page and
 * escape conversions. Text is UTF-8 throughout, and positions count from 1 with 0 for not found,
 * while list indexes count from 0 with -1. The cases call free functions with literals and share
 * no data; the one piece of process state they touch, the numeric locale, is put back by the case
 * that changes it.
 */
#include "CAD/base/TextUtils.h"
#include "CAD/base/Tolerance.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string_view>
#include <vector>

#include "platform/core/TextConversion.h"

using namespace ravlin;

namespace {

// Views the characters without copying them, so the text behind the view has to outlive the span;
// literals and named strings do.
std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

// The separator replaces the decimal point only: the parts of a point stay divided by a semicolon
// and a space even when the decimal sign is a comma.
TEST(TextUtils, NumbersWithAGivenSeparator) {
    EXPECT_EQ(FPointToStrSep(FPoint(1.5, 2, 0), '.'), "1.5; 2; 0");
    EXPECT_EQ(FPointToStrSep(FPoint(1.5, 2, 0), ','), "1,5; 2; 0");
    EXPECT_EQ(FloatToStrSep('.', 1e20), "1E20");
    EXPECT_EQ(FloatToStrSep(',', -0.25), "-0,25");
    EXPECT_EQ(FloatToStrFixedSep(3, ',', 2.5), "2,500");

    // The process locale has no say.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied before the locale changes, since a later setlocale call may overwrite the string that
    // the first one returned.
    std::string saved = old ? old : "C";
    // German writes a decimal comma, so a conversion that followed the locale would stop at the
    // point in 3.25 or print 3,25.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(StrToFloatSep("3.25", '.'), 3.25);
    EXPECT_EQ(FloatToStrSep('.', 3.25), "3.25");
    std::setlocale(LC_NUMERIC, saved.c_str());

    EXPECT_EQ(StrToFloatSep("3,25", ','), 3.25);
    // The wrong separator spoils the whole number: the result is 0 and not the 3 that stands
    // before the comma.
    EXPECT_EQ(StrToFloatSep("3,25", '.'), 0);
    // A failed read has to leave the caller's value as it was, which the 7 makes visible.
    double v = 7;
    EXPECT_FALSE(TryStrToFloatSep("x", v, '.'));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(TryStrToFloatSep(" -1.5e3 ", v, '.'));
    EXPECT_EQ(v, -1500);
}

// ValFloatDot reports 0 on success and otherwise the position of the first character it cannot
// use, with a value of 0: 12.5x fails at 5. Leading spaces pass but a trailing one does not, so
// "1.5 " fails at 4. An empty text counts as a plain 0.
TEST(TextUtils, LenientNumberReading) {
    struct Case {
        const char* text;
        double value;
        int code;
    } cases[] = {
        {"", 0, 0},  {"12.5", 12.5, 0}, {"12.5x", 0, 5},
        {"x", 0, 1}, {"  1e2", 100, 0}, {"1.5 ", 0, 4},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(ValFloatDot(c.text, code), c.value) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    // The prefix reader keeps the number in front and drops the rest; the default comes back where
    // the text starts with no number at all.
    EXPECT_EQ(StrToFloatPrefix("12.5abc", -1), 12.5);
    EXPECT_EQ(StrToFloatPrefix("abc", -1), -1);
    EXPECT_EQ(StrToFloatPrefix("7", -1), 7);
    EXPECT_EQ(HexToInt64Def("ff", -1), 255);
    // Sixteen F digits fill all 64 bits and read as -1. The default is 0 here, so the result
    // cannot be mistaken for a failure.
    EXPECT_EQ(HexToInt64Def("FFFFFFFFFFFFFFFF", 0), -1);
    EXPECT_EQ(HexToInt64Def("fg", -1), -1);
    EXPECT_EQ(HexToInt64Def("", -1), -1);

    EXPECT_TRUE(IsDigitChar(U'7'));
    EXPECT_FALSE(IsDigitChar(U'\u00B2'));  // superscript two is no decimal digit
    EXPECT_TRUE(IsDigitChar(U'\u0663'));   // Arabic-Indic three
    EXPECT_TRUE(IsDigitChar(U'\uFF19'));
    EXPECT_FALSE(IsDigitChar(U'\uFF1A'));
    EXPECT_TRUE(IsHexDigitChar(U'f'));
    EXPECT_FALSE(IsHexDigitChar(U'g'));
    // The length is given so that the check does not depend on a terminator after the two digits.
    EXPECT_EQ(std::string_view(HexDigitPairs[0xA7].data(), 2), "A7");
    EXPECT_EQ(std::string_view(HexDigitPairs[0x05].data(), 2), "05");
}

TEST(TextUtils, Searching) {
    // The start position is itself searched and the result counts from the beginning of the whole
    // text: from 3 on, the next b in abcabc is at 5. A start of 0 or past the end finds nothing.
    EXPECT_EQ(PosFrom("b", "abcabc", 3), 5u);
    EXPECT_EQ(PosFrom("b", "abc", 0), 0u);
    EXPECT_EQ(PosFrom("b", "abc", 4), 0u);
    EXPECT_EQ(PosFromAnsi("bc", "abc", 2), 2u);
    EXPECT_EQ(PosFromAnsi("bc", "abc", 3), 0u);  // cannot fit
    // Occurrences may overlap: aa stands in aaaa at 1, 2 and 3.
    EXPECT_EQ(CountOccurrences("aa", "aaaa"), 3);
    EXPECT_EQ(CountOccurrences("", "aaaa"), 0);
    // The third argument picks the occurrence: a stands in banana at 2, 4 and 6, so the second is
    // at 4, while a fourth or a zeroth does not exist.
    EXPECT_EQ(PosNth("a", "banana", 2, 1), 4u);
    EXPECT_EQ(PosNth("a", "banana", 4, 1), 0u);
    EXPECT_EQ(PosNth("a", "banana", 0, 1), 0u);
    EXPECT_EQ(CharPos('/', "a/b/c", 1, false), 2u);
    // With true the search runs back towards the front, so from 5 it meets the slash at 4 first. A
    // start past the end, 6 in a text of 5, is not pulled back but finds nothing.
    EXPECT_EQ(CharPos('/', "a/b/c", 5, true), 4u);
    EXPECT_EQ(CharPos('/', "a/b/c", 1, true), 0u);
    EXPECT_EQ(CharPos('/', "a/b/c", 6, true), 0u);
    std::string_view items[] = {"alpha", "beta", "Gamma"};
    // The number is the last index to look at, not a count: Gamma at index 2 is found with 2 and
    // missed with 1.
    EXPECT_EQ(IndexOfStr("gamma", items, 2), -1);
    EXPECT_EQ(IndexOfStr("Gamma", items, 2), 2);
    EXPECT_EQ(IndexOfStr("Gamma", items, 1), -1);
    // The limit of 9 lies beyond the three items and has to be cut to the list. This comparison
    // turns the search round: it finds the item that the given text contains.
    EXPECT_EQ(IndexOfStr("the beta test", items, 9, NotContainsText), 1);
    EXPECT_EQ(GetEntityClassTag("TkwDXFLine", 3), "DXFLINE");
    EXPECT_EQ(GetEntityClassTag("TOther", 3), "TOTHER");
}

TEST(TextUtils, Replacing) {
    std::string s = "aXa";
    // Scanning goes on behind each inserted text, otherwise replacing a by aa would never end.
    EXPECT_TRUE(ReplaceAllStr(s, "a", "aa", true));
    EXPECT_EQ(s, "aaXaa");
    s = "One one ONE";
    EXPECT_TRUE(ReplaceAllStr(s, "one", "2", false));
    EXPECT_EQ(s, "2 2 2");
    EXPECT_FALSE(ReplaceStr(s, "x", "y"));

    s = "x,x,x";
    ReplaceAlternating(s, "x", "A", "B");
    EXPECT_EQ(s, "A,B,A");
    s = "%%c10%%C20";
    // The two replacements take turns, and case is ignored: the first code becomes nothing and the
    // second, written with a capital C, becomes d.
    ReplaceAlternating(s, "%%c", "", "d");
    EXPECT_EQ(s, "10d20");

    s = "abXabXab";
    // The third ab stands at 7 in the given text and at 5 once the first two have shrunk to a
    // dash, past the limit of 4 either way.
    EXPECT_EQ(ReplaceAllText(s, "AB", "-", 4), 2);  // the third lies beyond MaxPos
    EXPECT_EQ(s, "-X-Xab");
    // A replacement that completes a new occurrence with the text before it is found again.
    s = "aab";
    EXPECT_EQ(ReplaceAllText(s, "ab", "b", 100), 2);
    EXPECT_EQ(s, "b");
    // A replacement holding the searched text does not loop.
    s = "ab";
    EXPECT_EQ(ReplaceAllText(s, "a", "Aa", 100), 1);
    EXPECT_EQ(s, "Aab");
    s = "x";
    // Were the inserted text searched again, its own x would get the second, empty replacement.
    ReplaceAlternating(s, "x", "xx", "");
    EXPECT_EQ(s, "xx");
}

TEST(TextUtils, SmallTextRoutines) {
    // The result runs on past the inner closing bracket, so a nested pair stays whole.
    EXPECT_EQ(ExtractBetweenChars("f(a(b)c)d", '(', ')'), "a(b)c");
    EXPECT_EQ(ExtractBetweenChars("f)a(", '(', ')'), "");
    // Spaces alone are trimmed: the tab stays and shields what stands before it.
    EXPECT_EQ(TrimSpaces("  a b\t "), "a b\t");
    EXPECT_EQ(StripParentheses("( x )"), "x");
    EXPECT_EQ(StripParentheses("("), "(");
    EXPECT_EQ(AppendSuffixIfMissing("file", ".dwg"), "file.dwg");
    EXPECT_EQ(AppendSuffixIfMissing("file.dwg", ".dwg"), "file.dwg");
    // An empty name stays empty, so no file name made of the extension alone arises.
    EXPECT_EQ(AppendSuffixIfMissing("", ".dwg"), "");
    EXPECT_EQ(ExtractURLFileName("http://host/dir/img.png"), "img.png");
    EXPECT_EQ(ExtractURLFileName("C:img.png"), "img.png");
    EXPECT_TRUE(ContainsPipe("a|b"));
    EXPECT_TRUE(StartsWithDollar("$EXTMIN"));
    EXPECT_FALSE(StartsWithDollar(""));

    TkwStringList list;
    // The empty item between the two separators is kept, but a separator at the end adds none: a,
    // an empty item and b make 3.
    SplitTextToList("a;;b;", ";", list);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(DeleteEmptyLines(list), 1);
    EXPECT_EQ(list.CommaText(), "a,b");

    const std::string acis = "ACIS BinaryFile...";
    EXPECT_TRUE(IsACISBinary(Bytes(acis)));
    // One character longer than the signature, which is the least that passes.
    EXPECT_TRUE(IsACISBinary(Bytes("ASM BinaryFile4")));
    EXPECT_FALSE(IsACISBinary(Bytes("ASM BinaryFile")));  // no longer than the signature
    EXPECT_FALSE(IsACISBinary(Bytes("400 0 1 0")));
}

// Only A..Z and a..z fold: bytes 32 apart elsewhere ('[' and '{', '@' and '`') and the bytes
// of UTF-8 letters stay distinct.
TEST(TextUtils, AsciiCaseFolding) {
    EXPECT_EQ(UpperCaseAscii("*Model_Space{1}"), "*MODEL_SPACE{1}");
    EXPECT_EQ(UpperCaseAscii("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");
    EXPECT_EQ(LowerCaseAscii("*Model_Space{1}"), "*model_space{1}");
    EXPECT_EQ(LowerCaseAscii("\xC3\x89T\xC3\x89@["), "\xC3\x89t\xC3\x89@[");
    // order: how a sorts against b, a prefix first and bytes above 127 after every ASCII one.
    struct Case {
        std::string_view a, b;
        int order;
    } const cases[] = {
        {"Standard", "STANDARD", 0},
        {"$model_space", "$MODEL_SPACE", 0},
        {"", "", 0},
        {"ab", "abc", -1},
        {"ABC", "abd", -1},
        {"[", "{", -1},
        {"@", "`", -1},
        {"Z", "_", 1},  // Z lowers to z, which sorts after '_'
        {"\xC3\xA9", "\xC3\x89", 1},
        {"z", "\xC3\x89", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(SameTextAscii(c.a, c.b), c.order == 0);
        EXPECT_EQ(SameTextAscii(c.b, c.a), c.order == 0);
        // The result is exactly -1, 0 or 1 and not just a sign, and swapping the texts has to
        // negate it.
        EXPECT_EQ(CompareTextAscii(c.a, c.b), c.order);
        EXPECT_EQ(CompareTextAscii(c.b, c.a), -c.order);
    }
}

TEST(TextUtils, NameValidity) {
    EXPECT_FALSE(IsValidName(""));
    // The limit is 255 characters: 256 fail for their length alone, as the letter itself is
    // allowed.
    EXPECT_FALSE(IsValidName(std::string(256, 'a')));
    EXPECT_TRUE(IsValidName(std::string(255, 'a')));
    EXPECT_FALSE(IsValidName("a*b"));
    EXPECT_TRUE(IsValidName("Layer 1"));
    EXPECT_TRUE(IsValidName("\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB9"));  // Cyrillic letters pass
    // The second argument lists characters that are let through although IsValidName refuses them.
    EXPECT_TRUE(IsValidNameEx("a*b", "*"));
    for (char c : std::string_view("\"\\`|*,/:;<=>?"))
        EXPECT_FALSE(IsValidName(std::string("a") + c)) << c;
}

TEST(TextUtils, CodePageConversions) {
    EXPECT_EQ(WideToAnsiCP("\xC3\xA9", 1252), "\xE9");
    EXPECT_EQ(AnsiToWideCP("\xE9", 1252), "\xC3\xA9");
    EXPECT_EQ(AnsiToWideCP("\xE9", 99999), "");
    // A character the code page lacks is written as an escape of four hex digits, while the
    // accented letter fits code page 1252 as the single byte E9.
    EXPECT_EQ(WideToAnsiEscaped("a\xE4\xB8\xAD\xC3\xA9", 1252), "a\\U+4E2D\xE9");
    // Four digits cannot hold a character above U+FFFF, so it is split into its two UTF-16 halves,
    // each with an escape of its own.
    EXPECT_EQ(WideToAnsiEscaped("\xF0\x9F\x98\x80", 1252), "\\U+D83D\\U+DE00");
    // A real question mark must not be taken for the substitute that conversions put in place of a
    // character they cannot map.
    EXPECT_EQ(WideToAnsiEscaped("?", 1252), "?");
    EXPECT_EQ(GetLocaleAnsiCodePage(0x0419), 1251);
    EXPECT_EQ(GetLocaleAnsiCodePage(0x0411), 932);
    EXPECT_EQ(GetLocaleAnsiCodePage(0x0804), 936);
    EXPECT_EQ(GetLocaleAnsiCodePage(0x0404), 950);
    EXPECT_EQ(GetLocaleAnsiCodePage(0x0409), 1252);
    EXPECT_EQ(GetLocaleAnsiCodePage(0x7777), platform::AnsiCodePage());
    EXPECT_EQ(MIFDigitToCodePage(1), 932);
    EXPECT_EQ(MIFDigitToCodePage(5), 936);
    EXPECT_EQ(MIFDigitToCodePage(4), 0);
}

TEST(TextUtils, EscapeDecoding) {
    std::string sjis = platform::CodePageToUtf8("\x81\x4C", 932);
    // Asserted first, because the table below uses this text as an expected value.
    ASSERT_EQ(sjis, "\xC2\xB4");  // the acute accent of code page 932
    struct Case {
        const char* text;
        // Bit 1 turns on the \U+ escapes and bit 2 the \M+ ones, so 3 decodes both and an escape
        // whose bit is off stays as text. A \U+ escape takes exactly four digits, which leaves the
        // BC of the first row as plain letters. In \M+1814C the first digit picks code page 932
        // and the rest gives the bytes 81 and 4C.
        uint32_t flags;
        std::string expected;
    } cases[] = {
        {"\\U+0041BC", 1, "ABC"},
        {"\\U+", 1, ""},
        {"x\\U+41", 1, "x"},  // fewer than four characters give nothing
        {"\\U+00E9t\\U+00E9", 1, "\xC3\xA9t\xC3\xA9"},
        {"\\U+D83D\\U+DE00", 1, "\xF0\x9F\x98\x80"},
        {"\\U+D83D!", 1, "\xEF\xBF\xBD!"},
        {"\\U+005CU+0041", 1, "A"},  // a decoded backslash starts a new escape
        {"\\U+zz41", 1, "A"},        // bad digits read as 0
        {"\\M+1814C", 2, sjis},
        {"\\M+1814C", 1, "\\M+1814C"},
        {"\\U+0041\\M+1814C", 3, "A" + sjis},
        {"\\M+1814", 2, ""},
        {"plain", 3, "plain"},
        {"C:\\dwg\\P1 \\P", 3, "C:\\dwg\\P1 \\P"},  // backslashes that start no escape
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUnicodeEscapes(c.text, c.flags), c.expected) << c.text;
    EXPECT_EQ(DecodeMBCSChar(0x81, 0x4C, 1), U'\u00B4');
    EXPECT_EQ(DecodeMBCSChar('A', 'B', 4), U'A');  // no code page: the ANSI one, first character
}
