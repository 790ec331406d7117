#pragma once
// The "Find Files" dialog: searches a folder tree by name patterns, dates and sizes, or by the
// folders' descriptions, or by drawing properties and keywords; lists the results or shows
// them as thumbnails, previews the one selected and acts on it (open, view, insert, attach,
// copy, drag, save the list, go to it in the main window). The walk runs from the event loop a
// folder at a time, so "Stop Search", "Cancel" and Escape act between folders.
#include <QDateTime>
#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filemanager/window/FileFinder.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qeldesk {

class TFolderDescriptions;
class THistoryComboBox;
class Tfrv;

// The keyword query of the drawing-property mode: groups at ",", terms at "+", each trimmed.
std::vector<std::vector<std::string>> ParseKeywordQuery(std::string_view text);
// The finder's pattern of a typed name: as typed with "*" or "?", "*" when blank, else
// "*" + text + "*".
std::string SearchPattern(std::string_view typed);
// Whole kilobytes rounded up, and " KB".
std::string SizeCellText(int64_t size);
// Whether needle occurs in text whatever the letter case; an empty needle never does.
bool ContainsText(std::string_view text, std::string_view needle);

// A drawing's texts the drawing-property mode compares.
struct TDrawingTexts {
    std::string Title, Subject, Author, Comments, Keywords;
};
// The drawing-property mode's verdict: the general text in any of the texts; else the "Title",
// "Subject" and "Author" rows (when any is given) each in its text; else a keyword group whose
// every term is in the keywords (when the "Keywords" row is given). rows are the five criteria
// rows; the "Revision" row decides nothing.
bool MatchesDrawingTexts(const TDrawingTexts& texts, const std::string& general,
                         const std::vector<std::string>& rows,
                         const std::vector<std::vector<std::string>>& keywordGroups);

class TfFind : public QDialog {
    Q_OBJECT
public:
    explicit TfFind(Tfrv& window);
    ~TfFind() override;

    bool Searching() const { return FSearching; }
    // The result rows' captions, in order.
    std::vector<std::string> ResultCaptions() const;
    // "Insert" and "Xref" act through these; unset, the buttons stay disabled.
    void SetCadCommands(std::function<void(const std::string&)> insertAsBlock,
                        std::function<void(const std::string&)> attachXref);

    // One slot per user action.
    void btnStartClick();
    void Button1Click();  // "Stop Search"
    void BitBtn1Click();  // "Cancel"
    void btnGofileClick();
    void SpeedButton1Click();  // "View"
    void OpenClick();
    void btnInsertClick();
    void btnXrefClick();
    // "Save List as Text File": the rows into fileName, its extension made ".Txt".
    void SaveList(const std::string& fileName);
    void SpeedButton2Click();
    void btnViewClick(bool down);
    void Button2Click();  // "Browse"
    void EditCopy1Execute();
    void chSescClick();
    void cbxDWGpropClick();

    // Escape and "Cancel" during a search stop it and close the dialog once it has ended.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateGeneralPage();
    QWidget* CreateAdvancedPage();
    void ResetResultView();
    void SearchStep();
    void FinishSearch();
    void FolderEntered(const std::string& folder, bool& stop);
    void AddResult(const std::string& folder, const TFoundEntry& entry);
    bool MatchDescription(const std::string& name);
    bool MatchDwgProperties(const std::string& path);
    std::string GridValue(int row) const;
    void ListView1SelectItem();
    void ShowPreview(QLabel* image, const std::string& path) const;
    std::string SelectedCaption() const;
    void ShowGrid(bool show);
    void ReadPlacement();
    void WritePlacement();

    Tfrv& FWindow;
    TMyFF FFinder;
    const QDateTime FCreated;
    bool FSearching = false;
    bool FStopRequested = false;
    bool FCloseWhenDone = false;
    bool FDescriptionSearch = false;
    bool FDescriptionMatched = false;
    std::unique_ptr<TFolderDescriptions> FFolderStore;
    std::string FFolderCriterion;
    std::string FGeneralText;
    std::vector<std::vector<std::string>> FKeywordGroups;
    QString FCaption;
    QPoint FMouseDown;
    std::function<void(const std::string&)> FInsertAsBlock, FAttachXref;

    THistoryComboBox* hbxMask = nullptr;
    THistoryComboBox* hbxDir = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* cbxbfilter = nullptr;
    QCheckBox* chSesc = nullptr;
    QCheckBox* cbxDWGprop = nullptr;
    QLineEdit* cbxDesc = nullptr;
    QLineEdit* edDir = nullptr;
    QTableWidget* Grid = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QDateTimeEdit* DateTimePicker1 = nullptr;
    QDateTimeEdit* DateTimePicker2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QStackedWidget* Results = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QListWidget* Thumbnails = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Open = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnXref = nullptr;
    QToolButton* btnGofile = nullptr;
    QToolButton* btnView = nullptr;
    QStatusBar* stb = nullptr;
};

}  // namespace qeldesk
