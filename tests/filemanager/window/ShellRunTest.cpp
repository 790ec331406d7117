// Starting programs without a shell, and reading the shortcuts a user drops: symbolic links and
// .desktop files.
#include <QCoreApplication>

#include "FakePrograms.h"
#include "TestSupport.h"
#include "filemanager/window/ShellRun.h"

namespace fs = std::filesystem;
using namespace qeldesk;
using qeltest::WriteFile;

namespace {

class ShellRunTest : public qeltest::PrivateHome {};

TEST_F(ShellRunTest, SymbolicLinksAndDesktopFilesLeadToTheirTargets) {
    WriteFile(Root / "tools" / "viewer", "x");
    // The link holds a relative path, which must be followed from the folder of the link and not
    // from the current folder of the test.
    fs::create_symlink("tools/viewer", Root / "relative");
    // The quotes keep the blank inside the program's path. "%F" stands for a list of files in a
    // desktop entry, so it is dropped and only "--full" is left. Comment is preferred to Name as
    // the description.
    WriteFile(Root / "app.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nComment=Shows drawings\n"
              "Exec=\"/opt/my tools/view\" --full %F\nPath=/srv/work\nIcon=view\n");
    // Without a Comment the Name is the description, and "%%" stands for one percent sign.
    WriteFile(Root / "named.desktop",
              "[Desktop Entry]\nType=Application\nName=Named only\nExec=view 100%%\n");
    // A link entry leads to its URL, turned into a local path: "%20" becomes a blank.
    WriteFile(Root / "link.desktop",
              "[Desktop Entry]\nType=Link\nName=Plans\nURL=file:///srv/plans/a%20b.dwg\n");
    // With neither Exec nor URL there is no target, so resolving fails.
    WriteFile(Root / "empty.desktop", "[Desktop Entry]\nType=Application\nName=Nothing\n");
    // The same kind of text under another ending is not read as a desktop entry.
    WriteFile(Root / "plain.txt", "[Desktop Entry]\nExec=view\n");

    const struct {
        const char* Name;
        bool Resolved;
        std::string Target, Arguments, Description, Folder;
    } cases[] = {
        {"relative", true, (Root / "tools" / "viewer").native(), "", "", ""},
        {"app.desktop", true, "/opt/my tools/view", "--full", "Shows drawings", "/srv/work"},
        {"named.desktop", true, "view", "100%", "Named only", ""},
        {"link.desktop", true, "/srv/plans/a b.dwg", "", "Plans", ""},
        {"empty.desktop", false, "", "", "Nothing", ""},
        {"plain.txt", false, "", "", "", ""},
        {"missing.desktop", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShortcutInfo info;
        EXPECT_EQ(ResolveShortcut((Root / c.Name).native(), info), c.Resolved);
        if (!c.Resolved) continue;
        EXPECT_EQ(info.Target, c.Target);
        EXPECT_EQ(info.Arguments, c.Arguments);
        EXPECT_EQ(info.Description, c.Description);
        EXPECT_EQ(info.WorkingFolder, c.Folder);
    }
    // The length of 10 keeps the NUL and "rest" in the string; without it the constructor would
    // stop at the NUL by itself.
    EXPECT_EQ(TextBeforeNul(std::string("Plans\0rest", 10)), "Plans");
}

TEST_F(ShellRunTest, ParameterTextsSplitAtBlanksOutsideQuotes) {
    using Args = std::vector<std::string>;
    // Quotes may open in the middle of a word, so d"e f"g is the one argument "de fg". An empty
    // pair gives an empty argument, while blanks at the ends give none.
    EXPECT_EQ(SplitArguments("  -a  \"b c\" d\"e f\"g \"\" "), (Args{"-a", "b c", "de fg", ""}));
    EXPECT_EQ(SplitArguments(""), Args{});
    // An unclosed quote runs to the end of the text.
    EXPECT_EQ(SplitArguments("\"unclosed text"), Args{"unclosed text"});
}

TEST_F(ShellRunTest, ProgramsGetTheirArgumentsAsTheyStand) {
    qeltest::FakePrograms programs(Root / "bin");
    const std::string program = programs.Make("tool");
    std::string reason;
    // A shell would change these: it would strip the quotes, expand $HOME, end the command at the
    // semicolon and lose an unquoted empty text.
    const std::vector<std::string> args = {"a \"quoted\" name", "$HOME", "x;y", ""};
    // The program is given in quotes, which must come off before it is started.
    ASSERT_TRUE(ExecuteFile("\"" + program + "\"", args, Root.native(), reason)) << reason;
    EXPECT_EQ(programs.Arguments("tool"), args);
    EXPECT_EQ(programs.WorkingFolder("tool"), Root.native());
    EXPECT_FALSE(ExecuteFile((Root / "nothing").native(), {}, "", reason));
    EXPECT_EQ(reason, "Program " + (Root / "nothing").native() + " not found");

    // Waited for: its exit code, or -1 when it cannot start.
    WriteFile(Root / "bin" / "fails", "#!/bin/sh\nexit 3\n");
    // The script has to be made executable, or it could not start and the result would be -1
    // instead of 3.
    fs::permissions(Root / "bin" / "fails", fs::perms::owner_all);
    EXPECT_EQ(ExecuteAndWait((Root / "bin" / "fails").native(), {}, ""), 3);
    EXPECT_EQ(ExecuteAndWait((Root / "nothing").native(), {}, ""), -1);
}

}  // namespace
