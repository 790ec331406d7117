// The edit frame over a navigator: drawn, resized and moved with its grips by mouse events sent
// to the navigator, its hint, its event, and the part of the drawing it cuts.
#include "engine/EditFrame.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cstdio>

#include "NavigatorFixtures.h"
#include "engine/ScreenCursors.h"

using namespace navtest;

namespace {

class EditFrameTest : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        image = ShowBox(100, 50);
        // A host that edits the frame keeps the left button from drawing zoom rectangles.
        nav->SetRectZooming(false);
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        frame().SetActive(true);
        frame().OnEnterRect = [this](TkwRectangle* sender) {
            EXPECT_EQ(sender, &frame());
            ++entered;
        };
    }
    TkwRectangle& frame() { return nav->ClipRectangle(); }
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, p, nav->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(nav.get(), &e);
    }
    // Each button change is followed by the paint it asks for.
    void Press(QPoint p) {
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        nav->repaint();
    }
    void Release(QPoint p) {
        Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        nav->repaint();
    }
    void Move(QPoint p, bool held = false) {
        Send(QEvent::MouseMove, p, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
    }
    void Drag(QPoint from, std::initializer_list<QPoint> path) {
        Press(from);
        for (const QPoint& p : path) Move(p, true);
        Release(*(path.end() - 1));
    }

    TkwCADImage* image = nullptr;
    int entered = 0;
};

constexpr TRect kFrame{100, 50, 200, 150};

TEST_F(EditFrameTest, FreshFrameHasNoPlacedGripsAndTwoClicksDrawOne) {
    for (int id = rmTL; id <= rmMM; ++id)
        EXPECT_FALSE(frame().Markers(TkwRectangleMarker(id)).IsPlaced()) << id;
    Press({120, 80});
    Release({120, 80});
    Move({180, 140});
    Move({190, 150});
    EXPECT_TRUE(frame().Capture());
    EXPECT_EQ(frame().Marker()->ID(), rmBR);
    EXPECT_EQ(entered, 0);
    Press({190, 150});
    Release({190, 150});
    EXPECT_FALSE(frame().Capture());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(frame().Rect(), (TRect{120, 80, 190, 150}));
    for (int id = rmTL; id <= rmMM; ++id)
        EXPECT_TRUE(frame().Markers(TkwRectangleMarker(id)).IsPlaced()) << id;
    KeepGrab(*nav, "edit-frame");
}

TEST_F(EditFrameTest, DragFromTopLeftAcrossBottomRightGoesOnAsBottomRight) {
    frame().SetRect(kFrame);
    nav->repaint();
    ASSERT_EQ(frame().Rect(), kFrame);
    Press({100, 50});
    Move({250, 200}, true);
    EXPECT_EQ(frame().Marker()->ID(), rmBR);
    EXPECT_EQ(frame().Rect(), (TRect{200, 150, 250, 200}));
    Move({260, 210}, true);
    EXPECT_EQ(frame().Rect(), (TRect{200, 150, 260, 210}));
    Release({260, 210});
    EXPECT_EQ(entered, 1);
    // The top-left grip stays at the top left of the view.
    const TPoint tl = frame().Markers(rmTL).Point();
    EXPECT_EQ(tl.X, 200);
    EXPECT_EQ(tl.Y, 150);
}

TEST_F(EditFrameTest, TopMiddleMovesOnlyTheTopEdge) {
    frame().SetRect(kFrame);
    nav->repaint();
    Drag({150, 50}, {{150, 30}, {170, 20}});
    EXPECT_EQ(frame().Rect(), (TRect{100, 20, 200, 150}));
    // Crossing the bottom edge goes on with the bottom middle grip.
    Drag({150, 20}, {{150, 170}, {150, 180}});
    EXPECT_EQ(frame().Rect(), (TRect{100, 150, 200, 180}));
}

TEST_F(EditFrameTest, ClickInsideSwitchesToMoveOnly) {
    frame().SetRect(kFrame);
    nav->repaint();
    EXPECT_FALSE(frame().NoResize());
    Press({130, 120});
    Release({130, 120});
    EXPECT_TRUE(frame().NoResize());
    EXPECT_EQ(frame().Rect(), kFrame);
    // Any grip now moves the whole frame by the mouse's way.
    Drag({200, 150}, {{215, 160}, {230, 170}});
    EXPECT_EQ(frame().Rect(), (TRect{130, 70, 230, 170}));
    Drag({180, 70}, {{170, 60}});
    EXPECT_EQ(frame().Rect(), (TRect{120, 60, 220, 160}));
    EXPECT_TRUE(frame().NoResize());
}

TEST_F(EditFrameTest, GripBounds) {
    frame().SetRect(kFrame);
    nav->repaint();
    // The centre grip is never found: a click on it is a click inside the frame.
    EXPECT_EQ(frame().MarkerAt({150, 100}), nullptr);
    EXPECT_EQ(frame().MarkerAt({100, 50}), &frame().Markers(rmTL));
    EXPECT_EQ(frame().MarkerAt({150, 150}), &frame().Markers(rmBM));
    EXPECT_EQ(frame().MarkerAt({130, 120}), nullptr);
    const TPoint at[9] = {{100, 50},  {150, 50},  {200, 50},  {200, 100}, {200, 150},
                          {150, 150}, {100, 150}, {100, 100}, {150, 100}};
    for (int id = rmTL; id <= rmMM; ++id) {
        SCOPED_TRACE(id);
        const TRect r = frame().CalcBoundsRect(TkwRectangleMarker(id));
        EXPECT_EQ(r, (TRect{at[id].X - 5, at[id].Y - 5, at[id].X + 5, at[id].Y + 5}));
        EXPECT_EQ(frame().Markers(TkwRectangleMarker(id)).BoundsRect(), r);
    }
    frame().SetMarkerSize(16);
    EXPECT_EQ(frame().Markers(rmTL).BoundsRect(), (TRect{92, 42, 108, 58}));
    EXPECT_EQ(frame().CalcBoundsRect(rmTL), (TRect{95, 45, 105, 55}));
}

TEST_F(EditFrameTest, ViewRotationKeepsThePixelRectangle) {
    // Off the centre of the view, which the view turns about.
    constexpr TRect offCentre{40, 30, 120, 90};
    frame().SetRect(offCentre);
    nav->repaint();
    const TFRect before = frame().Box();
    ASSERT_TRUE(nav->Rotate(axisZ, 90));
    nav->repaint();
    EXPECT_FALSE(frame().Rotated());
    EXPECT_EQ(frame().Rect(), offCentre);
    const TFRect after = frame().Box();
    EXPECT_FALSE(std::fabs(after.Left - before.Left) < 1e-6 &&
                 std::fabs(after.Top - before.Top) < 1e-6);
}

TEST_F(EditFrameTest, HintShowsTheGripPosition) {
    frame().SetRect(kFrame);
    nav->repaint();
    frame().SetShowHint(true);
    // The frame hears the mouse before its grips: the hint follows the grip from the next move.
    Move({101, 51});
    Move({102, 52});
    EXPECT_EQ(frame().Marker()->ID(), rmTL);
    EXPECT_EQ(nav->Cursor(), crSizeNWSE);
    ASSERT_TRUE(frame().HintVisible());
    const TFPoint p = frame().Markers(rmTL).Position();
    char want[100];
    std::snprintf(want, sizeof want, "X: %.3f\r\nY: %.3f\r\nZ: %.3f", p.X, p.Y, p.Z);
    EXPECT_EQ(frame().HintText(), want);
    Move({130, 120});
    EXPECT_FALSE(frame().HintVisible());
    EXPECT_EQ(nav->Cursor(), crNavigatorCross);
}

TEST_F(EditFrameTest, EnterRectFiresOnlyWhenAssigned) {
    frame().SetRect(kFrame);
    nav->repaint();
    frame().OnEnterRect = nullptr;
    Drag({200, 150}, {{220, 170}});
    EXPECT_EQ(frame().Rect(), (TRect{100, 50, 220, 170}));
    EXPECT_EQ(entered, 0);
    frame().OnEnterRect = [this](TkwRectangle*) { ++entered; };
    Drag({220, 170}, {{210, 160}});
    EXPECT_EQ(entered, 1);
}

TEST_F(EditFrameTest, ClipFrameCutsTheActualGraphic) {
    frame().SetBox({0, 50, 0, 50, 0, 0});
    platform::TGraphic* actual = nav->ActualGraphic();
    auto* part = dynamic_cast<TkwCADImage*>(actual);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->ClippingRect(), nullptr);
    const TFRect* clip = part->ClippingRect();
    EXPECT_NEAR(clip->Right - clip->Left, 50, 1e-6);
    EXPECT_NEAR(clip->Bottom - clip->Top, 50, 1e-6);
    // Switched off, the frame cuts nothing.
    frame().SetActive(false);
    part = dynamic_cast<TkwCADImage*>(nav->ActualGraphic());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->ClippingRect(), nullptr);
}

}  // namespace
