// Multiline styles and multilines of a DXF file, read as text and as binary DXF into a database.
#include <gtest/gtest.h>

#include <string>

#include "CAD/dwgdxf/DxfMLines.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/MLines.h"
#include "CAD/model/Polylines.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// A line-type table with DASHED, the multiline pairs given, and in OBJECTS the style "TWO"
// with two elements, as files put them: after the entities.
std::string MLineFile(const std::string& entities, int32_t styleFlags = 0) {
    // Within the style, position decides what a group means. Color 62 before the first 49 belongs
    // to the style, and after a 49 it belongs to that element. The element at 0.5 thus gets color
    // 1 and DASHED, the one at -0.5 gets color 420 and BYLAYER.
    return Pairs({{0, "SECTION"},
                  {2, "TABLES"},
                  {0, "TABLE"},
                  {2, "LTYPE"},
                  {0, "LTYPE"},
                  {2, "DASHED"},
                  {70, "0"},
                  {0, "ENDTAB"},
                  {0, "ENDSEC"},
                  {0, "SECTION"},
                  {2, "ENTITIES"}}) +
           entities + Pairs({{0, "ENDSEC"},     {0, "SECTION"},
                             {2, "OBJECTS"},    {0, "DICTIONARY"},
                             {5, "C"},          {3, "ACAD_MLINESTYLE"},
                             {350, "17"},       {0, "DICTIONARY"},
                             {5, "17"},         {330, "C"},
                             {3, "TWO"},        {350, "18"},
                             {0, "MLINESTYLE"}, {5, "18"},
                             {330, "17"},       {100, "AcDbMlineStyle"},
                             {2, "TWO"},        {70, std::to_string(styleFlags)},
                             {3, ""},           {62, "5"},
                             {51, "90"},        {52, "90"},
                             {71, "2"},         {49, "0.5"},
                             {62, "1"},         {6, "DASHED"},
                             {49, "-0.5"},      {420, "16711680"},
                             {6, "BYLAYER"},    {0, "ENDSEC"},
                             {0, "EOF"}});
}

// Two vertices along X, each with one list per element: (offset along the miter, 0).
const std::string kTwoVertexMLine =
    Pairs({{0, "MLINE"}, {5, "40"},    {8, "0"},    {100, "AcDbMline"}, {2, "TWO"}, {340, "18"},
           {40, "2"},    {70, "1"},    {71, "3"},   {72, "2"},          {73, "2"},  {10, "0"},
           {20, "0"},    {30, "0"},    {210, "0"},  {220, "0"},         {230, "1"}, {11, "0"},
           {21, "0"},    {31, "0"},    {12, "1"},   {22, "0"},          {32, "0"},  {13, "0"},
           {23, "1"},    {33, "0"},    {74, "2"},   {41, "0.5"},        {41, "0"},  {75, "0"},
           {74, "2"},    {41, "-0.5"}, {41, "0"},   {75, "0"},          {11, "10"}, {21, "0"},
           {31, "0"},    {12, "1"},    {22, "0"},   {32, "0"},          {13, "0"},  {23, "1"},
           {33, "0"},    {74, "2"},    {41, "0.5"}, {41, "0"},          {75, "0"},  {74, "1"},
           {41, "-0.5"}, {75, "0"}});

class DxfMLines : public DxfModelSpaceTest {};

TEST_P(DxfMLines, AStyleKeepsItsElementsInFileOrder) {
    // No entities are needed, because the style comes from OBJECTS alone.
    auto conv = ReadText(MLineFile(""));
    TkwDXFEntity* styles = conv->GetSection(csMLineStyles);
    ASSERT_NE(styles, nullptr);
    auto* style = dynamic_cast<TkwMLineStyle*>(styles->FindEntByName("TWO"));
    ASSERT_NE(style, nullptr);
    // Color 5 stands before the first element; taking the later 62 of an element instead would
    // give 1.
    EXPECT_EQ(style->ColorCAD().Color, 5u);
    ASSERT_EQ(style->Count(), 2);
    const TkwMLineEntry* first = style->GetEntry(0);
    const TkwMLineEntry* second = style->GetEntry(1);
    EXPECT_EQ(first->Offset(), 0.5);
    EXPECT_EQ(first->ColorCAD().Color, 1u);
    ASSERT_NE(first->LineType(), nullptr);
    EXPECT_EQ(first->LineType()->Name(), "DASHED");
    EXPECT_EQ(second->Offset(), -0.5);
    // The second element has only group 420. Its value 16711680 is 0xFF0000 in the file, with red
    // in the high byte, so the bytes change places on the way in.
    EXPECT_EQ(second->ColorCAD().Active, acRGBColor);
    EXPECT_EQ(second->ColorCAD().Color, 0x0000FFu);  // red, kept with red in the low byte
    ASSERT_NE(second->LineType(), nullptr);
    // The line-type table of this file lists only DASHED, yet BYLAYER must still lead to a line
    // type and not to null.
    EXPECT_EQ(second->LineType()->Name(), "BYLAYER");
}

TEST_P(DxfMLines, VerticesKeepTheirOwnPointsAndListsAndBuildTheElements) {
    // In this multiline, group 11 starts a vertex, 12 and 13 give its direction and miter, and
    // each 74 opens the value list of one element. Group 10 is a point of the entity itself and
    // adds no vertex, so two vertices are expected.
    auto conv = ReadText(MLineFile(kTwoVertexMLine));
    auto* mline = Entity<TkwCADMLine>(0);
    ASSERT_NE(mline, nullptr);
    ASSERT_NE(mline->Style(), nullptr);
    EXPECT_EQ(mline->Style()->Name(), "TWO");
    EXPECT_EQ(mline->ScaleFactor(), 2);
    EXPECT_EQ(mline->Justify(), 1);
    EXPECT_EQ(mline->Flags(), 3);
    ASSERT_EQ(mline->ItemsCount(), 2);
    const TkwMVertex* last = mline->GetItem(1);
    // Each vertex needs its own point and lists. If the second wrote into the first, X would be 10
    // in both or the lists would pile up.
    EXPECT_EQ(last->Point().X, 10);
    EXPECT_EQ(last->Miter().Y, 1);
    ASSERT_EQ(last->ParamsCount(), 2);
    EXPECT_EQ(last->GetPCount(1), 2);  // one value, padded
    EXPECT_EQ(last->GetParam(1, 0), -0.5f);
    EXPECT_EQ(mline->GetItem(0)->GetParam(0, 0), 0.5f);
    // Built once the style was found by name: two closed polylines, at +0.5 and -0.5.
    const TkwDXFBlock* block = mline->OwnBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        auto* poly = dynamic_cast<const TkwDXFPolyline*>(block->GetEntity(i));
        ASSERT_NE(poly, nullptr);
        // Flags 3 include the value 2, which marks a closed multiline, so both element polylines
        // are closed as well.
        EXPECT_TRUE(poly->Closed());
        ASSERT_EQ(poly->VertexCount(), 2);
        EXPECT_EQ(poly->GetVertex(1)->Point().X, 10);
        // A point is the vertex moved along its miter by the first list value: 0 + 1 * 0.5 gives Y
        // 0.5, and -0.5 gives -0.5. The scale factor 2 is not applied again, or the lines would
        // lie at 1 and -1.
        EXPECT_EQ(poly->GetVertex(1)->Point().Y, i == 0 ? 0.5 : -0.5);
    }
    // The box follows the built elements; the vertices themselves all lie at Y 0.
    EXPECT_EQ(mline->Box().Top, 0.5);
}

TEST_P(DxfMLines, ParametersBeforeAnyVertexOrListAreIgnored) {
    // The first 41 and 74 come before any vertex, and the 41 with 3 comes after the vertex but
    // before its first list. None of them has a place to go, so only 0.25, behind the last 74, is
    // kept. Storing the early ones would leave more than one list or a wrong first value.
    auto conv = ReadText(MLineFile(Pairs({{0, "MLINE"},
                                          {2, "TWO"},
                                          {41, "7"},
                                          {74, "2"},
                                          {10, "0"},
                                          {20, "0"},
                                          {11, "0"},
                                          {21, "0"},
                                          {41, "3"},
                                          {74, "1"},
                                          {41, "0.25"}})));
    auto* mline = Entity<TkwCADMLine>(0);
    ASSERT_NE(mline, nullptr);
    ASSERT_EQ(mline->ItemsCount(), 1);
    ASSERT_EQ(mline->GetItem(0)->ParamsCount(), 1);
    EXPECT_EQ(mline->GetItem(0)->GetParam(0, 0), 0.25f);
}

TEST_P(DxfMLines, AnUnknownStyleNameBuildsNothing) {
    // The file defines only TWO. The multiline stays in the drawing with its vertex, but without a
    // style there are no elements to build, so OwnBlock remains null. Code using either pointer
    // has to allow for that.
    auto conv = ReadText(
        MLineFile(Pairs({{0, "MLINE"}, {2, "NONE"}, {11, "0"}, {21, "0"}, {74, "1"}, {41, "0"}})));
    auto* mline = Entity<TkwCADMLine>(0);
    ASSERT_NE(mline, nullptr);
    EXPECT_EQ(mline->Style(), nullptr);
    EXPECT_EQ(mline->OwnBlock(), nullptr);
}

// The parameter is false for text and true for binary DXF, and the lambda turns it into the last
// part of the test name.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfMLines, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Binary" : "Text";
                         });

}  // namespace
