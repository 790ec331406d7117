#include "platform/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Restores the process-wide ANSI code page after a test that changes it.
class AnsiCodePageGuard {
public:
    AnsiCodePageGuard() : saved_(AnsiCodePage()) {}
    ~AnsiCodePageGuard() { SetAnsiCodePage(saved_); }

private:
    int32_t saved_;
};

struct CodePageCase {
    int32_t codePage;
    std::string bytes;  // in the code page
    std::string utf8;
};

TEST(TextConversion, CodePagesRoundTrip) {
    const std::vector<CodePageCase> cases = {
        {1252, "caf\xE9 \x80 \x9F", "café € Ÿ"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {1250,
         "\x8A\x9A \xB3\xF3"
         "d\x9F",
         "Šš łódź"},
        {1253, "\xC1\xE8\xDE\xED\xE1", "Αθήνα"},
        {1254, "\xDE\xFE\xD0", "ŞşĞ"},
        {1255, "\xF9\xEC\xE5\xED", "שלום"},
        {1256, "\xE3\xD1\xCD\xC8\xC7", "مرحبا"},
        {1257, "\xC0\xE0", "Ąą"},
        {1258, "\xC3\xD0", "ĂĐ"},
        {874, "\xA1\xD2", "กา"},
        {932, "\x93\xFA\x96\x7B\x8C\xEA abc \xB1", "日本語 abc ｱ"},
        {936, "\xD6\xD0\xCE\xC4", "中文"},
        {949, "\xC7\xD1\xB1\xDB", "한글"},
        {950, "\xA4\xA4\xA4\xE5", "中文"},
        {437, "\x82\xB0\xDB", "é░█"},
        {850, "\x90\x9B", "Éø"},
        {866, "\x8F\xE0\xA8", "При"},
        {CP_UTF8, "\xC3\xA9", "é"},
        {CP_UTF16LE, std::string("A\0\x3D\xD8\x00\xDE", 6), "A😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_TRUE(IsCodePageSupported(c.codePage));
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.utf8);
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.bytes);
    }
}

TEST(TextConversion, InvalidBytesAreReplacedNotDropped) {
    const std::vector<CodePageCase> cases = {
        // A Shift-JIS lead byte without its trail byte in the middle and at the end.
        {932, "a\x81 b", "a\xEF\xBF\xBD b"},
        {932, "ab\x93", "ab\xEF\xBF\xBD"},
        // Bytes that 1252 leaves undefined.
        {1252, "x\x81y\x8Dz", "x\xEF\xBF\xBDy\xEF\xBF\xBDz"},
        // ASCII code page meets high bytes.
        {20127,
         "A\xC0"
         "B",
         "A\xEF\xBF\xBD"
         "B"},
        // Invalid UTF-8 named as UTF-8.
        {CP_UTF8,
         "a\xFF"
         "b\xC3",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        // An odd trailing byte and a lone surrogate in UTF-16LE.
        {CP_UTF16LE,
         std::string("A\0\x00\xDC"
                     "B",
                     5),
         "A\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.utf8);
    }
}

TEST(TextConversion, TextKeptAsItIsIsTheSameInUtf8) {
    struct Case {
        std::string bytes;
        int32_t codePage;
        bool asItIs;
    };
    const Case cases[] = {
        {"", 1252, true},
        {"Layer 0, colour 7", 1252, true},
        {"Layer 0, colour 7", CP_ACP, true},
        {"Layer 0, colour 7", CP_UTF8, true},
        {"abcdefgh\xE9", 1252, false},  // past the first eight at a time
        {"\xE9t\xE9", 1251, false},
        {"abc\x7F", 932, true},
        {std::string("A\0", 2), CP_UTF16LE, false},
        {"ABC", 500, false},  // EBCDIC: its letters are other bytes
        // The edges of the ranges that keep ASCII, and numbers no code page has.
        {"ABC", 437, true},
        {"ABC", 874, true},
        {"ABC", 875, false},
        {"ABC", 1258, true},
        {"ABC", 1259, false},
        {"ABC", 28606, true},
        {"ABC", 28607, false},
        {"ABC", 65002, false},
        {"ABC", 65001 + 65536, false},
        {"ABC", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + " in " + std::to_string(c.codePage));
        EXPECT_EQ(IsUtf8AsItIs(c.bytes, c.codePage), c.asItIs);
        if (c.asItIs) {
            EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.bytes);
        }
    }
}

// Texts are read a word at a time: one letter past ASCII is found wherever it stands, in texts
// shorter than a word, of whole words, and with a tail that overlaps the last whole word.
TEST(TextConversion, OneLetterPastAsciiIsFoundAnywhere) {
    for (size_t length = 1; length <= 19; ++length) {
        const std::string ascii(length, 'k');
        EXPECT_TRUE(IsUtf8AsItIs(ascii, 1252)) << length;
        EXPECT_EQ(Utf8ToUtf16(ascii), std::u16string(length, u'k')) << length;
        for (size_t at = 0; at < length; ++at) {
            SCOPED_TRACE(std::to_string(at) + " of " + std::to_string(length));
            std::string bytes = ascii;
            bytes[at] = '\xE9';
            EXPECT_FALSE(IsUtf8AsItIs(bytes, 1252));
            std::string utf8 = ascii;
            utf8.replace(at, 1, "\xC3\xA9");
            std::u16string wide(length, u'k');
            wide[at] = u'\u00E9';
            EXPECT_EQ(Utf8ToUtf16(utf8), wide);
        }
    }
}

TEST(TextConversion, CharactersACodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCodePage("a日b", 1252), "a?b");
    EXPECT_EQ(Utf8ToCodePage("Ж😀é", 1251), "\xC6??");
    EXPECT_EQ(Utf8ToCodePage("\xFF"
                             "A",
                             1252),
              "?A");  // invalid UTF-8 input
    EXPECT_EQ(Utf8ToCodePage("aé", 20127), "a?");
    // A stateful encoding goes back to ASCII before the mark.
    EXPECT_EQ(Utf8ToCodePage("日é", 50220), "\x1B$BF|\x1B(B?");
}

TEST(TextConversion, AnsiCodePageDecidesUnnamedText) {
    AnsiCodePageGuard guard;
    EXPECT_EQ(AnsiCodePage(), 1252);
    EXPECT_EQ(AnsiToUtf8("\xE9"), "é");
    EXPECT_EQ(TextToUtf8("\xE9t\xE9"), "été");
    EXPECT_EQ(TextToUtf8("été"), "été");  // valid UTF-8 is kept
    SetAnsiCodePage(1251);
    EXPECT_EQ(AnsiToUtf8("\xE9"), "й");
    EXPECT_EQ(CodePageToUtf8("\xE9", CP_ACP), "й");
    EXPECT_EQ(Utf8ToAnsi("й"), "\xE9");
    EXPECT_EQ(TextToUtf8("\xCF\xF0"), "Пр");
}

TEST(TextConversion, UnknownCodePageFallsBackToAnsi) {
    AnsiCodePageGuard guard;
    EXPECT_FALSE(IsCodePageSupported(720));
    EXPECT_FALSE(IsCodePageSupported(-5));
    EXPECT_EQ(CodePageToUtf8("\xE9", 720), "é");
    EXPECT_EQ(Utf8ToCodePage("é", 720), "\xE9");
    SetAnsiCodePage(720);  // nothing to convert with at all
    EXPECT_EQ(AnsiToUtf8("a\xE9"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToAnsi("aé"), "a?");
}

TEST(TextConversion, Utf16) {
    const std::u16string text = u"Aé日😀";
    EXPECT_EQ(Utf16ToUtf8(text), "Aé日😀");
    EXPECT_EQ(Utf8ToUtf16("Aé日😀"), text);
    EXPECT_EQ(Utf8ToUtf16LE("A😀"), std::string("A\0\x3D\xD8\x00\xDE", 6));
    // Lone surrogates: a high one at the end, a high one before a non-surrogate, a low one alone.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800)}), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), u'b'}),
              "\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\0')), std::string(1, '\0'));
}

TEST(TextConversion, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ascii text longer than eight", true},
        {"é日😀\xEF\xBF\xBD", true},
        {"\xC3", false},              // truncated
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},              // stray continuation
        {"abcdefgh\xFF", false},      // after the fast ASCII path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
        const std::string repaired = RepairUtf8(c.bytes);
        EXPECT_TRUE(IsValidUtf8(repaired));
        if (c.valid) {
            EXPECT_EQ(repaired, c.bytes);
        }
    }
    // Every bad byte gets its own replacement.
    EXPECT_EQ(RepairUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextConversion, NextCodePointWalksText) {
    const std::string text = "aé\xFF😀";
    size_t pos = 0;
    std::vector<char32_t> got;
    while (pos < text.size()) got.push_back(NextCodePoint(text, pos));
    EXPECT_EQ(got, (std::vector<char32_t>{U'a', U'é', ReplacementChar, U'😀'}));
    std::string out;
    AppendUtf8(out, 0xD800);
    AppendUtf8(out, 0x110000);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextConversion, LongTextGrowsTheOutput) {
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        bytes += "\x93\xFA\x81 ";  // one valid character and a lead byte without its trail byte
        expected += "日\xEF\xBF\xBD ";
    }
    EXPECT_TRUE(CodePageToUtf8(bytes, 932) == expected);
}

TEST(TextConversion, ThreadsConvertAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            const int32_t pages[] = {1251, 932, 1252, 936};
            for (int i = 0; i < 2000; ++i) {
                const int32_t cp = pages[(t + i) % 4];
                const std::string utf8 = cp == 1251  ? "Привет"
                                         : cp == 932 ? "日本"
                                         : cp == 936 ? "中文"
                                                     : "café";
                if (CodePageToUtf8(Utf8ToCodePage(utf8, cp), cp) != utf8) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
