#pragma once
// Find, find next, find previous and replace in the text editor's documents: the search,
// replace and confirmation dialogs and the settings remembered for the whole run.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace qeltedit {

class TCommandsDataModule;
class TEditorForm;

struct TSearchSettings {
    bool Backwards = false;
    bool CaseSensitive = false;
    bool FromCaret = false;
    bool SelectedOnly = false;
    bool WholeWords = false;
    std::string SearchText;
    std::string ReplaceText;
};

// The settings of the program's run, shared by all documents.
TSearchSettings& SearchSettings();

// Sounds when a search finds nothing; a test puts a counter here. Returns the previous one.
std::function<void()> SetSearchBeep(std::function<void()> beep);

class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(QWidget* parent = nullptr);

    void SetSettings(const TSearchSettings& settings);
    // The options and the search text (and replacement) as the dialog holds them.
    void TakeSettings(TSearchSettings& settings) const;
    std::string SearchText() const;
    void SetSearchText(const std::string& text);
    std::vector<std::string> SearchHistory() const;
    void SetSearchHistory(const std::vector<std::string>& history);

    void accept() override;

    QComboBox* SearchCombo = nullptr;
    QCheckBox* CaseSensitive = nullptr;
    QCheckBox* WholeWords = nullptr;
    QCheckBox* FromCaret = nullptr;
    QCheckBox* SelectedOnly = nullptr;
    QRadioButton* Forward = nullptr;
    QRadioButton* Backward = nullptr;

protected:
    void AddRow(const char* caption, QComboBox*& combo);

private:
    class QGridLayout* FGrid = nullptr;
};

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget* parent = nullptr);

    std::string ReplaceText() const;
    void SetReplaceText(const std::string& text);
    std::vector<std::string> ReplaceHistory() const;
    void SetReplaceHistory(const std::vector<std::string>& history);

    void accept() override;

    QComboBox* ReplaceCombo = nullptr;
};

class TConfirmReplaceDialog : public QDialog {
    Q_OBJECT
public:
    TConfirmReplaceDialog(QWidget* parent, const std::string& searchText);
    QLabel* Question = nullptr;
};

// The search or replace dialog for a document; on OK the search runs.
void ShowSearchReplaceDialog(TEditorForm& document, TCommandsDataModule& commands, bool replace);
// Searches (and replaces) with the remembered settings; false when nothing was found.
bool SearchReplaceText(TEditorForm& document, bool replace, bool backwards);

}  // namespace qeltedit
