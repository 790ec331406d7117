#pragma once
// Line types and layers registered for the database to make by name, and nothing else, for the
// length of one test.
#include <gtest/gtest.h>

#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layer.h"

namespace ravlin::testing {

class TableRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterLineTypeAndLayerClasses();
    }
    void TearDown() override { FreeEntityClassRegistry(); }
};

}  // namespace ravlin::testing
