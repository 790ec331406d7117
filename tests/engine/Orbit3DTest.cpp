// The orbit control: its circles, the hit test and the rotations a drag makes.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "NavigatorFixtures.h"
#include "engine/Orbit3D.h"
#include "engine/ScreenCursors.h"

using namespace navtest;

namespace {

// Sends synthetic mouse events to an orbit control that fills a shown 300 x 200 host, then checks
// its circles, its hit test and the rotations it reports. The fixture hooks the control's
// callbacks before the host is shown: the before and after notices go into calls as text, in the
// order they fire, and the rotation to apply goes into applied as axis and angle. Axis 0 is X, 1
// is Y and 2 is Z. A test makes a drag and compares both lists with what the pointer's movement
// should give.
class Orbit3DTest : public ::testing::Test {
protected:
    Orbit3DTest() { App(); }
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        orbit = new TkwOrbit3D(host.get());
        orbit->OnBeforeCustomRotate = [this](TkwCustomOrbit3D*) { calls.push_back("begin"); };
        orbit->OnAfterCustomRotate = [this](TkwCustomOrbit3D*) { calls.push_back("end"); };
        orbit->OnBeforeRotate = [this](TkwCustomOrbit3D*, int32_t axis, double angle) {
            // The cast cuts the angle to a whole number for easy comparison; applied keeps the
            // full value.
            calls.push_back("before " + std::to_string(axis) + " " + std::to_string(int(angle)));
        };
        orbit->OnAfterRotate = [this](TkwCustomOrbit3D*, int32_t axis, double angle) {
            calls.push_back("after " + std::to_string(axis) + " " + std::to_string(int(angle)));
        };
        orbit->OnApplyRotation = [this](int32_t axis, double angle) {
            applied.push_back({axis, angle});
        };
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    // The single move carries the whole distance, so each axis turns in one step. The release at
    // the same point adds nothing.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(orbit, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(orbit, to);
        QTest::mouseRelease(orbit, Qt::LeftButton, Qt::NoModifier, to);
    }

    std::unique_ptr<QWidget> host;
    TkwOrbit3D* orbit = nullptr;
    std::vector<std::string> calls;
    std::vector<std::pair<int32_t, double>> applied;
};

TEST_F(Orbit3DTest, CirclesFollowTheControlsSize) {
    EXPECT_EQ(orbit->size(), QSize(300, 200));
    EXPECT_EQ(orbit->BigRadius(), 75);
    EXPECT_EQ(orbit->GetCenter(), (TPoint{150, 100}));
    // The index runs right, top, left, bottom: 150 + 75 = 225 for the first, 100 - 75 = 25 for the
    // second.
    const TPoint small[4] = {{225, 100}, {150, 25}, {75, 100}, {150, 175}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(orbit->GetSmallCircleCenter(i), small[i]) << i;
    EXPECT_EQ(orbit->SmallRadius(), 10);
    // The orbit keeps filling its host.
    host->resize(1, 50);
    EXPECT_EQ(orbit->BigRadius(), 0);
    // A radius set while aligned shows only once the control stops aligning.
    host->resize(300, 200);
    orbit->SetBigRadius(40);
    EXPECT_EQ(orbit->BigRadius(), 75);
    orbit->SetAlignToClientRect(false);
    EXPECT_EQ(orbit->BigRadius(), 40);
    EXPECT_EQ(orbit->GetCenter(), (TPoint{0, 0}));
}

TEST_F(Orbit3DTest, HitTestPrefersTheSmallCirclesAndCountsEdgesOutside) {
    // (220, 100) is 5 from the right small circle's centre and 70 from the middle, so both circles
    // hold it and Y wins. (150, 185) is exactly 10 from the bottom one, which counts as outside.
    struct Case {
        TPoint p;
        Tkw3DStates state;
    } cases[] = {
        {{150, 100}, stateXY},
        {{220, 100}, stateY},  // small and big circle: the small one
        {{150, 30}, stateX},
        {{75, 95}, stateY},
        {{150, 180}, stateX},
        {{10, 10}, stateZ},
        {{150, 175 + 10}, stateZ},       // on the small circle's edge
        {{150 + 75, 100 + 11}, stateZ},  // beyond both
        {{150, 100 - 74}, stateX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orbit->UpdateState(c.p.X, c.p.Y), c.state) << c.p.X << ", " << c.p.Y;
        EXPECT_EQ(orbit->cursor().hotSpot(), QPoint(15, 15));
    }
    EXPECT_FALSE(TkwCustomOrbit3D::PointInCircle({0, 0}, 5, 5, 0));
    // The point (3, 4) lies exactly 5 from the centre, so the radius itself is outside; (3, 3) is
    // about 4.24 away and inside.
    EXPECT_FALSE(TkwCustomOrbit3D::PointInCircle({0, 0}, 5, 3, 4));
    EXPECT_TRUE(TkwCustomOrbit3D::PointInCircle({0, 0}, 5, 3, 3));
    // Hidden, the control always answers the X and Y mode, with its cursor.
    orbit->hide();
    EXPECT_EQ(orbit->UpdateState(225, 100), stateXY);
    EXPECT_EQ(orbit->cursor().pixmap().toImage(), ScreenCursor(crOrbitXY).pixmap().toImage());
}

TEST_F(Orbit3DTest, DragInsideTheBigCircleTurnsAboutXThenY) {
    Drag({150, 100}, {153, 98});
    // The movement is (3, -2): its vertical part becomes the X angle and its horizontal part the Y
    // angle, one degree a pixel.
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "before 0 -2", "after 0 -2", "before 1 3",
                                               "after 1 3", "end"}));
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0], (std::pair<int32_t, double>{0, -2.0}));
    EXPECT_EQ(applied[1], (std::pair<int32_t, double>{1, 3.0}));
}

TEST_F(Orbit3DTest, HorizontalDragMakesNoXRotation) {
    Drag({150, 100}, {160, 100});
    // A zero part is left out altogether, not reported as a turn by 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "before 1 10", "after 1 10", "end"}));
}

TEST_F(Orbit3DTest, MoveToTheSamePositionFiresNothing) {
    QTest::mousePress(orbit, Qt::LeftButton, Qt::NoModifier, {150, 100});
    QTest::mouseMove(orbit, {150, 100});
    QTest::mouseRelease(orbit, Qt::LeftButton, Qt::NoModifier, {150, 100});
    // Even "begin" is missing, so a press alone does not start a rotation.
    EXPECT_TRUE(calls.empty());
}

TEST_F(Orbit3DTest, ZDragTurnsOppositeWaysBelowAndAboveTheCentre) {
    Drag({20, 180}, {30, 180});  // below the centre, outside the big circle
    Drag({20, 20}, {30, 20});    // above it
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0], (std::pair<int32_t, double>{2, 10.0}));
    EXPECT_EQ(applied[1], (std::pair<int32_t, double>{2, -10.0}));
    // A vertical drag: one way left of the centre, the other right of it.
    applied.clear();
    Drag({20, 20}, {20, 30});
    Drag({280, 20}, {280, 30});
    EXPECT_EQ(applied[0].second, 10.0);
    EXPECT_EQ(applied[1].second, -10.0);
}

TEST_F(Orbit3DTest, SmallCirclesTurnAboutOneAxisEach) {
    // The drag ends at (235, 105), outside both circles, yet still turns about Y: the mode of the
    // press holds until the release.
    Drag({225, 100}, {235, 105});  // right: about Y by the horizontal movement
    Drag({150, 25}, {160, 30});    // top: about X by the vertical movement
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0], (std::pair<int32_t, double>{1, 10.0}));
    EXPECT_EQ(applied[1], (std::pair<int32_t, double>{0, 5.0}));
}

}  // namespace
