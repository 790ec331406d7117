/*
 * Builds a side panel of drawing settings and hands the current values to its owner. The pen and
 * fill colours live in fields with a button as swatch, while width, font, wand mode and tolerance
 * are kept in the controls themselves and read back from them on request. Changes go through the
 * setters, which bring swatch or labels into line, so the constructor uses them for the starting
 * values too. The Pick and Apply buttons change nothing here: their clicks are passed on as
 * signals for the owner to act on.
 */
#include "companions/imageeditor/PropertiesPanel.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/core/ConvertError.h"
#include "platform/ui/Dialogs.h"

namespace rastiv {

namespace {

QPushButton* ColorButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedWidth(48);
    return button;
}

// Runs the colour dialog from the colour; the colour chosen, or the old one on Cancel.
QColor AskColor(QWidget* parent, const QColor& color) {
    QColorDialog dialog(color, parent);
    return platform::ExecDialog(dialog) == QDialog::Accepted ? dialog.currentColor() : color;
}

}  // namespace

// LabelFont searches the style label for these same two words, so a change of wording here has to
// be made there as well.
QString FontStyleText(const QFont& font) {
    QStringList parts;
    if (font.bold()) parts << "Bold";
    if (font.italic()) parts << "Italic";
    return parts.join(',');
}

TPropertiesPanel::TPropertiesPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("   Properties", this), 1);
    auto* close = new QPushButton("X", this);
    close->setFixedWidth(24);
    top->addWidget(close);
    layout->addLayout(top);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* pen = new QGroupBox("Annotation Pen", this);
    auto* penRow = new QFormLayout(pen);
    FPenButton = ColorButton(pen);
    auto* pickPen = new QPushButton("Pick", pen);
    FWidth = new QSpinBox(pen);
    // The lower bound keeps the pen at least one unit wide; the range also governs SetPenWidth.
    FWidth->setRange(1, 10);
    penRow->addRow(FPenButton, pickPen);
    penRow->addRow("Width", FWidth);
    layout->addWidget(pen);

    auto* fill = new QGroupBox("Annotation BackGround", this);
    auto* fillRow = new QHBoxLayout(fill);
    FFillButton = ColorButton(fill);
    auto* pickFill = new QPushButton("Pick", fill);
    fillRow->addWidget(FFillButton);
    fillRow->addWidget(pickFill);
    layout->addWidget(fill);

    auto* font = new QGroupBox("Annotation Font", this);
    auto* fontRows = new QVBoxLayout(font);
    FNameLabel = new QLabel(font);
    FStyleLabel = new QLabel(font);
    FSizeLabel = new QLabel(font);
    FFontButton = new QPushButton("Font", font);
    for (QWidget* w :
         std::initializer_list<QWidget*>{FNameLabel, FStyleLabel, FSizeLabel, FFontButton})
        fontRows->addWidget(w);
    layout->addWidget(font);

    auto* wand = new QGroupBox("Magic Wand", this);
    auto* wandRows = new QVBoxLayout(wand);
    wandRows->addWidget(new QLabel("Mode", wand));
    const char* modes[] = {"Inclusive", "Exclusive", "General"};
    for (int i = 0; i < 3; ++i) {
        // The buttons share one parent, so Qt unchecks the others when one is checked. The index
        // in FModes is the number WandMode returns.
        FModes[i] = new QRadioButton(modes[i], wand);
        wandRows->addWidget(FModes[i]);
    }
    FModes[2]->setChecked(true);
    wandRows->addWidget(new QLabel("Tolerance", wand));
    FTolerance = new QSlider(Qt::Horizontal, wand);
    // The range is set before the value, since a slider clamps its value to the range it has at
    // that moment.
    FTolerance->setRange(1, 256);
    FTolerance->setValue(15);
    FTolerance->setTickInterval(10);
    FTolerance->setTickPosition(QSlider::TicksBelow);
    wandRows->addWidget(FTolerance);
    layout->addWidget(wand);

    FApply = new QPushButton("Apply", this);
    layout->addWidget(FApply);
    layout->addStretch(1);

    // On Cancel AskColor returns the colour passed in, so the setter just repeats the present
    // state.
    connect(FPenButton, &QPushButton::clicked, this, [this] { SetPenColor(AskColor(this, FPen)); });
    connect(FFillButton, &QPushButton::clicked, this,
            [this] { SetFillColor(AskColor(this, FFill)); });
    // Signal joined to signal: the click is emitted again as the panel's own, and the colour
    // arrives later through SetPenColor or SetFillColor.
    connect(pickPen, &QPushButton::clicked, this, &TPropertiesPanel::PickPenColor);
    connect(pickFill, &QPushButton::clicked, this, &TPropertiesPanel::PickFillColor);
    connect(FFontButton, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(FApply, &QPushButton::clicked, this, &TPropertiesPanel::ApplyClicked);
    // Shows the default colours of the fields on the swatches; the buttons have to exist by now.
    SetPenColor(FPen);
    SetFillColor(FFill);
    SetPenWidth(2);
    QFont start("MS Sans Serif");
    start.setPointSize(12);
    SetLabelFont(start);
    // An explicit hide keeps a child widget hidden when its parent is shown, until somebody shows
    // the panel itself.
    hide();
}

void TPropertiesPanel::ShowColor(QPushButton* button, const QColor& color) {
    // QColor::name() gives "#rrggbb" without alpha, so red becomes "background-color: #ff0000" and
    // a translucent colour shows as opaque.
    button->setStyleSheet("background-color: " + color.name());
}

void TPropertiesPanel::SetPenColor(const QColor& color) {
    FPen = color;
    ShowColor(FPenButton, color);
}

void TPropertiesPanel::SetFillColor(const QColor& color) {
    FFill = color;
    ShowColor(FFillButton, color);
}

int32_t TPropertiesPanel::PenWidth() const {
    return FWidth->value();
}

void TPropertiesPanel::SetPenWidth(int32_t width) {
    // The spin box clamps to its range: 12 is stored as 10, 0 as 1.
    FWidth->setValue(width);
}

// Rebuilds the font from the texts of the three labels, which are its only store. Throws when the
// size label holds no whole number, so callers need a handler as in ChooseFont.
QFont TPropertiesPanel::LabelFont() const {
    bool ok = false;
    const int size = FSizeLabel->text().trimmed().toInt(&ok);
    if (!ok) throw platform::EConvertError::InvalidInteger(FSizeLabel->text().toStdString());
    QFont font(FNameLabel->text());
    // A font sized in pixels reports a point size of -1, which SetLabelFont writes as it is; here
    // it becomes 1, as Qt takes only sizes above zero.
    font.setPointSize(std::max(size, 1));
    font.setBold(FStyleLabel->text().contains("Bold"));
    font.setItalic(FStyleLabel->text().contains("Italic"));
    return font;
}

void TPropertiesPanel::SetLabelFont(const QFont& font) {
    FNameLabel->setText(font.family());
    FSizeLabel->setText(QString::number(font.pointSize()));
    FStyleLabel->setText(FontStyleText(font));
}

// Starts the dialog from the labelled font and writes the choice back to the labels. An unreadable
// size ends in a message and no dialog; Cancel leaves the labels alone.
void TPropertiesPanel::ChooseFont() {
    QFont font;
    try {
        font = LabelFont();
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
        return;
    }
    QFontDialog dialog(font, this);
    if (platform::ExecDialog(dialog) != QDialog::Accepted) return;
    SetLabelFont(dialog.currentFont());
}

int32_t TPropertiesPanel::WandMode() const {
    for (int i = 0; i < 3; ++i)
        if (FModes[i]->isChecked()) return i;
    // With no button checked the mode counts as general, the same as at start.
    return 2;
}

int32_t TPropertiesPanel::WandTolerance() const {
    return FTolerance->value();
}

}  // namespace rastiv

#include "moc_PropertiesPanel.cpp"
