// Hatches and MPolygons of a DXF file, read as text and as binary DXF: boundary paths of every
// edge kind, pattern lines, gradient colours, the solid hatch that becomes a curve polygon, and
// groups of a damaged file that address a path, an edge or a pattern line not opened yet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CAD/base/Colors.h"
#include "CAD/model/Hatches.h"
#include "DxfEntityFiles.h"
#include "HatchEdgeChecks.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// Turns short strings of DXF group pairs into drawings and checks the hatch entities that loading
// leaves in the model. Each test passes its pairs to Read or ReadVersion, holds the returned
// converter in a local, then fetches an entity by index and type through Entity. The order of the
// pairs matters, because a group takes its meaning from those before it: 92 opens a path, 72 an
// edge in a path of edges, and 53 a pattern line. The instantiation at the end runs each test once
// for each value of a Boolean parameter.
class DxfHatches : public DxfModelSpaceTest {
protected:
    // The entities of a file of that version with these entity pairs.
    TkwConverterRef<> ReadVersion(const char* version, const std::string& pairs) {
        // The version has to stand in a HEADER section ahead of the entities, because the reader
        // decides by it how to take later groups, such as the first 97 after a spline edge.
        return ReadText(std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n") + version +
                        "\n0\nENDSEC\n" + EntitiesFile(pairs));
    }
};

// A square of four line edges from (0, 0) to (4, 4).
const char* const kSquarePath =
    "92\n1\n93\n4\n"
    "72\n1\n10\n0\n20\n0\n11\n4\n21\n0\n"
    "72\n1\n10\n4\n20\n0\n11\n4\n21\n4\n"
    "72\n1\n10\n4\n20\n4\n11\n0\n21\n4\n"
    "72\n1\n10\n0\n20\n4\n11\n0\n21\n0\n"
    "97\n0\n";

TEST_P(DxfHatches, SolidHatchBecomesCurvePolygonWithItsPathsColourAndName) {
    // Groups 10 and 20 play three parts here: the elevation point before 91, the start of an edge
    // inside the path, and the seed point after 98. Only the first may set the elevation.
    auto conv = Read(std::string("0\nHATCH\n8\n0\n62\n3\n") +
                     "10\n0\n20\n0\n30\n2.5\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n"
                     "91\n1\n" +
                     kSquarePath + "75\n0\n76\n1\n98\n1\n10\n1\n20\n1\n0\nLINE\n");
    // The LINE after the hatch must come out as an entity of its own, so reading the hatch has to
    // stop at the next group 0.
    ASSERT_EQ(FModel->Count(), 2);
    auto* polygon = Entity<TkwCADCurvePolygon>(0);
    ASSERT_NE(polygon, nullptr);
    // Finding a curve polygon does not rule out an object of a more derived class, so this second
    // cast checks that no hatch object was left in its place.
    EXPECT_EQ(dynamic_cast<TkwCADHatch*>(polygon), nullptr);
    EXPECT_EQ(polygon->ColorCAD(), (TkwColorCAD{acIndexColor, 3, {}}));
    EXPECT_EQ(polygon->HatchName(), "SOLID");
    EXPECT_EQ(polygon->Elevation().Z, 2.5) << "the seed point after the paths leaves it";
    ASSERT_EQ(polygon->BoundaryDataCount(), 1);
    const Tkw2DBoundaryList* path = polygon->GetBoundaryData(0);
    EXPECT_EQ(path->BoundaryType(), 1);
    ASSERT_EQ(path->Count(), 4);
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(path->Items(i)->EdgeType(), etLine) << i;
    EXPECT_EQ(path->Items(1)->StartPoint(), (TF2DPoint{4, 0}));
    EXPECT_EQ(path->Items(1)->EndPoint(), (TF2DPoint{4, 4}));
    EXPECT_NE(polygon->Layer(), nullptr);
    EXPECT_FALSE(polygon->Box().Left > polygon->Box().Right) << "the path makes the box";
    // The largest x of the square is 4, while the elevation point has x 0 and the seed point x 1,
    // so this value can come only from the path.
    EXPECT_DOUBLE_EQ(polygon->Box().Right, 4);
}

TEST_P(DxfHatches, PolylinePathKeepsItsVerticesBulgesAndClosedFlag) {
    // Group 92 holds flags, and the 2 in 7 = 1 + 2 + 4 marks a polyline path. In such a path 72
    // says that bulges follow and 73 that it is closed, while in a path of edges they give the
    // edge kind and its direction.
    auto conv = Read(
        "0\nHATCH\n2\nANSI31\n70\n0\n91\n1\n92\n7\n72\n1\n73\n1\n93\n3\n"
        "10\n0\n20\n0\n42\n0.5\n10\n4\n20\n0\n42\n0\n10\n4\n20\n3\n42\n-1\n97\n0\n");
    auto* hatch = Entity<TkwCADHatch>(0);
    ASSERT_NE(hatch, nullptr);
    ASSERT_EQ(hatch->BoundaryDataCount(), 1);
    EXPECT_EQ(hatch->GetBoundaryData(0)->BoundaryType(), 7);
    // The whole polyline is one curve of the path; its three vertices do not become three edges.
    ASSERT_EQ(hatch->GetBoundaryData(0)->Count(), 1);
    auto* poly = dynamic_cast<Tkw2DPolyline*>(hatch->GetBoundaryData(0)->Items(0));
    ASSERT_NE(poly, nullptr);
    EXPECT_TRUE(poly->Closed());
    ASSERT_EQ(poly->VertexCount(), 3);
    EXPECT_EQ(poly->GetVertex(2), (TF2DPoint{4, 3}));
    // Each vertex has a bulge, which bends the segment that starts there. The last one, -1, is a
    // clockwise half circle on the closing segment from (4, 3) back to (0, 0).
    ASSERT_EQ(poly->BulgeCount(), 3);
    EXPECT_EQ(poly->GetBulge(0), 0.5);
    EXPECT_EQ(poly->GetBulge(2), -1.0);
}

// A closed chain, so that loading keeps the path as it is.
TEST_P(DxfHatches, LineArcAndEllipseEdgesKeepTheirOrderAndValues) {
    // The edges meet end to end: the line reaches (4, 0), the arc about (4, 2) with radius 2 runs
    // from 270 degrees there to 90 degrees at (4, 4), the half ellipse goes on to (0, 4), and the
    // last line returns to (0, 0). Changing one edge means changing its neighbours too.
    auto conv = Read(
        "0\nHATCH\n2\nANSI31\n70\n0\n91\n1\n92\n1\n93\n4\n"
        "72\n1\n10\n0\n20\n0\n11\n4\n21\n0\n"
        "72\n2\n10\n4\n20\n2\n40\n2\n50\n270\n51\n90\n73\n1\n"
        "72\n3\n10\n2\n20\n4\n11\n2\n21\n0\n40\n0.5\n50\n0\n51\n180\n73\n1\n"
        "72\n1\n10\n0\n20\n4\n11\n0\n21\n0\n97\n0\n");
    auto* hatch = Entity<TkwCADHatch>(0);
    ASSERT_NE(hatch, nullptr);
    ASSERT_EQ(hatch->BoundaryDataCount(), 1);
    const Tkw2DBoundaryList* path = hatch->GetBoundaryData(0);
    ASSERT_EQ(path->Count(), 4);
    auto* line = dynamic_cast<Tkw2DLine*>(path->Items(0));
    auto* arc = dynamic_cast<Tkw2DArc*>(path->Items(1));
    auto* ellipse = dynamic_cast<Tkw2DEllipse*>(path->Items(2));
    // All three casts must succeed before the checks below use the pointers; a null one stops the
    // test here.
    ASSERT_TRUE(line && arc && ellipse);
    EXPECT_EQ(arc->EdgeType(), etArc);
    EXPECT_EQ(line->StartPoint(), (TF2DPoint{0, 0}));
    EXPECT_EQ(line->EndPoint(), (TF2DPoint{4, 0}));
    EXPECT_EQ(arc->CenterPoint(), (TF2DPoint{4, 2}));
    EXPECT_EQ(arc->Radius(), 2);
    // The start stays above the end: 270 to 90 is kept as read and not turned into 270 to 450.
    EXPECT_EQ(arc->StartParam(), 270);
    EXPECT_EQ(arc->EndParam(), 90);
    EXPECT_TRUE(arc->CounterClockWise());
    EXPECT_EQ(ellipse->CenterPoint(), (TF2DPoint{2, 4}));
    // The major point is relative to the centre, so (2, 0) from (2, 4) puts the end of the axis at
    // (4, 4).
    EXPECT_EQ(ellipse->MajorPoint(), (TF2DPoint{2, 0}));
    // For an ellipse this holds the ratio of the minor to the major axis from group 40, not a
    // length: the minor half axis is 0.5 * 2 = 1.
    EXPECT_EQ(ellipse->Radius(), 0.5);
    // At 0 and 180 degrees the angle and the ellipse parameter are equal, so this value cannot
    // tell them apart; the next test uses 45 degrees for that.
    EXPECT_EQ(ellipse->EndParam(), 180);
    EXPECT_TRUE(ellipse->CounterClockWise());
    EXPECT_EQ(path->Items(3)->EdgeType(), etLine);
}

// Groups 50 and 51 of an elliptic edge are angles from the major axis to its ends, not
// parameters of the ellipse: on an ellipse of ratio 0.5 the end at 45 degrees is the point where
// x = y, where the line before it ends. A clockwise edge gives 360 minus its angles, swapped.
TEST_P(DxfHatches, EllipseEdgeEndsLieAtTheirAnglesFromTheMajorAxis) {
    const double at45 = 2 / std::sqrt(5.0);  // x = y on x^2 / 4 + y^2 = 1
    // The same number as at45, written as the file gives it. The two must change together, or the
    // line would no longer meet the ellipse.
    const std::string kAt45Text = "0.894427190999916";
    struct Case {
        const char* edge;  // 50, 51 and 73 of the ellipse centred at 0, major (2, 0), ratio 0.5
        TF2DPoint first, last;
    } const cases[] = {
        {"50\n45\n51\n180\n73\n1\n", {at45, at45}, {-2, 0}},
        {"50\n180\n51\n315\n73\n0\n", {-2, 0}, {at45, at45}},
    };
    // In the second case 360 - 180 = 180 and 360 - 315 = 45, so it is the same piece of the
    // ellipse run the other way, and the expected first and last points change places.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        auto conv = Read(std::string("0\nHATCH\n2\nANSI31\n70\n0\n91\n1\n92\n1\n93\n3\n") +
                         "72\n1\n10\n0\n20\n0\n11\n" + kAt45Text + "\n21\n" + kAt45Text +
                         "\n72\n3\n10\n0\n20\n0\n11\n2\n21\n0\n40\n0.5\n" + c.edge +
                         "72\n1\n10\n-2\n20\n0\n11\n0\n21\n0\n97\n0\n");
        auto* hatch = Entity<TkwCADHatch>(0);
        ASSERT_NE(hatch, nullptr);
        ASSERT_EQ(hatch->BoundaryDataCount(), 1);
        const Tkw2DBoundaryList* path = hatch->GetBoundaryData(0);
        Tkw2DEllipse* ellipse = nullptr;
        // The ellipse is looked for by type and not by index, so the check holds wherever loading
        // puts it in the path.
        for (int32_t i = 0; i < path->Count() && !ellipse; ++i)
            ellipse = dynamic_cast<Tkw2DEllipse*>(path->Items(i));
        ASSERT_NE(ellipse, nullptr);
        // The ends are compared as points, which shows up a mix of angle and parameter: at 45
        // degrees the parameter is atan(2), about 63.4 degrees, and using 45 as the parameter
        // would give (1.41, 0.71).
        hatchtest::ExpectFlattenedEnds(*ellipse, c.first, c.last);
    }
}

// A spline edge, then a line edge, then the source-object count of the path. A file above
// R2007 gives the spline's fit data led by a 97; before, the first 97 ends the path, so the line
// opens a second one.
TEST_P(DxfHatches, SplineFitCountIsReadOnlyAboveR2007) {
    // The spline has degree 3 and 4 controls, hence 4 + 3 + 1 = 8 knots. Its 97 announces two fit
    // points in group 11, with the tangents in 12 and 13 after them.
    const std::string pairs =
        "0\nHATCH\n2\nANSI31\n70\n0\n91\n1\n92\n1\n93\n2\n"
        "72\n4\n94\n3\n73\n1\n74\n1\n95\n8\n96\n4\n"
        "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
        "10\n0\n20\n0\n42\n1\n10\n1\n20\n2\n42\n1\n10\n3\n20\n2\n42\n1\n10\n4\n20\n0\n42\n1\n"
        "97\n2\n11\n0\n21\n0\n11\n4\n21\n0\n12\n1\n22\n0\n13\n1\n23\n0\n"
        "72\n1\n10\n4\n20\n0\n11\n0\n21\n0\n97\n0\n";
    // AC1024 lies above R2007, whose own code is AC1021, and AC1015 below it. The same pairs give
    // one path of spline and line in the first, and two paths of one edge each in the second.
    struct Case {
        const char* version;
        int32_t paths;
    } const cases[] = {{"AC1024", 1}, {"AC1015", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto conv = ReadVersion(c.version, pairs);
        auto* hatch = Entity<TkwCADHatch>(0);
        ASSERT_NE(hatch, nullptr);
        ASSERT_EQ(hatch->BoundaryDataCount(), c.paths);
        auto* spline = dynamic_cast<Tkw2DSpline*>(hatch->GetBoundaryData(0)->Items(0));
        ASSERT_NE(spline, nullptr);
        EXPECT_EQ(spline->Degree(), 3);
        EXPECT_TRUE(spline->Rational());
        EXPECT_TRUE(spline->Periodic());
        EXPECT_EQ(spline->KnotCount(), 8);
        ASSERT_EQ(spline->ControlCount(), 4);
        EXPECT_EQ(spline->GetControl(2), (TF2DPoint{3, 2})) << "fit points are not controls";
        ASSERT_NE(spline->Weights(), nullptr);
        // Group 42 after a control point of a spline is its weight; in a polyline path the same
        // group is a bulge.
        EXPECT_EQ(spline->Weights()->Count(), 4);
        const Tkw2DBoundaryList* last = hatch->GetBoundaryData(c.paths - 1);
        // The line is the last edge in both cases: second after the spline in a single path, or
        // alone in a path of its own.
        ASSERT_EQ(last->Count(), c.paths == 1 ? 2 : 1);
        EXPECT_EQ(last->Items(last->Count() - 1)->EdgeType(), etLine);
        EXPECT_EQ(last->Items(last->Count() - 1)->StartPoint(), (TF2DPoint{4, 0}));
    }
}

TEST_P(DxfHatches, PatternLinesKeepTheirDashes) {
    auto conv = Read(std::string("0\nHATCH\n2\nDASH2\n70\n0\n91\n1\n") + kSquarePath +
                     "75\n0\n76\n1\n52\n15\n41\n2\n77\n0\n78\n2\n"
                     "53\n45\n43\n0\n44\n0\n45\n-1\n46\n1\n79\n2\n49\n0.5\n49\n-0.25\n"
                     "53\n135\n43\n1\n44\n2\n45\n1\n46\n1\n79\n2\n49\n0.75\n49\n-0.5\n"
                     "53\n0\n43\n0\n44\n0\n45\n0\n46\n1\n79\n0\n98\n0\n");
    auto* hatch = Entity<TkwCADHatch>(0);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->HatchName(), "DASH2");
    EXPECT_EQ(hatch->PatternAngle(), 15);
    EXPECT_EQ(hatch->PatternScale(), 2);
    const auto& lines = hatch->HatchPatternData().Patterns();
    // Group 78 announces two lines but three groups 53 follow, and all three are kept: each 53
    // opens a line, whatever the count says.
    ASSERT_EQ(lines.size(), 3u);
    // The line keeps its own 45 degrees and, below, its own offset and dashes; the pattern's angle
    // of 15 and scale of 2 are not worked into them.
    EXPECT_EQ(lines[0].LineAngle, 45);
    EXPECT_EQ(lines[0].Offset, (TFPoint{-1, 1, 0}));
    EXPECT_EQ(lines[0].Lines, (TkwDashLengths{0.5, -0.25}));
    EXPECT_EQ(lines[1].BaseP, (TFPoint{1, 2, 0}));
    EXPECT_EQ(lines[1].Lines, (TkwDashLengths{0.75, -0.5}));
    EXPECT_TRUE(lines[1].IsDash);
    EXPECT_EQ(lines[1].DashNum, 2);
    // A 79 of 0 makes a continuous line: no dash lengths, and the dash flag stays off.
    EXPECT_FALSE(lines[2].IsDash);
    EXPECT_TRUE(lines[2].Lines.empty());
    EXPECT_GT(hatch->ParsedLines().Count(), 0) << "the pattern makes lines when it loads";
}

// 63 then 421 for each stop: the true colour takes the place of the index colour.
TEST_P(DxfHatches, GradientTakesTrueColoursOverIndexColours) {
    auto conv = Read(std::string("0\nHATCH\n2\nSOLID\n70\n1\n91\n1\n") + kSquarePath +
                     "75\n0\n76\n1\n98\n0\n450\n1\n451\n0\n452\n0\n453\n2\n"
                     "460\n1.5707963267948966\n461\n0\n462\n0\n470\nCYLINDER\n"
                     "463\n0\n63\n5\n421\n16711680\n463\n1\n63\n2\n421\n255\n");
    auto* polygon = Entity<TkwCADCurvePolygon>(0);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GradientName(), "CYLINDER");
    // Group 460 is in radians and the model keeps degrees, so pi / 2 becomes 90, with a tolerance
    // for rounding.
    EXPECT_NEAR(polygon->GradientAngle(), 90, 1e-9);
    EXPECT_TRUE(polygon->GradientUseCenter());
    // The file's 0xRRGGBB kept with red in the lowest byte.
    EXPECT_EQ(polygon->GetGradientColorCAD(0), (TkwColorCAD{acRGBColor, 0x0000FF, {}}));
    // The first stop's 16711680 is 0xFF0000, pure red, kept as 0x0000FF; the second's 255 is pure
    // blue, kept as 0xFF0000. The index colours 5 and 2 leave no trace.
    EXPECT_EQ(polygon->GetGradientColorCAD(1), (TkwColorCAD{acRGBColor, 0xFF0000, {}}));
}

TEST_P(DxfHatches, SolidFillFlagDropsTheGradientName) {
    // The name in 470 comes after the 450 of 0, so the flag has to be remembered, or the late name
    // would stay.
    auto conv = Read(std::string("0\nHATCH\n2\nSOLID\n70\n1\n91\n1\n") + kSquarePath +
                     "450\n0\n470\nLINEAR\n63\n4\n");
    auto* polygon = Entity<TkwCADCurvePolygon>(0);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GradientName(), "");
    EXPECT_EQ(polygon->HatchName(), "SOLID");
    // This 63 has no 463 before it and still fills the first stop; with no 421 after it, the index
    // colour stands.
    EXPECT_EQ(polygon->GetGradientColorCAD(0), (TkwColorCAD{acIndexColor, 4, {}}));
}

TEST_P(DxfHatches, MPolygonPathsAreClosedPolylinesAndItsOffsetIsPoint11) {
    auto conv = Read(
        "0\nMPOLYGON\n62\n1\n70\n1\n10\n0\n20\n0\n30\n0\n2\nSOLID\n71\n1\n91\n2\n"
        "92\n2\n72\n0\n73\n0\n93\n3\n10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n4\n"
        "92\n2\n72\n1\n73\n0\n93\n3\n10\n1\n20\n1\n42\n0.25\n10\n2\n20\n1\n42\n0\n10\n2\n20\n2\n"
        "42\n0\n76\n1\n63\n6\n11\n10\n21\n20\n99\n0\n");
    auto* mpolygon = Entity<TkwCADMPolygon>(0);
    ASSERT_NE(mpolygon, nullptr);
    EXPECT_TRUE(mpolygon->SolidFill());
    EXPECT_EQ(mpolygon->Offset(), (TFPoint{10, 20, 0}));
    // After the paths, 63 is the fill colour, apart from the entity's own colour in 62.
    EXPECT_EQ(mpolygon->FillColor(), (TkwColorCAD{acIndexColor, 6, {}}));
    EXPECT_EQ(mpolygon->ColorCAD(), (TkwColorCAD{acIndexColor, 1, {}}));
    ASSERT_EQ(mpolygon->BoundaryDataCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const Tkw2DBoundaryList* path = mpolygon->GetBoundaryData(i);
        ASSERT_EQ(path->Count(), 1) << i;
        auto* poly = dynamic_cast<Tkw2DPolyline*>(path->Items(0));
        ASSERT_NE(poly, nullptr) << i;
        EXPECT_TRUE(poly->Closed()) << "73 0 of an MPolygon leaves it closed";
        EXPECT_EQ(poly->VertexCount(), 3);
    }
    // The loop has already asserted that this cast succeeds, so the pointer is used without
    // another check.
    auto* second = dynamic_cast<Tkw2DPolyline*>(mpolygon->GetBoundaryData(1)->Items(0));
    EXPECT_EQ(second->GetBulge(0), 0.25);
}

// Groups of the last pattern line before any 53, and of the current edge before any 72, find
// nothing to change in a damaged file; what follows reads as usual.
TEST_P(DxfHatches, PatternAndEdgeGroupsBeforeTheirOpeningGroupAreIgnored) {
    // Most stray values are 9, a number that no expectation below contains, so one that leaked
    // into the line edge or the pattern line would show.
    auto conv = Read(
        "0\nHATCH\n2\nANSI31\n70\n0\n91\n1\n92\n1\n93\n1\n"
        "10\n9\n20\n9\n11\n9\n21\n9\n40\n9\n42\n9\n50\n9\n51\n9\n73\n1\n74\n1\n94\n9\n"
        "72\n1\n10\n0\n20\n0\n11\n1\n21\n1\n97\n0\n"
        "43\n9\n44\n9\n45\n9\n46\n9\n49\n9\n79\n3\n"
        "53\n30\n43\n1\n44\n1\n45\n0\n46\n2\n79\n0\n0\nLINE\n");
    ASSERT_EQ(FModel->Count(), 2);
    auto* hatch = Entity<TkwCADHatch>(0);
    ASSERT_NE(hatch, nullptr);
    ASSERT_EQ(hatch->BoundaryDataCount(), 1);
    // The strays before the 72 must not make an edge of their own, so the path holds just the real
    // line.
    ASSERT_EQ(hatch->GetBoundaryData(0)->Count(), 1);
    const Tkw2DCurve* line = hatch->GetBoundaryData(0)->Items(0);
    EXPECT_EQ(line->StartPoint(), (TF2DPoint{0, 0}));
    EXPECT_EQ(line->EndPoint(), (TF2DPoint{1, 1}));
    const auto& lines = hatch->HatchPatternData().Patterns();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].LineAngle, 30);
    EXPECT_EQ(lines[0].BaseP, (TFPoint{1, 1, 0}));
    EXPECT_TRUE(lines[0].Lines.empty());
    // The stray 79 of 3 came before the 53 and must not carry over to the line it opens.
    EXPECT_FALSE(lines[0].IsDash);
}

// Bool() gives false and true; the lambda turns them into the test name endings Text and Binary,
// which must differ from each other.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfHatches, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Text"; });

}  // namespace
