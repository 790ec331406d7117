/*
 * Checks filled polygons whose outline is given as boundary paths, and the gradient variant with
 * its name, colours and angle. A test adds paths to a polygon and calls LoadHooks with a
 * FakeConverter, which turns the paths into closed point lists and a box; the assertions read
 * those. Extrusion and elevation form a matrix that affects the box in view mode and is put into
 * the converter's iterate parameters during iteration. Copying and XML reading must bring back
 * both the paths and the lists made from them.
 */
#include "CAD/model/PolyPolygons.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "CAD/base/Boxes.h"
#include "CAD/model/CADIterate.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;

// A closed polyline edge through the points, as one path.
void AddPolylinePath(TkwCADCurvePolygon& polygon, std::initializer_list<TF2DPoint> points,
                     uint8_t flags = kBoundaryExternal | kBoundaryPolyline) {
    // The path takes ownership of the polyline. The points need not repeat the first one, since
    // the polyline is marked closed.
    auto poly = std::make_unique<Tkw2DPolyline>();
    for (const TF2DPoint& p : points) poly->AddVertex(p);
    poly->SetClosed(true);
    polygon.AddBoundaryList(flags)->Add(std::move(poly));
}

// Takes left, bottom, right, top, an order unlike the one in which a TFRect is initialised. The
// text names the failing case.
void ExpectBox(const TFRect& box, double left, double bottom, double right, double top,
               const std::string& what) {
    EXPECT_NEAR(box.Left, left, 1e-12) << what;
    EXPECT_NEAR(box.Bottom, bottom, 1e-12) << what;
    EXPECT_NEAR(box.Right, right, 1e-12) << what;
    EXPECT_NEAR(box.Top, top, 1e-12) << what;
}

TEST(CurvePolygon, LoadingClosesTheBoundariesAndTakesTheirBox) {
    FakeConverter conv;
    auto polygon = MakeEntity<TkwCADCurvePolygon>();
    AddPolylinePath(*polygon, {{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    polygon->LoadHooks(&conv);
    ASSERT_EQ(polygon->Boundaries().size(), 1u);
    const TF2DPointList& list = *polygon->Boundaries()[0];
    // Four corners give five points, because loading repeats the first one at the end.
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.First(), list.Last());
    ExpectBox(polygon->Box(), 0, 0, 4, 3, "box");
    EXPECT_NE(polygon->Layer(), nullptr);  // layer "0" when it had none
    EXPECT_EQ(polygon->Layer()->Name(), "0");
    EXPECT_TRUE(polygon->IsGeometric());
    EXPECT_EQ(polygon->HatchName(), "SOLID");
    int corners = 0;
    EXPECT_TRUE(polygon->GetBoxPoints([&](const TFPoint&) { ++corners; }, true));
    // Eight corners are reported although the polygon is flat: the box counts as one with depth.
    EXPECT_EQ(corners, 8);
}

// The first path has a real extent but is flagged as not used; the second has length without
// height; the third has no extent. Each must leave the box marked bad, so that it can't be taken
// for a valid box of zero size.
TEST(CurvePolygon, BoundariesWithoutAreaLeaveTheBoxEmpty) {
    struct Case {
        const char* what;
        std::vector<std::pair<TF2DPoint, TF2DPoint>> lines;
        uint8_t flags;
    } cases[] = {
        {"no usable path", {{{0, 0}, {1, 1}}}, kBoundaryNotUsed},
        {"one segment", {{{0, 0}, {5, 0}}}, kBoundaryExternal},
        {"a point", {{{2, 2}, {2, 2}}}, kBoundaryExternal},
    };
    for (const Case& c : cases) {
        FakeConverter conv;
        auto polygon = MakeEntity<TkwCADCurvePolygon>();
        Tkw2DBoundaryList* path = polygon->AddBoundaryList(c.flags);
        for (const auto& [a, b] : c.lines) path->Add(std::make_unique<Tkw2DLine>(a, b));
        polygon->LoadHooks(&conv);
        EXPECT_TRUE(IsBadFRect(polygon->Box())) << c.what;
    }
}

// An extrusion of (0, 0, -1) turns X round and keeps Y, so the range 1 to 3 becomes -3 to -1 with
// left still below right. Import mode leaves the box in stored coordinates.
TEST(CurvePolygon, ExtrusionMapsTheBoxInViewModeOnly) {
    struct Case {
        const char* what;
        TkwImportMode mode;
        TFPoint extrusion, elevation;
        double left, right;
    } cases[] = {
        {"view, mirrored", imView, {0, 0, -1}, {}, -3, -1},
        {"import, as stored", imImport, {0, 0, -1}, {}, 1, 3},
        {"view, plain", imView, {0, 0, 1}, {}, 1, 3},
    };
    for (const Case& c : cases) {
        FakeConverter conv;
        conv.Mode = c.mode;
        auto polygon = MakeEntity<TkwCADCurvePolygon>();
        AddPolylinePath(*polygon, {{1, 0}, {3, 0}, {3, 2}, {1, 2}});
        polygon->SetExtrusion(c.extrusion);
        polygon->LoadHooks(&conv);
        ExpectBox(polygon->Box(), c.left, 0, c.right, 2, c.what);
    }
    auto polygon = MakeEntity<TkwCADCurvePolygon>();
    // Only the Z part of an elevation is kept. The matrix is brought up to date by UpdateMatrix
    // and then carries the elevation as its offset E0.
    polygon->SetElevation({5, 6, 7});
    EXPECT_EQ(polygon->Elevation(), (TFPoint{0, 0, 7}));
    EXPECT_TRUE(polygon->HasElevationOrExtrusion());
    polygon->UpdateMatrix();
    EXPECT_EQ(polygon->Matrix().E0, (TFPoint{0, 0, 7}));
}

// While the callback runs, the shared parameters hold the polygon's own matrix and an XScale of 0.
// Both must be back afterwards, and the matrix also when the callback throws, or the next entity
// would be handled in this polygon's coordinates.
TEST(CurvePolygon, IterationRunsInTheOwnCoordinatesAndRestoresTheMatrix) {
    FakeConverter conv;
    TkwCADIterate params;
    params.XScale = 3;
    conv.SetParams(&params);
    auto polygon = MakeEntity<TkwCADCurvePolygon>();
    AddPolylinePath(*polygon, {{0, 0}, {1, 0}, {1, 1}});
    polygon->SetElevation({0, 0, 4});
    polygon->LoadHooks(&conv);
    TFMatrix seen;
    // Starts at a value that is neither the 0 expected inside the callback nor the 3 set outside,
    // so a callback that never ran shows up.
    float scale = -1;
    polygon->IterateFiltered(
        &conv,
        [&](TkwDXFEntity*) {
            seen = params.Matrix;
            scale = params.XScale;
            return 1;
        },
        nullptr);
    EXPECT_EQ(seen.E0, (TFPoint{0, 0, 4}));
    EXPECT_EQ(scale, 0);
    EXPECT_EQ(params.Matrix, IdentityMatrix());
    EXPECT_EQ(params.XScale, 3);
    EXPECT_THROW(
        polygon->IterateFiltered(
            &conv, [](TkwDXFEntity*) -> int32_t { throw std::runtime_error("x"); }, nullptr),
        std::runtime_error);
    EXPECT_EQ(params.Matrix, IdentityMatrix());

    // A viewport cut leaves out what lies apart from it.
    conv.HasCut = true;
    // The polygon's box runs from 0 to 1 on both axes. This cut starts at 10 and misses it; the
    // next starts at 0.5 and overlaps it.
    conv.Cut = {10, 20, 0, 20, 10, 0};
    EXPECT_FALSE(polygon->IsInIterateBox(&conv));
    conv.Cut = {0.5, 20, 0, 20, 0.5, 0};
    EXPECT_TRUE(polygon->IsInIterateBox(&conv));
    // The parameters were declared after the converter and are destroyed before it, so the
    // converter must not keep their address.
    conv.SetParams(nullptr);
}

TEST(GradientPolygon, NamesColoursAndAngle) {
    TkwCADGradientPolygon gradient;
    struct Case {
        std::string_view name;
        TkwGradientType type;
        const char* reads;
    } cases[] = {
        {"linear", gtLinear, "LINEAR"},
        {std::string_view("InvSpherical\0\0", 14), gtInvSpherical, "INVSPHERICAL"},
        {"swirl", gtOther, "UNKNOWN"},
        {"", gtNone, ""},
    };
    // Names match in any letter case and read back in capitals, with trailing null characters
    // dropped. An unknown name still counts as a gradient; only the empty one does not.
    for (const Case& c : cases) {
        gradient.SetGradientName(c.name);
        EXPECT_EQ(gradient.GradientType(), c.type) << c.reads;
        EXPECT_EQ(gradient.GradientName(), c.reads);
        EXPECT_EQ(IsGradientFill(&gradient), c.type != gtNone) << c.reads;
    }
    TkwCADPolyPolygon plain;
    EXPECT_FALSE(IsGradientFill(&plain));
    EXPECT_FALSE(IsGradientFill(nullptr));
    // The loop ended with the empty name, so the polygon counts as a solid fill until a gradient
    // name is set again.
    EXPECT_EQ(gradient.HatchName(), "SOLID");
    gradient.SetGradientName("CURVED");
    EXPECT_EQ(gradient.HatchName(), "GRADIENT");
    EXPECT_EQ(gradient.GetGradientColor(0), 0xFF0000u);  // blue, red in the low byte
    EXPECT_EQ(gradient.GetGradientColor(1), 0xFFFFFFu);
    // Only indexes 0 and 1 hold colours. Reading beyond them gives index colour 7, and writing
    // beyond them changes nothing.
    EXPECT_EQ(gradient.GetGradientColorCAD(2), (TkwColorCAD{acIndexColor, 7, {}}));
    gradient.SetGradientColorCAD(5, {acIndexColor, 1, {}});  // ignored
    gradient.SetGradientColorCAD(1, {acIndexColor, 1, {}});
    EXPECT_EQ(gradient.GetGradientColorCAD(1).Color, 1u);
    // 370 is brought into one turn as 10. The huge value is refused rather than reduced: 1e12
    // modulo 360 would be 280, yet the angle stays 10.
    gradient.SetGradientAngle(370);
    EXPECT_EQ(gradient.GradientAngle(), 10);
    gradient.SetGradientAngle(1e12);
    EXPECT_EQ(gradient.GradientAngle(), 10);
    EXPECT_TRUE(gradient.GradientUseCenter());

    TkwCADGradientPolygon copy;
    copy.AssignEntity(&gradient);
    EXPECT_EQ(copy.GradientType(), gtCurved);
    EXPECT_EQ(copy.GradientAngle(), 10);
    EXPECT_EQ(copy.GetGradientColorCAD(1).Color, 1u);
}

// The copy must own separate path objects but have equal point lists and an equal matrix without
// being loaded itself.
TEST(CurvePolygon, CopiesAndXmlKeepPathsAndPlacement) {
    RegisterBoundaryCurveClasses();
    FakeConverter conv;
    auto polygon = MakeEntity<TkwCADCurvePolygon>();
    AddPolylinePath(*polygon, {{0, 0}, {4, 0}, {4, 4}});
    AddPolylinePath(*polygon, {{1, 1}, {2, 1}, {2, 2}}, kBoundaryOutermost);
    polygon->SetElevation({0, 0, 2});
    polygon->SetExtrusion({0, 1, 0});
    polygon->LoadHooks(&conv);

    auto copy = MakeEntity<TkwCADCurvePolygon>();
    copy->AssignEntity(polygon.get());
    EXPECT_EQ(copy->Boundaries().size(), 2u);
    EXPECT_EQ(copy->BoundaryDataCount(), 2);
    EXPECT_NE(copy->GetBoundaryData(0), polygon->GetBoundaryData(0));
    EXPECT_EQ(copy->Matrix(), polygon->Matrix());

    TkwNode parent;
    TkwNode* node = polygon->ToXML(&parent, {});
    auto read = MakeEntity<TkwCADCurvePolygon>();
    // The converter is attached before reading because FromXML also rebuilds the point lists; no
    // LoadHooks call follows here.
    read->AttachConverter(&conv);
    TkwNode errors;
    TkwResultNode result(&errors);
    EXPECT_EQ(read->FromXML(node, &result), 0);
    EXPECT_EQ(errors.ChildNodesCount(), 0);
    EXPECT_EQ(read->Elevation(), (TFPoint{0, 0, 2}));
    EXPECT_EQ(read->Extrusion(), (TFPoint{0, 1, 0}));
    ASSERT_EQ(read->BoundaryDataCount(), 2);
    EXPECT_EQ(read->GetBoundaryData(1)->BoundaryType(), kBoundaryOutermost);
    ASSERT_EQ(read->Boundaries().size(), 2u);  // loaded again after reading
    // Three corners and the repeated first point.
    EXPECT_EQ(read->Boundaries()[0]->Count(), 4);
}

}  // namespace
}  // namespace ravlin
