#pragma once
// "QEL Copy/Move": the target of a copy, move or rename. The combo box holds a folder followed
// by a name or a target mask; its list keeps the last eleven targets. The window's placement,
// "With description" and the list live in section "Copy" of the settings file.
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qeldesk {

class TfdlgCopy : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxTargets = 11;

    explicit TfdlgCopy(QWidget* parent = nullptr);
    ~TfdlgCopy() override;

    // Shows the dialog modally; true on OK. A test answers through OnExecute instead.
    bool Execute();
    std::function<int(TfdlgCopy& dialog)> OnExecute;

    QString TargetText() const;
    void SetTargetText(const std::string& text);
    bool WithDescription() const;

    // The folder part (ending in "/") and the name part of the accepted target; the folder
    // keeps its value between uses.
    std::string FTargetDir;
    std::string FMask;

    QLabel* Label1 = nullptr;
    QComboBox* hcmb = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void OKBtnClick();
    void btnBrowseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadStorage();
    void SaveStorage();
    // A dialog never used leaves the settings as they were.
    bool FUsed = false;
    bool FShown = false;
};

}  // namespace qeldesk
