/*
 * Checks table entities in two layers. The first tests work on the grid alone: cell overrides
 * against the table style, sizes, merging, resizing, and the refusal of grids that are too large.
 * The TableBlocks tests then run LoadHooks, which fills a generated block with backgrounds, texts
 * and border lines, and look at the geometry there. Cells are addressed by column first and row
 * second, and rows run downwards into negative y.
 */
#include "CAD/model/AcadTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Solids.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

// The layer "0" and the style "STANDARD" are asked for by name before a table is made, so that the
// drawing has both.
class AcadTables : public testing::ModelDrawingTest {
protected:
    void SetUp() override {
        ModelDrawingTest::SetUp();
        conv->LayerByName("0");
        conv->StyleByName("STANDARD");
    }

    // The converter makes the table and the test holds a plain pointer, so nothing is deleted
    // here.
    TkwDXFAcadTable* Table(int32_t cols, int32_t rows) {
        TkwDXFAcadTable* t = conv->MakeObject<TkwDXFAcadTable>();
        t->Resize(cols, rows);
        return t;
    }
    // Keeps the style in a member, so that a test can change it after the table is made.
    TkwDXFAcadTable* StyledTable(int32_t cols, int32_t rows) {
        TkwDXFAcadTable* t = Table(cols, rows);
        style = conv->MakeObject<TkwDXFAcadTableStyle>();
        t->SetStyle(style);
        return t;
    }

    // The plain pointer is taken before the move, because "made" is empty afterwards. Adopt takes
    // ownership; entering the block in the blocks section is a separate step.
    TkwDXFBlock* Block(std::string_view name) {
        TkwOwned<TkwDXFBlock> made = MakeBlock();
        made->SetName(name);
        TkwDXFBlock* raw = made.get();
        conv->Adopt(std::move(made));
        conv->FindOrAddSection(csBlocks)->AddEntity(raw);
        return raw;
    }

    // Null until StyledTable has run.
    TkwDXFAcadTableStyle* style = nullptr;
};

// With no style there is no value to compare with, so the mark stays set. Row 1 counts as the
// header row.
TEST_F(AcadTables, CellWithoutTableStyleKeepsItsOverrideMarks) {
    TkwAcadTableCell* cell = Table(2, 2)->GetCell(1, 1);
    cell->SetTextColor({acIndexColor, 0, {}});
    EXPECT_TRUE(cell->CellProps().IsPropOverridden(tcpTextColor));
    EXPECT_EQ(cell->CellType(), cttHeader);
}

TEST_F(AcadTables, OverrideMarksLastOnlyWhileTheValueDiffersFromTheStyle) {
    TkwAcadTableCell* cell = StyledTable(2, 3)->GetCell(0, 2);
    style->GetCellStyle(cttData).SetTextHeight(0.25);
    cell->SetTextHeight(0.25);
    EXPECT_EQ(cell->OverrideFlag() & kCellOverrideTextHeight, 0);
    EXPECT_DOUBLE_EQ(cell->TextHeight(), 0.25);
    cell->SetTextHeight(0.5);
    EXPECT_NE(cell->OverrideFlag() & kCellOverrideTextHeight, 0);
    EXPECT_DOUBLE_EQ(cell->TextHeight(), 0.5);

    cell->SetTextColor({acIndexColor, 5, {}});
    EXPECT_TRUE(cell->CellProps().IsPropOverridden(tcpTextColor));
    cell->SetTextColor(style->GetCellStyle(cttData).TextColor());
    EXPECT_FALSE(cell->CellProps().IsPropOverridden(tcpTextColor));
}

// Hiding a border leaves two traces, the override bit 16384 and the edge bit 1 for the top.
// Showing it again has to clear both.
TEST_F(AcadTables, BorderOverrideSetsAndClearsItsEdgeFlag) {
    TkwAcadTableCell* cell = StyledTable(2, 2)->GetCell(0, 0);
    cell->SetBorderVisible(kCellBorderTop, false);
    EXPECT_EQ(cell->OverrideFlag() & 16384, 16384);
    EXPECT_EQ(cell->Flags() & 1, 1);
    EXPECT_FALSE(cell->GetBorderVisible(kCellBorderTop));
    cell->SetBorderVisible(kCellBorderTop, true);
    EXPECT_EQ(cell->OverrideFlag() & 16384, 0);
    EXPECT_EQ(cell->Flags() & 1, 0);
}

// The bits come in groups of four for each kind, in the order top, right, bottom, left. The groups
// start at 64, 1024 and 16384 for kinds 0, 1 and 2, so the left border of kind 2 is 16384 shifted
// by three, or 131072. The arguments 0 and 3 are no single side and give 0.
TEST_F(AcadTables, BorderOverrideBitsFollowTheirSides) {
    const struct {
        int32_t Border, Kind, Bit, Edge;
    } cases[] = {{kCellBorderRight, 0, 128, 2},
                 {kCellBorderBottom, 1, 4096, 4},
                 {kCellBorderLeft, 2, 131072, 8},
                 {kCellBorderTop, 0, 64, 1},
                 {kCellBorderTop, 1, 1024, 1},
                 {0, 0, 0, 0},
                 {3, 2, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CellBorderOverrideBit(c.Border, c.Kind), c.Bit) << c.Border << "/" << c.Kind;
        EXPECT_EQ(CellBorderEdgeBit(c.Border), c.Edge) << c.Border;
    }
}

// Setting a colour also switches the background: index 3 turns it on, index 7 turns it off.
TEST_F(AcadTables, FillColourSevenTurnsTheBackgroundOff) {
    TkwAcadTableCell* cell = StyledTable(1, 3)->GetCell(0, 2);
    cell->SetFillColor({acIndexColor, 3, {}});
    EXPECT_TRUE(cell->BkColorOn());
    cell->SetFillColor({acIndexColor, 7, {}});
    EXPECT_FALSE(cell->BkColorOn());
}

// The columns are 10, 20 and 30 wide, so column 2 starts at 10 + 20 = 30 and ends at 60. Row 1
// starts below the 5 of row 0, at -5, and ends at -11.
TEST_F(AcadTables, GetRectSumsTheSizesBefore) {
    TkwDXFAcadTable* t = Table(3, 2);
    for (int i = 0; i < 3; ++i) t->SetColWidth(i, 10.0 * (i + 1));
    t->SetRowHeight(0, 5);
    t->SetRowHeight(1, 6);
    const TFRect r = t->GetCell(2, 1)->GetRect();
    EXPECT_EQ(r, (TFRect{30, -5, 0, 60, -11, 0}));
}

// Column -1 becomes 0 and row 99 becomes 3, the last of four rows, so a caller with a bad index
// still gets a cell.
TEST_F(AcadTables, GetCellClampsItsIndexes) {
    TkwAcadTableCell* cell = Table(3, 4)->GetCell(-1, 99);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->Col(), 0);
    EXPECT_EQ(cell->Row(), 3);
}

TEST_F(AcadTables, SizesWithoutColumnsOrRowsComeFromTheTextSize) {
    conv->HeadVarStructPtr()->TextSize = 0.2;
    TkwDXFAcadTable* t = Table(0, 0);
    EXPECT_DOUBLE_EQ(t->GetColWidth(0), 3.2);
    EXPECT_DOUBLE_EQ(t->GetRowHeight(0), 0.32);
    EXPECT_EQ(t->GetColWidth(-1), 0);
    EXPECT_EQ(t->GetCell(0, 0), nullptr);
}

TEST_F(AcadTables, ResizeAndDeleteKeepCellsInTheirPlaces) {
    TkwDXFAcadTable* t = Table(3, 3);
    t->GetCell(1, 1)->SetText("kept");
    t->GetCell(2, 2)->SetText("dropped");
    t->Resize(2, 2);
    EXPECT_EQ(t->NumCols(), 2);
    EXPECT_EQ(t->NumRows(), 2);
    EXPECT_EQ(t->GetCell(1, 1)->Text(), "kept");
    // With 0 as its second argument the call removes nothing.
    t->DeleteCols(1, 0);
    EXPECT_EQ(t->NumCols(), 2);
    // A row added at the top moves the others down. The cell keeps its text at its new place, and
    // its own Row has to follow from 1 to 2.
    t->InsertRow(0);
    EXPECT_EQ(t->GetCell(1, 2)->Text(), "kept");
    EXPECT_EQ(t->GetCell(1, 2)->Row(), 2);
}

// A span counts the cells still to come up to the far edge of the merge. From (0, 0) to (1, 1) the
// base has 1 and 1, the far corner has 0 and 0, and the cell at column 0, row 1 has one more to
// its right.
TEST_F(AcadTables, MergeMarksBaseAndCoveredCells) {
    TkwDXFAcadTable* t = Table(3, 3);
    t->MergeCells(0, 0, 1, 1);
    const TkwAcadTableCell* base = t->GetCell(0, 0);
    const TkwAcadTableCell* covered = t->GetCell(1, 1);
    EXPECT_EQ(base->SpanX(), 1);
    EXPECT_EQ(base->SpanY(), 1);
    EXPECT_TRUE(base->IsBaseCell());
    EXPECT_EQ(covered->SpanX(), 0);
    EXPECT_EQ(covered->SpanY(), 0);
    EXPECT_EQ(covered->MergedValue(), 1);
    EXPECT_EQ(t->GetCell(0, 1)->SpanX(), 1);
}

// The largest grid accepted here is 256 by 256, or 65536 cells; one more column is refused. The
// product alone does not decide: 2147483647 by 0 has no cells and is refused too, as is a negative
// count. 3 times 2147483647 does not fit into 32 bits.
TEST_F(AcadTables, GridBeyondTheMaximumIsRefusedAndTheTableHasNoCells) {
    const struct {
        int32_t Cols, Rows;
    } cases[] = {{3, 2147483647}, {2147483647, 0}, {257, 256}, {-1, 3}};
    for (const auto& c : cases) {
        TkwDXFAcadTable* t = Table(2, 2);
        t->Resize(c.Cols, c.Rows);
        EXPECT_TRUE(t->SizeRefused()) << c.Cols << " x " << c.Rows;
        EXPECT_NE(t->SizeWarning().find("refused"), std::string::npos);
        EXPECT_EQ(t->NumCols(), 0);
        EXPECT_EQ(t->NumRows(), 0);
        EXPECT_EQ(t->GetCell(0, 0), nullptr);
        // Refused for good: later sizes change nothing.
        t->Resize(2, 2);
        EXPECT_EQ(t->NumCols(), 0);
    }
    TkwDXFAcadTable* fits = Table(256, 256);
    EXPECT_FALSE(fits->SizeRefused());
}

TEST_F(AcadTables, RefusedTableKeepsItsBlock) {
    TkwDXFBlock* own = Block("*T9");
    TkwDXFAcadTable* t = Table(2, 2);
    t->SetBlock(own);
    // The refusal also works through the setter for rows alone, and loading afterwards leaves the
    // block as it was.
    t->SetNumRows(2147483647);
    t->LoadHooks(conv.get());
    EXPECT_EQ(t->Block(), own);
}

// The block of a table and what it holds.
class TableBlocks : public AcadTables {
protected:
    // Cells of 10 by 4 keep the expected coordinates easy to read: column c starts at 10c and row
    // r at -4r.
    TkwDXFAcadTable* Generated(int32_t cols, int32_t rows) {
        TkwDXFAcadTable* t = StyledTable(cols, rows);
        for (int32_t c = 0; c < cols; ++c) t->SetColWidth(c, 10);
        for (int32_t r = 0; r < rows; ++r) t->SetRowHeight(r, 4);
        return t;
    }
    // The entities of one type in the order of the block. A table without a block gives an empty
    // list, not a failure.
    template <class T>
    std::vector<T*> Children(const TkwDXFAcadTable* t) {
        std::vector<T*> found;
        const TkwDXFBlock* block = t->Block();
        for (int32_t i = 0; block && i < block->Count(); ++i)
            if (auto* e = dynamic_cast<T*>(block->GetEntity(i))) found.push_back(e);
        return found;
    }
    // Direction matters: a line from b to a does not match.
    static bool Has(const std::vector<TkwDXFLine*>& lines, TFPoint a, TFPoint b) {
        return std::any_of(lines.begin(), lines.end(), [&](const TkwDXFLine* l) {
            return l->Point() == a && l->Point1() == b;
        });
    }
};

// The name *TkwTbl1 is already taken by another block, so the number moves on to 2.
TEST_F(TableBlocks, TableWithoutBlockGetsTheNextFreeGeneratedName) {
    Block("*TkwTbl1");
    TkwDXFAcadTable* t = Generated(1, 1);
    t->LoadHooks(conv.get());
    ASSERT_TRUE(t->Block());
    EXPECT_EQ(t->Block()->Name(), "*TkwTbl2");
    // Loading again fills the same block again.
    const TkwDXFBlock* first = t->Block();
    t->LoadHooks(conv.get());
    EXPECT_EQ(t->Block(), first);
    // A single cell has four sides; lines left over from the first load would make it eight.
    EXPECT_EQ(Children<TkwDXFLine>(t).size(), 4u);
}

TEST_F(TableBlocks, TableWithItsOwnBlockKeepsIt) {
    TkwDXFBlock* own = Block("*T9");
    TkwDXFAcadTable* t = Generated(2, 2);
    t->SetBlock(own);
    t->LoadHooks(conv.get());
    EXPECT_EQ(t->Block(), own);
    // A block that the table brings along is not filled either, so it stays as empty as it was
    // made.
    EXPECT_EQ(own->Count(), 0);
}

// The style, sizes and call are those of the other tests; the loading status by itself holds the
// block back.
TEST_F(TableBlocks, NoBlockIsGeneratedWhileTheDrawingLoads) {
    TkwDXFAcadTable* t = Generated(2, 2);
    conv->SetStatus(stLoading);
    t->LoadHooks(conv.get());
    EXPECT_EQ(t->Block(), nullptr);
    conv->SetStatus(stDefault);
}

// Borders that match are joined across cells, so a 2 by 2 grid has three lines each way, 20 wide
// and 8 high, and not a separate line for each cell side.
TEST_F(TableBlocks, EqualBordersGiveOneLineAlongEachGridLine) {
    TkwDXFAcadTable* t = Generated(2, 2);
    t->LoadHooks(conv.get());
    const std::vector<TkwDXFLine*> lines = Children<TkwDXFLine>(t);
    ASSERT_EQ(lines.size(), 6u);
    for (double y : {0.0, -4.0, -8.0}) EXPECT_TRUE(Has(lines, {0, y, 0}, {20, y, 0})) << y;
    for (double x : {0.0, 10.0, 20.0}) EXPECT_TRUE(Has(lines, {x, 0, 0}, {x, -8, 0})) << x;
}

TEST_F(TableBlocks, MergedTitleRowHasNoInnerVertical) {
    TkwDXFAcadTable* t = Generated(2, 3);
    // The title cell now covers both columns, so the line at x 10 starts under the first row, at
    // -4, and ends at -12 after three rows.
    t->GetCell(0, 0)->SetMergedWidth(2);
    t->LoadHooks(conv.get());
    const std::vector<TkwDXFLine*> lines = Children<TkwDXFLine>(t);
    EXPECT_TRUE(Has(lines, {10, -4, 0}, {10, -12, 0}));
    for (const TkwDXFLine* l : lines)
        if (l->Point().X == 10 && l->Point1().X == 10) {
            // Verticals run from top to bottom, so the first point is the upper end and tells
            // whether a line reaches into the title row.
            EXPECT_LE(l->Point().Y, -4);
        }
}

// Six lines become seven because the top line parts at x 10 into a hidden piece and a visible one.
// The hidden piece is still made, in colour 8 on the DEFPOINTS layer, which CAD programs show but
// do not plot.
TEST_F(TableBlocks, InvisibleTopBorderIsDrawnOnDefpointsAndSplitsTheLine) {
    TkwDXFAcadTable* t = Generated(2, 2);
    t->GetCell(0, 0)->SetBorderVisible(kCellBorderTop, false);
    t->LoadHooks(conv.get());
    const std::vector<TkwDXFLine*> lines = Children<TkwDXFLine>(t);
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_TRUE(Has(lines, {10, 0, 0}, {20, 0, 0}));
    auto hidden = std::find_if(lines.begin(), lines.end(), [](const TkwDXFLine* l) {
        return l->Point() == TFPoint{0, 0, 0} && l->Point1() == TFPoint{10, 0, 0};
    });
    ASSERT_NE(hidden, lines.end());
    EXPECT_EQ((*hidden)->ColorCAD().Color, 8u);
    ASSERT_TRUE((*hidden)->Layer());
    EXPECT_EQ((*hidden)->Layer()->Name(), "DEFPOINTS");
}

// The line at y -4 is shared by the top of cell (0, 1) and the bottom of cell (0, 0). One side
// showing it is enough, and it is not split either.
TEST_F(TableBlocks, InnerBorderHiddenOnOneSideStaysWhenTheNeighbourShowsIt) {
    TkwDXFAcadTable* t = Generated(2, 2);
    t->GetCell(0, 1)->SetBorderVisible(kCellBorderTop, false);
    t->LoadHooks(conv.get());
    EXPECT_TRUE(Has(Children<TkwDXFLine>(t), {0, -4, 0}, {20, -4, 0}));
}

// Entities later in a block lie over earlier ones, so the background has to come first, then the
// text, then the borders. Cell (1, 2) spans x 10 to 20 and y -8 to -12, which gives the two
// corners of the solid.
TEST_F(TableBlocks, BackgroundsAndTextsComeBeforeTheBorders) {
    TkwDXFAcadTable* t = Generated(2, 3);
    TkwAcadTableCell* cell = t->GetCell(1, 2);
    cell->SetFillColor({acIndexColor, 3, {}});
    cell->SetText("x");
    t->LoadHooks(conv.get());
    const std::vector<TkwDXFSolid*> solids = Children<TkwDXFSolid>(t);
    ASSERT_EQ(solids.size(), 1u);
    EXPECT_EQ(solids[0]->ColorCAD().Color, 3u);
    EXPECT_EQ(solids[0]->Point(), (TFPoint{10, -8, 0}));
    EXPECT_EQ(solids[0]->Point3(), (TFPoint{20, -12, 0}));
    const std::vector<TkwDXFMText*> texts = Children<TkwDXFMText>(t);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text(), "x");
    // The text gets the cell width less a margin of 0.06 on both sides: 10 - 0.12 = 9.88, compared
    // as a float.
    EXPECT_FLOAT_EQ(texts[0]->RectWidth(), float(10 - 2 * 0.06));
    EXPECT_EQ(t->Block()->GetEntity(0), solids[0]);
    EXPECT_EQ(t->Block()->GetEntity(1), texts[0]);
}

}  // namespace
}  // namespace ravlin
