/*
 * Asks for search and replace terms and carries them out on a document's text control. The dialogs
 * are filled from one shared settings object and from the histories kept by the commands module,
 * and write back to both only when accepted. SearchReplaceText then works from the shared settings
 * alone, so a search can be repeated without a dialog. It relies on the text control leaving the
 * match selected: the replacement, the confirmation's position and the starting point of the next
 * search all come from that selection.
 */
#include "companions/texteditor/SearchReplace.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "companions/texteditor/CommandsModule.h"
#include "companions/texteditor/EditorDocument.h"
#include "companions/texteditor/QtText.h"
#include "platform/ui/Dialogs.h"

namespace qeltedit {

namespace {

// Holds the sound for a failed search in one place for the whole program. It is returned by
// reference so that SetSearchBeep can exchange it.
std::function<void()>& Beep() {
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

// Stops after MaxHistory entries, so whatever stands lower in the list is dropped when the history
// is read back.
std::vector<std::string> ComboItems(const QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count() && out.size() < MaxHistory; ++i)
        out.push_back(S(combo->itemText(i)));
    return out;
}

// Clearing and refilling an editable combo box also changes its edit field, so the typed text is
// saved first and put back last.
void SetComboItems(QComboBox* combo, const std::vector<std::string>& items) {
    QString text = combo->currentText();
    combo->clear();
    for (const std::string& item : items) combo->addItem(Q(item));
    combo->setCurrentText(text);
}

// The text at the top of the combo's list, moved there when listed already.
void PutOnTop(QComboBox* combo) {
    std::vector<std::string> items = ComboItems(combo);
    AddToHistory(items, S(combo->currentText()));
    SetComboItems(combo, items);
}

// Where the confirmation stands: below the match, or above it when the match is in the lowest
// third of the text; at the match's column, or centred when the dialog is the wider.
void PlaceConfirmation(QDialog& dialog, QsciScintilla& text) {
    // The dialog has not been shown yet; without this its width and height would not be the final
    // ones used below.
    dialog.adjustSize();
    // The search has just selected the match, so the start of the selection is the start of the
    // match.
    long pos = text.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    int x = static_cast<int>(text.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0ul, pos));
    int y = static_cast<int>(text.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0ul, pos));
    int lineHeight = static_cast<int>(text.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0ul));
    QWidget* view = text.viewport();
    QPoint origin = view->mapToGlobal(QPoint(0, 0));
    // In a view 600 wide, a dialog of 300 for a match at x 400 is held at 300, so that its right
    // edge meets the view's. A dialog of 700 starts at -50 and sticks out evenly on both sides.
    int left = dialog.width() >= view->width()
                   ? origin.x() + (view->width() - dialog.width()) / 2
                   : origin.x() + std::min(x, view->width() - dialog.width());
    // The limit is two thirds of the height, rounded to the nearest pixel: for a height of 100 it
    // is 201 / 3 = 67, so a match at 68 gets the dialog above it and one at 67 below. A gap of 4
    // pixels keeps the match itself uncovered.
    int top = y > (2 * view->height() + 1) / 3 ? origin.y() + y - 4 - dialog.height()
                                               : origin.y() + y + lineHeight + 4;
    dialog.move(left, top);
}

}  // namespace

// One object for the whole program, created at the first call. Callers get a reference, so what a
// dialog stores here is what the next search and the next dialog start from.
TSearchSettings& SearchSettings() {
    static TSearchSettings settings;
    return settings;
}

// Returns the sound that was set before, so a caller can put it back afterwards.
std::function<void()> SetSearchBeep(std::function<void()> beep) {
    return std::exchange(Beep(), std::move(beep));
}

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Search Text");
    FGrid = new QGridLayout(this);
    AddRow("&Search for:", SearchCombo);
    auto* options = new QGroupBox("Options", this);
    auto* optionsLayout = new QVBoxLayout(options);
    CaseSensitive = new QCheckBox("C&ase sensitivity", options);
    WholeWords = new QCheckBox("&Whole words only", options);
    FromCaret = new QCheckBox("Search from &caret", options);
    SelectedOnly = new QCheckBox("&Selected text only", options);
    for (QCheckBox* box : {CaseSensitive, WholeWords, FromCaret, SelectedOnly})
        optionsLayout->addWidget(box);
    auto* direction = new QGroupBox("Direction", this);
    auto* directionLayout = new QVBoxLayout(direction);
    Forward = new QRadioButton("&Forward", direction);
    Backward = new QRadioButton("&Backward", direction);
    Forward->setChecked(true);
    directionLayout->addWidget(Forward);
    directionLayout->addWidget(Backward);
    directionLayout->addStretch();
    FGrid->addWidget(options, 10, 0);
    FGrid->addWidget(direction, 10, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so in the replace dialog this connection runs the override, which records
    // both texts.
    connect(buttons, &QDialogButtonBox::accepted, this, &TTextSearchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FGrid->addWidget(buttons, 11, 0, 1, 2);
}

// Creates the combo box and stores it through the reference, so the caller's member is set on
// return. The label is its buddy, which makes the caption's shortcut letter move the focus to the
// field.
void TTextSearchDialog::AddRow(const char* caption, QComboBox*& combo) {
    int row = FGrid->rowCount();
    combo = new QComboBox(this);
    combo->setEditable(true);
    // Enter must not add the text to the list by itself; PutOnTop does that on acceptance, without
    // duplicates.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(260);
    auto* label = new QLabel(caption, this);
    label->setBuddy(combo);
    FGrid->addWidget(label, row, 0);
    FGrid->addWidget(combo, row, 1);
}

// Covers the switches only. The search and replacement texts are set separately, since
// ShowSearchReplaceDialog prefers a search text taken from the document.
void TTextSearchDialog::SetSettings(const TSearchSettings& s) {
    Backward->setChecked(s.Backwards);
    Forward->setChecked(!s.Backwards);
    CaseSensitive->setChecked(s.CaseSensitive);
    FromCaret->setChecked(s.FromCaret);
    SelectedOnly->setChecked(s.SelectedOnly);
    WholeWords->setChecked(s.WholeWords);
}

// Takes the search text along with the switches but leaves ReplaceText alone, as this dialog has
// no such field; the caller fetches it from the replace dialog.
void TTextSearchDialog::TakeSettings(TSearchSettings& s) const {
    s.Backwards = Backward->isChecked();
    s.CaseSensitive = CaseSensitive->isChecked();
    s.FromCaret = FromCaret->isChecked();
    s.SelectedOnly = SelectedOnly->isChecked();
    s.WholeWords = WholeWords->isChecked();
    s.SearchText = SearchText();
}

std::string TTextSearchDialog::SearchText() const {
    return S(SearchCombo->currentText());
}
void TTextSearchDialog::SetSearchText(const std::string& text) {
    SearchCombo->setCurrentText(Q(text));
}
std::vector<std::string> TTextSearchDialog::SearchHistory() const {
    return ComboItems(SearchCombo);
}
void TTextSearchDialog::SetSearchHistory(const std::vector<std::string>& history) {
    SetComboItems(SearchCombo, history);
}

// The list is updated before the dialog ends, so a caller reading SearchHistory afterwards finds
// the new text on top. Cancelling does not come through here.
void TTextSearchDialog::accept() {
    PutOnTop(SearchCombo);
    QDialog::accept();
}

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent) {
    setWindowTitle("Replace text");
    AddRow("&Replace with:", ReplaceCombo);
}

std::string TTextReplaceDialog::ReplaceText() const {
    return S(ReplaceCombo->currentText());
}
void TTextReplaceDialog::SetReplaceText(const std::string& text) {
    ReplaceCombo->setCurrentText(Q(text));
}
std::vector<std::string> TTextReplaceDialog::ReplaceHistory() const {
    return ComboItems(ReplaceCombo);
}
void TTextReplaceDialog::SetReplaceHistory(const std::vector<std::string>& history) {
    SetComboItems(ReplaceCombo, history);
}

// The base call comes last because it records the search text and then ends the dialog.
void TTextReplaceDialog::accept() {
    PutOnTop(ReplaceCombo);
    TTextSearchDialog::accept();
}

// Each button ends the dialog with its own result code, which the replace loop receives from
// ExecDialog.
TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent, const std::string& searchText)
    : QDialog(parent) {
    setWindowTitle("Confirm replace");
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Question = new QLabel(Q("Replace this occurence of \"" + searchText + "\"?"), this);
    grid->addWidget(icon, 0, 0);
    grid->addWidget(Question, 0, 1);
    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* caption, int result) {
        auto* button = new QPushButton(caption, this);
        // The result code is captured by value because the handler outlives the call of add that
        // created it.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(button);
        return button;
    };
    add("&Yes", platform::mrYes)->setDefault(true);
    add("&No", platform::mrNo);
    add("Cancel", platform::mrCancel);
    add("Yes to &all", platform::mrYesToAll);
    grid->addLayout(buttons, 1, 0, 1, 2);
}

void ShowSearchReplaceDialog(TEditorForm& document, TCommandsDataModule& commands, bool replace) {
    QsciScintilla* text = document.TextControl();
    TTextReplaceDialog replaceDialog(platform::DialogParent(&document));
    TTextSearchDialog searchDialog(platform::DialogParent(&document));
    // Steps common to both dialogs go through this base reference; those for the replacement need
    // replaceDialog itself and are guarded by the replace flag.
    TTextSearchDialog& dialog = replace ? replaceDialog : searchDialog;
    TSearchSettings& settings = SearchSettings();
    dialog.SetSettings(settings);
    dialog.SetSearchHistory(commands.SearchHistory());
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    text->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // A selection within one line is offered as the search text. One that spans lines is not, and
    // the word at the caret is offered instead, as it is without a selection.
    if (text->hasSelectedText() && lineFrom == lineTo) {
        dialog.SetSearchText(S(text->selectedText()));
    } else {
        int line = 0, index = 0;
        text->getCursorPosition(&line, &index);
        dialog.SetSearchText(S(text->wordAtLineIndex(line, index)));
    }
    if (replace) {
        replaceDialog.SetReplaceText(settings.ReplaceText);
        replaceDialog.SetReplaceHistory(commands.ReplaceHistory());
    }
    // On cancel the shared settings and both histories keep their earlier values.
    if (platform::ExecDialog(dialog) != QDialog::Accepted) return;
    dialog.TakeSettings(settings);
    commands.SearchHistory() = dialog.SearchHistory();
    if (replace) {
        settings.ReplaceText = replaceDialog.ReplaceText();
        commands.ReplaceHistory() = replaceDialog.ReplaceHistory();
    }
    document.SetSearchFromCaret(settings.FromCaret);
    if (settings.SearchText.empty()) return;
    SearchReplaceText(document, replace, settings.Backwards);
    // Starting from the end of the text applies to this one search. Repeated searches have to go
    // on from the caret, or they would find the same first match again.
    document.SetSearchFromCaret(true);
}

// Returns whether a first match was found, whatever the user then answers about replacing it.
// Without a match it beeps and drops the selection, leaving the caret at its end, or at its start
// when searching backwards.
bool SearchReplaceText(TEditorForm& document, bool replace, bool backwards) {
    const TSearchSettings& s = SearchSettings();
    QsciScintilla* text = document.TextControl();
    QString expr = Q(s.SearchText);
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    bool hadSelection = text->hasSelectedText();
    text->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // Without a selection both ends are set to the caret, so the code below needs no separate
    // case.
    if (!hadSelection) {
        text->getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
        indexTo = indexFrom;
    }
    bool found = false;
    // "Selected text only" without a selection falls through to an ordinary search.
    if (s.SelectedOnly && hadSelection) {
        found = text->findFirstInSelection(expr, false, s.CaseSensitive, s.WholeWords, !backwards);
    } else {
        // Starts on the far side of the selection so that a match still selected is not found
        // again: with columns 4 to 7 selected, a forward search begins at 7 and a backward one at
        // 4.
        int line = backwards ? lineFrom : lineTo;
        int index = backwards ? indexFrom : indexTo;
        if (!document.SearchFromCaret()) {
            // A search of the whole text begins at its very start, or backwards at the end of its
            // last line.
            line = backwards ? std::max(0, text->lines() - 1) : 0;
            index = backwards ? text->lineLength(line) : 0;
        }
        // The first false makes the expression plain text, not a pattern. The second turns
        // wrapping off, which also lets the replace loop end: replacing "a" by "aa" would
        // otherwise come round to its own results again and again.
        found = text->findFirst(expr, false, s.CaseSensitive, s.WholeWords, false, !backwards, line,
                                index);
    }
    if (!found) {
        Beep()();
        if (backwards)
            text->setCursorPosition(lineFrom, indexFrom);
        else
            text->setCursorPosition(lineTo, indexTo);
        return false;
    }
    if (!replace) return true;
    QString replacement = Q(s.ReplaceText);
    bool all = false;
    // Groups the replacements into a single undo step. The group has to be closed again, so the
    // loop is left by break and not by return.
    text->beginUndoAction();
    while (found) {
        // A match that already reads as its replacement needs no question.
        if (text->selectedText() != replacement) {
            // Yes is the preset answer, so once "Yes to all" was chosen the remaining matches are
            // replaced without a dialog.
            int answer = platform::mrYes;
            if (!all) {
                TConfirmReplaceDialog confirm(platform::DialogParent(&document), s.SearchText);
                PlaceConfirmation(confirm, *text);
                answer = platform::ExecDialog(confirm);
            }
            // Escape or the window's close button gives Rejected and counts as Cancel.
            // Replacements already made stay. The answer No matches none of these tests and simply
            // moves on to the next match.
            if (answer == platform::mrCancel || answer == QDialog::Rejected) break;
            if (answer == platform::mrYesToAll) all = true;
            if (answer == platform::mrYes || answer == platform::mrYesToAll)
                text->replace(replacement);
        }
        // Repeats the search with the expression, options and direction of the first call, going
        // on from the current match or its replacement.
        found = text->findNext();
    }
    text->endUndoAction();
    return true;
}

}  // namespace qeltedit

#include "moc_SearchReplace.cpp"
