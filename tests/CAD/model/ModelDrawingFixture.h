#pragma once
// Drawing databases for the model tests, with the class registry filled afresh for each test
// and emptied after it.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"

namespace ravlin::testing {

// A database that makes every class of the model.
class ModelDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter();
    }
    void TearDown() override {
        conv.reset();
        FreeEntityClassRegistry();
    }

    TkwConverterRef<> conv;
};

// A database whose blocks and inserts are the real classes, and whose other objects are plain
// drawing objects.
class BlockDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterDrawingObjectClasses();
        RegisterBlockClasses();
        RegisterMoreClasses();
        conv = MakeConverter<>();
    }
    void TearDown() override {
        conv.reset();
        SetBlockFactory(nullptr);
        FreeEntityClassRegistry();
    }
    // The classes a test needs besides, registered before the database is made.
    virtual void RegisterMoreClasses() {}

    TkwDXFBlock* NewBlock(std::string_view name) {
        return dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name));
    }
    // Iterates an entity with a fresh iteration record and lists what the procedure saw.
    std::vector<TkwDXFEntity*> Visit(TkwDXFEntity* e, TkwList* stack = nullptr) {
        TkwCADIterate params{};
        params.BlockStack = stack;
        conv->SetParams(&params);
        std::vector<TkwDXFEntity*> seen;
        e->IterateFiltered(conv.get(),
                           [&](TkwDXFEntity* x) {
                               seen.push_back(x);
                               return 1;
                           },
                           {});
        conv->SetParams(nullptr);
        return seen;
    }

    TkwConverterRef<> conv;
};

}  // namespace ravlin::testing
