#pragma once
// The user's own buttons on the main tool bar: a program or a shortcut dropped on the bar
// becomes a button that starts its program with the focused file, the current folder, the
// selected files or a list file describing the focused file. Each is kept as one definition
// text of fields joined by "||": target, start path, parameter mode, hint, all selected files,
// and the optional list file.
#include <QDialog>
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace qeldesk {

class Tfrv;

// The start path that means the folder shown when the button is clicked.
inline constexpr const char* kCurrentFolder = "<Current Folder>";

// The parameter modes, in the order of the dialog's choices.
enum TToolMode : uint8_t {
    tmFolderAndFile,
    tmFolderOnly,
    tmFileNameOnly,
    tmWithoutParameters,
    tmDescriptionFields
};

// What a click has to work with.
struct TToolContext {
    std::string CurrentDir;                  // the folder listed, ending in "/"
    std::string StartFolder;                 // the start path as resolved, empty for none
    std::string FocusedFile;                 // the focused file's path; empty with none
    std::vector<std::string> SelectedNames;  // of CurrentDir
    bool HasFiles = false;
};

// What a click does: write the list file (when ListFile is set) naming ListFolder and the file
// ListName of it, then start Program with the arguments in Folder, when Start.
struct TToolStart {
    bool Start = false;
    std::string Program;
    std::vector<std::string> Args;
    std::string Folder;
    std::string ListFile;
    std::string ListFolder, ListName;
};

TToolStart PlanToolStart(const std::string& definition, const TToolContext& context);
// The list file's lines: the folder, the file's name and its description's lines, each ended by
// CR LF; only the folder without a file.
std::string ToolListFileText(const std::string& folder, const std::string& name,
                             const std::string& description);
// Writes it, replacing any older file; false when it cannot be written.
bool WriteToolListFile(const std::string& path, const std::string& folder, const std::string& name,
                       const std::string& description);

// The settings form of a button.
class TsetButton : public QDialog {
    Q_OBJECT
public:
    explicit TsetButton(QWidget* parent = nullptr);

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* Modes = nullptr;
    QLineEdit* edit1 = nullptr;  // "Start Path"
    QLineEdit* lfname = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

class TToolButtons : public QObject {
    Q_OBJECT
public:
    // Takes the definitions kept in the settings; those whose target is gone are dropped.
    explicit TToolButtons(Tfrv& window);

    // A dropped program or shortcut: asks its settings and adds its button.
    void DropFileTarget3Drop(const std::vector<std::string>& paths);
    // Creates the button of a definition; false (and nothing kept) when its target is gone.
    bool AddToolButton(const std::string& definition);
    void CustomClick(QToolButton* button);
    // "&Delete" of a button's menu.
    void Delete1Click(QToolButton* button);
    // "Register QEL OCXs": runs regqelocx from the program folder, when it is there, and waits.
    void RegisterQELOCXs1Click();

    // The definitions in the order of their buttons, and the buttons.
    const std::vector<std::string>& Definitions() const { return FDefinitions; }
    const std::vector<QToolButton*>& Buttons() const { return FButtons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TToolContext ContextFor(const std::string& startPath) const;
    void KeepDefinitions();

    Tfrv& FWindow;
    QMenu* mnButt;
    std::vector<std::string> FDefinitions;
    std::vector<QToolButton*> FButtons;
};

}  // namespace qeldesk
