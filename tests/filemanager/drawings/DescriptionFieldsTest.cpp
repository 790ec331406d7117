/*
 * Checks how the field configuration turns into visible and hidden fields with display places, how
 * description texts pass between display lines and the store, and how import and DSR files are
 * parsed and matched to drawings. The fixture writes a configuration into a temporary folder and
 * loads it, and the resulting TFieldConfig is then handed to the functions that save it, store a
 * text or split one into cells. Its visible order decides which line belongs to which field, while
 * the store keeps the field's own index. The import tests use plain strings and a folder of their
 * own.
 */
#include "filemanager/drawings/DescriptionFields.h"

#include <gtest/gtest.h>

#include <fstream>

#include "filemanager/drawings/DescriptionImport.h"
#include "filemanager/drawings/DescriptionStore.h"
#include "filemanager/drawings/RightToLeftText.h"
#include "platform/core/ConvertError.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Hebrew letters alef, bet.
#define ALEF "\xD7\x90"
// A macro and not a constant, so that the compiler joins it with the literals beside it, as in
// ALEF BET " 12". Each letter is two bytes in UTF-8.
#define BET "\xD7\x91"

class DescriptionFieldsTest : public ::testing::Test {
protected:
    std::string Folder() const { return Temp.Path().native() + "/"; }
    std::string Config() const { return Folder() + FieldConfigFileName; }
    // Replaces the whole file, so nothing of an earlier call remains. Binary mode passes the line
    // ends on as given, and the temporary stream is closed at the end of its statement, before the
    // file is read.
    TFieldConfig Load(const std::string& text) {
        std::ofstream(Config(), std::ios::binary) << text;
        return LoadFieldConfiguration(Config());
    }
    std::string ConfigText() const { return qeltest::ReadFile(Config()); }
    // Walks display places, not field indexes, so the result is in the order the user sees and
    // leaves hidden fields out.
    static std::vector<std::string> Captions(const TFieldConfig& c) {
        std::vector<std::string> out;
        for (int32_t p = 0; p < c.VisibleFieldCount; ++p) out.push_back(c.Caption(p));
        return out;
    }

    qeltest::TempFolder Temp{"qel-fields"};
};

TEST_F(DescriptionFieldsTest, MissingOrEmptyConfiguration) {
    // No file has been written yet. A missing file and a file without fields differ in FileFound,
    // while FieldConfigLoaded is false for both.
    TFieldConfig none = LoadFieldConfiguration(Config());
    EXPECT_FALSE(none.FileFound);
    EXPECT_FALSE(none.FieldConfigLoaded);
    EXPECT_FALSE(none.XmlDescriptions);
    TFieldConfig empty = Load("[Filetype]\r\nXML=0\r\n[Language]\r\nRightToLeft=1\r\n");
    EXPECT_TRUE(empty.FileFound);
    EXPECT_FALSE(empty.FieldConfigLoaded);
    EXPECT_FALSE(empty.XmlDescriptions);
    EXPECT_TRUE(empty.RightToLeftText);
    // XmlDescriptions is true for a file that says nothing about it, but false when there is no
    // file at all.
    TFieldConfig defaults = Load("[Fields]\r\n");
    EXPECT_TRUE(defaults.XmlDescriptions);
    EXPECT_FALSE(defaults.RightToLeftText);
}

TEST_F(DescriptionFieldsTest, FieldsWithoutVisibleFieldsShowInFileOrder) {
    // Keys are not used, so a repeated one is a field of its own.
    TFieldConfig c = Load("[Fields]\r\nf=Title\r\nf=Sheet = A\r\n");
    // A line is split at its first equals sign, so the second field is named "Sheet = A". Both
    // lines have the key f and still count as two fields.
    EXPECT_TRUE(c.FieldConfigLoaded);
    EXPECT_EQ(c.FieldCount, 2);
    EXPECT_EQ(c.VisibleFieldCount, 2);
    EXPECT_EQ(Captions(c), (std::vector<std::string>{"   Title", "   Sheet = A"}));
    EXPECT_EQ(c.FieldDisplayPos, (std::vector<int32_t>{0, 1}));
}

TEST_F(DescriptionFieldsTest, FieldNamesInUtf8OrTheAnsiCodePage) {
    // The literal is cut before the "e" because a hex escape takes in every hex digit that
    // follows, and \x9Fe would be one escape.
    EXPECT_EQ(Captions(Load("[Fields]\r\nf=Gr\xC3\xB6\xC3\x9F"
                            "e\r\n")),
              std::vector<std::string>{"   Gr\xC3\xB6\xC3\x9F"
                                       "e"});
    // The bytes F6 DF are not valid UTF-8, so the text is read in the ANSI code page and gives the
    // same name as above.
    EXPECT_EQ(Captions(Load("[Fields]\r\nf=Gr\xF6\xDF"
                            "e\r\n")),
              std::vector<std::string>{"   Gr\xC3\xB6\xC3\x9F"
                                       "e"});
}

TEST_F(DescriptionFieldsTest, VisibleFieldPositions) {
    struct Case {
        const char* Positions;
        std::vector<int32_t> Shown;   // field indexes in display order
        std::vector<int32_t> Hidden;  // in hidden-list order
    };
    // Places count from 1 and a negative one means hidden. In the second case field 1 shows alone,
    // and field 2 with -1 comes before field 0 with -2 in the hidden list. In the sixth, field 0
    // takes place 3, field 1 repeats it and follows, and 7 is beyond the three fields, so field 2
    // hides.
    const Case cases[] = {
        {"1=2\r\n2=1\r\n3=3\r\n", {1, 0, 2}, {}},
        {"1=-2\r\n2=1\r\n3=-1\r\n", {1}, {2, 0}},
        {"1=0\r\n2=1\r\n3=-1\r\n", {1}, {2, 0}},  // 0 hides after the other hidden fields
        {"1=9\r\n2=-9\r\n3=2\r\n", {2}, {1, 0}},  // beyond the count likewise
        {"1=-1\r\n", {1, 2}, {0}},                // fields without a line show
        {"1=3\r\n2=3\r\n3=7\r\n", {0, 1}, {2}},   // a repeat shows in file order
        {"1=1\r\n2=3\r\n3=-1\r\n", {0, 1}, {2}},  // a gap closes
    };
    for (const Case& c : cases) {
        TFieldConfig config =
            Load(std::string("[Fields]\r\na=A\r\nb=B\r\nc=C\r\n[VisibleFields]\r\n") + c.Positions);
        EXPECT_EQ(config.VisibleFieldOrder, c.Shown) << c.Positions;
        EXPECT_EQ(config.VisibleFieldCount, static_cast<int32_t>(c.Shown.size())) << c.Positions;
        EXPECT_EQ(config.HiddenFields(), c.Hidden) << c.Positions;
        for (int32_t f = 0; f < 3; ++f) {
            const tdfields& field = config.FieldDefs[f];
            if (field.Visible) {
                EXPECT_EQ(config.VisibleFieldOrder[field.Position], f) << c.Positions;
            }
            // The two tables must be each other's inverse: VisibleFieldOrder leads from place to
            // field, FieldDisplayPos from field to place, with -1 for a hidden field.
            EXPECT_EQ(config.FieldDisplayPos[f], field.Visible ? field.Position : -1);
        }
    }
}

// The conversion error reaches the caller; the text is not taken for 0, which would quietly hide
// the field.
TEST_F(DescriptionFieldsTest, PositionThatIsNoNumberRaises) {
    EXPECT_THROW(Load("[Fields]\r\na=A\r\n[VisibleFields]\r\n1=first\r\n"),
                 platform::EConvertError);
}

TEST_F(DescriptionFieldsTest, ChoosingFieldsWritesOneKeyPerField) {
    // The keys x and y are no numbers: the lines count by their order, so A gets place 2 and B
    // place 1.
    TFieldConfig c = Load("[Fields]\r\na=A\r\nb=B\r\n[VisibleFields]\r\nx=2\r\ny=1\r\n");
    EXPECT_EQ(Captions(c), (std::vector<std::string>{"   B", "   A"}));
    // Applying the lists the configuration already has changes no place. The saved section still
    // differs in its keys, which are now the field numbers.
    ApplyVisibleFieldChoice(c, c.HiddenFields(), c.VisibleFieldOrder);
    SaveVisibleFields(c, Config());
    EXPECT_EQ(ConfigText(), "[Fields]\r\na=A\r\nb=B\r\n\r\n[VisibleFields]\r\n1=2\r\n2=1\r\n\r\n");
    // Field a hidden at the top of the hidden list, b alone shown.
    ApplyVisibleFieldChoice(c, {0}, {1});
    EXPECT_EQ(c.VisibleFieldCount, 1);
    EXPECT_EQ(c.VisibleFieldOrder, (std::vector<int32_t>{1}));
    SaveVisibleFields(c, Config());
    TFieldConfig again = LoadFieldConfiguration(Config());
    EXPECT_EQ(ConfigText().substr(ConfigText().find("[VisibleFields]")),
              "[VisibleFields]\r\n1=-1\r\n2=1\r\n\r\n");
    EXPECT_EQ(again.HiddenFields(), (std::vector<int32_t>{0}));
    // Indexes out of range or twice count once; a field in neither list shows last.
    ApplyVisibleFieldChoice(c, {7, -1}, {1, 1});
    EXPECT_EQ(c.VisibleFieldOrder, (std::vector<int32_t>{1, 0}));
}

TEST_F(DescriptionFieldsTest, TextsFromTheStore) {
    // Sheet has place 1 and Title place 2. The first line of a description therefore belongs to
    // field 2 and the second to field 1, while a third line has no visible field and is dropped.
    TFieldConfig c = Load(
        "[Fields]\r\na=Hidden\r\nb=Title\r\nc=Sheet\r\n[VisibleFields]\r\n1=-1\r\n2=2\r\n3=1\r\n");
    tprops store(Folder());
    // The hidden field comes first in the file; every value carries its own field index.
    StoreDescription(c, store, "a.dwg", "A1\r\nGround floor\r\nignored\r\n", "one\r\n\r\ntwo");
    const TXMLNode* entry = store.FindFileEntry("a.dwg");
    ASSERT_NE(entry, nullptr);
    // Elements are written in field order, not in display order, so Title with index 1 comes first
    // although it is shown second.
    EXPECT_EQ(entry->FindNth("fd", 0)->Find("i")->Value, "1");
    EXPECT_EQ(entry->FindNth("fd", 0)->Find("n")->Value, "Title");
    EXPECT_EQ(entry->FindNth("fd", 0)->Value, "Ground floor");
    EXPECT_EQ(entry->FindNth("fd", 1)->Find("i")->Value, "2");
    EXPECT_EQ(entry->FindNth("fd", 1)->Value, "A1");
    EXPECT_EQ(entry->FindNth("fd", 2), nullptr);
    EXPECT_EQ(GetVisibleFieldText(c, store, "a.dwg"), "A1\r\nGround floor\r\n");
    // The comment follows the visible fields' lines. Its empty line is kept, and a line end is
    // added after its last line.
    EXPECT_EQ(GetDescriptionText(c, store, "a.dwg"), "A1\r\nGround floor\r\none\r\n\r\ntwo\r\n");
    EXPECT_EQ(GetVisibleFieldText(c, store, "none.dwg"), "");
}

TEST_F(DescriptionFieldsTest, DescriptionCells) {
    TFieldConfig fields = Load("[Fields]\r\na=A\r\nb=B\r\n");
    // With two fields there are two cells: a surplus line, here the comment, is cut off, and a
    // missing one gives an empty cell.
    EXPECT_EQ(DescriptionCells(fields, "x\r\ny\r\ncomment\r\n"),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(DescriptionCells(fields, "x\r\n"), (std::vector<std::string>{"x", ""}));
    TFieldConfig none = LoadFieldConfiguration(Folder() + "missing.ini");
    // Without fields there is one cell with the first line, and it is there even for an empty
    // text.
    EXPECT_EQ(DescriptionCells(none, "first\r\nsecond"), (std::vector<std::string>{"first"}));
    EXPECT_EQ(DescriptionCells(none, ""), (std::vector<std::string>{""}));
    // Right to left, a line passes the screen's and the canvas's reordering in turn.
    fields.RightToLeftText = true;
    EXPECT_EQ(DescriptionCells(fields, ALEF BET " 12\r\n"),
              (std::vector<std::string>{ALEF BET " 12", ""}));
}

TEST_F(DescriptionFieldsTest, HebrewWithDigitsInDisplayOrder) {
    // Letters turn around; a number keeps its own order, and a run of words keeps its place.
    EXPECT_EQ(
        ReorderBiDiText("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2024 \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"),
        "\xD7\x9D\xD7\x9C\xD7\x95\xD7\xA2 2024 \xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9");
    const std::string gimel = "\xD7\x92";
    // The point between digits belongs to the number, so 3.5 stays whole while the letters around
    // it change sides.
    EXPECT_EQ(ReorderBiDiText(ALEF BET " 3.5 " + gimel), gimel + " 3.5 " BET ALEF);
    EXPECT_EQ(ReorderBiDiText("A4 " ALEF BET), BET ALEF " A4");
}

TEST(DescriptionImport, Lines) {
    // Values beyond the two fields are cut, missing ones are filled with empty strings, and a line
    // without a name is skipped. Four lines follow the header and three remain.
    auto lines = ParseDescriptionImport(
        "Name\tTitle\tSheet\r\nplan.dwg\tGround\tA1\textra\r\n\tno name\r\nshort.dwg\r\n"
        "one.dwg\tonly\r\n",
        2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Name, "plan.dwg");
    EXPECT_EQ(lines[0].Values, (std::vector<std::string>{"Ground", "A1"}));
    EXPECT_EQ(lines[1].Values, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(lines[2].Values, (std::vector<std::string>{"only", ""}));
    EXPECT_TRUE(ParseDescriptionImport("header only", 2).empty());
    EXPECT_EQ(ParseDescriptionImport("h\na\tb", 0)[0].Values.size(), 0u);
}

TEST(DescriptionImport, TargetIsTheExactName) {
    // The exact name wins wherever it stands in the list. Otherwise the first name equal but for
    // case is taken, so "Plan.dwg" gives 1. The first entry makes sure that a matching beginning
    // is not enough.
    const std::vector<std::string> names = {"plan_old.dwg", "PLAN.DWG", "plan.dwg", "Site.dwg"};
    struct Case {
        const char* Name;
        int32_t Target;
    };
    const Case cases[] = {{"plan.dwg", 2}, {"PLAN.DWG", 1}, {"Plan.dwg", 1},
                          {"site.DWG", 3}, {"plan", -1},    {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(FindImportTarget(names, c.Name), c.Target) << c.Name;
}

TEST(DescriptionImport, DsrFiles) {
    qeltest::TempFolder temp("qel-dsr");
    const std::string folder = temp.Path().native() + "/";
    // Only the last extension is replaced, so a dot within the name stays.
    EXPECT_EQ(DsrFileName("plan.v2.dwg"), "plan.v2.DSR");
    EXPECT_EQ(DsrFileName("plan"), "plan.DSR");
    EXPECT_EQ(FindDsrFile(folder, "a.dwg"), "");
    // The files are added from the least to the most preferred spelling while the earlier ones
    // stay, so each lookup shows that the new one wins: a.dsr, then a.DSR, then A.DSR. This needs
    // a file system that tells case apart.
    std::ofstream(folder + "a.dsr") << "x";
    EXPECT_EQ(FindDsrFile(folder, "a.dwg"), folder + "a.dsr");
    std::ofstream(folder + "a.DSR") << "x";
    EXPECT_EQ(FindDsrFile(folder, "a.dwg"), folder + "a.DSR");
    std::ofstream(folder + "A.DSR") << "x";
    EXPECT_EQ(FindDsrFile(folder, "a.dwg"), folder + "A.DSR");
    // A folder with a fitting name is not taken for a DSR file.
    fs::create_directory(folder + "B.DSR");
    EXPECT_EQ(FindDsrFile(folder, "b.dwg"), "");
}

}  // namespace
