#pragma once
// The properties panel left of the view: the annotation pen (colour, pick, width), background
// (colour, pick), font, the magic wand's mode and tolerance, and Apply. Hidden at start; "X"
// hides it again.
#include <QFont>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace rastiv {

class TPropertiesPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPropertiesPanel(QWidget* parent = nullptr);

    QColor PenColor() const { return FPen; }
    void SetPenColor(const QColor& color);
    QColor FillColor() const { return FFill; }
    void SetFillColor(const QColor& color);
    int32_t PenWidth() const;
    void SetPenWidth(int32_t width);
    // The font the labels name: name, size as a whole number, bold and italic by the style label.
    QFont LabelFont() const;
    void SetLabelFont(const QFont& font);
    // 0 inclusive, 1 exclusive, 2 general.
    int32_t WandMode() const;
    int32_t WandTolerance() const;

    QPushButton* ApplyButton() const { return FApply; }
    QPushButton* FontButton() const { return FFontButton; }
    QSpinBox* WidthEdit() const { return FWidth; }
    QSlider* ToleranceBar() const { return FTolerance; }
    QLabel* StyleLabel() const { return FStyleLabel; }
    QLabel* SizeLabel() const { return FSizeLabel; }

signals:
    void ApplyClicked();
    // The next click in the view takes the colour under the mouse: for the pen or the fill.
    void PickPenColor();
    void PickFillColor();

private:
    void ChooseFont();
    void ShowColor(QPushButton* button, const QColor& color);

    QColor FPen = Qt::red;
    QColor FFill = Qt::yellow;
    QPushButton* FPenButton = nullptr;
    QPushButton* FFillButton = nullptr;
    QSpinBox* FWidth = nullptr;
    QLabel* FNameLabel = nullptr;
    QLabel* FStyleLabel = nullptr;
    QLabel* FSizeLabel = nullptr;
    QPushButton* FFontButton = nullptr;
    QRadioButton* FModes[3] = {};
    QSlider* FTolerance = nullptr;
    QPushButton* FApply = nullptr;
};

// "Bold", "Italic", "Bold,Italic" or empty.
QString FontStyleText(const QFont& font);

}  // namespace rastiv
