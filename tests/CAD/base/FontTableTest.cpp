/*
 * Checks how a font entry splits into face name and style, and how a font table maps face names to
 * file names and back. Installed faces, or faces made by hand, go through AddFaces into a table,
 * and the lookups then read that table; the process-wide functions answer without one being
 * passed. The choice of font folders is shared between tests, so the fixture pins it before each
 * test and the collection test puts it back itself.
 */
#include "CAD/base/FontTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

class FontTableTest : public ::testing::Test {
protected:
    void SetUp() override { qeltest::PinTestFonts(); }
};

// Style adds 1 for bold and 2 for italic, so both together give 3 in either order: "Cambria Italic
// Bold" is Cambria with 3. The "(TrueType)" suffix goes together with the blanks before it.
// Nothing here reads installed fonts, so no fixture is needed.
TEST(FontNames, EntriesAndExtensions) {
    const struct {
        const char* entry;
        const char* face;
        int32_t style;
    } entries[] = {
        {"Arial Bold Italic", "Arial", 3},
        {"Arial Bold", "Arial", 1},
        {"Times New Roman Italic", "Times New Roman", 2},
        {"Courier New", "Courier New", 0},
        {"Symbol  (TrueType)", "Symbol", 0},
        {"Cambria Italic Bold", "Cambria", 3},
        {"", "", 0},
    };
    for (const auto& e : entries) {
        EXPECT_EQ(ExtractFontFaceName(e.entry), e.face) << e.entry;
        EXPECT_EQ(GetFontEntryStyle(e.entry), e.style) << e.entry;
    }
    // Only the extension decides, in any case; an unknown extension and a missing one both give
    // ftUndefined.
    const struct {
        const char* file;
        TkwFontType type;
    } files[] = {{"arial.ttf", ftTTF},   {"C:\\Fonts\\MINGLIU.TTC", ftTTC},
                 {"symbol.fon", ftFON},  {"txt.Shx", ftSHX},
                 {"x.otf", ftUndefined}, {"noext", ftUndefined}};
    for (const auto& f : files) EXPECT_EQ(GetFontTypeByExt(f.file), f.type) << f.file;
}

TEST_F(FontTableTest, MapsFacesToFilesAndBack) {
    TkwTableFonts table;
    table.AddFaces(ListInstalledFaces());
    const struct {
        const char* face;
        const char* file;
    } rows[] = {
        {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", "DejaVuSans.ttf"},
        {"Liberation Sans", "LiberationSans-Regular.ttf"},
        {"Liberation Sans Bold Italic", "LiberationSans-BoldItalic.ttf"},
    };
    // Each row is looked up in both directions. File names come without their folder, and the
    // regular face is listed without a style word.
    for (const auto& r : rows) {
        EXPECT_EQ(table.GetFileName(r.face), r.file) << r.face;
        EXPECT_EQ(table.GetFontName(r.file), r.face) << r.file;
        EXPECT_EQ(table.GetFontType(r.face), ftTTF) << r.face;
    }
    EXPECT_EQ(table.GetFileName("dejavu sans bold"), "DejaVuSans-Bold.ttf") << "case is ignored";
    EXPECT_EQ(table.GetFontName("DEJAVUSANS-BOLD.TTF"), "DejaVu Sans Bold");
    // Unknown names are an ordinary result: an empty string, or ftUndefined for the type.
    EXPECT_EQ(table.GetFileName("No Such Face"), "");
    EXPECT_EQ(table.GetFontName("nosuch.ttf"), "");
    EXPECT_EQ(table.GetFontType("No Such Face"), ftUndefined);
}

TEST_F(FontTableTest, ProcessTableAndFaceKinds) {
    EXPECT_EQ(GetFontFileName("DejaVu Sans Bold"), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(GetFontNameByFile("DejaVuSans-Bold.ttf"), "DejaVu Sans Bold");
    EXPECT_FALSE(IsFontFaceNotTrueType("DejaVu Sans"));
    EXPECT_TRUE(IsFontFaceNotTrueType("No Such Face"));
    EXPECT_EQ(GetFaceFontKind("DejaVu Sans"), 1);
    EXPECT_EQ(GetFaceFontTypeFlags("DejaVu Sans"), 2);
    // An unknown face has kind -1, but its flags are 1 rather than 0, so the flags cannot be
    // tested for zero to find a missing face.
    EXPECT_EQ(GetFaceFontKind("No Such Face"), -1);
    EXPECT_EQ(GetFaceFontTypeFlags("No Such Face"), 1);
}

TEST_F(FontTableTest, CollectionGivesANameForEachFaceOfOneFile) {
    const std::filesystem::path folder = qeltest::TestFontsTempFolder() / "collection";
    std::filesystem::create_directories(folder);
    const std::string dejavu = qeltest::DejaVuFolder();
    {
        // The enclosing block closes the stream, so the whole collection is on disk before its
        // folder is listed. Binary mode keeps the bytes as they were built.
        std::ofstream out(folder / "Pair.ttc", std::ios::binary);
        const std::vector<uint8_t> ttc =
            qeltest::BuildCollection({qeltest::ReadFontFile(dejavu + "/DejaVuSans.ttf"),
                                      qeltest::ReadFontFile(dejavu + "/DejaVuSans-Bold.ttf")});
        out.write(reinterpret_cast<const char*>(ttc.data()), std::streamsize(ttc.size()));
    }
    qeltest::UseFontFolders({folder.string()}, "collection");
    TkwTableFonts table;
    table.AddFaces(ListInstalledFaces());
    // Restored before the first assertion, because a failed ASSERT returns at once and would leave
    // the collection folder in force.
    qeltest::PinTestFonts();
    // Fatal on purpose, since the lines below index entries 0 and 1.
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.FontNames(0), "DejaVu Sans");
    EXPECT_EQ(table.FontNames(1), "DejaVu Sans Bold");
    EXPECT_EQ(table.FontFiles(0), "Pair.ttc");
    EXPECT_EQ(table.FontFiles(1), "Pair.ttc");
    EXPECT_EQ(table.GetFontType("DejaVu Sans Bold"), ftTTC);
}

TEST_F(FontTableTest, MissingFileFallsBackToTheConfiguredName) {
    // A TrueType file that cannot be read gives the names its faces were listed under.
    TkwTableFonts table;
    TkwInstalledFace face;
    face.File = "/nonexistent/Gone.ttf";
    face.Family = "Gone Sans";
    face.Bold = true;
    face.FullName = "Gone Sans Bold";
    table.AddFaces({face});
    // The bold entry is found under the full name it was given, and the folder part of the path is
    // dropped.
    EXPECT_EQ(table.GetFileName("Gone Sans Bold"), "Gone.ttf");
}

TEST_F(FontTableTest, LookupsIgnoreCaseAndTakeTheFirstOfEqualNames) {
    // Two files list faces whose names differ only in case: the first in the table answers.
    TkwTableFonts table;
    std::vector<TkwInstalledFace> faces(3);
    const char* const files[] = {"/nonexistent/First.ttf", "/nonexistent/Second.ttf",
                                 "/nonexistent/Other.ttf"};
    const char* const families[] = {"Survey Sans", "SURVEY SANS", "Survey Serif"};
    for (size_t i = 0; i < faces.size(); ++i) {
        faces[i].File = files[i];
        faces[i].Family = families[i];
        faces[i].FullName = families[i];
    }
    table.AddFaces(faces);
    // The whole name has to match: "Survey" is only a prefix of an entry and "Survey Sans Bold" is
    // longer than one, so both find nothing.
    const struct {
        const char* key;
        const char* file;
    } byName[] = {{"Survey Sans", "First.ttf"},
                  {"survey sans", "First.ttf"},
                  {"SURVEY SANS", "First.ttf"},
                  {"survey serif", "Other.ttf"},
                  {"Survey", ""},
                  {"Survey Sans Bold", ""}};
    for (const auto& r : byName) EXPECT_EQ(table.GetFileName(r.key), r.file) << r.key;
    // The second entry cannot be reached by face name, as the first answers for it, but its file
    // name still leads to it. The extension is part of the key, so "second" alone finds nothing.
    EXPECT_EQ(table.GetFontName("second.TTF"), "SURVEY SANS");
    EXPECT_EQ(table.GetFontName("second"), "");
}

}  // namespace
}  // namespace ravlin
