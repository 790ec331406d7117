/*
 * Ties each open file to a QScintilla control in a tab page and keeps the list of those pages.
 * NewInTab creates a page and makes it active, LoadPath then gives it a name and text, and the
 * commands act on the control through the form. Changes of text, caret, selection and modified
 * state end in StatusChange, which follows the main window's selection mode and reports through
 * OnStatus. Closing takes two steps in this order: ConfirmDiscardOrSave asks, CloseDocument closes
 * without asking. Each form holds references to the factory and the commands module, so both must
 * outlive it.
 */
#include "companions/texteditor/EditorDocument.h"

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "companions/texteditor/AutoCadLink.h"
#include "companions/texteditor/CommandsModule.h"
#include "companions/texteditor/EditorFiles.h"
#include "companions/texteditor/EditorOptions.h"
#include "companions/texteditor/QtText.h"
#include "companions/texteditor/SearchReplace.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextCase.h"
#include "platform/system/ShellOpen.h"
#include "platform/ui/Dialogs.h"

namespace qeltedit {

namespace {

// Margin 0 is used for line numbers, see SetLineNumbersShown.
constexpr int kBookmarkMargin = 1;
// Bookmark n is the control's marker n, so the numbers 0 to 9 also serve as bit positions in
// marker masks.
constexpr int kBookmarkCount = 10;

std::string ApplicationTitle() {
    return QApplication::applicationDisplayName().toStdString();
}

void ShowError(QWidget* parent, const std::string& text) {
    platform::MessageBox(parent, text, ApplicationTitle(),
                         platform::MB_OK | platform::MB_ICONERROR);
}

// The error_code overload makes a failed query count as "no file" instead of throwing. A folder
// gives false too.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

TEditorForm::TEditorForm(TEditorFactory& factory, TCommandsDataModule& commands, QTabWidget* pages)
    : QWidget(pages), FFactory(factory), FCommands(commands), FPages(pages) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FText = new QsciScintilla(this);
    layout->addWidget(FText);
    FText->setUtf8(true);
    // Sets the break that typing inserts; breaks already in a loaded text are not converted.
    FText->setEolMode(QsciScintilla::EolUnix);
    QFont gutter("Terminal");
    gutter.setStyleHint(QFont::TypeWriter);
    FText->setMarginsFont(gutter);
    FText->setMarginType(kBookmarkMargin, QsciScintilla::SymbolMargin);
    // One bit per bookmark: (1 << 10) - 1 is 1023, bits 0 to 9, so this margin shows the bookmark
    // markers and no others.
    FText->setMarginMarkerMask(kBookmarkMargin, (1 << kBookmarkCount) - 1);
    FText->setMarginSensitivity(kBookmarkMargin, true);
    for (int n = 0; n < kBookmarkCount; ++n) FText->markerDefine(char('0' + n), n);
    FText->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    FText->setTabIndents(true);
    FText->setBackspaceUnindents(true);
    FText->SendScintilla(QsciScintilla::SCI_SETRECTANGULARSELECTIONMODIFIER,
                         QsciScintilla::SCMOD_ALT);
    FText->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH,
                         256 * FText->fontMetrics().horizontalAdvance('0'));
    FText->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses and focus changes of the control reach eventFilter before the control handles
    // them.
    FText->installEventFilter(this);
    connect(FText, &QsciScintilla::customContextMenuRequested, this, &TEditorForm::ShowPopupMenu);
    connect(FText, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) {
                // The caret has to move first, because ToggleBookmark works on the caret's line.
                FText->setCursorPosition(line, 0);
                ToggleBookmark(0);
            });
    connect(FText, &QsciScintilla::textChanged, this, &TEditorForm::TextChanged);
    connect(FText, &QsciScintilla::cursorPositionChanged, this, &TEditorForm::StatusChange);
    connect(FText, &QsciScintilla::selectionChanged, this, &TEditorForm::StatusChange);
    connect(FText, &QsciScintilla::modificationChanged, this, &TEditorForm::StatusChange);
    if (FFactory.Options) FFactory.Options->ApplyTo(*FText);
}

TEditorForm::~TEditorForm() {
    // Covers a form destroyed without CloseDocument, for example along with its parent. After
    // CloseDocument this second call finds nothing to remove.
    FFactory.Forget(this);
}

// Keeps FEmpty, which FindEnabled and its relatives read on every status update without looking at
// the text.
void TEditorForm::TextChanged() {
    // Only a text of line breaks alone is empty; most texts are told apart without a scan.
    int length = FText->length();
    FEmpty = length == 0;
    // A break takes at most two bytes, so a text of breaks alone can't be longer than twice its
    // line count. "\r\n\r\n" has 4 bytes on 3 lines and is scanned; "abc" has 3 bytes on 1 line
    // and is known to hold text.
    if (length > 0 && length <= 2 * FText->lines()) {
        QByteArray bytes = FText->bytes(0, length);
        FEmpty =
            std::all_of(bytes.begin(), bytes.begin() + std::min<qsizetype>(length, bytes.size()),
                        [](char c) { return c == '\r' || c == '\n'; });
    }
    // Comes after FEmpty is set, since the listeners may ask for the enabled states at once.
    StatusChange();
}

void TEditorForm::StatusChange() {
    if (FFactory.ButtonSelectionMode) {
        TSelectionMode mode = FFactory.ButtonSelectionMode();
        // Setting the mode only on a difference ends the recursion: a selection signal raised by
        // the change comes back here and finds FMode already equal.
        if (mode != FMode) SetSelectionMode(mode);
    }
    emit StatusChanged();
    if (FFactory.OnStatus) FFactory.OnStatus();
}

void TEditorForm::SetSelectionMode(TSelectionMode mode) {
    // Stored before the control is told, so that a StatusChange raised by the messages below sees
    // the new mode.
    FMode = mode;
    int sci = mode == TSelectionMode::Column ? QsciScintilla::SC_SEL_RECTANGLE
              : mode == TSelectionMode::Line ? QsciScintilla::SC_SEL_LINES
                                             : QsciScintilla::SC_SEL_STREAM;
    FText->SendScintilla(QsciScintilla::SCI_SETSELECTIONMODE, sci);
    // The mode decides what a drag or a shifted move selects; plain caret moves stay moves.
    FText->SendScintilla(QsciScintilla::SCI_CANCEL);
}

void TEditorForm::Activated() {
    FFactory.SetActive(this);
    if (FFactory.OnStatus) FFactory.OnStatus();
}

void TEditorForm::BringForward() {
    if (FPages) FPages->setCurrentWidget(this);
    // Made active directly as well, because the focus event that leads to Activated may come later
    // or not at all, as when the window is inactive.
    FFactory.SetActive(this);
    FText->setFocus();
}

// An unmodified document passes without a question. Otherwise it is brought forward first, so the
// user sees which text is meant.
bool TEditorForm::ConfirmDiscardOrSave() {
    if (!IsModified()) return true;
    BringForward();
    QApplication::beep();
    std::string text = "The text in the \"" + DisplayTitle() +
                       "\" file has changed.\n\nDo you want to save the modifications?";
    switch (platform::MessageBox(this, text, ApplicationTitle(),
                                 platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
        case platform::IDYES:
            // A cancelled file dialog or a failed write returns false here, which keeps the
            // document open.
            return DoSave();
        case platform::IDNO:
            // The text stays marked as modified; discarding it is left to the caller.
            return true;
        default:
            return false;
    }
}

void TEditorForm::CloseDocument() {
    if (!FFileName.empty()) FCommands.AddRecentFile(FFileName);
    FCommands.FreeUntitledNumber(FUntitled);
    FUntitled = -1;
    // Leaves the list before the tab goes, because removing a tab can switch the current page and
    // run handlers that look at the list. CloseEverything also counts on this call to shorten the
    // list.
    FFactory.Forget(this);
    if (FPages) FPages->removeTab(FPages->indexOf(this));
    hide();
    // removeTab doesn't delete the page. Deletion waits for the event loop, as the call may come
    // from one of the form's own methods, such as DoClose.
    deleteLater();
}

// The control counts from 0, so the start of the text gives (1, 1). The column counts characters,
// and a tab is one.
QPoint TEditorForm::CaretPosition() const {
    int line = 0, index = 0;
    FText->getCursorPosition(&line, &index);
    return {index + 1, line + 1};
}

std::string TEditorForm::StateText() const {
    if (FText->isReadOnly()) return "Read Only";
    return FText->overwriteMode() ? "Overwrite" : "Insert";
}

// An untitled document takes its number on the first call and keeps it, so later calls give the
// same title. That is why the method isn't const.
std::string TEditorForm::DisplayTitle() {
    if (!FFileName.empty()) return platform::ExtractFileName(FFileName);
    if (FUntitled < 0) FUntitled = FCommands.TakeUntitledNumber();
    return "Untitled" + std::to_string(FUntitled);
}

bool TEditorForm::IsModified() const {
    return FText->isModified();
}

QsciLexer* TEditorForm::Highlighter() const {
    return FText->lexer();
}

// Replaces the text without asking, so callers holding unsaved changes must go through
// ConfirmDiscardOrSave first. An empty name gives an untitled document; a name with no file behind
// it gives an empty text that the first save writes under that name.
void TEditorForm::LoadPath(const std::string& fileName) {
    FFileName = fileName;
    if (!fileName.empty()) FCommands.SetDialogFolder(platform::ExtractFileDir(fileName));
    std::string bytes;
    if (FileExists(fileName)) {
        std::ifstream in(fileName, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        if (!in.good() && !in.eof()) ShowError(this, "Cannot open file \"" + fileName + "\".");
        bytes = std::move(all).str();
    }
    // The bytes go in as they are, NULs too, so a file not in UTF-8 is saved back unchanged.
    FText->SendScintilla(QsciScintilla::SCI_CLEARALL);
    FText->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                         bytes.data());
    // Without this, Undo could step back past the load to the text that was there before.
    FText->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    FText->setModified(false);
    UpdateCaption();
    UpdateHighlighter();
    // UpdateHighlighter applies the options only when the lexer changes; this covers a load that
    // keeps the same one.
    if (FFactory.Options) TakeSharedOptions(*FFactory.Options);
    // Called outright, so FEmpty and the status are right for the new document even if the control
    // signalled no change.
    TextChanged();
}

void TEditorForm::TakeSharedOptions(const TEditorOptions& options) {
    options.ApplyTo(*FText);
}

void TEditorForm::UpdateCaption() {
    if (FPages) FPages->setTabText(FPages->indexOf(this), Q(DisplayTitle()));
}

void TEditorForm::UpdateHighlighter() {
    QsciLexer* lexer = nullptr;
    if (!FFileName.empty())
        lexer = platform::SameText(platform::ExtractFileExt(FFileName), ".lsp")
                    ? FCommands.AutoLispHighlighter()
                    : FCommands.HighlighterForFile(FFileName);
    // Stops here when the lexer is the same object, which spares the text a new styling on each
    // Save As or reload.
    if (FText->lexer() == lexer) return;
    FText->setLexer(lexer);
    // A new lexer brings its own styles into the control, so the shared options have to go on top
    // again.
    if (FFactory.Options) FFactory.Options->ApplyTo(*FText);
}

bool TEditorForm::SaveEnabled() const {
    // An untitled document can be saved even when nothing was typed.
    return IsModified() || FFileName.empty();
}
bool TEditorForm::CopyEnabled() const {
    return FText->hasSelectedText();
}
bool TEditorForm::CutEnabled() const {
    return FText->hasSelectedText() && !FText->isReadOnly();
}
bool TEditorForm::PasteEnabled() const {
    return FText->SendScintilla(QsciScintilla::SCI_CANPASTE) != 0;
}
bool TEditorForm::UndoEnabled() const {
    return FText->isUndoAvailable();
}
bool TEditorForm::RedoEnabled() const {
    return FText->isRedoAvailable();
}
bool TEditorForm::FindEnabled() const {
    return !FEmpty;
}
bool TEditorForm::FindNextEnabled() const {
    return !FEmpty && !SearchSettings().SearchText.empty();
}
bool TEditorForm::ReplaceEnabled() const {
    return !FText->isReadOnly() && !FEmpty;
}

void TEditorForm::DoClose() {
    if (ConfirmDiscardOrSave()) CloseDocument();
}

namespace {

// Each page headed by the document's name on the left and the time of printing on the right.
class TEditorPrinter : public QsciPrinter {
public:
    // The time is taken once here, so all pages of one printout carry the same one.
    TEditorPrinter(QString title) : FTitle(std::move(title)), FTime(QDateTime::currentDateTime()) {}
    // The printer also calls this with drawing false, to work out where pages break. The area must
    // shrink by the same amount in both cases, or the measured pages would not match the printed
    // ones.
    void formatPage(QPainter& painter, bool drawing, QRect& area, int) override {
        QFontMetrics metrics(painter.font());
        if (drawing) {
            // drawText takes the baseline, not the top, hence the added ascent.
            painter.drawText(area.left(), area.top() + metrics.ascent(), FTitle);
            QString time = QLocale().toString(FTime, QLocale::ShortFormat);
            painter.drawText(area.right() - metrics.horizontalAdvance(time),
                             area.top() + metrics.ascent(), time);
        }
        // Reserves one and a half lines for the heading: with a font height of 16 the text starts
        // 24 lower.
        area.setTop(area.top() + metrics.height() * 3 / 2);
    }

private:
    QString FTitle;
    QDateTime FTime;
};

}  // namespace

void TEditorForm::DoPrint() {
    TEditorPrinter printer(Q(FFileName.empty() ? DisplayTitle() : FFileName));
    if (!platform::PrintDialog(this, printer)) return;
    // Set only after the dialog was accepted; each override must be matched by one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    printer.setDocName(Q(FFileName.empty() ? DisplayTitle() : FFileName));
    printer.printRange(FText);
    QApplication::restoreOverrideCursor();
}

// Needs a file name; DoSave and DoSaveAs see to that. The bytes are written as the control holds
// them, with no conversion of encoding or breaks.
bool TEditorForm::WriteFile() {
    QByteArray bytes = FText->bytes(0, FText->length());
    // The length is capped at the text's own, so a terminating byte that bytes() may add is not
    // saved. The view points into bytes, which must live until the write is done.
    std::string_view text(bytes.constData(),
                          static_cast<size_t>(std::min<qsizetype>(bytes.size(), FText->length())));
    std::string error;
    if (!SaveTextFile(FFileName, text, error)) {
        ShowError(this, error);
        return false;
    }
    // Cleared only after a successful write, so that after a failed one a changed text still
    // brings up the question on closing.
    FText->setModified(false);
    return true;
}

bool TEditorForm::DoSave() {
    if (FFileName.empty()) return DoSaveAs();
    return WriteFile();
}

bool TEditorForm::DoSaveAs() {
    std::string name = FFileName;
    // Cancelling leaves the name, caption and highlighter untouched.
    if (!FCommands.AskSavePath(this, name, Highlighter())) return false;
    if (name != FFileName) {
        FCommands.FreeUntitledNumber(FUntitled);
        FUntitled = -1;
    }
    // Assigned before the write because WriteFile saves to FFileName. The new name stays even when
    // the write fails.
    FFileName = name;
    UpdateCaption();
    UpdateHighlighter();
    return WriteFile();
}

void TEditorForm::RunDocument() {
    // Saving comes first because the receiver gets only the path and reads the text from disk. An
    // untitled document is not run.
    if (!RunEnabled() || !DoSave()) return;
    if (platform::SameText(platform::ExtractFileExt(FFileName), ".lsp")) {
        if (FCommands.CadLink())
            FCommands.CadLink()->SendAutoCadMacro(AutoLispLoadCommand(FFileName));
        return;
    }
    // The callback may arrive after the form is gone; the QPointer is null then and the message is
    // dropped.
    QPointer<TEditorForm> self(this);
    platform::OpenWithDefaultProgram(FFileName, [self](const std::string& reason) {
        if (self) ShowError(self, reason);
    });
}

void TEditorForm::DoReload() {
    if (FFileName.empty()) return;
    // A file that is gone leaves the text as it is: it may be the only copy now.
    if (!FileExists(FFileName)) {
        platform::MessageBox(this,
                             "The file \"" + FFileName + "\" no longer exists; the text is kept.",
                             ApplicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // Answering Yes writes the text first, so the load below reads that same text back.
    if (!ConfirmDiscardOrSave()) return;
    int line = 0, index = 0;
    // Read before LoadPath, which clears the text and the caret position with it.
    FText->getCursorPosition(&line, &index);
    LoadPath(FFileName);
    FText->setCursorPosition(std::min(line, FText->lines() - 1), 0);
}

void TEditorForm::DoCopy() {
    FText->copy();
}
void TEditorForm::DoCut() {
    FText->cut();
}
void TEditorForm::DoDelete() {
    // Unlike DoCut this leaves the clipboard alone; without a selection nothing is removed.
    FText->removeSelectedText();
}
void TEditorForm::DoPaste() {
    FText->paste();
}
void TEditorForm::DoUndo() {
    FText->undo();
}
void TEditorForm::DoRedo() {
    FText->redo();
}
void TEditorForm::DoSelectAll() {
    FText->selectAll(true);
}

void TEditorForm::ForSelectedLines(void (QsciScintilla::*change)(int line)) {
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    if (!FText->hasSelectedText()) {
        FText->getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
    } else {
        FText->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    }
    FText->beginUndoAction();
    for (int line = lineFrom; line <= lineTo; ++line) (FText->*change)(line);
    FText->endUndoAction();
}

void TEditorForm::DoIndent() {
    ForSelectedLines(&QsciScintilla::indent);
}

void TEditorForm::DoUnindent() {
    ForSelectedLines(&QsciScintilla::unindent);
}

void TEditorForm::DoMatchBracket() {
    FText->moveToMatchingBrace();
}

void TEditorForm::DoFind() {
    ShowSearchReplaceDialog(*this, FCommands, false);
}
void TEditorForm::DoReplace() {
    ShowSearchReplaceDialog(*this, FCommands, true);
}
void TEditorForm::DoFindNext() {
    SearchReplaceText(*this, false, false);
}
void TEditorForm::DoFindPrev() {
    SearchReplaceText(*this, false, true);
}

void TEditorForm::DoGotoLine() {
    std::string answer;
    if (!platform::InputQuery("Go to Line Number", "Enter Line Number", answer, this)) return;
    int line = 0;
    auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), line);
    // The whole answer must be a number: "12a", " 12", an empty answer or one too large for an int
    // is ignored without a message.
    if (ec != std::errc() || end != answer.data() + answer.size() || answer.empty()) return;
    // Numbers outside the text go to the nearest line: in a text of 120 lines "500" leads to the
    // last and "0" to the first. The inner max keeps the upper bound from falling below the lower,
    // which clamp requires.
    FText->setCursorPosition(std::clamp(line - 1, 0, std::max(0, FText->lines() - 1)), 0);
}

void TEditorForm::SetLineNumbersShown(bool shown) {
    FText->setMarginLineNumbers(0, shown);
    // The width is that of the given text, six digits in the margin's font; an empty string makes
    // the margin zero wide.
    FText->setMarginWidth(0, shown ? QString("000000") : QString());
}

bool TEditorForm::LineNumbersShown() const {
    return FText->marginLineNumbers(0) && FText->marginWidth(0) > 0;
}

void TEditorForm::ToggleBookmark(int number) {
    if (number < 0 || number >= kBookmarkCount) return;
    int line = 0, index = 0;
    FText->getCursorPosition(&line, &index);
    // Has to be read before markerDeleteAll wipes the answer. For bookmark 3 the bit is 1 << 3,
    // which is 8.
    bool here = (FText->markersAtLine(line) & (1u << number)) != 0;
    // Removing the marker everywhere keeps each number on one line at most, which BookmarkLine
    // relies on when it takes the first match.
    FText->markerDeleteAll(number);
    if (!here) FText->markerAdd(line, number);
}

void TEditorForm::GotoBookmark(int number) {
    int line = BookmarkLine(number);
    if (line >= 0) FText->setCursorPosition(line, 0);
}

int TEditorForm::BookmarkLine(int number) const {
    if (number < 0 || number >= kBookmarkCount) return -1;
    return FText->markerFindNext(0, 1u << number);
}

void TEditorForm::CopySelectionOrLine() {
    if (FText->hasSelectedText()) {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        FText->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        FText->copy();
        // Moves the caret to the start of the former selection, which also drops the selection.
        FText->setCursorPosition(lineFrom, indexFrom);
        return;
    }
    int line = 0, index = 0;
    FText->getCursorPosition(&line, &index);
    long from = FText->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    long to = line + 1 < FText->lines()
                  ? FText->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                  : FText->length();
    // The range goes to the clipboard without touching the selection or the caret.
    FText->SendScintilla(QsciScintilla::SCI_COPYRANGE, static_cast<unsigned long>(from), to);
}

bool TEditorForm::RunKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
    constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    constexpr Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    struct TKeyCommand {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        int Message;                // a command of the control, or 0
        void (TEditorForm::*Do)();  // else one of ours
    };
    // Each row fills either Message or Do. With Message 0 the method pointer is called unchecked,
    // so it must not be null.
    static const TKeyCommand keys[] = {
        {Qt::Key_I, shiftCtrl, 0, &TEditorForm::DoIndent},
        {Qt::Key_U, shiftCtrl, 0, &TEditorForm::DoUnindent},
        {Qt::Key_B, shiftCtrl, 0, &TEditorForm::DoMatchBracket},
        {Qt::Key_F11, {}, 0, &TEditorForm::DoMatchBracket},
        {Qt::Key_F12, {}, 0, &TEditorForm::DoMatchBracket},
        {Qt::Key_T, ctrl, QsciScintilla::SCI_DELWORDRIGHT, nullptr},
        {Qt::Key_Y, ctrl, QsciScintilla::SCI_LINEDELETE, nullptr},
        {Qt::Key_Y, shiftCtrl, QsciScintilla::SCI_DELLINERIGHT, nullptr},
        {Qt::Key_M, ctrl, QsciScintilla::SCI_NEWLINE, nullptr},
    };
    for (const TKeyCommand& k : keys) {
        // Modifiers must match exactly; this tells Ctrl+Y, which deletes the line, from
        // Shift+Ctrl+Y, which deletes to its end.
        if (k.Key != key || k.Modifiers != modifiers) continue;
        if (k.Message)
            FText->SendScintilla(static_cast<unsigned>(k.Message));
        else
            (this->*k.Do)();
        return true;
    }
    return false;
}

// Tries the fixed keys first, then the table of RunKeyCommand, then the bookmark digits. Returning
// true keeps the key from the control; whatever matches nothing goes on to it as usual.
bool TEditorForm::eventFilter(QObject* watched, QEvent* event) {
    // The focus event is only noted here and still passed on below.
    if (watched == FText && event->type() == QEvent::FocusIn) Activated();
    if (watched != FText || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    bool keypad = (key->modifiers() & Qt::KeypadModifier) != 0;
    switch (key->key()) {
        case Qt::Key_Insert:
            DoPaste();
            return true;
        case Qt::Key_Asterisk:
            // The main keyboard's * has the same key code; without the keypad modifier it leaves
            // the switch and is typed as text.
            if (!keypad) break;
            DoUndo();
            return true;
        case Qt::Key_Plus:
            if (!keypad) break;
            CopySelectionOrLine();
            return true;
        case Qt::Key_Minus:
            if (!keypad) break;
            DoCut();
            return true;
        case Qt::Key_F5:
            DoFind();
            return true;
        case Qt::Key_F6:
            DoReplace();
            return true;
        default:
            break;
    }
    // The keypad bit is taken off because the table compares modifiers exactly.
    if (RunKeyCommand(key->key(), key->modifiers() & ~Qt::KeypadModifier)) return true;
    // The digit keys have consecutive codes, so Key_7 gives 7 and other keys fall outside 0 to 9.
    // A digit without Ctrl is left for typing.
    int digit = key->key() - Qt::Key_0;
    Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (digit >= 0 && digit <= 9 && (mods & Qt::ControlModifier)) {
        if (mods & Qt::ShiftModifier)
            ToggleBookmark(digit);
        else
            GotoBookmark(digit);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TEditorForm::ShowPopupMenu(const QPoint& at) {
    QMenu menu(this);
    for (TEditorCommand c : {actFileClose, actEditRedo, actEditCut, actEditCopy, actEditPaste,
                             actEditDelete, actEditSelectAll, actReload})
        menu.addAction(FCommands.Action(c));
    QMenu* toggle = menu.addMenu("Toggle bookmarks");
    QMenu* go = menu.addMenu("Goto bookmarks");
    for (int n = 0; n < kBookmarkCount; ++n) {
        QString caption = QString("Bookmark &%1").arg(n);
        // n is captured by value, as the entry is triggered after the loop has ended. The bookmark
        // goes to the caret's line, not the line under the pointer.
        toggle->addAction(caption, this, [this, n] { ToggleBookmark(n); });
        go->addAction(caption, this, [this, n] { GotoBookmark(n); });
    }
    menu.exec(FText->mapToGlobal(at));
}

TEditorForm* TEditorFactory::NewInTab(QTabWidget* pages, TCommandsDataModule& commands) {
    auto* form = new TEditorForm(*this, commands, pages);
    // Listed before the tab is added, so handlers run by the tab change already find the document.
    // The list doesn't own the form; its Qt parent does.
    FDocuments.push_back(form);
    // The caption stays empty until LoadPath sets it, for an untitled document by a call with an
    // empty name.
    pages->addTab(form, QString());
    pages->setCurrentWidget(form);
    FActive = form;
    form->TextControl()->setFocus();
    return form;
}

// Only asks and closes nothing: after a refusal all documents are still open, though some may have
// been saved by then.
bool TEditorFactory::MayCloseAll() {
    for (int i = DocumentCount() - 1; i >= 0; --i)
        if (!FDocuments[static_cast<size_t>(i)]->ConfirmDiscardOrSave()) return false;
    return true;
}

void TEditorFactory::CloseEverything() {
    while (!FDocuments.empty()) FDocuments.back()->CloseDocument();
}

TEditorForm* TEditorFactory::DocumentAt(int index) const {
    return index >= 0 && index < DocumentCount() ? FDocuments[static_cast<size_t>(index)] : nullptr;
}

// Deletes nothing and may be called twice for the same document. Active() is null afterwards if
// this was the active one, until another takes its place.
void TEditorFactory::Forget(TEditorForm* document) {
    std::erase(FDocuments, document);
    if (FActive == document) FActive = nullptr;
}

}  // namespace qeltedit

#include "moc_EditorDocument.cpp"
