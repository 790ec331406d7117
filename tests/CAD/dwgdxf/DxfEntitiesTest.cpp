// The simple entities of a DXF file, read as text and as binary DXF into a database.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "CAD/model/Circles.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// Feeds short lists of DXF group codes to the reader and checks the entities that arrive in the
// model space: lines, points, circles, arcs, ellipses, faces, rays. A test calls Read, or ReadText
// for a file with its own sections, which fills FModel and returns the converter; it then fetches
// entities by index through Entity, which gives null for a wrong class or an index past the end.
// FModel is a bare pointer into the drawing, so a test holds the returned converter until it ends.
// The suite runs once for text and once for binary DXF, with the same expectations.
class DxfEntities : public DxfModelSpaceTest {};

// EXPECT rather than ASSERT, so that a wrong X does not hide a wrong Y or Z. The comparison allows
// a few units in the last place and no fixed tolerance, which suits coordinates taken straight
// from the file but not computed ones.
void ExpectEntityPoint(const TFPoint& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.X, x);
    EXPECT_DOUBLE_EQ(p.Y, y);
    EXPECT_DOUBLE_EQ(p.Z, z);
}

TEST_P(DxfEntities, LinesKeepThicknessExtrusionAndCommonValues) {
    // The first line sets each checked value away from its default, so a dropped group code shows
    // up. The 3DLINE gives just the two X values and stands second to prove that the older name
    // yields the same class.
    auto conv = Read(Pairs({{0, "LINE"},
                            {8, "WALLS"},
                            {62, "3"},
                            {39, "2.5"},
                            {10, "1"},
                            {20, "2"},
                            {30, "3"},
                            {11, "4"},
                            {21, "5"},
                            {31, "6"},
                            {210, "0"},
                            {220, "0"},
                            {230, "-1"},
                            {0, "3DLINE"},
                            {10, "7"},
                            {11, "8"}}));
    ASSERT_EQ(FModel->Count(), 2);
    auto* line = Entity<TkwDXFLine>(0);
    ASSERT_NE(line, nullptr);
    ExpectEntityPoint(line->Point(), 1, 2, 3);
    ExpectEntityPoint(line->Point1(), 4, 5, 6);
    EXPECT_DOUBLE_EQ(line->ZThick(), 2.5);
    ExpectEntityPoint(line->Extrusion(), 0, 0, -1);
    ASSERT_NE(line->Layer(), nullptr);
    EXPECT_EQ(line->Layer()->Name(), "WALLS");
    EXPECT_EQ(line->ColorCAD().Color, 3u);
    auto* old = Entity<TkwDXFLine>(1);
    ASSERT_NE(old, nullptr) << "3DLINE reads as a line";
    EXPECT_DOUBLE_EQ(old->Point1().X, 8);
}

// Entities of one kind in a row: each one starts from the defaults, whatever the one before it
// set; a name in another case is the same kind.
TEST_P(DxfEntities, EachEntityOfARunStartsFromTheDefaults) {
    // Index 0 sets everything, index 1 sets only the end X, and index 2, spelled in lower case,
    // has no pairs at all. The circles repeat the idea: index 3 sets centre, thickness and colour,
    // index 4 only a radius. A value leaking from one entity to the next would show at 1, 2 or 4.
    auto conv = Read(
        Pairs({{0, "LINE"}, {8, "WALLS"}, {62, "3"},     {420, "255"}, {39, "2.5"}, {48, "4"},
               {60, "1"},   {370, "50"},  {10, "1"},     {20, "2"},    {30, "3"},   {11, "4"},
               {21, "5"},   {31, "6"},    {210, "0"},    {220, "0"},   {230, "-1"}, {0, "LINE"},
               {11, "9"},   {0, "line"},  {0, "CIRCLE"}, {10, "7"},    {20, "8"},   {39, "1"},
               {40, "5"},   {62, "1"},    {0, "CIRCLE"}, {40, "2"}}));
    ASSERT_EQ(FModel->Count(), 5);
    for (int32_t i : {1, 2}) {
        auto* line = Entity<TkwDXFLine>(i);
        ASSERT_NE(line, nullptr) << i;
        ExpectEntityPoint(line->Point(), 0, 0, 0);
        // Index 1 gave group 11 as 9, so its end is (9, 0, 0); index 2 gave nothing and ends at
        // the origin.
        ExpectEntityPoint(line->Point1(), i == 1 ? 9 : 0, 0, 0);
        EXPECT_DOUBLE_EQ(line->ZThick(), 0) << i;
        ExpectEntityPoint(line->Extrusion(), 0, 0, 1);
        ASSERT_NE(line->Layer(), nullptr) << i;
        EXPECT_EQ(line->Layer()->Name(), "0") << i;
        EXPECT_EQ(line->ColorCAD().Active, acIndexColor) << i;
        // 256 is the colour index that means "by layer", the value of an entity without a group
        // 62.
        EXPECT_EQ(line->ColorCAD().Color, 256u) << i;
        EXPECT_DOUBLE_EQ(line->LineTypeScale(), 1) << i;
        EXPECT_TRUE(line->Visibility()) << i;
        // The default weight is not spelled out here; it only has to differ from the 50 that group
        // 370 gave the first line.
        EXPECT_NE(line->LineWeight(), Entity<TkwDXFLine>(0)->LineWeight()) << i;
    }
    auto* first = Entity<TkwDXFLine>(0);
    ASSERT_NE(first, nullptr);
    // Group 60 with value 1 hides the entity. The first line has both an index colour (62) and a
    // true colour (420), and the true colour wins, whichever place it has among the pairs checked
    // here.
    EXPECT_FALSE(first->Visibility());
    EXPECT_EQ(first->ColorCAD().Active, acRGBColor);
    auto* circle = Entity<TkwDXFCircle>(4);
    ASSERT_NE(circle, nullptr);
    ExpectEntityPoint(circle->Point(), 0, 0, 0);
    EXPECT_DOUBLE_EQ(circle->ZThick(), 0);
    EXPECT_DOUBLE_EQ(circle->Radius(), 2);
    EXPECT_EQ(circle->ColorCAD().Color, 256u);
}

// More layers than the reader remembers look-ups for, named in turns and in either case: each
// entity has the layer of its own name.
TEST_P(DxfEntities, EntitiesFindTheirLayersAmongMany) {
    // 600 lines over 150 layers name each layer four times. As 37 and 150 share no factor, the
    // first 150 lines name 150 different layers, and a layer comes back only after all the others
    // were named.
    constexpr int32_t kLayers = 150, kLines = 600;
    std::string file = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    // Colours run from 1 to 150 here, so no two layers share one, and a line on the wrong layer
    // fails on the colour as well as on the name. The remainder by 250 would keep the index within
    // the colour table for a larger kLayers.
    for (int32_t i = 0; i < kLayers; ++i)
        file += Pairs(
            {{0, "LAYER"}, {2, "Layer" + std::to_string(i)}, {62, std::to_string(1 + i % 250)}});
    file += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int32_t i = 0; i < kLines; ++i) {
        const int32_t layer = (i * 37) % kLayers;
        file += Pairs({{0, "LINE"},
                       {8, (i % 3 == 0 ? "LAYER" : "Layer") + std::to_string(layer)},
                       {10, std::to_string(layer)}});
    }
    // ReadText, not Read, since the text already has its own TABLES and ENTITIES sections.
    auto conv = ReadText(file + "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(FModel->Count(), kLines);
    for (int32_t i = 0; i < kLines; ++i) {
        auto* line = Entity<TkwDXFLine>(i);
        ASSERT_NE(line, nullptr) << i;
        ASSERT_NE(line->Layer(), nullptr) << i;
        const int32_t layer = int32_t(line->Point().X);
        // The expected spelling is the one of the table, "Layer111", also for the lines that wrote
        // it in capitals: the entity points to the table's entry and takes no name of its own.
        EXPECT_EQ(line->Layer()->Name(), "Layer" + std::to_string(layer)) << i;
        EXPECT_EQ(line->Layer()->ColorCAD().Color, uint32_t(1 + layer % 250)) << i;
    }
}

TEST_P(DxfEntities, FourCorneredEntitiesKeepTheirCornersAndEdgeFlags) {
    // Only the fourth corner has a Z, so the others must come out at 0 and the 1 must not spread
    // to them. The string ends in a line break, which lets the next "0" group follow directly.
    const std::string corners = Pairs({{10, "0"},
                                       {20, "0"},
                                       {11, "4"},
                                       {21, "0"},
                                       {12, "0"},
                                       {22, "3"},
                                       {13, "4"},
                                       {23, "3"},
                                       {33, "1"}});
    // The trailing 70 belongs to the 3DFACE alone, as the last entity of the file.
    auto conv =
        Read("0\nSOLID\n" + corners + "0\nTRACE\n" + corners + "0\n3DFACE\n" + corners + "70\n5\n");
    ASSERT_EQ(FModel->Count(), 3);
    auto* solid = Entity<TkwDXFSolid>(0);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->EntType(), ceSolid);
    ExpectEntityPoint(solid->Point1(), 4, 0, 0);
    ExpectEntityPoint(solid->Point2(), 0, 3, 0);
    ExpectEntityPoint(solid->Point3(), 4, 3, 1);
    ASSERT_NE(Entity<TkwDXFTrace>(1), nullptr);
    auto* face = Entity<TkwDXF3dFace>(2);
    ASSERT_NE(face, nullptr);
    // 5 is 1 + 4, the bits of the first and the third edge.
    EXPECT_EQ(face->Flags(), 5) << "invisible edges";
    ExpectEntityPoint(face->Point3(), 4, 3, 1);
}

// A file without a line-type table: an entity naming no line type or BYLAYER, in the model
// space or in a block, takes the BYLAYER entry the read adds; one naming a line type the file
// lacks is left with none.
TEST_P(DxfEntities, EntitiesWithoutALineTypeTableTakeTheAddedByLayer) {
    // The block's line comes before the entities, so the added entry has to reach entities of both
    // sections. In the model space, indexes 0 to 4 are a line without a type, a line naming
    // "ByLayer" in mixed case, a circle, a text and a polyline; index 5 names the missing DASHED.
    auto conv =
        ReadText("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nPART\n10\n0\n20\n0\n" +
                 Pairs({{0, "LINE"}, {6, "BYLAYER"}, {11, "1"}, {0, "ENDBLK"}, {0, "ENDSEC"}}) +
                 "0\nSECTION\n2\nENTITIES\n" +
                 Pairs({{0, "LINE"},
                        {11, "1"},
                        {0, "LINE"},
                        {6, "ByLayer"},
                        {11, "1"},
                        {0, "CIRCLE"},
                        {40, "1"},
                        {0, "TEXT"},
                        {1, "A"},
                        {0, "POLYLINE"},
                        {66, "1"},
                        {0, "VERTEX"},
                        {10, "1"},
                        {0, "SEQEND"},
                        {0, "LINE"},
                        {6, "DASHED"},
                        {11, "1"}}) +
                 "0\nENDSEC\n0\nEOF\n");
    ASSERT_NE(FModel, nullptr);
    // Six, not eight: VERTEX and SEQEND belong to the polyline and do not count as entities of the
    // model space.
    ASSERT_EQ(FModel->Count(), 6);
    const TkwDXFEntity* byLayer = conv->LTypeByName("BYLAYER");
    ASSERT_NE(byLayer, nullptr);
    // Compares pointers, so an equal but separate BYLAYER entry would fail.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(FModel->GetEntity(i)->LineType(), byLayer) << i;
    EXPECT_EQ(FModel->GetEntity(5)->LineType(), nullptr);
    TkwDXFEntity* block = conv->BlockByName("PART");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Count(), 1);
    EXPECT_EQ(block->GetEntity(0)->LineType(), byLayer);
}

TEST_P(DxfEntities, PointsKeepPositionAndThickness) {
    auto conv = Read(Pairs({{0, "POINT"}, {10, "5"}, {20, "6"}, {30, "7"}, {39, "1.5"}}));
    auto* point = Entity<TkwDXFPoint>(0);
    ASSERT_NE(point, nullptr);
    ExpectEntityPoint(point->Point(), 5, 6, 7);
    EXPECT_DOUBLE_EQ(point->ZThick(), 1.5);
}

TEST_P(DxfEntities, CirclesAndArcsTakeTheirDefaults) {
    // The first circle has no radius at all and the third has 1e-12, below the 1e-9 limit, so both
    // must come out as 1. The first arc has a start but no end; the second has both and must keep
    // them.
    auto conv = Read(Pairs({{0, "CIRCLE"},
                            {10, "1"},
                            {20, "2"},
                            {0, "CIRCLE"},
                            {40, "2.5"},
                            {0, "CIRCLE"},
                            {40, "1e-12"},
                            {0, "ARC"},
                            {40, "3"},
                            {50, "45"},
                            {0, "ARC"},
                            {40, "3"},
                            {50, "10"},
                            {51, "20"}}));
    ASSERT_EQ(FModel->Count(), 5);
    struct Case {
        double Radius, Start, End;
    };
    // A radius of 1e-9 or less is drawn as 1; an arc without an end goes round to 360.
    const Case cases[] = {{1, 0, 360}, {2.5, 0, 360}, {1, 0, 360}, {3, 45, 360}, {3, 10, 20}};
    for (int32_t i = 0; i < 5; ++i) {
        auto* circle = Entity<TkwDXFCircle>(i);
        ASSERT_NE(circle, nullptr) << i;
        EXPECT_DOUBLE_EQ(circle->Radius(), cases[i].Radius) << i;
        // The angles are compared only where the entity is an arc; for the three circles the 0 and
        // 360 of the table are not looked at.
        if (auto* arc = dynamic_cast<TkwDXFArc*>(circle)) {
            EXPECT_DOUBLE_EQ(arc->StartAngle(), cases[i].Start) << i;
            EXPECT_DOUBLE_EQ(arc->EndAngle(), cases[i].End) << i;
        }
    }
    ExpectEntityPoint(Entity<TkwDXFCircle>(0)->Point(), 1, 2, 0);
    EXPECT_EQ(Entity<TkwDXFCircle>(0)->EntType(), ceCircle);
    EXPECT_EQ(Entity<TkwDXFCircle>(3)->EntType(), ceArc);
}

TEST_P(DxfEntities, EllipseParametersBecomeDegrees) {
    // The first ellipse leaves out groups 41 and 42 and must be whole. The second gives them in
    // radians: pi / 2 becomes 90 degrees and pi becomes 180.
    auto conv = Read(Pairs({{0, "ELLIPSE"},
                            {10, "0"},
                            {20, "0"},
                            {11, "4"},
                            {21, "0"},
                            {40, "0.5"},
                            {0, "ELLIPSE"},
                            {11, "4"},
                            {40, "0.5"},
                            {41, "1.5707963267948966"},
                            {42, "3.141592653589793"}}));
    ASSERT_EQ(FModel->Count(), 2);
    auto* whole = Entity<TkwDXFEllipse>(0);
    ASSERT_NE(whole, nullptr);
    EXPECT_DOUBLE_EQ(whole->StartAngle(), 0);
    EXPECT_DOUBLE_EQ(whole->EndAngle(), 360);
    EXPECT_DOUBLE_EQ(whole->Ratio(), 0.5);
    ExpectEntityPoint(whole->RadPt(), 4, 0, 0);
    auto* part = Entity<TkwDXFEllipse>(1);
    ASSERT_NE(part, nullptr);
    // A tolerance is used because the conversion from radians may round; the defaults of the whole
    // ellipse are compared more strictly.
    EXPECT_NEAR(part->StartAngle(), 90, 1e-9);
    EXPECT_NEAR(part->EndAngle(), 180, 1e-9);
}

TEST_P(DxfEntities, RaysAndConstructionLinesKeepStartAndDirection) {
    // Group 11 is a direction here, not a second point as it is for a line. The ray starts at (1,
    // 1) with direction (1, 0); subtracting the start would turn it into (0, -1).
    auto conv = Read(Pairs({{0, "RAY"},
                            {10, "1"},
                            {20, "1"},
                            {11, "1"},
                            {21, "0"},
                            {0, "XLINE"},
                            {10, "2"},
                            {20, "3"},
                            {11, "0"},
                            {21, "1"}}));
    ASSERT_EQ(FModel->Count(), 2);
    auto* ray = Entity<TkwDXFRay>(0);
    ASSERT_NE(ray, nullptr);
    EXPECT_EQ(ray->EntType(), ceRay);
    ExpectEntityPoint(ray->StartPoint(), 1, 1, 0);
    ExpectEntityPoint(ray->Direction(), 1, 0, 0);
    auto* xline = Entity<TkwDXFXline>(1);
    ASSERT_NE(xline, nullptr);
    ExpectEntityPoint(xline->StartPoint(), 2, 3, 0);
    ExpectEntityPoint(xline->Direction(), 0, 1, 0);
}

// Bool() yields false and true, which ReadText takes as text and binary; the lambda puts these
// words into the test names.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfEntities, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Text"; });

}  // namespace
