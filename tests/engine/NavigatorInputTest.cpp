// The navigator's mouse, wheel and keyboard, driven with real input events on a shown navigator.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "CAD/model/Views.h"
#include "NavigatorFixtures.h"
#include "engine/NaviOrbit3D.h"
#include "engine/ScreenCursors.h"

using namespace navtest;

namespace {

class NavigatorInputTest : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        image = ShowBox(100, 50);
        nav->show();
        // A fatal failure in SetUp keeps the test body from running, so no input is sent to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
    }
    void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(nav.get(), button, Qt::NoModifier, from);
        QTest::mouseMove(nav.get(), to);
        QTest::mouseRelease(nav.get(), button, Qt::NoModifier, to);
    }
    // Qt counts the wheel in eighths of a degree, so a delta of 120 is one notch of 15 degrees.
    // The default point is the centre of the 300 x 200 client. sendEvent returns after the event
    // is handled, so callers can check the result at once.
    void Wheel(int delta, Qt::KeyboardModifiers modifiers, QPoint at = {150, 100}) {
        QWheelEvent e(at, nav->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(nav.get(), &e);
    }

    // Owned by the navigator's picture; use it only until another graphic is set there.
    TkwCADImage* image = nullptr;
};

TEST_F(NavigatorInputTest, ZoomRectangleOnlyWhenDrawnRightAndDownAndLargeEnough) {
    // The last three cases pin the limits: 54 - 50 = 4 is too narrow and 55 - 50 = 5 is too low,
    // while 5 wide by 6 high zooms. The smallest width is thus one less than the smallest height.
    struct Case {
        const char* name;
        QPoint from, to;
        bool zooms;
    } cases[] = {
        {"right and down", {50, 50}, {150, 120}, true},
        {"up and left", {150, 120}, {50, 50}, false},
        {"left and down", {150, 50}, {50, 120}, false},
        {"4 pixels wide", {50, 50}, {54, 120}, false},
        {"5 high", {50, 50}, {150, 55}, false},
        {"5 x 6", {50, 50}, {55, 56}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the zoom of the case before, so each case starts from the fitted view.
        nav->FitToSize();
        const TRect before = nav->PictureRect();
        Drag(Qt::LeftButton, c.from, c.to);
        EXPECT_FALSE(nav->RectZoomingProcess());
        EXPECT_EQ(nav->PictureRect() != before, c.zooms);
    }
}

TEST_F(NavigatorInputTest, ZoomRectangleShowsWhileItIsDrawn) {
    // Pressed and moved but not released, so the rectangle is still being drawn when the checks
    // and the grab run.
    QTest::mousePress(nav.get(), Qt::LeftButton, Qt::NoModifier, {40, 40});
    QTest::mouseMove(nav.get(), {140, 120});
    ASSERT_TRUE(nav->RectZoomingProcess());
    EXPECT_EQ(nav->ZoomingRect(), (TRect{40, 40, 140, 120}));
    const QImage shown = nav->grab().toImage();
    // The dotted frame is over the picture, along its top edge.
    int dark = 0;
    // The row y = 40 is the top edge, 100 pixels long. The frame is dotted, so only part of them
    // can be dark; more than 30 is enough to tell it from the background.
    for (int x = 40; x < 140; ++x) dark += qGray(shown.pixel(x, 40)) < 64;
    EXPECT_GT(dark, 30);
    QTest::mouseRelease(nav.get(), Qt::LeftButton, Qt::NoModifier, {140, 120});
}

TEST_F(NavigatorInputTest, RightClickOpensTheMenuAndARightDragPansInstead) {
    QMenu menu;
    menu.addAction("Fit");
    nav->SetPopupMenu(&menu);
    QTest::mouseClick(nav.get(), Qt::RightButton, Qt::NoModifier, {100, 100});
    // The menu is already visible when the click returns, so the navigator must open it without
    // waiting for a choice.
    EXPECT_TRUE(menu.isVisible());
    // Hidden by hand, so that finding it hidden after the drag shows that the drag did not open it
    // again.
    menu.hide();
    const size_t views = nav->CurrentView()->ViewCount();
    const TRect before = nav->PictureRect();
    Drag(Qt::RightButton, {100, 100}, {130, 90});
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(nav->PictureRect().Left, before.Left + 30);
    EXPECT_EQ(nav->PictureRect().Top, before.Top - 10);
    EXPECT_EQ(nav->CurrentView()->ViewCount(), views + 1);
    EXPECT_FALSE(nav->MoveByMouse());
    EXPECT_EQ(nav->Cursor(), crNavigatorCross);
    // The middle button pans too.
    Drag(Qt::MiddleButton, {100, 100}, {90, 100});
    // Counted from the rectangle before both drags: 30 to the right, then 10 back to the left,
    // gives 20.
    EXPECT_EQ(nav->PictureRect().Left, before.Left + 20);
    // The menu is a local that dies before the navigator does, so the navigator must let go of it
    // here.
    nav->SetPopupMenu(nullptr);
}

TEST_F(NavigatorInputTest, WheelZoomsByItsFactorsAndCtrlByOnePercent) {
    struct Case {
        const char* name;
        int delta;
        Qt::KeyboardModifiers modifiers;
        double factor;
    } cases[] = {
        {"up", 120, Qt::NoModifier, 1.25},
        {"down", -120, Qt::NoModifier, 0.8},
        {"shift up", 120, Qt::ShiftModifier, 1.25},
        {"ctrl up", 120, Qt::ControlModifier, 1.01},
        {"ctrl down", -120, Qt::ControlModifier, 0.99},
        {"shift ctrl", 120, Qt::ShiftModifier | Qt::ControlModifier, 1},
        {"alt", 120, Qt::AltModifier, 1},
    };
    // One notch up and one down cancel without modifiers, as 1.25 * 0.8 = 1, but with Ctrl they
    // leave 1.01 * 0.99 = 0.9999. A factor of 1 marks modifiers that must not zoom.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nav->FitToSize();
        const double before = nav->Scale();
        int paints = 0;
        // Set after the fit, so paints made inside FitToSize are not counted.
        nav->OnPaint = [&](TkwDrawingNavigator*) { ++paints; };
        Wheel(c.delta, c.modifiers);
        // The wheel factors are single precision.
        EXPECT_NEAR(nav->Scale() / before, c.factor, 1e-7);
        EXPECT_EQ(paints, 1);  // one repaint a wheel message, whatever it did
        // The callback refers to a counter that ends with this pass of the loop, so it is removed
        // first.
        nav->OnPaint = nullptr;
    }
    // Without ScalingOnMouseWheel only Shift zooms.
    nav->SetScalingOnMouseWheel(false);
    const double before = nav->Scale();
    Wheel(120, Qt::NoModifier);
    EXPECT_EQ(nav->Scale(), before);
}

TEST_F(NavigatorInputTest, MiddleDoubleClickFitsAndRunsTheFitCallbacksInOrder) {
    std::vector<std::string> calls;
    nav->AddOnFitToSize([&](TkwDrawingNavigator*) { calls.push_back("first"); });
    nav->AddOnFitToSize([&](TkwDrawingNavigator*) { calls.push_back("second"); });
    // No fit is asked for before this, so the test also relies on a new picture starting out
    // fitted.
    const TRect fitted = nav->PictureRect();
    // Moves the view away first; otherwise the rectangles would match even if the double click did
    // nothing.
    ASSERT_TRUE(nav->AlterScale(3, false, {40, 40}));
    QTest::mouseDClick(nav.get(), Qt::MiddleButton, Qt::NoModifier, {100, 100});
    EXPECT_EQ(nav->PictureRect(), fitted);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(NavigatorInputTest, KeysMoveAndZoomOnlyWithoutModifiers) {
    ASSERT_TRUE(nav->AlterScale(4, false, nav->Center()));
    nav->setFocus();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int dx, dy;
        double zoom;
    } cases[] = {
        {"left", Qt::Key_Left, Qt::NoModifier, 1, 0, 1},
        {"right", Qt::Key_Right, Qt::NoModifier, -1, 0, 1},
        {"up", Qt::Key_Up, Qt::NoModifier, 0, 1, 1},
        {"down", Qt::Key_Down, Qt::NoModifier, 0, -1, 1},
        {"pad plus", Qt::Key_Plus, Qt::KeypadModifier, 0, 0, 2},
        {"pad minus", Qt::Key_Minus, Qt::KeypadModifier, 0, 0, 0.5},
        {"plus", Qt::Key_Plus, Qt::NoModifier, 0, 0, 1},
        {"shift left", Qt::Key_Left, Qt::ShiftModifier, 0, 0, 1},
        {"ctrl home", Qt::Key_Home, Qt::ControlModifier, 0, 0, 1},
        {"alt end", Qt::Key_End, Qt::AltModifier, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the view is not reset between them. The pad plus and
        // pad minus cases cancel, 2 * 0.5 = 1, so the later ones run at the first scale again.
        const TRect before = nav->PictureRect();
        const double scale = nav->Scale();
        QTest::keyClick(nav.get(), c.key, c.modifiers);
        EXPECT_NEAR(nav->Scale() / scale, c.zoom, 1e-9);
        // Zooming shifts the rectangle's corner as well, so the step checks hold only for cases
        // that keep the scale.
        if (c.zoom != 1) continue;
        EXPECT_EQ(nav->PictureRect().Left - before.Left, c.dx * nav->HorzSmallChange());
        EXPECT_EQ(nav->PictureRect().Top - before.Top, c.dy * nav->VertSmallChange());
    }
    QTest::keyClick(nav.get(), Qt::Key_Home);
    EXPECT_EQ(nav->PictureRect().Left, 0);
    EXPECT_EQ(nav->PictureRect().Top, 0);
    // End puts the bottom right corner of the picture at that of the 300 x 200 client, as Home did
    // with the top left one.
    QTest::keyClick(nav.get(), Qt::Key_End);
    EXPECT_EQ(nav->PictureRect().Right, 300);
    EXPECT_EQ(nav->PictureRect().Bottom, 200);
    // Page Up shows what lies above: the picture moves down by the large change.
    QTest::keyClick(nav.get(), Qt::Key_PageUp);
    EXPECT_EQ(nav->PictureRect().Bottom, 200 + nav->VertLargeChange());
    QTest::keyClick(nav.get(), Qt::Key_PageDown);
    EXPECT_EQ(nav->PictureRect().Bottom, 200);
}

TEST_F(NavigatorInputTest, OrbitTurnsWithTheLeftButtonAndTheOtherButtonsStillPan) {
    TkwNaviOrbit3D* orbit = nav->Orbit3D();
    ASSERT_NE(orbit, nullptr);
    orbit->show();
    int paints = 0;
    nav->OnPaint = [&](TkwDrawingNavigator*) { ++paints; };
    const TFMatrix before = image->Drawing().RotMatrix(image->CurrentLayout());
    // Inside the big circle: about X and Y.
    QTest::mousePress(orbit, Qt::LeftButton, Qt::NoModifier, {150, 100});
    EXPECT_EQ(orbit->CurrentState(), stateXY);
    // Each move must paint once and before it returns: after move i the count is i. The last move
    // ends at (165, 106), where the button is then released.
    for (int i = 1; i <= 3; ++i) {
        QTest::mouseMove(orbit, {150 + 5 * i, 100 + 2 * i});
        EXPECT_EQ(paints, i);
    }
    QTest::mouseRelease(orbit, Qt::LeftButton, Qt::NoModifier, {165, 106});
    KeepGrab(*nav, "navigator-orbit");
    EXPECT_NE(image->Drawing().RotMatrix(image->CurrentLayout()), before);
    // Updates begun while turning must all have been ended, or the count would stay above zero.
    EXPECT_EQ(nav->UpdateCount(), 0);
    // A right drag over the orbit pans the navigator.
    const TRect at = nav->PictureRect();
    // The events go to the orbit widget, yet it is the navigator's picture that has to move by the
    // 10 pixels.
    QTest::mousePress(orbit, Qt::RightButton, Qt::NoModifier, {100, 100});
    QTest::mouseMove(orbit, {110, 100});
    QTest::mouseRelease(orbit, Qt::RightButton, Qt::NoModifier, {110, 100});
    EXPECT_EQ(nav->PictureRect().Left, at.Left + 10);
    // A new picture hides the orbit.
    ShowBox(10, 10);
    EXPECT_FALSE(orbit->isVisible());
    nav->OnPaint = nullptr;
}

TEST(ScreenCursors, OwnPicturesWithTheirHotSpots) {
    // This test has no fixture, and a cursor's pixmap needs the application object to exist.
    App();
    for (int32_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const QCursor c = ScreenCursor(i);
        const QPoint hot = i == crHandFlat ? QPoint(8, 8) : QPoint(15, 15);
        EXPECT_EQ(c.hotSpot(), hot);
        EXPECT_EQ(c.pixmap().size(), QSize(32, 32));
        const QImage picture = c.pixmap().toImage();
        // Counts the pixels that are not fully transparent, so an empty picture of the right size
        // does not pass.
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) drawn += qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 20);
    }
    EXPECT_EQ(ScreenCursor(0).shape(), Qt::ArrowCursor);
}

}  // namespace
