/*
 * Shows a scrollable grid of equally sized cells, filled row by row, and tracks one current cell
 * and a selection state per cell. What a cell looks like is left to the owner, through OnDrawCell.
 * Arrange derives columns and rows from the viewport width and the cell count, and runs again on
 * each resize. Mouse presses change the selection themselves and then move the current cell; keys
 * only compute a target cell and leave the selection to SelectCell. Both go through
 * SetCurrentCell, which scrolls the cell into view and ends in OnSelectCell.
 */
#include "filemanager/window/ThumbGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace qeldesk {

namespace {

// How far the mouse must move with a button down before the owner hears of it.
constexpr int DragDistance = 10;

const QColor GridLineColor(192, 192, 192);

}  // namespace

TDrawThumb::TDrawThumb(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The scroll bar counts in rows, not pixels, so one step moves the grid by one row and its
    // value is the top row.
    verticalScrollBar()->setSingleStep(1);
}

void TDrawThumb::SetCells(int32_t count, int32_t cellWidth, int32_t cellHeight) {
    // Ends a press begun on the old cells, so mouseMoveEvent does not report a drag for the new
    // ones.
    FPressPoint = QPoint(-1, -1);
    FColWidth = std::max(1, cellWidth);
    FRowHeight = std::max(1, cellHeight) + GridLineWidth + 20;
    FCellCount = std::max(0, count);
    // A block or a toggle must not reach back into another set of cells.
    FAnchorCol = FAnchorRow = -1;
    FToggleOffPending = false;
    // The vector must have FCellCount elements, as Entry and SetEntry check an index against that
    // count alone.
    FSelection.assign(size_t(FCellCount), NotSelected);
    Arrange();
    // Arrange limits column and row separately, so together they may still name an empty place.
    // Ten cells in 4 columns make 3 rows, and column 3 of row 2 would be index 11. The current
    // cell then goes back to the first, without a call to OnSelectCell.
    if (FCellCount == 0)
        FCol = FRow = -1;
    else if (FCol >= 0 && CellIndex(FRow, FCol) >= FCellCount)
        FCol = FRow = 0;
    viewport()->update();
}

void TDrawThumb::Arrange() {
    if (FCellCount == 0) {
        FColCount = FRowCount = 0;
    } else {
        // The result is 0 when not even one cell fits, so at least one column is forced below.
        // With fewer cells than would fit, there are only as many columns as cells. Ten cells and
        // a fit of 4 give 4 columns and 3 rows.
        int32_t fit = viewport()->width() / (FColWidth + GridLineWidth);
        FColCount = std::max(1, std::min(FCellCount, fit));
        FRowCount = FCellCount / FColCount + (FCellCount % FColCount ? 1 : 0);
        if (FCol >= FColCount) FCol = FColCount - 1;
        if (FRow >= FRowCount) FRow = FRowCount - 1;
    }
    UpdateScrollBar();
}

// Counts whole rows only, and reports 1 even for a viewport lower than a row, so that paging and
// scrolling still move.
int32_t TDrawThumb::VisibleRows() const {
    return std::max(1, viewport()->height() / (FRowHeight + GridLineWidth));
}

void TDrawThumb::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    int32_t visible = VisibleRows();
    // The last top row is the one that puts the final rows at the bottom: 10 rows with 4 visible
    // give a range of 0 to 6.
    bar->setRange(0, std::max(0, FRowCount - visible));
    bar->setPageStep(visible);
}

int32_t TDrawThumb::TopRow() const {
    return verticalScrollBar()->value();
}

uint8_t TDrawThumb::Entry(int32_t index) const {
    return index >= 0 && index < FCellCount ? FSelection[size_t(index)] : uint8_t(NotSelected);
}

// Ignoring indexes outside the cells lets SelectBlock run over the empty places of the last row.
void TDrawThumb::SetEntry(int32_t index, uint8_t value) {
    if (index >= 0 && index < FCellCount) FSelection[size_t(index)] = value;
}

bool TDrawThumb::HasSelection() const {
    return std::find(FSelection.begin(), FSelection.end(), Selected) != FSelection.end();
}

// Only Selected cells are reset and redrawn; a Deselected one keeps its state.
void TDrawThumb::ClearSelection() {
    for (int32_t i = 0; i < FCellCount; ++i) {
        if (FSelection[size_t(i)] != Selected) continue;
        FSelection[size_t(i)] = NotSelected;
        RedrawCell(CellColumn(i), CellRow(i));
    }
}

void TDrawThumb::SelectAll() {
    for (int32_t i = 0; i < FCellCount; ++i) {
        if (FSelection[size_t(i)] == Selected) continue;
        FSelection[size_t(i)] = Selected;
        RedrawCell(CellColumn(i), CellRow(i));
    }
}

void TDrawThumb::InvertSelection() {
    // A Deselected cell becomes Selected here, just like a NotSelected one.
    for (uint8_t& entry : FSelection) entry = entry == Selected ? NotSelected : Selected;
    viewport()->update();
}

// Does not ask for a repaint, so a caller that wants the change shown must do so.
void TDrawThumb::SetAllCells(uint8_t value) {
    std::fill(FSelection.begin(), FSelection.end(), value);
}

QRect TDrawThumb::CellRect(int32_t column, int32_t row) const {
    return QRect(column * (FColWidth + GridLineWidth),
                 (row - TopRow()) * (FRowHeight + GridLineWidth), FColWidth, FRowHeight);
}

void TDrawThumb::RedrawCell(int32_t column, int32_t row) {
    viewport()->update(CellRect(column, row));
}

// The pixels of a grid line belong to the cell on its left or above it. Negative positions are
// refused first because division would round them to column or row 0. True is also returned for
// the empty places of the last row, so the index made from the result may lie beyond the last
// cell.
bool TDrawThumb::CellAt(const QPoint& at, int32_t& column, int32_t& row) const {
    if (at.x() < 0 || at.y() < 0 || FColCount == 0) return false;
    column = at.x() / (FColWidth + GridLineWidth);
    row = at.y() / (FRowHeight + GridLineWidth) + TopRow();
    return column < FColCount && row < FRowCount;
}

void TDrawThumb::SetCurrentCell(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= FColCount || row >= FRowCount) return;
    // Removes the focus frame from the old cell. The rectangle depends on the top row, so this
    // comes before scrolling.
    if (FCol >= 0) RedrawCell(FCol, FRow);
    ScrollToCell(row);
    SelectCell(column, row);
}

void TDrawThumb::SelectCell(int32_t column, int32_t row) {
    FCol = column;
    FRow = row;
    // Only keys select here. A mouse press has already set the selection by its own rules, and
    // clearing it would break up a group about to be dragged. With Shift the earlier cells stay
    // selected and the new one is added.
    if (FKeySelecting) {
        if (!FShiftKey) ClearSelection();
        SetEntry(CellIndex(row, column), Selected);
    }
    RedrawCell(column, row);
    if (OnSelectCell) OnSelectCell(column, row);
}

// Scrolls no further than needed. With rows 2 to 5 visible, going to row 6 makes the top row 6 - 4
// + 1 = 3.
void TDrawThumb::ScrollToCell(int32_t row) {
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + VisibleRows())
        bar->setValue(row - VisibleRows() + 1);
}

// Selects a rectangle, not a run of indexes: from column 1, row 0 to column 0, row 2 it takes 6
// cells. Clearing first lets a block shrink again. Without an anchor the block is the one cell.
void TDrawThumb::SelectBlock(int32_t column, int32_t row) {
    ClearSelection();
    int32_t fromCol = FAnchorCol < 0 ? column : FAnchorCol;
    int32_t fromRow = FAnchorRow < 0 ? row : FAnchorRow;
    for (int32_t r = std::min(fromRow, row); r <= std::max(fromRow, row); ++r) {
        for (int32_t c = std::min(fromCol, column); c <= std::max(fromCol, column); ++c) {
            SetEntry(CellIndex(r, c), Selected);
            RedrawCell(c, r);
        }
    }
}

void TDrawThumb::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int32_t first = TopRow();
    // One row more than fits whole, for the row cut off at the lower edge.
    const int32_t last = std::min(FRowCount, first + VisibleRows() + 1);
    painter.setPen(GridLineColor);
    for (int32_t row = first; row < last; ++row) {
        for (int32_t column = 0; column < FColCount; ++column) {
            QRect rect = CellRect(column, row);
            // The clip keeps the owner's drawing off the grid lines, and the restore brings back
            // the line pen whatever the owner has set.
            painter.save();
            painter.setClipRect(rect);
            if (OnDrawCell) OnDrawCell(column, row, painter, rect);
            painter.restore();
            painter.drawLine(rect.right() + 1, rect.top(), rect.right() + 1, rect.bottom() + 1);
            painter.drawLine(rect.left(), rect.bottom() + 1, rect.right() + 1, rect.bottom() + 1);
        }
    }
    if (hasFocus() && FCol >= 0 && FRow >= first && FRow < last) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = CellRect(FCol, FRow).adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void TDrawThumb::resizeEvent(QResizeEvent* event) {
    Arrange();
    QAbstractScrollArea::resizeEvent(event);
}

// Cell positions are worked out from the scroll bar when painting, so the distances are not needed
// and a full repaint is enough.
void TDrawThumb::scrollContentsBy(int, int) {
    viewport()->update();
}

void TDrawThumb::mousePressEvent(QMouseEvent* event) {
    FPressPoint = event->position().toPoint();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool toggle = (mods & Qt::ControlModifier) || event->button() == Qt::MiddleButton;
    int32_t column = 0, row = 0;
    const bool onCell = CellAt(FPressPoint, column, row);
    if (event->button() != Qt::RightButton && onCell) {
        const int32_t index = CellIndex(row, column);
        // With Shift an existing anchor stays, so several Shift clicks in a row span their blocks
        // from the same cell.
        if (!(shift && FAnchorCol >= 0)) {
            FAnchorCol = column;
            FAnchorRow = row;
        }
        if (toggle) {
            if (IsSelected(index)) {
                // Taking a cell out of the selection waits for mouseReleaseEvent; adding one
                // happens at once.
                FToggleOffPending = true;
            } else {
                SetEntry(index, Selected);
                RedrawCell(column, row);
            }
        } else if (shift) {
            SelectBlock(column, row);
        } else if (!IsSelected(index)) {
            // A selected cell keeps the others, so that they can be dragged together.
            ClearSelection();
            SetEntry(index, Selected);
            RedrawCell(column, row);
        }
    }
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && onCell) SetCurrentCell(column, row);
}

void TDrawThumb::mouseReleaseEvent(QMouseEvent* event) {
    FPressPoint = QPoint(-1, -1);
    if (event->button() == Qt::RightButton) return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool toggle = (mods & Qt::ControlModifier) || event->button() == Qt::MiddleButton;
    // Read and cleared before the position is tested, so a release outside the cells does not
    // leave the toggle waiting for a later click.
    const bool pending = FToggleOffPending;
    FToggleOffPending = false;
    int32_t column = 0, row = 0;
    if (!CellAt(event->position().toPoint(), column, row)) return;
    const int32_t index = CellIndex(row, column);
    if (toggle) {
        if (pending) {
            SetEntry(index, Deselected);
            RedrawCell(column, row);
        }
    } else if (!(mods & Qt::ShiftModifier) && IsSelected(index)) {
        // The press left the other selected cells alone; a release without Ctrl or Shift now
        // narrows the selection to this cell.
        ClearSelection();
        SetEntry(index, Selected);
        RedrawCell(column, row);
    }
}

void TDrawThumb::mouseMoveEvent(QMouseEvent* event) {
    if (FPressPoint.x() < 0) return;
    const Qt::MouseButtons buttons = event->buttons();
    // Compares the whole button set, so holding two buttons together is not reported.
    if (buttons != Qt::LeftButton && buttons != Qt::RightButton) return;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return;
    const QPoint at = event->position().toPoint();
    // Moving 10 pixels along one axis is enough: 9 and 9 is still too little, 10 and 0 counts. The
    // press point stays set, so further moves beyond that distance are reported too.
    if (std::abs(at.x() - FPressPoint.x()) < DragDistance &&
        std::abs(at.y() - FPressPoint.y()) < DragDistance)
        return;
    if (OnMouseMove) OnMouseMove(event);
}

void TDrawThumb::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so the press handling has to be run from
    // here.
    mousePressEvent(event);
    int32_t column = 0, row = 0;
    if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), column, row) &&
        OnDblClick)
        OnDblClick();
}

void TDrawThumb::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Shift or Ctrl alone moves nothing and must not switch key selection on.
    if (key != Qt::Key_Shift && key != Qt::Key_Control) {
        FKeySelecting = true;
        FShiftKey = event->modifiers() & Qt::ShiftModifier;
    }
    if (FCellCount == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    int32_t index = FCol < 0 ? 0 : CellIndex(FRow, FCol);
    switch (key) {
        case Qt::Key_Left:
            index -= FCol > 0 ? 1 : 0;
            break;
        case Qt::Key_Right:
            index += FCol + 1 < FColCount ? 1 : 0;
            break;
        case Qt::Key_Up:
            index -= FRow > 0 ? FColCount : 0;
            break;
        case Qt::Key_Down:
            index += FColCount;
            break;
        case Qt::Key_PageUp:
            index -= std::min(FRow, VisibleRows()) * FColCount;
            break;
        case Qt::Key_PageDown:
            index += VisibleRows() * FColCount;
            break;
        case Qt::Key_Home:
            index = event->modifiers() & Qt::ControlModifier ? 0 : index - FCol;
            break;
        case Qt::Key_End:
            index = event->modifiers() & Qt::ControlModifier ? FCellCount - 1
                                                             : index - FCol + FColCount - 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // The empty cells after the last file are never current.
    index = std::clamp(index, 0, FCellCount - 1);
    SetCurrentCell(CellColumn(index), CellRow(index));
}

void TDrawThumb::keyReleaseEvent(QKeyEvent* event) {
    FKeySelecting = false;
    QAbstractScrollArea::keyReleaseEvent(event);
}

}  // namespace qeldesk

#include "moc_ThumbGrid.cpp"
