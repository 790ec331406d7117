#pragma once
// "Pack files": the archive to write with its history, the packer, and the self-extracting and
// split choices. The archive path always carries the extension of what will be written.
#include <QDialog>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform {
class TIniFile;
}

namespace qeldesk {

class TfrmPack : public QDialog {
    Q_OBJECT
public:
    // The packers of the radio group, in its order.
    static constexpr const char* kPackers[] = {"ZIP", "CAB", "LHA", "JAR", "GZ", "BH"};
    // The history keeps the newest entries, at most this many.
    static constexpr int kMaxHistory = 11;

    explicit TfrmPack(QWidget* parent = nullptr);

    // The choices and the history of section [pack].
    void ReadSettings(const platform::TIniFile& ini);
    void WriteSettings(platform::TIniFile& ini) const;

    // The archive path proposed, given the extension of the current choice.
    void SetArchivePath(const std::string& path);
    std::string ArchivePath() const;
    std::string PackerCaption() const;
    void SetPacker(int index);
    // The choices made the extension and the controls' states again.
    void Recompute();
    void SpeedButton1Click();
    void OKBtnClick();

    QLabel* Label1 = nullptr;
    QComboBox* cbxzipfile = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QCheckBox* cbxMove = nullptr;
    QCheckBox* cbxSfx = nullptr;
    QCheckBox* cbxMf = nullptr;
    QLineEdit* Edit1 = nullptr;
    QButtonGroup* rg = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string Extension() const;
};

}  // namespace qeldesk
