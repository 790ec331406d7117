/*
 * Tests reading and writing drawing header variables as XML attributes. Read wraps one attribute
 * in an element, parses it and feeds it to the header section, which stores accepted values in the
 * drawing's head variables, where the tests look for the outcome. Writing goes the other way
 * through SaveToXMLNode. Values carry over between reads within a test, since they share the
 * fixture's drawing.
 */
#include "CAD/model/HeaderSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/base/XmlParser.h"
#include "DatabaseFixtures.h"

namespace ravlin {
namespace {

class HeaderSection : public ::testing::Test {
protected:
    void SetUp() override {
        conv = MakeConverter();
        conv->InitializeSectionsEnd(false);
        // The header is made with the drawing attached, so the drawing and its sections are set up
        // first.
        header = MakeEntity<TkwDXFSectionHeader>(conv.get());
    }

    // Reads one attribute of a HEADER element: the result of FromXML.
    int32_t Read(const std::string& name, const std::string& value) {
        TkwParser parser;
        EXPECT_TRUE(parser.LoadFromString("<dvlHEADER " + name + "='" + value + "'/>"));
        auto* node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
        TkwNode errors;
        TkwResultNode result(&errors);
        // The node belongs to the local parser, so it is used before returning. A result of 0
        // means the attribute was taken, 1 that it was refused.
        return header->FromXML(node, &result);
    }

    testing::StubEntries stubs;  // outlives the database
    TkwConverterRef<> conv;
    TkwOwned<TkwDXFSectionHeader> header;
};

TEST_F(HeaderSection, RangesOfReadValues) {
    // PDMODE is a figure from 0 to 4 plus 32, 64 or both: 33 = 32 + 1 and 100 = 96 + 4 pass, while
    // 5 and 37 = 32 + 5 do not.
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
    // A refused value leaves the last accepted one in place: InsUnits is still 20 after 21 was
    // turned down, and Dec still 8 after 9. CELWeight comes in hundredths, so 13 is stored as
    // 0.13.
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

// The dimension variables as header attributes: their names in order, written and read back.
TEST_F(HeaderSection, DimensionVariablesWrittenAndReadBack) {
    TkwDimStyle& d = conv->HeadVarStructPtr()->DimProps;
    d.Alt = true;
    d.AltF = 2.5;
    d.APost = "in";
    d.Asz = 0.3;
    d.Sah = true;
    d.Cen = -0.1;
    MakeColorCAD(acIndexColor, 3, d.ClrD);
    MakeColorCAD(acRGBColor, 0x102030, d.ClrE);
    MakeColorCAD(acIndexColor, 256, d.ClrT);
    d.SD1 = d.SD2 = d.SE1 = d.SE2 = true;
    d.Dec = 6;
    d.Exe = 0.4;
    d.Exo = 0.2;
    d.Gap = -0.5;
    d.LFac = 10;
    d.LwD = 0.35;
    d.LwE = -2;
    d.Post = "mm";
    d.Scale = 4;
    d.Tad = 2;
    d.Tih = d.Toh = true;
    d.Tix = 1;
    d.Txt = 0.2;
    // A copy, because d refers to the drawing's live values, which are reset to defaults below and
    // then filled again by the reads.
    const TkwDimStyle written = d;
    TkwNode node;
    header->SaveToXMLNode(&node, {});
    std::vector<std::string> names;
    for (int32_t i = 0; i < node.AttributeNodesCount(); ++i) {
        const std::string name = node.GetAttributeNode(i)->Name();
        if (name.starts_with("Dim") && name != "DimStyle") names.push_back(name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "DimAlt",   "DimAltF", "DimAPost", "DimAsz",  "DimSah", "DimCen", "DimClrD",
                  "DimClrE",  "DimClrT", "DimSD1",   "DimSD2",  "DimSE1", "DimSE2", "DimDec",
                  "DimExe",   "DimExo",  "DimGap",   "DimLFac", "DimLwD", "DimLwE", "DimPost",
                  "DimScale", "DimTad",  "DimTih",   "DimTix",  "DimToh", "DimTxt"}));
    d = DefaultHeadVarStruct().DimProps;
    for (const std::string& name : names) {
        const TkwNodeSample* a = node.GetAttributeByName(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Read(name, a->ValueAsStr()), 0) << name;
    }
    EXPECT_EQ(conv->HeadVarStruct().DimProps, written);
}

TEST_F(HeaderSection, NamesMustExist) {
    const std::string before = conv->HeadVarStruct().CLayer;
    EXPECT_EQ(Read("CLayer", "WALLS"), 1);
    EXPECT_EQ(conv->HeadVarStruct().CLayer, before);
    // The same read that was refused before succeeds after this call, because LayerByName has
    // brought the layer into being.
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
    // Without a drawing there are no values to save, but help mode writes defaults, such as a text
    // size of 0.18.
    lone->SaveToXMLNode(&help, TkwXMLModes{xmCallHelp});
    ASSERT_NE(help.GetAttributeByName("TextSize"), nullptr);
    EXPECT_DOUBLE_EQ(help.GetAttributeByName("TextSize")->GetValueData()->ValueAsDouble(), 0.18);
    EXPECT_EQ(help.GetAttributeByName("Name")->GetValueData()->ValueAsStr(), "HEADER");
}

TEST_F(HeaderSection, UnsetExtentsComeFromTheModelLayout) {
    struct BoxLayout : testing::StubLayout {
        // The order is left, top, z, right, bottom, z, so the box spans 1 to 5 in X and 2 to 9 in
        // Y; the lower corner has to take its Y from the fifth value.
        TFRect Box() const override { return {1, 9, 0, 5, 2, 0}; }
    };
    auto layout = MakeEntity<BoxLayout>();
    // With release the test gives up ownership as the pointer passes to the section.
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
