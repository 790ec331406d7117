/*
 * Pairs the cells of the thumbnail grid with file records by index: entry i of the vector is the
 * record of cell i, and the grid turns that index into a column and a row. The selection lives in
 * two places, the grid's entries and the records' Selected flags; SaveSelection copies it one way
 * and ApplySelection the other. SetCells changes the panel alone, so Fit has to follow before the
 * grid has the new count, and Fit leaves the cells unselected.
 */
#include "filemanager/window/ThumbPanel.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

#include "filemanager/common/FileRecords.h"
#include "filemanager/window/ThumbGrid.h"

namespace qeldesk {

TThumbPanel::TThumbPanel(QWidget* views, QObject* parent)
    : QObject(parent), FGrid(new TDrawThumb(views)) {
    setObjectName("ThumbPanel");
    FGrid->setObjectName("dgn");
    FGrid->hide();
    views->layout()->addWidget(FGrid);
}

void TThumbPanel::ClearCells() {
    FCells.clear();
    FCount = 0;
}

void TThumbPanel::SetCells(std::vector<TFileObject*> records) {
    FCells = std::move(records);
    FCount = static_cast<int32_t>(FCells.size());
}

TFileObject* TThumbPanel::Record(int32_t cell) const {
    // Both bounds are needed, as SetCount can run ahead of the cells: with a count of 50 and no
    // cells built, cell 3 gives null instead of reading past the vector.
    if (cell < 0 || cell >= FCount || size_t(cell) >= FCells.size()) return nullptr;
    return FCells[size_t(cell)];
}

TFileObject* TThumbPanel::RecordAt(const QPoint& at) const {
    int32_t column = 0, row = 0;
    if (!FGrid->CellAt(at, column, row)) return nullptr;
    return Record(FGrid->CellIndex(row, column));
}

void TThumbPanel::Fit(bool large) {
    const QSize size = large ? FLargeSize : FSmallSize;
    FGrid->SetCells(FCount, size.width() + TDrawThumb::GridLineWidth + 8,
                    size.height() + TDrawThumb::GridLineWidth + 5);
}

void TThumbPanel::RedrawCell(int32_t cell) {
    FGrid->RedrawCell(FGrid->CellColumn(cell), FGrid->CellRow(cell));
}

// A cell whose entry is Deselected is saved as not selected, since IsSelected accepts Selected
// alone.
void TThumbPanel::SaveSelection() {
    for (size_t i = 0; i < FCells.size(); ++i)
        if (FCells[i]) FCells[i]->Selected = FGrid->IsSelected(int32_t(i));
}

void TThumbPanel::ApplySelection(const TFileObject* focus) {
    if (FCells.empty()) return;
    FGrid->ClearSelection();
    for (size_t i = 0; i < FCells.size(); ++i) {
        const TFileObject* record = FCells[i];
        const int32_t index = int32_t(i);
        // The move comes before the entry is written, so the record's flag decides the entry
        // whatever the move did to it.
        if (record && record == focus)
            FGrid->SetCurrentCell(FGrid->CellColumn(index), FGrid->CellRow(index));
        const bool selected = record && record->Selected;
        FGrid->SetEntry(index, selected ? TDrawThumb::Selected : TDrawThumb::NotSelected);
    }
    FGrid->viewport()->update();
}

bool TThumbPanel::HasSelection() const {
    return FGrid->HasSelection();
}

std::vector<TFileObject*> TThumbPanel::SelectedRecords() const {
    std::vector<TFileObject*> records;
    for (int32_t i = 0; i < FCount; ++i)
        if (TFileObject* record = Record(i); record && FGrid->IsSelected(i))
            records.push_back(record);
    return records;
}

bool TThumbPanel::SelectRecord(const TFileObject* record, bool alone) {
    const auto found = std::find(FCells.begin(), FCells.end(), record);
    // The null test is not covered by the search: a null among the cells would be found as a
    // match.
    if (!record || found == FCells.end()) return false;
    const int32_t cell = static_cast<int32_t>(found - FCells.begin());
    if (alone) FGrid->ClearSelection();
    FGrid->SetCurrentCell(FGrid->CellColumn(cell), FGrid->CellRow(cell));
    FGrid->SetEntry(cell, TDrawThumb::Selected);
    if (alone)
        RedrawCell(cell);
    else
        FGrid->viewport()->update();
    return true;
}

void TThumbPanel::SelectCurrentOnly() {
    FGrid->ClearSelection();
    if (FGrid->Col() < 0) return;
    FGrid->SetEntry(FGrid->CellIndex(FGrid->Row(), FGrid->Col()), TDrawThumb::Selected);
    FGrid->RedrawCell(FGrid->Col(), FGrid->Row());
}

}  // namespace qeldesk

#include "moc_ThumbPanel.cpp"
