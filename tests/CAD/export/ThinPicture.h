/*
 * Stands in for a picture with nothing but a width, a height and a tile grid. GetTiling asks
 * GetImageTiling for the grid at 24 bits a pixel, and TileCount multiplies that same answer, so
 * the two agree. OleStorage checks that the tile asked for has a positive size and returns a short
 * fixed string.
 */
#pragma once
// A picture of any size that hands out tiny OLE objects, for tilings no bitmap here can hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CAD/model/ModelPicture.h"
#include "platform/graphics/RasterSizes.h"

namespace ravlin {

class TThinPicture : public TkwModelPicture {
public:
    TThinPicture(int32_t w, int32_t h) : FW(w), FH(h) {}
    bool Empty() const override { return false; }
    int32_t Width() const override { return FW; }
    int32_t Height() const override { return FH; }
    std::unique_ptr<TkwModelPicture> Clone() const override {
        auto copy = std::make_unique<TThinPicture>(FW, FH);
        copy->Failing = Failing;
        return copy;
    }
    void RotateQuarterTurns(int32_t) override {}
    std::unique_ptr<TkwModelPicture> Reduced(int32_t, int32_t) const override { return nullptr; }
    int32_t TileCount() const override {
        int32_t cols = 0, rows = 0, w = 0, h = 0;
        GetTiling(cols, rows, w, h);
        return cols * rows;
    }
    bool GetTiling(int32_t& ACols, int32_t& ARows, int32_t& ATileW,
                   int32_t& ATileH) const override {
        platform::TPoint last, tile;
        platform::GetImageTiling(FW, FH, platform::pf24bit, last, tile);
        // last holds zero-based indexes, so a picture of one tile gives 0 and 0 here and counts as
        // 1 by 1.
        ACols = last.X + 1, ARows = last.Y + 1, ATileW = tile.X, ATileH = tile.Y;
        return true;
    }
    std::string OleStorage(int32_t, int32_t, int32_t AW, int32_t AH, uint32_t) const override {
        EXPECT_GT(AW, 0);
        EXPECT_GT(AH, 0);
        return Failing ? "" : "ole";
    }
    // Switches the result of OleStorage; Clone copies it, so a copy behaves like its source.
    bool Failing = false;

private:
    int32_t FW, FH;
};

}  // namespace ravlin
