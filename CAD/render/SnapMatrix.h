#pragma once
// The object snap grid: while the image draws, every device pixel can keep the characteristic
// point of an entity that fell on it (an end point, a centre, a quadrant, an insertion point),
// so a tool asks the grid under the cursor instead of searching the drawing. Records come from
// blocks of 10,000 kept for the grid's life, so filling it allocates nothing per point.
#include <cstdint>
#include <memory>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

class TkwSnapMatrix {
public:
    static constexpr int32_t BlockSize = 10000;

    // One empty cell.
    TkwSnapMatrix();
    TkwSnapMatrix(const TkwSnapMatrix&) = delete;
    TkwSnapMatrix& operator=(const TkwSnapMatrix&) = delete;

    // Every cell empty; the blocks stay and are handed out again from the first.
    void Clear();
    // The cells inside the rectangle, edges included, become empty.
    void ClearRect(const platform::TRect& ARect);
    // Sizes below 1 become 1; the grid is emptied.
    void Resize(int32_t AColsCount, int32_t ARowsCount);
    bool IsCellValid(int32_t ACol, int32_t ARow) const {
        return ACol >= 0 && ACol < FColsCount && ARow >= 0 && ARow < FRowsCount;
    }
    TSnapData* GetCell(int32_t ACol, int32_t ARow) const {
        return IsCellValid(ACol, ARow) ? FCells[Index(ACol, ARow)] : nullptr;
    }
    // The record takes the cell; a different entity whose record held it becomes the new
    // record's EntityIntersected (unless it has one already).
    void SetCell(int32_t ACol, int32_t ARow, TSnapData* AValue);
    void ReleaseCell(int32_t ACol, int32_t ARow);
    // The next record, not cleared; a new block only when every block is in use.
    TSnapData* CreateNewData();

    int32_t ColsCount() const { return FColsCount; }
    int32_t RowsCount() const { return FRowsCount; }
    // Records handed out since the last Clear.
    int32_t Count() const { return FCount; }
    int32_t BlocksCount() const { return static_cast<int32_t>(FMemoryCash.size()); }
    uint32_t BackColor() const { return FBackColor; }
    void SetBackColor(uint32_t AValue) { FBackColor = AValue; }

private:
    size_t Index(int32_t ACol, int32_t ARow) const {
        return static_cast<size_t>(ARow) + static_cast<size_t>(ACol) * size_t(FRowsCount);
    }

    uint32_t FBackColor = 0;
    int32_t FRowsCount = 1, FColsCount = 1;
    std::vector<TSnapData*> FCells;
    std::vector<std::unique_ptr<TSnapData[]>> FMemoryCash;
    int32_t FCount = 0;
};

}  // namespace ravlin
