/*
 * Checks dimension styles, the override objects that sit on top of them, and the arrow blocks and
 * line types they draw with. The arrow tests build a block for each kind and compare its parts
 * with a table, then follow how the style's slots, kinds and block references change together. The
 * override tests rebase an object on a style, mark variables by setting them, and carry the marked
 * ones through extended data or XML into another object or node. An override object has to be
 * rebased before its values are compared with a style's.
 */
#include "CAD/model/DimensionStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"
#include "CAD/model/StandardObjects.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

class DimensionStyleTest : public testing::ModelDrawingTest {
protected:
    // Null when the drawing has no style of that name or the object found is of another class.
    TkwDXFDimensionStyle* Style(std::string_view name) {
        return dynamic_cast<TkwDXFDimensionStyle*>(conv->DimensionStyleByName(name));
    }
    // A style of the database that has not been loaded, so its slots are still empty.
    TkwDXFDimensionStyle* FreshStyle() { return conv->MakeObject<TkwDXFDimensionStyle>(); }
    // Counts matches instead of looking one up, so a block made twice shows as 2. A drawing with
    // no block section gives 0.
    int32_t BlocksNamed(std::string_view name) const {
        const TkwDXFGroup* blocks = conv->GetSection(csBlocks);
        int32_t n = 0;
        for (int32_t i = 0; blocks && i < blocks->Count(); ++i)
            n += blocks->GetEntity(i)->Name() == name;
        return n;
    }
};

// One arrow entity as its class and its defining numbers: line ends, solid corners, circle
// centre and radius, arc centre, radius and angles, polyline width then vertices with bulges.
struct ArrowPart {
    // Compared with the entity's own class name, which tells a TkwDXFLWPolyline from a plain
    // polyline although ArrowNumbers reads both in the same way.
    std::string Class;
    std::vector<double> Numbers;
};

// Flattens an entity into the layout of ArrowPart::Numbers by trying one class after another. The
// arc is tried before the circle, so an arc that also casts to a circle still gives its angles. An
// entity of none of these classes gives an empty list, which the size check in the test reports.
std::vector<double> ArrowNumbers(const TkwDXFEntity* e) {
    auto xy = [](std::vector<double>& v, const TFPoint& p) {
        v.push_back(p.X);
        v.push_back(p.Y);
    };
    std::vector<double> v;
    if (auto* s = dynamic_cast<const TkwDXFSolid*>(e)) {
        for (const TFPoint& p : {s->Point(), s->Point1(), s->Point2(), s->Point3()}) xy(v, p);
    } else if (auto* l = dynamic_cast<const TkwDXFLine*>(e)) {
        xy(v, l->Point());
        xy(v, l->Point1());
    } else if (auto* a = dynamic_cast<const TkwDXFArc*>(e)) {
        xy(v, a->Point());
        v.insert(v.end(), {a->Radius(), a->StartAngle(), a->EndAngle()});
    } else if (auto* c = dynamic_cast<const TkwDXFCircle*>(e)) {
        xy(v, c->Point());
        v.push_back(c->Radius());
    } else if (auto* p = dynamic_cast<const TkwDXFPolyline*>(e)) {
        // The width comes first, then three numbers for each vertex. For kind 3, {0.5, -0.25, 0,
        // 1, 0.25, 0, 1} is width 0.5 and the vertices (-0.25, 0) and (0.25, 0), both with bulge
        // 1. A bulge of 1 is a half circle, here of radius 0.25, so the wide line covers the disc
        // out to radius 0.5.
        v.push_back(p->GlobalWidth());
        for (int32_t i = 0; i < p->Count(); ++i) {
            auto* vertex = dynamic_cast<const TkwDXFVertex*>(p->GetEntity(i));
            xy(v, vertex->Point());
            v.push_back(vertex->Bulge());
        }
    }
    return v;
}

TEST_F(DimensionStyleTest, ArrowBlocksHoldTheUnitGeometryOfEachKind) {
    // Half heights of the arrowheads at unit length: t15 and t30 are the tangents of 15 and 30
    // degrees, so the head of kind 10 opens by 30 degrees and the triangles of kinds 16 and 17 are
    // equilateral. Ten digits are enough for the 1e-9 tolerance used below.
    const double s6 = 1.0 / 6, t15 = 0.2679491924, t30 = 0.5773502692;
    // The solid's third corner repeats its first, which makes a triangle of the four-corner
    // entity, with the tip at the origin and the body towards negative X.
    const std::vector<ArrowPart> filled = {{"TkwDXFSolid", {-1, s6, 0, 0, -1, s6, -1, -s6}},
                                           {"TkwDXFLine", {-1, 0, -2, 0}}};
    const std::vector<ArrowPart> blank = {{"TkwDXFLine", {-1, s6, 0, 0}},
                                          {"TkwDXFLine", {0, 0, -1, -s6}},
                                          {"TkwDXFLine", {-1, s6, -1, -s6}}};
    // The first list is taken by value, so kind 2 can add its centre line while blank stays as it
    // is for kind 1.
    auto with = [](std::vector<ArrowPart> parts, const std::vector<ArrowPart>& more) {
        parts.insert(parts.end(), more.begin(), more.end());
        return parts;
    };
    // One entry for each kind from -1 to 20, with the parts in the order the block holds them,
    // since the loop compares by index. Kinds -1, 0 and 19 share the filled arrow, and 20 leaves
    // the block empty. The second arc of kind 18 is the first turned by half a circle: its centre
    // is negated, and 102 and 168 become 282 and 348.
    const struct {
        int32_t Kind;
        std::vector<ArrowPart> Parts;
    } cases[] = {
        {-1, filled},
        {0, filled},
        {1, blank},
        {2, with(blank, {{"TkwDXFLine", {0, 0, -1, 0}}})},
        {3,
         {{"TkwDXFLWPolyline", {0.5, -0.25, 0, 1, 0.25, 0, 1}}, {"TkwDXFLine", {-0.5, 0, -1, 0}}}},
        {4, {{"TkwDXFLWPolyline", {0.15, -0.5, -0.5, 0, 0.5, 0.5, 0}}}},
        {5, {{"TkwDXFLine", {-0.5, -0.5, 0.5, 0.5}}}},
        {6,
         {{"TkwDXFLine", {-1, s6, 0, 0}},
          {"TkwDXFLine", {0, 0, -1, -s6}},
          {"TkwDXFLine", {0, 0, -1, 0}}}},
        {7, {{"TkwDXFCircle", {0, 0, 0.5}}, {"TkwDXFLine", {0, 0, -1, 0}}}},
        {8,
         {{"TkwDXFCircle", {0, 0, 0.5}},
          {"TkwDXFCircle", {0, 0, 0.25}},
          {"TkwDXFLine", {-0.5, 0, -1, 0}}}},
        {9,
         {{"TkwDXFLine", {-0.5, 0.5, 0, 0}},
          {"TkwDXFLine", {0, 0, -0.5, -0.5}},
          {"TkwDXFLine", {0, 0, -1, 0}}}},
        {10,
         {{"TkwDXFLine", {-1, t15, 0, 0}},
          {"TkwDXFLine", {0, 0, -1, -t15}},
          {"TkwDXFLine", {0, 0, -1, 0}}}},
        {11, {{"TkwDXFLWPolyline", {0.5, -0.0625, 0, 1, 0.0625, 0, 1}}}},
        {12, {{"TkwDXFCircle", {0, 0, 0.5}}, {"TkwDXFLine", {-0.5, 0, -1, 0}}}},
        {13, {{"TkwDXFCircle", {0, 0, 0.25}}}},
        {14,
         {{"TkwDXFLine", {-0.5, -0.5, 0.5, -0.5}},
          {"TkwDXFLine", {0.5, -0.5, 0.5, 0.5}},
          {"TkwDXFLine", {0.5, 0.5, -0.5, 0.5}},
          {"TkwDXFLine", {-0.5, 0.5, -0.5, -0.5}},
          {"TkwDXFLine", {-0.5, 0, -1, 0}}}},
        {15,
         {{"TkwDXFSolid", {-0.5, 0.5, 0.5, 0.5, -0.5, -0.5, 0.5, -0.5}},
          {"TkwDXFLine", {-0.5, 0, -1, 0}}}},
        {16,
         {{"TkwDXFLine", {0, t30, -1, 0}},
          {"TkwDXFLine", {-1, 0, 0, -t30}},
          {"TkwDXFLine", {0, -t30, 0, t30}}}},
        {17, {{"TkwDXFSolid", {0, t30, -1, 0, 0, -t30, 0, -t30}}}},
        {18,
         {{"TkwDXFArc", {0.44488802, -0.09133463, 0.45416667, 102, 168}},
          {"TkwDXFArc", {-0.44488802, 0.09133463, 0.45416667, 282, 348}}}},
        {19, filled},
        {20, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.Kind));
        // Each kind gets a block of its own, so the count below holds no parts of an earlier kind.
        TkwDXFEntity* block = conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock",
                                                   "arrow" + std::to_string(c.Kind));
        ASSERT_NE(block, nullptr);
        BuildArrowBlock(conv.get(), block, c.Kind);
        // This has to stop the test on a mismatch, because the loop runs to the block's count and
        // would index past the end of Parts if the block held more. The size check on the numbers
        // guards the inner loop in the same way.
        ASSERT_EQ(block->Count(), int32_t(c.Parts.size()));
        for (int32_t i = 0; i < block->Count(); ++i) {
            const TkwDXFEntity* e = block->GetEntity(i);
            EXPECT_EQ(e->ClassType().ClassName, c.Parts[size_t(i)].Class) << i;
            const std::vector<double> got = ArrowNumbers(e);
            const std::vector<double>& want = c.Parts[size_t(i)].Numbers;
            ASSERT_EQ(got.size(), want.size()) << i;
            for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << i;
            // Drawn with the insert's colour and line weight.
            EXPECT_EQ(e->ColorCAD().Color, 0u);
            EXPECT_EQ(e->LineWeight(), fLineWeightByBlock);
        }
    }
}

TEST_F(DimensionStyleTest, StandardLineTypesAreMadeOnce) {
    // Only the difference is checked, so the line types already in the drawing do not matter. Two
    // calls with the same prefix add 8 in total, not 16.
    const int32_t before = conv->GetCount(csLTypes);
    CreateStandardLineTypes(conv.get(), "CGM ", true);
    CreateStandardLineTypes(conv.get(), "CGM ", true);
    EXPECT_EQ(conv->GetCount(csLTypes), before + 8);
    ASSERT_NE(conv->LTypeByName("CGM ISO dash long gaps"), nullptr);
    auto* dot = dynamic_cast<TkwDXFLineType*>(conv->LTypeByName("CGM ISO dot"));
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(dot->Lines(), nullptr);
    EXPECT_TRUE(dot->Lines()->IsUniform());
    // A dot is a dash of length 0 followed by a gap, and gaps are stored as negative lengths, here
    // 0.3 long.
    ASSERT_EQ(dot->Lines()->ElementsCount(), 2);
    EXPECT_EQ(dot->Lines()->GetElement(0)->Dash, 0);
    EXPECT_NEAR(dot->Lines()->GetElement(1)->Dash, -0.3, 1e-12);
}

TEST_F(DimensionStyleTest, ANewStyleHasTheDefaultVariables) {
    // Made without the drawing, so these values come from the class itself and not from a loaded
    // style.
    auto s = MakeEntity<TkwDXFDimensionStyle>();
    EXPECT_EQ(s->Name(), "STANDARD");
    EXPECT_DOUBLE_EQ(s->ArrowSize(), 0.18);
    EXPECT_EQ(s->DIMDEC(), 4);
    EXPECT_DOUBLE_EQ(s->TextHeight(), 0.18);
    EXPECT_DOUBLE_EQ(s->ExtLineOffset(), 0.0625);
    EXPECT_TRUE(s->DIMTIH());
    EXPECT_TRUE(s->DIMTOH());
    EXPECT_DOUBLE_EQ(s->Scale(), 1);
    EXPECT_EQ(s->DIMBLK(), nullptr);
    EXPECT_EQ(s->ArrowType(), 0);
    // A negative arrow size is refused.
    s->SetArrowSize(-1);
    EXPECT_DOUBLE_EQ(s->ArrowSize(), 0.18);
}

TEST_F(DimensionStyleTest, AnOverrideObjectFollowsItsStyleForWhatItDoesNotOverride) {
    TkwDXFDimensionStyle* s = Style("S");
    ASSERT_NE(s, nullptr);
    s->SetTextHeight(2.5);
    auto* o = conv->MakeObject<TkwDXFDimensionProperties>();
    // Rebasing ties the object to the style and clears its marks. From then on an unmarked
    // variable reads as the style's value and a marked one as the object's own.
    o->RebaseOnStyle(s);
    EXPECT_EQ(o->OwnerStyle(), s);
    EXPECT_TRUE(o->PropertiesInit().Empty());

    o->SetTextHeight(5);
    EXPECT_DOUBLE_EQ(o->TextHeight(), 5);
    EXPECT_DOUBLE_EQ(s->TextHeight(), 2.5);
    EXPECT_TRUE(o->PropertiesInit().Contains(vnDIMTXT));
    // The arrow size was never set on the object, so a later change to the style shows through it.
    s->SetArrowSize(0.7);
    EXPECT_DOUBLE_EQ(o->ArrowSize(), 0.7);

    // The second rebase drops the height of 5: the style's 2.5 is back, and the change to 3 is
    // followed again.
    o->RebaseOnStyle(s);
    EXPECT_TRUE(o->PropertiesInit().Empty());
    EXPECT_DOUBLE_EQ(o->TextHeight(), 2.5);
    s->SetTextHeight(3);
    EXPECT_DOUBLE_EQ(o->TextHeight(), 3);
}

TEST_F(DimensionStyleTest, OverridesTravelAsDStyleData) {
    TkwDXFDimensionStyle* s = Style("S");
    auto* o = conv->MakeObject<TkwDXFDimensionProperties>();
    o->RebaseOnStyle(s);
    TkwCADExtendedData none;
    // With nothing marked there is nothing to write, which the false result reports.
    EXPECT_FALSE(o->GetExtData(none, "ACAD"));

    o->SetTextHeight(1.5);
    TkwCADExtendedData data;
    ASSERT_TRUE(o->GetExtData(data, "ACAD"));
    // An override takes two items: the variable's code under 1070, then its value. Here 140 stands
    // for the text height, and 1.5 follows as a real under 1040.
    ASSERT_EQ(data.DataCount(), 2);
    EXPECT_EQ(data.GetDataCode(0), 1070);
    EXPECT_EQ(data.Item(0).Int16, 140);
    EXPECT_EQ(data.GetDataCode(1), 1040);
    EXPECT_DOUBLE_EQ(data.Item(1).Double, 1.5);

    // Read back: heights are sizes, flags are 1 for true, unknown codes skip their value.
    TkwCADExtendedData in;
    // The list to be read needs the application name, the DSTYLE label and the braces around the
    // pairs. GetExtData gave the pairs alone, so the frame is added by hand.
    in.AddString(1001, "ACAD");
    in.AddString(1000, "DSTYLE");
    in.AddString(1002, "{");
    // Code 140 gets the real -3 and reads as height 3; the 0 beside it is not used. Code 999 is
    // unknown, and its value 140 has to be skipped with it, or it would be taken for the text
    // height's code and the pairs after it would slip by one. The value 35 for code 372 reads as
    // 0.35.
    for (auto [code, value] : {std::pair{140, 0}, {73, 1}, {999, 140}, {176, 1}, {372, 35}}) {
        in.AddInt16(1070, int16_t(code));
        if (code == 140)
            in.AddDouble(1040, -3);
        else
            in.AddInt16(1070, int16_t(value));
    }
    in.AddString(1002, "}");
    auto* r = conv->MakeObject<TkwDXFDimensionProperties>();
    r->RebaseOnStyle(s);
    // Turned off after the rebase, so a true DIMTIH on the override can come only from the data
    // read next. The last check shows that reading it did not write to the style.
    s->SetDIMTIH(false);
    r->SetExtData(in);
    EXPECT_DOUBLE_EQ(r->TextHeight(), 3);
    EXPECT_TRUE(r->DIMTIH());
    EXPECT_EQ(r->DIMCLRD().Color, 1u);
    EXPECT_DOUBLE_EQ(r->DIMLWE(), 0.35);
    const TkwDimNameVals marked = r->PropertiesInit();
    EXPECT_EQ(
        marked,
        TkwDimNameVals{}.Include(vnDIMTXT).Include(vnDIMTIH).Include(vnDIMCLRD).Include(vnDIMLWE));
    EXPECT_FALSE(s->DIMTIH());
}

// Every variable an override object can carry: its code, in code order, and its value item.
TEST_F(DimensionStyleTest, EveryOverrideTravelsAsItsDStyleCode) {
    TkwDXFDimensionStyle* s = Style("S");
    auto* o = conv->MakeObject<TkwDXFDimensionProperties>();
    o->RebaseOnStyle(s);
    o->SetScale(2);
    o->SetArrowSize(0.5);
    o->SetExtLineOffset(0.1);
    o->SetExtLineExt(0.2);
    o->SetDIMTIH(true);
    o->SetDIMTOH(true);
    o->SetDIMSE1(true);
    o->SetDIMSE2(true);
    o->SetTextPosVert(pvAbove);
    o->SetTextHeight(3);
    o->SetSizeCenterMark(0.4);
    o->SetDIMLFAC(5);
    o->SetTextOffset(0.6);
    o->SetDIMSAH(true);
    o->SetDIMTIX(1);
    // Three different colours, so that swapping the line, extension line and text colours would
    // show.
    TkwColorCAD red, green, blue;
    MakeColorCAD(acIndexColor, 1, red);
    MakeColorCAD(acIndexColor, 3, green);
    MakeColorCAD(acIndexColor, 5, blue);
    o->SetDIMCLRD(red);
    o->SetDIMCLRE(green);
    o->SetDIMCLRT(blue);
    o->SetDIMDEC(3);
    o->SetDIMSD1(true);
    o->SetDIMSD2(true);
    o->SetDIMLWD(0.35);
    o->SetDIMLWE(0.5);
    TkwCADExtendedData data;
    ASSERT_TRUE(o->GetExtData(data, "ACAD"));
    std::vector<int32_t> codes;
    // Even items are codes and odd items their values, hence the step of two.
    for (int32_t i = 0; i + 1 < data.DataCount(); i += 2) {
        EXPECT_EQ(data.GetDataCode(i), 1070);
        codes.push_back(data.Item(i).Int16);
    }
    EXPECT_EQ(codes,
              (std::vector<int32_t>{40,  41,  42,  44,  73,  74,  75,  76,  77,  140, 141, 144,
                                    147, 173, 174, 176, 177, 178, 271, 281, 282, 371, 372}));
    // The value items: reals as 1040, the rest as 1070; line weights as their codes.
    EXPECT_EQ(data.GetDataCode(1), 1040);
    // The value for position k in the code list is item 2k + 1. Code 77 is at position 8, so its
    // value is item 17; 177 at 16 gives item 33, and 371 at 21 gives item 43, where a weight of
    // 0.35 is written as 35.
    EXPECT_EQ(data.GetDataCode(17), 1070);
    EXPECT_EQ(data.Item(17).Int16, 1) << "DIMTAD above";
    EXPECT_EQ(data.Item(33).Int16, 3) << "DIMCLRE";
    EXPECT_EQ(data.Item(43).Int16, 35) << "DIMLWD";

    // Back into a fresh override: the same variables, marked.
    TkwCADExtendedData in;
    in.AddString(1001, "ACAD");
    in.AddString(1000, "DSTYLE");
    in.AddString(1002, "{");
    // Items under 1040 keep their value in Double and the others in Int16, so each is copied from
    // the field that matches its code.
    for (int32_t i = 0; i < data.DataCount(); ++i)
        if (data.GetDataCode(i) == 1040)
            in.AddDouble(1040, data.Item(i).Double);
        else
            in.AddInt16(1070, data.Item(i).Int16);
    in.AddString(1002, "}");
    auto* r = conv->MakeObject<TkwDXFDimensionProperties>();
    r->RebaseOnStyle(s);
    r->SetExtData(in);
    EXPECT_EQ(r->DimProps(), o->DimProps());
    // The marks need their own check: an override equal to the style's value could lose its mark
    // without any difference in DimProps.
    EXPECT_EQ(r->PropertiesInit(), o->PropertiesInit());
}

TEST_F(DimensionStyleTest, ArrowKindsMakeTheirStandardBlocksOnce) {
    TkwDXFDimensionStyle* s = FreshStyle();
    // Kind 19 is kept as a number only: the slot stays empty and no _USERARROW block appears in
    // the drawing.
    s->SetArrowType(19);
    EXPECT_EQ(s->ArrowType(), 19);
    EXPECT_EQ(s->DIMBLK(), nullptr);
    EXPECT_EQ(BlocksNamed("_USERARROW"), 0);

    // Two slots of this style, and later a slot of another style, ask for kind 0. They have to
    // share a single _CLOSEDFILLED block, which the pointer comparison and the count of 1 confirm.
    s->SetArrowType(0);
    s->SetArrowType1(0);
    // Loading a style keeps its kinds and makes no block.
    TkwDXFDimensionStyle* loaded = Style("T");
    EXPECT_EQ(loaded->DIMBLK(), nullptr);
    EXPECT_EQ(loaded->ArrowType(), 0);
    loaded->SetArrowType(0);
    EXPECT_EQ(loaded->DIMBLK(), s->DIMBLK());
    EXPECT_EQ(BlocksNamed("_CLOSEDFILLED"), 1);
    ASSERT_NE(s->DIMBLK(), nullptr);
    EXPECT_EQ(s->DIMBLK()->Name(), "_CLOSEDFILLED");
    EXPECT_EQ(s->ArrowType(), 0);
    // Above 20 is read as 0, 255 as not set.
    s->SetArrowType2(77);
    EXPECT_EQ(s->ArrowType2(), 0);
    s->SetArrowTypeL(255);
    // The stored kind becomes -1 for not set, while the getter still answers 0.
    EXPECT_EQ(s->DimProps().Arrows.LrBlk, -1);
    EXPECT_EQ(s->ArrowTypeL(), 0);

    // Without a database nothing changes.
    auto loose = MakeEntity<TkwDXFDimensionStyle>();
    loose->SetArrowType(3);
    EXPECT_EQ(loose->ArrowType(), 0);
    EXPECT_EQ(loose->DIMBLK(), nullptr);
}

TEST_F(DimensionStyleTest, FirstAndSecondArrowKindsKeepTheSeparateFlag) {
    TkwDXFDimensionStyle* s = Style("S");
    // Setting the first kind here changes the general, first and second kinds together, and DIMSAH
    // is off because both ends are alike.
    s->SetFirstArrowKind(3);
    EXPECT_EQ(s->ArrowType(), 3);
    EXPECT_EQ(s->ArrowType1(), 3);
    EXPECT_EQ(s->ArrowType2(), 3);
    EXPECT_FALSE(s->DIMSAH());
    // A second kind that differs from the first turns DIMSAH on and leaves the first at 3. Making
    // them equal again turns it off.
    s->SetSecondArrowKind(5);
    EXPECT_TRUE(s->DIMSAH());
    EXPECT_EQ(s->ArrowType1(), 3);
    EXPECT_EQ(s->ArrowType2(), 5);
    EXPECT_EQ(s->ArrowKind1(), 3);
    EXPECT_EQ(s->ArrowKind2(), 5);
    ASSERT_NE(s->DIMBLK2(), nullptr);
    EXPECT_EQ(s->DIMBLK2()->Name(), "_OBLIQUE");
    s->SetSecondArrowKind(3);
    EXPECT_FALSE(s->DIMSAH());
    EXPECT_EQ(s->ArrowType(), 3);
}

TEST_F(DimensionStyleTest, ArrowSlotsKeepTheStyleAmongTheBlockUsers) {
    TkwDXFDimensionStyle* s = FreshStyle();
    TkwDXFBlock* dot = StandardArrowBlock(conv.get(), 3);
    ASSERT_NE(dot, nullptr);
    s->SetDIMBLK(dot);
    // DIMBLK1 falls back to the general block while its own slot is empty. GetArrowBlock looks at
    // the slot itself, where 2 is the first arrow and 3 the second, so it still gives null.
    EXPECT_EQ(s->DIMBLK1(), dot);
    EXPECT_EQ(s->GetArrowBlock(2), nullptr);
    s->SetDIMBLK1(dot);
    EXPECT_EQ(s->ArrowType1(), 3);
    // The first slot still names the block, so the style stays among its references. It leaves
    // them only when that slot is emptied too, and IndexOf then gives a negative result.
    s->SetDIMBLK(nullptr);
    EXPECT_GE(dot->References()->IndexOf(s), 0);
    s->SetDIMBLK1(nullptr);
    EXPECT_LT(dot->References()->IndexOf(s), 0);

    // Freeing a block empties the slots that name it.
    s->SetDIMBLK2(dot);
    // The pointer to the block is not used after this call; the check goes through the style's
    // slot instead.
    conv->DeleteBlock(dot, true);
    EXPECT_EQ(s->GetArrowBlock(3), nullptr);
}

// The node is found inside the parser's tree, so the caller supplies the parser and keeps it for
// as long as the node is read.
TkwNode* DimStyleXmlNode(TkwParser& parser, const std::string& text) {
    EXPECT_TRUE(parser.LoadFromString(text));
    return dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
}

TEST_F(DimensionStyleTest, XmlNamesArrowBlocksAndMarksOverrides) {
    TkwDXFDimensionStyle* s = FreshStyle();
    s->SetName("S");
    TkwParser parser;
    // The short name 'dot' is matched to kind 3 and its block _DOT, and ToXML below writes the
    // block's full name.
    EXPECT_EQ(s->FromXML(DimStyleXmlNode(parser, "<x DimBlk1='dot' DimTxt='2.5'/>"), nullptr), 0);
    EXPECT_EQ(s->ArrowType1(), 3);
    ASSERT_NE(s->GetArrowBlock(2), nullptr);
    EXPECT_EQ(s->GetArrowBlock(2)->Name(), "_DOT");
    EXPECT_DOUBLE_EQ(s->TextHeight(), 2.5);

    TkwNode parent;
    TkwNode* n = s->ToXML(&parent, {});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetAttributeByName("DimBlk1")->ValueAsStr(), "_DOT");
    EXPECT_EQ(n->GetAttributeByName("DimBlk")->ValueAsStr(), "");
    EXPECT_NE(n->GetAttributeByName("DimTxt"), nullptr);
    EXPECT_NE(n->GetAttributeByName("DimPost"), nullptr);

    // An override object marks what it reads, ignores "Name" and writes nothing unmarked.
    auto* o = conv->MakeObject<TkwDXFDimensionProperties>();
    o->RebaseOnStyle(s);
    TkwNode empty;
    o->SaveOverridesToXML(&empty, {});
    EXPECT_EQ(empty.AttributeNodesCount(), 0);
    EXPECT_EQ(
        o->FromXML(DimStyleXmlNode(parser, "<x Name='Z' DimGap='0.5' DimPost='mm'/>"), nullptr), 0);
    // Reading DimPost leaves no mark, so DimGap is the only variable in the set, and the object's
    // name still reads as the style's S in spite of Name='Z'.
    EXPECT_EQ(o->PropertiesInit(), TkwDimNameVals{}.Include(vnDIMGAP));
    EXPECT_EQ(o->Name(), "S");
    TkwNode written;
    o->SaveOverridesToXML(&written, {});
    EXPECT_EQ(written.GetAttributeByName("Name"), nullptr);
    EXPECT_EQ(written.GetAttributeByName("DimGap")->ValueAsStr(), "0.5");
}

}  // namespace
}  // namespace ravlin
