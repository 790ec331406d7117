/*
 * Drives the text editor's main form and its documents through whole user actions: opening,
 * saving, closing, running, key presses, menus and settings. Each test builds the form with
 * MakeForm, then reaches the documents by tab position through Doc. Dialogs are not shown to a
 * user: Answer and Runner supply the replies, while Requests and Dialogs record what was asked, so
 * a test sets its reply before the action and reads the record after it. Settings are checked by
 * destroying the form, which writes them, and then reading the file or building a new form.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSpinBox>
#include <QStatusBar>
#include <QUrl>
#include <csignal>

#include "EditorTestSupport.h"
#include "companions/texteditor/EditorOptions.h"
#include "platform/core/IniFile.h"
#include "tests/support/CadLinkPeer.h"

namespace fs = std::filesystem;
using namespace qeltedit;
using platform::TDialogAnswer;
using platform::TDialogKind;
using platform::TDialogRequest;
using qeltest::EditorTest;

namespace {

// A new document takes the lowest free number but its tab goes to the end. Closing Untitled1 and
// creating another therefore gives Untitled2, Untitled1 in tab order.
TEST_F(EditorTest, UntitledNumbersAreReused) {
    MakeForm();
    Form->FileNew();
    Form->FileNew();
    EXPECT_EQ(TabTitles(), (QStringList{"Untitled1", "Untitled2"}));
    Doc(0)->DoClose();
    Settle();
    Form->FileNew();
    EXPECT_EQ(TabTitles(), (QStringList{"Untitled2", "Untitled1"}));
    // Saving Untitled2 under a name gives its number back.
    std::string target = (Dir() / "a.txt").string();
    // Only the save dialog is answered with a path; any other request gets a default answer, so an
    // unexpected question cannot pass for a confirmed save.
    Answer = [&](const TDialogRequest& r) {
        return r.Kind == TDialogKind::SaveFile ? TDialogAnswer{1, target} : TDialogAnswer{};
    };
    Doc(0)->TextControl()->setText("two");
    ASSERT_TRUE(Doc(0)->DoSaveAs());
    EXPECT_EQ(TabTitles(), (QStringList{"a.txt", "Untitled1"}));
    EXPECT_EQ(qeltest::ReadAll(target), "two");
    // The standard filter for a document without a highlighter.
    ASSERT_EQ(RequestsOf(TDialogKind::SaveFile).size(), 1u);
    EXPECT_EQ(RequestsOf(TDialogKind::SaveFile)[0]->Filter, StandardFilter);
    Form->FileNew();
    EXPECT_EQ(TabTitles().back(), "Untitled2");
}

// The lookup goes by path, not by what the disk finds: A.TXT need not exist under that spelling on
// a case-sensitive file system, yet it has to select the tab of a.txt instead of adding a third
// one.
TEST_F(EditorTest, OpeningAnOpenFileSwitchesToItsTab) {
    std::string a = File("a.txt", "a\n");
    std::string b = File("b.txt", "b\n");
    MakeForm();
    Form->OpenFile(a);
    Form->OpenFile(b);
    EXPECT_EQ(Form->Pages()->currentIndex(), 1);
    Form->OpenFile((Dir() / "A.TXT").string());  // names compared without regard to case
    EXPECT_EQ(Form->Pages()->count(), 2);
    EXPECT_EQ(Form->Pages()->currentIndex(), 0);
    EXPECT_EQ(Active(), Doc(0));
    // A name that does not exist opens as an empty document under that name.
    Form->OpenFile((Dir() / "new.txt").string());
    EXPECT_EQ(Form->Pages()->count(), 3);
    EXPECT_TRUE(Doc(2)->TextControl()->text().isEmpty());
}

TEST_F(EditorTest, RecentFilesKeepTheFiveLastClosed) {
    MakeForm();
    for (int i = 1; i <= 6; ++i) Form->OpenFile(File("f" + std::to_string(i) + ".txt", "x"));
    // Settle runs only after the loop, so Doc(0) has to name the next document as soon as DoClose
    // returns. The files are closed in the order f1 to f6; the newest goes first and f1 drops off
    // the end, which leaves f6, f5, f4, f3, f2.
    for (int i = 0; i < 6; ++i) Doc(0)->DoClose();
    Settle();
    TCommandsDataModule& c = Form->Commands();
    ASSERT_EQ(c.RecentFileCount(), 5u);
    EXPECT_EQ(c.RecentFile(0), (Dir() / "f6.txt").string());
    EXPECT_EQ(c.RecentFile(4), (Dir() / "f2.txt").string());
    // An index past the end yields an empty string, so callers can ask for a fixed number of
    // entries without checking the count.
    EXPECT_EQ(c.RecentFile(5), "");
    // The same path in other letters stays once, in its new form, first.
    c.AddRecentFile((Dir() / "F3.TXT").string());
    EXPECT_EQ(c.RecentFileCount(), 5u);
    EXPECT_EQ(c.RecentFile(0), (Dir() / "F3.TXT").string());
    // Opening a file takes it out of the list.
    Form->OpenFile((Dir() / "f6.txt").string());
    for (size_t i = 0; i < c.RecentFileCount(); ++i)
        EXPECT_NE(c.RecentFile(i), (Dir() / "f6.txt").string());
}

// Without a selection, numeric-pad + copies the whole caret line with its line end and leaves the
// caret where it was. The keypad modifier is set on these events to tell them from the same
// characters on the main keys.
TEST_F(EditorTest, NumericPadKeys) {
    MakeForm();
    Form->FileNew();
    QsciScintilla* text = Doc(0)->TextControl();
    text->setText("one\ntwo\nthree\nfour\n");
    text->setCursorPosition(2, 2);
    QApplication::clipboard()->clear();
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, "+");
    QApplication::sendEvent(text, &plus);
    EXPECT_EQ(QApplication::clipboard()->text(), "three\n");
    int line = -1, index = -1;
    text->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(text->hasSelectedText());
    EXPECT_EQ(text->text(), "one\ntwo\nthree\nfour\n");  // the key typed nothing
    // With a selection: copied, then dropped with the caret at its start.
    text->setSelection(0, 1, 1, 2);
    QApplication::sendEvent(text, &plus);
    EXPECT_EQ(QApplication::clipboard()->text(), "ne\ntw");
    EXPECT_FALSE(text->hasSelectedText());
    text->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 1);
    // Numeric-pad - cuts, * undoes the cut, Insert pastes.
    text->setSelection(3, 0, 3, 4);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, "-");
    QApplication::sendEvent(text, &minus);
    EXPECT_EQ(text->text(), "one\ntwo\nthree\n\n");
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, "*");
    QApplication::sendEvent(text, &star);
    EXPECT_EQ(text->text(), "one\ntwo\nthree\nfour\n");
}

TEST_F(EditorTest, BookmarksToggleAndGo) {
    MakeForm();
    Form->FileNew();
    TEditorForm* d = Doc(0);
    d->TextControl()->setText("a\nb\nc\nd\n");
    d->TextControl()->setCursorPosition(2, 0);
    d->ToggleBookmark(3);
    EXPECT_EQ(d->BookmarkLine(3), 2);
    d->TextControl()->setCursorPosition(0, 0);
    QKeyEvent go(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, "3");
    QApplication::sendEvent(d->TextControl(), &go);
    EXPECT_EQ(d->CaretPosition(), QPoint(1, 3));
    d->ToggleBookmark(3);  // on its own line: cleared
    EXPECT_EQ(d->BookmarkLine(3), -1);
}

TEST_F(EditorTest, CloseAsksAboutUnsavedChanges) {
    std::string a = File("a.txt", "old\n");
    MakeForm();
    Form->OpenFile(a);
    TEditorForm* d = Doc(0);
    d->TextControl()->setText("changed\n");
    ASSERT_TRUE(d->IsModified());
    Form->UpdateStatus();
    EXPECT_EQ(Form->StatusText(1), "Modified");
    EXPECT_EQ(Form->StatusText(2), "Insert");
    // The first status panel shows line and column from 1, the line padded to six places and the
    // column to three.
    EXPECT_EQ(Form->StatusText(0), QString::asprintf(" %6d:%3d ", 1, 1));
    struct Case {
        int32_t Answer;
        int Tabs;
        const char* File;
    };
    // Cancel keeps the tab; Yes saves and closes.
    const Case cases[] = {{platform::IDCANCEL, 1, "old\n"}, {platform::IDYES, 0, "changed\n"}};
    for (const Case& c : cases) {
        Requests.clear();
        Answer = [&](const TDialogRequest&) { return TDialogAnswer{c.Answer, {}}; };
        d->DoClose();
        Settle();
        ASSERT_EQ(RequestsOf(TDialogKind::MessageBox).size(), 1u);
        EXPECT_EQ(RequestsOf(TDialogKind::MessageBox)[0]->Text,
                  "The text in the \"a.txt\" file has changed.\n\nDo you want to save the "
                  "modifications?");
        EXPECT_EQ(RequestsOf(TDialogKind::MessageBox)[0]->Caption, "QEL Text Editor");
        EXPECT_EQ(Form->Pages()->count(), c.Tabs);
        EXPECT_EQ(qeltest::ReadAll(a), c.File);
    }
}

// One Cancel is enough to keep the window and both tabs, even though the second document is
// unchanged. Answering No lets the window close without saving.
TEST_F(EditorTest, ClosingTheWindowAsksEveryDocument) {
    MakeForm();
    Form->FileNew();
    Form->FileNew();
    Doc(0)->TextControl()->setText("x");
    Answer = [&](const TDialogRequest&) { return TDialogAnswer{platform::IDCANCEL, {}}; };
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(Form->Pages()->count(), 2);
    Answer = [&](const TDialogRequest&) { return TDialogAnswer{platform::IDNO, {}}; };
    EXPECT_TRUE(Form->close());
}

TEST_F(EditorTest, ReloadAsksAndKeepsTheTextOfAVanishedFile) {
    std::string a = File("a.txt", "disk\n");
    MakeForm();
    Form->OpenFile(a);
    TEditorForm* d = Doc(0);
    d->TextControl()->setText("mine\n");
    // The file is changed behind the editor's back, so the text on disk differs both from what was
    // loaded and from what was typed. Each outcome of the reload can then be told apart.
    qeltest::WriteAll(a, "disk 2\n");
    // Cancel: nothing changes.
    Answer = [&](const TDialogRequest&) { return TDialogAnswer{platform::IDCANCEL, {}}; };
    d->DoReload();
    EXPECT_EQ(RequestsOf(TDialogKind::MessageBox).size(), 1u);
    EXPECT_EQ(d->TextControl()->text(), "mine\n");
    // No: the file's text replaces the changes.
    Answer = [&](const TDialogRequest&) { return TDialogAnswer{platform::IDNO, {}}; };
    d->DoReload();
    EXPECT_EQ(d->TextControl()->text(), "disk 2\n");
    EXPECT_FALSE(d->IsModified());
    // The file is gone: the text stays, and the user is told.
    d->TextControl()->setText("only copy\n");
    fs::remove(a);
    Requests.clear();
    d->DoReload();
    EXPECT_EQ(d->TextControl()->text(), "only copy\n");
    // Exactly one box: the user gets the notice alone, with no question about losing changes
    // before it.
    ASSERT_EQ(RequestsOf(TDialogKind::MessageBox).size(), 1u);
    EXPECT_NE(RequestsOf(TDialogKind::MessageBox)[0]->Text.find("no longer exists"),
              std::string::npos);
}

// The old file must survive because saving may not write over it in place. In the read-only folder
// a.txt itself stays writable, so an overwrite would succeed there; the expected failure holds
// only if the save first has to create a new file beside it. On the full disk an overwrite would
// already have destroyed the old text.
TEST_F(EditorTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
    // A folder that takes no new file, and a disk that fills up part way (a file size limit
    // stands in for it).
    enum TWay { ReadOnlyFolder, DiskFull };
    for (TWay way : {ReadOnlyFolder, DiskFull}) {
        if (way == ReadOnlyFolder && ::geteuid() == 0) continue;  // root writes into any folder
        fs::path folder = Dir() / (way == ReadOnlyFolder ? "ro" : "full");
        fs::create_directory(folder);
        std::string a = (folder / "a.txt").string();
        qeltest::WriteAll(a, "old\n");
        MakeForm();
        Form->OpenFile(a);
        TEditorForm* d = Doc(0);
        // 100000 bytes are far above the 4096-byte limit set below, so the write is sure to break
        // off part way.
        d->TextControl()->setText(QString(100000, 'n'));
        Requests.clear();
        Answer = [&](const TDialogRequest&) { return TDialogAnswer{platform::IDOK, {}}; };
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Once
        // it is ignored, the write fails with an error that the editor can report.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (way == ReadOnlyFolder) ::chmod(folder.c_str(), 0500);
        if (way == DiskFull) {
            // Only the soft limit is lowered. The hard limit stays as it was, since an ordinary
            // process could not raise it again afterwards.
            rlimit small{4096, limit.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        bool saved = d->DoSave();
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The limit, the signal handler and the folder mode are put back before the first check,
        // because a failing ASSERT leaves the test at once and would carry them into later tests.
        std::signal(SIGXFSZ, previous);
        ::chmod(folder.c_str(), 0700);
        EXPECT_FALSE(saved) << way;
        EXPECT_TRUE(d->IsModified()) << way;
        EXPECT_EQ(qeltest::ReadAll(a), "old\n") << way;
        // One entry in the folder means that a.txt is alone and the failed save left no partial
        // file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << way;
        ASSERT_EQ(RequestsOf(TDialogKind::MessageBox).size(), 1u);
        // The bits under 0xF0 hold the icon of the message box; the mask keeps the buttons and
        // other flags out of the comparison.
        EXPECT_EQ(RequestsOf(TDialogKind::MessageBox)[0]->Flags & 0xF0, platform::MB_ICONERROR);
        // The document is still modified, so No is made ready for any question asked while the
        // form goes away. The next round builds a new form.
        Answer = [&](const TDialogRequest&) { return TDialogAnswer{platform::IDNO, {}}; };
        Form.reset();
    }
}

TEST_F(EditorTest, BytesSurviveOpenAndSave) {
    // The length is given because the text holds a NUL, at which a plain C string would end. The
    // bytes also include one that is not valid UTF-8 and a CR LF pair, so any conversion on the
    // way shows up as a difference.
    std::string raw("latin \xE9\r\nnul \x00 end", 18);
    std::string a = File("raw.txt", raw);
    MakeForm();
    Form->OpenFile(a);
    // The flag is set by hand, so the document counts as changed while its text stays exactly as
    // it was read.
    Doc(0)->TextControl()->setModified(true);
    ASSERT_TRUE(Doc(0)->DoSave());
    EXPECT_EQ(qeltest::ReadAll(a), raw);
}

TEST_F(EditorTest, SaveAsOfAnAutoLispDocumentOffersNoFileTypes) {
    std::string lsp = File("x.lsp", "(princ)\n");
    std::string cpp = File("x.h", "int x;\n");
    MakeForm();
    Form->OpenFile(lsp);
    Form->OpenFile(cpp);
    // The results are ignored, since the test is about the requests that the two calls leave in
    // the record, in the order of the calls.
    Doc(0)->DoSaveAs();
    Doc(1)->DoSaveAs();
    auto saves = RequestsOf(TDialogKind::SaveFile);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0]->Filter, "");
    EXPECT_EQ(saves[1]->Filter, "C++ files (*.cpp,*.h,*.hpp)|*.cpp;*.h;*.hpp");
    EXPECT_EQ(saves[0]->Value, lsp);  // the dialog proposes the current name
}

TEST_F(EditorTest, SettingsRoundTrip) {
    MakeForm();
    Form->setGeometry(40, 50, 700, 500);
    Form->Commands().SearchHistory() = {"a", "b"};
    Form->Commands().ReplaceHistory() = {"c"};
    Form->Options().TabWidth = 3;
    Form->OpenFile(File("r.txt", "r"));
    Form->Action(actViewStatusBar)->trigger();  // hidden
    // Destroying the form writes the settings, so the file can be read only after this. It also
    // closes r.txt, which is how a document that was still open gets into the recent list.
    Form.reset();
    platform::TIniFile ini(Settings);
    // The section name has to be spelled the same here and in the editor, or the saved history
    // would not be found. The entries of a history are joined with "~!" into one value.
    EXPECT_EQ(ini.ReadString("SerarchReplace", "SearchHistory", ""), "a~!b");
    EXPECT_EQ(ini.ReadString("SerarchReplace", "ReplaceHistory", ""), "c");
    EXPECT_EQ(ini.ReadString("MRUFiles", "MRUFile1", ""), (Dir() / "r.txt").string());
    EXPECT_FALSE(ini.ValueExists("MRUFiles", "MRUFile2"));
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 700);
    EXPECT_EQ(ini.ReadInteger("Main", "ShowStatusbar", 1), 0);
    MakeForm();
    EXPECT_EQ(Form->Commands().SearchHistory(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Form->Commands().ReplaceHistory(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(Form->Commands().RecentFile(0), (Dir() / "r.txt").string());
    EXPECT_EQ(Form->Options().TabWidth, 3);
    EXPECT_EQ(Form->geometry().size(), QSize(700, 500));
    EXPECT_FALSE(Form->Action(actViewStatusBar)->isChecked());
}

TEST_F(EditorTest, SettingsDefaults) {
    struct Case {
        const char* Text;  // nullptr: no settings file
        QSize Size;
    };
    // The expected default size is measured on a form built without stored settings instead of
    // being written down as a number.
    const QSize formSize = [&] {
        MakeForm();
        return Form->size();
    }();
    Form.reset();
    // Width and height count only as a pair: if either is 0, the other is ignored too, so 500 by 0
    // gives the default size and not a width of 500.
    const Case cases[] = {
        {nullptr, formSize},
        {"[Main]\r\nWidth=0\r\nHeight=300\r\n", formSize},
        {"[Main]\r\nWidth=500\r\nHeight=0\r\n", formSize},
        {"[Main]\r\nWidth=500\r\nHeight=300\r\n", QSize(500, 300)},
    };
    for (const Case& c : cases) {
        // The form of the previous round wrote its own settings when it was destroyed. Without
        // this removal the round with no file would read them.
        fs::remove(Settings);
        if (c.Text) {
            fs::create_directories(fs::path(Settings).parent_path());
            qeltest::WriteAll(Settings, c.Text);
        }
        MakeForm();
        EXPECT_EQ(Form->size(), c.Size) << (c.Text ? c.Text : "none");
        EXPECT_TRUE(Form->Action(actViewStatusBar)->isChecked());
        EXPECT_EQ(Form->Commands().RecentFileCount(), 0u);
        EXPECT_TRUE(Form->Commands().SearchHistory().empty());
        Form.reset();
    }
}

// Run saves the document first and then sends a load command over the link, so a failed link still
// leaves the new text on disk. The folder name holds a space and one file name a quote, to test
// how the path is put into the command.
TEST_F(EditorTest, RunSendsTheLoadCommandThroughTheLink) {
    qeltest::PrivateRuntimeFolder runtime;
    fs::create_directory(Dir() / "a b");
    std::string plain = (Dir() / "a b" / "X.LSP").string();
    std::string quoted = (Dir() / "a b" / "q\"x.lsp").string();
    qeltest::WriteAll(plain, "(princ)\n");
    qeltest::WriteAll(quoted, "(princ)\n");
    MakeForm();
    // No one serves the link: one warning, and the document is saved all the same.
    Form->OpenFile(plain);
    Doc(0)->TextControl()->setText("(princ 1)\n");
    Doc(0)->RunDocument();
    auto boxes = RequestsOf(TDialogKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->Text, "Problem with establish DDE Link");
    EXPECT_EQ(boxes[0]->Caption, "QEL Message");
    EXPECT_EQ(boxes[0]->Flags & 0xF0, platform::MB_ICONWARNING);
    EXPECT_FALSE(Doc(0)->IsModified());
    EXPECT_EQ(qeltest::ReadAll(plain), "(princ 1)\n");
    // A peer that answers as the second service gets one command per Run, the quote escaped.
    qeltest::CadLinkPeer peer("AutoCAD.r16.DDE");
    ASSERT_TRUE(peer.Listening());
    Form->OpenFile(quoted);
    for (std::string path : {plain, quoted}) {
        // Both files are open by now, so this only switches to the tab and makes Active the
        // document to run.
        Form->OpenFile(path);
        Active()->RunDocument();
    }
    // Two runs give four messages: "System" comes first, the load command for the plain path
    // second, and the one for the quoted path last. An unescaped quote would end the string inside
    // the command, so q"x.lsp is sent as q\"x.lsp.
    const auto& got = peer.WaitFor(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].Text, "System");
    EXPECT_EQ(got[1].Text, "(load \"" + plain + "\")\r");
    EXPECT_EQ(got[3].Text, "(load \"" + (Dir() / "a b").string() + "/q\\\"x.lsp\")\r");
    // The count still includes the warning from the run without a peer, so 1 means that the two
    // later runs raised none.
    EXPECT_EQ(RequestsOf(TDialogKind::MessageBox).size(), 1u);
    // An untitled document has nothing to run.
    Form->FileNew();
    Form->UpdateStatus();
    EXPECT_FALSE(Form->Commands().Action(actFileRun)->isEnabled());
}

TEST_F(EditorTest, GrabMainWindowWithTwoTabsAndTheAboutBox) {
    MakeForm();
    Form->OpenFile(File("a.h", "#include <x>\n// comment\nint main() { return 0; }\n"));
    Form->OpenFile(File("b.lsp", "(defun c:hi () (princ \"hi\"))\n"));
    Form->resize(760, 480);
    Form->show();
    QApplication::processEvents();
    fs::path folder = qeltest::GrabFolder(Dir());
    EXPECT_TRUE(Form->grab().save(QString::fromStdString((folder / "qeltedit-main.png").string())));
    // Runner takes the place of the dialog's modal loop: it gets the finished dialog, takes its
    // picture and returns the result as if the user had pressed OK.
    Runner = [&](QDialog& d) {
        d.adjustSize();
        EXPECT_TRUE(
            d.grab().save(QString::fromStdString((folder / "qeltedit-about.png").string())));
        return int32_t(QDialog::Accepted);
    };
    Form->Action(actHelpAbout)->trigger();
    EXPECT_EQ(Dialogs, (std::vector<std::string>{"About Calvor Text Editor"}));
}

TEST_F(EditorTest, KeysOfTheTextControl) {
    MakeForm();
    Form->FileNew();
    QsciScintilla* t = Doc(0)->TextControl();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    struct Case {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char* After;
    };
    const Case cases[] = {
        {Qt::Key_Y, ctrl, "(a b)\nthree\n"},
        {Qt::Key_T, ctrl, "two\n(a b)\nthree\n"},
        {Qt::Key_Y, shiftCtrl, "\n(a b)\nthree\n"},
        {Qt::Key_M, ctrl, "\none two\n(a b)\nthree\n"},
        {Qt::Key_I, shiftCtrl, "        one two\n(a b)\nthree\n"},
    };
    for (const Case& c : cases) {
        t->setText("one two\n(a b)\nthree\n");
        t->setCursorPosition(0, 0);
        QKeyEvent key(QEvent::KeyPress, c.Key, c.Modifiers);
        QApplication::sendEvent(t, &key);
        EXPECT_EQ(t->text().toStdString(), c.After) << c.Key;
    }
    // The brackets: from the opening one to its partner and back.
    for (int key : {Qt::Key_F11, Qt::Key_F12}) {
        t->setText("one two\n(a b)\nthree\n");
        t->setCursorPosition(1, 0);
        QKeyEvent match(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(t, &match);
        // The closing bracket is at index 4 of its line and the caret lands behind it at index 5,
        // which is column 6 counted from 1.
        EXPECT_EQ(Doc(0)->CaretPosition(), QPoint(6, 2)) << key;  // beside its partner
    }
}

TEST_F(EditorTest, GotoLineTakesOnlyANumber) {
    MakeForm();
    Form->FileNew();
    Doc(0)->TextControl()->setText("1\n2\n3\n4\n");
    struct Case {
        const char* Answer;
        int Line;  // the caret's line after it, from 1
    };
    const Case cases[] = {{"3", 3}, {"x", 3}, {"", 3}, {"2x", 3}, {"1", 1}, {"99", 5}};
    for (const Case& c : cases) {
        Answer = [&](const TDialogRequest& r) {
            EXPECT_EQ(r.Caption, "Go to Line Number");
            EXPECT_EQ(r.Text, "Enter Line Number");
            return TDialogAnswer{1, c.Answer};
        };
        Doc(0)->DoGotoLine();
        EXPECT_EQ(Doc(0)->CaretPosition().y(), c.Line) << c.Answer;
    }
}

TEST_F(EditorTest, FileListsAndDroppedFiles) {
    std::string a = File("a.txt", "a");
    std::string b = File("b.txt", "b");
    MakeForm();
    Form->OpenFile(a);
    Form->FileNew();
    Form->OpenFile(b);
    std::string list = (Dir() / "list.txt").string();
    Answer = [&](const TDialogRequest& r) {
        bool file = r.Kind == TDialogKind::SaveFile || r.Kind == TDialogKind::OpenFile;
        return file ? TDialogAnswer{1, list} : TDialogAnswer{};
    };
    Form->SaveFileList();
    // The last document first; an untitled one as an empty line.
    EXPECT_EQ(qeltest::ReadAll(list), b + "\n\n" + a + "\n");
    Form->CloseAll();
    Settle();
    ASSERT_EQ(Form->Pages()->count(), 0);
    Form->LoadFileList();
    // Tabs are opened in the order of the list, so saving and loading once reverses them. The
    // empty line comes back as a new untitled document.
    EXPECT_EQ(TabTitles(), (QStringList{"b.txt", "Untitled1", "a.txt"}));
    EXPECT_EQ(Form->LastFilesList(), list);
    Form->CloseAll();
    Settle();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                  QUrl::fromLocalFile(QString::fromStdString(b))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    Form->show();
    // The drag has to be accepted before a drop can follow, so the enter event is sent and checked
    // first. Both events only point to the mime data, which must outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(Form.get(), &drop);
    EXPECT_EQ(TabTitles(), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(EditorTest, ToolButtonsDecideSelectionModeAndLineNumbers) {
    MakeForm();
    Form->FileNew();
    QsciScintilla* t = Doc(0)->TextControl();
    struct Case {
        TMainAction Button;
        long Mode;
    };
    // The normal mode comes last, so it is reached from another mode and the check cannot pass
    // merely because nothing changed.
    const Case cases[] = {{actColumnSelection, QsciScintilla::SC_SEL_RECTANGLE},
                          {actLineSelection, QsciScintilla::SC_SEL_LINES},
                          {actNormalSelection, QsciScintilla::SC_SEL_STREAM}};
    for (const Case& c : cases) {
        Form->Action(c.Button)->trigger();
        EXPECT_EQ(t->SendScintilla(QsciScintilla::SCI_GETSELECTIONMODE), c.Mode) << c.Button;
        // Only one of the three is down.
        int down = 0;
        for (TMainAction a : {actNormalSelection, actColumnSelection, actLineSelection})
            down += Form->Action(a)->isChecked();
        EXPECT_EQ(down, 1);
    }
    // Line numbers belong to each document, and the button follows the current tab. The first
    // document has them off and the second on, so switching tabs has to change the button both
    // ways.
    Form->Action(actLineNumbers)->trigger();
    EXPECT_FALSE(Doc(0)->LineNumbersShown());
    Form->FileNew();
    Doc(1)->SetLineNumbersShown(true);
    Form->Pages()->setCurrentIndex(0);
    EXPECT_FALSE(Form->Action(actLineNumbers)->isChecked());
    Form->Pages()->setCurrentIndex(1);
    EXPECT_TRUE(Form->Action(actLineNumbers)->isChecked());
}

// When the form goes away, the documents enter the recent list from the last tab to the first.
// Each new entry goes to the top, so b.txt comes in before a.txt and ends below it.
TEST_F(EditorTest, TheFirstTabsFileEndsOnTopOfTheRecentList) {
    std::string a = File("a.txt", "a");
    std::string b = File("b.txt", "b");
    MakeForm();
    Form->OpenFile(a);
    Form->OpenFile(b);
    Form.reset();
    platform::TIniFile ini(Settings);
    EXPECT_EQ(ini.ReadString("MRUFiles", "MRUFile1", ""), a);
    EXPECT_EQ(ini.ReadString("MRUFiles", "MRUFile2", ""), b);
}

TEST_F(EditorTest, RecentFilesMenuOpensItsEntries) {
    std::string a = File("a.txt", "a");
    MakeForm();
    QMenu* file = Form->menuBar()->actions()[0]->menu();
    QMenu* recent = nullptr;
    for (QAction* action : file->actions())
        if (action->menu() && action->text() == "&Recent Files") recent = action->menu();
    ASSERT_NE(recent, nullptr);
    // The menus are brought up to date as they are about to show, so the signal is emitted by
    // hand. The File menu's signal enables or disables the submenu, and the submenu's own signal
    // fills in its entries.
    emit file->aboutToShow();
    EXPECT_FALSE(recent->isEnabled());  // nothing closed yet
    Form->OpenFile(a);
    Doc(0)->DoClose();
    Settle();
    emit file->aboutToShow();
    EXPECT_TRUE(recent->isEnabled());
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text().toStdString(), a);
    recent->actions()[0]->trigger();
    EXPECT_EQ(TabTitles(), (QStringList{"a.txt"}));
    EXPECT_EQ(Form->Commands().RecentFileCount(), 0u);  // open again: out of the list
}

TEST_F(EditorTest, OptionsReachEveryDocument) {
    MakeForm();
    Form->FileNew();
    Form->FileNew();
    Runner = [](QDialog& d) {
        QList<QSpinBox*> boxes = d.findChildren<QSpinBox*>();
        EXPECT_EQ(boxes.size(), 3);  // font height, tab width, right edge
        // The size is checked again because EXPECT does not stop the function, and ASSERT cannot
        // be used in a lambda that returns a value.
        if (boxes.size() == 3) boxes[1]->setValue(3);
        return int32_t(QDialog::Accepted);
    };
    Form->Action(actToolsOptions)->trigger();
    EXPECT_EQ(Form->Options().TabWidth, 3);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Doc(i)->TextControl()->tabWidth(), 3);
    // Cancel changes nothing.
    Runner = [](QDialog& d) {
        // Every box is changed before the dialog is rejected, so a dialog that wrote its values
        // straight into the options would be noticed.
        for (QSpinBox* box : d.findChildren<QSpinBox*>()) box->setValue(box->minimum());
        return int32_t(QDialog::Rejected);
    };
    Form->Action(actToolsOptions)->trigger();
    EXPECT_EQ(Form->Options().TabWidth, 3);
}

}  // namespace
