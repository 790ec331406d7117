// The batch processor against a recording stand-in for AutoCAD: which drawings run, the
// automation calls and macros of a run, the ends of its waits (CMDACTIVE, USERS1, the time
// limit, Cancel), R14's one document and the IntelliCAD path.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <mutex>
#include <thread>

#include "WindowFixture.h"
#include "filemanager/window/BatchProcessor.h"
#include "platform/system/CadLink.h"
#include "tests/support/CadLinkPeer.h"

namespace fs = std::filesystem;
using namespace qeldesk;
using platform::TCadCall;
using platform::TCadReply;
using platform::TCadValue;

namespace qeltest {

// Answers as AutoCAD would: a document after some failures, the version, and CMDACTIVE 1 for
// some polls after each drawing is opened, then 0.
class FakeAcad {
public:
    std::string Version = "17.1s (LMS Tech)";
    int DocumentFailures = 0;
    // A negative number means busy for ever: the countdown no longer matters and CMDACTIVE stays
    // 1.
    int BusyPolls = 2;
    bool Users1Complete = false;
    bool Silent = false;  // answers nothing in time

    TCadReply operator()(const TCadCall& call) {
        // Handled before the lock is taken, so that a sleeping call does not hold up the others.
        // The sleep of 300 is longer than the last limit of 100 that the silent case sets.
        if (Silent) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return {};
        }
        // Both countdowns change with the calls, so the lock keeps them right if calls come in on
        // different threads.
        std::lock_guard lock(FMutex);
        if (call.Member == "ActiveDocument") {
            // Counts down at each request: with 3, three requests fail and the fourth gets the
            // document.
            if (DocumentFailures-- > 0) return TCadReply::Failure("no document yet");
            return TCadReply::Answer({platform::TCadValueKind::Object, "Documents.Item(0)"});
        }
        if (call.Member == "version") return TCadReply::Answer(TCadValue::Of(Version));
        // Starts the countdown afresh for each drawing. Open itself then falls through to the
        // empty reply at the end.
        if (call.Member == "Open") FBusy = BusyPolls;
        if (call.Member == "GetVariable" && call.Args.size() == 1) {
            const std::string& name = call.Args[0].Text;
            // With BusyPolls at 2 the polls after an Open answer 1, 1 and 0, and go on answering 0
            // until the next Open.
            if (name == "CMDACTIVE")
                return TCadReply::Answer(
                    {platform::TCadValueKind::Integer, FBusy-- > 0 || BusyPolls < 0 ? "1" : "0"});
            if (name == "USERS1")
                return TCadReply::Answer(
                    TCadValue::Of(std::string(Users1Complete ? "complete" : "")));
            // Other variables, such as filedia, read as 1.
            return TCadReply::Answer({platform::TCadValueKind::Integer, "1"});
        }
        return {};
    }

private:
    std::mutex FMutex;
    int FBusy = 0;
};

// "member(first argument)" of each call, or "path.member" where the object is not the
// application's.
inline std::vector<std::string> CallNames(const std::vector<TCadCall>& calls) {
    std::vector<std::string> out;
    for (const TCadCall& c : calls) {
        std::string name = c.ObjectPath.empty() ? c.Member : c.ObjectPath + "." + c.Member;
        // Only the first argument is written, so setting a variable shows as
        // "ActiveDocument.SetVariable(filedia)", without the value.
        if (!c.Args.empty()) name += "(" + c.Args[0].Text + ")";
        out.push_back(name);
    }
    return out;
}

class BatchProcessorTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Form = std::make_unique<TfrmBatch>();
        Form->Run().Limits = {10000, 10000, 5, 10000};
    }
    void TearDown() override {
        Form.reset();
        WindowTest::TearDown();
    }
    // Runs the file over the list and waits for the end.
    void Execute(const std::string& file) {
        Form->FilenameEdit1->setText(QString::fromStdString(file));
        Form->btnExeClick();
        // The run goes on while events are processed, so waiting has to keep the event loop going.
        // 10 seconds is only the bound for a run that hangs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->Run().Running(); }, 10000));
    }
    std::vector<std::string> Files(const std::vector<std::string>& names) {
        // The files have to exist, as a run skips missing ones. The names come back unchanged,
        // without the folder, ready for SetDrawings.
        for (const std::string& n : names) File(n, "AC1015");
        return names;
    }

    std::unique_ptr<TfrmBatch> Form;
};

TEST_F(BatchProcessorTest, RunsTheDrawingsOfTheListAndSkipsOthersAndMissingOnes) {
    std::vector<std::string> list =
        Files({"a.dwg", "b.DWG", "c.dxf", "d.DXF", "e.dwg", "f.dwg", "g.doc", "h.DOC", "i.Doc"});
    // Put in the middle, so that a missing file is seen to be skipped and not to end the run.
    list.insert(list.begin() + 3, "gone.dwg");
    ASSERT_EQ(list.size(), 10u);
    Form->SetDrawings(list, Folder());
    FakeAcad acad;
    // Three failed requests and one that succeeds make the four ActiveDocument calls that the
    // expected list starts with.
    acad.DocumentFailures = 3;
    CadLinkPeer app("AutoCAD.Application");
    app.Script = [&](const TCadCall& c) { return acad(c); };
    CadLinkPeer link("AutoCAD.r22.DDE");
    // The quotes in the name would end the Lisp string too early, so this file shows that they are
    // escaped.
    File("fix \"it\".lsp", "(princ)");
    Execute(Folder() + "fix \"it\".lsp");
    EXPECT_TRUE(Shown.empty()) << Shown.front();
    // Six of the ten entries run: the three documents and the missing file are not counted.
    EXPECT_EQ(Form->StatusText(0), "Files: 6");
    // Position of the last drawing, counted from 0, so the sixth one shows 5.
    EXPECT_EQ(Form->StatusText(1), "  5");
    EXPECT_EQ(Form->StatusText(2), " " + Folder() + "f.dwg");

    const std::vector<std::string> ran = {"a.dwg", "b.DWG", "c.dxf", "d.DXF", "e.dwg", "f.dwg"};
    std::vector<std::string> expected = {"ActiveDocument",
                                         "ActiveDocument",
                                         "ActiveDocument",
                                         "ActiveDocument",
                                         "Visible(1)",
                                         "Windowstate(3)",
                                         "ActiveDocument.Windowstate(3)",
                                         "version"};
    // Each drawing starts with two busy answers. The first goes to the poll right after Open, the
    // second to the poll that also has USERS1 asked, and the third poll gets 0 and ends the wait.
    // filedia is read and set before that wait and set again after it.
    for (const std::string& name : ran) {
        expected.push_back("Documents.Open(" + Folder() + name + ")");
        expected.push_back("ActiveDocument.GetVariable(CMDACTIVE)");
        expected.push_back("ActiveDocument.GetVariable(filedia)");
        expected.push_back("ActiveDocument.SetVariable(filedia)");
        // Busy once more, with USERS1 asked, then done.
        expected.push_back("ActiveDocument.GetVariable(CMDACTIVE)");
        expected.push_back("ActiveDocument.GetVariable(USERS1)");
        expected.push_back("ActiveDocument.GetVariable(CMDACTIVE)");
        expected.push_back("ActiveDocument.SetVariable(filedia)");
        expected.push_back("ActiveDocument.Close(0)");
    }
    // Quit comes once, after the last drawing, not after each.
    expected.push_back("Quit");
    EXPECT_EQ(CallNames(app.Calls()), expected);
    const std::string load = "(load \"" + Folder() + "fix \\\"it\\\".lsp\")\r";
    // The same macro six times, one for each drawing that was opened.
    EXPECT_EQ(link.Commands(), std::vector<std::string>(6, load));
    EXPECT_TRUE(Form->Drawings().empty()) << "closing empties the list";
}

TEST_F(BatchProcessorTest, WaitsEndByUsers1OrByTheTimeLimitAndCancel) {
    Form->SetDrawings(Files({"a.dwg", "b.dwg"}), Folder());
    File("run.scr", "zoom e\n");
    CadLinkPeer link("AutoCAD.r22.DDE");
    struct Case {
        // The macros received tell how far a run came: 2 when both drawings are done, 1 when it
        // ends during the first, and 0 when there was never a document.
        const char* Name;
        bool Users1Complete;
        bool Silent;
        bool CancelAfterFirstMacro;
        size_t Macros;
        std::string Message;
    } cases[] = {
        // A script that sets USERS1 ends the wait while a command is still active.
        {"USERS1 complete", true, false, false, 2, ""},
        {"busy for ever", false, false, false, 1,
         "Time limit of 300 ms reached waiting for the end of " + Folder() + "a.dwg"},
        {"never answers", false, true, false, 0,
         "Time limit of 300 ms reached waiting for the active document"},
        {"cancelled", false, false, true, 1, ""},
    };
    // The link lives through all the cases and its list keeps growing, so each case counts from
    // where the one before it ended.
    size_t macros = 0;
    for (const Case& c : cases) {
        Shown.clear();
        // Filled again for each case, because the end of a run may have emptied the list.
        Form->SetDrawings({"a.dwg", "b.dwg"}, Folder());
        FakeAcad acad;
        // CMDACTIVE never drops to 0, so a wait can end only by USERS1, the time limit or Cancel.
        acad.BusyPolls = -1;
        acad.Users1Complete = c.Users1Complete;
        acad.Silent = c.Silent;
        CadLinkPeer app("AutoCAD.Application");
        app.Script = [&](const TCadCall& call) { return acad(call); };
        // Short limits only where a case waits for them: a slow machine must not end the others.
        Form->Run().Limits = {c.Silent ? 300 : 10000, c.Message.empty() ? 10000 : 300, 5,
                              c.Silent ? 100 : 10000};
        // In the "busy for ever" case only the second limit is short, and its 300 is the number in
        // the message. The silent case also shortens the first and the last.
        Form->FilenameEdit1->setText(QString::fromStdString(Folder() + "run.scr"));
        Form->btnExeClick();
        if (c.CancelAfterFirstMacro) {
            // Cancel is clicked only once the first macro has arrived. By then the run is waiting
            // for a.dwg, so b.dwg must not get a macro.
            ASSERT_TRUE(QTest::qWaitFor([&] { return link.Commands().size() > macros; }, 5000));
            Form->findChild<QPushButton*>("btnCancel")->click();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Run().Running(); }, 10000)) << c.Name;
        EXPECT_EQ(link.Commands().size() - macros, c.Macros) << c.Name;
        macros = link.Commands().size();
        // A cancel is the user's own wish and brings no message; a time limit brings exactly one.
        EXPECT_EQ(Shown, c.Message.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.Message})
            << c.Name;
        const std::vector<std::string> calls = CallNames(app.Calls());
        // Only the USERS1 case runs to its end and quits AutoCAD. After a time limit or a cancel
        // it stays open.
        EXPECT_EQ(!calls.empty() && calls.back() == "Quit", c.Users1Complete) << c.Name;
    }
    // A .scr file is run with the script command, where a .lsp file is loaded as Lisp.
    EXPECT_EQ(link.Commands().front(), ".script " + Folder() + "run.scr\r");
}

TEST_F(BatchProcessorTest, R14OpensEveryDrawingIntoTheFirstDocumentAndKeepsIt) {
    Form->SetDrawings(Files({"a.dwg", "b.dwg"}), Folder());
    FakeAcad acad;
    acad.Version = "14.01 (LMS Tech)";
    // CMDACTIVE reads 0 from the first poll, so the waits play no part here.
    acad.BusyPolls = 0;
    CadLinkPeer app("AutoCAD.Application");
    app.Script = [&](const TCadCall& c) { return acad(c); };
    CadLinkPeer link("AutoCAD.r14.DDE");
    File("x.lsp", "");
    Execute(Folder() + "x.lsp");
    std::vector<std::string> opens, closes;
    for (const std::string& call : CallNames(app.Calls())) {
        if (call.find("Open(") != std::string::npos) opens.push_back(call);
        if (call.find("Close") != std::string::npos) closes.push_back(call);
        if (call.find("GetVariable(CMDACTIVE)") != std::string::npos) {
            // rfind with position 0 tests for a beginning. The polls must go to the document found
            // at the start, not to ActiveDocument.
            EXPECT_EQ(call.rfind("Documents.Item(0).", 0), 0u) << call;
        }
    }
    // Open is called on the document itself, so b.dwg takes the place of a.dwg in it. With the
    // newer version above, Documents.Open is used.
    EXPECT_EQ(opens, (std::vector<std::string>{"Documents.Item(0).Open(" + Folder() + "a.dwg)",
                                               "Documents.Item(0).Open(" + Folder() + "b.dwg)"}));
    // The one document is reused and so is never closed.
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(link.Commands().size(), 2u);
}

TEST_F(BatchProcessorTest, ListFileAndRefusals) {
    // A list file replaces the list: each line up to its tab, no folder before it.
    WriteFile(Root / "list.txt", "/p/Plans/A.dwg\tthe ground floor\r\n/p/B.dxf\r\n");
    {
        // Scoped to this block, so that only the file dialog gets the path of the list and the
        // refusals below are answered by the fixture again.
        platform::TScopedDialogAnswerer answer([&](const platform::TDialogRequest& r) {
            EXPECT_EQ(r.Filter, "Text(*.txt)|*.txt|All files|*.*");
            return platform::TDialogAnswer{1, (Root / "list.txt").native()};
        });
        // An old entry and a folder, to show that loading a list replaces both.
        Form->SetDrawings({"x.dwg"}, Folder());
        Form->Button2Click();
    }
    // The text after the tab is dropped, and the second line, which has no tab, is taken whole
    // without its line end.
    EXPECT_EQ(Form->Drawings(), (std::vector<std::string>{"/p/Plans/A.dwg", "/p/B.dxf"}));
    EXPECT_EQ(Form->Prefix(), "");

    // Each case passes the checks before the one it fails. No file name at all ends silently.
    // "run.SCR" has a valid extension in capitals, so the empty list is what stops it. The last
    // list has entries, but none is a drawing that exists.
    struct Case {
        const char* File;
        std::vector<std::string> List;
        std::vector<std::string> Shown;
    } cases[] = {
        {"", {"a.dwg"}, {}},
        {"run.txt", {"a.dwg"}, {"File must be *.LSP or *.SCR"}},
        {"run.SCR", {}, {"No Files"}},
        {"run.lsp", {"a.doc", "missing.dwg"}, {"No DWGs"}},
    };
    for (const Case& c : cases) {
        Shown.clear();
        Form->SetDrawings(c.List, Folder());
        Form->FilenameEdit1->setText(QString::fromStdString(c.File));
        Form->btnExeClick();
        // Checked without waiting: a refusal comes before the run starts.
        EXPECT_FALSE(Form->Run().Running());
        EXPECT_EQ(Shown, c.Shown) << c.File;
    }
}

TEST_F(BatchProcessorTest, IntelliCadRunsByAutomationAloneAndStaysOpen) {
    Form->SetDrawings(Files({"a.dwg", "b.dxf"}), Folder());
    Form->IntelliCad = true;
    CadLinkPeer icad("Icad.Application.1");
    File("s.scr", "");
    Execute(Folder() + "s.scr");
    const std::string scr = Folder() + "s.scr";
    // The script is started through automation and the drawing closed with a command. Neither the
    // version nor CMDACTIVE is asked for, and no Quit follows, so the program stays open.
    EXPECT_EQ(CallNames(icad.Calls()),
              (std::vector<std::string>{
                  "Visible(1)", "Documents.Open(" + Folder() + "a.dwg)", "Runscript(" + scr + ")",
                  "ActiveDocument.runcommand(CLOSE)", "Documents.Open(" + Folder() + "b.dxf)",
                  "Runscript(" + scr + ")", "ActiveDocument.runcommand(CLOSE)"}));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(BatchProcessorTest, MenuOpensTheFormOverTheSelectionAndItIsGrabbed) {
    Files({"a.dwg", "b.dwg"});
    Make();
    List();
    Select("a.dwg");
    Row("b.dwg")->setSelected(true);
    std::vector<std::string> drawings;
    std::string prefix, count;
    auto runner = platform::SetDialogRunner([&](QDialog& dialog) {
        auto& form = dynamic_cast<TfrmBatch&>(dialog);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Copied while the window is there; the checks follow after the menu action has returned.
        drawings = form.Drawings();
        prefix = form.Prefix();
        count = form.StatusText(0);
        EXPECT_EQ(form.windowTitle(), "QEL Batch Processor");
        EXPECT_TRUE(form.grab().save(
            QString::fromStdString((PictureFolder() / "qeldesk-batch-processor.png").native())));
        return int32_t(QDialog::Rejected);
    });
    Frv->Action(MainAction::BatchProcessor1)->trigger();
    platform::SetDialogRunner(runner);
    // The test is about which drawings arrive, not about the order the selection gives them.
    std::sort(drawings.begin(), drawings.end());
    EXPECT_EQ(drawings, (std::vector<std::string>{"a.dwg", "b.dwg"}));
    // The folder is passed on its own, and the drawings are names relative to it.
    EXPECT_EQ(prefix, Folder());
    // Before a run the first panel shows the bare count; "Files: 6" in the first test is its form
    // after one.
    EXPECT_EQ(count, "2");
}

}  // namespace qeltest
