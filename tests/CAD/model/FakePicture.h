/*
 * Gives model tests a picture whose size, turn total and tile count are public fields to set and
 * read. Clones take the turn total and tile count along, while reduced pictures start again from
 * the defaults.
 */
#pragma once
// A picture of a given size with no pixels, that records what the model asks of it.
#include <memory>

#include "CAD/model/ModelPicture.h"

namespace ravlin::testing {

class FakePicture : public TkwModelPicture {
public:
    FakePicture(int32_t w, int32_t h, bool mono = false) : W(w), H(h), Mono(mono) {}

    bool Empty() const override { return W == 0 || H == 0; }
    int32_t Width() const override { return W; }
    int32_t Height() const override { return H; }
    bool IsMonochrome() const override { return Mono; }
    std::unique_ptr<TkwModelPicture> Clone() const override {
        auto copy = std::make_unique<FakePicture>(W, H, Mono);
        copy->Turns = Turns;
        copy->Tiles = Tiles;
        return copy;
    }
    // The total is not folded into 0..3, and a negative odd count swaps the sides too, as -1 % 2
    // is -1.
    void RotateQuarterTurns(int32_t turns) override {
        Turns += turns;
        if (turns % 2) std::swap(W, H);
    }
    std::unique_ptr<TkwModelPicture> Reduced(int32_t factor, int32_t maxSide) const override {
        if (factor > 0) return std::make_unique<FakePicture>(W / factor, H / factor, Mono);
        // Without a positive factor the longer side becomes maxSide: 800 x 400 with 200 gives 200
        // x 100.
        const int32_t longer = std::max(W, H);
        return std::make_unique<FakePicture>(int32_t(int64_t(W) * maxSide / longer),
                                             int32_t(int64_t(H) * maxSide / longer), Mono);
    }

    int32_t TileCount() const override { return Empty() ? 0 : Tiles; }

    int32_t W, H;
    bool Mono;
    int32_t Turns = 0;
    int32_t Tiles = 1;
};

}  // namespace ravlin::testing
