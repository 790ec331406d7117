// Screen capture on a real X display: the area dragged over, whichever way, cut from the frozen
// screen without the rubber band. The suite carries the label x11; the test command runs it on
// a private X server.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "TestSupport.h"
#include "filemanager/drawings/PreviewWindow.h"
#include "filemanager/drawings/ScreenCapture.h"
#include "filemanager/window/MainWindow.h"
#include "platform/graphics/QtImages.h"

using namespace qeldesk;
using qeldesk::TfrmCapt;

namespace {

class CaptureX11 : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "needs an X display: ctest -L x11 under xvfb-run";
        qeltest::App();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "not on X11";
        // Something of known colours on the screen: a red window with a blue square.
        Scene = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        QPalette red;
        red.setColor(QPalette::Window, Qt::red);
        Scene->setPalette(red);
        Scene->setAutoFillBackground(true);
        auto* square = new QWidget(Scene.get());
        QPalette blue;
        blue.setColor(QPalette::Window, Qt::blue);
        square->setPalette(blue);
        square->setAutoFillBackground(true);
        square->setGeometry(100, 60, 80, 60);
        Scene->setGeometry(40, 40, 400, 300);
        Scene->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Scene.get()));
        QTest::qWait(200);
        Screen = TfrmCapt::GrabScreen();
        ASSERT_FALSE(Screen.isNull());
        ASSERT_EQ(QColor(Screen.pixel(60, 60)), QColor(Qt::red)) << "the scene is on the screen";
        Form = std::make_unique<TfrmCapt>();
        Form->OnCaptured = [this](TfrmCapt&) { ++Captures; };
    }
    // Drags over the frozen screen from one point to another.
    QImage Drag(QPoint from, QPoint to) {
        Form->ShowFrozen(Screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QTest::mousePress(Form.get(), Qt::LeftButton, {}, from);
        QPoint mid = (from + to) / 2;
        QTest::mouseMove(Form.get(), mid);
        QTest::mouseMove(Form.get(), to);
        QTest::qWait(100);
        // While the button is down the screen shows the band over the frozen picture.
        if (from.x() != to.x() && from.y() != to.y()) Banded = TfrmCapt::GrabScreen();
        QTest::mouseRelease(Form.get(), Qt::LeftButton, {}, to);
        return platform::ToQImage(Form->Captured()).convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<QWidget> Scene;
    std::unique_ptr<TfrmCapt> Form;
    QImage Screen, Banded;
    int Captures = 0;
};

TEST_F(CaptureX11, EitherDragDirectionCutsTheSameAreaWithoutTheBand) {
    const QRect area(120, 80, 150, 100);
    QImage forward = Drag(area.topLeft(), area.topLeft() + QPoint(150, 100));
    QImage backward = Drag(area.topLeft() + QPoint(150, 100), area.topLeft());
    EXPECT_EQ(Captures, 2);
    ASSERT_EQ(forward.size(), area.size());
    EXPECT_EQ(Form->Selection(), area);
    EXPECT_EQ(forward, backward);
    // Exactly what the screen showed: the band's outline is in no pixel.
    EXPECT_EQ(forward, Screen.copy(area));
    ASSERT_FALSE(Banded.isNull());
    EXPECT_NE(Banded.copy(area), Screen.copy(area)) << "the band was drawn on the screen";
}

TEST_F(CaptureX11, AClickWithoutADragGivesAnEmptyPictureThatFitLeavesAlone) {
    QImage picture = Drag({200, 150}, {200, 150});
    EXPECT_TRUE(picture.isNull() || picture.size().isEmpty());
    EXPECT_TRUE(Form->Captured().Empty());
    EXPECT_EQ(Form->Captured().Width(), 0);
    TfmPreview preview(nullptr);
    preview.FBitmap = &Form->Captured();
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    int zoom = preview.Zoom();
    preview.PageZoomClick();
    EXPECT_EQ(preview.Zoom(), zoom);
}

TEST_F(CaptureX11, TheCommandWaitsTwoSecondsBeforeItFreezesTheScreen) {
    EXPECT_EQ(Form->tmCapt->interval(), 2000);
    EXPECT_TRUE(Form->tmCapt->isSingleShot());
    EXPECT_FALSE(Form->tmCapt->isActive());
}

}  // namespace

namespace {

// Tools -> "Capture &image" chosen in the menu of a main window freezes the screen for a drag,
// as the capture key does.
TEST_F(CaptureX11, TheToolsMenuStartsACapture) {
    RegisterScreenCapture();
    auto frv = std::make_unique<Tfrv>();
    frv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frv.get()));
    QMenu* tools = nullptr;
    for (QAction* top : frv->menuBar()->actions())
        if (top->text() == "&Tools") tools = top->menu();
    ASSERT_NE(tools, nullptr);
    tools->popup(frv->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools));
    QTest::keyClick(tools, Qt::Key_I);
    TfrmCapt* form = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            form = frv->findChild<TfrmCapt*>("frmCapt");
            return form && form->isVisible();
        },
        5000));
    if (form) form->hide();
    frv->close();
    frv.reset();
    SetCaptureCommand({});
}

}  // namespace
