/*
 * Checks what a leader derives from its control points: the insert that draws its arrowhead, the
 * points and knots of its path, its hook line and its extended data. A leader is made through the
 * fixture's conv, given its vertices and settings, and then loaded with LoadHooks; the derived
 * parts are read after that. Settings have to come before the load, since the checks expect to
 * find them reflected in the insert and the path. The tests of the arrow size setter and of the
 * hook line skip the load and read the leader's own values directly.
 */
#include "CAD/model/Leader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

class LeaderTest : public testing::ModelDrawingTest {
protected:
    // conv comes from the base fixture, so the base has to be set up before the layer lookup can
    // use it.
    void SetUp() override {
        ModelDrawingTest::SetUp();
        conv->LayerByName("0");
    }

    // A leader through the vertices, set up and then loaded.
    TkwDXFLeader* Leader(std::initializer_list<TFPoint> vertices,
                         const std::function<void(TkwDXFLeader&)>& setup = {}) {
        auto* l = conv->MakeObject<TkwDXFLeader>();
        for (const TFPoint& p : vertices) l->AddControl(p);
        // The default setup is an empty std::function, which tests as false; calling it would
        // throw. Setup runs before LoadHooks so that the arrow size, arrowhead flag and spline
        // flag are in place when the derived parts are built.
        if (setup) setup(*l);
        l->LoadHooks(conv.get());
        return l;
    }
    static std::vector<TFPoint> Vertices(const TkwDXFLeader& l) {
        std::vector<TFPoint> v;
        for (int32_t i = 0; i < l.ControlCount(); ++i) v.push_back(l.GetControlPoint(i));
        return v;
    }
};

TEST_F(LeaderTest, TheArrowheadPointsFromTheFirstDistinctVertexToTheTip) {
    struct Case {
        std::initializer_list<TFPoint> Vertices;
        float Angle;
    };
    // The angle is the direction from the vertex to the tip, in degrees: from (10, 0) to (0, 0) it
    // runs towards negative X, hence 180; from (0, 5) it runs down, hence -90 and not 270.
    const Case cases[] = {
        {{{0, 0, 0}, {10, 0, 0}}, 180},
        {{{0, 0, 0}, {0, -5, 0}}, 90},
        {{{0, 0, 0}, {0, 5, 0}}, -90},
        // A vertex on the tip gives no direction; the next one does.
        {{{0, 0, 0}, {0, 0, 0}, {-10, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        TkwDXFLeader* l = Leader(c.Vertices, [](TkwDXFLeader& l) { l.SetArrowSize(1); });
        SCOPED_TRACE(::testing::Message() << "second vertex " << l->GetControlPoint(1).X << ","
                                          << l->GetControlPoint(1).Y);
        ASSERT_NE(l->Insert(), nullptr);
        EXPECT_FLOAT_EQ(l->Insert()->Angle(), c.Angle);
        EXPECT_EQ(l->ArrowPoint(), (TFPoint{0, 0, 0}));
        EXPECT_EQ(l->TextPoint(), l->GetControlPoint(l->ControlCount() - 1));
        EXPECT_EQ(l->Insert()->Point(), (TFPoint{0, 0, 0}));
    }
}

TEST_F(LeaderTest, AFirstSegmentShorterThanTwoArrowSizesHidesTheArrowhead) {
    struct Case {
        double SecondX;
        bool Arrowhead;
        bool Shown;
    };
    // With arrow size 1 the limit is 2. A segment of exactly 2 still shows the arrowhead and 1.5
    // hides it; in the last case the segment is long enough and only the arrowhead flag hides it.
    for (const Case& c : {Case{10, true, true}, Case{2, true, true}, Case{1.5, true, false},
                          Case{10, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.SecondX << (c.Arrowhead ? "" : " without arrow"));
        TkwDXFLeader* l = Leader({{0, 0, 0}, {c.SecondX, 0, 0}}, [&](TkwDXFLeader& l) {
            l.SetArrowSize(1);
            l.SetArrowhead(c.Arrowhead);
        });
        EXPECT_EQ(l->Insert()->Visibility(), c.Shown);
        if (!c.Shown) continue;
        ASSERT_NE(l->Insert()->Block(), nullptr);
        EXPECT_EQ(l->Insert()->Block()->Name(), "_CLOSEDFILLED");
        EXPECT_GT(l->Insert()->Block()->Count(), 0) << "the standard arrow is built";
        EXPECT_EQ(l->Insert()->Scale(), (TFPoint{1, 1, 1}));
        // The box takes in the arrowhead, which reaches below the path.
        EXPECT_LT(l->Box().Bottom, 0);
    }
}

// One vertex makes no segment, so there is neither a length to compare with the arrow size nor a
// direction to turn the arrow to. The insert still exists and is merely invisible.
TEST_F(LeaderTest, ALeaderOfOneVertexHasNoBoxAndNoArrowhead) {
    TkwDXFLeader* l = Leader({{1, 1, 0}});
    EXPECT_TRUE(IsBadFRect(l->Box()));
    EXPECT_FALSE(l->Insert()->Visibility());
}

TEST_F(LeaderTest, ASplinePathGetsChordLengthKnots) {
    TkwDXFLeader* l =
        Leader({{0, 0, 0}, {3, 4, 0}, {3, 10, 0}}, [](TkwDXFLeader& l) { l.SetIsSpline(true); });
    std::vector<float> knots;
    for (int32_t i = 0; i < l->KnotCount(); ++i) knots.push_back(float(l->GetKnot(i)));
    // The chords are 5 long (3-4-5 triangle) and 6 long, so the running lengths at the vertices
    // are 0, 5 and 11. The start value stands twice and the end value four times, which makes 7
    // knots for 3 vertices.
    EXPECT_EQ(knots, (std::vector<float>{0, 0, 5, 11, 11, 11, 11}));
    // Loading again gives the same knots, not twice as many.
    l->AfterLoad(conv.get());
    EXPECT_EQ(l->KnotCount(), 7);
}

// A curved path is a smooth curve through every vertex, from the arrow to the last; a straight
// one joins the vertices as they are.
TEST_F(LeaderTest, ASplinePathCurvesThroughItsVertices) {
    const std::vector<std::vector<TFPoint>> paths = {
        {{0, 0, 0}, {3, 4, 0}, {3, 10, 0}},
        {{0, 0, 0}, {10, 5, 0}, {20, 0, 0}, {30, 5, 0}},
    };
    for (const auto& vertices : paths) {
        SCOPED_TRACE(vertices.size());
        for (const bool spline : {false, true}) {
            // Built by hand, in the same order as Leader(), because that helper takes an
            // initializer_list and the vertices are in a vector here.
            auto* l = conv->MakeObject<TkwDXFLeader>();
            for (const TFPoint& p : vertices) l->AddControl(p);
            l->SetIsSpline(spline);
            l->LoadHooks(conv.get());
            const int32_t n = l->PointCount();
            if (!spline) {
                ASSERT_EQ(n, int32_t(vertices.size()));
                continue;
            }
            // More than four points per vertex, so over 12 for the first path, tells a sampled
            // curve from the bare vertices.
            ASSERT_GT(n, 4 * int32_t(vertices.size()));
            // Every vertex lies on the path, the ends at its ends.
            EXPECT_EQ(l->GetPolyPoint(0), vertices.front());
            EXPECT_EQ(l->GetPolyPoint(n - 1), vertices.back());
            for (const TFPoint& v : vertices) {
                double nearest = 1e9;
                for (int32_t i = 0; i < n; ++i) {
                    const TFPoint p = l->GetPolyPoint(i);
                    // The tolerance of 1e-9 below is far smaller than the spacing of the samples,
                    // so a vertex has to be a sample itself and not just lie near one.
                    nearest = std::min(nearest, std::hypot(p.X - v.X, p.Y - v.Y));
                }
                EXPECT_LT(nearest, 1e-9) << v.X << "," << v.Y;
            }
            // Between the first two vertices the curve leaves their straight line.
            double away = 0;
            const TFPoint a = vertices[0], b = vertices[1];
            const double length = std::hypot(b.X - a.X, b.Y - a.Y);
            for (int32_t i = 0; i < n; ++i) {
                const TFPoint p = l->GetPolyPoint(i);
                // Projects the sample onto the chord from a to b. Samples whose foot is outside
                // the chord belong to later parts of the path: (3, 10) projects to 49 / 5 = 9.8 on
                // a chord of 5 and is passed over.
                const double along =
                    ((p.X - a.X) * (b.X - a.X) + (p.Y - a.Y) * (b.Y - a.Y)) / length;
                if (along <= 0 || along >= length) continue;
                // The cross product divided by the chord length is the sample's distance from the
                // straight line, whichever side it is on.
                away = std::max(
                    away,
                    std::fabs((p.X - a.X) * (b.Y - a.Y) - (p.Y - a.Y) * (b.X - a.X)) / length);
            }
            EXPECT_GT(away, 0.1);
        }
    }
}

TEST_F(LeaderTest, ArrowSizeResetsTheScaleAndIgnoresNegativeSizes) {
    auto* l = conv->MakeObject<TkwDXFLeader>();
    l->SetArrowScale(3);
    l->SetArrowSize(2);
    EXPECT_DOUBLE_EQ(l->ArrowSize(), 2);
    EXPECT_DOUBLE_EQ(l->ArrowScale(), 1);
    // The scale is set to 4 first so that a rejected size can be told from an accepted one, which
    // would bring it back to 1.
    l->SetArrowScale(4);
    l->SetArrowSize(-1);
    EXPECT_DOUBLE_EQ(l->ArrowSize(), 2);
    EXPECT_DOUBLE_EQ(l->ArrowScale(), 4);
}

TEST_F(LeaderTest, TheHookLineEndsAtTheAnnotation) {
    struct Case {
        const char* Name;
        bool SkipHook;
        int32_t TextPosVert;
        int32_t Direction;
        std::vector<TFPoint> Before, After;
    };
    // With centred text the DXF leader stays as it is. With text above, the path goes back from 10
    // to 5, which matches the 4 and 1 passed to AddHookLine: a slanted last segment gets a new
    // vertex there, while a level one has its last vertex moved. For DWG the last vertex moves one
    // arrow size, to 11 or 9, and the old end point is added after it.
    const Case cases[] = {
        {"DXF, text centred", true, 0, 1, {{0, 5, 0}, {10, 0, 0}}, {{0, 5, 0}, {10, 0, 0}}},
        {"DXF, text above, slanted",
         true,
         1,
         1,
         {{0, 5, 0}, {10, 0, 0}},
         {{0, 5, 0}, {10, 0, 0}, {5, 0, 0}}},
        {"DXF, text above, level", true, 1, 1, {{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {5, 0, 0}}},
        // A DWG leader gets its hook of one arrow size first, on the side of the direction.
        {"DWG, text centred",
         false,
         0,
         1,
         {{0, 5, 0}, {10, 0, 0}},
         {{0, 5, 0}, {11, 0, 0}, {10, 0, 0}}},
        {"DWG, other side",
         false,
         0,
         0,
         {{0, 5, 0}, {10, 0, 0}},
         {{0, 5, 0}, {9, 0, 0}, {10, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* l = conv->MakeObject<TkwDXFLeader>();
        l->SetDimStyle(conv->DimensionStyleByName("STANDARD"));
        l->SetArrowSize(1);
        for (const TFPoint& p : c.Before) l->AddControl(p);
        l->AddHookLine(c.SkipHook, c.Direction, 4, 1, c.TextPosVert, {1, 0, 0});
        EXPECT_EQ(Vertices(*l), c.After);
    }
}

TEST_F(LeaderTest, ExtendedDataAlwaysCarryTheArrowScaleAndSize) {
    // No setup is given, so this also shows that scale and size are written when nobody has set
    // them.
    TkwDXFLeader* l = Leader({{0, 0, 0}, {10, 0, 0}});
    TkwCADExtendedData data;
    ASSERT_TRUE(l->GetExtData(data, "ACAD"));
    std::vector<int16_t> codes;
    for (int32_t i = 0; i < data.DataCount(); ++i) codes.push_back(data.GetDataCode(i));
    // Header, scale, size, the arrow's block record, closing brace.
    const std::vector<int16_t> expected = {1001, 1000, 1002, 1070, 1040,
                                           1070, 1040, 1070, 1005, 1002};
    EXPECT_EQ(codes, expected);
    // A 1070 item names the variable whose value follows it, so the names sit at 3, 5 and 7 and
    // the values at 4, 6 and 8.
    EXPECT_EQ(data.Item(3).Int16, 40);
    EXPECT_EQ(data.Item(5).Int16, 41);
    EXPECT_EQ(data.Item(7).Int16, 341);
    TkwCADExtendedData other;
    EXPECT_FALSE(l->GetExtData(other, "OTHER"));
}

TEST_F(LeaderTest, ANewLeaderArrowBlockIsTakenAtTheNextLoad) {
    TkwDXFLeader* l = Leader({{0, 0, 0}, {10, 0, 0}}, [](TkwDXFLeader& l) { l.SetArrowSize(1); });
    ASSERT_NE(l->Insert()->Block(), nullptr);
    TkwDXFEntity* dot = conv->BlockByName("_DOT");
    // The dot block may not be in the drawing yet. Choosing arrow type 3 is used to bring it in,
    // after which the lookup is repeated.
    if (!dot) {
        l->SetArrowType(3);
        dot = conv->BlockByName("_DOT");
    }
    ASSERT_NE(dot, nullptr);
    l->SetDIMLDRBLK(dot);
    // Setting the block drops the old one at once, so the insert has no block until the next load.
    EXPECT_EQ(l->Insert()->Block(), nullptr);
    l->AfterLoad(conv.get());
    ASSERT_NE(l->Insert()->Block(), nullptr);
    EXPECT_EQ(l->Insert()->Block()->Name(), "_DOT");
}

}  // namespace
}  // namespace ravlin
