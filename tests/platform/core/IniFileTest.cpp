/*
 * Checks TIniFile, the reader and writer of section and key files, and the colour texts stored in
 * them. The IniFileParse tests work on text in memory through FromText and cover lookup, number
 * and colour conversion, encodings and lists. The IniFileTest tests work on real files in a folder
 * of their own and compare the exact bytes left after a write. A rule they share is that names
 * match whatever their case, while the first spelling written is the one kept.
 */
#include "platform/core/IniFile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "tests/support/TextFiles.h"

namespace fs = std::filesystem;
using platform::TIniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs that go on side by side out of each other's
        // folders.
        FDir = fs::temp_directory_path() /
               ("qel-ini-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run under the same process id would bring old files into the
        // test.
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    // Binary mode, because the tests compare line ends byte by byte.
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) { return qeltest::ReadFile(path); }
    fs::path FDir;
};

TEST(IniFileParse, ProfileSemantics) {
    // The text mixes both kinds of line end, a key before any section, a section that comes back
    // under another case, and a repeated key. Sections of the same name are read as one, and the
    // first of two equal keys wins.
    TIniFile ini = TIniFile::FromText(
        "top=ignored\r\n"
        "[Buttons]\r\n"
        "b1=Notepad=notepad.exe=1\r\n"
        "  Spaced Key  =  spaced value  \r\n"
        "; a comment=not a key\r\n"
        "no equals sign\r\n"
        "[Other]\n"
        "B1=second section\n"
        "[buttons]\n"
        "b2=later part of the first section\n"
        "b1=a repeated key loses\n");
    struct Case {
        const char* Section;
        const char* Key;
        const char* Expected;
    };
    const Case cases[] = {
        {"buttons", "B1", "Notepad=notepad.exe=1"},  // value after the first "="
        {"BUTTONS", "b1", "Notepad=notepad.exe=1"},
        {"Buttons", "spaced key", "spaced value"},
        {"Buttons", "b2", "later part of the first section"},
        {"other", "b1", "second section"},
        {"Buttons", "; a comment", "<none>"},
        {"Buttons", "no equals sign", "<none>"},
        {"Missing", "b1", "<none>"},
        {"Buttons", "top", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<none>"), c.Expected)
            << c.Section << "/" << c.Key;
    // Keys come in file order with their first spelling. The comment, the line without "=" and the
    // second b1 leave no entry.
    EXPECT_EQ(ini.ReadSection("BUTTONS"), (std::vector<std::string>{"b1", "Spaced Key", "b2"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_TRUE(ini.ValueExists("other", "B1"));
    EXPECT_FALSE(ini.ValueExists("other", "b2"));
}

TEST(IniFileParse, NumbersBooleansAndColors) {
    TIniFile ini = TIniFile::FromText(
        "[v]\nint=-42\nhex=$1F\nbig=2147483648\nword=12abc\nempty=\nbool0=0\nbool7=7\nboolx=yes\n"
        "teal=clTeal\nlower=clbtnface\nraw=$00BBGGRR\nbgr=$00112233\ndec=255\nhex32=$FFFFFFFF\n"
        "hex33=$100000001\nhex0x=0x1FFFFFFFF\nlow=-2147483648\nlower1=-2147483649\n");
    EXPECT_EQ(ini.ReadInteger("v", "int", 0), -42);
    EXPECT_EQ(ini.ReadInteger("v", "hex", 0), 31);
    // 2147483648 is one more than an int32_t holds, so the default 5 comes back instead of a
    // wrapped negative number.
    EXPECT_EQ(ini.ReadInteger("v", "big", 5), 5);
    EXPECT_EQ(ini.ReadInteger("v", "word", 5), 5);
    EXPECT_EQ(ini.ReadInteger("v", "empty", 5), 5);
    // Hexadecimal texts hold 32 bits at most; a longer one is not cut to its low bits.
    EXPECT_EQ(ini.ReadInteger("v", "hex32", 5), -1);
    // Cut to 32 bits, $100000001 would read as 1; the default shows that it was refused.
    EXPECT_EQ(ini.ReadInteger("v", "hex33", 5), 5);
    EXPECT_EQ(ini.ReadInteger("v", "hex0x", 5), 5);
    // -2147483648 is the lowest value that fits, and the next line goes one below it.
    EXPECT_EQ(ini.ReadInteger("v", "low", 5), INT32_MIN);
    EXPECT_EQ(ini.ReadInteger("v", "lower1", 5), 5);
    EXPECT_FALSE(ini.ReadBool("v", "bool0", true));
    EXPECT_TRUE(ini.ReadBool("v", "bool7", false));
    // "yes" is no number, so the caller's default decides: asked with true and with false, the
    // same key gives both answers.
    EXPECT_TRUE(ini.ReadBool("v", "boolx", true));
    EXPECT_FALSE(ini.ReadBool("v", "boolx", false));
    // Colours hold blue in the high byte and red in the low one: teal has no red, and half green
    // and half blue make 0x808000.
    EXPECT_EQ(ini.ReadColor("v", "teal", 0), 0x808000);
    // System colours carry FF in the top byte and an index below, here 15. The cast is needed
    // because the literal is too large for a signed 32-bit number.
    EXPECT_EQ(ini.ReadColor("v", "lower", 0), int32_t(0xFF00000F));
    // The letters G and R are no hexadecimal digits, so this text falls back to the default 7.
    EXPECT_EQ(ini.ReadColor("v", "raw", 7), 7);
    EXPECT_EQ(ini.ReadColor("v", "bgr", 0), 0x112233);
    EXPECT_EQ(ini.ReadColor("v", "dec", 0), 255);
}

TEST(IniFileParse, ColorTextRoundTrip) {
    EXPECT_EQ(platform::ColorToText(0x808000), "clTeal");
    EXPECT_EQ(platform::ColorToText(int32_t(0xFF00000F)), "clBtnFace");
    // A colour without a name is written as "$" and eight hexadecimal digits, leading zeros
    // included.
    EXPECT_EQ(platform::ColorToText(0x00123456), "$00123456");
    for (int32_t color : {0, 0x808000, 0x00ABCDEF, int32_t(0xFF000005), 0x1FFFFFFF}) {
        // Starts at a value that is not among the tested colours, so a call that leaves it alone
        // cannot pass.
        int32_t back = -1;
        ASSERT_TRUE(platform::TextToColor(platform::ColorToText(color), back));
        EXPECT_EQ(back, color);
    }
}

TEST(IniFileParse, AnsiFileFallsBackToCodePage) {
    // "Café" and a euro sign in code page 1252: not valid UTF-8.
    TIniFile ini = TIniFile::FromText("[Path]\nDir=Caf\xE9 \x80\n");
    // E9 becomes U+00E9, in UTF-8 the bytes C3 A9, and 80 becomes U+20AC, the bytes E2 82 AC. In
    // Latin-1 the byte 80 would be a control character, so this tells the two code pages apart.
    EXPECT_EQ(ini.ReadString("Path", "Dir", ""), "Caf\xC3\xA9 \xE2\x82\xAC");
    // Here the text is valid UTF-8 behind a byte order mark: the letters must stay as they are,
    // and the mark must not hide the section line.
    TIniFile utf8 = TIniFile::FromText("\xEF\xBB\xBF[Path]\nDir=Caf\xC3\xA9\n");
    EXPECT_EQ(utf8.ReadString("Path", "Dir", ""), "Caf\xC3\xA9");
}

// A mark written twice used to leave the first section unread, and writing the file back moved
// the stray mark to the start, where it was dropped, so the next read saw another file.
// A mark after leading blanks used to become a key of its own, which the next read dropped.
TEST(IniFileParse, ByteOrderMarksReadAndRoundTrip) {
    TIniFile ini = TIniFile::FromText("\xEF\xBB\xBF\xEF\xBB\xBF[P]\nB1(=x\n\xEF\xBB\xBF[q]\nk=1\n");
    EXPECT_EQ(ini.ReadString("P", "B1(", ""), "x");
    EXPECT_EQ(ini.ReadString("q", "k", ""), "1");
    const char* texts[] = {
        "\xEF\xBB\xBF\xEF\xBB\xBF[P]\nB1(=x\n\xEF\xBB\xBF[q]\nk=1\n",
        "[Path]\nDir=Ca\n\t\t\xEF\xBB\xBF\t\t=A=A=s]\n\t\xEF\xBB\xBF k=v\n",
    };
    for (const char* text : texts) {
        TIniFile first = TIniFile::FromText(text);
        // Reading the written text again must give the same keys and values, section by section;
        // the bytes themselves may differ.
        TIniFile again = TIniFile::FromText(first.Text());
        for (const std::string& section : first.ReadSections())
            EXPECT_EQ(again.ReadSectionValues(section), first.ReadSectionValues(section))
                << section;
    }
    EXPECT_EQ(TIniFile::FromText("[Path]\n\t\xEF\xBB\xBF k=v\n").ReadString("Path", "k", ""), "v");
}

TEST(IniFileParse, ListLayout) {
    TIniFile ini = TIniFile::FromText(
        "[Filters]\nCount=4\nItem0=a\nItem2=c\nItem3=d\n[Huge]\nCount=2000000000\nItem0=x\n");
    // Count is a limit and not a promise: Item1 is missing and is left out, without an empty entry
    // in its place.
    EXPECT_EQ(ini.ReadList("filters"), (std::vector<std::string>{"a", "c", "d"}));
    // A count of two billion must not turn into as many entries; the one item present is all that
    // comes back.
    EXPECT_EQ(ini.ReadList("huge"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(ini.ReadList("none").empty());
}

TEST(IniFileParse, SectionLinesKeepRepeatedKeys) {
    TIniFile ini = TIniFile::FromText("[F]\r\nf=Title\r\nno value\r\nF=Author\r\ng=x=y\r\n");
    using Lines = std::vector<std::pair<std::string, std::string>>;
    // The lines keep both spellings of the repeated key in file order, while the values on the
    // next line keep the first alone.
    EXPECT_EQ(ini.ReadSectionLines("f"), (Lines{{"f", "Title"}, {"F", "Author"}, {"g", "x=y"}}));
    EXPECT_EQ(ini.ReadSectionValues("f"), (Lines{{"f", "Title"}, {"g", "x=y"}}));
    EXPECT_TRUE(ini.ReadSectionLines("none").empty());
}

TEST_F(IniFileTest, EveryWriteReachesTheFile) {
    // The folder "sub" does not exist yet, so the first write has to create it.
    std::string file = Path("sub/settings.ini");
    TIniFile ini(file);
    ini.WriteString("Location", "Left", "10");
    ini.WriteBool("Location", "Maximized", true);
    ini.WriteColor("Colors", "IMHighLight", 0x808000);
    ini.WriteString("location", "LEFT", "20");  // same key, other case
    // The last write changed the value but kept the spelling "Left". A true is stored as 1, a
    // known colour by its name, and a blank line closes each section.
    EXPECT_EQ(Get(file),
              "[Location]\r\nLeft=20\r\nMaximized=1\r\n\r\n[Colors]\r\nIMHighLight=clTeal\r\n\r\n");
    ini.EraseSection("COLORS");
    ini.DeleteKey("Location", "maximized");
    EXPECT_EQ(Get(file), "[Location]\r\nLeft=20\r\n\r\n");
    ini.WriteList("Filters", {"All |*.*", "Raster |*.bmp"});
    // A new object reads the list, so the answer comes from the file and not from the writer's
    // memory.
    EXPECT_EQ(TIniFile(file).ReadList("Filters"),
              (std::vector<std::string>{"All |*.*", "Raster |*.bmp"}));
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
    std::string file = Path("shared.ini");
    TIniFile first(file);
    // Both objects are opened before anything is written, so each has to take in the other's
    // changes before it writes the file.
    TIniFile second(file);
    first.WriteString("A", "k", "1");
    second.WriteString("B", "k", "2");  // must not drop what first wrote
    first.WriteString("A", "j", "3");   // nor this what second wrote
    TIniFile check(file);
    EXPECT_EQ(check.ReadString("A", "k", ""), "1");
    EXPECT_EQ(check.ReadString("B", "k", ""), "2");
    EXPECT_EQ(check.ReadString("A", "j", ""), "3");
    // The key j was written after the last write of second, so a plain read has to look at the
    // file again too.
    EXPECT_EQ(second.ReadString("A", "j", ""), "3");
}

TEST_F(IniFileTest, CommentsAndUnknownLinesSurviveAWrite) {
    std::string file = Path("kept.ini");
    Put(file, "; settings\r\n[S]\r\n; note\r\n=no key\r\nk=v\r\n");
    // The new key goes behind the section's last line, and the lines that are no keys stay where
    // they were.
    TIniFile(file).WriteString("S", "n", "w");
    // A line that starts with "=" names no key: it stays as it stands.
    EXPECT_EQ(Get(file), "; settings\r\n[S]\r\n; note\r\n=no key\r\nk=v\r\nn=w\r\n\r\n");
    TIniFile back(file);
    EXPECT_EQ(back.ReadSection("S"), (std::vector<std::string>{"k", "n"}));
    // An empty key finds nothing, not even the line that starts with "=".
    EXPECT_EQ(back.ReadString("S", "", "<none>"), "<none>");
}

TEST_F(IniFileTest, LineBreaksInAValueCannotStartANewKey) {
    std::string file = Path("inject.ini");
    TIniFile(file).WriteString("S", "k", "a\r\n[T]\nx=1");
    TIniFile back(file);
    EXPECT_FALSE(back.SectionExists("T"));
    // Each CR and each LF turns into one space, so the pair CR LF leaves two.
    EXPECT_EQ(back.ReadString("S", "k", ""), "a  [T] x=1");
}

TEST_F(IniFileTest, UnwritableFileRaises) {
    // A folder that bears the file's name cannot be opened for writing, whatever rights the user
    // running the test has.
    fs::create_directories(Path("dir.ini"));
    TIniFile ini(Path("dir.ini"));
    EXPECT_THROW(ini.WriteString("S", "k", "v"), platform::EIniFileException);
}

}  // namespace
