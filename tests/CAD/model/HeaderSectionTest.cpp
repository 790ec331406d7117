#include "CAD/model/HeaderSection.h"

#include <gtest/gtest.h>

#include "CAD/base/XmlParser.h"
#include "DatabaseFixtures.h"

namespace ravlin {
namespace {

class HeaderSection : public ::testing::Test {
protected:
    void SetUp() override {
        conv = MakeConverter();
        conv->InitializeSectionsEnd(false);
        header = MakeEntity<TkwDXFSectionHeader>(conv.get());
    }

    // Reads one attribute of a HEADER element: the result of FromXML.
    int32_t Read(const std::string& name, const std::string& value) {
        TkwParser parser;
        EXPECT_TRUE(parser.LoadFromString("<dvlHEADER " + name + "='" + value + "'/>"));
        auto* node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
        TkwNode errors;
        TkwResultNode result(&errors);
        return header->FromXML(node, &result);
    }

    testing::StubEntries stubs;  // outlives the database
    TkwConverterRef<> conv;
    TkwOwned<TkwDXFSectionHeader> header;
};

TEST_F(HeaderSection, RangesOfReadValues) {
    struct Case {
        const char* name;
        const char* value;
        int32_t result;
    } cases[] = {
        {"PDMODE", "33", 0},     {"PDMODE", "5", 1},          {"PDMODE", "37", 1},
        {"PDMODE", "100", 0},    {"InsUnits", "20", 0},       {"InsUnits", "21", 1},
        {"DimDec", "8", 0},      {"DimDec", "9", 1},          {"DimAsz", "-1", 1},
        {"DimAltF", "-1", 0},    {"DimAlt", "True", 0},       {"DimAlt", "2", 1},
        {"DimSah", "1", 0},      {"LTScale", "0", 1},         {"LTScale", "0.5", 0},
        {"CELTScale", "x", 1},   {"FILLETRAD", "-2", 0},      {"CELWeight", "13", 0},
        {"CELWeight", "14", 1},  {"CLayer", "NONE", 1},       {"CLayer", "0", 1},
        {"DimStyle", "NONE", 1}, {"DimStyle", "standard", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.name, c.value), c.result) << c.name << "=" << c.value;
    const TkwHeadVarStruct& h = conv->HeadVarStruct();
    EXPECT_EQ(h.PointDisplayMode, 100);
    EXPECT_EQ(h.InsUnits, 20);
    EXPECT_EQ(h.DimProps.Dec, 8);
    EXPECT_DOUBLE_EQ(h.DimProps.AltF, -1.0);
    EXPECT_DOUBLE_EQ(h.LTScale, 0.5);
    EXPECT_DOUBLE_EQ(h.FilletRadius, -2.0);
    EXPECT_DOUBLE_EQ(h.CELWeight, 0.13);
    EXPECT_TRUE(h.DimProps.Alt);
}

TEST_F(HeaderSection, NamesMustExist) {
    const std::string before = conv->HeadVarStruct().CLayer;
    EXPECT_EQ(Read("CLayer", "WALLS"), 1);
    EXPECT_EQ(conv->HeadVarStruct().CLayer, before);
    conv->LayerByName("WALLS");
    EXPECT_EQ(Read("CLayer", "WALLS"), 0);
    EXPECT_EQ(conv->HeadVarStruct().CLayer, "WALLS");
    EXPECT_EQ(Read("CELType", "CONTINUOUS"), 0);
    EXPECT_EQ(Read("TextStyle", "STANDARD"), 0);
}

TEST_F(HeaderSection, WithoutDrawingWritesOnlyInHelpMode) {
    auto lone = MakeEntity<TkwDXFSectionHeader>();
    TkwNode plain, help;
    lone->SaveToXMLNode(&plain, {});
    EXPECT_EQ(plain.AttributeNodesCount(), 0);
    lone->SaveToXMLNode(&help, TkwXMLModes{xmCallHelp});
    ASSERT_NE(help.GetAttributeByName("TextSize"), nullptr);
    EXPECT_DOUBLE_EQ(help.GetAttributeByName("TextSize")->GetValueData()->ValueAsDouble(), 0.18);
    EXPECT_EQ(help.GetAttributeByName("Name")->GetValueData()->ValueAsStr(), "HEADER");
}

TEST_F(HeaderSection, UnsetExtentsComeFromTheModelLayout) {
    struct BoxLayout : testing::StubLayout {
        TFRect Box() const override { return {1, 9, 0, 5, 2, 0}; }
    };
    auto layout = MakeEntity<BoxLayout>();
    conv->GetSection(csLayouts)->InsertEntity(0, layout.release());
    TkwNode node;
    header->SaveToXMLNode(&node, {});
    const TFPoint lo = node.GetAttributeByName("EXTMIN")->GetValueData()->ValueAsFPoint();
    const TFPoint hi = node.GetAttributeByName("ExtMax")->GetValueData()->ValueAsFPoint();
    EXPECT_EQ(lo.X, 1);
    EXPECT_EQ(lo.Y, 2);  // the box's bottom
    EXPECT_EQ(hi.X, 5);
    EXPECT_EQ(hi.Y, 9);  // the box's top
}

}  // namespace
}  // namespace ravlin
