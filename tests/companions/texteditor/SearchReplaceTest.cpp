/*
 * Drives find and replace through the document's own commands, with the dialogs filled in by code.
 * Start puts a text into a new document, AnswerDialog sets the Runner that will complete the
 * search or replace dialog, and DoFind or DoReplace then opens it. AnswerDialog therefore has to
 * come before the command. Other dialogs, such as the question before a replacement, go on to
 * Confirm. Results are read from the selection, the caret, the beeps and the histories.
 */
#include <QCheckBox>
#include <QComboBox>

#include "EditorTestSupport.h"

namespace fs = std::filesystem;
using namespace qeltedit;
using qeltest::EditorTest;

namespace {

class SearchTest : public EditorTest {
protected:
    // Each call makes a new form, so a control returned earlier must not be used after it.
    QsciScintilla* Start(const char* text) {
        MakeForm();
        Form->FileNew();
        QsciScintilla* t = Doc(0)->TextControl();
        t->setText(text);
        return t;
    }
    // The dialog answered with a search text (and a replacement) and the caret option.
    void AnswerDialog(const std::string& search, bool fromCaret, const std::string& replace = {}) {
        // The texts are captured by copy because the lambda runs after AnswerDialog has returned.
        Runner = [=, this](QDialog& d) {
            if (auto* s = qobject_cast<TTextSearchDialog*>(&d)) {
                // Read before it is overwritten: this is what the editor itself put into the
                // search field.
                Proposed = s->SearchText();
                s->SetSearchText(search);
                s->FromCaret->setChecked(fromCaret);
                // The replace dialog also passes the cast to TTextSearchDialog above, so this
                // branch serves both kinds.
                if (auto* r = qobject_cast<TTextReplaceDialog*>(&d)) r->SetReplaceText(replace);
                s->accept();
                return int32_t(QDialog::Accepted);
            }
            return Confirm ? Confirm(d) : int32_t(platform::mrCancel);
        };
    }
    static QPoint Selection(QsciScintilla* t) {
        int l1, i1, l2, i2;
        t->getSelection(&l1, &i1, &l2, &i2);
        return {l1 * 100 + i1, l2 * 100 + i2};
    }
    std::string Proposed;
    std::function<int32_t(QDialog&)> Confirm;
};

TEST_F(SearchTest, FirstSearchCoversTheWholeTextThenGoesOnFromTheCaret) {
    QsciScintilla* t = Start("cat dog cat dog\n");
    t->setCursorPosition(0, 10);  // after the second "cat"
    AnswerDialog("cat", false);
    Doc(0)->DoFind();
    EXPECT_EQ(Selection(t), QPoint(0, 3));  // from the start, not from the caret
    Doc(0)->DoFindNext();
    // The search goes on from the end of the match at 0 to 3, and the next "cat" takes 8 to 11.
    EXPECT_EQ(Selection(t), QPoint(8, 11));
    Doc(0)->DoFindPrev();
    EXPECT_EQ(Selection(t), QPoint(0, 3));
    // With "from caret" on, the search starts at the caret.
    t->setCursorPosition(0, 1);
    AnswerDialog("cat", true);
    Doc(0)->DoFind();
    EXPECT_EQ(Selection(t), QPoint(8, 11));
    // Two searches for the same text leave a single history entry.
    EXPECT_EQ(Form->Commands().SearchHistory(), (std::vector<std::string>{"cat"}));
}

TEST_F(SearchTest, ProposedSearchText) {
    QsciScintilla* t = Start("alpha beta\ngamma delta\n");
    // The text holds no "x", so each search fails after the proposal has been noted; each case
    // sets its own caret or selection anyway.
    AnswerDialog("x", true);
    struct Case {
        int L1, I1, L2, I2;  // selection; L1 < 0: none, caret at (L2, I2)
        const char* Proposed;
    };
    const Case cases[] = {
        {0, 6, 0, 8, "be"},     // a selection on one line
        {0, 8, 1, 2, "gamma"},  // over two lines: the word at the caret
        {-1, 0, 1, 8, "delta"},
    };
    for (const Case& c : cases) {
        if (c.L1 < 0)
            t->setCursorPosition(c.L2, c.I2);
        else
            t->setSelection(c.L1, c.I1, c.L2, c.I2);
        Doc(0)->DoFind();
        EXPECT_EQ(Proposed, c.Proposed);
    }
}

TEST_F(SearchTest, NoMatchBeepsAndLeavesTheCaret) {
    QsciScintilla* t = Start("abc abc\n");
    t->setSelection(0, 1, 0, 3);
    AnswerDialog("zzz", true);
    Doc(0)->DoFind();
    EXPECT_EQ(Beeps, 1);
    EXPECT_FALSE(t->hasSelectedText());
    EXPECT_EQ(Doc(0)->CaretPosition(), QPoint(4, 1));  // the end of the former selection
}

TEST_F(SearchTest, ReplaceAsksForEachMatchUntilYesToAll) {
    struct Case {
        const char* Text;
        const char* Search;
        const char* Replace;
        std::vector<int32_t> Answers;
        const char* Result;
        size_t Questions;
    };
    // In the second case No keeps the first "a", and Yes to All changes the second and all after
    // it without asking again. In the third, Cancel stops the run but the replacement already made
    // stays.
    const Case cases[] = {
        {"a a a\n", "a", "a", {}, "a a a\n", 0},  // nothing to change: no question
        {"a a a a\n", "a", "b", {platform::mrNo, platform::mrYesToAll}, "a b b b\n", 2},
        {"a a a\n", "a", "b", {platform::mrYes, platform::mrCancel}, "b a a\n", 2},
    };
    for (const Case& c : cases) {
        QsciScintilla* t = Start(c.Text);
        size_t asked = 0;
        // Captures this round's variables by reference; the next round sets a new Confirm before
        // it opens a dialog.
        Confirm = [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Confirm replace");
            return asked < c.Answers.size() ? c.Answers[asked++] : int32_t(platform::mrCancel);
        };
        AnswerDialog(c.Search, false, c.Replace);
        Dialogs.clear();
        Doc(0)->DoReplace();
        EXPECT_EQ(t->text().toStdString(), c.Result) << c.Text << " " << c.Replace;
        // The replace dialog itself is one of the recorded titles: with two questions there are
        // three.
        EXPECT_EQ(Dialogs.size() - 1, c.Questions);
        EXPECT_EQ(Form->Commands().ReplaceHistory().front(), c.Replace);
        // Otherwise the next Start would build its form while this one still exists.
        Form.reset();
    }
}

TEST_F(SearchTest, GrabSearchAndReplaceDialogs) {
    fs::path folder = qeltest::GrabFolder(Dir());
    TTextSearchDialog search;
    TTextReplaceDialog replace;
    TConfirmReplaceDialog confirm(nullptr, "needle");
    for (auto [dialog, name] : {std::pair<QDialog*, const char*>{&search, "qeltedit-search.png"},
                                {&replace, "qeltedit-replace.png"},
                                {&confirm, "qeltedit-confirm.png"}}) {
        // These dialogs are not shown, so they take their size from the layout here, before the
        // picture is made.
        dialog->adjustSize();
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString((folder / name).string())));
    }
    EXPECT_EQ(search.windowTitle(), "Search Text");
    EXPECT_EQ(replace.windowTitle(), "Replace text");
    // The history shows at most ten entries, in order.
    std::vector<std::string> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(std::to_string(i));
    search.SetSearchHistory(eleven);
    EXPECT_EQ(search.SearchHistory().size(), MaxHistory);
    EXPECT_EQ(search.SearchHistory().front(), "0");
}

}  // namespace
