// The batch plot window: definitions kept in plotcfg.ini, plot sets, the PC3 list, "Create
// Script" and "Plot &Now" against a recording stand-in for AutoCAD.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "filemanager/window/BatchPlot.h"
#include "filemanager/window/BatchProcessor.h"
#include "filemanager/window/CadCommands.h"
#include "platform/system/CadLink.h"
#include "tests/support/CadLinkPeer.h"

namespace fs = std::filesystem;
using namespace qeldesk;
using platform::TCadCall;
using platform::TCadReply;
using platform::TCadValue;

namespace qeltest {

// Fixture for the batch plot window. Dialogs never appear: each takes the next entry of Answers,
// and what it asked is kept in Shown and Requests. A test therefore queues an answer just before
// the call that opens the dialog.
class BatchPlotTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Every dialog answered by the test's queue of answers, in order.
        FPlotAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Shown.push_back(r.Text);
                Requests.push_back(r);
                // With no answer queued a dialog gets a plain OK, so messages need no entry of
                // their own. While one is queued, a message would use it up, since all dialogs
                // share the queue.
                if (Answers.empty()) return platform::TDialogAnswer{platform::IDOK, {}};
                platform::TDialogAnswer answer = Answers.front();
                Answers.erase(Answers.begin());
                return answer;
            });
        Form = MakeForm();
    }
    void TearDown() override {
        // The window goes first, while its dialogs are still answered.
        Form.reset();
        FPlotAnswerer.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<TfrmPlt2k> MakeForm() {
        auto form = std::make_unique<TfrmPlt2k>(Folder());
        form->Run().Limits = {10000, 10000, 5, 10000};
        return form;
    }
    // The 1 accepts the dialog, and the value is the text or path the user would have given.
    void Answer(std::string value) { Answers.push_back({1, std::move(value)}); }
    // A new definition with the page setup and layouts given, made current.
    void Define(const std::string& name, const std::string& page, const std::string& layouts) {
        // The name has to be queued first, because ntnNewClick asks for it.
        Answer(name);
        Form->ntnNewClick();
        Form->cbxpage->setEditText(QString::fromStdString(page));
        Form->Edit1->setText(QString::fromStdString(layouts));
        // Takes the edited fields into the definition that ntnNewClick has just made current.
        Form->Button2Click();
    }
    // Gives the item of the file the current definition.
    void Apply(const std::string& file) {
        // Only selected rows get the definition, so an earlier selection would give it to other
        // files too.
        Form->ListView1->clearSelection();
        for (int i = 0; i < Form->ListView1->topLevelItemCount(); ++i)
            if (Form->ListView1->topLevelItem(i)->text(0).toStdString() == file)
                Form->ListView1->topLevelItem(i)->setSelected(true);
        Form->btnApplayClick();
    }

    std::unique_ptr<TfrmPlt2k> Form;
    std::vector<platform::TDialogAnswer> Answers;
    std::vector<platform::TDialogRequest> Requests;

private:
    std::unique_ptr<platform::TScopedDialogAnswerer> FPlotAnswerer;
};

TEST_F(BatchPlotTest, DefinitionsLiveInPlotcfgAndPlotSetsKeepEachFilesDefinition) {
    // New definitions go to the front of the list. After these two, A1 has index 0 and is current,
    // and A3 has index 1.
    Define("A3", "A3 sheet", "1;2");
    Define("A1", "A1 sheet", "3");
    // Changes A1, the current one, to layouts chosen by name. A3 must keep its "1;2", which the
    // last check confirms.
    Form->rdi[lmLayoutNames]->click();
    Form->Edit1->setText("front");
    Form->Button2Click();
    File("a.dwg");
    File("b.dwg");
    File("c.dwg");
    Form->AddFiles({Folder() + "a.dwg", Folder() + "b.dwg", Folder() + "c.dwg"});
    Apply(Folder() + "a.dwg");
    // Index 1 is A3, the older of the two. The definition already given to a.dwg must not change
    // with it.
    Form->cbxLayout->setCurrentIndex(1);
    EXPECT_EQ(Form->CurrentDefinition().Name, "A3");
    Apply(Folder() + "b.dwg");
    // An empty name stands for a file that was never given a definition.
    const std::vector<TPlotSetItem> set = {
        {Folder() + "a.dwg", "A1"}, {Folder() + "b.dwg", "A3"}, {Folder() + "c.dwg", ""}};
    EXPECT_EQ(Form->Items(), set);

    // Given without an extension; the window adds ".PLS", as the file read below shows.
    Answer(Folder() + "week");
    Form->ntnSaveClick();
    EXPECT_EQ(Requests.back().Caption, "Svave Plot Set");
    EXPECT_EQ(ReadFile(Dir / "week.PLS"), PlotSetText(set));
    // Empties the list, so that the items found after loading can only come from the file.
    Form->btClearallClick();
    EXPECT_TRUE(Form->Items().empty());
    Answer(Folder() + "week.PLS");
    Form->btLoadSetClick();
    EXPECT_EQ(Form->Items(), set);

    // Closed and opened again: the definitions come from plotcfg.ini in the config folder.
    const std::vector<tplotlayout> definitions = Form->Definitions();
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0].LayoutMode, lmLayoutNames);
    EXPECT_EQ(definitions[0].Layouts, "front");
    Form.reset();
    // Read after the window is gone and before a new one is made, so this is what closing left on
    // disk.
    const std::string ini = ReadFile(Root / "config" / "QELdesk" / "plotcfg.ini");
    EXPECT_NE(ini.find("[lt_A1]\r\npc3=\r\npagesetup=A1 sheet\r\n"), std::string::npos) << ini;
    // The current definition is kept by its index from 0, so 1 is A3 and the new window opens with
    // it.
    EXPECT_NE(ini.find("[Current layout]\r\nindex=1\r\n"), std::string::npos) << ini;
    Form = MakeForm();
    EXPECT_EQ(Form->Definitions(), definitions);
    EXPECT_EQ(Form->CurrentDefinition().Name, "A3");
    EXPECT_EQ(Form->Edit1->text(), "1;2");
}

TEST_F(BatchPlotTest, ListsOfPc3FilesAndContainersKeepOneEntryEach) {
    // Two of the three paths share a file name, in different folders.
    for (const char* pc3 : {"/dev/Big.pc3", "/dev/Small.pc3", "/other/Small.pc3"}) {
        Answer(pc3);
        Form->btSample1Click();
    }
    // Only the name without its folder is kept, so the second Small.pc3 adds no row. New names go
    // to the top, which puts Small before Big.
    ASSERT_EQ(Form->cbxPc3->count(), 2);
    EXPECT_EQ(Form->cbxPc3->itemText(0), "Small.pc3");
    EXPECT_EQ(Form->cbxPc3->itemText(1), "Big.pc3");
    EXPECT_EQ(Form->CurrentDefinition().Pc3, "Small.pc3");
    Answer("/std/pages.dwg");
    Form->RxSpeedButton1Click();
    Answer("/std/pages.dwg");
    Form->RxSpeedButton1Click();
    EXPECT_EQ(Form->cbxcont->count(), 1);
    // Unlike a PC3 file, a container keeps its full path. Choosing it twice still leaves one
    // entry.
    EXPECT_EQ(Form->CurrentDefinition().Container, "/std/pages.dwg");
    // "&Apply" wants a named definition with a page setup.
    Form->btnApplayClick();
    // The current definition has a PC3 file and a container by now, but no name, and the name is
    // what this check wants.
    EXPECT_EQ(Shown.back(), "Plot impossible, Plot definition not defined");
    // Named, but with an empty page setup, so it passes the first check and stops at the second.
    Define("Empty", "", "1");
    Form->btnApplayClick();
    EXPECT_EQ(Shown.back(), "Plot impossible, Page setup not defined");
}

TEST_F(BatchPlotTest, CreateScriptWritesOneProgramForEachDrawing) {
    // A1 is made last and so is current for a.dwg; index 1 then gives A3 to b.dwg. Two different
    // definitions show that each program is written from its own drawing's.
    Define("A3", "A3 sheet", "1");
    Define("A1", "A1 sheet", "2");
    File("a.dwg");
    File("b.dwg");
    Form->AddFiles({Folder() + "a.dwg", Folder() + "b.dwg"});
    Apply(Folder() + "a.dwg");
    Form->cbxLayout->setCurrentIndex(1);
    Apply(Folder() + "b.dwg");
    Answer(Folder() + "plots");
    Form->Button1Click();
    const std::string folder = Form->ProgramFolder();
    ASSERT_FALSE(folder.empty());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask keeps the permission bits and drops those for the file type. 0700 lets only the
    // owner in.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "a folder of the user's own";
    // Each drawing is opened, has its own program loaded, and is closed again. The programs are
    // numbered from 1 in the order of the list.
    EXPECT_EQ(ReadFile(Dir / "plots.scr"), "_Open \"" + Folder() + "a.dwg\"\r\n(load \"" + folder +
                                               "/$b1.lsp\")\r\n_Close\r\n" + "_Open \"" + Folder() +
                                               "b.dwg\"\r\n(load \"" + folder +
                                               "/$b2.lsp\")\r\n_Close\r\n");
    EXPECT_NE(ReadFile(folder + "/$b1.lsp").find("\"A1 sheet\""), std::string::npos);
    EXPECT_NE(ReadFile(folder + "/$b2.lsp").find("\"A3 sheet\""), std::string::npos);
    // The script refers to the programs by path and is run later, so closing the window must leave
    // them. The test then has to remove the folder itself.
    Form.reset();
    EXPECT_TRUE(fs::exists(folder + "/$b2.lsp")) << "the script still needs its programs";
    fs::remove_all(folder);

    // A drawing without a definition saves nothing.
    Form = MakeForm();
    // The definitions are read again from plotcfg.ini, but a file just added has none until one is
    // applied.
    Form->AddFiles({Folder() + "a.dwg"});
    Answer(Folder() + "none.scr");
    Form->Button1Click();
    EXPECT_EQ(Shown.back(), "Plot impossible, Plot definition not defined");
    EXPECT_FALSE(fs::exists(Dir / "none.scr"));
}

TEST_F(BatchPlotTest, PlotNowLoadsEachDrawingsProgramAndQuits) {
    File("a.dwg");
    Define("A3", "A3 sheet", "1;3");
    Form->AddFiles({Folder() + "a.dwg"});
    Apply(Folder() + "a.dwg");
    Form->edafter->setText("/lisp/after.lsp");
    // Turning this on fills in the folder of the drawing.
    Form->chkPFile->click();
    EXPECT_EQ(Form->DirectoryEdit1->text().toStdString(), Folder());
    // How many more polls answer that a command is active. Open sets it to 2, so the polls after
    // it answer 1, 1 and then 0.
    int busy = 0;
    CadLinkPeer app("AutoCAD.Application.17");
    app.Script = [&](const TCadCall& c) {
        if (c.Member == "ActiveDocument")
            return TCadReply::Answer({platform::TCadValueKind::Object, "ActiveDocument"});
        if (c.Member == "version") return TCadReply::Answer(TCadValue::Of(std::string("17.0")));
        if (c.Member == "Open") busy = 2;
        if (c.Member == "GetVariable")
            return TCadReply::Answer({platform::TCadValueKind::Integer, busy-- > 0 ? "1" : "0"});
        return TCadReply{};
    };
    CadLinkPeer link("AutoCAD.r17.DDE");
    // Drops the prompts that Define left, so that only messages of the run are counted.
    Shown.clear();
    Form->btnPlotNowClick();
    // The click only starts the run. It goes on while events are processed, so the test has to
    // wait here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Run().Running(); }, 10000));
    EXPECT_TRUE(Shown.empty()) << Shown.front();
    const std::string program = Form->ProgramFolder() + "/$b.lsp";
    // One command carries both loads, first the plot program and then the user's file, each ended
    // by its own return.
    EXPECT_EQ(link.Commands(),
              std::vector<std::string>{"(load \"" + program + "\")\r(load \"/lisp/after.lsp\")\r"});
    // The line for layout 3 of "1;3". The plot file's name is built from the folder chosen above
    // and the drawing's name, "a_".
    EXPECT_NE(ReadFile(program).find("(plt (gl 3) \"\" \"" + Folder() + "a_\")"),
              std::string::npos);
    const std::vector<TCadCall> calls = app.Calls();
    ASSERT_FALSE(calls.empty());
    // Quit has to be the last call, after the one drawing was closed.
    EXPECT_EQ(calls.back().Member, "Quit");
    int closes = 0;
    for (const TCadCall& c : calls) closes += c.Member == "Close";
    EXPECT_EQ(closes, 1);
    // The path is taken now, because the window that knows it is about to go.
    const std::string folder = Form->ProgramFolder();
    Form.reset();
    EXPECT_FALSE(fs::exists(folder)) << "a plot's program goes with the window";
}

TEST_F(BatchPlotTest, StopsWithAMessage) {
    File("a.dwg");
    CadLinkPeer link("AutoCAD.r15.DDE");
    // Each case stops the run for one reason. The layout numbers end up as Lisp in the plot
    // program, so text with a parenthesis has to be refused before it could be run as a command.
    struct Case {
        const char* Name;
        std::string Version;
        std::string Layouts;
        std::string File;
        std::string Message;
    } cases[] = {
        {"R14", "14.0", "1", Folder() + "a.dwg",
         "The Batch plot applaed to AutoCAD 2000 and later only."},
        {"missing file", "16.2", "1", Folder() + "gone.dwg", "Plot impossible, file does't exists"},
        {"layout number with a parenthesis", "16.2", "1;(command \"erase\")", Folder() + "a.dwg",
         "Layout number(s) must be whole numbers divided by \";\" or \",\": 1;(command "
         "\"erase\")"},
    };
    for (const Case& c : cases) {
        Form = MakeForm();
        Define("D", "A4", c.Layouts);
        Form->AddFiles({c.File});
        Apply(c.File);
        CadLinkPeer app("AutoCAD.Application.16");
        app.Script = [&](const TCadCall& call) {
            if (call.Member == "version") return TCadReply::Answer(TCadValue::Of(c.Version));
            return TCadReply{};
        };
        // The name asked for by Define is in Shown too and must not count as a message.
        Shown.clear();
        Form->btnPlotNowClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Run().Running(); }, 10000)) << c.Name;
        EXPECT_EQ(Shown, std::vector<std::string>{c.Message}) << c.Name;
        // A run that was refused leaves AutoCAD open.
        for (const TCadCall& call : app.Calls()) EXPECT_NE(call.Member, "Quit") << c.Name;
    }
    // The link serves all the cases, so this one check shows that none of them sent a command.
    EXPECT_TRUE(link.Commands().empty());
}

TEST_F(BatchPlotTest, PlotButtonOpensTheWindowWithTheSelectedDrawingsAndItIsGrabbed) {
    // Sets the command behind the print button. It is shared state, so it is taken out again at
    // the end for the tests that follow.
    RegisterBatchPlot();
    File("plan.dwg");
    // The extension counts in either case, so site.DWG is taken over, while notes.txt is left out
    // although it is selected.
    File("site.DWG");
    File("notes.txt");
    Define("A3", "A3 sheet", "1;3");
    // Closing saves A3, so the window opened by the button has a definition to show in the
    // picture.
    Form.reset();
    Make();
    List();
    Select("plan.dwg");
    Row("site.DWG")->setSelected(true);
    Row("notes.txt")->setSelected(true);
    std::vector<TPlotSetItem> items;
    auto runner = platform::SetDialogRunner([&](QDialog& dialog) {
        // A cast to a reference throws if another kind of dialog opens, so the test cannot pass on
        // the wrong one.
        auto& form = dynamic_cast<TfrmPlt2k&>(dialog);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Copied out here, since the window belongs to the command and may be gone when trigger
        // returns.
        items = form.Items();
        EXPECT_EQ(form.windowTitle(), "AutoCAD 2000..2007 Batch Plot");
        EXPECT_TRUE(form.grab().save(
            QString::fromStdString((PictureFolder() / "qeldesk-batch-plot.png").native())));
        return int32_t(QDialog::Rejected);
    });
    Frv->Action(MainAction::btnPrint)->trigger();
    // The runner refers to locals of this test and must not stay installed after it.
    platform::SetDialogRunner(runner);
    SetBatchPlotCommand(nullptr);
    EXPECT_EQ(items, (std::vector<TPlotSetItem>{{Folder() + "plan.dwg", ""},
                                                {Folder() + "site.DWG", ""}}));
}

}  // namespace qeltest
