#pragma once
// A drawing database that makes every class of the model, with the class registry filled
// afresh for each test and emptied after it.
#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"

namespace ravlin::testing {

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

}  // namespace ravlin::testing
