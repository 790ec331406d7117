/*
 * Runs the same XML checks on dimensions and leaders through a typed suite. Each test builds an
 * entity with Read from one small element and compares what it reports with the style S prepared
 * in SetUp. The cases cover the order of attributes, overrides given in a child element, and a
 * style name the drawing does not have.
 */
#include "CAD/model/DimStyleOverrides.h"

#include <gtest/gtest.h>

#include <string>

#include "CAD/base/XmlParser.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Leader.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

// Dimensions and leaders read their style, overrides and arrow from XML alike.
template <class T>
class StyleOwnerXmlTest : public testing::ModelDrawingTest {
protected:
    void SetUp() override {
        ModelDrawingTest::SetUp();
        style = dynamic_cast<TkwDXFDimensionStyle*>(conv->DimensionStyleByName("S"));
        ASSERT_NE(style, nullptr);
        // The fallbacks for the cases: 2.5 is expected where no ArrowSize is given, and 2 proves
        // that an override did not reach the style.
        style->SetArrowSize(2.5);
        style->SetTextHeight(2);
    }
    // A new entity read from one element with these attributes and children.
    T* Read(const std::string& attributes, const std::string& children = {}) {
        auto* e = conv->MakeObject<T>();
        TkwParser parser;
        EXPECT_TRUE(parser.LoadFromString("<E " + attributes + ">" + children + "</E>"));
        EXPECT_EQ(e->FromXML(dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0)), nullptr), 0);
        return e;
    }

    TkwDXFDimensionStyle* style = nullptr;
};

using StyleOwners = ::testing::Types<TkwDXFDimension, TkwDXFLeader>;
TYPED_TEST_SUITE(StyleOwnerXmlTest, StyleOwners);

TYPED_TEST(StyleOwnerXmlTest, AnArrowReadBeforeTheStyleStays) {
    // The kind an entity takes from the style alone. It must differ from 3, or the cases with
    // ArrowType='3' could not tell the attribute from the style.
    const int32_t styleKind = this->Read("DimStyle='S'")->ArrowType();
    ASSERT_NE(styleKind, 3);
    struct Case {
        const char* attributes;
        int32_t kind;
        double size;
    };
    // Kind and size are independent: ArrowType alone keeps the style's 2.5, and ArrowSize alone
    // keeps the style's kind.
    const Case cases[] = {
        {"DimStyle='S'", styleKind, 2.5},
        {"ArrowType='3' ArrowSize='0.75' DimStyle='S'", 3, 0.75},
        {"DimStyle='S' ArrowType='3' ArrowSize='0.75'", 3, 0.75},
        {"ArrowType='3' DimStyle='S'", 3, 2.5},
        {"ArrowSize='0.75' DimStyle='S'", styleKind, 0.75},
        // Kinds outside -1..20 are not arrows.
        {"DimStyle='S' ArrowType='21'", styleKind, 2.5},
        {"DimStyle='S' ArrowType='-2'", styleKind, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        TypeParam* e = this->Read(c.attributes);
        EXPECT_EQ(e->GetDimStyle(), this->style);
        EXPECT_EQ(e->ArrowType(), c.kind);
        EXPECT_DOUBLE_EQ(e->ArrowSize(), c.size);
    }
}

TYPED_TEST(StyleOwnerXmlTest, OverridesStayTheEntitysOwn) {
    TypeParam* e = this->Read("DimStyle='S'", "<Properties DimTxt='7'/>");
    EXPECT_EQ(e->GetDimStyle(), this->style);
    EXPECT_DOUBLE_EQ(e->Properties()->TextHeight(), 7);
    // Only the variable that was read is marked.
    EXPECT_EQ(e->Properties()->PropertiesInit(), TkwDimNameVals{}.Include(vnDIMTXT));
    EXPECT_DOUBLE_EQ(this->style->TextHeight(), 2);
}

TYPED_TEST(StyleOwnerXmlTest, AnUnknownStyleLeavesTheCurrentOne) {
    TkwDXFEntity* current = this->conv->DimensionStyleByName(this->conv->HeadVarStruct().DimStyle);
    ASSERT_NE(current, nullptr);
    TypeParam* e = this->Read("DimStyle='NOSUCHSTYLE' ArrowType='4'");
    // The fallback is the style named in the header variables.
    EXPECT_EQ(e->GetDimStyle(), current);
    EXPECT_EQ(e->ArrowType(), 4);
}

}  // namespace
}  // namespace ravlin
