#pragma once
// "Send PLT to Plotter": the user picks a print queue and builds a list of plot files (ticked
// folders and files, double clicks), which is sent raw the chosen number of times: file 1,
// file 2, ..., then again for the next copy. A failed step tells the user and stops the rest.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QModelIndex;
class QSpinBox;
class QTabWidget;
class QTreeView;
class QTreeWidget;

namespace platform {
class TRawPrintSink;
}

namespace qeldesk {

class Tfrv;
class TCheckedFileModel;

// Where the dialogs get their print sink; CUPS unless a test puts its own there. Returns the
// previous maker.
using TPrintSinkMaker = std::function<std::unique_ptr<platform::TRawPrintSink>()>;
TPrintSinkMaker SetPrintSinkMaker(TPrintSinkMaker maker);

// The files below folder (and in its sub-folders) whose extension is ext ("." and letters)
// whatever its case, by name in each folder. Links to folders are not entered.
void CollectPlotFiles(const std::string& folder, const std::string& ext,
                      std::vector<std::string>& files);

class TdlgSendPlt : public QDialog {
    Q_OBJECT
public:
    // names: the files handed over, in folder.
    TdlgSendPlt(QWidget* owner, const std::vector<std::string>& names, const std::string& folder);
    ~TdlgSendPlt() override;

    // The files to send, in order.
    std::vector<std::string> Files() const;

    // One slot per user action.
    void fextChange();
    void shlistDblClick(const QModelIndex& index);
    void CopyAllClick();
    void ClearAllClick();
    void DeleteClick();
    void MoveClick(int step);
    void InvertClick();
    void PageControl1Change(int page);
    void OKBtnClick();

private:
    void CreateControls();
    void FormActivate(const std::vector<std::string>& names, const std::string& folder);
    void TreeFolderChange();
    void AddFile(const std::string& path, bool always);

    std::unique_ptr<platform::TRawPrintSink> FSink;
    std::string FExt;
    TCheckedFileModel* FFolders = nullptr;
    TCheckedFileModel* FFiles = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QTreeView* tree = nullptr;
    QTreeView* shlist = nullptr;
    QListWidget* ListView2 = nullptr;
    QLineEdit* fext = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
};

// "Send *.plt to plotter": the dialog over the selected files of the folder listed.
void Sendplttoplotter1Click(Tfrv& window);

}  // namespace qeldesk
