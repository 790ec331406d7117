#pragma once
// The image editor's small dialogs, each made for one use: the rotate preview, resize and
// resample, black and white, and the zoom properties. What a dialog leaves to its caller is read
// through its accessors after it was accepted.
#include <QDialog>
#include <QImage>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;

namespace rastiv {

// The zoom filters' names, as the dialogs list them (by the settings' numbers).
inline constexpr const char* FilterNames[] = {"None",    "Triangle", "Hermite", "Bell",
                                              "BSpline", "Lanczos3", "Mitchell"};

// A text taken as a whole number, 0 when it is not one.
int32_t IntegerOrZero(const QString& text);

class TfRotate : public QDialog {
    Q_OBJECT
public:
    // image: the main picture, of which the preview shows a copy as wide as the preview.
    TfRotate(const QImage& image, QWidget* parent = nullptr);
    int32_t Angle() const;
    bool Antialias() const;
    QSpinBox* AngleEdit() const { return FAngle; }
    QCheckBox* AntialiasBox() const { return FAntialias; }
    const QImage& PreviewImage() const { return FPreview; }

private:
    void ShowPreview();

    QImage FSaved;  // the preview's picture unturned
    QImage FPreview;
    QLabel* FView = nullptr;
    QSpinBox* FAngle = nullptr;
    QCheckBox* FAntialias = nullptr;
};

class TfResize : public QDialog {
    Q_OBJECT
public:
    // resample: captioned "Resample" (the picture is scaled) rather than "Resize" (its canvas).
    TfResize(QSize current, bool resample, QWidget* parent = nullptr);
    int32_t NewWidth() const;
    int32_t NewHeight() const;
    int32_t Filter() const;
    QLineEdit* WidthEdit() const { return FWidth; }
    QLineEdit* HeightEdit() const { return FHeight; }
    QCheckBox* AspectBox() const { return FAspect; }
    QComboBox* FilterList() const { return FFilter; }

private:
    void WidthEdited();
    void HeightEdited();

    QSize FCurrent;
    QLineEdit* FWidth = nullptr;
    QLineEdit* FHeight = nullptr;
    QCheckBox* FAspect = nullptr;
    QComboBox* FFilter = nullptr;
};

class TfConvBW : public QDialog {
    Q_OBJECT
public:
    explicit TfConvBW(QWidget* parent = nullptr);
    bool Ordered() const;
    // -1 for the automatic threshold.
    int32_t Threshold() const;
    QRadioButton* ThresholdChoice() const { return FThresholdChoice; }
    QRadioButton* OrderedChoice() const { return FOrderedChoice; }
    QLineEdit* ValueEdit() const { return FValue; }
    QPushButton* AutoButton() const { return FAuto; }
    QGroupBox* ThresholdGroup() const { return FGroup; }

private:
    void UpdateEnabled();

    QRadioButton* FThresholdChoice = nullptr;
    QRadioButton* FOrderedChoice = nullptr;
    QGroupBox* FGroup = nullptr;
    QLabel* FValueLabel = nullptr;
    QLineEdit* FValue = nullptr;
    QPushButton* FAuto = nullptr;
};

class TfZProp : public QDialog {
    Q_OBJECT
public:
    // "Delayed filtering" starts unchecked.
    explicit TfZProp(int32_t filter, QWidget* parent = nullptr);
    int32_t Filter() const;
    bool Delayed() const;
    QComboBox* FilterList() const { return FFilter; }
    QCheckBox* DelayedBox() const { return FDelayed; }

private:
    QComboBox* FFilter = nullptr;
    QCheckBox* FDelayed = nullptr;
};

}  // namespace rastiv
