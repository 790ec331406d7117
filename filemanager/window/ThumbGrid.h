#pragma once
// The thumbnail grid: as many cells of one size as fit the width, row after row, drawn by its
// owner, with a selection of its own kept per cell: a click selects, Shift selects the block
// from the anchor, Ctrl selects at once and deselects on release (so a selected cell can still
// be dragged). Arrow keys move the current cell and select it.
#include <QAbstractScrollArea>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace qeldesk {

class TDrawThumb : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Selection entries: 2 is a cell a Ctrl click deselected, drawn and counted as not selected.
    enum : uint8_t { NotSelected = 0, Selected = 1, Deselected = 2 };
    static constexpr int32_t GridLineWidth = 1;

    explicit TDrawThumb(QWidget* parent = nullptr);

    // A new set of cells, every one unselected. The row leaves 20 pixels under the picture for
    // the name.
    void SetCells(int32_t count, int32_t cellWidth, int32_t cellHeight);
    // Columns that fit the width (at least one, at most the cell count) and the rows they need.
    void Arrange();

    int32_t CellCount() const { return FCellCount; }
    int32_t ColCount() const { return FColCount; }
    int32_t RowCount() const { return FRowCount; }
    int32_t DefaultColWidth() const { return FColWidth; }
    int32_t DefaultRowHeight() const { return FRowHeight; }
    int32_t CellIndex(int32_t row, int32_t column) const { return column + row * FColCount; }
    int32_t CellRow(int32_t index) const { return FColCount ? index / FColCount : 0; }
    int32_t CellColumn(int32_t index) const { return FColCount ? index % FColCount : 0; }

    // The selection entry of a cell by its index; NotSelected outside the grid.
    uint8_t Entry(int32_t index) const;
    void SetEntry(int32_t index, uint8_t value);
    bool IsSelected(int32_t index) const { return Entry(index) == Selected; }
    bool HasSelection() const;
    void ClearSelection();
    void SelectAll();
    void InvertSelection();
    // Sets every entry without redrawing.
    void SetAllCells(uint8_t value);
    void RedrawCell(int32_t column, int32_t row);

    // The current cell, moved by clicks and keys; (-1, -1) with none.
    int32_t Col() const { return FCol; }
    int32_t Row() const { return FRow; }
    void SetCurrentCell(int32_t column, int32_t row);
    int32_t TopRow() const;
    // The cell's rectangle in the viewport, and the cell under a viewport point.
    QRect CellRect(int32_t column, int32_t row) const;
    bool CellAt(const QPoint& at, int32_t& column, int32_t& row) const;

    // The owner's drawing of one cell, its answer to a new current cell, to a double click and
    // to a mouse move that may start a drag.
    std::function<void(int32_t column, int32_t row, QPainter& painter, const QRect& rect)>
        OnDrawCell;
    std::function<void(int32_t column, int32_t row)> OnSelectCell;
    std::function<void()> OnDblClick;
    std::function<void(QMouseEvent* event)> OnMouseMove;

protected:
    // Remembers the cell; during a keyboard selection the cell is selected (alone unless Shift
    // is held). Then the owner hears of it.
    virtual void SelectCell(int32_t column, int32_t row);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void SelectBlock(int32_t column, int32_t row);
    void UpdateScrollBar();
    void ScrollToCell(int32_t row);
    int32_t VisibleRows() const;

    int32_t FAnchorCol = -1, FAnchorRow = -1;
    int32_t FCol = -1, FRow = -1;
    int32_t FColCount = 0, FRowCount = 0;
    int32_t FColWidth = 64, FRowHeight = 24;
    bool FToggleOffPending = false;
    int32_t FCellCount = 0;
    bool FShiftKey = false;
    bool FKeySelecting = false;
    std::vector<uint8_t> FSelection;  // by cell index, rows x columns entries
    QPoint FPressPoint{-1, -1};
};

}  // namespace qeldesk
