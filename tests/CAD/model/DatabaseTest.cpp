#include <gtest/gtest.h>

#include "DatabaseFixtures.h"

namespace ravlin {
namespace {

using testing::RegisterStubEntries;

std::vector<std::string> ChildNames(const TkwDXFEntity* group) {
    std::vector<std::string> names;
    for (int32_t i = 0; group && i < group->Count(); ++i)
        names.push_back(group->GetEntity(i)->Name());
    return names;
}

class Database : public ::testing::Test {
protected:
    void SetUp() override { RegisterStubEntries(); }
};

TEST_F(Database, NewDatabaseHasTheSectionTree) {
    auto conv = MakeConverter();
    EXPECT_EQ(conv->Main()->Name(), "SECTIONS");
    EXPECT_EQ(ChildNames(conv->Main()), (std::vector<std::string>{"TABLES", "OBJECTS", "BLOCKS"}));
    EXPECT_EQ(ChildNames(conv->GetSection(csObjects)),
              (std::vector<std::string>{"MLINESTYLES", "LAYOUTS", "IMAGEDEFS"}));
    EXPECT_EQ(ChildNames(conv->GetSection(csLayouts)),
              (std::vector<std::string>{"Model", "Layout1"}));
    EXPECT_EQ(conv->Count(), 1);
    EXPECT_EQ(conv->Pos(), 0);
    EXPECT_EQ(conv->RefCount(), 1);
    EXPECT_EQ(conv->GetSection(static_cast<TConvSection>(15)), nullptr);
    // The model space is the model layout's block, never a container of its own.
    EXPECT_EQ(conv->GetSection(csEntities), conv->ModelSpaceBlock());
    ASSERT_NE(conv->ModelSpaceBlock(), nullptr);
    EXPECT_EQ(conv->ModelSpaceBlock()->Name(), "*MODEL_SPACE");
}

}  // namespace
}  // namespace ravlin
