/*
 * Connects the editor's commands with the active document and keeps the lists its documents share.
 * The constructor makes one QAction for each table row and stores it under its command's enum
 * value; a triggered action goes to Run, which asks the factory for the active document, tests the
 * command with Enabled, calls the document's method and refreshes the actions through
 * UpdateActions. Adding a command therefore means an enum value, a table row and a case in Run,
 * plus one in Enabled if it needs more than an open document.
 */
#include "companions/texteditor/CommandsModule.h"

#include <QAction>
#include <QKeySequence>
#include <algorithm>

#include "companions/texteditor/EditorDocument.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextCase.h"
#include "platform/ui/Dialogs.h"

namespace qeltedit {

namespace {

// A null Hint leaves the action's default tool tip, and a null Shortcut leaves it without a key.
struct TCommandRow {
    TEditorCommand Command;
    const char* Caption;
    const char* Hint;
    const char* Shortcut;
};

// One row a command; the enable test and the work are in Enabled and Run below.
constexpr TCommandRow kCommands[] = {
    {actFileSave, "&Save", nullptr, "Ctrl+S"},
    {actFileSaveAs, "Save &As...", nullptr, nullptr},
    {actFileClose, "&Close", nullptr, "Ctrl+F4"},
    {actFilePrint, "&Print...", nullptr, "Ctrl+P"},
    {actFileRun, "&Run", "Run File", "F9"},
    {actReload, "Reload File", nullptr, nullptr},
    {actEditCut, "Cu&t", nullptr, "Ctrl+X"},
    {actEditCopy, "&Copy", nullptr, "Ctrl+C"},
    {actEditPaste, "&Paste", nullptr, "Ctrl+V"},
    {actEditDelete, "De&lete", nullptr, nullptr},
    {actEditUndo, "&Undo", nullptr, "Ctrl+Z"},
    {actEditRedo, "&Redo", nullptr, "Shift+Ctrl+Z"},
    {actEditSelectAll, "Select &All", nullptr, "Ctrl+A"},
    {actEditIndent, "BlockIndent", "Indent Sekection (Shift+Ctrl+I)", nullptr},
    {acUnIndent, "Block UnIndent", "UnIndent selection (Shift+Ctrl+U)", nullptr},
    {actMatchBracket, "Match Bracket", "Match Bracket  (F12)", nullptr},
    {actSearchFind, "&Find...", nullptr, "Ctrl+F"},
    {actSearchf5, "Search", nullptr, "F5"},
    {actSearchFindNext, "Find &Next", nullptr, "F3"},
    {actSearchFindPrev, "Find &Previous", nullptr, "Shift+F3"},
    {actSearchReplace, "&Replace...", nullptr, "Ctrl+H"},
    {actGotoline, "&Goto Line Number", nullptr, "Ctrl+G"},
};
// UpdateActions goes through every slot of FActions without a null test, so each command needs its
// row. The assertion compares only the number of rows: one command listed twice in place of
// another would still pass.
static_assert(std::size(kCommands) == EditorCommandCount);

// Without a document nothing is enabled. Commands that have no case of their own, such as Save As
// or Goto Line, need only an open document.
bool Enabled(TEditorCommand command, TEditorForm* d) {
    if (!d) return false;
    switch (command) {
        case actFileSave:
            return d->SaveEnabled();
        case actFileRun:
            return d->RunEnabled();
        case actEditCut:
        case actEditDelete:
            return d->CutEnabled();
        case actEditCopy:
            return d->CopyEnabled();
        case actEditPaste:
            return d->PasteEnabled();
        case actEditUndo:
            return d->UndoEnabled();
        case actEditRedo:
            return d->RedoEnabled();
        case actSearchFind:
        case actSearchf5:
            return d->FindEnabled();
        case actSearchFindNext:
        case actSearchFindPrev:
            return d->FindNextEnabled();
        case actSearchReplace:
            return d->ReplaceEnabled();
        default:
            return true;
    }
}

}  // namespace

// Entries are compared exactly, case included. With max 3, adding b to a, b, c gives b, a, c, and
// adding d then gives d, b, a. `text` must not be a reference into `history`, whose elements move
// during the erase.
void AddToHistory(std::vector<std::string>& history, const std::string& text, size_t max) {
    if (text.empty()) return;
    std::erase(history, text);
    history.insert(history.begin(), text);
    if (history.size() > max) history.resize(max);
}

TCommandsDataModule::TCommandsDataModule(TEditorFactory& factory, const std::string& autoLispIni,
                                         QObject* parent)
    : QObject(parent), FFactory(factory) {
    for (const TCommandRow& row : kCommands) {
        // The module is the parent, so Qt deletes the actions together with it; FActions only
        // points to them.
        auto* action = new QAction(row.Caption, this);
        if (row.Hint) action->setToolTip(row.Hint);
        if (row.Shortcut) action->setShortcut(QKeySequence(row.Shortcut));
        // The lambda keeps its own copy of the value, which it needs long after the loop has
        // ended.
        TEditorCommand command = row.Command;
        connect(action, &QAction::triggered, this, [this, command] { Run(command); });
        FActions[command] = action;
    }
    // FGeneral is handed over here and used by the next step, so the list has to be built before
    // the settings are loaded.
    FHighlighters = ListHighlighters(this, &FGeneral);
    if (!autoLispIni.empty()) LoadGeneralHighlighter(FGeneral, autoLispIni);
    // StandardFilter ends with a bar, so the highlighters' filters can be appended without another
    // separator.
    FOpenFilter = std::string(StandardFilter) + JoinHighlighterFilters(FHighlighters);
}

TCommandsDataModule::~TCommandsDataModule() = default;

void TCommandsDataModule::UpdateActions() {
    TEditorForm* active = FFactory.Active();
    for (size_t i = 0; i < EditorCommandCount; ++i) {
        // The loop index doubles as the command, which relies on the enum counting up from 0
        // without gaps.
        auto command = static_cast<TEditorCommand>(i);
        // Reload stays available: without a document it does nothing.
        FActions[i]->setEnabled(command == actReload || Enabled(command, active));
    }
}

// The enable test is repeated here because an action's state dates from the last UpdateActions,
// and the document may have changed since.
void TCommandsDataModule::Run(TEditorCommand command) {
    TEditorForm* d = FFactory.Active();
    if (!d || !Enabled(command, d)) return;
    switch (command) {
        case actFileSave:
            d->DoSave();
            break;
        case actFileSaveAs:
            d->DoSaveAs();
            break;
        case actFileClose:
            d->DoClose();
            break;
        case actFilePrint:
            d->DoPrint();
            break;
        case actFileRun:
            d->RunDocument();
            break;
        case actReload:
            d->DoReload();
            break;
        case actEditCut:
            d->DoCut();
            break;
        case actEditCopy:
            d->DoCopy();
            break;
        case actEditPaste:
            d->DoPaste();
            break;
        case actEditDelete:
            d->DoDelete();
            break;
        case actEditUndo:
            d->DoUndo();
            break;
        case actEditRedo:
            d->DoRedo();
            break;
        case actEditSelectAll:
            d->DoSelectAll();
            break;
        case actEditIndent:
            d->DoIndent();
            break;
        case acUnIndent:
            d->DoUnindent();
            break;
        case actMatchBracket:
            d->DoMatchBracket();
            break;
        // Both search commands open the same search; they differ in caption and key.
        case actSearchFind:
        case actSearchf5:
            d->DoFind();
            break;
        case actSearchFindNext:
            d->DoFindNext();
            break;
        case actSearchFindPrev:
            d->DoFindPrev();
            break;
        case actSearchReplace:
            d->DoReplace();
            break;
        case actGotoline:
            d->DoGotoLine();
            break;
        // This value is no command. Its case completes the switch without a default, so a compiler
        // that checks enum switches can point out a new command that is not handled.
        case EditorCommandCount:
            break;
    }
    // `d` is not used after the switch, since a command such as Close may change which document is
    // active; UpdateActions asks the factory again.
    UpdateActions();
}

// The path is cut down to the file name first, so a dot in a folder's name is not taken for the
// start of an extension. Null means that no highlighter matches.
QsciLexer* TCommandsDataModule::HighlighterForFile(const std::string& fileName) const {
    const THighlighter* h = FindHighlighterByExtension(
        FHighlighters, platform::ExtractFileExt(platform::ExtractFileName(fileName)));
    return h ? h->Lexer : nullptr;
}

// The dialog works on a local name, which starts as the folder with a closing delimiter or as
// empty. `fileName` changes only when the user confirms.
bool TCommandsDataModule::AskOpenPath(QWidget* parent, std::string& fileName) {
    std::string name = FDialogFolder.empty()
                           ? std::string()
                           : platform::IncludeTrailingPathDelimiter(FDialogFolder);
    if (!platform::OpenFileDialog(parent, "Open", FOpenFilter, name)) return false;
    fileName = name;
    return true;
}

bool TCommandsDataModule::AskSavePath(QWidget* parent, std::string& fileName,
                                      const QsciLexer* highlighter) {
    // This filter remains when there is no highlighter or when the given one is not in the list.
    std::string filter = StandardFilter;
    if (highlighter)
        for (const THighlighter& h : FHighlighters)
            if (h.Lexer == highlighter) filter = h.Filter;
    std::string name = fileName;
    // A confirmed but empty name is treated like a cancelled dialog, and `fileName` keeps its
    // value.
    if (!platform::SaveFileDialog(parent, "Save As", filter, name) || name.empty()) return false;
    fileName = name;
    return true;
}

// The old entry is removed first, so a file opened again moves to the top instead of appearing
// twice. With the list full, a new path pushes out the last one. `path` must not refer to an entry
// of FRecent, as the removal moves them.
void TCommandsDataModule::AddRecentFile(const std::string& path) {
    RemoveRecentFile(path);
    FRecent.insert(FRecent.begin(), path);
    if (FRecent.size() > MaxRecentFiles) FRecent.resize(MaxRecentFiles);
}

// Names are compared with SameText, not byte by byte as in AddToHistory. A path that is not listed
// changes nothing.
void TCommandsDataModule::RemoveRecentFile(const std::string& path) {
    std::erase_if(FRecent, [&](const std::string& p) { return platform::SameText(p, path); });
}

// An index past the end gives an empty string, so a caller need not check the count first.
std::string TCommandsDataModule::RecentFile(size_t index) const {
    return index < FRecent.size() ? FRecent[index] : std::string();
}

// Gives the lowest free number, counted from 1; slot i stands for number i + 1. With slots true,
// false, true the result is 2; with all three taken a slot is added and the result is 4.
int32_t TCommandsDataModule::TakeUntitledNumber() {
    auto free = std::find(FUntitled.begin(), FUntitled.end(), false);
    // The position is worked out before push_back, which may move the storage and make the
    // iterator invalid.
    size_t at = static_cast<size_t>(free - FUntitled.begin());
    if (free == FUntitled.end())
        FUntitled.push_back(true);
    else
        *free = true;
    return static_cast<int32_t>(at + 1);
}

// Numbers outside the list, 0 included, are ignored. The slot is only marked free and the list
// never shrinks, so the next untitled document can take the number again.
void TCommandsDataModule::FreeUntitledNumber(int32_t number) {
    if (number >= 1 && static_cast<size_t>(number) <= FUntitled.size())
        FUntitled[static_cast<size_t>(number - 1)] = false;
}

}  // namespace qeltedit

#include "moc_CommandsModule.cpp"
