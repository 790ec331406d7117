#pragma once
// One open file of the text editor: a page with its text control, and the factory that makes
// documents in the main window's tabs and keeps the list of them. The main window and the
// commands act on the active document only through its operations here.
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QsciLexer;
class QsciScintilla;
class QTabWidget;

namespace qeltedit {

class TCommandsDataModule;
class TEditorFactory;
struct TEditorOptions;

// Selection modes the main window's buttons choose.
enum class TSelectionMode : uint8_t { Normal, Column, Line };

class TEditorForm : public QWidget {
    Q_OBJECT
public:
    TEditorForm(TEditorFactory& factory, TCommandsDataModule& commands, QTabWidget* pages);
    ~TEditorForm() override;

    QsciScintilla* TextControl() const { return FText; }

    void BringForward();
    // The unsaved-changes question; true when the document may close.
    bool ConfirmDiscardOrSave();
    // Recent-files entry, untitled number given back, tab closed (the form is deleted later).
    void CloseDocument();
    QPoint CaretPosition() const;  // (column, line), both from 1
    std::string StateText() const;
    const std::string& FilePath() const { return FFileName; }
    std::string DisplayTitle();
    bool IsModified() const;
    void LoadPath(const std::string& fileName);
    void TakeSharedOptions(const TEditorOptions& options);
    QsciLexer* Highlighter() const;

    bool SaveEnabled() const;
    bool RunEnabled() const { return !FFileName.empty(); }
    bool CopyEnabled() const;
    bool CutEnabled() const;
    bool PasteEnabled() const;
    bool UndoEnabled() const;
    bool RedoEnabled() const;
    bool FindEnabled() const;
    bool FindNextEnabled() const;
    bool ReplaceEnabled() const;

    void DoClose();
    void DoPrint();
    bool DoSave();
    bool DoSaveAs();
    void RunDocument();
    void DoReload();
    void DoCopy();
    void DoCut();
    void DoDelete();
    void DoPaste();
    void DoUndo();
    void DoRedo();
    void DoSelectAll();
    void DoIndent();
    void DoUnindent();
    void DoMatchBracket();
    void DoFind();
    void DoFindNext();
    void DoFindPrev();
    void DoReplace();
    void DoGotoLine();
    void SetLineNumbersShown(bool shown);
    bool LineNumbersShown() const;
    void SetSelectionMode(TSelectionMode mode);

    // Bookmarks 0 to 9: set on the caret's line, or cleared when it is there already.
    void ToggleBookmark(int number);
    void GotoBookmark(int number);
    int BookmarkLine(int number) const;  // -1 when not set

    // The numeric-pad + key: copies the selection, or the caret's line with its break.
    void CopySelectionOrLine();

    bool SearchFromCaret() const { return FSearchFromCaret; }
    void SetSearchFromCaret(bool fromCaret) { FSearchFromCaret = fromCaret; }

signals:
    void StatusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCaption();
    void UpdateHighlighter();
    bool WriteFile();
    void ShowPopupMenu(const QPoint& at);
    void Activated();
    void TextChanged();
    // The control's own keys of the editor; true when key was one of them.
    bool RunKeyCommand(int key, Qt::KeyboardModifiers modifiers);
    // One undo step that changes every line of the selection, or the caret's line.
    void ForSelectedLines(void (QsciScintilla::*change)(int line));
    void StatusChange();

    TEditorFactory& FFactory;
    TCommandsDataModule& FCommands;
    QTabWidget* FPages;
    QsciScintilla* FText = nullptr;
    std::string FFileName;
    int32_t FUntitled = -1;
    bool FSearchFromCaret = false;
    TSelectionMode FMode = TSelectionMode::Normal;
    bool FEmpty = true;
};

class TEditorFactory {
public:
    TEditorForm* NewInTab(QTabWidget* pages, TCommandsDataModule& commands);
    // Asks every document from the last to the first; false at the first refusal.
    bool MayCloseAll();
    // Closes every document from the last to the first without asking.
    void CloseEverything();
    int DocumentCount() const { return static_cast<int>(FDocuments.size()); }
    TEditorForm* DocumentAt(int index) const;
    void Forget(TEditorForm* document);

    TEditorForm* Active() const { return FActive; }
    void SetActive(TEditorForm* document) { FActive = document; }

    // Said when the active document or its state changes.
    std::function<void()> OnStatus;
    // The mode the main window's selection buttons choose, taken on every status change.
    std::function<TSelectionMode()> ButtonSelectionMode;
    // The shared editor options every document takes.
    const TEditorOptions* Options = nullptr;

private:
    std::vector<TEditorForm*> FDocuments;
    TEditorForm* FActive = nullptr;
};

}  // namespace qeltedit
