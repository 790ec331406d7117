// Polylines, lightweight polylines, splines and helixes of a DXF file, read as text and as
// binary DXF into a database.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DxfPolylines.h"
#include "CAD/model/Helix.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// Reads polylines, splines and helixes into a database and checks the resulting entities, with
// each test run once on text and once on binary DXF. Tests write their pairs with Pairs, pass them
// to Read, and pick entities by their position in FModel; one test drives a helix reader by hand
// to see its state before loading changes it. Two ways of holding vertices are covered: inline,
// where a group 10 starts the next vertex, and as child entities up to SEQEND. Splines and helixes
// add lists built from repeated codes, and extended data that is either consumed or kept.
class DxfPolylines : public DxfModelSpaceTest {};

TEST_P(DxfPolylines, LightweightVerticesKeepTheirOwnBulgesAndWidths) {
    // Each group 10 opens a vertex, and the 40, 41 and 42 after it belong to that vertex until the
    // next 10. Values are optional, so they can't be matched by counting: the two bulges given
    // belong to the second and fourth vertex.
    auto conv = Read(Pairs({{0, "LWPOLYLINE"},
                            {90, "4"},
                            {70, "1"},
                            {38, "2.5"},
                            {43, "0"},
                            {10, "0"},
                            {20, "0"},
                            {40, "0.5"},
                            {41, "0.25"},
                            {10, "10"},
                            {20, "0"},
                            {42, "1"},
                            {10, "10"},
                            {20, "10"},
                            {10, "0"},
                            {20, "10"},
                            {42, "-0.5"},
                            {0, "LINE"}}));
    ASSERT_EQ(FModel->Count(), 2) << "nothing after the polyline is taken as its child";
    auto* pline = Entity<TkwDXFLWPolyline>(0);
    ASSERT_NE(pline, nullptr);
    ASSERT_EQ(pline->VertexCount(), 4);
    // Vertices without a group 42 must read 0 and not inherit the bulge before them: the third
    // stays 0 although the second has 1.
    const double bulges[] = {0, 1, 0, -0.5};
    const double startWidths[] = {0.5, 0, 0, 0};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(pline->GetVertex(i)->Bulge(), bulges[i]) << i;
        EXPECT_DOUBLE_EQ(pline->GetVertex(i)->StartWidth(), startWidths[i]) << i;
    }
    EXPECT_DOUBLE_EQ(pline->GetVertex(0)->EndWidth(), 0.25);
    EXPECT_DOUBLE_EQ(pline->GetVertex(2)->Point().X, 10);
    EXPECT_DOUBLE_EQ(pline->GetVertex(2)->Point().Y, 10);
    EXPECT_TRUE(pline->Closed());
    EXPECT_DOUBLE_EQ(pline->Elevation(), 2.5);
    ASSERT_NE(Entity<TkwDXFLine>(1), nullptr);
}

TEST_P(DxfPolylines, PolylineVerticesAreChildrenUpToSeqend) {
    // The same codes occur on two levels. Before the first VERTEX, 40 and 41 are the default
    // widths of the polyline and 30 its elevation; after it, 40 is the start width of that vertex.
    auto conv =
        Read(Pairs({{0, "POLYLINE"}, {66, "1"},    {10, "0"},     {20, "0"},     {30, "4"},
                    {70, "0"},       {40, "1e40"}, {41, "-1e40"}, {43, "0.75"},  {0, "VERTEX"},
                    {10, "1"},       {20, "2"},    {42, "0.5"},   {40, "0.1"},   {0, "VERTEX"},
                    {10, "3"},       {20, "4"},    {0, "SEQEND"}, {0, "CIRCLE"}, {40, "1"}}));
    // The polyline and the circle. The vertices belong to the polyline, and SEQEND closes it
    // without becoming an entity.
    ASSERT_EQ(FModel->Count(), 2);
    auto* pline = Entity<TkwDXFPolyline>(0);
    ASSERT_NE(pline, nullptr);
    ASSERT_EQ(pline->VertexCount(), 2);
    EXPECT_DOUBLE_EQ(pline->GetVertex(0)->Bulge(), 0.5);
    EXPECT_DOUBLE_EQ(pline->GetVertex(0)->StartWidth(), 0.1);
    EXPECT_DOUBLE_EQ(pline->GetVertex(1)->Point().X, 3);
    EXPECT_DOUBLE_EQ(pline->Elevation(), 4);
    // Widths are single precision: beyond its range they are its largest value.
    const double largest = std::numeric_limits<float>::max();
    // The largest float is about 3.4e38, so 1e40 would turn into infinity in a plain conversion.
    // The sign survives the limit, as the end width shows.
    EXPECT_EQ(pline->StartWidth(), largest);
    EXPECT_EQ(pline->EndWidth(), -largest);
    EXPECT_EQ(pline->GlobalWidth(), 0.75);
}

TEST_P(DxfPolylines, SurfaceDensitiesReplaceTheMeshCounts) {
    struct Case {
        const char *M, *N, *DensityM, *DensityN;
        int32_t MeshM, MeshN;
    };
    // Groups 73 and 74 each replace their own count, and only when not 0: with 4 by 3 vertices,
    // densities 8 and 0 give 8 by 3, densities 0 and 6 give 4 by 6.
    const Case cases[] = {
        {"4", "3", "8", "0", 8, 3}, {"4", "3", "0", "6", 4, 6}, {"4", "3", "0", "0", 4, 3}};
    for (const Case& c : cases) {
        auto conv = Read(Pairs({{0, "POLYLINE"},
                                {66, "1"},
                                {71, c.M},
                                {72, c.N},
                                {73, c.DensityM},
                                {74, c.DensityN},
                                {0, "SEQEND"}}));
        // SEQEND follows at once, so the mesh sizes come from the polyline's own values and not
        // from counting vertices.
        auto* pline = Entity<TkwDXFPolyline>(0);
        ASSERT_NE(pline, nullptr);
        EXPECT_EQ(pline->MeshM(), c.MeshM);
        EXPECT_EQ(pline->MeshN(), c.MeshN);
    }
}

TEST_P(DxfPolylines, ThreeDVerticesAndFaceRecords) {
    // The flags of group 70 tell the kinds apart. On a polyline 8 means 3-D and 64 a polyface
    // mesh. On a vertex 32 marks a 3-D polyline vertex, 192, which is 128 + 64, a corner of the
    // mesh, and 128 alone a face record, whose groups 71 to 73 name its corners.
    auto conv =
        Read(Pairs({{0, "POLYLINE"}, {66, "1"},   {70, "8"},     {0, "VERTEX"}, {10, "1"},
                    {20, "1"},       {30, "1"},   {70, "32"},    {42, "1"},     {0, "SEQEND"},
                    {0, "POLYLINE"}, {66, "1"},   {70, "64"},    {71, "3"},     {72, "1"},
                    {0, "VERTEX"},   {70, "192"}, {10, "0"},     {20, "0"},     {0, "VERTEX"},
                    {70, "192"},     {10, "1"},   {20, "0"},     {0, "VERTEX"}, {70, "192"},
                    {10, "0"},       {20, "1"},   {0, "VERTEX"}, {70, "128"},   {71, "1"},
                    {72, "-2"},      {73, "3"},   {0, "SEQEND"}}));
    ASSERT_EQ(FModel->Count(), 2);
    auto* pline3d = Entity<TkwDXFPolyline>(0);
    ASSERT_NE(pline3d, nullptr);
    EXPECT_TRUE(pline3d->Polyline3D());
    ASSERT_EQ(pline3d->VertexCount(), 1);
    EXPECT_DOUBLE_EQ(pline3d->GetVertex(0)->Bulge(), 0) << "a 3-D vertex has no bulge";
    auto* mesh = Entity<TkwDXFPolyline>(1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsPolyFaceMesh());
    // Three corners and one face record: faces stay in the same list as the corners, behind them
    // in file order.
    ASSERT_EQ(mesh->VertexCount(), 4);
    const TkwDXFVertex* face = mesh->GetVertex(3);
    EXPECT_EQ(face->PolyFaceVertexIndex(1), 1);
    // Corner numbers count from 1, and a negative one marks the edge starting there as invisible,
    // so the sign has to be kept. The absent fourth corner reads 0.
    EXPECT_EQ(face->PolyFaceVertexIndex(2), -2);
    EXPECT_EQ(face->PolyFaceVertexIndex(3), 3);
    EXPECT_EQ(face->PolyFaceVertexIndex(4), 0);
    // Only a face record carries corner numbers; a plain corner has no list, so code walking the
    // vertices must test for null.
    EXPECT_EQ(mesh->GetVertex(0)->PolyFaceVertexIndexes(), nullptr);
}

TEST_P(DxfPolylines, SplinesKeepEveryListInOrder) {
    std::string pairs = Pairs({{0, "SPLINE"},
                               {70, "8"},
                               {71, "3"},
                               {72, "11"},
                               {73, "7"},
                               {12, "1"},
                               {22, "0"},
                               {13, "0"},
                               {23, "1"}});
    // A spline needs control points + degree + 1 knots, here 7 + 3 + 1 = 11. The repeated end
    // values make a list that drops or merges duplicates fail.
    const double knots[] = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    for (double k : knots) pairs += Pairs({{40, std::to_string(k)}});
    for (int i = 0; i < 7; ++i)
        pairs += Pairs({{10, std::to_string(i)}, {20, std::to_string(i * i)}, {30, "0"}});
    // The second fit point is the last thing in the entity, with no later pair to complete it, so
    // the end of the entity must store it.
    pairs += Pairs({{41, "1"}, {41, "0.5"}, {11, "5"}, {21, "6"}, {11, "7"}, {21, "8"}});
    auto conv = Read(pairs);
    auto* spline = Entity<TkwDXFSpline>(0);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->Degree(), 3);
    ASSERT_EQ(spline->ControlCount(), 7) << "the last control point is added at the end";
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(spline->GetControlPoint(i).X, i);
        EXPECT_DOUBLE_EQ(spline->GetControlPoint(i).Y, i * i);
    }
    ASSERT_EQ(spline->KnotCount(), 11);
    for (int32_t i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(spline->GetKnot(i), knots[i]);
    // Two weights for seven control points: the list holds what the file gave and is not filled
    // up.
    ASSERT_EQ(spline->WeightCount(), 2);
    EXPECT_DOUBLE_EQ(spline->GetWeight(1), 0.5);
    ASSERT_EQ(spline->FitCount(), 2);
    EXPECT_DOUBLE_EQ(spline->GetFitPoint(1).Y, 8);
    EXPECT_DOUBLE_EQ(spline->BeginningTangent().X, 1);
    EXPECT_DOUBLE_EQ(spline->EndingTangent().Y, 1);
    // Closed depends on bit 1 of group 70, and the 8 given here does not contain it.
    EXPECT_FALSE(spline->Closed());
}

TEST_P(DxfPolylines, TheLibrarysOwnSplineFlagsAreTakenFromItsData) {
    // The application name is asked from the library, so that the data below is recognized as its
    // own. The second spline carries the same values under another name, which makes the name the
    // only reason to treat that data differently.
    const std::string app(GetInternalAppName());
    auto conv = Read(Pairs({{0, "SPLINE"},
                            {5, "2A"},
                            {70, "1"},
                            {71, "1"},
                            {10, "0"},
                            {20, "0"},
                            {10, "1"},
                            {20, "0"},
                            {1001, app},
                            {1070, "70"},
                            {1071, "1"},
                            {0, "SPLINE"},
                            {5, "2B"},
                            {71, "1"},
                            {10, "0"},
                            {10, "1"},
                            {1001, "OTHERAPP"},
                            {1070, "70"},
                            {1071, "1"}}));
    auto* own = Entity<TkwDXFSpline>(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->FlagsExtented(), 1);
    EXPECT_TRUE(own->Closed());
    EXPECT_EQ(conv->EEDItemsCount(0x2A), 0) << "the library's data is consumed";
    auto* other = Entity<TkwDXFSpline>(1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->FlagsExtented(), 0);
    EXPECT_EQ(conv->EEDItemsCount(0x2B), 1) << "another application's data is kept";
}

TEST_P(DxfPolylines, HelixValuesFollowItsMarker) {
    // The model rebuilds a helix's lists when it loads: the reader's own work is seen before.
    const std::string text = Pairs(
        {{100, "AcDbSpline"}, {71, "3"},   {40, "0"},  {40, "1"}, {10, "1"},          {20, "0"},
         {10, "2"},           {20, "0"},   {10, "3"},  {20, "0"}, {100, "AcDbHelix"}, {10, "5"},
         {20, "6"},           {30, "7"},   {11, "8"},  {21, "6"}, {31, "7"},          {40, "2.5"},
         {41, "3"},           {42, "1.5"}, {290, "0"}, {0, "EOF"}});
    // The parameter true stands for binary. The text is kept in FFile because the reader works on
    // a view of its bytes and needs them until Apply is done.
    FFile = GetParam() ? ToBinaryDxf(text) : text;
    const auto bytes = FileBytes(FFile);
    std::unique_ptr<TdxfReader> r;
    // This reader starts at the first pair, so the sentinel is skipped here; the 2 is the size of
    // a group code in bytes.
    if (GetParam())
        r = std::make_unique<TdxfBinReader>(bytes.subspan(kBinaryDXFSentinel.size()), 2);
    else
        r = std::make_unique<TdxfReader>(bytes);
    TdxfHelix reader;
    // The order matters: the entity has to be set before reading, and Apply comes last to bring
    // the collected values into it.
    reader.SetEnt(*r, MakeEntity<TkwCADHelix>());
    reader.ReadProperties(*r);
    reader.Apply(*r);
    auto* helix = dynamic_cast<TkwCADHelix*>(reader.Ent());
    ASSERT_NE(helix, nullptr);
    ASSERT_EQ(helix->ControlCount(), 3) << "points after the marker are no control points";
    EXPECT_DOUBLE_EQ(helix->GetControlPoint(2).X, 3);
    // Group 11 would be a fit point before the marker; after it, the same code is the start point
    // of the helix.
    EXPECT_EQ(helix->FitCount(), 0);
    EXPECT_EQ(helix->KnotCount(), 2) << "the radius is no knot";
    EXPECT_DOUBLE_EQ(helix->Point().X, 5);
    EXPECT_DOUBLE_EQ(helix->Start().X, 8);
    EXPECT_DOUBLE_EQ(helix->Radius(), 2.5);
    EXPECT_DOUBLE_EQ(helix->Turns(), 3);
    EXPECT_DOUBLE_EQ(helix->TurnHeight(), 1.5);
    // Group 290 has the opposite sense of the property: 0 in the file means clockwise.
    EXPECT_TRUE(helix->Clockwise());
}

TEST_P(DxfPolylines, HelixIsBuiltFromItsValuesWhenLoaded) {
    auto conv = Read(Pairs({{0, "HELIX"},
                            {10, "1"},
                            {10, "2"},
                            {100, "AcDbHelix"},
                            {10, "0"},
                            {20, "0"},
                            {11, "1"},
                            {21, "0"},
                            {40, "1"},
                            {41, "2"},
                            {42, "1"},
                            {290, "1"}}));
    auto* helix = Entity<TkwCADHelix>(0);
    ASSERT_NE(helix, nullptr);
    // Loading replaces the lists of the file with points computed from the helix values. Two turns
    // of StepsPerTurn steps have one point more than steps, which is the + 1.
    EXPECT_EQ(helix->FitCount(), 2 * TkwCADHelix::StepsPerTurn + 1);
    EXPECT_FALSE(helix->Clockwise());
    // A radius of 1 around the origin reaches up to Y = 1. The tolerance leaves room for a box
    // taken from a curve through computed points.
    EXPECT_NEAR(helix->Box().Top, 1, 0.05);
}

TEST_P(DxfPolylines, ARefusedPolylineTakesItsVerticesDataWithIt) {
    // An insert takes no polyline: the polyline goes with its vertices, and the data the
    // vertices handed over must not outlive them.
    auto conv = Read(Pairs({{0, "INSERT"},
                            {66, "1"},
                            {2, "X"},
                            {0, "POLYLINE"},
                            {66, "1"},
                            {0, "VERTEX"},
                            {10, "1"},
                            {1001, "SOMEAPP"},
                            {1000, "data"},
                            {0, "VERTEX"},
                            {10, "2"},
                            {1001, "SOMEAPP"},
                            {1000, "more"},
                            {0, "SEQEND"},
                            {0, "SEQEND"},
                            {0, "LINE"},
                            {5, "77"},
                            {1001, "SOMEAPP"},
                            {1000, "kept"}}));
    // The insert and the line. The first SEQEND ends the polyline and the second the insert, so
    // the line is back at the top level.
    ASSERT_EQ(FModel->Count(), 2);
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
    // The line uses the same application name as the dropped vertices, yet it must count exactly
    // its own data.
    EXPECT_EQ(conv->EEDItemsCount(0x77), 1);
}

// The lambda names the runs Text and Binary in place of the default index, so a failure shows
// which form broke.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfPolylines, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Text"; });

}  // namespace
