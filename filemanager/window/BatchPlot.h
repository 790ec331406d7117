#pragma once
// The batch plot window "AutoCAD 2000..2007 Batch Plot": a list of drawings, each with a named
// plot definition (page setup, its container drawing, PC3 device, layouts, AutoLISP files before
// and after), plotted now through AutoCAD or saved as a script. The definitions and the
// window's settings live in plotcfg.ini in the config folder; the generated programs go into a
// private temporary folder of the user's, one program a drawing.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/window/PlotScript.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace platform {
class TIniFile;
}

namespace qeldesk {

class TCadBatchRun;
enum class TCadRunEnd : uint8_t;

class TfrmPlt2k : public QDialog {
    Q_OBJECT
public:
    // folder: the file panel's current folder, ending in "/".
    explicit TfrmPlt2k(std::string folder, QWidget* parent = nullptr);
    ~TfrmPlt2k() override;

    // The list: each file with the name of its definition ("" for none), in list order.
    std::vector<TPlotSetItem> Items() const;
    void AddFiles(const std::vector<std::string>& files);
    // The definition edited: the one chosen in cbxLayout, else the window's unnamed one.
    const tplotlayout& CurrentDefinition() const;
    const std::vector<tplotlayout>& Definitions() const { return FDefinitions; }
    TCadBatchRun& Run() { return *FRun; }
    // Where the generated programs go; made on first use.
    const std::string& ProgramFolder() const { return FProgramFolder; }

    // The controls tests set, as the user would.
    QTreeWidget* ListView1 = nullptr;
    QComboBox* cbxLayout = nullptr;
    QComboBox* cbxpage = nullptr;
    QComboBox* cbxcont = nullptr;
    QComboBox* cbxPc3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* edbefore = nullptr;
    QLineEdit* edafter = nullptr;
    QLineEdit* DirectoryEdit1 = nullptr;
    QCheckBox* chkPFile = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    std::vector<QRadioButton*> rdi;

    void ntnNewClick();
    void Rename1Click();
    void Delete1Click();
    void MenuItem3Click();
    void MenuItem2Click();
    void MenuItem1Click();
    void MenuItem4Click();
    void btSample1Click();
    void RxSpeedButton1Click();
    void btFilesClick();
    void btnApplayClick();
    void btRemoveClick();
    void btSelectAllClick();
    void btClearallClick();
    void chkPFileClick();
    void ntnSaveClick();
    void btLoadSetClick();
    void Button2Click();
    void btnPlotNowClick();
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void fstRestorePlacement();
    void fstSavePlacement();
    void cbxLayoutChange();
    void rdiClick();
    void StoreFields();
    void cbxpageExit();
    tplotlayout& Current();
    int32_t DefinitionIndex(const std::string& name) const;
    // The definition named on a list item; null, after telling the user, when there is none.
    const tplotlayout* ItemDefinition(const std::string& name);
    // Writes the program for a drawing; "" after telling the user when it cannot.
    std::string WriteProgram(const tplotlayout& definition, const std::string& drawing,
                             const std::string& fileName);
    std::string PlotFolder() const;
    void RunEnded(TCadRunEnd end, const std::string& message);

    std::string FFolder;
    std::string FConfigFile;
    std::vector<tplotlayout> FDefinitions;
    tplotlayout FUnnamed;
    bool FShowing = false;
    bool FKeepPrograms = false;
    std::string FProgramFolder;
    std::string FDialogFolders[4];  // add DWG, PC3, container, plot sets and scripts
    std::unique_ptr<TCadBatchRun> FRun;
    QLabel* FLayoutsLabel = nullptr;
    QPushButton* FPlotNow = nullptr;
    QPushButton* FCancel = nullptr;
};

// Fills the "&Plot" button's batch plot with this window.
void RegisterBatchPlot();

}  // namespace qeldesk
