// "Fullscreen View" and "Open as": which program gets which file by its extension, its content,
// the Options and the keys of the trigger, with what arguments; stand-in programs record them.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>

#include "FakePrograms.h"
#include "WindowFixture.h"
#include "filemanager/drawings/DrawingThumbnails.h"
#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/drawings/PreviewWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ViewerRouting.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// A file that starts as a DWG of that version string.
std::string DwgBytes(const char* version) {
    std::string bytes(64, '\0');
    // Overwrites six bytes in place, so a six-character version such as AC1015 leaves the length
    // at 64 and the other 58 bytes zero.
    bytes.replace(0, 6, version);
    return bytes;
}

// Window tests write their files with File and make the fake programs they need, then call Open,
// Select a name and trigger an action; what ran is read back from Programs, and messages from
// Shown. The first two tests call the routing functions directly and need no window.
class ViewerRoutingTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterDrawingThumbnails();
        RegisterImagePreviews();
        RegisterViewerSupport();
        Programs = std::make_unique<qeltest::FakePrograms>(Root / "programs");
    }
    // ViewerSupport is reached through a function and outlives the fixture object, so it is
    // emptied by hand once the base has torn down; the next SetUp registers it again.
    void TearDown() override {
        WindowTest::TearDown();
        ViewerSupport() = {};
    }
    // The window over the test's folder, its programs the stand-ins.
    void Open() {
        // Make comes first because the next line already uses Frv. The listing is taken last, so a
        // test writes the files it wants to select before it calls Open.
        Make();
        Frv->SetProgramDir(Programs->FolderText());
        List();
    }
    // Sets an option on the Options pages as a click would, finding the group box by its object
    // name.
    void Radio(const char* group, int index) {
        auto* box = Frv->PagesDlg->findChild<QGroupBox*>(group);
        // A failed ASSERT returns from this helper only, not from the calling test; it keeps a
        // null box from being used below.
        ASSERT_NE(box, nullptr);
        // The index counts buttons in the order findChildren returns them and must be less than
        // their number.
        box->findChildren<QAbstractButton*>()[index]->setChecked(true);
    }
    void Run(MainAction action) { Frv->Action(action)->trigger(); }
    // Entries are found by object name, not by caption. findChild gives null for an unknown name,
    // so the name must match exactly.
    QAction* OpenAs(const char* name) { return Frv->pupView->findChild<QAction*>(name); }
    // No separator is added here, so this relies on Folder() ending in one.
    std::string Path(const std::string& name) const { return Folder() + name; }

    // Made anew in SetUp for each test, so no record of a run carries over to the next one.
    std::unique_ptr<qeltest::FakePrograms> Programs;
};

TEST_F(ViewerRoutingTest, ChoosesTheViewerByExtensionContentOptionsAndKeys) {
    File("r2000.dwg", DwgBytes("AC1015"));
    // The upper-case extension checks that case does not matter when the kind of file is decided.
    File("r2004.DWG", DwgBytes("AC1018"));
    File("r2018.dwg", DwgBytes("AC1032"));
    File("plan.dxf", "0\nSECTION\n");
    File("plot.plt", "IN;SP1;");
    File("page.pdf", "%PDF-1.4");
    File("shot.gif", "GIF89a");
    File("scan.gp4", "gp4");
    File("site.htm", "<html>");
    File("pic.wmf", "wmf");
    using V = TViewer;
    // Rd2004 and RdPlt are option values, and they work in opposite senses: 1 sends an AC1015
    // drawing to Dornel, while a plot goes there with 0. Shift forces Dornel and Ctrl forces
    // Dornelc for those two, but Shift does not move an AC1018 drawing or a PDF away from Dornelc.
    // Rastiv tells whether that program can be used; without it the GIF and GP4 pictures fall back
    // to the preview window.
    const struct {
        const char* Name;
        int32_t Rd2004, RdPlt;
        bool Shift, Ctrl, Rastiv;
        TViewer Expected;
    } cases[] = {
        {"r2000.dwg", 1, 1, false, false, true, V::Dornel},
        {"r2000.dwg", 0, 1, false, false, true, V::Dornelc},
        {"r2000.dwg", 1, 1, false, true, true, V::Dornelc},
        {"r2000.dwg", 0, 1, true, false, true, V::Dornel},
        {"r2004.DWG", 1, 1, true, false, true, V::Dornelc},
        {"r2018.dwg", 1, 1, false, false, true, V::Dornelc},
        {"plan.dxf", 1, 1, false, false, true, V::Dornel},
        {"plot.plt", 0, 0, false, false, true, V::Dornel},
        {"plot.plt", 0, 0, false, true, true, V::Dornelc},
        {"plot.plt", 0, 1, false, false, true, V::Dornelc},
        {"plot.plt", 0, 1, true, false, true, V::Dornel},
        {"page.pdf", 0, 1, true, false, true, V::Dornelc},
        {"pic.wmf", 0, 1, false, false, false, V::Dornelc},
        {"site.htm", 0, 1, false, false, true, V::Dornel},
        {"shot.gif", 0, 1, false, false, true, V::Rastiv},
        {"shot.gif", 0, 1, false, false, false, V::PreviewWindow},
        {"scan.gp4", 0, 1, false, false, true, V::Rastiv},
        {"scan.gp4", 0, 1, false, false, false, V::PreviewWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " rd2004 " + std::to_string(c.Rd2004) + " rdplt " +
                     std::to_string(c.RdPlt) + (c.Shift ? " Shift" : "") + (c.Ctrl ? " Ctrl" : ""));
        // The second field says whether the file comes out of an archive; here none does.
        const TViewRequest request{Path(c.Name), false, c.Shift, c.Ctrl};
        // This must hold for every row, including those that end in the preview window rather than
        // in a program.
        EXPECT_TRUE(HasBuiltInViewer(request));
        EXPECT_EQ(ChooseViewer(request, {c.Rd2004, c.RdPlt}, c.Rastiv), c.Expected);
    }
}

// HasBuiltInViewer looks at content as well as extension: a .plt starting with %! is refused here,
// while the plot starting with IN; in the test above is accepted.
TEST_F(ViewerRoutingTest, TextAndPostScriptPlotsAreLeftToTheTextEditor) {
    File("ps.plt", "%!PS-Adobe-3.0\n");
    File("notes.txt", "text");
    // An extension that is merely the beginning of dwg must not count as a drawing.
    File("a.dw", "x");
    EXPECT_FALSE(HasBuiltInViewer({Path("ps.plt")}));
    // Out of an archive the plot file is not looked into.
    EXPECT_TRUE(HasBuiltInViewer({Path("ps.plt"), true}));
    EXPECT_FALSE(HasBuiltInViewer({Path("notes.txt")}));
    EXPECT_FALSE(HasBuiltInViewer({Path("a.dw")}));

    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    File("bin.dat", std::string("\x01\x02\x00\xff", 4));
    EXPECT_EQ(ViewerArguments(TViewer::TextEditor, {Path("notes.txt")}),
              std::vector<std::string>{Path("notes.txt")});
    // Binary content puts /h before the path, whereas the plain text above is passed as the path
    // alone.
    EXPECT_EQ(ViewerArguments(TViewer::TextEditor, {Path("bin.dat")}),
              (std::vector<std::string>{"/h", Path("bin.dat")}));
    // For a file out of an archive /d follows the path. x.jpg is never created, so these arguments
    // do not depend on the file being there.
    EXPECT_EQ(ViewerArguments(TViewer::Rastiv, {Path("x.jpg"), true}),
              (std::vector<std::string>{Path("x.jpg"), "/d"}));
}

TEST_F(ViewerRoutingTest, EachTriggerRoutesWithItsOwnKeys) {
    File("r2000.dwg", DwgBytes("AC1015"));
    Programs->Make(kDornel);
    Programs->Make(kDornelc);
    Open();
    // With this option an AC1015 drawing goes to kDornelc when no key is held, so a run of kDornel
    // shows that viewonly routes as if Shift were down.
    Radio("rd2004", 0);
    Select("r2000.dwg");
    Run(MainAction::viewonly);
    EXPECT_EQ(Programs->Arguments(kDornel), std::vector<std::string>{Path("r2000.dwg")});
    EXPECT_FALSE(Programs->Ran(kDornelc));
    // F3 after Shift+F3 holds no Shift any more.
    Run(MainAction::aViewer);
    EXPECT_EQ(Programs->Arguments(kDornelc), std::vector<std::string>{Path("r2000.dwg")});
    // Without this, the kDornelc record from the run above would satisfy the next check even if
    // view2004 started nothing.
    Programs->Clear();
    // Now the plain choice would be kDornel, so kDornelc can only come from view2004 acting like
    // Ctrl.
    Radio("rd2004", 1);
    Run(MainAction::view2004);
    EXPECT_EQ(Programs->Arguments(kDornelc), std::vector<std::string>{Path("r2000.dwg")});
    EXPECT_TRUE(Shown.empty());
}

TEST_F(ViewerRoutingTest, NamesWithQuotesAndBlanksReachTheViewerAsOneArgument) {
    // Once built into one command line of quoted names, this name split into three arguments.
    const std::string name = "a \"b\" c.jpg";
    File(name, "jpg");
    Programs->Make(kRastiv);
    Open();
    Select(name);
    Run(MainAction::aViewer);
    // A single element equal to the whole path shows that neither the blanks nor the quotes split
    // or changed the name.
    EXPECT_EQ(Programs->Arguments(kRastiv), std::vector<std::string>{Path(name)});
}

TEST_F(ViewerRoutingTest, PostScriptPlotOpensInTheTextEditor) {
    File("ps.plt", "%!PS-Adobe-3.0\n");
    Programs->Make(kTextEditor);
    // Made although it must not run: its absence from the records then means it was not chosen,
    // not that it could not be found.
    Programs->Make(kDornel);
    Open();
    Select("ps.plt");
    Run(MainAction::aViewer);
    EXPECT_EQ(Programs->Arguments(kTextEditor), std::vector<std::string>{Path("ps.plt")});
    EXPECT_FALSE(Programs->Ran(kDornel));
}

TEST_F(ViewerRoutingTest, QuotedAssociationWinsOverTheBuiltInViewer) {
    Programs->Make("pdfview");
    // Present so that a fall-through to the built-in choice for PDF would leave a record.
    Programs->Make(kDornelc);
    File("page.PDF", "%PDF-1.4");
    {
        // The braces destroy the ini object before Open creates the window that uses these
        // associations.
        platform::TIniFile ini(IniPath().native());
        // The key is lower case while the file is page.PDF, so the lookup must ignore case. The
        // quotes around the program path must be stripped before it is started.
        ini.WriteString("ExternalViewers", "pdf", "\"" + Programs->FolderText() + "pdfview\"");
        ini.WriteString("ExternalViewers", "dwg", Programs->FolderText() + "gone");
    }
    File("plan.dwg", DwgBytes("AC1015"));
    Open();
    Select("page.PDF");
    Run(MainAction::aViewer);
    EXPECT_EQ(Programs->Arguments("pdfview"), std::vector<std::string>{Path("page.PDF")});
    EXPECT_FALSE(Programs->Ran(kDornelc));
    // A missing associated program is named.
    Select("plan.dwg");
    Run(MainAction::aViewer);
    // The whole list is compared, so the PDF opened before must not have shown a message either.
    EXPECT_EQ(Shown,
              std::vector<std::string>{"Program " + Programs->FolderText() + "gone not found"});
}

TEST_F(ViewerRoutingTest, PictureShowsInThePreviewWindowWithoutTheImageEditor) {
    // One pixel.
    File("shot.GIF", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                                 "!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                                 "\x00\x00\x02\x02"
                                 "D\x01\x00;",
                                 43));
    // No image program was made, so the picture takes the same way as the rows with Rastiv false
    // in the routing table.
    Open();
    Select("shot.GIF");
    Run(MainAction::aViewer);
    auto* preview = Frv->findChild<TfmPreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The size comes from the decoded picture, so this also shows that the GIF was read and not
    // just that a window opened.
    EXPECT_EQ(preview->PictureImage().size(), QSize(1, 1));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(ViewerRoutingTest, OpenAsStartsTheChosenViewer) {
    File("r2000.dwg", DwgBytes("AC1015"));
    File("drawing.dwg", "not a drawing");
    Programs->Make(kDornel);
    Programs->Make(kDornelc);
    Programs->Make(kTextEditor);
    Open();
    Select("drawing.dwg");
    // The entry for drawings checks the content first: the .dwg extension alone is not enough, and
    // the user gets a message.
    OpenAs("mnDWG1")->trigger();
    EXPECT_EQ(Shown, std::vector<std::string>{"This is not AutoCAD DWG file!"});
    OpenAs("mnHTML1")->trigger();
    // The second argument names the kind to open the file as, so the .dwg extension does not
    // decide.
    EXPECT_EQ(Programs->Arguments(kDornel), (std::vector<std::string>{Path("drawing.dwg"), "HTM"}));
    // The next entry starts the same program, so the old record is dropped to keep the two runs
    // apart.
    Programs->Clear();
    OpenAs("HPGL21")->trigger();
    EXPECT_EQ(Programs->Arguments(kDornel), (std::vector<std::string>{Path("drawing.dwg"), "PLT"}));
    OpenAs("mnTXT1")->trigger();
    EXPECT_EQ(Programs->Arguments(kTextEditor), std::vector<std::string>{Path("drawing.dwg")});
    Select("r2000.dwg");
    OpenAs("mnDWG1")->trigger();
    EXPECT_EQ(Programs->Arguments(kDornelc), std::vector<std::string>{Path("r2000.dwg")});
    // A missing viewer is named.
    fs::remove(Programs->Folder() / kDornel);
    OpenAs("mnHTML1")->trigger();
    // Only the last message is compared, because Shown still holds the one about the file that is
    // no drawing.
    EXPECT_EQ(Shown.back(), "Program " + Programs->FolderText() + kDornel + " not found");
}

// Nothing is selected in the list, so the path handed to ViewFile is the only source of the file
// name.
TEST_F(ViewerRoutingTest, HistoryViewTakesItsOwnFile) {
    File("shot.jpg", "jpg");
    Programs->Make(kRastiv);
    Open();
    // As the History tab's "View" asks it.
    Frv->ViewFile(Path("shot.jpg"));
    EXPECT_EQ(Programs->Arguments(kRastiv), std::vector<std::string>{Path("shot.jpg")});
    // A file gone since is not viewed.
    Programs->Clear();
    Frv->ViewFile(Path("gone.jpg"));
    // A program runs on its own once started, so one started by mistake gets 200 milliseconds to
    // leave its record before the check.
    QTest::qWait(200);
    EXPECT_FALSE(Programs->Ran(kRastiv));
}

}  // namespace
