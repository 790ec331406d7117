#pragma once
// The preview dialogs of Color Adjust and Effects: one page per adjustment, each with its
// sliders, the picture shown small as the current page would change it; OK applies the current
// page to the whole picture.
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QSlider;
class QTabWidget;

namespace rastiv {

struct TPreviewParameter {
    const char* Name;
    int32_t Min, Max, Start;
};

struct TPreviewPage {
    const char* Name;
    std::vector<TPreviewParameter> Parameters;
    std::function<QImage(const QImage& image, const std::vector<int32_t>& values)> Apply;
};

// Contrast, HSL, RGB, User filter, Equalization, FFT, Gamma Correction and Sharpen.
std::vector<TPreviewPage> ColorAdjustPages();
// HSV, Bump map, Lens, Wave, Morph filters and Rotate.
std::vector<TPreviewPage> EffectsPages();

class TfPreviews : public QDialog {
    Q_OBJECT
public:
    TfPreviews(const QImage& image, std::vector<TPreviewPage> pages, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return FTabs; }
    QSlider* Slider(int32_t page, int32_t parameter) const;
    std::vector<int32_t> Values(int32_t page) const;
    // The current page applied to the picture.
    QImage Applied(const QImage& image) const;
    const QImage& PreviewImage() const { return FPreview; }

private:
    void ShowPreview();

    std::vector<TPreviewPage> FPageList;
    std::vector<std::vector<QSlider*>> FSliders;
    QImage FSmall;
    QImage FPreview;
    QTabWidget* FTabs = nullptr;
    QLabel* FView = nullptr;
};

}  // namespace rastiv
