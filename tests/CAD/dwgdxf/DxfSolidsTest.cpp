// REGION, 3DSOLID, BODY and surface entities of a DXF file with their SAT lines, read as text and
// as binary DXF.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CAD/model/AcisEntities.h"
#include "DxfEntityFiles.h"

namespace ravlin::dxftest {
namespace {

class DxfSolids : public DxfModelSpaceTest {};

// Binary ACIS data of one body record whose number tells the solids apart, as hexadecimal chunks
// of 310 of at most eight bytes.
std::string AcisDataRecord(const std::string& handle, int32_t number) {
    std::string sab = "ACIS BinaryFile";
    sab += std::string{13, 4} + "body" + std::string{12, '\xFF', '\xFF', '\xFF', '\xFF', 4};
    for (int i = 0; i < 4; ++i) sab += char(number >> (8 * i));
    sab += char(17);
    std::string pairs = Pairs({{0, "ACDSRECORD"},
                               {90, "1"},
                               {2, "AcDbDs::ID"},
                               {280, "10"},
                               {320, handle},
                               {2, "ASM_Data"},
                               {280, "15"},
                               {94, std::to_string(sab.size())}});
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < sab.size(); i += 8) {
        std::string hex;
        for (size_t j = i; j < std::min(sab.size(), i + 8); ++j) {
            hex += digits[uint8_t(sab[j]) >> 4];
            hex += digits[uint8_t(sab[j]) & 15];
        }
        pairs += Pairs({{310, hex}});
    }
    return pairs;
}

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

TEST_P(DxfSolids, SolidsWithoutSatLinesTakeTheirDataFromTheAcDsDataSection) {
    const std::string entities =
        Pairs({{0, "3DSOLID"}, {5, "2A"}, {8, "0"}, {100, "AcDbModelerGeometry"}, {290, "1"}}) +
        Pairs({{0, "REGION"}, {5, "2B"}, {8, "0"}, {290, "1"}}) +
        Pairs({{0, "3DSOLID"}, {5, "2C"}, {8, "0"}, {1, "own"}}) +
        Pairs({{0, "BODY"}, {5, "2D"}, {8, "0"}});
    const std::string acds = Pairs({{70, "2"},
                                    {71, "6"},
                                    {0, "ACDSSCHEMA"},
                                    {90, "1"},
                                    {1, "AcDb3DSolid_ASM_Data"},
                                    {2, "ASM_Data"},
                                    {280, "15"},
                                    {101, "ACDSRECORD"},
                                    {95, "1"},
                                    {90, "2"},
                                    // A picture record, of a handle no solid has.
                                    {0, "ACDSRECORD"},
                                    {320, "22"},
                                    {2, "Thumbnail_Data"},
                                    {94, "4"},
                                    {310, "89504E47"}}) +
                             AcisDataRecord("2B", 8) + AcisDataRecord("2A", 7) +
                             AcisDataRecord("2C", 9) +
                             // A second record of a handle is not taken.
                             AcisDataRecord("2A", 10);
    const auto conv =
        ReadText("0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nSECTION\n2\nACDSDATA\n" +
                 acds + "0\nENDSEC\n0\nEOF\n");
    const auto lines = [this](int32_t index) {
        auto* acis = Entity<TkwDXFACISEntity>(index);
        return acis ? acis->ProprietaryData() : std::vector<std::string>{"(none)"};
    };
    EXPECT_EQ(lines(0), (std::vector<std::string>{"ACIS File Header", "body $-1 7 # "}));
    EXPECT_EQ(lines(1), (std::vector<std::string>{"ACIS File Header", "body $-1 8 # "}));
    // Lines of the entity itself stand; an entity without a record has none.
    EXPECT_EQ(lines(2), std::vector<std::string>{"own"});
    EXPECT_EQ(lines(3), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfSolids, ::testing::Bool());

}  // namespace ravlin::dxftest
