/*
 * Tests the object through which a drawing's current defaults are read and set: layer, text
 * height, line weight and dimension settings. Its setters write into the header of the attached
 * converter, dimension settings also reach the current dimension style, and arrow kinds create
 * their block in BLOCKS. The fixture attaches it to a prepared drawing and records the change
 * events; the tests set a value and then look for it in those places.
 */
#include "CAD/model/EntitySample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layer.h"
#include "CAD/model/ModelClasses.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

class DrawingDefaults : public testing::ModelDrawingTest {
protected:
    void SetUp() override {
        ModelDrawingTest::SetUp();
        conv->InitializeSectionsBegin();
        conv->InitializeSectionsEnd(true);
        sample = MakeEntity<TkwDXFEntitySample>();
        sample->AttachConverter(conv.get());
        // The handlers are hooked up after the sample is attached, so the lists hold what a test
        // itself sets off.
        sample->OnBeforeChange = [this](TkwObject*, TkwPropertyType k) { before.push_back(k); };
        sample->OnAfterChange = [this](TkwObject*, TkwPropertyType k) { after.push_back(k); };
    }
    void TearDown() override {
        // The sample works on the base fixture's converter, so it is released before that fixture
        // is torn down.
        sample.reset();
        ModelDrawingTest::TearDown();
    }

    // The blocks of BLOCKS named so.
    int32_t BlocksNamed(const std::string& name) const {
        const TkwDXFEntity* blocks = conv->GetSection(csBlocks);
        int32_t n = 0;
        for (int32_t i = 0; i < blocks->Count(); ++i)
            if (blocks->GetEntity(i) && blocks->GetEntity(i)->Name() == name) ++n;
        return n;
    }

    // Null when the current style is missing or of another class, hence the check in the caller.
    TkwDXFDimensionStyle* CurrentStyle() const {
        return dynamic_cast<TkwDXFDimensionStyle*>(sample->DimStyle());
    }

    TkwOwned<TkwDXFEntitySample> sample;
    std::vector<TkwPropertyType> before, after;
};

// A negative text height or line type scale is stored without its sign, -2.5 as 2.5 and -3 as 3. A
// line weight keeps it, since -2 is the by-block weight and not a size.
TEST_F(DrawingDefaults, SettersWriteTheHeaderAndAnnounceTheChange) {
    sample->SetFontHeight(-2.5);
    sample->SetLineWeight(-2);
    sample->SetLineTypeScale(-3);
    EXPECT_DOUBLE_EQ(conv->HeadVarStruct().TextSize, 2.5);
    EXPECT_DOUBLE_EQ(sample->LineWeight(), -2.0);
    EXPECT_DOUBLE_EQ(conv->HeadVarStruct().CELTScale, 3.0);
    const std::vector<TkwPropertyType> kinds{prtTextSize, prtLineWeight, prtLineTypeScale};
    EXPECT_EQ(before, kinds);
    EXPECT_EQ(after, kinds);
}

// A frozen or null layer is refused silently: the current layer stays WALLS and the one event
// comes from the first call.
TEST_F(DrawingDefaults, LayersThatCannotBeCurrent) {
    auto* walls = dynamic_cast<TkwDXFLayer*>(conv->LayerByName("WALLS"));
    auto* frozen = dynamic_cast<TkwDXFLayer*>(conv->LayerByName("ICE"));
    ASSERT_TRUE(walls && frozen);
    frozen->SetFlags(frozen->Flags() | TkwDXFLayer::FlagFrozen);
    sample->SetLayer(walls);
    sample->SetLayer(frozen);
    sample->SetLayer(nullptr);
    EXPECT_EQ(sample->Layer(), walls);
    EXPECT_EQ(conv->HeadVarStruct().CLayer, "WALLS");
    EXPECT_EQ(after, std::vector<TkwPropertyType>{prtLayer});
}

TEST_F(DrawingDefaults, WithoutADrawingOnlyTheBackgroundImageChanges) {
    auto lone = MakeEntity<TkwDXFEntitySample>();
    int32_t events = 0;
    lone->OnAfterChange = [&](TkwObject*, TkwPropertyType) { ++events; };
    const double size = lone->FontHeight();
    lone->SetFontHeight(size + 7);
    lone->SetDimBlk1(4);
    lone->SetTextRotation(30);
    EXPECT_DOUBLE_EQ(lone->FontHeight(), size);
    EXPECT_EQ(lone->TextRotation(), 0.0);
    EXPECT_EQ(events, 0);
    auto* image = reinterpret_cast<TkwDXFImageEnt*>(sample.get());  // only compared, never read
    lone->SetBackGroundImage(image);
    EXPECT_EQ(lone->BackGroundImage(), image);
    EXPECT_EQ(events, 1);
    // The image is not kept over a load: AfterLoad sets it back to null.
    lone->AfterLoad(nullptr);
    EXPECT_EQ(lone->BackGroundImage(), nullptr);
}

// 0 comes back at the end, after 2 and 1, so a setting left over from an earlier alignment would
// show.
TEST_F(DrawingDefaults, TextAlignmentReadsBackAsWritten) {
    for (int32_t align : {0, 2, 1, 0}) {
        sample->SetDimTextAlign(align);
        EXPECT_EQ(sample->DimTextAlign(), align);
    }
}

// Sah tells whether the two arrows differ. Giving the second arrow kind 3 sets it while the first
// keeps its kind; giving both the same kind again clears it.
TEST_F(DrawingDefaults, SecondArrowSplitsAndJoinsTheArrowPair) {
    ASSERT_FALSE(conv->HeadVarStruct().DimProps.Sah);
    const int8_t common = sample->DimBlk1();
    sample->SetDimBlk2(3);
    EXPECT_TRUE(conv->HeadVarStruct().DimProps.Sah);
    EXPECT_EQ(sample->DimBlk1(), common);
    EXPECT_EQ(sample->DimBlk2(), 3);
    sample->SetDimBlk2(common);
    EXPECT_FALSE(conv->HeadVarStruct().DimProps.Sah);
    EXPECT_EQ(sample->DimBlk1(), common);
    EXPECT_EQ(sample->DimBlk2(), common);
}

// Three uses of kind 3 add one block and kind 4 adds a second, which gives blocks + 2 in the end.
// The dot block remains when DimBlk1 moves on to kind 4; DimLrBlk still uses it.
TEST_F(DrawingDefaults, ArrowKindsMakeTheirBlockOnceAndKindMinusOneNone) {
    ASSERT_EQ(BlocksNamed("_DOT"), 0);
    const int32_t blocks = conv->GetSection(csBlocks)->Count();
    // Kind 3 is the dot (the name table starts with kind -1).
    sample->SetDimBlk1(3);
    sample->SetDimBlk1(3);
    sample->SetDimLrBlk(3);
    EXPECT_EQ(BlocksNamed("_DOT"), 1);
    EXPECT_EQ(conv->GetSection(csBlocks)->Count(), blocks + 1);
    EXPECT_EQ(sample->DimBlk1(), 3);
    EXPECT_EQ(sample->DimLrBlk(), 3);
    sample->SetDimBlk1(4);
    EXPECT_EQ(BlocksNamed("_ARCHTICK"), 1);
    EXPECT_EQ(BlocksNamed("_DOT"), 1);
    EXPECT_EQ(conv->GetSection(csBlocks)->Count(), blocks + 2);
    // -1 (and 255, its byte) is "not set": no block, least of all a nameless one.
    for (int32_t unset : {-1, 255}) {
        sample->SetDimBlk2(unset);
        EXPECT_EQ(sample->DimBlk2(), -1);
    }
    EXPECT_EQ(BlocksNamed(""), 0);
    EXPECT_EQ(conv->GetSection(csBlocks)->Count(), blocks + 2);
    sample->SetDimBlk1(99);  // out of range reads as kind 0
    EXPECT_EQ(sample->DimBlk1(), 0);
}

TEST_F(DrawingDefaults, DimensionSettingsReachTheCurrentStyle) {
    TkwDXFDimensionStyle* style = CurrentStyle();
    ASSERT_NE(style, nullptr);
    sample->SetArrowSize(0.75);
    sample->SetArrowSize(-1);  // refused
    sample->SetDimPrecision(3);
    sample->SetDimScale(20);
    sample->SetDimTextAlign(0);
    sample->SetDimBlk1(4);
    EXPECT_DOUBLE_EQ(style->DimProps().Asz, 0.75);
    EXPECT_DOUBLE_EQ(sample->ArrowSize(), 0.75);
    EXPECT_EQ(style->DimProps().Dec, 3);
    EXPECT_DOUBLE_EQ(style->DimProps().Scale, 20);
    EXPECT_TRUE(style->DimProps().Tih);
    EXPECT_EQ(style->ArrowKind1(), 4);
}

TEST_F(DrawingDefaults, ADimensionStyleBringsItsSettings) {
    auto* other =
        dynamic_cast<TkwDXFDimensionStyle*>(conv->FindOrAddTableEntry("NARROW", csDimStyles, true));
    ASSERT_NE(other, nullptr);
    // props is a copy, so the changes take effect with SetDimProps; the style then hands them on
    // to the drawing when it is made current.
    TkwDimStyle props = other->DimProps();
    props.Gap = 0.4;
    props.Dec = 5;
    other->SetDimProps(props);
    sample->SetDimStyle(other);
    EXPECT_EQ(conv->HeadVarStruct().DimStyle, "NARROW");
    EXPECT_DOUBLE_EQ(sample->DimTextOffset(), 0.4);
    EXPECT_EQ(sample->DimPrecision(), 5);
    EXPECT_EQ(sample->DimStyle(), other);
    sample->SetDimStyle(nullptr);
    EXPECT_EQ(sample->DimStyle(), other);
}

TEST_F(DrawingDefaults, FontNameFallsBackToTheDefaultFont) {
    EXPECT_FALSE(sample->FontName().empty());
    TkwHeadVarStruct& h = *conv->HeadVarStructPtr();
    // The name is written straight into the header; no style goes by it, so the font name falls
    // back.
    h.TextStyle = "NO SUCH STYLE";
    EXPECT_EQ(sample->FontName(), "simplex.shx");
}

// Layer "0" and scale 1 are the defaults and are left out of the node; WALLS and 2 are written.
// When reading, the layer needs no preparation: "FROM XML" is named nowhere before and still
// becomes the current layer.
TEST_F(DrawingDefaults, XmlCarriesLayerAndLineTypeScale) {
    sample->SetLayer(conv->LayerByName("WALLS"));
    sample->SetLineTypeScale(2);
    TkwNode node;
    sample->SaveToXMLNode(&node, {});
    ASSERT_NE(node.GetAttributeByName("Layer"), nullptr);
    EXPECT_EQ(node.GetAttributeByName("Layer")->ValueAsStr(), "WALLS");
    EXPECT_DOUBLE_EQ(node.GetAttributeByName("LineTypeScale")->ValueAsDouble(), 2.0);

    sample->SetLayer(conv->LayerByName("0"));
    sample->SetLineTypeScale(1);
    TkwNode plain;
    sample->SaveToXMLNode(&plain, {});
    EXPECT_EQ(plain.GetAttributeByName("Layer"), nullptr);
    EXPECT_EQ(plain.GetAttributeByName("LineTypeScale"), nullptr);

    TkwNode read;
    read.AddAttribNV("Layer", "FROM XML");
    read.AddAttribNV("LineTypeScale", "0.5");
    EXPECT_EQ(sample->FromXML(&read, nullptr), 0);
    EXPECT_EQ(conv->HeadVarStruct().CLayer, "FROM XML");
    EXPECT_DOUBLE_EQ(sample->LineTypeScale(), 0.5);
}

}  // namespace
}  // namespace ravlin
