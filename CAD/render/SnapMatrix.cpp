/*
 * Keeps one record pointer per grid cell, over a pool of records handed out by a running count. A
 * caller takes a record from CreateNewData, fills it and places it with SetCell, which links
 * entities that meet in one cell. Clear and Resize empty the cells and rewind the count together,
 * so no cell keeps pointing to a record that is about to be handed out again.
 */
#include "CAD/render/SnapMatrix.h"

#include <algorithm>

namespace ravlin {

TkwSnapMatrix::TkwSnapMatrix() : FCells(1, nullptr) {}

void TkwSnapMatrix::Clear() {
    std::fill(FCells.begin(), FCells.end(), nullptr);
    FCount = 0;
}

void TkwSnapMatrix::ClearRect(const platform::TRect& ARect) {
    if (FCells.empty()) return;
    const int32_t left = std::max(std::min(ARect.Left, ARect.Right), 0);
    const int32_t right = std::min(std::max(ARect.Left, ARect.Right), FColsCount - 1);
    const int32_t top = std::max(std::min(ARect.Top, ARect.Bottom), 0);
    const int32_t bottom = std::min(std::max(ARect.Top, ARect.Bottom), FRowsCount - 1);
    for (int32_t col = left; col <= right; ++col)
        for (int32_t row = top; row <= bottom; ++row) FCells[Index(col, row)] = nullptr;
}

void TkwSnapMatrix::Resize(int32_t AColsCount, int32_t ARowsCount) {
    FColsCount = std::max(AColsCount, 1);
    FRowsCount = std::max(ARowsCount, 1);
    FCount = 0;
    // A new array: assigning would keep the old one's memory when the grid shrinks.
    std::vector<TSnapData*>(size_t(FColsCount) * size_t(FRowsCount), nullptr).swap(FCells);
}

void TkwSnapMatrix::SetCell(int32_t ACol, int32_t ARow, TSnapData* AValue) {
    if (!IsCellValid(ACol, ARow)) return;
    TSnapData*& cell = FCells[Index(ACol, ARow)];
    TkwDXFEntity* earlier = nullptr;
    // An entity that hits its own cell again keeps its partner: B over A records A, and a second B
    // over the first still records A.
    if (cell)
        earlier =
            (AValue && cell->Entity == AValue->Entity) ? cell->EntityIntersected : cell->Entity;
    cell = AValue;
    if (AValue && !AValue->EntityIntersected && earlier != AValue->Entity)
        AValue->EntityIntersected = earlier;
}

void TkwSnapMatrix::ReleaseCell(int32_t ACol, int32_t ARow) {
    if (IsCellValid(ACol, ARow)) FCells[Index(ACol, ARow)] = nullptr;
}

TSnapData* TkwSnapMatrix::CreateNewData() {
    // The count 10,000 gives block 1, slot 0. It grows by one per call, so at most one block has
    // to be added.
    const size_t block = size_t(FCount / BlockSize);
    if (block >= FMemoryCash.size())
        FMemoryCash.push_back(std::make_unique<TSnapData[]>(BlockSize));
    TSnapData* data = &FMemoryCash[block][size_t(FCount % BlockSize)];
    ++FCount;
    return data;
}

}  // namespace ravlin
