#pragma once
// What the text editor's documents share: the command actions bound to menus, tool bar and
// popup menus (each acting on the active document), the open and save dialogs, the highlighters,
// the recent files, the numbers of untitled documents and the search and replacement histories.
#include <QObject>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "companions/texteditor/Highlighters.h"

class QAction;
class QWidget;

namespace qeltedit {

class TEditorFactory;
class TfDDE;

enum TEditorCommand : uint8_t {
    actFileSave,
    actFileSaveAs,
    actFileClose,
    actFilePrint,
    actFileRun,
    actReload,
    actEditCut,
    actEditCopy,
    actEditPaste,
    actEditDelete,
    actEditUndo,
    actEditRedo,
    actEditSelectAll,
    actEditIndent,
    acUnIndent,
    actMatchBracket,
    actSearchFind,
    actSearchf5,
    actSearchFindNext,
    actSearchFindPrev,
    actSearchReplace,
    actGotoline,
    EditorCommandCount
};

inline constexpr size_t MaxRecentFiles = 5;
inline constexpr size_t MaxHistory = 10;
inline constexpr const char* StandardFilter = "Text files|*.txt|Lisp|*.lsp|All files|*.*|";

class TCommandsDataModule : public QObject {
    Q_OBJECT
public:
    // autoLispIni: the general highlighter's settings file, empty when there is none.
    TCommandsDataModule(TEditorFactory& factory, const std::string& autoLispIni,
                        QObject* parent = nullptr);
    ~TCommandsDataModule() override;

    QAction* Action(TEditorCommand command) const { return FActions[command]; }
    // Enables each action by its test on the active document.
    void UpdateActions();

    void SetCadLink(TfDDE* link) { FCadLink = link; }
    TfDDE* CadLink() const { return FCadLink; }

    const std::vector<THighlighter>& Highlighters() const { return FHighlighters; }
    QsciLexer* AutoLispHighlighter() const { return FGeneral; }
    // The highlighter of a file by its extension; none for a name without one.
    QsciLexer* HighlighterForFile(const std::string& fileName) const;
    std::string OpenFilter() const { return FOpenFilter; }

    // Starting folder of the open and save dialogs.
    const std::string& DialogFolder() const { return FDialogFolder; }
    void SetDialogFolder(std::string folder) { FDialogFolder = std::move(folder); }
    // The open dialog; true with the chosen path.
    bool AskOpenPath(QWidget* parent, std::string& fileName);
    // The save dialog for a document's name (empty when untitled) and highlighter; the
    // highlighter's own filter, even an empty one, else the standard filter.
    bool AskSavePath(QWidget* parent, std::string& fileName, const QsciLexer* highlighter);

    void AddRecentFile(const std::string& path);
    void RemoveRecentFile(const std::string& path);
    size_t RecentFileCount() const { return FRecent.size(); }
    std::string RecentFile(size_t index) const;

    int32_t TakeUntitledNumber();
    void FreeUntitledNumber(int32_t number);

    std::vector<std::string>& SearchHistory() { return FSearchHistory; }
    std::vector<std::string>& ReplaceHistory() { return FReplaceHistory; }

private:
    void Run(TEditorCommand command);

    TEditorFactory& FFactory;
    TfDDE* FCadLink = nullptr;
    std::array<QAction*, EditorCommandCount> FActions{};
    std::vector<THighlighter> FHighlighters;
    QsciLexer* FGeneral = nullptr;
    std::string FOpenFilter;
    std::string FDialogFolder;
    std::vector<std::string> FRecent;
    std::vector<bool> FUntitled;
    std::vector<std::string> FSearchHistory;
    std::vector<std::string> FReplaceHistory;
};

// Puts text at the top of a history (moved there when present), keeping max entries; an empty
// text is not added.
void AddToHistory(std::vector<std::string>& history, const std::string& text,
                  size_t max = MaxHistory);

}  // namespace qeltedit
