// ACAD_TABLE entities and TABLESTYLE objects of a DXF file, read as text and as binary DXF.
#include <gtest/gtest.h>

#include <string>

#include "CAD/model/AcadTable.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Lines.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// The table-wide part of a 3 x 2 table with widths 30, 40 and heights 10, 8, 8.
const std::string kTableHead = Pairs({{0, "ACAD_TABLE"},
                                      {100, "AcDbEntity"},
                                      {8, "0"},
                                      {92, "4500"},
                                      {100, "AcDbBlockReference"},
                                      {10, "5"},
                                      {20, "6"},
                                      {100, "AcDbTable"},
                                      {342, "E"},
                                      {40, "0.5"},
                                      {90, "22"},
                                      {91, "3"},
                                      {92, "2"},
                                      {141, "10"},
                                      {141, "8"},
                                      {141, "8"},
                                      {142, "30"},
                                      {142, "40"}});

// The style the table names, in its dictionary under the root dictionary.
const std::string kStyleObjects = Pairs({{0, "SECTION"},
                                         {2, "OBJECTS"},
                                         {0, "DICTIONARY"},
                                         {5, "C"},
                                         {3, "ACAD_TABLESTYLE"},
                                         {350, "D"},
                                         {0, "DICTIONARY"},
                                         {5, "D"},
                                         {330, "C"},
                                         {3, "Boxed"},
                                         {350, "E"},
                                         {0, "TABLESTYLE"},
                                         {5, "E"},
                                         {330, "D"},
                                         {100, "AcDbTableStyle"},
                                         {3, "three kinds"},
                                         {40, "0.1"},
                                         {62, "1"},
                                         {7, "Standard"},
                                         {140, "0.2"},
                                         {62, "4"},
                                         {7, "Standard"},
                                         {140, "0.3"},
                                         {62, "5"},
                                         {285, "0"},
                                         {7, "Standard"},
                                         {140, "0.4"},
                                         {0, "ENDSEC"}});

class DxfAcadTables : public DxfModelSpaceTest {
protected:
    // The objects go in front of the closing end-of-file pair. "0\nEOF\n" is 6 characters long, so
    // in a file of 1000 characters they are inserted at 994. This relies on EntitiesFile ending in
    // exactly those characters.
    TkwConverterRef<> ReadWithStyle(const std::string& entities) {
        std::string file = EntitiesFile(entities);
        file.insert(file.size() - std::string("0\nEOF\n").size(), kStyleObjects);
        return ReadText(file);
    }
    // The table is expected as the first entity in model space; whatever follows it in a test is
    // entity 1.
    TkwDXFAcadTable* Table() { return Entity<TkwDXFAcadTable>(0); }
};

// Group 171 opens the next cell, going along a row before moving down. The six of them here fill
// two columns and three rows: "hello" and "b", then "c" and a cell of type 2, then "e" and "f".
TEST_P(DxfAcadTables, TableGetsItsSizesAndItsCellsInRowOrder) {
    auto conv = ReadWithStyle(kTableHead + Pairs({{140, "0.7"},
                                                  {171, "1"},
                                                  {3, "he"},
                                                  {1, "llo"},
                                                  {171, "1"},
                                                  {1, "b"},
                                                  {171, "1"},
                                                  {1, "c"},
                                                  {175, "2"},
                                                  {171, "2"},
                                                  {171, "1"},
                                                  {1, "e"},
                                                  {63, "3"},
                                                  {275, "50"},
                                                  {286, "0"},
                                                  {171, "1"},
                                                  {1, "f"},
                                                  {0, "LINE"}}));
    TkwDXFAcadTable* t = Table();
    ASSERT_NE(t, nullptr);
    // The head also has a group 92 of 4500 in its AcDbEntity part. The column count has to come
    // from the one after AcDbTable.
    ASSERT_EQ(t->NumCols(), 2);
    ASSERT_EQ(t->NumRows(), 3);
    EXPECT_EQ(t->GetColWidth(0), 30);
    EXPECT_EQ(t->GetColWidth(1), 40);
    EXPECT_EQ(t->GetRowHeight(0), 10);
    EXPECT_EQ(t->GetRowHeight(2), 8);
    EXPECT_EQ(t->TableFlags(), 22);
    EXPECT_DOUBLE_EQ(t->Properties().HorzCellMargin(), 0.5);
    // Index i stands for column i % 2 and row i / 2, so 5 is column 1, row 2. The first text joins
    // group 3's "he" with group 1's "llo", and the fourth is empty because that cell was given no
    // text.
    const char* texts[] = {"hello", "b", "c", "", "e", "f"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t->GetCell(i % 2, i / 2)->Text(), texts[i]) << i;
    // A value before the first cell goes to the first cell.
    EXPECT_NE(t->GetCell(0, 0)->OverrideFlag() & kCellOverrideTextHeight, 0);
    // The fourth group 171 has the value 2 where the others have 1, which makes this cell
    // something other than text.
    EXPECT_FALSE(t->GetCell(1, 1)->IsTextType());
    // Index 4 in row order, the cell whose groups set a fill colour, a border weight and a hidden
    // border.
    const TkwAcadTableCell* e = t->GetCell(0, 2);
    EXPECT_EQ(e->FillColor().Color, 3u);
    // Group 275 holds the line weight in hundredths of a millimetre, so 50 becomes 0.5. It belongs
    // to border 1, while the 286 after it hides border 2.
    EXPECT_DOUBLE_EQ(e->GetBorderLineWeight(1), 0.5);
    EXPECT_FALSE(e->GetBorderVisible(2));
    // The merge of the second row is made after the read.
    EXPECT_EQ(t->GetCell(0, 1)->SpanX(), 1);
    // The 2 in group 175 of cell "c" is the width of the merge in columns. It comes back as a
    // SpanX() of 1, one column beyond the cell's own, and the neighbour it covers stops being a
    // base cell.
    EXPECT_FALSE(t->GetCell(1, 1)->IsBaseCell());
    // The entity after the table is still found, so reading the last cell did not run on into it.
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
}

// From R2007 a cell's value is a record of its own: a string in group 1, any other value as its
// formatted text in 302; the record's data type and flags are not the table's.
TEST_P(DxfAcadTables, CellValueRecordsGiveTheCellsTheirTexts) {
    // Wraps the given pairs as one cell's value record, from the 171 that opens the cell to the
    // closing 304. The codes inside are deliberately ones that mean something else for a table or
    // cell outside a record, such as 90, 91, 92 and 140.
    const auto value = [](std::initializer_list<std::pair<int, std::string>> inner) {
        std::string pairs = Pairs({{171, "1"}, {91, "262144"}, {301, "CELL_VALUE"}});
        for (const auto& [code, text] : inner) pairs += Pairs({{code, text}});
        return pairs + Pairs({{304, "ACVALUE_END"}});
    };
    auto conv = ReadWithStyle(
        kTableHead +
        value({{93, "6"}, {90, "4"}, {1, "Title"}, {94, "0"}, {300, ""}, {302, "Title"}}) +
        value({{93, "6"}, {90, "2"}, {140, "0.5"}, {94, "0"}, {300, ""}, {302, "0.500000"}}) +
        value({{93, "4"}, {90, "2"}, {94, "32"}, {300, "%lu2%pr2"}, {302, "35.00%"}}) +
        value({{93, "6"},
               {90, "8"},
               {92, "16"},
               {310, "E8070B0005000F000000000000000000"},
               {302, "11/15/2024"}}) +
        value({{93, "5"}, {90, "1"}, {302, ""}}) + Pairs({{0, "LINE"}}));
    TkwDXFAcadTable* t = Table();
    ASSERT_NE(t, nullptr);
    // The third text is the formatted "35.00%" and not the format string in group 300. The last
    // record has an empty 302, which gives an empty text and not the text of the cell before.
    const char* texts[] = {"Title", "0.500000", "35.00%", "11/15/2024", ""};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t->GetCell(i % 2, i / 2)->Text(), texts[i]) << i;
    // The flags are still the 22 of the head, although the records carry 90s of 4, 2, 2, 8 and 1.
    EXPECT_EQ(t->TableFlags(), 22);
    // Every record has a 91 of 262144, and one has a 92 of 16. Taken as sizes, they would replace
    // the 3 rows and 2 columns.
    EXPECT_EQ(t->NumRows(), 3);
    EXPECT_EQ(t->NumCols(), 2);
    // A value of 0.5 is no text height.
    EXPECT_NE(t->GetCell(1, 0)->TextHeight(), 0.5);
    // This is the cell whose record has "%lu2%pr2" in group 300; that format must not end up as an
    // attribute definition's value.
    EXPECT_TRUE(t->GetCell(0, 1)->AttdefValue().empty());
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
}

// The table names its style by handle E in group 342, but the style stands in the OBJECTS section,
// after the entities. The link can therefore be made only once the whole file is read, and the
// cells take their formats from the style after that.
TEST_P(DxfAcadTables, StyleReadAfterTheTableResolvesAndFormatsItsCells) {
    auto conv = ReadWithStyle(kTableHead + Pairs({{171, "1"}, {1, "x"}}));
    TkwDXFAcadTable* t = Table();
    ASSERT_NE(t, nullptr);
    TkwDXFAcadTableStyle* style = t->Style();
    ASSERT_NE(style, nullptr);
    // The name is the key of the dictionary entry that points to handle E. The style's own group 3
    // is its description.
    EXPECT_EQ(style->Name(), "Boxed");
    EXPECT_EQ(style->Description(), "three kinds");
    EXPECT_DOUBLE_EQ(style->HorzCellMargin(), 0.1);
    // Each group 7 starts the next kind of cell, in the order data, title, header, so the heights
    // 0.2, 0.3 and 0.4 fall to them in turn.
    EXPECT_DOUBLE_EQ(style->GetCellStyle(cttData).TextHeight(), 0.2);
    EXPECT_DOUBLE_EQ(style->GetCellStyle(cttTitle).TextHeight(), 0.3);
    EXPECT_DOUBLE_EQ(style->GetCellStyle(cttHeader).TextHeight(), 0.4);
    // Colours after the second group 7 belong to the title cells.
    EXPECT_EQ(style->GetCellStyle(cttData).TextColor().Color, 4u);
    EXPECT_EQ(style->GetCellStyle(cttTitle).TextColor().Color, 5u);
    // The 285 of 0 stands between the second and third group 7, so it hides border 1 of the title
    // cells.
    EXPECT_FALSE(style->GetCellStyle(cttTitle).GetBorderVisible(1));
    ASSERT_NE(style->GetCellStyle(cttHeader).TextStyle(), nullptr);
    // Row 2 is a data row and takes colour 4; row 0 is the title row and takes height 0.3. Neither
    // cell is listed in the file, where the first cell alone is given, so cells left out are
    // formatted too.
    EXPECT_EQ(t->GetCell(1, 2)->TextColor().Color, 4u);
    EXPECT_DOUBLE_EQ(t->GetCell(1, 0)->TextHeight(), 0.3);
}

// The head names no block, so one is generated from the cells. Being the first in this file, it
// gets the number 1.
TEST_P(DxfAcadTables, TableWithoutItsOwnBlockGetsAGeneratedOne) {
    auto conv = ReadWithStyle(kTableHead + Pairs({{171, "1"}, {1, "x"}}));
    TkwDXFAcadTable* t = Table();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->Block(), nullptr);
    EXPECT_EQ(t->Block()->Name(), "*TkwTbl1");
    EXPECT_GT(t->Block()->Count(), 0);
}

// A grid beyond the maximum is refused, and so is one of more cells than the rest of the file
// could list (each cell takes a pair of its own), so that a few bytes never make tens of
// thousands of cells and their border lines.
TEST_P(DxfAcadTables, GridBeyondTheMaximumOrTheFileIsRefusedWithoutCells) {
    // With 3 rows, the first count is the largest 32-bit signed integer and would overflow a
    // 32-bit product. The second makes 64422 cells, while the file holds only a handful of pairs
    // after it.
    for (const char* cols : {"2147483647", "21474"}) {
        auto conv = Read(Pairs({{0, "ACAD_TABLE"},
                                {100, "AcDbTable"},
                                {91, "3"},
                                {92, cols},
                                {141, "10"},
                                {142, "30"},
                                {171, "1"},
                                {1, "lost"},
                                {175, "9"},
                                {0, "LINE"}}));
        TkwDXFAcadTable* t = Table();
        ASSERT_NE(t, nullptr) << cols;
        // A refused table stays in the drawing as an entity with no columns and a warning naming
        // the count it asked for. The cell groups that follow, a text and a merge of 9 columns,
        // have no cell to go to and must do no harm, and the next entity is still read.
        EXPECT_TRUE(t->SizeRefused()) << cols;
        EXPECT_NE(t->SizeWarning().find(std::string(cols) + " columns"), std::string::npos)
            << t->SizeWarning();
        EXPECT_EQ(t->NumCols(), 0) << cols;
        EXPECT_EQ(t->GetCell(0, 0), nullptr) << cols;
        EXPECT_NE(Entity<TkwDXFLine>(1), nullptr) << cols;
    }
}

// The reference's scale stands before the table's own data under the codes of the cell margins:
// it leaves the margins alone.
TEST_P(DxfAcadTables, ScaleOfTheReferenceIsNoCellMargin) {
    auto conv = Read(Pairs({{0, "ACAD_TABLE"},
                            {100, "AcDbBlockReference"},
                            {10, "5"},
                            {20, "6"},
                            {41, "2"},
                            {42, "3"},
                            {100, "AcDbTable"},
                            {40, "0.5"},
                            {91, "1"},
                            {92, "1"},
                            {141, "10"},
                            {142, "30"},
                            {0, "LINE"}}));
    TkwDXFAcadTable* t = Table();
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->Properties().HorzCellMargin(), 0.5);
    // The expected margin is taken from a fresh style, so the test holds whatever the default is;
    // a scale mistaken for a margin would give 2 or 3.
    EXPECT_DOUBLE_EQ(t->Properties().VertCellMargin(), TkwDXFAcadTableStyle().VertCellMargin());
}

// Runs each of the tests above twice, once for each form of DXF, so whatever they expect must hold
// for both.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfAcadTables, ::testing::Bool());

}  // namespace
