/*
 * Builds four small modal forms and turns what their fields hold into plain numbers and flags. The
 * constructors create the widgets, set their starting values and then connect the signals that
 * keep dependent fields or the preview in step. The accessors read the widgets directly, so the
 * dialog must still exist when its caller asks. Number fields are free text and share one
 * conversion that yields 0 for anything unusable, which leaves range checks to the caller.
 */
#include "companions/imageeditor/EditorDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "companions/imageeditor/ImageGeometry.h"

namespace rastiv {

namespace {

constexpr int PreviewSide = 280;

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The list index is the filter's number, so the order of FilterNames must not change on its own. A
// number out of range is pulled in: with seven names, 9 selects index 6 and -1 selects index 0.
QComboBox* FilterCombo(QWidget* parent, int32_t current) {
    auto* list = new QComboBox(parent);
    for (const char* name : FilterNames) list->addItem(name);
    list->setCurrentIndex(std::clamp(current, 0, int32_t(std::size(FilterNames)) - 1));
    return list;
}

// n x other / self, to the nearest whole number, halves to even.
int32_t Proportional(int32_t n, int32_t other, int32_t self) {
    // From 640 x 480, a new width of 321 gives 321 * 480 / 640 = 240.75, so 241. Working in double
    // keeps the product from overflowing, and a zero side gives 0 instead of a division by zero.
    return self > 0 ? int32_t(std::nearbyint(double(n) * other / self)) : 0;
}

}  // namespace

int32_t IntegerOrZero(const QString& text) {
    bool ok = false;
    // toInt also fails on an empty text, on a fraction such as "12.5" and on a number too large
    // for an int, so all of these come out as 0.
    const int32_t v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

TfRotate::TfRotate(const QImage& image, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Rotate preview");
    // Without a picture FSaved stays null, and ShowPreview then has to cope with a null result.
    if (!image.isNull())
        FSaved = image.scaledToWidth(PreviewSide, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    FView = new QLabel(this);
    FView->setFixedSize(PreviewSide, PreviewSide);
    FView->setAlignment(Qt::AlignCenter);
    FAngle = new QSpinBox(this);
    FAngle->setRange(-359, 359);
    FAngle->setSingleStep(1);
    FAngle->setWrapping(false);
    FAntialias = new QCheckBox("Antialiasing", this);
    auto* form = new QFormLayout;
    form->addRow("Angle:", FAngle);
    form->addRow(FAntialias);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FView);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
    // Connected after the fields have their starting values, so nothing is drawn while the form is
    // half built; the call at the end draws the first preview.
    connect(FAngle, &QSpinBox::valueChanged, this, [this] { ShowPreview(); });
    connect(FAntialias, &QCheckBox::toggled, this, [this] { ShowPreview(); });
    ShowPreview();
}

int32_t TfRotate::Angle() const {
    return FAngle->value();
}

bool TfRotate::Antialias() const {
    return FAntialias->isChecked();
}

void TfRotate::ShowPreview() {
    // Each preview starts from the unturned copy, so going from 10 to 11 degrees turns by 11 and
    // the losses of repeated turns do not add up.
    FPreview = Rotated(FSaved, Angle(), Antialias());
    if (FPreview.isNull()) return;
    // The turned picture may have other proportions than the label, so it is fitted into the
    // square with its aspect ratio kept.
    FView->setPixmap(QPixmap::fromImage(
        FPreview.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

TfResize::TfResize(QSize current, bool resample, QWidget* parent)
    : QDialog(parent), FCurrent(current) {
    setWindowTitle(resample ? "Resample" : "Resize");
    FWidth = new QLineEdit(QString::number(current.width()), this);
    FHeight = new QLineEdit(QString::number(current.height()), this);
    FAspect = new QCheckBox("Aspect ratio", this);
    FAspect->setChecked(true);
    FFilter = FilterCombo(this, 0);
    auto* form = new QFormLayout(this);
    form->addRow("Width (pixels)", FWidth);
    form->addRow("Height (pixels)", FHeight);
    form->addRow(FAspect);
    form->addRow("Filter", FFilter);
    form->addRow(OkCancel(this));
    // Only the user's typing links the two: a value set here does not answer back.
    connect(FWidth, &QLineEdit::textEdited, this, [this] { WidthEdited(); });
    connect(FHeight, &QLineEdit::textEdited, this, [this] { HeightEdited(); });
    FWidth->setFocus();
}

// The ratio comes from the original size and not from the other field, so rounding does not build
// up as the user types. For an 800 x 600 picture a width of 400 sets the height to 300; an emptied
// field sets it to 0.
void TfResize::WidthEdited() {
    if (FAspect->isChecked())
        FHeight->setText(
            QString::number(Proportional(NewWidth(), FCurrent.height(), FCurrent.width())));
}

void TfResize::HeightEdited() {
    if (FAspect->isChecked())
        FWidth->setText(
            QString::number(Proportional(NewHeight(), FCurrent.width(), FCurrent.height())));
}

int32_t TfResize::NewWidth() const {
    return IntegerOrZero(FWidth->text());
}

int32_t TfResize::NewHeight() const {
    return IntegerOrZero(FHeight->text());
}

int32_t TfResize::Filter() const {
    return FFilter->currentIndex();
}

TfConvBW::TfConvBW(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Convert to Black/White");
    // Both radio buttons have this box as parent, which is what makes Qt treat them as exclusive.
    auto* dithering = new QGroupBox(" Dithering ", this);
    FThresholdChoice = new QRadioButton("Threshold", dithering);
    FOrderedChoice = new QRadioButton("Ordered", dithering);
    FThresholdChoice->setChecked(true);
    auto* choices = new QVBoxLayout(dithering);
    choices->addWidget(FThresholdChoice);
    choices->addWidget(FOrderedChoice);
    FGroup = new QGroupBox(" Threshold parameters ", this);
    FValueLabel = new QLabel("Threshold value", FGroup);
    FValue = new QLineEdit("128", FGroup);
    FAuto = new QPushButton("Auto", FGroup);
    FAuto->setCheckable(true);
    auto* parameters = new QFormLayout(FGroup);
    parameters->addRow(FValueLabel, FValue);
    parameters->addRow(FAuto);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dithering);
    layout->addWidget(FGroup);
    layout->addWidget(OkCancel(this));
    // One connection is enough for the pair: choosing either button toggles this one.
    connect(FThresholdChoice, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(FAuto, &QPushButton::toggled, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

// Disabling the group also disables everything in it, while Auto governs only the value and its
// label. The two conditions can therefore be set independently.
void TfConvBW::UpdateEnabled() {
    FGroup->setEnabled(FThresholdChoice->isChecked());
    FValue->setEnabled(!FAuto->isChecked());
    FValueLabel->setEnabled(!FAuto->isChecked());
}

bool TfConvBW::Ordered() const {
    return FOrderedChoice->isChecked();
}

int32_t TfConvBW::Threshold() const {
    // Auto overrides whatever text is still in the disabled field. The result means nothing when
    // Ordered is chosen, so callers ask for that first.
    return FAuto->isChecked() ? -1 : IntegerOrZero(FValue->text());
}

TfZProp::TfZProp(int32_t filter, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Zoom properties");
    FFilter = FilterCombo(this, filter);
    FDelayed = new QCheckBox("Delayed filtering", this);
    auto* form = new QFormLayout(this);
    form->addRow("Zoom filter", FFilter);
    form->addRow(FDelayed);
    form->addRow(OkCancel(this));
}

int32_t TfZProp::Filter() const {
    return FFilter->currentIndex();
}

bool TfZProp::Delayed() const {
    return FDelayed->isChecked();
}

}  // namespace rastiv

#include "moc_EditorDialogs.cpp"
