/*
 * Builds small TrueType files byte by byte and checks which full name is read from them, in memory
 * and from disk. FontWithNames lays out a header, a table directory and a name table from a list
 * of records, and the cases vary those records, the version, the tag or single bytes of the
 * result. Anything damaged or foreign has to give an empty name. The last case compares the reader
 * with FreeType on installed fonts, so the hand-built layout is not the only witness.
 */
#include "CAD/base/TrueTypeNames.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/TextConversion.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

// One entry of the name table, its numbers in the order they are written to the file; the text is
// already encoded as platform and encoding demand.
struct Record {
    uint16_t Platform, Encoding, Language, NameId;
    std::vector<uint8_t> Bytes;
};

// Font files store numbers with the high byte first.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v >> 16));
    Put16(b, uint16_t(v));
}

std::vector<uint8_t> Utf16BE(std::string_view utf8) {
    std::vector<uint8_t> b;
    // A character above U+FFFF arrives as two UTF-16 units and is written as both.
    for (char16_t c : platform::Utf8ToUtf16(utf8)) Put16(b, uint16_t(c));
    return b;
}
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// A font of one table, "name" (tag spelled as given), holding the records.
std::vector<uint8_t> FontWithNames(const std::vector<Record>& records,
                                   uint32_t version = 0x00010000, std::string_view tag = "name") {
    std::vector<uint8_t> f;
    Put32(f, version);
    Put16(f, 2);  // a table before "name", so the search must go on
    // Six bytes are written so far; the zeros fill the rest of the 12-byte header, whose search
    // fields are not set.
    f.resize(12, 0);
    f.insert(f.end(), {'h', 'e', 'a', 'd'});
    Put32(f, 0), Put32(f, 0), Put32(f, 0);
    f.insert(f.end(), tag.begin(), tag.end());
    Put32(f, 0);
    // The name table follows the header and two directory entries of 16 bytes each: 12 + 32 = 44.
    // This holds only for a tag of four characters.
    Put32(f, 44);
    // The table's length stays 0, so the reader has to manage with the offset alone.
    Put32(f, 0);
    std::vector<uint8_t> strings;
    Put16(f, 0);
    Put16(f, uint16_t(records.size()));
    // Where the texts begin, counted from the start of the table: 6 bytes of header and 12 for
    // each record, so 18 with one record.
    Put16(f, uint16_t(6 + 12 * records.size()));
    for (const Record& r : records) {
        Put16(f, r.Platform), Put16(f, r.Encoding), Put16(f, r.Language), Put16(f, r.NameId);
        // The offset is the size of the texts gathered so far, so it has to be written before this
        // record's text is added.
        Put16(f, uint16_t(r.Bytes.size())), Put16(f, uint16_t(strings.size()));
        strings.insert(strings.end(), r.Bytes.begin(), r.Bytes.end());
    }
    f.insert(f.end(), strings.begin(), strings.end());
    return f;
}

TEST(TrueTypeNames, ChoosesAndDecodesTheFullName) {
    // The numbers of a record are platform, encoding, language and name id. Id 4 is the full name;
    // languages 1033, 1031 and 1036 are US English, German and French. Language 0 beats English
    // even when it comes later, and English beats the others whatever the order.
    const struct {
        const char* what;
        std::vector<Record> records;
        std::string expected;
    } cases[] = {
        {"windows unicode", {{3, 1, 1033, 4, Utf16BE("Grüne Sans")}}, "Grüne Sans"},
        {"windows symbol encoding", {{3, 0, 1033, 4, Utf16BE("Sym")}}, "Sym"},
        {"unicode platform", {{0, 3, 0, 4, Utf16BE("Uni")}}, "Uni"},
        {"macintosh roman", {{1, 0, 0, 4, Bytes("Mac \x8A")}}, "Mac ä"},
        {"other ids ignored", {{3, 1, 1033, 1, Utf16BE("Family")}}, ""},
        {"empty record skipped",
         {{3, 1, 1033, 4, {}}, {3, 1, 1031, 4, Utf16BE("Deutsch")}},
         "Deutsch"},
        {"US English wins over a first German one",
         {{3, 1, 1031, 4, Utf16BE("Deutsch")}, {3, 1, 1033, 4, Utf16BE("English")}},
         "English"},
        {"an English name is not replaced by another language",
         {{3, 1, 1033, 4, Utf16BE("English")}, {3, 1, 1036, 4, Utf16BE("Français")}},
         "English"},
        {"language 0 wins",
         {{3, 1, 1033, 4, Utf16BE("English")}, {1, 0, 0, 4, Bytes("Neutral")}},
         "Neutral"},
        {"unread encoding gives nothing", {{3, 10, 1033, 4, Utf16BE("Wide")}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTrueTypeFullName(FontWithNames(c.records)), c.expected) << c.what;
}

TEST(TrueTypeNames, TagMatchesIgnoringCase) {
    EXPECT_EQ(
        ReadTrueTypeFullName(FontWithNames({{3, 1, 1033, 4, Utf16BE("X")}}, 0x00010000, "NAME")),
        "X");
}

TEST(TrueTypeNames, RefusesOtherFilesAndDamage) {
    // The single record's text ends the file, so even a cut of one byte takes something the name
    // needs.
    const std::vector<uint8_t> good = FontWithNames({{3, 1, 1033, 4, Utf16BE("Name")}});
    // Both fonts are sound apart from the version in their first four bytes, so that alone has to
    // make the reader refuse them.
    EXPECT_EQ(ReadTrueTypeFullName(FontWithNames({{3, 1, 1033, 4, Utf16BE("X")}}, 0x74746366)), "")
        << "a collection";
    EXPECT_EQ(ReadTrueTypeFullName(FontWithNames({{3, 1, 1033, 4, Utf16BE("X")}}, 0x4F54544F)), "")
        << "another version";
    // Every cut of the file short of the whole gives nothing, without reading past the end.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(ReadTrueTypeFullName({good.data(), n}), "") << n << " bytes";
    std::vector<uint8_t> farOffset = good;
    // Byte 36 is the high byte of the offset: 12 of header, 16 of the first entry, then 8 of tag
    // and checksum.
    farOffset[12 + 16 + 8] = 0x7F;  // the name table's offset far past the end
    EXPECT_EQ(ReadTrueTypeFullName(farOffset), "");
    std::vector<uint8_t> badFormat = good;
    // The table starts at 44, so byte 45 is the low half of its format number, which turns from 0
    // to 1.
    badFormat[45] = 1;
    EXPECT_EQ(ReadTrueTypeFullName(badFormat), "");
}

// A path that names no font file gives nothing and touches nothing.
TEST(TrueTypeNames, FilesThatAreNoFontGiveNothing) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-ttnames-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "empty.ttf").close();
    // Four bytes, less than the 12 of a font header.
    std::ofstream(folder / "short.ttf", std::ios::binary) << "true";
    for (const std::filesystem::path& path :
         {folder / "missing.ttf", folder, folder / "empty.ttf", folder / "short.ttf"})
        EXPECT_EQ(ReadTrueTypeFullNameFromFile(path.string()), "") << path;
    std::filesystem::remove_all(folder);
}

// A font on disk reads as the same font in memory.
TEST(TrueTypeNames, AFileReadsAsItsBytes) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qel-ttnames-" + std::to_string(getpid()) + ".ttf");
    const std::vector<uint8_t> font = FontWithNames({{3, 1, 1033, 4, Utf16BE("Mapped")}});
    // The stream is a temporary that closes at the end of this statement, so the whole font is on
    // disk before it is read.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    EXPECT_EQ(ReadTrueTypeFullNameFromFile(file.string()), "Mapped");
    std::filesystem::remove(file);
}

// The full name FreeType reads from the same file (Windows, US English).
std::string FreeTypeFullName(const std::string& path) {
    FT_Library lib;
    // FreeType calls return 0 on success, so a value other than 0 means failure here and below.
    if (FT_Init_FreeType(&lib)) return {};
    std::string name;
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
        for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
            FT_SfntName n;
            if (FT_Get_Sfnt_Name(face, i, &n) || n.name_id != 4 || n.platform_id != 3 ||
                n.language_id != 1033)
                continue;
            std::u16string text;
            // Joins two bytes, high one first, into a UTF-16 unit; an odd byte at the end is left
            // out.
            for (FT_UInt k = 0; k + 1 < n.string_len; k += 2)
                text.push_back(char16_t(n.string[k] << 8 | n.string[k + 1]));
            name = platform::Utf16ToUtf8(text);
            break;
        }
        // The face goes before the library that owns it.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return name;
}

TEST(TrueTypeNames, AgreesWithFreeTypeOnTheTestFonts) {
    int compared = 0;
    for (const char* folder : {qeltest::DejaVuFolder(), qeltest::LiberationFolder()}) {
        // With an error code a missing folder yields an empty listing instead of an exception, and
        // the count at the end reports it.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string path = entry.path().string();
            const std::string expected = FreeTypeFullName(path);
            // Skips files that FreeType cannot open or that hold no Windows name in US English, as
            // there is nothing to compare.
            if (expected.empty()) continue;
            EXPECT_EQ(ReadTrueTypeFullNameFromFile(path), expected) << path;
            ++compared;
        }
    }
    // Without this the case would pass with no font compared at all.
    ASSERT_GT(compared, 0) << "the test fonts (fonts-dejavu-core, fonts-liberation2) are missing";
}

}  // namespace
}  // namespace ravlin
