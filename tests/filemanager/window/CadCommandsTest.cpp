// The drawing commands that drive a CAD program, against a recording stand-in for it: the macro
// texts of "&Open ", "Insert", "XRef", "&Plot" and "Read DWG in AutoCAD read only", which
// service gets them, and what the user is told when none answers.
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "WindowFixture.h"
#include "filemanager/window/CadCommands.h"
#include "filemanager/window/OptionsDialog.h"
#include "tests/support/CadLinkPeer.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Two escape characters, which in AutoCAD cancel a command in progress. The insert, read-only and
// "qel:" macros are expected to start with them; the plain load, defun and "_PLOT" texts are not.
const std::string Esc2 = "\x1B\x1B";

// Notes what would be handed to the desktop, so no real program starts. Both lists keep growing
// within a test unless the test clears them.
class CadWindow : public Tfrv {
public:
    // An empty verb is a plain open; printing passes "print".
    std::vector<std::pair<std::string, std::string>> Opened;  // path, verb
    std::vector<std::string> History;
    void ShellOpen(const std::string& path, const std::string& verb) override {
        Opened.push_back({path, verb});
    }
    void AddDwgToHistory(const std::string& path) override { History.push_back(path); }
};

// The test fills Windows to decide whether a CAD window is there, and reads Activated for the ids
// brought to the front, in order.
class FakeWindows : public platform::TWindowSystem {
public:
    std::vector<platform::TTopWindow> Windows;
    std::vector<platform::TWindowId> Activated;
    std::vector<platform::TTopWindow> TopWindows() override { return Windows; }
    void Activate(platform::TWindowId window) override { Activated.push_back(window); }
};

class CadCommandsTest : public qeltest::WindowTest {
protected:
    // Must run first in a test, because W and Desktop are null until then. The program folder
    // starts empty, so the macros that need no AutoLISP file are the ones expected until a test
    // writes one there.
    void MakeWindow(const std::vector<std::string>& files) {
        for (const std::string& f : files) File(f, "AC1015");
        Programs = Root / "program";
        fs::create_directories(Programs);
        W = Make<CadWindow>();
        List();
        Cad().ProgramFolder = Programs.native() + "/";
        auto desktop = std::make_unique<FakeWindows>();
        // The raw pointer is taken before the move, since the commands own the object afterwards;
        // it is good for as long as they keep it.
        Desktop = desktop.get();
        Cad().Windows = std::move(desktop);
        // The first function reads the time, the second stands for a pause and just moves Now on
        // by 100. A wait of 10000 therefore ends after about a hundred steps without real time
        // passing.
        Cad().WaitClock = {[this] { return Now; }, [this] { Now += 100; }};
    }
    TCadCommands& Cad() { return W->CadCommands(); }
    // Needs at least one name, as front() of an empty list is undefined.
    void SelectAll(const std::vector<std::string>& names) {
        Select(names.front());
        for (const std::string& n : names) Row(n)->setSelected(true);
    }
    // The execute commands the peer got, once count have come (or two seconds passed).
    static std::vector<std::string> Commands(qeltest::CadLinkPeer& peer, size_t count) {
        (void)QTest::qWaitFor([&] { return peer.Commands().size() >= count; }, 2000);
        // After a timeout this returns whatever has come, so the caller's comparison shows what is
        // missing.
        return peer.Commands();
    }
    void Option(const char* name, bool on) { W->PagesDlg->SetChecked(name, on); }

    CadWindow* W = nullptr;
    FakeWindows* Desktop = nullptr;
    fs::path Programs;
    int64_t Now = 0;
};

TEST_F(CadCommandsTest, InsertSendsTheBlockMacroOrLoadsAnAutoLispFile) {
    MakeWindow({"Bolt.dwg", "Bo\"l\\t.dwg", "tools.LSP"});
    qeltest::CadLinkPeer peer("AutoCAD.r16.DDE");
    ASSERT_TRUE(peer.Listening());
    Desktop->Windows = {{5, "AutoCAD 2004 - [x.dwg]"}};
    struct Case {
        const char* Name;
        // The file written for a case stays for the later ones, so the cases without it have to
        // come first.
        bool WithLisp;
        std::vector<std::string> Sent;
    } cases[] = {
        {"Bolt.dwg", false, {Esc2 + "-INSERT\r", "\"Bolt=" + Folder() + "Bolt.dwg\"\r"}},
        // A quote or backslash of a name arrives escaped inside the string.
        {"Bo\"l\\t.dwg",
         false,
         {Esc2 + "-INSERT\r", "\"Bo\\\"l\\\\t=" + Folder() + "Bo\\\"l\\\\t.dwg\"\r"}},
        {"Bolt.dwg",
         true,
         {Esc2 + "(if(not qel:ins) (load \"" + Programs.native() + "/qelins.lsp\"))" +
          "(qel:ins \"Bolt\" \"" + Folder() + "\")\r"}},
        {"tools.LSP", true, {"(load \"" + Folder() + "tools.LSP\")\r"}},
    };
    // The peer's list grows over the cases, so each case compares just its own tail. The first two
    // send two commands each, and the third therefore waits for 4 + 1 = 5.
    size_t sent = 0;
    for (const Case& c : cases) {
        if (c.WithLisp) qeltest::WriteFile(Programs / "qelins.lsp", "(defun qel:ins (n f))");
        Select(c.Name);
        Frv->Action(MainAction::btnInsert)->trigger();
        auto got = Commands(peer, sent + c.Sent.size());
        // Must stop the test on a mismatch: with fewer commands than sent, the range built below
        // would be invalid.
        ASSERT_EQ(got.size(), sent + c.Sent.size()) << c.Name;
        EXPECT_EQ(std::vector<std::string>(got.begin() + long(sent), got.end()), c.Sent) << c.Name;
        sent = got.size();
    }
    // Parentheses make this three copies of id 5, not the ids 3 and 5: four clicks bring the
    // window forward three times in all.
    EXPECT_EQ(Desktop->Activated, std::vector<platform::TWindowId>(3, 5));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(CadCommandsTest, XRefWithAndWithoutItsAutoLispFile) {
    MakeWindow({"Frame.dwg"});
    qeltest::CadLinkPeer peer("AutoCAD.r17.DDE");
    Select("Frame.dwg");
    Cad().btnXrefClick();
    // Without the AutoLISP file two commands go out, first the definition of lxrf and then the
    // call that uses it.
    EXPECT_EQ(Commands(peer, 2),
              (std::vector<std::string>{"(defun lxrf ( s)    (command \"-XREF\" \"A\" s ))\r",
                                        "(lxrf \"" + Folder() + "Frame.dwg\")\r"}));
    // Written between two clicks on the same window, so the file has to be looked for at the click
    // and not once at the start.
    qeltest::WriteFile(Programs / "qelxref.lsp", "(defun qel:xref (n f))");
    Cad().btnXrefClick();
    auto got = Commands(peer, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], Esc2 + "(if(not qel:xref) (load \"" + Programs.native() +
                          "/qelxref.lsp\"))(qel:xref \"Frame\" \"" + Folder() + "\")\r");
}

TEST_F(CadCommandsTest, ReadOnlyOpensDrawingsOnlyAndNotesThemInTheHistory) {
    MakeWindow({"a.dwg", "b.DXF", "c.txt"});
    qeltest::CadLinkPeer peer("AutoCAD LT.DDE");
    SelectAll({"a.dwg", "b.DXF", "c.txt"});
    std::vector<std::string> sent = {Esc2 + "(vl-load-COM)\r"}, history;
    // The expected texts follow the order the list itself reports, which need not be the order of
    // selecting.
    for (const std::string& name : Frv->SelectedNames()) {
        if (name == "c.txt") continue;
        history.push_back(Folder() + name);
        sent.push_back("(vla-activate (vla-open (vla-get-documents (vlax-get-acad-object)) \"" +
                       Folder() + name + "\" :VLAX-TRUE))\r");
    }
    // Guards against a selection that failed, which would leave little to compare below.
    ASSERT_EQ(history.size(), 2u);
    Frv->Action(MainAction::tbVolo)->trigger();
    // One command loads the COM support, then one follows for each of the two drawings.
    EXPECT_EQ(Commands(peer, 3), sent);
    EXPECT_EQ(W->History, history);
}

TEST_F(CadCommandsTest, OpenDrawingMacroDependsOnTheServiceThatAnswers) {
    MakeWindow({});
    // No such file is needed, as just the macro text is checked. The quotes show the escaping.
    const std::string path = "/p/a \"b\".dwg";
    {
        // This peer ends with the block, which frees its service name for the second r15 peer
        // below.
        qeltest::CadLinkPeer peer("AutoCAD.r15.DDE");
        EXPECT_TRUE(Cad().DDE().OpenDrawing(path));
        EXPECT_EQ(Commands(peer, 1), std::vector<std::string>{"[OPEN \"/p/a \\\"b\\\".dwg\" ]"});
    }
    qeltest::CadLinkPeer r15("AutoCAD.r15.DDE");
    qeltest::CadLinkPeer r20("AutoCAD.r20.DDE");
    EXPECT_TRUE(Cad().DDE().OpenDrawing(path));
    EXPECT_EQ(Commands(r20, 1), std::vector<std::string>{"[_FILEOPEN \"/p/a \\\"b\\\".dwg\" ]"});
    EXPECT_TRUE(r15.Commands().empty()) << "r20 is tried before r15";
    // Both peers still answer, and the code is that of r20, in line with the order of trying.
    EXPECT_EQ(Cad().DDE().AcadReleaseCode(), 24);
}

TEST_F(CadCommandsTest, OpenGoesByLinkOrThroughTheDesktopByReleaseCode) {
    MakeWindow({"1.dwg", "2.dwg", "3.dwg"});
    const std::vector<std::string> all = {"1.dwg", "2.dwg", "3.dwg"};
    Desktop->Windows = {{7, "AutoCAD 2004 - [1.dwg]"}};
    {
        // Release code 15: every file goes to the desktop's program.
        qeltest::CadLinkPeer r16("AutoCAD.r16.DDE");
        SelectAll(all);
        Frv->Action(MainAction::btnOpen)->trigger();
        ASSERT_EQ(W->Opened.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(W->Opened[i], std::make_pair(Folder() + all[i], std::string()));
        EXPECT_TRUE(r16.Commands().empty());
        EXPECT_EQ(W->History.size(), 3u);
        EXPECT_EQ(Desktop->Activated, std::vector<platform::TWindowId>{7});
        EXPECT_EQ(Frv->SelectedNames().size(), 1u) << "only the focused file stays selected";
    }
    // Release code 24 with the CAD window there: each file by the link.
    W->Opened.clear();
    qeltest::CadLinkPeer r19("AutoCAD.r19.DDE");
    // The open before left one file selected, so the three are selected afresh.
    SelectAll(all);
    Cad().btnOpenClick();
    EXPECT_TRUE(W->Opened.empty());
    EXPECT_EQ(Commands(r19, 3).size(), 3u);
    // Without the CAD window the desktop's program opens them, and the wait gives up.
    Desktop->Windows.clear();
    Now = 0;
    SelectAll(all);
    Cad().btnOpenClick();
    EXPECT_EQ(W->Opened.size(), 3u);
    // Now was set back to 0 and moves in steps of 100, so passing 10000 takes at least 101 pauses
    // of the fake clock.
    EXPECT_GT(Now, 10000);
}

TEST_F(CadCommandsTest, PlotByTheCadProgramOrInTheBatchPlot) {
    MakeWindow({"p.dwg", "q.dwg", "n.txt"});
    qeltest::CadLinkPeer r18("AutoCAD.r18.DDE");
    std::vector<std::string> batch;
    // The function keeps a reference to the local batch, so it must not be called once this test
    // has ended.
    SetBatchPlotCommand(
        [&](QWidget&, const std::vector<std::string>& drawings) { batch = drawings; });
    // Item 1, the default: the selected drawings go to the batch plot.
    SelectAll({"p.dwg", "q.dwg", "n.txt"});
    Frv->Action(MainAction::btnPrint)->trigger();
    EXPECT_EQ(batch, (std::vector<std::string>{Folder() + "p.dwg", Folder() + "q.dwg"}));
    EXPECT_EQ(Frv->SelectedNames().size(), 1u);

    // Item 0: the CAD program prints the file itself while its window is there ...
    W->PagesDlg->findChild<QGroupBox*>("RadioGroup1")
        ->findChildren<QRadioButton*>()[0]
        ->setChecked(true);
    Desktop->Windows = {{2, "AutoCAD 2010 - [p.dwg]"}};
    Select("p.dwg");
    Cad().btnPrintClick();
    EXPECT_EQ(W->Opened,
              (std::vector<std::pair<std::string, std::string>>{{Folder() + "p.dwg", "print"}}));
    // ... else the file is opened and the plot command follows.
    Desktop->Windows.clear();
    Cad().btnPrintClick();
    // The print entry from the click before is still in the list, so the new one is at index 1.
    ASSERT_EQ(W->Opened.size(), 2u);
    EXPECT_EQ(W->Opened[1].second, "");
    // Exactly one command in all also shows that the batch plot and the "print" click sent nothing
    // over the link.
    EXPECT_EQ(Commands(r18, 1), std::vector<std::string>{"_PLOT\r"});
    SetBatchPlotCommand(nullptr);
}

TEST_F(CadCommandsTest, WithoutAnyServiceTheUserIsToldAndNothingIsSent) {
    MakeWindow({"Bolt.dwg"});
    Select("Bolt.dwg");
    Cad().btnInsertClick();
    EXPECT_EQ(Shown, std::vector<std::string>{"Problem with establish DDE Link"});
    EXPECT_FALSE(Cad().DDE().OpenDrawing("/a.dwg"));
    EXPECT_EQ(Cad().DDE().AcadReleaseCode(), 0);
    // Of the two calls just above, one adds a message and the other stays silent.
    EXPECT_EQ(Shown.size(), 2u);
}

TEST_F(CadCommandsTest, NameWithALineBreakIsRefused) {
    MakeWindow({"two\nlines.dwg"});
    // A service is there to answer, so the refusals can't come from a missing link.
    qeltest::CadLinkPeer peer("AutoCAD.r16.DDE");
    Select("two\nlines.dwg");
    Cad().btnInsertClick();
    Cad().btnXrefClick();
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_NE(Shown[0].find("line break"), std::string::npos);
    // Waits the full two seconds for a command that must not come.
    EXPECT_TRUE(Commands(peer, 1).empty());
}

TEST_F(CadCommandsTest, IntelliCadOpensByAutomationAndDataCadByItsProgram) {
    MakeWindow({"plan.dwg", "room.DC5"});
    Option("cbxIcad", true);
    Select("plan.dwg");
    Cad().btnOpenClick();
    ASSERT_EQ(Shown.size(), 1u) << "no IntelliCAD runs";
    qeltest::CadLinkPeer icad("Icad.Application.1");
    // Answers the Caption call with a window title; other calls get a default reply.
    icad.Script = [](const platform::TCadCall& call) {
        if (call.Member == "Caption")
            return platform::TCadReply::Answer(
                platform::TCadValue::Of(std::string("IntelliCAD - [plan.dwg]")));
        return platform::TCadReply{};
    };
    // The title of window 4 equals the caption answered above, and that is the window expected in
    // front, not the terminal.
    Desktop->Windows = {{3, "Terminal"}, {4, "IntelliCAD - [plan.dwg]"}};
    Cad().btnOpenClick();
    auto calls = icad.Calls();
    // The first click had no peer to reach, so these three calls belong to the second click alone.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Member, "Open");
    EXPECT_EQ(calls[0].Args,
              std::vector<platform::TCadValue>{platform::TCadValue::Of(Folder() + "plan.dwg")});
    EXPECT_EQ(calls[1].Member, "Caption");
    EXPECT_EQ(calls[2].Kind, platform::TCadCallKind::Put);
    EXPECT_EQ(calls[2].Member, "Visible");
    EXPECT_EQ(Desktop->Activated, std::vector<platform::TWindowId>{4});

    // A DataCAD drawing goes to the DataCAD program, its path one argument.
    Option("cbxDatacad", true);
    fs::path program = Root / "datacad";
    // The script writes a bar after each argument, so a path split in two would show an extra bar.
    qeltest::WriteFile(program,
                       "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (Root / "args").native() + "\"\n");
    fs::permissions(program, fs::perms::owner_all);
    W->PagesDlg->dlgDatacadexe->setText(QString::fromStdString(program.native()));
    Select("room.DC5");
    Cad().btnOpenClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(Root / "args"); }, 5000));
    // The shell creates the output file before printf fills it, so its existence alone does not
    // mean the text is there.
    QTest::qWait(100);
    EXPECT_EQ(qeltest::ReadFile(Root / "args"), Folder() + "room.DC5|");
}

}  // namespace
