/*
 * Checks how boundary data turns loose edges into closed or open point lists, and how paths are
 * copied, stored as XML and made from drawing entities. BuildBoundaryPolylines joins edges whose
 * ends nearly meet, turns those that run backwards, splits a path at a gap and filters paths by
 * flags and fill kind. It also rewrites the data itself, so the tests look at both the resulting
 * point lists and the paths left behind. The entity tests feed SetBoundariesFromEntities from a
 * fixture that keeps the entities alive.
 */
#include "CAD/model/BoundaryData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AreaFixtures.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using Points = std::vector<TF2DPoint>;

// Tests of the EntityPaths fixture do not see this function by its plain name, since the fixture's
// own member Line hides it. They build 2D lines with make_unique instead.
std::unique_ptr<Tkw2DLine> Line(TF2DPoint a, TF2DPoint b) {
    return std::make_unique<Tkw2DLine>(a, b);
}

// The count is asserted first, so the loop never reads past the expected points. A failed
// assertion only leaves this helper; the calling test carries on.
void ExpectPoints(const TF2DPointList& got, const Points& want, const std::string& what) {
    ASSERT_EQ(got.Count(), int32_t(want.size())) << what;
    for (int32_t i = 0; i < got.Count(); ++i) {
        EXPECT_NEAR(got[i].X, want[size_t(i)].X, 1e-12) << what << " point " << i;
        EXPECT_NEAR(got[i].Y, want[size_t(i)].Y, 1e-12) << what << " point " << i;
    }
}

// Walks a square whose edges are listed out of order. From (10, 0) the next edge is the third one,
// 0.003 away; then the top and the left edge follow, both turned round. The near miss keeps both
// (10, 0) and (10, 0.003) in the list, while corners that match exactly appear once.
TEST(BoundaryData, EdgesOutOfOrderChainIntoOnePointList) {
    TkwCADBoundaryData data;
    Tkw2DBoundaryList* path = data.AddBoundaryList(kBoundaryExternal);
    path->Add(Line({0, 0}, {10, 0}));
    path->Add(Line({0, 10}, {10, 10}));      // runs against the loop
    path->Add(Line({10, 0.003}, {10, 10}));  // starts within the join distance
    path->Add(Line({0, 0}, {0, 10}));        // runs against the loop
    TkwBoundaryPolylines polylines;
    data.BuildBoundaryPolylines(polylines, true);
    ASSERT_EQ(polylines.size(), 1u);
    ExpectPoints(*polylines[0], {{0, 0}, {10, 0}, {10, 0.003}, {10, 10}, {0, 10}, {0, 0}},
                 "chained square");
    // The path keeps the chain order, and the edges that ran against it are turned round.
    ASSERT_EQ(data.Count(), 1);
    // Chaining sorts and turns the edges in the path itself, not in a temporary copy. Anything
    // that remembers edge positions from before the build is out of date after it.
    EXPECT_EQ(path->Items(1)->StartPoint(), (TF2DPoint{10, 0.003}));
    EXPECT_EQ(path->Items(2)->StartPoint(), (TF2DPoint{10, 10}));
    EXPECT_EQ(path->Items(3)->StartPoint(), (TF2DPoint{0, 10}));
}

// Edges join only when their ends are less than 0.005 apart: 0.004 joins, 0.005 itself already
// splits. A split adds a path to the data, and each part has to keep the flags of the original, or
// later filtering would treat them differently.
TEST(BoundaryData, GapsSplitPathsWithTheirFlags) {
    struct Case {
        const char* what;
        double gap;
        size_t paths;
    } cases[] = {
        {"a gap of 0.004 joins", 0.004, 1},
        {"a gap of 0.005 splits", 0.005, 2},
        {"a wide gap splits", 3, 2},
    };
    for (const Case& c : cases) {
        TkwCADBoundaryData data;
        Tkw2DBoundaryList* path = data.AddBoundaryList(kBoundaryExternal | kBoundaryDerived);
        path->Add(Line({-1, 0}, {0, 0}));
        path->Add(Line({c.gap, 0}, {c.gap + 1, 0}));
        path->Add(Line({c.gap + 1, 0}, {c.gap + 1, 1}));
        TkwBoundaryPolylines polylines;
        data.BuildBoundaryPolylines(polylines, false);
        ASSERT_EQ(polylines.size(), c.paths) << c.what;
        ASSERT_EQ(data.Count(), int32_t(c.paths)) << c.what;
        for (int32_t i = 0; i < data.Count(); ++i)
            EXPECT_EQ(data.Boundaries(i)->BoundaryType(), kBoundaryExternal | kBoundaryDerived)
                << c.what;
        // The first path keeps the single edge before the gap. The two edges after it move
        // together into the new path, where they chain at their shared corner.
        if (c.paths == 2) {
            EXPECT_EQ(data.Boundaries(0)->Count(), 1) << c.what;
            ExpectPoints(*polylines[1], {{c.gap, 0}, {c.gap + 1, 0}, {c.gap + 1, 1}}, c.what);
        }
    }
}

// The edge touching the front of the chain is added last, so it is found only by looking at the
// start as well as the end. In the first case it fits as it is; in the second it runs from (1, 0)
// to (0, 0) and has to be turned. Both give (0, 0), (1, 0), (2, 0).
TEST(BoundaryData, ChainsGrowAtTheirFront) {
    struct Case {
        const char* what;
        TF2DPoint a1, a2;
        bool apart;
    } cases[] = {
        {"the front edge ends at the chain", {0, 0}, {1, 0}, true},
        {"the front edge starts at the chain", {1, 0}, {0, 0}, true},
        // The front takes the last edge left: no second path.
        {"nothing left after the front", {0, 0}, {1, 0}, false},
    };
    for (const Case& c : cases) {
        TkwCADBoundaryData data;
        Tkw2DBoundaryList* path = data.AddBoundaryList(kBoundaryExternal);
        path->Add(Line({1, 0}, {2, 0}));
        // Lies out of reach and comes before the front edge in the list, so the chain has to look
        // past it, then leave it for a second path.
        if (c.apart) path->Add(Line({2, 5}, {3, 5}));  // a path of its own
        path->Add(Line(c.a1, c.a2));
        TkwBoundaryPolylines polylines;
        data.BuildBoundaryPolylines(polylines, false);
        const size_t paths = c.apart ? 2 : 1;
        ASSERT_EQ(polylines.size(), paths) << c.what;
        ASSERT_EQ(data.Count(), int32_t(paths)) << c.what;
        ExpectPoints(*polylines[0], {{0, 0}, {1, 0}, {2, 0}}, c.what);
        EXPECT_EQ(data.Boundaries(0)->Count(), 2) << c.what;
        if (c.apart) ExpectPoints(*polylines[1], {{2, 5}, {3, 5}}, c.what);
    }
}

// The same flags can count for one fill kind and not for the other: a text box path is left out of
// a solid fill but used for a pattern, unless it is also outermost. The raw value 40 gives the
// same two results as the text box flag alone.
TEST(BoundaryData, FillKindDecidesWhichPathsCount) {
    struct Case {
        uint8_t flags;
        bool solid, used;
    } cases[] = {
        {kBoundaryExternal, true, true},
        {kBoundaryTextbox, true, false},
        {kBoundaryTextbox, false, true},
        {kBoundaryTextbox | kBoundaryOutermost, true, true},
        {kBoundaryNotUsed, false, false},
        {kBoundaryNotUsed | 1, true, false},
        {40, true, false},
        {40, false, true},
        {36, true, true},
    };
    for (const Case& c : cases) {
        TkwCADBoundaryData data;
        Tkw2DBoundaryList* path = data.AddBoundaryList(c.flags);
        path->Add(Line({0, 0}, {1, 0}));
        path->Add(Line({1, 0}, {0, 1}));
        // Keeps the expected size at 1 at most: a path without edges must not produce an empty
        // point list, even with flags that would be accepted.
        data.AddBoundaryList(kBoundaryExternal);  // no edges: never used
        TkwBoundaryPolylines polylines;
        data.BuildBoundaryPolylines(polylines, c.solid);
        EXPECT_EQ(polylines.size(), c.used ? 1u : 0u)
            << "flags " << int(c.flags) << (c.solid ? " solid" : " pattern");
    }
}

// Mixes a curved and a straight edge in one path. The arc ends at (-1, 0), where the line also
// ends, so the line has to be turned and the outline finishes at (1, 0), where it began.
TEST(BoundaryData, ArcsAndBulgesFlattenIntoThePath) {
    TkwCADBoundaryData data;
    Tkw2DBoundaryList* path = data.AddBoundaryList(kBoundaryExternal);
    auto arc = std::make_unique<Tkw2DArc>();
    arc->SetRadius(1);
    arc->SetStartParam(0);
    arc->SetEndParam(180);
    arc->SetCounterClockWise(true);
    path->Add(std::move(arc));
    path->Add(Line({1, 0}, {-1, 0}));  // the diameter closes the half disc
    TkwBoundaryPolylines polylines;
    data.BuildBoundaryPolylines(polylines, true);
    ASSERT_EQ(polylines.size(), 1u);
    // The line adds only one point because its near end is already the arc's last one: 49 + 1 =
    // 50.
    EXPECT_EQ(polylines[0]->Count(), 50);  // 49 arc points and the line's far end
    EXPECT_NEAR(polylines[0]->Last().X, 1, 1e-12);
    // Computed points are released once they are in the list.
    EXPECT_EQ(static_cast<Tkw2DArc*>(path->Items(0))->Points(), nullptr);
}

// CopyBoundaries adds to what is there: one path of its own plus the two source paths with edges
// make 3, so source path 0 is found at index 1 and path 2 at index 2. The path without edges is
// skipped, here and by AssignBoundaryData.
TEST(BoundaryData, CopiesSkipEmptyPathsAndOwnTheirEdges) {
    auto source = std::make_unique<TkwCADBoundaryData>();
    source->AddBoundaryList(kBoundaryExternal)->Add(Line({0, 0}, {1, 0}));
    source->AddBoundaryList(kBoundaryPolyline);
    source->AddBoundaryList(kBoundaryTextbox)->Add(Line({0, 0}, {0, 1}));
    TkwCADBoundaryData copy;
    copy.AddBoundaryList(kBoundaryExternal)->Add(Line({5, 5}, {6, 6}));
    copy.CopyBoundaries(*source);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Boundaries(2)->BoundaryType(), kBoundaryTextbox);
    EXPECT_NE(copy.Boundaries(1)->Items(0), source->Boundaries(0)->Items(0));
    TkwCADBoundaryData assigned;
    assigned.AssignBoundaryData(*source);
    EXPECT_EQ(assigned.Count(), 2);
    // The edge is read after its source is gone, which holds only if the copy has edges of its
    // own.
    source.reset();
    EXPECT_EQ(copy.Boundaries(1)->Items(0)->EndPoint(), (TF2DPoint{1, 0}));
}

TEST(BoundaryData, XmlKeepsPathsFlagsAndEdges) {
    // Edges are created from their node names while reading, so the classes have to be registered
    // before FromXML runs.
    RegisterBoundaryCurveClasses();
    TkwCADBoundaryData data;
    Tkw2DBoundaryList* a = data.AddBoundaryList(kBoundaryExternal | kBoundaryPolyline);
    auto poly = std::make_unique<Tkw2DPolyline>();
    for (TF2DPoint v : {TF2DPoint{0, 0}, TF2DPoint{4, 0}, TF2DPoint{4, 4}}) poly->AddVertex(v);
    poly->AddBulge(0.5f);
    poly->SetClosed(true);
    a->Add(std::move(poly));
    Tkw2DBoundaryList* b = data.AddBoundaryList(kBoundaryOutermost);
    b->Add(Line({1, 1}, {2, 1}));
    auto arc = std::make_unique<Tkw2DArc>();
    arc->SetCenterPoint({1.5, 1});
    arc->SetRadius(0.5);
    // Start angle and direction stay at their defaults. The direction is not written to XML, so an
    // arc set to another one would not compare equal after reading.
    arc->SetEndParam(180);
    b->Add(std::move(arc));

    TkwNode parent;
    TkwNode* node = data.ToXML(&parent, {});
    ASSERT_EQ(node->Name(), "Boundaries");
    ASSERT_EQ(node->ChildNodesCount(), 2);
    // Puts an unknown child among the edges of the second path. The edge counts compared below
    // show that it is passed over without leaving a null or an extra entry.
    static_cast<TkwNode*>(node->GetChildNode(1))
        ->AddChildNV("SomethingElse", {});  // skipped when read

    TkwCADBoundaryData read;
    EXPECT_EQ(read.FromXML(node, nullptr), 0);
    ASSERT_EQ(read.Count(), 2);
    for (int32_t p = 0; p < 2; ++p) {
        const Tkw2DBoundaryList* want = data.Boundaries(p);
        const Tkw2DBoundaryList* got = read.Boundaries(p);
        EXPECT_EQ(got->BoundaryType(), want->BoundaryType());
        ASSERT_EQ(got->Count(), want->Count());
        for (int32_t e = 0; e < want->Count(); ++e) {
            // Both sides are flattened first, because polylines without computed points never
            // compare equal.
            want->Items(e)->CalcPoints();
            got->Items(e)->CalcPoints();
            EXPECT_TRUE(got->Items(e)->IsEdgeEqual(want->Items(e))) << p << "/" << e;
        }
    }
    // Help output describes the format rather than the data: one child is written although the
    // data holds two paths.
    TkwNode* help = data.ToXML(&parent, {xmCallHelp});
    EXPECT_EQ(help->ChildNodesCount(), 1);
}

// Entities as a metafile reader hands them over.
class EntityPaths : public ::testing::Test {
protected:
    // Goes through Keep, like Polyline, so that a test can list raw pointers without caring about
    // lifetime.
    TkwDXFEntity* Line(TFPoint a, TFPoint b) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetPoint(a);
        line->SetPoint1(b);
        return Keep(std::move(line));
    }
    TkwDXFEntity* Polyline(std::vector<TFPoint> points, bool closed) {
        return Keep(testing::MakeLWPolyline(points, closed));
    }
    // Loads the entity before handing it out, since the tests use it at once. The returned pointer
    // is borrowed and stays valid until the fixture is destroyed, even when the vector grows,
    // because only the owning handles move.
    TkwDXFEntity* Keep(TkwOwned<> entity) {
        entity->LoadHooks(&FConv);
        FKept.push_back(std::move(entity));
        return FKept.back().get();
    }

    // Declared before FKept so that it is destroyed after it: members go in reverse order, and the
    // converter the entities were loaded with outlives them.
    FakeConverter FConv;
    std::vector<TkwOwned<>> FKept;
};

// A null in the entity list ends the current path, so the two lines land in separate paths. The
// box spans both of them, and Top holds the larger Y: 5 against 0.
TEST_F(EntityPaths, LinesSeparatedByANullGiveTwoPaths) {
    TkwDXFEntity* list[] = {Line({0, 0, 0}, {1, 0, 0}), nullptr, Line({5, 5, 0}, {6, 5, 0})};
    TkwCADBoundaryData data;
    // Old content that has to disappear: were it kept, the count below would be 3 instead of 2.
    data.AddBoundaryList(kBoundaryExternal)->Add(std::make_unique<Tkw2DLine>());
    TFRect box;
    data.SetBoundariesFromEntities(list, false, box);
    ASSERT_EQ(data.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(data.Boundaries(i)->BoundaryType(), kBoundaryExternal);
        EXPECT_EQ(data.Boundaries(i)->Count(), 1);
    }
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Right, 6);
    EXPECT_EQ(box.Top, 5);
    EXPECT_EQ(box.Bottom, 0);
}

// A closed polyline becomes a path of its own with one edge. An open one does too when there are
// only polylines, unless it is to be kept open; otherwise it is broken into lines. Its four
// vertices then give two lines, as the repeated (12, 0) adds none, and the separate line makes
// three edges in the mixed case.
TEST_F(EntityPaths, ClosedPolylinesMakePathsOfTheirOwn) {
    TkwDXFEntity* closed = Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 4, 0}}, true);
    TkwDXFEntity* open = Polyline({{10, 0, 0}, {12, 0, 0}, {12, 0, 0}, {12, 3, 0}}, false);
    // Runs from the end of the open polyline back to its start, so that together they form one
    // loop.
    TkwDXFEntity* line = Line({12, 3, 0}, {10, 0, 0});
    struct Case {
        const char* what;
        std::vector<TkwDXFEntity*> entities;
        bool keepOpen;
        std::vector<std::pair<uint8_t, int32_t>> paths;  // flags and edge count
    } cases[] = {
        {"mixed with a line", {closed, open, line}, false, {{7, 1}, {1, 3}}},
        {"polylines only", {closed, open}, false, {{7, 1}, {7, 1}}},
        {"polylines only, kept open", {closed, open}, true, {{7, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        TkwCADBoundaryData data;
        TFRect box;
        // Each case gets fresh boundary data but the same entities, so a conversion that changed
        // its input would upset the cases after it.
        data.SetBoundariesFromEntities(c.entities, c.keepOpen, box);
        ASSERT_EQ(data.Count(), int32_t(c.paths.size())) << c.what;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            EXPECT_EQ(data.Boundaries(int32_t(i))->BoundaryType(), c.paths[i].first) << c.what;
            EXPECT_EQ(data.Boundaries(int32_t(i))->Count(), c.paths[i].second) << c.what;
        }
        // The repeated vertex of the closed polyline is dropped; it closes back to its start.
        auto* poly = dynamic_cast<Tkw2DPolyline*>(data.Boundaries(0)->Items(0));
        ASSERT_NE(poly, nullptr) << c.what;
        EXPECT_EQ(poly->VertexCount(), 3) << c.what;
        EXPECT_TRUE(poly->Closed()) << c.what;
        TkwBoundaryPolylines polylines;
        data.BuildBoundaryPolylines(polylines, true);
        // Every path made from entities has to yield one point list for a solid fill. This checks
        // that the flags set above pass the filter and that the broken-up polyline chains again
        // without splitting.
        EXPECT_EQ(polylines.size(), c.paths.size()) << c.what;
    }
}

}  // namespace
}  // namespace ravlin
