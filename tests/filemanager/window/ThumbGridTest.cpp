// The thumbnail grid on its own: how many rows its cells take, and its selection by clicks,
// Shift and Ctrl clicks and keys.
#include <QTest>

#include "TestSupport.h"
#include "filemanager/window/ThumbGrid.h"

using namespace qeldesk;

namespace {

// Drives a real, shown grid with simulated mouse and key events and reads the selection back as
// rows of 0 and 1. SetUp shows the grid before it sets 100 cells, so the columns are worked out
// from an actual width, and the clicks go to the viewport at the centre of a cell. The owner's
// callback fills Selected, which tests use to see which cell was reported last. Press and release
// are sent separately where the selection depends on which of the two has happened.
class ThumbGridTest : public ::testing::Test {
protected:
    ThumbGridTest() { qeltest::App(); }
    // A shown grid with room for five columns of 80 x 60 cells.
    void SetUp() override {
        Grid = std::make_unique<TDrawThumb>();
        // The 30 spare pixels are too few for a sixth column.
        Grid->resize(5 * (80 + TDrawThumb::GridLineWidth) + 30, 400);
        Grid->OnSelectCell = [this](int32_t column, int32_t row) {
            // The callback passes the column first, while CellIndex takes the row first.
            Selected.push_back(Grid->CellIndex(row, column));
        };
        Grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
        Grid->SetCells(100, 80, 60);
    }
    // Follows the scroll position, so a row must be in view before it can be clicked.
    QPoint At(int32_t column, int32_t row) const { return Grid->CellRect(column, row).center(); }
    void Click(int32_t column, int32_t row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, mods, At(column, row));
    }
    // The selected cells as 0 and 1 for the first rows, row by row.
    std::vector<std::string> Rows(int32_t rows) const {
        std::vector<std::string> out;
        for (int32_t r = 0; r < rows; ++r) {
            std::string line;
            for (int32_t c = 0; c < Grid->ColCount(); ++c)
                line += Grid->IsSelected(Grid->CellIndex(r, c)) ? '1' : '0';
            out.push_back(line);
        }
        return out;
    }

    std::unique_ptr<TDrawThumb> Grid;
    // Grows through a whole test without being cleared, so checks look at its last element.
    std::vector<int32_t> Selected;
};

TEST_F(ThumbGridTest, CellsFillRowsOfTheColumnsThatFit) {
    EXPECT_EQ(Grid->ColCount(), 5);
    EXPECT_EQ(Grid->RowCount(), 20);
    // One cell more than 20 full rows opens a new row: 101 cells in 5 columns need 21.
    Grid->SetCells(101, 80, 60);
    EXPECT_EQ(Grid->RowCount(), 21);
    EXPECT_EQ(Grid->DefaultRowHeight(), 60 + TDrawThumb::GridLineWidth + 20);
    Grid->SetCells(3, 80, 60);
    EXPECT_EQ(Grid->ColCount(), 3) << "no more columns than cells";
    EXPECT_EQ(Grid->RowCount(), 1);
    Grid->SetCells(0, 80, 60);
    EXPECT_EQ(Grid->ColCount(), 0);
    EXPECT_EQ(Grid->RowCount(), 0);
    Grid->SetCells(10, 80, 60);
    Grid->resize(50, 400);
    // Lets pending events from the resize be handled before the columns are read.
    QApplication::processEvents();
    EXPECT_EQ(Grid->ColCount(), 1) << "one column stays when none fits";
    EXPECT_EQ(Grid->RowCount(), 10);
    // With a single column the row equals the index; with five columns, cell 7 would be in row 1.
    EXPECT_EQ(Grid->CellRow(7), 7);
}

TEST_F(ThumbGridTest, ShiftClickSelectsTheBlockFromTheAnchor) {
    Click(3, 0);
    // The anchor (3, 0) and the clicked cell (1, 2) are opposite corners, so columns 1 to 3 of
    // rows 0 to 2 are selected, even though the click lies to the left of the anchor.
    Click(1, 2, Qt::ShiftModifier);
    EXPECT_EQ(Rows(4), (std::vector<std::string>{"01110", "01110", "01110", "00000"}));
    // The anchor stays: another Shift click makes another block from it.
    Click(4, 1, Qt::ShiftModifier);
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"00011", "00011", "00000"}));
    // A plain click starts anew.
    Click(0, 3);
    EXPECT_EQ(Rows(4), (std::vector<std::string>{"00000", "00000", "00000", "10000"}));
}

TEST_F(ThumbGridTest, CtrlClickSelectsAtOnceAndDeselectsOnRelease) {
    Click(0, 0);
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, Qt::ControlModifier, At(2, 0));
    EXPECT_TRUE(Grid->IsSelected(2)) << "an unselected cell is selected at the press";
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, Qt::ControlModifier, At(2, 0));
    EXPECT_TRUE(Grid->IsSelected(0));
    EXPECT_TRUE(Grid->IsSelected(2));
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, Qt::ControlModifier, At(0, 0));
    EXPECT_TRUE(Grid->IsSelected(0)) << "a selected cell stays selected while pressed";
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, Qt::ControlModifier, At(0, 0));
    EXPECT_FALSE(Grid->IsSelected(0));
    // Taking a cell out with Ctrl leaves it marked Deselected, a value of its own that IsSelected
    // reports as not selected.
    EXPECT_EQ(Grid->Entry(0), TDrawThumb::Deselected);
    EXPECT_TRUE(Grid->IsSelected(2));
    EXPECT_TRUE(Grid->HasSelection());
}

TEST_F(ThumbGridTest, PressOnASelectedCellKeepsTheSelectionUntilRelease) {
    Click(0, 0);
    Click(4, 0, Qt::ShiftModifier);
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, At(2, 0));
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"11111"})) << "ready to drag all five";
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, At(2, 0));
    // No drag followed the press, so the release does what a plain click would have done at once
    // and leaves the pressed cell alone selected.
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"00100"}));
    EXPECT_EQ(Selected.back(), 2) << "the owner hears of the current cell";
}

TEST_F(ThumbGridTest, ArrowKeysMoveAndSelect) {
    Grid->setFocus();
    Click(1, 1);
    QTest::keyClick(Grid.get(), Qt::Key_Right);
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"00000", "00100", "00000"}));
    // Extends from the cell the plain arrow key reached, so that key must have moved the anchor
    // along with the current cell.
    QTest::keyClick(Grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"00000", "00100", "00100"}));
    QTest::keyClick(Grid.get(), Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End goes to the last cell: row 19, column 4, and 19 * 5 + 4 = 99.
    EXPECT_EQ(Grid->CellIndex(Grid->Row(), Grid->Col()), 99);
    EXPECT_EQ(Selected.back(), 99);
    EXPECT_GT(Grid->TopRow(), 0) << "the current cell is scrolled into view";
    // Key presses with the mouse afterwards select as clicks do again.
    Click(0, Grid->TopRow());
    EXPECT_EQ(Grid->IsSelected(99), false);
}

TEST_F(ThumbGridTest, SelectionCommands) {
    // Seven cells fill one row of five and two places of the next, which leaves three places
    // without a cell.
    Grid->SetCells(7, 80, 60);
    EXPECT_FALSE(Grid->HasSelection());
    Click(1, 0);
    Grid->InvertSelection();
    EXPECT_EQ(Rows(2), (std::vector<std::string>{"10111", "11000"}))
        << "cells after the last are never selected";
    Grid->ClearSelection();
    EXPECT_FALSE(Grid->HasSelection());
    Grid->SelectAll();
    EXPECT_EQ(Rows(2), (std::vector<std::string>{"11111", "11000"}));
    Grid->SetCells(0, 80, 60);
    // With no cells there is nothing to select, and HasSelection must not report otherwise.
    Grid->SelectAll();
    EXPECT_FALSE(Grid->HasSelection());
}

}  // namespace
