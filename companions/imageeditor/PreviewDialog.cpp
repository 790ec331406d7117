/*
 * Builds the adjustment pages and the dialog that runs them. A page couples slider descriptions
 * with a function that takes the slider values in the same order. The dialog turns the
 * descriptions into tabs and sliders, and a change of slider or tab sends the small copy through
 * Applied to refresh the preview. Applied accepts any picture, so the same settings can then be
 * run on the full-size one. FPageList, FSliders and the tabs share one index and must stay in
 * step.
 */
#include "companions/imageeditor/PreviewDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "companions/imageeditor/ImageAdjust.h"
#include "companions/imageeditor/ImageColors.h"
#include "companions/imageeditor/ImageFrequencies.h"
#include "companions/imageeditor/ImageGeometry.h"
#include "companions/imageeditor/PrintLayout.h"

namespace rastiv {

namespace {

constexpr int PreviewBox = 240;

using TValues = std::vector<int32_t>;

// Held to at least 1, so a share computed from it never rests on a zero side.
int32_t MinSide(const QImage& image) {
    return std::max(1, std::min(image.width(), image.height()));
}

// Needs at least nine values; the tenth on the filter page, the divisor, is passed separately.
std::array<int32_t, 9> Kernel(const TValues& v) {
    std::array<int32_t, 9> k{};
    std::copy_n(v.begin(), 9, k.begin());
    return k;
}

}  // namespace

std::vector<TPreviewPage> ColorAdjustPages() {
    std::vector<TPreviewParameter> kernel;
    // Weight 1 in the centre, 0 around it and a divisor of 1 make an identity kernel, a neutral
    // starting point for the page.
    for (int i = 0; i < 9; ++i) kernel.push_back({"Kernel", -10, 10, i == 4 ? 1 : 0});
    // The minimum of 1 keeps the slider from ever giving a divisor of 0. It must stay last, since
    // the page reads it as v[9].
    kernel.push_back({"Divisor", 1, 100, 1});
    // The lambdas read v by position, so reordering a parameter list means changing its indices
    // too. Sliders hold whole numbers, hence the scaled gamma: 250 on the slider is passed as 2.5.
    return {
        {"Contrast",
         {{"Contrast", -100, 100, 0}, {"Brightness", -100, 100, 0}},
         [](const QImage& i, const TValues& v) { return ContrastBrightness(i, v[0], v[1]); }},
        {"HSL",
         {{"Hue", -180, 180, 0}, {"Saturation", -100, 100, 0}, {"Lightness", -100, 100, 0}},
         [](const QImage& i, const TValues& v) { return AdjustHsl(i, v[0], v[1], v[2]); }},
        {"RGB",
         {{"Red", -255, 255, 0}, {"Green", -255, 255, 0}, {"Blue", -255, 255, 0}},
         [](const QImage& i, const TValues& v) { return AdjustRgb(i, v[0], v[1], v[2]); }},
        {"User filter", kernel,
         [](const QImage& i, const TValues& v) { return UserFilter(i, Kernel(v), v[9]); }},
        {"Equalization", {}, [](const QImage& i, const TValues&) { return Equalized(i); }},
        {"FFT",
         {{"Keep from (%)", 0, 100, 0}, {"Keep up to (%)", 0, 100, 100}},
         [](const QImage& i, const TValues& v) { return FrequencyFiltered(i, v[0], v[1]); }},
        {"Gamma Correction",
         {{"Gamma (x 100)", 10, 500, 100}},
         [](const QImage& i, const TValues& v) { return GammaCorrected(i, v[0] / 100.0); }},
        {"Sharpen",
         {{"Amount", 0, 500, 100}},
         [](const QImage& i, const TValues& v) { return Sharpened(i, v[0]); }},
    };
}

std::vector<TPreviewPage> EffectsPages() {
    // Lengths are shares of the picture, so the small preview looks like the result.
    return {
        {"HSV",
         {{"Hue", -180, 180, 0}, {"Saturation", -100, 100, 0}, {"Value", -100, 100, 0}},
         [](const QImage& i, const TValues& v) { return AdjustHsv(i, v[0], v[1], v[2]); }},
        {"Bump map",
         {{"Depth", 1, 10, 3}, {"Mix", 0, 100, 50}},
         [](const QImage& i, const TValues& v) { return BumpMapped(i, v[0], v[1]); }},
        {"Lens",
         {{"Radius (%)", 1, 100, 40}, {"Refraction (x 10)", 11, 50, 20}},
         [](const QImage& i, const TValues& v) {
             // Dividing by 200 makes the radius a percentage of half the shorter side: 40 gives 36
             // pixels on a 240 x 180 preview and 360 on a 2400 x 1800 picture.
             return Lensed(i, i.rect().center(), v[0] * MinSide(i) / 200, v[1] / 10.0);
         }},
        {"Wave",
         {{"Amplitude (%)", 0, 20, 2}, {"Wave length (%)", 1, 100, 10}, {"Phase", 0, 360, 0}},
         [](const QImage& i, const TValues& v) {
             // Amplitude follows the width and wave length the height. A height of 60 at 1 % would
             // divide down to 0, so the wave length is raised to 1. The phase is no length and
             // stays unscaled.
             return Waved(i, v[0] * i.width() / 100, std::max(1, v[1] * i.height() / 100), v[2]);
         }},
        {"Morph filters",
         {{"Erode, dilate, open, close", 0, 3, 0}, {"Window", 1, 15, 3}},
         [](const QImage& i, const TValues& v) {
             // Setting the lowest bit makes the window odd, so that it has a middle pixel: 4
             // becomes 5, 3 stays 3. The filter is cast from the slider position, which ties the
             // label's order to the enum's.
             return Morphed(i, TMorphFilter(v[0]), v[1] | 1);
         }},
        {"Rotate",
         {{"Angle", -359, 359, 0}},
         [](const QImage& i, const TValues& v) { return Rotated(i, v[0], true); }},
    };
}

TfPreviews::TfPreviews(const QImage& image, std::vector<TPreviewPage> pages, QWidget* parent)
    : QDialog(parent), FPageList(std::move(pages)) {
    setWindowTitle("Previews");
    // A null picture leaves FSmall null; Applied then hands it back and the view stays empty.
    if (!image.isNull())
        FSmall = Rgb32(
            image.scaled(PreviewBox, PreviewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FTabs = new QTabWidget(this);
    // Walks the member, because the argument has been moved from.
    for (const TPreviewPage& page : FPageList) {
        auto* tab = new QWidget(FTabs);
        auto* rows = new QFormLayout(tab);
        std::vector<QSlider*> sliders;
        for (const TPreviewParameter& p : page.Parameters) {
            auto* slider = new QSlider(Qt::Horizontal, tab);
            // The range has to come before the value: a new slider spans 0 to 99 and would clamp a
            // start of 100 to 99. Both come before the connection, as ShowPreview needs FView,
            // which does not exist yet.
            slider->setRange(p.Min, p.Max);
            slider->setValue(p.Start);
            connect(slider, &QSlider::valueChanged, this, [this] { ShowPreview(); });
            rows->addRow(p.Name, slider);
            sliders.push_back(slider);
        }
        // A page without parameters still adds its empty list, which keeps the indices equal to
        // the tab's.
        FSliders.push_back(std::move(sliders));
        FTabs->addTab(tab, page.Name);
    }
    // Connected after the tabs are filled, because adding the first tab already changes the
    // current index while FView is still null.
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { ShowPreview(); });
    FView = new QLabel(this);
    FView->setFixedSize(PreviewBox, PreviewBox);
    FView->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QHBoxLayout;
    layout->addWidget(FTabs, 1);
    layout->addWidget(FView);
    auto* column = new QVBoxLayout(this);
    column->addLayout(layout);
    column->addWidget(buttons);
    ShowPreview();
}

// Neither index is checked; both must lie within the pages and parameters given to the
// constructor.
QSlider* TfPreviews::Slider(int32_t page, int32_t parameter) const {
    return FSliders[size_t(page)][size_t(parameter)];
}

std::vector<int32_t> TfPreviews::Values(int32_t page) const {
    std::vector<int32_t> values;
    for (const QSlider* s : FSliders[size_t(page)]) values.push_back(s->value());
    return values;
}

QImage TfPreviews::Applied(const QImage& image) const {
    const int32_t page = FTabs->currentIndex();
    // The index is -1 when there are no tabs; the picture then comes back unchanged.
    if (page < 0 || image.isNull()) return image;
    return FPageList[size_t(page)].Apply(image, Values(page));
}

// FPreview keeps the result at its own size. Only the copy for the label is scaled again, so a
// result of other dimensions still fits the box.
void TfPreviews::ShowPreview() {
    FPreview = Applied(FSmall);
    if (!FPreview.isNull())
        FView->setPixmap(
            QPixmap::fromImage(FPreview.scaled(PreviewBox, PreviewBox, Qt::KeepAspectRatio)));
}

}  // namespace rastiv

#include "moc_PreviewDialog.cpp"
