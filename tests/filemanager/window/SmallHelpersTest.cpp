// The About box and the Memory Boost dialog, run from the main window's menu and grabbed to
// pictures.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include "WindowFixture.h"
#include "filemanager/window/AboutBox.h"
#include "filemanager/window/MemoryBoostDialog.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

constexpr uint64_t MiB = 1048576;

class SmallHelpersTest : public qeltest::WindowTest {
protected:
    // The runner set by RunCommand refers to locals of that call, so it is taken out before the
    // window is torn down.
    void TearDown() override {
        platform::SetDialogRunner(nullptr);
        WindowTest::TearDown();
    }
    // Runs the menu command; runner gets the dialog it shows.
    void RunCommand(MainAction action, std::function<void(QDialog&)> runner) {
        // The checks of a test sit inside its runner, so a command that showed no dialog would
        // pass unnoticed. Counting the calls makes that a failure. The dialog is not run; Rejected
        // is handed back as its result.
        int shown = 0;
        platform::SetDialogRunner([&](QDialog& dialog) {
            ++shown;
            runner(dialog);
            return int32_t(QDialog::Rejected);
        });
        Frv->Action(action)->trigger();
        EXPECT_EQ(shown, 1);
    }
    void Grab(QWidget& widget, const std::string& name) {
        // The widget gets the size it asks for, but at least 560 by 300.
        widget.resize(widget.sizeHint().expandedTo(QSize(560, 300)));
        widget.show();
        // Waiting until the window is exposed means there is something painted to grab. A failed
        // ASSERT leaves only this method, and the test goes on after it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((PictureFolder() / name).native())));
    }
};

TEST_F(SmallHelpersTest, AboutBoxShowsItsPageAndSendsMailAndWebLinksOut) {
    Make();
    RunCommand(MainAction::About1, [&](QDialog& dialog) {
        // The cast gives null for another kind of dialog, and the assertion then leaves the lambda
        // before the pointer is used.
        auto* about = dynamic_cast<TAboutBox*>(&dialog);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), "About");
        const QString page = about->HTMLViewer1->toPlainText();
        EXPECT_TRUE(page.contains("CAD and Image File Manager"));
        EXPECT_TRUE(page.contains("Version "));
        EXPECT_TRUE(page.contains("Warning:"));
        Grab(dialog, "about-box.png");
    });
    // False means the link was not sent out: a place within the page and a local file both stay
    // inside.
    EXPECT_FALSE(TAboutBox::HotSpotClick(QUrl("#top")));
    EXPECT_FALSE(TAboutBox::HotSpotClick(QUrl("file:///etc/passwd")));
}

TEST_F(SmallHelpersTest, MemoryBoostDefragTwiceRunsTwoRunsAndShowsTheFreeMemoryAfterEach) {
    Make();
    RunCommand(MainAction::MemoryBoost1,
               [&](QDialog& dialog) { EXPECT_EQ(dialog.windowTitle(), "QEL Memory Boost."); });
    // The dialog of the menu reads this machine's memory; a run of it is left to the user.
    uint64_t available = 256 * MiB + 4 * MiB;
    Tdlgmsxmem dialog(Frv.get(), [&] { return platform::TMemoryStatus{1024 * MiB, available}; });
    EXPECT_EQ(dialog.lblFree->text(), QString("%1 KB").arg(available / 1024));
    int runs = 0;
    std::vector<int32_t> progress;
    dialog.MaxMem().OnBeforeDefrag = [&](platform::TjsMaxMem&) { ++runs; };
    // The dialog's own handler moves the progress bar. It is kept and called from the new one,
    // since replacing it outright would leave the bar behind and fail the check for 100.
    auto bar = dialog.MaxMem().OnProgress;
    dialog.MaxMem().OnProgress = [&](platform::TjsMaxMem& s, int32_t p) {
        progress.push_back(p);
        bar(s, p);
    };
    QTest::mouseClick(dialog.btnDefrag, Qt::LeftButton);
    EXPECT_EQ(dialog.ProgressBar1->value(), 100);
    // With 2 MiB more the second run must show the new amount, 262 MiB or 268288 KB, and not the
    // text of the first.
    available += 2 * MiB;
    QTest::mouseClick(dialog.btnDefrag, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    // The reports of both runs land in the same vector: 8 from the first and 12 from the second.
    EXPECT_EQ(progress.size(), 8u + 12u);
    EXPECT_EQ(dialog.lblFree->text(), QString("%1 KB").arg(available / 1024));
    Grab(dialog, "memory-boost.png");
    QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
