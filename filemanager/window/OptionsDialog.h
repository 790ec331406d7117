#pragma once
// The "Options" dialog: nine pages of settings. It lives from start to end and doubles as the
// store other parts of the program read their switches from (Checked, ItemIndex, LookupViewer).
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QFontComboBox;
class QKeySequenceEdit;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;

namespace qeldesk {

class TColorPickerButton;
class Tfrv;
struct TViewLook;

// The base CAD application's path names BricsCAD.
extern bool IsBricsCAD;

class TPagesDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPagesDlg(Tfrv* frv, QWidget* parent = nullptr);
    ~TPagesDlg() override;

    // Stored switches, by control name ("cbxDatacad", "rgDelimiter", ...).
    bool Checked(const std::string& name) const;
    void SetChecked(const std::string& name, bool on);
    int32_t ItemIndex(const std::string& name) const;
    // The application registered for an extension given without its dot, any letter case.
    std::string LookupViewer(const std::string& extension) const;

    void FormActivate();
    void OKBtnClick();
    void CancelClick();
    void BuildFontPathList();
    void RestoreStored();
    void SaveStored();
    void btnexaddClick();
    void btnexeditClick();
    void btnexdelClick();
    void btnFontAddClick(const std::string& folder);
    void btnFontDeleteClick();
    void btnFontMoveClick(int32_t step);
    void cbxDatacadClick();
    // Registers htCapture as the system-wide capture key; false when it could not be.
    bool RegisterCaptureHotKey();
    void htCaptureExit();
    void SaveCustomColors();
    void ShowOptions();  // the "&Options" command: shown without a nested event loop

    QTabWidget* Pages = nullptr;
    QCheckBox *cbxMaximize = nullptr, *cbxtrack = nullptr, *cbxGrid = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *cbxPFD = nullptr;
    QLineEdit *edBCaption = nullptr, *dlgAName = nullptr, *dlgacadCfg = nullptr;
    QLineEdit *dlgDatacadexe = nullptr, *dlgDatacadview = nullptr, *cbxCachname = nullptr;
    QLineEdit *flapp = nullptr, *edext = nullptr;
    QFontComboBox *FontComboBox1 = nullptr, *FontComboBox2 = nullptr;
    QListWidget* lstFontPath = nullptr;
    QTreeWidget* lvex = nullptr;
    QKeySequenceEdit* htCapture = nullptr;
    std::string FCadCaption;

private:
    void FormCreate();
    void CreateAppearancePage();
    void CreateApplicationsPage();
    void CreateFilesPage();
    void CreatePlottingPage();
    void CreateViewerPage();
    void CreateReportPage();
    void CreateShortcutsPage();
    void CreateBrowserPage();
    void CreateExternalViewersPage();
    void AddColorButton(QWidget* group, const char* name, const char* caption, int32_t automatic,
                        int32_t TViewLook::*field);
    // A labelled font box with its Bold switch beside it.
    QFontComboBox* AddFontRow(QWidget* group, const char* name, QCheckBox*& bold,
                              const char* boldName);
    QCheckBox* AddCheck(QWidget* page, const char* name, const char* caption, bool stored,
                        bool checked);
    QButtonGroup* AddRadios(QWidget* page, const char* name, const char* caption,
                            const std::vector<const char*>& items, int32_t defaultIndex);
    QLineEdit* AddEdit(QWidget* page, const char* name, const char* caption);
    QLineEdit* AddFileEdit(QWidget* page, const char* name, const char* caption, const char* filter,
                           const char* title);
    QLineEdit* AddFolderEdit(QWidget* page, const char* name, const char* caption);
    void AddBrowseButton(QLineEdit* edit, std::function<void()> browse);

    Tfrv* FFrv;
    std::map<std::string, QCheckBox*> FStoredChecks;
    std::map<std::string, QButtonGroup*> FStoredRadios;
    std::vector<std::string> FExternalViewers;  // "EXT=application"
    bool FViewersChanged = false;
    bool FCaptionEdited = false;
    std::string FCacheAtCreation;
    std::string FAcceptedCaptureKey;
    // The colour buttons with the window's colour each edits, and their shared custom colours.
    std::vector<std::pair<TColorPickerButton*, int32_t TViewLook::*>> FColorButtons;
    // Changes one switch of the views' look.
    template <typename T>
    void SetLook(T TViewLook::*field, T value);
    std::vector<int32_t> FCustomColors;
};

}  // namespace qeldesk
