#pragma once
// The "Preview" window: one picture (a bitmap or a metafile, both owned by whoever opens the
// window) on a white paper with a shadow, zoomed, fitted or panned, printed, copied to the
// clipboard, saved as BMP, JPEG or WMF, or attached to the current folder as its picture.
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

class QAction;
class QFrame;
class QMenu;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace qeldesk {

class TWindowPort;

// The picture control: its image over its whole area, or at its own size.
class TPictureView : public QWidget {
public:
    using QWidget::QWidget;
    void SetImage(QImage image, bool stretch);
    const QImage& Image() const { return FImage; }
    bool Stretch() const { return FStretch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
    bool FStretch = true;
};

class TfmPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t MinZoom = 20;
    static constexpr int32_t MaxZoom = 1000;

    explicit TfmPreview(QWidget* owner);
    ~TfmPreview() override;

    // What to show, set before the window is shown; the creator keeps them.
    platform::TGraphic* FMetafile = nullptr;
    const platform::Bitmap* FBitmap = nullptr;
    // The name the save dialog proposes.
    std::string FFileName;

    int32_t Zoom() const { return FZoom; }
    void SetZoom(int32_t percent);
    // Prints the picture without showing the window.
    void PrintDirect();
    // The picture on the printer's page, fitted inside a margin of half an inch and framed.
    void PrintTo(QPrinter& printer);
    // The picture at its own size, as saved and copied.
    QImage PictureImage() const;

    QScrollArea* scBackgnd = nullptr;
    QFrame* pnPaper = nullptr;
    TPictureView* imgPreview = nullptr;
    QFrame* shShadowR = nullptr;
    QFrame* shShadowB = nullptr;
    QAction* btnFit = nullptr;
    QAction* btnZl = nullptr;
    QAction* btnZm = nullptr;
    QAction* btnP = nullptr;
    QAction* btnPrevious = nullptr;
    QAction* btnPrint = nullptr;
    QAction* btnCopy = nullptr;
    QAction* btnSave = nullptr;
    QAction* btnAtt = nullptr;
    QAction* SaveAsBMP1 = nullptr;
    QAction* SaveAsJPG1 = nullptr;
    QAction* SaveAsWMF1 = nullptr;

public slots:
    void PageZoomClick();
    void WidthZoomClick();
    void ZoomPreviewClick();
    void btnZClick();
    void btnZmClick();
    void btnPanClick();
    void ToolButton1Click();
    void btnCopyClick();
    void SaveAsBMP1Click();
    void SaveAsJPG1Click();
    void SaveAsWMF1Click();
    void btnAttClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void PutPicture();
    void LayOut();
    int32_t PictureWidth() const;
    int32_t PictureHeight() const;
    bool HasPicture() const { return PictureWidth() > 0 && PictureHeight() > 0; }
    QPoint ScrollPosition() const;
    void ScrollTo(const QPoint& position);
    void imgPreviewMouseDown(QMouseEvent* event);
    void imgPreviewMouseMove(QMouseEvent* event);
    void imgPreviewMouseUp(QMouseEvent* event);
    // Asks for the name and writes the picture there; a name without extension gets ext.
    void SaveAs(const char* ext, const char* filter,
                const std::function<bool(const std::string& path)>& write);
    // The folder of the main window, with "/" at its end; empty without one.
    std::string CurrentFolder() const;
    // The main window when it owns the preview.
    const TWindowPort* FWindow = nullptr;

    QToolBar* FToolBar = nullptr;
    QWidget* FContent = nullptr;
    int32_t FZoom = 100;
    int32_t FPreviousZoom = 100;
    QPoint FRememberedScroll;
    QPoint FPanStart;
    QPoint FPanScroll;
    bool FPanning = false;
};

// Lets the viewer commands show picture files in this window and tell DWG files by their start.
void RegisterViewerSupport();

}  // namespace qeldesk
