/*
 * Tests the parts around the editor window: which main window a command line leads to, which
 * highlighter a file extension gets, and how the general highlighter, the AutoLISP load command,
 * the history lists and saving behave. Most tests run a table of inputs with their expected
 * results. Those that need a form use the EditorTest fixture, and the highlighter tests only start
 * the application object. The save test works on a real folder and its permission bits.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include "EditorTestSupport.h"
#include "companions/texteditor/EditorFiles.h"
#include "companions/texteditor/EditorProgram.h"
#include "companions/texteditor/HexView.h"
#include "companions/texteditor/Highlighters.h"

namespace fs = std::filesystem;
using namespace qeltedit;
using qeltest::EditorTest;

namespace {

TEST(EditorStart, CommandLineChoosesTheMode) {
    struct Case {
        std::vector<std::string> Args;
        bool Hex;
        size_t Files;
    };
    // Hex mode takes a lower-case switch in first place with a file after it. Otherwise each
    // argument counts as a file, the switch included, so a.txt followed by /h gives two files.
    const Case cases[] = {
        {{"/h", "file.bin"}, true, 0},  {{"-h", "file.bin"}, true, 0},
        {{"/H", "file.bin"}, false, 2},                      // only the lower-case switch
        {{"-H", "file.bin"}, false, 2}, {{"/h"}, false, 1},  // a switch alone is a file name
        {{"a.txt", "/h"}, false, 2},    {{}, false, 0},
    };
    for (const Case& c : cases) {
        TEditorStart start = ParseCommandLine(c.Args);
        EXPECT_EQ(start.HexMode, c.Hex) << c.Args.size();
        EXPECT_EQ(start.Files.size(), c.Files);
        // Args[1] may be read here because the hex cases have two arguments; others have fewer.
        if (c.Hex) {
            EXPECT_EQ(start.HexFile, c.Args[1]);
        }
    }
}

TEST_F(EditorTest, CommandLineOpensTabsOrTheHexViewer) {
    std::string a = File("a.txt", "alpha\n");
    std::string b = File("b.lsp", "(princ)\n");
    std::string bin = File("file.bin", std::string("\x01\x02", 2));
    {
        auto window = CreateMainWindow({a, b}, Settings, "");
        // CreateMainWindow hands back a common base, and the cast tells which kind of window was
        // made. The block destroys it before the next one is created with the same settings file.
        auto* form = qobject_cast<TMainForm*>(window.get());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "QEL Text Editor");
        ASSERT_EQ(form->Pages()->count(), 2);
        EXPECT_EQ(form->Pages()->tabText(0), "a.txt");
        EXPECT_EQ(form->Pages()->tabText(1), "b.lsp");
        EXPECT_EQ(form->Factory().DocumentAt(0)->Highlighter(), nullptr);
        // Looking up .lsp by extension finds nothing, as the table in PickedByExtension shows, so
        // this highlighter has to be the form's own.
        EXPECT_EQ(form->Factory().DocumentAt(1)->Highlighter(),
                  form->Commands().AutoLispHighlighter());
    }
    {
        auto window = CreateMainWindow({"/h", bin}, Settings, "");
        EXPECT_NE(qobject_cast<Tfhex*>(window.get()), nullptr);
        EXPECT_EQ(QApplication::applicationDisplayName(), "QEL Hexer");
    }
    {
        auto window = CreateMainWindow({"/H", bin}, Settings, "");
        auto* form = qobject_cast<TMainForm*>(window.get());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Pages()->count(), 2);
        // Taken as a path, /H has the file name H, which becomes the tab title.
        EXPECT_EQ(form->Pages()->tabText(0), "H");
        EXPECT_EQ(form->Pages()->tabText(1), "file.bin");
    }
    // The hex viewer changed the display name for the whole process, and tests without the
    // fixture's SetUp would inherit that.
    QApplication::setApplicationDisplayName(EditorTitle);
}

TEST(Highlighters, PickedByExtension) {
    qeltest::EditorApp();
    QObject owner;
    QsciLexer* general = nullptr;
    std::vector<THighlighter> list = ListHighlighters(&owner, &general);
    struct Case {
        const char* Ext;
        const char* Language;  // nullptr: none
    };
    // An extension has to match a whole item of a filter, not just its beginning: .htm is found
    // although .html also starts with it, while .xs is not. The case .HPP shows that capitals
    // match too, and an empty extension finds nothing.
    const Case cases[] = {
        {".h", "C++"},
        {".HPP", "C++"},
        {".c", nullptr},  // inside *.cpp, then a letter
        {".htm", "HTML"},
        {".html", "HTML"},
        {".txt", nullptr},
        {".lsp", nullptr},
        {".xslt", "XML"},
        {".xs", nullptr},  // inside *.xsd
        {".cs", "C#"},
        {".bat", "MS-DOS Batch"},
        {".cmd", "MS-DOS Batch"},
        {".iss", "Inno Setup Script"},
        {".vbs", "VBScript"},
        {".bas", "Visual Basic"},
        {".inc", "Pascal"},
        {".js", "JavaScript"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const THighlighter* h = FindHighlighterByExtension(list, c.Ext);
        if (c.Language) {
            ASSERT_NE(h, nullptr) << c.Ext;
            EXPECT_EQ(h->Language, c.Language) << c.Ext;
        } else {
            EXPECT_EQ(h, nullptr) << c.Ext;
        }
    }
    ASSERT_NE(general, nullptr);
    // Every filter once, each closed by "|"; the general highlighter offers none.
    std::string joined = JoinHighlighterFilters(list);
    EXPECT_NE(joined.find("C++ files (*.cpp,*.h,*.hpp)|*.cpp;*.h;*.hpp|"), std::string::npos);
    EXPECT_EQ(joined.back(), '|');
    size_t bars = static_cast<size_t>(std::count(joined.begin(), joined.end(), '|'));
    // Each filter is a description and a pattern list, both closed by a bar. The list also counts
    // the general highlighter, which adds no bars, so four entries would give six.
    EXPECT_EQ(bars, 2 * (list.size() - 1));
}

TEST(Highlighters, GeneralOneReadsItsSettingsFile) {
    qeltest::EditorApp();
    qeltest::TempFolder temp;
    std::string ini = (temp.Path() / "autolisp.ini").string();
    // A word may stand alone or carry a value, as defun and setq=1 do; both are read, and the
    // words come back in capitals.
    qeltest::WriteAll(
        ini,
        "[CommentStyle]\r\nasm=1\r\n[Keywords]\r\ndefun\r\nsetq=1\r\n"
        "[Constants]\r\nnil\r\n[Settings]\r\nIdentifierChars=abcdefghijklmnopqrstuvwxyz\r\n");
    QObject owner;
    QsciLexer* general = nullptr;
    ListHighlighters(&owner, &general);
    ASSERT_TRUE(LoadGeneralHighlighter(general, ini));
    EXPECT_EQ(HighlighterWords(general, "Keywords"), (std::vector<std::string>{"DEFUN", "SETQ"}));
    EXPECT_EQ(HighlighterWords(general, "Constants"), (std::vector<std::string>{"NIL"}));
    // A failed load must keep the words read before, since the styling checks below still expect
    // defun to be a keyword.
    EXPECT_FALSE(LoadGeneralHighlighter(general, (temp.Path() / "none.ini").string()));
    // Styled in a text control: keyword, comment and string each get their own style.
    QsciScintilla text;
    text.setLexer(general);
    text.setText("(defun x) ; note \"s\"\n\"str\"\n");
    // Scintilla styles text when it is displayed, and this control is not shown, so the whole
    // text, 0 to -1, is styled on request.
    text.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
    // Positions count from 0 through the whole text. The first line with its line end takes 0 to
    // 20, so 21 is the opening quote of the second line and 22 its letter s.
    auto styleAt = [&](long pos) { return text.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, pos); };
    EXPECT_EQ(styleAt(1), 3);   // defun: key
    EXPECT_EQ(styleAt(12), 1);  // after ';': comment
    EXPECT_EQ(styleAt(22), 7);  // the string on the next line
    EXPECT_NE(styleAt(7), 3);   // x: a plain identifier
}

// Quotes and backslashes in the path get a backslash before them. A bare quote would close the
// string early, and the rest of the file name would be read as code. The command ends with a
// carriage return.
TEST(EditorFiles, AutoLispLoadCommandKeepsTheNameInsideTheString) {
    struct Case {
        const char* Path;
        const char* Command;
    };
    const Case cases[] = {
        {"/home/u/a b/X.LSP", "(load \"/home/u/a b/X.LSP\")\r"},
        // A backslash is part of the name: loaded from elsewhere were it turned into a slash.
        {"/home/u/a\\b.lsp", "(load \"/home/u/a\\\\b.lsp\")\r"},
        {"/tmp/a\"(command \"erase\")\".lsp",
         "(load \"/tmp/a\\\"(command \\\"erase\\\")\\\".lsp\")\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoLispLoadCommand(c.Path), c.Command) << c.Path;
}

TEST(EditorFiles, HistoryTexts) {
    EXPECT_EQ(JoinHistory({"a", "b"}), "a~!b");
    EXPECT_EQ(SplitHistory("a~!b"), (std::vector<std::string>{"a", "b"}));
    // An empty text is an empty list, not a list with one empty entry.
    EXPECT_TRUE(SplitHistory("").empty());
    std::vector<std::string> history;
    // New entries go to the front, so after eleven the list runs from t11 down to t2 and t1 has
    // dropped out.
    for (int i = 1; i <= 11; ++i) AddToHistory(history, "t" + std::to_string(i));
    ASSERT_EQ(history.size(), MaxHistory);
    EXPECT_EQ(history.front(), "t11");
    EXPECT_EQ(history.back(), "t2");  // the oldest went
    // Adding a text that is already listed moves it to the front instead of repeating it.
    AddToHistory(history, "t5");
    EXPECT_EQ(history.front(), "t5");
    EXPECT_EQ(std::count(history.begin(), history.end(), "t5"), 1);
    // An empty text is not recorded, so t5 stays in front.
    AddToHistory(history, "");
    EXPECT_EQ(history.front(), "t5");
}

// Saving needs to create a file in the folder, as the last part shows, yet the result must carry
// the old file's mode and leave nothing else behind.
TEST(EditorFiles, SaveReplacesTheFileWholeAndKeepsItsMode) {
    qeltest::TempFolder temp;
    fs::path path = temp.Path() / "a.txt";
    qeltest::WriteAll(path, "old text");
    ::chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(SaveTextFile(path.string(), "new", error)) << error;
    EXPECT_EQ(qeltest::ReadAll(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
    // A folder that takes no new file: the old file stays as it was, the failure is told.
    if (::geteuid() == 0) return;  // root writes into any folder
    ::chmod(temp.Path().c_str(), 0500);
    // The result is kept and checked later, so the folder is writable again whatever the
    // expectations say; a folder with mode 0500 cannot be emptied.
    bool saved = SaveTextFile(path.string(), "newer", error);
    ::chmod(temp.Path().c_str(), 0700);
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("a.txt"), std::string::npos);
    EXPECT_EQ(qeltest::ReadAll(path), "new");
}

}  // namespace
