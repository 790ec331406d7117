// The window's layout and keys: panels, sorting markers, the bottom bar, and the listing kept
// current on repaint.
#include <QAbstractFileIconProvider>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "WindowFixture.h"
#include "filemanager/window/DirectoryWatch.h"
#include "filemanager/window/DrivePanel.h"
#include "filemanager/window/FormCommands.h"
#include "filemanager/window/HistoryComboBox.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Each test builds its window with the fixture's Make and shows it with Show or ShowActive. It
// then drives it through actions, key events and direct calls, and reads the result back from the
// widgets. The two helpers serve the tests that need keyboard focus and those that look at the
// second panel.
class LayoutTest : public qeltest::WindowTest {
protected:
    // QApplication::focusWidget() stays null while no window of the program is active, so tests
    // that type or follow the focus start here. A failed assertion leaves only this helper, not
    // the test that called it.
    void ShowActive() {
        Show();
        Frv->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frv.get()));
    }
    // The path comes back without a closing slash, unlike CurrentFolder(), which ends in one.
    // Expected values are therefore built with native() here and with Folder() + "name/" there.
    std::string SecondFolder() const { return Frv->SecondPanel().Folder(); }
};

TEST_F(LayoutTest, AChangeOnDiskShowsAtTheNextRepaint) {
    File("a.dwg");
    Make();
    Show();
    List();
    ASSERT_TRUE(Frv->DWatch->Active());
    EXPECT_EQ(Frv->DWatch->Directory(), Folder());
    File("b.dwg");
    // qWaitFor runs the event loop while it polls, which lets the watcher's report arrive and the
    // list refill. A plain sleep would hold both back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row("b.dwg") != nullptr; }, 5000));
    // Without a report from the watcher, a repaint a second after the last refresh still
    // finds the change.
    Frv->DWatch->SetActive(false);
    File("c.dwg");
    // The repaint looks at the folder only when a second has gone by since the last refresh; 1100
    // ms leaves a margin of 100 ms.
    QTest::qWait(1100);
    // update() only asks for a paint event. The repaint itself happens inside the wait that
    // follows.
    Frv->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row("c.dwg") != nullptr; }, 5000));
    // Listing another folder moves the watch there.
    fs::create_directories(Dir / "sub");
    Frv->GoToPath((Dir / "sub").native());
    // The watch was switched off above, so this also shows that going to a folder switches it on
    // again.
    EXPECT_TRUE(Frv->DWatch->Active());
    EXPECT_EQ(Frv->DWatch->Directory(), Folder() + "sub/");
}

TEST_F(LayoutTest, SwappingExchangesTheFoldersAlsoWithTheSecondPanelHidden) {
    std::filesystem::create_directories(Dir / "left");
    std::filesystem::create_directories(Dir / "right");
    Make();
    Frv->GoToPath((Dir / "left").native());
    Frv->SecondPanel().SetFolder((Dir / "right").native());
    // The swap has to work on the folders alone, so make sure the second panel really is hidden
    // before it is triggered.
    ASSERT_FALSE(Frv->Action(MainAction::A2p)->isChecked());
    EXPECT_EQ(Frv->Action(MainAction::aswapp)->shortcut(), QKeySequence("Ctrl+U"));
    Frv->Action(MainAction::aswapp)->trigger();
    // The list was in left and the second panel in right. After one swap the list names right,
    // with its closing slash, and the panel names left.
    EXPECT_EQ(Frv->CurrentFolder(), Folder() + "right/");
    EXPECT_EQ(SecondFolder(), (Dir / "left").native());
}

// The second panel opened from the View menu shows a folder with room for it, goes where a
// path typed into its box leads, and its box names the folder shown, also after a swap.
TEST_F(LayoutTest, TheSecondPanelShowsAFolderAndFollowsItsBox) {
    std::filesystem::create_directories(Dir / "left");
    std::filesystem::create_directories(Dir / "right" / "deeper");
    File("right/plan.dwg");
    Make();
    ShowActive();
    Frv->GoToPath((Dir / "left").native());
    Frv->Action(MainAction::A2p)->trigger();
    EXPECT_GT(Frv->pnrr->width(), 100);
    EXPECT_FALSE(SecondFolder().empty());
    EXPECT_EQ(Frv->PTShellCombo2->currentText().toStdString(), SecondFolder());
    // Each case starts where the one before ended: "deeper" is relative and resolves against
    // right, and the unknown name leaves the panel in right/deeper. In that last case the box must
    // also drop the typed text and name the folder still shown.
    struct Case {
        std::string Typed, Shown;
    } cases[] = {
        {(Dir / "right").native(), (Dir / "right").native()},
        {"deeper", (Dir / "right" / "deeper").native()},
        {"no such folder", (Dir / "right" / "deeper").native()},
    };
    QLineEdit* box = Frv->PTShellCombo2->lineEdit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        box->setFocus();
        // Typing replaces a selection. Without it the keys would be added to the path already in
        // the box.
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(c.Typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(SecondFolder(), c.Shown);
        EXPECT_EQ(Frv->PTShellCombo2->currentText().toStdString(), c.Shown);
    }
    Frv->Action(MainAction::aswapp)->trigger();
    // The main list has stayed in left since before the panel opened, so left is what the swap
    // hands to the second panel.
    EXPECT_EQ(SecondFolder(), (Dir / "left").native());
    EXPECT_EQ(Frv->PTShellCombo2->currentText().toStdString(), (Dir / "left").native());
    // Files show with the icons of the file list, theme or not.
    ASSERT_NE(ShellModel(*Frv)->iconProvider(), nullptr);
    // A provider that exists may still return an empty icon, so ask it for the icon of a drawing
    // that is really on disk.
    EXPECT_FALSE(
        ShellModel(*Frv)
            ->iconProvider()
            ->icon(QFileInfo(QString::fromStdString((Dir / "right" / "plan.dwg").native())))
            .isNull());
}

TEST_F(LayoutTest, TabMovesBetweenTreeAndListOnlyAndNeverInsideAControl) {
    File("a.dwg");
    Make();
    // A hidden widget cannot take the focus, so the second panel is opened before its list is
    // tried below.
    Frv->Action(MainAction::A2p)->trigger();
    ShowActive();
    List();
    Frv->PTTree->setFocus();
    // The key goes to whichever widget holds the focus, as a real key press would, and not to the
    // tree by name. A child that has the focus in its place is covered too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Frv->ListView1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Frv->PTTree);
    for (QWidget* w : std::initializer_list<QWidget*>{Frv->cbxCmnds, Frv->PTShellList1}) {
        w->setFocus();
        // Compare with the widget that really got the focus, which need not be w itself: a control
        // may hand it on to a part of its own.
        QWidget* before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), before) << w->objectName().toStdString();
    }
}

TEST_F(LayoutTest, TabPassesOverASqueezedTreeAndShiftTabReachesEveryPart) {
    File("a.dwg");
    Make();
    ShowActive();
    List();
    // A drawing shown below the tree, its panel stretched over the whole column.
    Frv->Action(MainAction::btnFastview)->trigger();
    // Panel2 becomes the parent and deletes the widget with itself, so the test needs no clean-up.
    auto* drawing = new QWidget(Frv->Panel2);
    drawing->setObjectName("drawing");
    // A plain QWidget has no focus policy and Tab would pass it by; StrongFocus lets it be reached
    // by Tab and by click.
    drawing->setFocusPolicy(Qt::StrongFocus);
    Frv->Panel2->layout()->addWidget(drawing);
    drawing->show();
    const int column = Frv->PreviewSplitter->height();
    // The tree is the splitter's first part, so it gets no height and the panel below gets the
    // whole column. The tree still counts as shown, which is why visibility alone cannot tell Tab
    // to skip it.
    Frv->PreviewSplitter->setSizes({0, column});
    QApplication::processEvents();
    ASSERT_EQ(Frv->PTTree->height(), 0);
    Frv->ListView1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), drawing) << "never the tree nobody sees";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Frv->ListView1);
    // Shift+Tab goes round every part of the window that is shown.
    bool pathBox = false, toolBar = false, viewer = false;
    // The round ends when the focus is back at the list. The limit of 200 steps keeps a focus
    // chain that never returns there from hanging the test.
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(now->isVisible()) << now->objectName().toStdString();
        // The focus may sit on the combo box or on the line edit inside it; isAncestorOf does not
        // count the box itself, hence both conditions.
        pathBox |= now == Frv->PTShellCombo1 || Frv->PTShellCombo1->isAncestorOf(now);
        toolBar |= Frv->ToolBar1->isAncestorOf(now);
        viewer |= now == drawing;
        if (now == Frv->ListView1) break;
    }
    EXPECT_TRUE(pathBox);
    EXPECT_TRUE(toolBar);
    EXPECT_TRUE(viewer);
}

TEST_F(LayoutTest, BarsAndPanelsShowAndHide) {
    Make();
    Show();
    // The bottom buttons share the bar, side by side, equally wide and all in sight, whatever
    // the window's width.
    Frv->ToolBar2->show();
    for (int windowWidth : {360, 857, 1600}) {
        SCOPED_TRACE(windowWidth);
        Frv->resize(windowWidth, 700);
        // The bar gets its new width only once the resize has been handled, and LayoutBottomBar
        // must work from that width. The second round of events applies what it set before the
        // buttons are measured.
        QCoreApplication::processEvents();
        Frv->LayoutBottomBar();
        QCoreApplication::processEvents();
        const int barWidth = Frv->ToolBar2->width();
        // -1 means no button seen yet: the first may start at 0 and has no neighbour to compare
        // its width with.
        int right = -1, width = -1;
        for (const char* name : {"btnOpen", "btnInsert", "btnXref", "btnPrint", "btnCopy",
                                 "btnMove", "btnDelete", "btnRename"}) {
            QToolButton* b = Frv->ToolBar2->findChild<QToolButton*>(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_TRUE(b->isVisible()) << name;
            EXPECT_GE(b->x(), right) << name;
            // QRect::right() is the last column inside the rectangle, so in a bar 360 wide the
            // furthest right a button may end is 359.
            EXPECT_LE(b->geometry().right(), barWidth - 1) << name;
            if (width >= 0) {
                EXPECT_EQ(b->width(), width) << name;
            }
            width = b->width();
            right = b->geometry().right();
        }
        // The buttons must also fill the bar, not just fit in it. With a bar 857 wide, 855 / 8
        // gives 106 in whole numbers, so each button must be at least 94 wide.
        EXPECT_GE(width, (barWidth - 2) / 8 - 12);
    }
    // An action with all the widgets it hides together. The first trigger must hide every one of
    // them and the second bring them back, so each row leaves the window as it found it.
    struct Toggle {
        MainAction Action;
        std::vector<QWidget*> Hidden;
    } toggles[] = {{MainAction::HideTree1, {Frv->Panel1}},
                   {MainAction::HideBottomBar1, {Frv->ToolBar2, Frv->statusBar()}}};
    for (const Toggle& t : toggles) {
        const char* name = MainActionDef(t.Action).Name;
        Frv->Action(t.Action)->trigger();
        for (QWidget* w : t.Hidden) EXPECT_FALSE(w->isVisible()) << name;
        Frv->Action(t.Action)->trigger();
        for (QWidget* w : t.Hidden) EXPECT_TRUE(w->isVisible()) << name;
    }
    Frv->Action(MainAction::HideTree1)->trigger();
    Frv->Action(MainAction::aTtee)->trigger();
    EXPECT_TRUE(Frv->Panel1->isVisible()) << "the tree mode brings the tree back";
    // The second panel's views and its way up.
    Frv->btnlargeiconClick(0);
    EXPECT_EQ(Frv->PTShellList1->viewMode(), QListView::IconMode);
    Frv->btnlargeiconClick(3);
    EXPECT_EQ(Frv->PTShellList1->viewMode(), QListView::ListMode);
    EXPECT_FALSE(Frv->PTShellList1->isWrapping());
    Frv->SecondPanel().SetFolder(Dir.native());
    Frv->btnupClick();
    EXPECT_EQ(SecondFolder(), Dir.parent_path().native());
}

TEST_F(LayoutTest, AlwaysOnTopTwiceReturnsTheWindowToNormal) {
    Make();
    Show();
    // Both commands stand for one state, so using either must set the check mark on both. Each
    // pass ends with the window back to normal, so the second command starts from the same point
    // as the first.
    for (MainAction action : {MainAction::AlwaysOnTop1, MainAction::asttop}) {
        const char* command = MainActionDef(action).Name;
        Frv->Action(action)->trigger();
        EXPECT_TRUE(Frv->windowFlags() & Qt::WindowStaysOnTopHint) << command;
        EXPECT_TRUE(Frv->Action(MainAction::asttop)->isChecked());
        EXPECT_TRUE(Frv->Action(MainAction::AlwaysOnTop1)->isChecked());
        // Qt hides a window when its flags are changed, so it has to be shown again after each
        // switch.
        EXPECT_TRUE(Frv->isVisible());
        Frv->Action(action)->trigger();
        EXPECT_FALSE(Frv->windowFlags() & Qt::WindowStaysOnTopHint) << command;
        EXPECT_FALSE(Frv->Action(MainAction::asttop)->isChecked());
        EXPECT_FALSE(Frv->Action(MainAction::AlwaysOnTop1)->isChecked());
    }
}

TEST_F(LayoutTest, TrayClicksHideAndRestoreTheWindow) {
    Make();
    Show();
    TFormTrayIcon* tray = Frv->FormTrayIcon1;
    // Without a tray the command says so and the window stays.
    tray->TrayAvailable = [] { return false; };
    Frv->Action(MainAction::MinimizeToTray1)->trigger();
    EXPECT_TRUE(Frv->isVisible());
    EXPECT_EQ(Shown.size(), 1u);
    tray->TrayAvailable = [] { return true; };
    // Emitting the icon's own signal stands for the click and takes the same path, with no real
    // tray needed.
    emit tray->Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(Frv->isVisible());
    EXPECT_TRUE(tray->InTray());
    EXPECT_TRUE(tray->Visible());
    emit tray->Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Frv->isVisible());
    EXPECT_FALSE(tray->InTray());
    // A double click's first message hides the window, its second shows it again.
    emit tray->Icon()->activated(QSystemTrayIcon::Trigger);
    emit tray->Icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(Frv->isVisible());
    // Going to a hot folder brings the window back from the tray.
    Frv->Action(MainAction::MinimizeToTray1)->trigger();
    ASSERT_FALSE(Frv->isVisible());
    // The window was hidden in the tray just before; the call must both restore it and list the
    // folder.
    Frv->hotclick(Dir.native());
    EXPECT_TRUE(Frv->isVisible());
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
    // The tray menu lists the hot folders when it opens.
    Frv->HotDirectories1Click();
    Frv->AddCurrent1Click();
    // The entries are filled in on this signal, so emitting it is enough and the menu need not pop
    // up.
    emit Frv->pupTray->aboutToShow();
    ASSERT_EQ(Frv->OpenFavorits1->actions().size(), 1);
    EXPECT_TRUE(Frv->OpenFavorits1->actions()[0]->isChecked());
}

TEST_F(LayoutTest, TrayIconAnimatesSoundsAndShowsItsBalloon) {
    Make();
    Show();
    TFormTrayIcon* tray = Frv->FormTrayIcon1;
    tray->TrayAvailable = [] { return true; };
    std::vector<std::string> sounds;
    // Sounds are recorded by name instead of played, so their order can be checked: first going to
    // the tray, then coming back.
    tray->PlaySystemSound = [&](const std::string& sound) { sounds.push_back(sound); };
    struct Balloon {
        QString Title, Text;
        QSystemTrayIcon::MessageIcon Icon;
        int32_t Timeout;
    };
    std::vector<Balloon> balloons;
    tray->ShowMessage = [&](const QString& title, const QString& text,
                            QSystemTrayIcon::MessageIcon icon, int32_t timeout) {
        balloons.push_back({title, text, icon, timeout});
    };
    // The main window's balloon is enabled without a text: nothing pops up.
    TWin2kInfoBalloon balloon;
    balloon.Enabled = true;
    tray->SetWin2kInfoBalloon(balloon);
    Frv->Action(MainAction::MinimizeToTray1)->trigger();
    Frv->FormTrayIcon1Click();
    EXPECT_TRUE(balloons.empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"Minimize", "RestoreUp"}));
    tray->Options.Exclude(oPlaySysActionSounds);
    Frv->Action(MainAction::MinimizeToTray1)->trigger();
    Frv->FormTrayIcon1Click();
    EXPECT_EQ(sounds.size(), 2u) << "sounds are an option";

    // A text shows at once while the icon is shown, cut to what the tip holds.
    balloon.Text = std::string(300, 't');
    balloon.Title = std::string(70, 'T');
    balloon.Icon = iiWarning;
    balloon.Timeout = 3000;
    tray->SetWin2kInfoBalloon(balloon);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].Text.size(), 255);
    EXPECT_EQ(balloons[0].Title.size(), 63);
    EXPECT_EQ(balloons[0].Icon, QSystemTrayIcon::Warning);
    EXPECT_EQ(balloons[0].Timeout, 3000);
    // And again whenever the icon is added.
    tray->SetVisible(false);
    tray->SetVisible(true);
    EXPECT_EQ(balloons.size(), 2u);

    // The image list steps round every interval, back to the first after the last.
    QPixmap red(16, 16), green(16, 16), blue(16, 16);
    red.fill(Qt::red);
    green.fill(Qt::green);
    blue.fill(Qt::blue);
    tray->SetImageList({QIcon(red), QIcon(green), QIcon(blue)});
    std::vector<int32_t> steps;
    tray->OnAnimate = [&](TFormTrayIcon& t) { steps.push_back(t.ImageIndex()); };
    EXPECT_EQ(tray->AnimateInterval(), 200);
    // The default is 200 ms; 5 ms gets through the four steps quickly.
    tray->SetAnimateInterval(5);
    tray->SetAnimate(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.size() >= 4; }, 5000));
    tray->SetAnimate(false);
    ASSERT_GE(steps.size(), 4u);
    // The index starts at 0 and moves on before OnAnimate is called, so the first report is 1.
    // With three images the third step wraps to 0, and the fourth shows that the round goes on.
    EXPECT_EQ(std::vector<int32_t>(steps.begin(), steps.begin() + 4),
              (std::vector<int32_t>{1, 2, 0, 1}));
    const size_t stopped = steps.size();
    // Fifty milliseconds are ten intervals, long enough for a timer still running to add a step.
    QTest::qWait(50);
    EXPECT_EQ(steps.size(), stopped);
    tray->SetImageIndex(2);
    // Image 2 is the blue one; a pixel from the middle tells which image the icon really carries,
    // not just which index is stored.
    EXPECT_EQ(tray->Icon()->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

TEST_F(LayoutTest, StartMinimizedKeepsTheFormInTheTray) {
    for (const bool tray : {true, false}) {
        QWidget form;
        QAction command("Minimize to System Tray");
        // The icon is given the form's and the action's addresses. Being declared last it is
        // destroyed first, while both still exist.
        TFormTrayIcon icon(&form, &command);
        icon.TrayAvailable = [tray] { return tray; };
        icon.PlaySystemSound = nullptr;
        icon.SetStartMinimized(true);
        EXPECT_TRUE(icon.StartMinimized());
        // Without a tray the form is shown as usual.
        EXPECT_EQ(icon.InTray(), tray);
        EXPECT_EQ(icon.Visible(), tray);
        // Nothing has called show() on this form, so it is hidden in both passes; setting the
        // option must not show it.
        EXPECT_FALSE(form.isVisible());
        if (tray) {
            icon.RestoreFromTray();
            EXPECT_TRUE(form.isVisible());
        }
    }
}

TEST_F(LayoutTest, RollingUpLeavesOnlyTheTitleBarAndAnySpeedWorks) {
    Make();
    Show(1000, 700);
    TFormRoller* roller = Frv->FormRoller1;
    EXPECT_EQ(roller->AnimateSpeed(), 8);
    const int caption = Frv->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Frv.get());
    // The height checks below mean something only if the style gives a real title bar height.
    ASSERT_GT(caption, 1);
    // A usual speed, one far too high and one of zero: the roller keeps its value between 1 and
    // 10, and rolling must work with each.
    for (int speed : {8, 200, 0}) {
        roller->SetAnimateSpeed(speed);
        EXPECT_GE(roller->AnimateSpeed(), 1);
        EXPECT_LE(roller->AnimateSpeed(), 10);
        Frv->Action(MainAction::Roller1)->trigger();
        EXPECT_TRUE(roller->RollUp()) << speed;
        // A window of no height would be withdrawn from the screen.
        EXPECT_EQ(Frv->height(), caption) << speed;
        EXPECT_TRUE(Frv->isVisible()) << speed;
        // Equal limits fix the height while the window is rolled up.
        EXPECT_EQ(Frv->minimumHeight(), Frv->maximumHeight()) << "the frame cannot size it";
        EXPECT_EQ(Frv->Action(MainAction::Roller1)->text(), "Roll down");
        Frv->Action(MainAction::Roller1)->trigger();
        EXPECT_FALSE(roller->RollUp());
        // 700 is the height given to Show, so rolling down restores the height from before and the
        // next speed starts from the same window.
        EXPECT_EQ(Frv->height(), 700) << speed;
        EXPECT_EQ(Frv->Action(MainAction::Roller1)->text(), "Roll up");
    }
}

TEST_F(LayoutTest, AMaximisedWindowRollsUpReachableAndRollsDownMaximised) {
    Make();
    Show(900, 600);
    Frv->showMaximized();
    // The window system may answer a request to maximise later, so wait for the state, then a
    // little longer for the geometry that is recorded next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frv->isMaximized(); }, 2000));
    QTest::qWait(50);
    const QRect maximised = Frv->geometry();
    TFormRoller* roller = Frv->FormRoller1;
    roller->SetAnimateSpeed(10);
    Frv->Action(MainAction::Roller1)->trigger();
    ASSERT_TRUE(roller->RollUp());
    EXPECT_FALSE(Frv->isMaximized()) << "a maximised window cannot be sized";
    EXPECT_TRUE(Frv->isVisible());
    EXPECT_GT(Frv->height(), 1);
    // The strip may be taller than a bare title bar, since the menus stay in it, so it is held to
    // under a quarter of the maximised height, not to an exact figure.
    EXPECT_LT(Frv->height(), maximised.height() / 4);
    EXPECT_EQ(Frv->width(), maximised.width());
    // The menus stay in the strip, so the window can be rolled down by them.
    EXPECT_LT(Frv->menuBar()->geometry().top(), Frv->height());
    Frv->Action(MainAction::Roller1)->trigger();
    EXPECT_FALSE(roller->RollUp());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frv->isMaximized(); }, 2000));
    // The state can change before the size follows, so the geometry gets its own wait. The heights
    // are printed if it never matches.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frv->geometry() == maximised; }, 2000))
        << Frv->geometry().height() << " " << maximised.height();
    Frv->showNormal();
}

TEST_F(LayoutTest, BackspaceInTheListGoesUpAndRefreshListsAnew) {
    std::filesystem::create_directories(Dir / "sub");
    Make();
    ShowActive();
    Frv->GoToPath((Dir / "sub").native());
    Frv->ListView1->setFocus();
    QTest::keyClick(Frv->ListView1, Qt::Key_Backspace);
    EXPECT_EQ(Frv->CurrentFolder(), Folder());
    // With the watch off, the new file has to come from the refresh command itself. The row is
    // looked up at once, without waiting, and the command must also switch the watch back on.
    Frv->DWatch->SetActive(false);
    File("new.dwg");
    Frv->Action(MainAction::tbRefresh)->trigger();
    EXPECT_NE(Row("new.dwg"), nullptr);
    EXPECT_TRUE(Frv->DWatch->Active());
}

TEST_F(LayoutTest, GrabOfTheWindowWithTwoPanelsTabsAndTheDriveBar) {
    // Made-up volumes give the drive bar the same three buttons on every machine. They are set
    // before Make, so the window finds them from the start.
    SetVolumeSource([] {
        constexpr int64_t GiB = int64_t{1} << 30;
        return std::vector<TVolume>{{"/", "Local Disk", drtFixed, 40 * GiB, 120 * GiB},
                                    {"/media/ann/USB", "USB", drtRemovable, GiB, 8 * GiB},
                                    {"/mnt/plans", "plans", drtRemote, -1, -1}};
    });
    for (const char* name : {"bridge plan.dwg", "section A-A.dxf", "site photo.jpg", "notes.txt"})
        File(name, std::string(2048, 'x'));
    std::filesystem::create_directories(Dir / "details");
    std::filesystem::create_directories(Dir / "archive");
    Make();
    Show(1280, 800);
    List();
    Frv->LockClick();
    Frv->GoToPath((Dir / "details").native());
    Frv->LockClick();
    List();
    Frv->Action(MainAction::A2p)->trigger();
    Frv->SecondPanel().SetFolder(Dir.native());
    QTest::qWait(300);
    // Handed back before the checks, so that a failed ASSERT, which ends the test at once, cannot
    // skip it.
    SetVolumeSource(nullptr);
    EXPECT_TRUE(Frv->pnrr->isVisible());
    EXPECT_TRUE(Frv->dfsdrivebar->isVisible());
    EXPECT_EQ(Frv->MPDrivePanel1->Buttons().size(), 3u);
    EXPECT_TRUE(Frv->TabSet1->isVisible());
    QImage image = Frv->grab().toImage();
    std::filesystem::path png = PictureFolder() / "qeldesk-two-panels.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png.native())));
    // grab() gives its picture in device pixels, so this size equals the window's at a scale of 1.
    EXPECT_EQ(image.size(), QSize(1280, 800));
}

}  // namespace
