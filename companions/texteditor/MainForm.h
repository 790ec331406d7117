#pragma once
// The text editor's main window: one tab a document, the menus, tool bar and status bar, the
// settings file, opening files and the recent-files list; and its about box.
#include <QDialog>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QTabWidget;

namespace qeltedit {

class TCommandsDataModule;
class TEditorFactory;
class TEditorForm;
class TfDDE;
struct TEditorOptions;

enum TMainAction : uint8_t {
    actFileNew,
    actFileOpen,
    actLoadFileList,
    actSaveFileList,
    actFileCloseAll,
    actFileExit,
    actViewStatusBar,
    actToolsOptions,
    actHelpAbout,
    actNormalSelection,
    actColumnSelection,
    actLineSelection,
    actLineNumbers,
    MainActionCount
};

inline constexpr const char* EditorTitle = "QEL Text Editor";

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // settingsFile: where the settings are read from now and written to at the end.
    TMainForm(std::string settingsFile, const std::string& autoLispIni);
    ~TMainForm() override;

    // Opens a file in a new tab, or switches to the tab that shows it; an empty name gives a new
    // untitled document.
    void OpenFile(const std::string& fileName);

    TEditorFactory& Factory() { return *FFactory; }
    TCommandsDataModule& Commands() { return *FCommands; }
    TEditorOptions& Options() { return *FOptions; }
    QTabWidget* Pages() const { return FPages; }
    QAction* Action(TMainAction action) const { return FActions[action]; }
    QString StatusText(int panel) const;
    // Refreshes the status bar and the actions' enable states.
    void UpdateStatus();
    std::string LastFilesList() const { return FLastFilesList; }

public slots:
    void FileNew();
    void FileOpen();
    void LoadFileList();
    void SaveFileList();
    void CloseAll();
    void ToggleStatusBar();
    void ToolsOptions();
    void HelpAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void LoadSettings();
    void SaveSettings();
    void FillRecentMenu();
    void TabChanged();

    std::string FSettingsFile;
    std::unique_ptr<TEditorFactory> FFactory;
    std::unique_ptr<TEditorOptions> FOptions;
    std::unique_ptr<TfDDE> FCadLink;
    TCommandsDataModule* FCommands = nullptr;
    QTabWidget* FPages = nullptr;
    std::array<QAction*, MainActionCount> FActions{};
    std::array<QLabel*, 4> FPanels{};
    QMenu* FRecentMenu = nullptr;
    std::string FLastFilesList;
};

class TdlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit TdlgAbout(QWidget* parent = nullptr);
};

}  // namespace qeltedit
