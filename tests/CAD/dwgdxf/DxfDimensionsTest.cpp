// DIMENSION entities, DIMASSOC objects and LEADER entities of DXF files built here, read as text
// and as binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/Leader.h"
#include "CAD/model/Lines.h"
#include "CAD/model/TextStyle.h"
#include "DxfObjectsFixture.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// A drawing whose current dimension style is ISO, with a text style NOTES (handle 11), an arrow
// block TICKS (record 2A), a dimension block *D1 and the given entities and objects.
DxfPairs DimensionDrawing(const DxfPairs& AEntities, const DxfPairs& AObjects = {}) {
    DxfPairs p;
    // $DIMSTYLE names ISO, the style a dimension gets when it names none itself.
    p.Section("HEADER").Add({{9, "$ACADVER"}, {1, "AC1024"}, {9, "$DIMSTYLE"}, {2, "ISO"}});
    p.EndSection().Section("TABLES");
    p.Add({{0, "TABLE"}, {2, "STYLE"}, {0, "STYLE"}, {5, "11"}, {2, "NOTES"}, {0, "ENDTAB"}});
    // The block TICKS in the BLOCKS section carries only its name, so a handle of 2A in style data
    // leads to it through this record.
    p.Add({{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "2A"}, {2, "TICKS"}});
    p.Add(0, "ENDTAB");
    // Dimension styles have their handle in group 105, not 5. STANDARD comes first and ISO second,
    // so a fallback that simply took the first style would be noticed. Only ISO sets an arrow
    // size, 2.5.
    p.Add({{0, "TABLE"},
           {2, "DIMSTYLE"},
           {0, "DIMSTYLE"},
           {105, "30"},
           {2, "STANDARD"},
           {0, "DIMSTYLE"},
           {105, "31"},
           {2, "ISO"},
           {41, "2.5"},
           {0, "ENDTAB"}});
    p.EndSection().Section("BLOCKS");
    p.Add({{0, "BLOCK"}, {2, "TICKS"}, {0, "LINE"}, {11, "1"}, {0, "ENDBLK"}});
    p.Add({{0, "BLOCK"}, {2, "*D1"}, {0, "LINE"}, {11, "10"}, {0, "ENDBLK"}});
    p.Add({{0, "BLOCK"}, {2, "*Model_Space"}, {0, "ENDBLK"}});
    // The paper space holds a dimension of its own, handle 60, which the DIMASSOC test uses to
    // show that links also reach dimensions outside the model space.
    p.Add({{0, "BLOCK"}, {2, "*Paper_Space"}, {0, "DIMENSION"}, {5, "60"}, {2, "*D1"}});
    p.Add(0, "ENDBLK");
    // The model space block above is empty, so the given entities start at index 0 there, in the
    // order they were added.
    p.EndSection().Section("ENTITIES").Append(AEntities).EndSection();
    p.Section("OBJECTS").Append(AObjects).EndSection();
    return p;
}

// Each test runs once per file form, which GetParam() returns. Read builds the whole drawing
// around the given entities and keeps its converter for further lookups.
class DxfDimensions : public ::testing::TestWithParam<DxfForm> {
protected:
    // The first model-space entity of the drawing, as a dimension.
    TkwDXFDimension* Read(const DxfPairs& AEntities, const DxfPairs& AObjects = {}) {
        // Assigning FConv lets go of the converter of the previous read. Pointers obtained from an
        // earlier call must not be used after it, so the tests that loop over cases fetch
        // everything anew.
        FConv = ReadPairs(DimensionDrawing(AEntities, AObjects), GetParam());
        const TkwDXFEntity* model = FConv->ModelSpaceBlock();
        if (!model || model->Count() == 0) return nullptr;
        // Null when the first entity is of another type, so callers need one check for a missing
        // and a wrong entity.
        return dynamic_cast<TkwDXFDimension*>(model->GetEntity(0));
    }

    TkwConverterRef<> FConv;
};

// Two angles are kept apart: group 50 is the direction of the measurement, group 54 the rotation
// of the inserted block. With 50 at 30, Dimangle stays 30 whether 54 is absent or 90, and only
// Angle() changes from 0 to 90.
TEST_P(DxfDimensions, RotatedDimensionKeepsItsAngleWhileItsBlockIsInsertedByGroup54) {
    struct Case {
        const char* Group54;
        double InsertAngle;
    };
    for (const Case& c : {Case{nullptr, 0}, Case{"90", 90}}) {
        SCOPED_TRACE(c.Group54 ? c.Group54 : "no 54");
        DxfPairs dim;
        // The style name is padded to show that it is trimmed before the lookup. Group 41 is set
        // to 2 so that the check on Scale() would notice if it were taken as an insertion scale.
        // Points 15 and 16 have only an x value; their other coordinates must be 0.
        dim.Add({{0, "DIMENSION"}, {2, "*D1"}, {3, " ISO "}, {1, "<> mm"}, {10, "5"},
                 {20, "5"},        {11, "5"},  {21, "6"},    {12, "1"},    {22, "2"},
                 {13, "0"},        {23, "0"},  {14, "10"},   {24, "0"},    {15, "3"},
                 {16, "4"},        {41, "2"},  {50, "30"},   {53, "15"},   {70, "32"}});
        if (c.Group54) dim.Add(54, c.Group54);
        TkwDXFDimension* d = Read(dim);
        ASSERT_NE(d, nullptr);
        EXPECT_DOUBLE_EQ(d->Dimangle, 30);
        EXPECT_DOUBLE_EQ(d->Angle(), c.InsertAngle);
        EXPECT_EQ(d->Scale(), (TFPoint{1, 1, 1})) << "a dimension's block is never scaled";
        ASSERT_NE(d->Block(), nullptr);
        EXPECT_EQ(d->Block()->Name(), "*D1");
        ASSERT_NE(d->Style(), nullptr);
        EXPECT_EQ(d->Style()->Name(), "ISO");
        EXPECT_EQ(d->DefPoint(), (TFPoint{5, 5, 0}));
        EXPECT_EQ(d->MiddlePoint(), (TFPoint{5, 6, 0}));
        EXPECT_EQ(d->Point(), (TFPoint{1, 2, 0}));
        EXPECT_EQ(d->LinDefPoint1(), (TFPoint{0, 0, 0}));
        EXPECT_EQ(d->LinDefPoint2(), (TFPoint{10, 0, 0}));
        EXPECT_EQ(d->RadDefPoint(), (TFPoint{3, 0, 0}));
        EXPECT_EQ(d->ArcDefPoint(), (TFPoint{4, 0, 0}));
        EXPECT_EQ(d->Flags(), 32);
        // The 32 in group 70 is a flag on top of the type, so the type is still the rotated one,
        // while Flags() returns the whole value.
        EXPECT_EQ(d->DimType(), dmtRotHorVert);
        EXPECT_EQ(d->TextOverride(), "<> mm");
        EXPECT_DOUBLE_EQ(d->TextRotation(), 15);
    }
}

TEST_P(DxfDimensions, StyleIsNamedByGroup3ElseByTheHeader) {
    struct Case {
        const char* Group3;
        const char* Style;
    };
    // An empty group 3 counts as no name and falls back to the header's style, just like a missing
    // one; a padded name is trimmed and then wins over the header.
    for (const Case& c : {Case{nullptr, "ISO"}, Case{"", "ISO"}, Case{" STANDARD ", "STANDARD"}}) {
        SCOPED_TRACE(c.Group3 ? c.Group3 : "no 3");
        DxfPairs dim;
        dim.Add({{0, "DIMENSION"}, {2, "*D1"}});
        if (c.Group3) dim.Add(3, c.Group3);
        TkwDXFDimension* d = Read(dim);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->Style(), nullptr);
        EXPECT_EQ(d->Style()->Name(), c.Style);
    }
}

TEST_P(DxfDimensions, DStyleDataGiveTheDimensionItsOwnArrowTextStyleAndSizes) {
    DxfPairs dim;
    // Between the braces the items go in twos: a 1070 with the group code to override, then its
    // value. 1070/41 followed by 1040/4 sets the arrow size to 4. After 1070/343 the next 1070 is
    // a value, 1, and must not be read as another code, or the pairs behind it would shift.
    dim.Add({{0, "DIMENSION"},
             {5, "50"},
             {2, "*D1"},
             {3, "ISO"},
             {1001, "ACAD"},
             {1000, "DSTYLE"},
             {1002, "{"},
             {1070, "342"},
             {1005, "2A"},
             {1070, "340"},
             {1005, "11"},
             {1070, "41"},
             {1040, "4"},
             {1070, "343"},
             {1070, "1"},
             {1070, "344"},
             {1005, "FFFF"},
             {1002, "}"}});
    TkwDXFDimension* d = Read(dim);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->PropertiesStyle(), nullptr);
    ASSERT_NE(d->DIMBLK(), nullptr);
    EXPECT_EQ(d->DIMBLK()->Name(), "TICKS");
    ASSERT_NE(d->TextStyle(), nullptr);
    EXPECT_EQ(d->TextStyle()->Name(), "NOTES");
    EXPECT_DOUBLE_EQ(d->ArrowSize(), 4);
    // A value of the wrong kind, and a handle nothing has, leave the style's arrows.
    EXPECT_EQ(d->DIMBLK1(), d->DIMBLK());
    EXPECT_EQ(d->DIMBLK2(), d->DIMBLK());
    // The style itself keeps its own arrow and size.
    ASSERT_NE(d->Style(), nullptr);
    // The style is shared by every dimension that names it, so overrides belong in the dimension's
    // own properties and must not be written through to it.
    EXPECT_EQ(d->Style()->DIMBLK(), nullptr);
    EXPECT_DOUBLE_EQ(d->Style()->ArrowSize(), 2.5);
}

TEST_P(DxfDimensions, WithoutDStyleDataTheDimensionFollowsItsStyle) {
    DxfPairs dim;
    // The ACAD data is present, but its first string is not DSTYLE, so it must not be taken for
    // overrides.
    dim.Add({{0, "DIMENSION"}, {2, "*D1"}, {3, "ISO"}, {1001, "ACAD"}, {1000, "OTHER"}});
    TkwDXFDimension* d = Read(dim);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Properties()->PropertiesInit().Empty());
    EXPECT_DOUBLE_EQ(d->ArrowSize(), 2.5);
}

TEST_P(DxfDimensions, DimAssocLinksTheDimensionToWhatItMeasures) {
    DxfPairs entities;
    // The line comes second, so it is entity 1 of the model space, after the dimension at index 0.
    entities.Add({{0, "DIMENSION"}, {5, "50"}, {2, "*D1"}, {0, "LINE"}, {5, "51"}, {11, "4"}});
    struct Case {
        const char* Name;
        const char* Owner;
        const char* Pointer;
        int32_t Found;  // 0: nothing; 1: the model's dimension; 2: the paper space's
    };
    const Case cases[] = {
        {"model space", "50", "51", 1},
        {"paper-space block", "60", "51", 2},
        {"unknown dimension", "99", "51", 0},
        {"no pointer", "50", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DxfPairs objects;
        // Group 330 names the dimension and 331 the entity it measures. Handle 99 belongs to
        // nothing, and a pointer of 0 names no entity; in both cases no link is made.
        objects.Add({{0, "DIMASSOC"}, {5, "70"}, {330, c.Owner}, {331, c.Pointer}});
        TkwDXFDimension* model = Read(entities, objects);
        ASSERT_NE(model, nullptr);
        const TkwDXFEntity* line = FConv->ModelSpaceBlock()->GetEntity(1);
        auto* paper = dynamic_cast<TkwDXFDimension*>(
            FConv->BlockByName("*Paper_Space") ? FConv->BlockByName("*Paper_Space")->GetEntity(0)
                                               : nullptr);
        ASSERT_NE(paper, nullptr);
        // Both dimensions are checked in each case, so a link that lands on the wrong one fails as
        // well as a missing one.
        EXPECT_EQ(model->Associated(), c.Found == 1 ? line : nullptr);
        EXPECT_EQ(paper->Associated(), c.Found == 2 ? line : nullptr);
    }
}

TEST_P(DxfDimensions, AMeasuredEntityDroppedLaterIsNoLongerNamed) {
    DxfPairs entities;
    entities.Add({{0, "DIMENSION"}, {5, "50"}, {2, "*D1"}, {0, "LINE"}, {5, "51"}, {11, "4"}});
    DxfPairs objects;
    objects.Add({{0, "DIMASSOC"}, {5, "70"}, {330, "50"}, {331, "51"}});
    TkwDXFDimension* d = Read(entities, objects);
    ASSERT_NE(d, nullptr);
    TkwDXFEntity* line = FConv->ModelSpaceBlock()->GetEntity(1);
    // The link must exist before the line is dropped, otherwise the null at the end would prove
    // nothing.
    ASSERT_EQ(d->Associated(), line);
    // From here on the line's pointer may no longer be followed; the dimension has to have
    // forgotten it by itself.
    FConv->DropObject(line);
    ASSERT_EQ(FConv->ModelSpaceBlock()->Count(), 1);
    EXPECT_EQ(d->Associated(), nullptr);
}

// ---- LEADER ----

DxfPairs LeaderPairs(std::initializer_list<std::pair<int32_t, std::string>> extra) {
    DxfPairs p;
    // Each group 10 starts a new vertex and the 20 after it completes it, which gives (0, 5) and
    // (10, 0). The extra pairs come after the vertices.
    p.Add({{0, "LEADER"}, {3, "ISO"}, {10, "0"}, {20, "5"}, {10, "10"}, {20, "0"}});
    p.Add(extra);
    return p;
}

TEST_P(DxfDimensions, LeaderTakesItsVerticesStyleAndPathType) {
    // 71 = 0 turns the arrowhead off and 72 = 1 makes the path a spline.
    FConv = ReadPairs(DimensionDrawing(LeaderPairs({{71, "0"}, {72, "1"}})), GetParam());
    auto* l = dynamic_cast<TkwDXFLeader*>(FConv->ModelSpaceBlock()->GetEntity(0));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->ControlCount(), 2);
    EXPECT_EQ(l->GetControlPoint(0), (TFPoint{0, 5, 0}));
    EXPECT_EQ(l->GetControlPoint(1), (TFPoint{10, 0, 0}));
    EXPECT_FALSE(l->Arrowhead());
    EXPECT_TRUE(l->IsSpline());
    ASSERT_NE(l->DimStyle(), nullptr);
    EXPECT_EQ(l->DimStyle()->Name(), "ISO");
    EXPECT_DOUBLE_EQ(l->ArrowSize(), 2.5) << "the style's";
    // The file contains no knots, so the leader has to make them for its two control points.
    EXPECT_EQ(l->KnotCount(), 6);
}

TEST_P(DxfDimensions, LeaderDStyleDataGiveArrowSizeScaleAndBlock) {
    struct Case {
        const char* Name;
        const char* Handle;  // of the 341 override; none when null
        const char* Block;   // the leader arrow's block name; none when null
    };
    // Handle 0 is a value, not a missing one: it selects the block _CLOSEDFILLED, although the
    // drawing defines no block of that name. Without a 341 override the leader's own slot stays
    // null.
    for (const Case& c : {Case{"handle 0", "0", "_CLOSEDFILLED"}, Case{"handle 2A", "2A", "TICKS"},
                          Case{"none", nullptr, nullptr}}) {
        SCOPED_TRACE(c.Name);
        // The size is given as -4 and expected as 4: the sign is dropped.
        DxfPairs leader = LeaderPairs({{1001, "ACAD"},
                                       {1000, "DSTYLE"},
                                       {1002, "{"},
                                       {1070, "41"},
                                       {1040, "-4"},
                                       {1070, "40"},
                                       {1040, "2"}});
        if (c.Handle) leader.Add({{1070, "341"}, {1005, c.Handle}});
        // The closing brace is added last, so that an optional 341 pair still lies inside the
        // braces.
        leader.Add(1002, "}");
        FConv = ReadPairs(DimensionDrawing(leader), GetParam());
        auto* l = dynamic_cast<TkwDXFLeader*>(FConv->ModelSpaceBlock()->GetEntity(0));
        ASSERT_NE(l, nullptr);
        EXPECT_DOUBLE_EQ(l->ArrowSize(), 4);
        EXPECT_DOUBLE_EQ(l->ArrowScale(), 2);
        const TkwDXFBlock* own = l->Properties()->GetArrowBlock(TkwDXFDimensionStyle::SlotLeader);
        if (!c.Block) {
            EXPECT_EQ(own, nullptr);
            continue;
        }
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->Name(), c.Block);
    }
}

TEST_P(DxfDimensions, AnAnnotatedLeaderRunsItsLastSegmentBackOverTheText) {
    struct Case {
        const char* Name;
        const char* AnnotationType;
        const char* Tad;
        std::vector<TFPoint> Vertices;
    };
    // The extra vertex needs both a text annotation (73 = 0) and text placed above the line (77 =
    // 1). The path then runs back from x = 10 by the annotation's width of 4 plus the gap of 1, to
    // x = 5.
    const Case cases[] = {
        {"no annotation", "3", "1", {{0, 5, 0}, {10, 0, 0}}},
        {"text centred", "0", "0", {{0, 5, 0}, {10, 0, 0}}},
        {"text above", "0", "1", {{0, 5, 0}, {10, 0, 0}, {5, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Override 77 has an integer value, so its code and its value are both written as 1070;
        // 147 is followed by a real, 1040.
        FConv = ReadPairs(DimensionDrawing(LeaderPairs({{73, c.AnnotationType},
                                                        {41, "4"},
                                                        {211, "1"},
                                                        {1001, "ACAD"},
                                                        {1000, "DSTYLE"},
                                                        {1002, "{"},
                                                        {1070, "77"},
                                                        {1070, c.Tad},
                                                        {1070, "147"},
                                                        {1040, "1"},
                                                        {1002, "}"}})),
                          GetParam());
        auto* l = dynamic_cast<TkwDXFLeader*>(FConv->ModelSpaceBlock()->GetEntity(0));
        ASSERT_NE(l, nullptr);
        // Collecting the points first lets one comparison check their number, order and
        // coordinates.
        std::vector<TFPoint> got;
        for (int32_t i = 0; i < l->ControlCount(); ++i) got.push_back(l->GetControlPoint(i));
        EXPECT_EQ(got, c.Vertices);
        EXPECT_EQ(l->WeightCount(), 0) << "41 is the annotation's width, not a weight";
    }
}

// Every TEST_P above runs in both forms. The form's name becomes the end of the test's name, so it
// has to be unique and consist of characters that gtest accepts there.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfDimensions,
                         ::testing::Values(DxfForm::Text, DxfForm::Binary),
                         [](const auto& info) { return std::string(FormName(info.param)); });

}  // namespace
