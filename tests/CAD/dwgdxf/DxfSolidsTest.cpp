// REGION, 3DSOLID, BODY and surface entities of a DXF file with their SAT lines, read as text and
// as binary DXF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/model/AcisEntities.h"
#include "DxfEntityFiles.h"

namespace ravlin::dxftest {
namespace {

class DxfSolids : public DxfModelSpaceTest {};

}  // namespace

TEST_P(DxfSolids, SatLinesBeginInGroupOneAndContinueInGroupThree) {
    std::string pairs = Pairs({{0, "3DSOLID"}, {8, "0"}, {70, "1"}});
    std::vector<std::string> expected;
    // 200 lines; every tenth is continued in two parts of group 3.
    for (int i = 0; i < 200; ++i) {
        const std::string head = "line " + std::to_string(i);
        if (i % 10 == 0) {
            pairs += Pairs({{1, head}, {3, " more"}, {3, " end"}});
            expected.push_back(head + " more end");
        } else {
            pairs += Pairs({{1, head}});
            expected.push_back(head);
        }
    }
    // After a line ended by "|", group 3 begins a new one.
    pairs += Pairs({{1, "closed|"}, {3, "next"}});
    expected.push_back("closed|");
    expected.push_back("next");
    const auto conv =
        Read(pairs + Pairs({{0, "REGION"}, {1, "a"}, {0, "BODY"}, {0, "PLANESURFACE"}}));
    auto* solid = Entity<TkwDXF3dSolid>(0);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->ProprietaryData(), expected);
    auto* region = Entity<TkwDXFRegion>(1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->ProprietaryData(), std::vector<std::string>{"a"});
    EXPECT_NE(Entity<TkwDXFBody>(2), nullptr);
    // Surfaces are read as bodies.
    EXPECT_NE(Entity<TkwDXFBody>(3), nullptr);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfSolids, ::testing::Bool());

}  // namespace ravlin::dxftest
