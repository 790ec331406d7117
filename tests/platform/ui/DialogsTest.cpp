/*
 * Checks the message, input and file dialogs without a user. A TScopedDialogAnswerer receives each
 * call as a TDialogRequest and returns a result and a text, from which the call makes its own
 * answer; the tests look at both ends. A dialog built by the caller goes another way, through the
 * runner that SetDialogRunner installs and ExecDialog uses. Tests that open dialogs or make
 * widgets call App first, because Qt needs its QApplication before any widget.
 */
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <vector>

#include "tests/support/TestApp.h"

namespace {

using namespace platform;

QApplication& App() {
    return qeltest::TestApplication<QApplication>("test_platform_ui");
}

TEST(Dialogs, AnswererSeesEachDialogAndAnswersIt) {
    App();
    std::vector<TDialogRequest> seen;
    TScopedDialogAnswerer scope([&](const TDialogRequest& r) {
        seen.push_back(r);
        // The message kinds pass the number back as it is. InputQuery and OpenFileDialog turn 1
        // into true and put the text into the caller's variable. SelectDirectory also lands in the
        // default case.
        switch (r.Kind) {
            case TDialogKind::MessageBox:
                return TDialogAnswer{IDNO, {}};
            case TDialogKind::MessageDlg:
                return TDialogAnswer{mrYesToAll, {}};
            case TDialogKind::InputQuery:
                return TDialogAnswer{1, "typed"};
            default:
                return TDialogAnswer{1, "/chosen/path"};
        }
    });
    EXPECT_EQ(MessageBox(nullptr, "Replace?", "QEL", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageDlg("Delete all?", mtConfirmation, {mbYes, mbYesToAll}), mrYesToAll);
    std::string value = "proposal";
    EXPECT_TRUE(InputQuery("QEL", "New sub directory", value));
    EXPECT_EQ(value, "typed");
    std::string file;
    EXPECT_TRUE(OpenFileDialog(nullptr, "Open", "PDF files|*.pdf", file));
    EXPECT_EQ(file, "/chosen/path");
    std::string folder = "/start";
    EXPECT_TRUE(SelectDirectory(nullptr, "Folder", folder));

    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].Caption, "QEL");
    EXPECT_EQ(seen[0].Text, "Replace?");
    EXPECT_EQ(seen[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seen[1].DlgType, mtConfirmation);
    // For MessageDlg the flags hold the set of buttons as bits, unlike the MB_ values of a
    // MessageBox above.
    EXPECT_EQ(TMsgDlgButtons::FromBits(seen[1].Flags), (TMsgDlgButtons{mbYes, mbYesToAll}));
    // Value is what the caller's variable held before the answer was applied, hence the proposal
    // and not the typed text.
    EXPECT_EQ(seen[2].Value, "proposal");
    EXPECT_EQ(seen[3].Filter, "PDF files|*.pdf");
    EXPECT_EQ(seen[4].Kind, TDialogKind::SelectDirectory);
    EXPECT_EQ(seen[4].Value, "/start");
}

TEST(Dialogs, CancelledInputLeavesTheValue) {
    App();
    // A result of 0 means cancelled, and the text that comes with it must not reach the caller's
    // variable.
    TScopedDialogAnswerer scope([](const TDialogRequest&) { return TDialogAnswer{0, "ignored"}; });
    std::string value = "kept";
    EXPECT_FALSE(InputQuery("QEL", "Name", value));
    EXPECT_EQ(value, "kept");
    std::string file = "old";
    EXPECT_FALSE(SaveFileDialog(nullptr, "Save", "Text files|*.txt", file));
    EXPECT_EQ(file, "old");
}

TEST(Dialogs, ScopesNest) {
    App();
    int outer = 0, inner = 0;
    TScopedDialogAnswerer a([&](const TDialogRequest&) {
        ++outer;
        return TDialogAnswer{IDOK, {}};
    });
    {
        // The inner answerer takes the request alone, without passing it on to the outer one. Its
        // destructor at the closing brace puts the outer one back, so each counter ends at 1.
        TScopedDialogAnswerer b([&](const TDialogRequest&) {
            ++inner;
            return TDialogAnswer{IDOK, {}};
        });
        ShowMessage("one");
    }
    ShowMessage("two");
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

TEST(Dialogs, DialogsStandOverTheWindowThatOpenedThem) {
    App();
    std::vector<QWidget*> parents;
    TScopedDialogAnswerer scope([&](const TDialogRequest& r) {
        parents.push_back(r.Parent);
        return TDialogAnswer{IDOK, {}};
    });
    QMainWindow main;
    auto* label = new QLabel(&main);
    main.setCentralWidget(label);
    // Being declared after main, this dialog is destroyed first and leaves main's list of
    // children. In the other order main would try to delete an object on the stack.
    QDialog options(&main);
    auto* inOptions = new QLabel(&options);
    // Without a parent a box would be a window of its own, which no window manager may keep
    // above the window it blocks.
    ShowMessage("no parent given");
    main.show();
    ShowMessage("no parent given, a window shown");
    MessageBox(label, "from a control", "QEL", MB_OK);
    MessageDlg("from the options", mtWarning, {mbOK}, inOptions);
    std::string folder;
    SelectDirectory(inOptions, "Folder", folder);
    ASSERT_EQ(parents.size(), 5u);
    // With no parent given, the shown main window is used. A control given as parent stands for
    // the window it lies in, so the label leads to main and the one in the options dialog to that
    // dialog, not on to main. The entry from before main was shown is not compared.
    EXPECT_EQ(parents[1], &main);
    EXPECT_EQ(parents[2], &main);
    EXPECT_EQ(parents[3], &options);
    EXPECT_EQ(parents[4], &options);
}

// The input alternates names and patterns, split by bars; the result is Qt's form, with two
// semicolons between filters and spaces between patterns. A name that already shows its pattern
// gets it a second time, and a name without one gets empty parentheses.
TEST(Dialogs, FilterText) {
    struct Case {
        const char* In;
        const char* Out;
    };
    const Case cases[] = {
        {"", ""},
        {"PDF files|*.pdf", "PDF files (*.pdf)"},
        {"All files (*.*)|*.*|Text files (*.Txt)|*.txt",
         "All files (*.*) (*.*);;Text files (*.Txt) (*.txt)"},
        {"Drawings|*.dwg;*.dxf", "Drawings (*.dwg *.dxf)"},
        {"Name only", "Name only ()"},
    };
    for (const Case& c : cases) EXPECT_EQ(DialogFilterText(c.In), c.Out) << c.In;
}

}  // namespace

TEST(Dialogs, RunnerGetsTheCallersOwnDialog) {
    App();
    QDialog dialog;
    dialog.setWindowTitle("Own");
    QDialog* seen = nullptr;
    // The replaced runner is kept and put back below; otherwise this lambda would stay installed
    // with references to locals that are gone.
    TDialogRunner previous = SetDialogRunner([&](QDialog& d) {
        seen = &d;
        return int32_t(mrYesToAll);
    });
    EXPECT_EQ(ExecDialog(dialog), mrYesToAll);
    SetDialogRunner(std::move(previous));
    EXPECT_EQ(seen, &dialog);
}
