#pragma once
// A drawing database with the model's and the SVG classes registered for each test, and helpers
// that place SVG elements in it and look into their blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "CAD/import/svg/SvgShapes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/ModelPicture.h"

namespace ravlin::testing {

class SvgDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        RegisterSvgEntityClasses();
        conv = MakeConverter();
        conv->InitializeSectionsBegin();
        conv->InitializeSectionsEnd(true);
    }
    void TearDown() override {
        conv.reset();
        FreeEntityClassRegistry();
    }

    // The element joins the parent's block (model space without one), not loaded yet.
    template <class T>
    T* Add(TkwOwned<T> element, TkwDXFEntity* parent = nullptr) {
        T* raw = element.get();
        EXPECT_GE(AddOwnedEntity(parent ? parent : conv->ModelSpaceBlock(), std::move(element)), 0);
        return raw;
    }
    // Added and loaded, so built.
    template <class T>
    T* Build(TkwOwned<T> element, TkwDXFEntity* parent = nullptr) {
        T* raw = Add(std::move(element), parent);
        conv->Loads(raw);
        return raw;
    }
    static std::vector<TkwDXFEntity*> BlockEntities(const TkwSVGContainer& element) {
        std::vector<TkwDXFEntity*> list;
        const TkwDXFBlock* block = element.OwnBlock();
        for (int32_t i = 0; block && i < block->Count(); ++i) list.push_back(block->GetEntity(i));
        return list;
    }

    TkwConverterRef<> conv;
};

// A picture of a size, without pixels.
class SizedPicture : public TkwModelPicture {
public:
    SizedPicture(int32_t w, int32_t h) : W(w), H(h) {}
    bool Empty() const override { return W == 0 || H == 0; }
    int32_t Width() const override { return W; }
    int32_t Height() const override { return H; }
    std::unique_ptr<TkwModelPicture> Clone() const override {
        return std::make_unique<SizedPicture>(W, H);
    }
    void RotateQuarterTurns(int32_t turns) override {
        if (turns % 2) std::swap(W, H);
    }
    std::unique_ptr<TkwModelPicture> Reduced(int32_t, int32_t) const override { return Clone(); }

    int32_t W, H;
};

}  // namespace ravlin::testing
