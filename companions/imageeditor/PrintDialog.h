#pragma once
// The print dialog, made once at start and used again: margins in inches, one of nine
// positions, the size mode with its width and height, gamma, and a preview of the page.
#include <QDialog>
#include <QImage>
#include <array>
#include <functional>

#include "companions/imageeditor/PrintLayout.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;

namespace rastiv {

// The seven edits, in the order the settings keep them.
enum TPrintEdit : uint8_t { peTop, peLeft, peRight, peBottom, peWidth, peHeight, peGamma };
inline constexpr std::array<const char*, 7> PrintEditNames = {"Top",   "Left",   "Right", "Bottom",
                                                              "Width", "Height", "Gamma"};

class TfPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfPrint(QWidget* parent = nullptr);

    // The picture to print with its resolution, and the page it goes on (inches).
    void SetPicture(const QImage& image, double dpi, const QSizeF& page);
    TPrintSettings Settings() const;
    // Prints the picture as the settings place it, in one job.
    void PrintOn(QPrinter& printer) const;

    QLineEdit* Edit(TPrintEdit edit) const { return FEdits[edit]; }
    QComboBox* SizeList() const { return FSize; }
    QButtonGroup* Positions() const { return FPositions; }
    const QImage& PreviewImage() const { return FPreview; }

    // The "Printer Setup" button's work, given by the window; the preview is redrawn after it.
    std::function<QSizeF()> OnPrinterSetup;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Redraw();

    QImage FImage;
    double FDpi = 96;
    QSizeF FPage{8.27, 11.69};
    QImage FPreview;
    std::array<QLineEdit*, 7> FEdits{};
    QButtonGroup* FPositions = nullptr;
    QComboBox* FSize = nullptr;
    QLabel* FView = nullptr;
};

}  // namespace rastiv
