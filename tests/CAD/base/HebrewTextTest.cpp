/*
 * Checks the file of font types, the conversion of Hebrew text to display order and the hand-over
 * to the clipboard. LoadHebFonts fills a dictionary and also registers it, and SetHebFontType then
 * changes the registered one, so loading has to come first. The conversion cases work on code page
 * bytes, and a separate test covers UTF-8. The registered dictionary and the clipboard writer
 * outlive a test, so both are reset afterwards.
 */
#include "CAD/base/HebrewText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TextFiles.h"

namespace ravlin {
namespace {

namespace fs = std::filesystem;

// Bytes of code page 1255: alef, bet, gimel are 224, 225, 226.
const std::string kAlef = "\xE0", kBet = "\xE1", kGimel = "\xE2";

class HebFontsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the file name, so two tests of this fixture do not share
        // a file.
        file =
            fs::temp_directory_path() /
            ("qel-hebfonts-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
        // Removes what an interrupted run may have left, since one test needs the file to be
        // missing.
        fs::remove(file);
    }
    void TearDown() override {
        // The registered dictionary is a local of the test body and is already destroyed here, so
        // the pointer to it must not stay behind.
        SetFontTypeDictionary(nullptr);
        fs::remove(file);
    }
    std::string Text() const { return qeltest::ReadFile(file); }
    fs::path file;
};

TEST_F(HebFontsFile, FirstLineOfAFontWinsAndValuesReadInAnyCase) {
    std::ofstream(file) << "[Fonts]\nhebrew=doshebrew\nHEBREW=Windows\neng=DosEnglishR\n"
                        << "win=WINDOWS\nmono=whatever\nkeys=DosEnglish\n";
    // The old entry must be gone after loading: the file replaces the contents instead of adding
    // to them. Keys come back in upper case, and the unknown value "whatever" reads as TrueType.
    TkwFontTypeDictionary dict{{"OLD", WindowsHeb}};
    LoadHebFonts(file.string(), dict);
    EXPECT_EQ(HebFontsPath(), file.string());
    EXPECT_EQ(FontTypeDictionary(), &dict);
    EXPECT_EQ(dict, (TkwFontTypeDictionary{{"HEBREW", DosHebrew},
                                           {"ENG", DosEnglishR},
                                           {"WIN", WindowsHeb},
                                           {"MONO", TrueType},
                                           {"KEYS", DosEnglish}}));
}

TEST_F(HebFontsFile, MissingFileIsEmptyAndSavingRewritesTheSection) {
    TkwFontTypeDictionary dict{{"X", DosHebrew}};
    LoadHebFonts(file.string(), dict);
    EXPECT_TRUE(dict.empty());
    // Takes no dictionary: the entry reaches dict because LoadHebFonts registered it. The second
    // call for ROMANS replaces the first.
    SetHebFontType("ROMANS", DosEnglish);
    SetHebFontType("ROMANS", WindowsHeb);
    SetHebFontType("ARIAL", TrueType);
    // Written only now, so that saving meets existing contents. The section [Other] has to
    // survive, while "gone" is not in the dictionary and has to vanish from [Fonts].
    std::ofstream(file) << "[Other]\nkeep=1\n[Fonts]\ngone=DosHebrew\n";
    SaveHebFonts(file.string(), dict);
    const std::string text = Text();
    EXPECT_NE(text.find("ROMANS=Windows"), std::string::npos);
    EXPECT_NE(text.find("ARIAL=TrueType"), std::string::npos);
    EXPECT_EQ(text.find("gone"), std::string::npos);
    EXPECT_NE(text.find("keep=1"), std::string::npos);
    TkwFontTypeDictionary back;
    LoadHebFonts(file.string(), back);
    EXPECT_EQ(back, dict);
}

// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
struct ConversionCase {
    const char* name;
    std::string text;
    fntType type;
    bool reverse;
    std::string expected;
};

class ConvertHebAnsiTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertHebAnsiTest, GivesTheDisplayForm) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(ConvertHebAnsi(c.text, c.type, c.reverse), c.expected);
}

// In DosLetters the bytes 128 and 129 and the code %%130 become alef, bet and gimel, and the
// turned order is gimel, bet, alef. In DosNoLettersNoExpansion no letter byte is present, so %%128
// stays as text. DosLatinBrackets mirrors the brackets but keeps the order of the characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertHebAnsiTest,
    ::testing::Values(
        ConversionCase{"Empty", "", DosHebrew, true, ""},
        ConversionCase{"DosLatinOnly", "AB 12", DosHebrew, false, "AB 12"},
        ConversionCase{"DosLatinBrackets", "f(x)<y", DosHebrew, false, "f)x(>y"},
        // Alef (128) and bet (129) in code page 862, then a percent code for gimel (130).
        ConversionCase{"DosLetters", "\x80\x81%%130", DosHebrew, false, kGimel + kBet + kAlef},
        ConversionCase{"DosPercentCode128", "\x81%%128", DosHebrew, false, kAlef + kBet},
        ConversionCase{"DosPercentNotANumber", "\x80%%1x5", DosHebrew, false, "%%1x5" + kAlef},
        ConversionCase{"DosNoLettersNoExpansion", "%%128", DosHebrew, false, "%%128"},
        ConversionCase{"DosEnglishT", "t", DosEnglish, false, kAlef},
        ConversionCase{"DosEnglishWord", "tc", DosEnglish, false, kBet + kAlef},
        ConversionCase{"DosEnglishReversedKeepsOrder", "tc", DosEnglishR, false, kAlef + kBet},
        ConversionCase{"WindowsWithoutLettersReversed", "abc", WindowsHeb, true, "cba"},
        // Letters in logical order and a number: the letters turn round, the digits stay.
        ConversionCase{"WindowsLettersAndNumber", kAlef + kBet + " 12", WindowsHeb, false,
                       " 12" + kBet + kAlef},
        ConversionCase{"TrueTypeLatinUnchanged", "f(x) = 1", TrueType, false, "f(x) = 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertHebText, WorksOnUtf8Text) {
    // "alef bet" in Hebrew letters, Unicode.
    const std::string alefBet = "\u05D0\u05D1";
    // Each letter takes two bytes in UTF-8, so the order has to turn by letter; turning the bytes
    // would break the text.
    EXPECT_EQ(ConvertHebText(alefBet, WindowsHeb, false), "\u05D1\u05D0");
    // A TrueType text is not mirrored.
    EXPECT_EQ(ConvertHebText("(a)", TrueType, false), "(a)");
    EXPECT_EQ(ConvertHebText("(a)", DosHebrew, false), ")a(");
}

TEST(CopyTextToClipboard, HandsTheHebrewAnsiBytesToTheWriter) {
    std::string copied = "none";
    CopyTextToClipboard("ignored");  // no writer: nothing happens
    // The writer holds a reference to the local string, so it must be removed before the test
    // returns.
    SetClipboardWriter([&](const std::string& bytes) { copied = bytes; });
    CopyTextToClipboard("a\u05D0");
    // The alef arrives as the single byte 224 of code page 1255, not as its two UTF-8 bytes.
    EXPECT_EQ(copied, "a" + kAlef);
    SetClipboardWriter(nullptr);
}

}  // namespace
}  // namespace ravlin
