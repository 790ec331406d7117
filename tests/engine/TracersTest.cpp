// Tracking points and the lines they get from what was snapped.
#include <gtest/gtest.h>

#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "CAD/render/SelectionMatrix.h"
#include "NavigatorFixtures.h"
#include "engine/SnapControl.h"
#include "engine/Tracers.h"

using namespace navtest;

namespace {

// Sets up a navigator showing a box, with tracers attached to its image and a known view
// rectangle, so the end points of tracking lines can be worked out by hand. The tests add points
// directly through the tracers instead of moving a mouse.
class TracersTest : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        image = ShowBox(100, 50);
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        // The image is taken off and set again after it got its new selection matrix, so the
        // tracers start from that matrix.
        tracers().SetCADImage(nullptr);
        tracers().SetCADImage(image);
        // The order is left, top, then right, bottom, each pair followed by its Z: X runs from -10
        // to 110 and Y from -10 to 60. Lines across the view end on these borders.
        tracers().SetViewRect({-10, 60, 0, 110, -10, 0});
    }
    TkwTracers& tracers() { return nav->SnapControl().Tracers(); }
    void Mask(TObjectSnapState m) { nav->SnapControl().SetSnapMask(m); }
    // Keeps the order of the lines, since the tests compare the whole list and then pick lines by
    // index.
    std::vector<TObjectSnapMode> Kinds(const TSnapMarkerTrace& t) {
        std::vector<TObjectSnapMode> kinds;
        for (const auto& line : t.Lines()) kinds.push_back(line->SnapType());
        return kinds;
    }

    TkwCADImage* image = nullptr;
};

TEST_F(TracersTest, TraceAloneGivesAHorizontalAndAVerticalLine) {
    Mask({osTrace});
    // The line is slanted, but with only osTrace in the mask it adds no extension or perpendicular
    // of its own.
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {40, 30, 0}});
    TSnapMarkerTrace* t = tracers().Add({40, 30, 0}, &nav->SnapControl(), line.get(), nullptr);
    ASSERT_EQ(t->Lines().size(), 2u);
    const TkwLine h = t->Lines()[0]->Line(), v = t->Lines()[1]->Line();
    EXPECT_EQ(h.Point1.X, -10);
    EXPECT_EQ(h.Point2.X, 110);
    EXPECT_EQ(h.Point1.Y, 30);
    EXPECT_EQ(v.Point1.X, 40);
    EXPECT_EQ(v.Point1.Y, 60);
    EXPECT_EQ(v.Point2.Y, -10);
    // Both were drawn into the tracers' own pick bitmap, over the image's.
    EXPECT_EQ(tracers().TracersMatrix().CurrColor(), 2);
    // X 70 is away from the vertical line at X 40 and past the end of the snapped line, so only
    // the horizontal line can answer at this pixel.
    const TPoint onH = image->GetPoint({70, 30, 0});
    EXPECT_EQ(tracers().TracersMatrix().GetElementInMatrix(onH.X, onH.Y).Entity,
              t->Lines()[0].get());
}

TEST_F(TracersTest, SnappedLineGivesItsExtensionAndAPerpendicular) {
    Mask({osTrace, osExtension, osNormal});
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {20, 20, 0}});
    TSnapMarkerTrace* t = tracers().Add({20, 20, 0}, &nav->SnapControl(), line.get(), nullptr);
    // The first two are the horizontal and vertical lines, which carry osDisabled. The osNormal
    // bit of the mask yields a line of kind osOrtho.
    EXPECT_EQ(Kinds(*t), (std::vector{osDisabled, osDisabled, osExtension, osOrtho}));
    // The extension runs across the whole view along the line.
    const TkwLine e = t->Lines()[2]->Line();
    EXPECT_NEAR(e.Point1.X, e.Point1.Y, 1e-9);
    // The line lies on Y = X, so it enters the view at (-10, -10) and leaves at (60, 60), where
    // the top border is met before the right one.
    EXPECT_NEAR(std::min(e.Point1.X, e.Point2.X), -10, 1e-9);
    EXPECT_NEAR(std::max(e.Point1.X, e.Point2.X), 60, 1e-9);
    // The perpendicular goes through the tracking point at right angles to the line.
    const TkwLine o = t->Lines()[3]->Line();
    const double dx = o.Point2.X - o.Point1.X, dy = o.Point2.Y - o.Point1.Y;
    // The snapped line runs in direction (1, 1), so a right angle means that dx + dy, the dot
    // product, is zero.
    EXPECT_NEAR(dx + dy, 0, 1e-6);
}

TEST_F(TracersTest, BasePointAddsTheLineToItAndAParallel) {
    Mask({osTrace, osParallel});
    // The base point has to be set before the add, because the lines are made from it there.
    tracers().SetBasePoint({0, 40, 0});
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {20, 0, 0}});
    TSnapMarkerTrace* t = tracers().Add({20, 0, 0}, &nav->SnapControl(), line.get(), nullptr);
    // The third osDisabled line is the one to the base point. The parallel passes through the base
    // point and not the tracking point, hence Y 40 for a snapped line on Y 0.
    EXPECT_EQ(Kinds(*t), (std::vector{osDisabled, osDisabled, osDisabled, osParallel}));
    const TkwLine p = t->Lines()[3]->Line();
    EXPECT_NEAR(p.Point1.Y, 40, 1e-9);
    EXPECT_NEAR(p.Point2.Y, 40, 1e-9);
}

TEST_F(TracersTest, FirstVertexOfAClosedPolylineUsesTheClosingSegment) {
    // Without osTrace there is no horizontal and vertical pair, so the list holds extensions only.
    Mask({osExtension});
    auto poly = MakeEntity<TkwDXFPolyline>();
    for (const TFPoint p : {TFPoint{0, 0, 0}, TFPoint{40, 0, 0}, TFPoint{40, 40, 0}}) {
        auto v = MakeEntity<TkwDXFVertex>();
        v->SetPoint(p);
        ASSERT_GE(AddOwnedEntity(poly.get(), std::move(v)), 0);
    }
    poly->SetClosed(true);
    TSnapMarkerTrace* t = tracers().Add({0, 0, 0}, &nav->SnapControl(), poly.get(), nullptr);
    // Before the first vertex: the closing diagonal; after it: the bottom edge.
    ASSERT_EQ(Kinds(*t), (std::vector{osExtension, osExtension}));
    const TkwLine closing = t->Lines()[0]->Line(), bottom = t->Lines()[1]->Line();
    EXPECT_NEAR(closing.Point1.X, closing.Point1.Y, 1e-9);
    EXPECT_NEAR(bottom.Point1.Y, 0, 1e-9);
    EXPECT_NEAR(bottom.Point2.Y, 0, 1e-9);
    // Once open, the polyline has no segment before its first vertex, and one extension is left.
    poly->SetClosed(false);
    TSnapMarkerTrace* open = tracers().Add({0, 0, 0}, &nav->SnapControl(), poly.get(), nullptr);
    EXPECT_EQ(open->Lines().size(), 1u);
}

TEST_F(TracersTest, IndexOfFindsTheLaterOfTwoEqualPoints) {
    Mask({osTrace});
    tracers().Add({1, 2, 0}, &nav->SnapControl(), nullptr, nullptr);
    tracers().Add({5, 5, 0}, &nav->SnapControl(), nullptr, nullptr);
    // The Y differs by 1e-12, which the search treats as equal. The add still makes an entry of
    // its own, so the point is held at index 0 and at index 2.
    tracers().Add({1, 2 + 1e-12, 0}, &nav->SnapControl(), nullptr, nullptr);
    EXPECT_EQ(tracers().IndexOf({1, 2, 0}), 2);
    EXPECT_EQ(tracers().IndexOf({9, 9, 0}), -1);
    // Three points were added, so index 3 is just past the end and gives null.
    EXPECT_EQ(tracers().GetTrace(3), nullptr);
}

TEST_F(TracersTest, RemoveOfAnUntrackedPointChangesNothing) {
    Mask({osTrace});
    tracers().Add({1, 2, 0}, &nav->SnapControl(), nullptr, nullptr);
    tracers().Add({5, 5, 0}, &nav->SnapControl(), nullptr, nullptr);
    EXPECT_EQ(tracers().Remove({7, 7, 0}), -1);
    EXPECT_EQ(tracers().Count(), 2);
    // Each point has two lines and each line takes one colour number, so two points make four.
    EXPECT_EQ(tracers().TracersMatrix().CurrColor(), 4);
    // Removing one draws the rest again over a fresh copy of the image's bitmap.
    EXPECT_EQ(tracers().Remove({1, 2, 0}), 0);
    ASSERT_EQ(tracers().Count(), 1);
    // The later point moves down to index 0 after the removal, so indexes kept from before no
    // longer fit.
    EXPECT_EQ(tracers().GetTrace(0)->RealPoint().X, 5);
    EXPECT_EQ(tracers().TracersMatrix().CurrColor(), 2);
    tracers().Clear();
    EXPECT_EQ(tracers().Count(), 0);
    EXPECT_EQ(tracers().TracersMatrix().CurrColor(), 0);
}

}  // namespace
