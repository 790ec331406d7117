// The user's tool buttons (dropped programs and shortcuts, their settings form, the parameter
// modes and list files, definitions whose target is gone) and the command box, with stand-in
// programs that record their arguments.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include "FakePrograms.h"
#include "WindowFixture.h"
#include "filemanager/window/CommandBox.h"
#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/ToolButtons.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

using Args = std::vector<std::string>;

// A window whose files are described.
class DescribedFrv : public Tfrv {
public:
    // One name has a description, and it holds a CRLF, so a single description has to come out as
    // two lines of the list file. Other names give an empty one.
    std::string GetDescription(const std::string& name) override {
        return name == "plan.dwg" ? "Ground floor\r\nRevision B" : std::string();
    }
};

class ToolButtonsTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Programs = std::make_unique<qeltest::FakePrograms>(Root / "bin");
        Tool = Programs->Make("tool");
    }
    void TearDown() override {
        // The window is closed and destroyed here while the dialog runner is still installed. The
        // runner captures this fixture, so it is cleared before the fixture itself goes.
        WindowTest::TearDown();
        platform::SetDialogRunner({});
    }
    // Answers the settings form: OK with mode, all and list file, or Cancel with mode -1.
    void AnswerForm(int mode, bool all = false, const std::string& listFile = {},
                    const std::string& startPath = {}) {
        // The runner fires after AnswerForm has returned, so the answers are captured by value. It
        // stays installed until the next AnswerForm or TearDown and answers each form opened in
        // between the same way.
        platform::SetDialogRunner([=, this](QDialog& dialog) {
            auto& form = dynamic_cast<TsetButton&>(dialog);
            // Caption and start path are recorded before anything is changed, so Proposed holds
            // what the form offered and not the answer given below.
            Captions.push_back(form.windowTitle().toStdString());
            Proposed.push_back(form.edit1->text().toStdString());
            form.lfname->setText(QString::fromStdString(listFile));
            if (mode < 0) return int32_t(QDialog::Rejected);
            form.Modes->button(mode)->setChecked(true);
            form.CheckBox1->setChecked(all);
            // An empty startPath leaves the offered path standing; this helper cannot clear the
            // field.
            if (!startPath.empty()) form.edit1->setText(QString::fromStdString(startPath));
            return int32_t(QDialog::Accepted);
        });
    }
    TToolButtons& Buttons() { return Frv->ToolButtons(); }

    std::unique_ptr<qeltest::FakePrograms> Programs;
    std::string Tool;
    std::vector<std::string> Captions, Proposed;
};

TEST_F(ToolButtonsTest, EachModeGetsItsArguments) {
    // A definition joins program, start path, mode, hint, the "all" flag and an optional list file
    // with "||". The flag changes what a mode passes: in mode 2, 0 gives the focused file's full
    // path and 1 gives the bare names "a \"b\".dwg" and "c.dxf". In mode 4 without a list file
    // name, 0 refuses to start.
    TToolContext single{"/w/", "/w/", "/w/a \"b\".dwg", {"a \"b\".dwg", "c.dxf"}, true};
    TToolContext fixed = single;
    fixed.StartFolder = "/srv/tools";
    TToolContext none = single;
    none.HasFiles = false;
    none.FocusedFile.clear();
    const struct {
        const char* Definition;
        const TToolContext* Context;
        bool Start;
        Args Arguments;
        const char* Folder;
        const char* ListFile;
    } cases[] = {
        {"/t||<Current Folder>||0||hint||0", &single, true, {"/w/a \"b\".dwg"}, "/w/", ""},
        {"/t||<Current Folder>||0||hint||1",
         &single,
         true,
         {"/w/a \"b\".dwg", "/w/c.dxf"},
         "/w/",
         ""},
        {"/t||/srv/tools||1||hint||0", &fixed, true, {"/srv/tools"}, "/srv/tools", ""},
        {"/t||/srv/tools||1||hint||1", &fixed, true, {}, "/srv/tools", ""},
        {"/t||<Current Folder>||2||hint||0", &single, true, {"/w/a \"b\".dwg"}, "", ""},
        {"/t||<Current Folder>||2||hint||1", &single, true, {"a \"b\".dwg", "c.dxf"}, "", ""},
        {"/t||<Current Folder>||3||hint||0", &single, true, {}, "/w/", ""},
        {"/t||<Current Folder>||0||hint||0", &none, true, {}, "/w/", ""},
        {"/t||<Current Folder>||4||hint||0||list.txt", &single, true, {}, "/w/", "/w/list.txt"},
        {"/t||/srv/tools||4||hint||0||list.txt",
         &fixed,
         true,
         {},
         "/srv/tools",
         "/srv/tools/list.txt"},
        {"/t||<Current Folder>||4||hint||0", &single, false, {}, "/w/", ""},
        {"/t||<Current Folder>||4||hint||1||list.txt", &single, true, {}, "/w/", ""},
        {"/t||<Current Folder>||4||hint||0||list.txt", &none, true, {}, "/w/", "/w/list.txt"},
        {"/t||<Current Folder>||4||hint||0", &none, false, {}, "/w/", ""},
        {"/t||", &single, true, {}, "", ""},
    };
    for (const auto& c : cases) {
        // The same definition can appear with and without files, so the trace names the context
        // too.
        SCOPED_TRACE(c.Definition + std::string(c.Context->HasFiles ? "" : " without files"));
        const TToolStart start = PlanToolStart(c.Definition, *c.Context);
        EXPECT_EQ(start.Program, "/t");
        EXPECT_EQ(start.Start, c.Start);
        EXPECT_EQ(start.Args, c.Arguments);
        // A refused start has no folder to check; the "/w/" in those rows is not compared. The
        // list file is compared either way and must then be empty.
        if (c.Start) {
            EXPECT_EQ(start.Folder, c.Folder);
        }
        EXPECT_EQ(start.ListFile, c.ListFile);
    }
    // The list file of a described file, and of the folder alone.
    EXPECT_EQ(ToolListFileText("/w/", "plan.dwg", "Ground floor\r\nRevision B"),
              "/w/\r\nplan.dwg\r\nGround floor\r\nRevision B\r\n");
    // Without a file name the description is dropped too, leaving the folder line alone.
    EXPECT_EQ(ToolListFileText("/w/", "", "ignored"), "/w/\r\n");
}

TEST_F(ToolButtonsTest, DroppedProgramsAndShortcutsBecomeButtons) {
    // Path becomes the offered start path, while the "%f" behind the program in Exec must not
    // reach the definition.
    qeltest::WriteFile(Root / "My Tool.desktop",
                       "[Desktop Entry]\nType=Application\nExec=" + Tool + " %f\nPath=/srv\n");
    fs::create_symlink(Tool, Root / "linked.tool");
    Make();
    // Cancel keeps the proposal: no parameters, the start path offered.
    AnswerForm(-1);
    // Two paths are dropped but one form opens: "other", which does not exist, adds neither a
    // caption nor a button.
    Buttons().DropFileTarget3Drop({Tool, (Root / "other").native()});
    // A shortcut without a description is hinted by its own name.
    AnswerForm(2, true, "list.txt", "/tmp");
    Buttons().DropFileTarget3Drop({(Root / "My Tool.desktop").native()});
    AnswerForm(-1);
    Buttons().DropFileTarget3Drop({(Root / "linked.tool").native()});
    // Cancelling still adds a button, with mode 3 and "all" 0. The symbolic link is stored as its
    // target, with its own name without the extension as the hint.
    EXPECT_EQ(Buttons().Definitions(),
              (Args{Tool + "||<Current Folder>||3||" + Tool + "||0",
                    Tool + "||/tmp||2||My Tool||1||list.txt", Tool + "||||3||linked||0"}));
    EXPECT_EQ(Captions,
              (Args{"Set button for " + Tool + " " + Tool, "Set button for " + Tool + " My Tool",
                    "Set button for " + Tool + " linked"}));
    EXPECT_EQ(Proposed, (Args{"<Current Folder>", "/srv", ""}));
    ASSERT_EQ(Buttons().Buttons().size(), 3u);
    EXPECT_EQ(Buttons().Buttons()[1]->toolTip(), "My Tool");
    EXPECT_FALSE(Buttons().Buttons()[0]->icon().isNull());

    // Deleting the middle button moves the third one up, so its definition must be saved as b2 and
    // no b3 may remain.
    Buttons().Delete1Click(Buttons().Buttons()[1]);
    EXPECT_EQ(Buttons().Definitions().size(), 2u);
    Frv->close();
    Frv.reset();
    platform::TIniFile ini(IniPath().native());
    EXPECT_EQ(ini.ReadString("buttons", "b2", ""), Tool + "||||3||linked||0");
    EXPECT_FALSE(ini.ValueExists("buttons", "b3"));
}

TEST_F(ToolButtonsTest, DefinitionsWhoseTargetIsGoneAreDroppedAtStart) {
    {
        // The block ends this ini object's life before the window is made and reads the entries.
        platform::TIniFile ini(IniPath().native());
        ini.WriteString("buttons", "b1", (Root / "gone").native() + "||||3||gone||0");
        ini.WriteString("buttons", "b2", Tool + "||||3||kept||0");
    }
    Make();
    EXPECT_EQ(Buttons().Definitions(), Args{Tool + "||||3||kept||0"});
    Frv->close();
    Frv.reset();
    platform::TIniFile ini(IniPath().native());
    // The surviving definition moves from b2 to b1, and its old key must go, or the next start
    // would find the tool twice.
    EXPECT_EQ(ini.ReadString("buttons", "b1", ""), Tool + "||||3||kept||0");
    EXPECT_FALSE(ini.ValueExists("buttons", "b2"));
}

TEST_F(ToolButtonsTest, ClickStartsTheToolWithTheFocusedFileOrWritesTheListFile) {
    // Quotes, a space and "$HOME" would be altered or split by a shell; the name must arrive as
    // one unchanged argument.
    const std::string odd = "it's \"odd\" $HOME.dwg";
    File(odd);
    File("plan.dwg");
    Make<DescribedFrv>();
    List();
    ASSERT_TRUE(Buttons().AddToolButton(Tool + "||<Current Folder>||0||tool||0"));
    // The start path is Root while the listed folder is Dir. The list file is therefore written in
    // Root, yet its first line names Dir.
    ASSERT_TRUE(Buttons().AddToolButton(Tool + "||" + Root.native() + "||4||list||0||list.txt"));
    Select(odd);
    Buttons().Buttons()[0]->click();
    EXPECT_EQ(Programs->Arguments("tool"), Args{Folder() + odd});
    EXPECT_EQ(Programs->WorkingFolder("tool"), Dir.native());
    Programs->Clear();
    Select("plan.dwg");
    Buttons().Buttons()[1]->click();
    EXPECT_EQ(Programs->Arguments("tool"), Args{});
    EXPECT_EQ(qeltest::ReadFile(Root / "list.txt"),
              Folder() + "\r\nplan.dwg\r\nGround floor\r\nRevision B\r\n");
    EXPECT_TRUE(Shown.empty());
}

TEST_F(ToolButtonsTest, CommandBoxSplitsItsTextAsTheShellWouldHave) {
    using Split = std::pair<std::string, std::string>;
    // A quoted program keeps its quotes and the rest keeps its leading space; an unquoted one
    // loses the space between. An unclosed quote makes the whole text the program.
    EXPECT_EQ(SplitCommandText("\"/my tools/run\" -a \"b c\""),
              (Split{"\"/my tools/run\"", " -a \"b c\""}));
    EXPECT_EQ(SplitCommandText("run -a b"), (Split{"run", "-a b"}));
    EXPECT_EQ(SplitCommandText("\"/my tools/run -a"), (Split{"\"/my tools/run -a", ""}));
    EXPECT_EQ(SplitCommandText("run"), (Split{"run", ""}));

    fs::create_directories(Root / "my tools");
    // The move puts a space into the program's path, so it runs only if the quotes are honoured.
    // Tool no longer names an existing file after this.
    fs::rename(Tool, Root / "my tools" / "tool");
    Make();
    Frv->SecondPanel().SetFolder(Dir.native());
    THistoryComboBox* box = Frv->cbxCmnds;
    box->setEditText(
        QString::fromStdString("  \"" + (Root / "my tools" / "tool").native() + "\" -a \"b c\"  "));
    Frv->CommandBox().RunCommand();
    EXPECT_EQ(Programs->Arguments("tool"), (Args{"-a", "b c"}));
    EXPECT_EQ(Programs->WorkingFolder("tool"), Dir.native());
    EXPECT_EQ(box->currentText(), "");
    // The history entry has lost the outer spaces but keeps its quotes, so it can be run again as
    // it stands.
    EXPECT_EQ(box->itemText(0).toStdString(),
              "\"" + (Root / "my tools" / "tool").native() + "\" -a \"b c\"");
    box->setEditText("no-such-program-here x");
    Frv->CommandBox().RunCommand();
    // The message carries the whole text, arguments included. Being the sole entry, it also shows
    // that the successful run before reported nothing.
    EXPECT_EQ(Shown, Args{"Can't execute no-such-program-here x"});

    // Dropped files are appended, each quoted.
    box->setEditText("cat ");
    Frv->CommandBox().DropFileTarget1Drop({"/w/a b.dwg", "/w/c.dxf"});
    EXPECT_EQ(box->currentText(), "cat \"/w/a b.dwg\" \"/w/c.dxf\" ");
}

TEST_F(ToolButtonsTest, RegisteringControlsWaitsForItsProgramWhenThere) {
    Make();
    Frv->SetProgramDir(Programs->FolderText());
    QAction* command = Frv->Action(MainAction::RegisterQELOCXs1);
    command->trigger();
    // Without the program the command starts nothing. The same action must find it once it is
    // made, so its presence is checked at each trigger.
    EXPECT_FALSE(Programs->Ran("regqelocx"));
    Programs->Make("regqelocx");
    command->trigger();
    // Waited for: it has run when the command returns.
    EXPECT_TRUE(Programs->Ran("regqelocx"));
    EXPECT_FALSE(Frv->Action(MainAction::FormatDisk1)->isVisible());
}

TEST_F(ToolButtonsTest, SettingsFormPicture) {
    Make();
    TsetButton form(Frv.get());
    form.edit1->setText("<Current Folder>");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), " Button  settings");
    EXPECT_EQ(form.Modes->checkedId(), 0);
    // The button ids are the mode numbers 0 to 4 of the definitions, with 0 chosen in a new form.
    EXPECT_EQ(form.Modes->buttons().size(), 5);
    EXPECT_TRUE(form.grab().save(
        QString::fromStdString((PictureFolder() / "ButtonSettings.png").native())));
}

}  // namespace
