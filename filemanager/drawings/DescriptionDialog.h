#pragma once
// "Edit Description": the dialog that describes the focused file (its field values in a grid,
// its comment below) or the folder (its annotation). It is also the home of the current folder's
// store, of the names described in it and of the field configuration, which the main window's
// list, status bar and Descriptions tab use through it.
#include <QDialog>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/common/DescriptionPort.h"
#include "filemanager/drawings/DescriptionFields.h"
#include "filemanager/drawings/DescriptionStore.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTreeWidgetItem;

namespace platform {
class TDualListDialog;
}

namespace qeldesk {

class TFileListing;
struct TFileObject;

class TdlgDesc : public QDialog {
    Q_OBJECT
public:
    TdlgDesc(TDescriptionHost& window, TFieldConfig config);
    ~TdlgDesc() override;

    const TFieldConfig& Config() const { return FConfig; }
    TFieldConfig& Config() { return FConfig; }
    // The current folder's store; none before the first folder is opened.
    tprops* FolderProps() const { return FFolderProps.get(); }

    // A folder is listed: its store is read and the names described in it collected. A store
    // that cannot be read leaves the folder without descriptions.
    void SetFolder(const std::string& folder);
    std::string GetDescription(const std::string& name) const;
    std::string GetFolderFieldText(const std::string& name) const;
    std::string GetFolderAnnotation() const;
    // Saves the store when it changed; raises EDescriptionStoreError.
    void FlushStore();
    void PurgeMissingEntries(const std::string& folder, const TFileListing& files);

    // The description columns of a list row from a description text.
    void FillListItem(const std::string& text, QTreeWidgetItem* item) const;
    // Field captions in column 0, values emptied.
    void SetupFieldGrid(QTableWidget* grid) const;
    void LoadFileDescription(const std::string& name);
    void ShowInDescriptionsTab(const std::string& name);
    // Stores the grid's values and the memo's comment for the record and saves the store;
    // answers false, with the user told why, when it could not be saved.
    bool SaveFromGrid(TFileObject* record, QTableWidget* grid, QPlainTextEdit* memo);
    // Takes the .DSR file of name into the comment memo and the store, saves the store and only
    // then deletes the .DSR file. False when there is no such file or the store was not saved.
    bool ImportDsrFile(const std::string& name);
    // The two-list choice of the visible fields; OK writes it into targetFile, which starts as
    // a copy of sourceFile when it does not exist yet.
    void ChooseVisibleFields(const QString& title, const std::string& sourceFile,
                             const std::string& targetFile);

    // Opens the dialog for the file of record (shown as path) or, with directoryMode, for the
    // folder's annotation. Returns at once; OK does the saving.
    void DescribeFile(TFileObject* record, const std::string& path);
    void DescribeDirectory(const QString& caption, const std::string& folder,
                           const std::string& annotation);

    // State the main window's commands read.
    std::string FFolder;
    std::string FAnnotation;
    bool FDirectoryMode = false;
    bool FHasDescriptions = false;
    std::string FDescribedDir;
    QStringList FDescribedNames;
    TFileObject* FCurrentObject = nullptr;

    // Controls.
    QTabWidget* PageControl1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QTableWidget* sg = nullptr;
    QPlainTextEdit* memo1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    std::unique_ptr<platform::TDualListDialog> dlfields;

public slots:
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void FormShow();
    void FormResize();
    bool IsDescribed(const std::string& name) const;
    void SaveAnnotation();

    const TDescriptionControls FWindow;
    TFieldConfig FConfig;
    std::unique_ptr<tprops> FFolderProps;
};

}  // namespace qeldesk
