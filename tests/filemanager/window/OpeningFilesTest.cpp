// Opening and printing a file from the list: the viewer the user chose, the desktop's program,
// the print command, and what the user is told when none of them can do it.
#include <sys/stat.h>
#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/window/OptionsDialog.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class OpeningFilesTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Tools = Root / "bin";
        fs::create_directories(Tools);
        // Only the tools a test puts there can be found.
        Set("PATH", Tools);
        File("plan.dwg");
        File("plan.plt", "IN;SP1;PU0,0;PD100,100;");
        Make();
        List();
        Select("plan.dwg");
    }
    // A program that notes its arguments, says something on its error output and exits so.
    fs::path Script(const std::string& name, int status, const std::string& said = "") {
        fs::path path = Tools / name;
        qeltest::WriteFile(path, "#!/bin/sh\necho \"$@\" > \"" +
                                     (Root / (name + ".args")).string() + "\"\necho '" + said +
                                     "' >&2\nexit " + std::to_string(status) + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string ArgsOf(const std::string& name) const {
        return qeltest::ReadFile(Root / (name + ".args"));
    }
    void Associate(const std::string& extension, const std::string& program) {
        TPagesDlg* options = Frv->PagesDlg.get();
        options->flapp->setText(QString::fromStdString(program));
        options->edext->setText(QString::fromStdString(extension));
        options->btnexaddClick();
        options->OKBtnClick();
    }
    // Waits for what a program running on reports once it ends.
    bool WaitForMessage() {
        return QTest::qWaitFor([this] { return !Shown.empty(); }, 10000);
    }
    std::string Plan() const { return Folder() + "plan.dwg"; }
    std::string PlotFile() const { return Folder() + "plan.plt"; }

    fs::path Tools;
};

TEST_F(OpeningFilesTest, TheViewerChosenForTheExtensionOpensTheFile) {
    Script("xdg-open", 0);
    fs::path viewer = Script("my viewer", 0);
    std::string quoted = viewer.string();
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    Associate("dwg", quoted);  // quotes around a program are taken off
    Frv->ListView1DblClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ArgsOf("my viewer").empty(); }, 10000));
    EXPECT_EQ(ArgsOf("my viewer"), Plan() + "\n");
    EXPECT_TRUE(ArgsOf("xdg-open").empty()) << "the desktop's program is not asked";
    EXPECT_TRUE(Shown.empty());
}

TEST_F(OpeningFilesTest, UserIsToldWhenNothingCanOpenTheFile) {
    struct Case {
        const char* What;
        std::string Viewer;  // the program chosen for ".dwg", or none
        int Opener;          // what the desktop's opener exits with; -1: there is none
        std::string Message;
    } cases[] = {
        {"viewer missing", "/opt/none/viewer", 0, "Program /opt/none/viewer not found"},
        {"no opener", "", -1,
         "Cannot open " + Plan() +
             ": no program for opening files is installed (xdg-open is missing)."},
        {"opener knows no program", "", 3,
         "Cannot open " + Plan() + ": no program is set up to open files of this kind."},
        {"file gone", "", 2, "Cannot open " + Plan() + ": the file cannot be found."},
    };
    for (const Case& c : cases) {
        Shown.clear();
        Frv->PagesDlg->lvex->clear();
        Frv->PagesDlg->btnexdelClick();
        if (!c.Viewer.empty()) Associate("dwg", c.Viewer);
        Frv->PagesDlg->OKBtnClick();
        fs::remove(Tools / "xdg-open");
        if (c.Opener >= 0) Script("xdg-open", c.Opener);
        Frv->ListView1DblClick();
        ASSERT_TRUE(WaitForMessage()) << c.What;
        EXPECT_EQ(Shown, (std::vector<std::string>{c.Message})) << c.What;
        EXPECT_EQ(Parents.back(), Frv.get()) << c.What;
    }
}

// A plot file is printer data: it goes to the print command as it is.
TEST_F(OpeningFilesTest, PrintingSaysWhyItFailed) {
    Select("plan.plt");
    struct Case {
        const char* What;
        int Status;  // -1: no print command at all
        std::string Said;
        std::string Message;
    } cases[] = {
        {"no print command", -1, "",
         "Cannot print " + PlotFile() + ": the print command lp is not installed."},
        {"no printer", 1, "lp: Error - No default destination.",
         "Cannot print " + PlotFile() + ": lp: Error - No default destination."},
        {"silent failure", 1, "",
         "Cannot print " + PlotFile() + ": the print command reported an error."},
    };
    for (const Case& c : cases) {
        Shown.clear();
        fs::remove(Tools / "lp");
        if (c.Status >= 0) Script("lp", c.Status, c.Said);
        Frv->Action(MainAction::PrintSelectedFile1)->trigger();
        ASSERT_TRUE(WaitForMessage()) << c.What;
        EXPECT_EQ(Shown, (std::vector<std::string>{c.Message})) << c.What;
    }
    // A print command that takes the file says nothing.
    Shown.clear();
    Script("lp", 0);
    Frv->Action(MainAction::PrintSelectedFile1)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ArgsOf("lp").empty(); }, 10000));
    EXPECT_EQ(ArgsOf("lp"), "-- " + PlotFile() + "\n");
    QTest::qWait(100);
    EXPECT_TRUE(Shown.empty());
}

// A printer takes no drawing file: the drawing is printed as the engine draws it, on the printer
// the user chooses (here a PDF file), and never handed to the print command.
TEST_F(OpeningFilesTest, ADrawingIsPrintedAsTheEngineDrawsIt) {
    Script("lp", 0);
    const fs::path pdf = Root / "plan.pdf";
    bool cancel = false;
    std::vector<std::string> asked;
    platform::TScopedDialogAnswerer answer([&](const platform::TDialogRequest& r) {
        asked.push_back(r.Kind == platform::TDialogKind::Print ? "print" : r.Text);
        return platform::TDialogAnswer{cancel ? 0 : 1, pdf.native()};
    });
    std::vector<std::pair<int32_t, int32_t>> sizes;
    bool draws = true;
    struct TEngineGone {
        ~TEngineGone() { CadExports() = {}; }
    } engineGone;
    CadExports().fDrawBmp = [&](const char*, const char*, int32_t, int32_t, int32_t right,
                                int32_t bottom, int32_t) -> platform::Bitmap* {
        sizes.emplace_back(right + 1, bottom + 1);
        if (!draws) return nullptr;
        auto* bitmap = new platform::Bitmap(right + 1, bottom + 1, platform::pf24bit);
        bitmap->Fill(platform::RGBColor(255, 0, 0));
        return bitmap;
    };
    CadExports().fFreeBmp = [](platform::Bitmap* bitmap) { delete bitmap; };

    Frv->Action(MainAction::PrintSelectedFile1)->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{"print"});
    ASSERT_EQ(sizes.size(), 1u);
    // The page's picture, its size bounded whatever the printer's resolution.
    EXPECT_GT(std::min(sizes[0].first, sizes[0].second), 1000);
    EXPECT_LE(std::max(sizes[0].first, sizes[0].second), 5000);
    EXPECT_EQ(qeltest::ReadFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_GT(fs::file_size(pdf), 1000u);

    // Nothing the engine can draw is printed, and the user is told.
    fs::remove(pdf);
    asked.clear();
    draws = false;
    Frv->Action(MainAction::PrintSelectedFile1)->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "print", "Cannot print " + Plan() + ": the drawing cannot be drawn."}));
    EXPECT_FALSE(fs::exists(pdf));

    // The printer not chosen, nothing is drawn.
    asked.clear();
    sizes.clear();
    cancel = true;
    Frv->Action(MainAction::PrintSelectedFile1)->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{"print"});
    EXPECT_TRUE(sizes.empty());

    QTest::qWait(100);
    EXPECT_TRUE(ArgsOf("lp").empty()) << "the print command got the drawing";
}

}  // namespace
