/*
 * Shows one picture, zooms and scrolls it, and sends it to the printer, the clipboard or a file.
 * Changes of zoom go through SetZoom, which stores the zoom and lets LayOut place paper, shadows
 * and image for the current viewport. The picture fields are plain pointers filled in after
 * construction, so work that depends on them waits for showEvent; when both are set, the metafile
 * is the one used. Output does not depend on the zoom: printing fits the picture to the page,
 * while copying and saving take it at its own size.
 */
#include "filemanager/drawings/PreviewWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "filemanager/common/MainIni.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/common/WindowPort.h"
#include "filemanager/drawings/DwgProbe.h"
#include "filemanager/drawings/PictureFitting.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/QtImages.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

constexpr int DesignedWidth = 640;
constexpr int DesignedHeight = 480;
// Metafiles are drawn for the screen at no more than this many pixels a side; larger zooms
// stretch that picture.
constexpr int32_t MaxDrawnSide = 4096;
const QColor ShadowColour(128, 128, 128);

// Limits the stepwise zooms and the return to the previous zoom. The two fit commands do not pass
// through here, so a very large picture can still be fitted below MinZoom.
int32_t Clamped(int32_t zoom) {
    return std::clamp(zoom, TfmPreview::MinZoom, TfmPreview::MaxZoom);
}

// The graphic drawn on white at the size given.
QImage DrawnGraphic(platform::TGraphic& graphic, int32_t width, int32_t height) {
    // Callers get a null image for an empty size, which the view does not paint and the clipboard
    // and attach commands test for.
    if (width <= 0 || height <= 0) return {};
    platform::Bitmap bitmap(width, height, platform::pf24bit);
    bitmap.Fill(platform::clWhite);
    bitmap.GetCanvas().StretchDraw({0, 0, width, height}, graphic);
    return platform::ToQImage(bitmap);
}

QFrame* Panel(QWidget* parent, const char* name, const QColor& colour) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    // A child widget does not paint its own background by default, so without this the palette
    // colour set below would not show.
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    return frame;
}

}  // namespace

void TPictureView::SetImage(QImage image, bool stretch) {
    FImage = std::move(image);
    FStretch = stretch;
    update();
}

void TPictureView::paintEvent(QPaintEvent*) {
    if (FImage.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FStretch)
        painter.drawImage(rect(), FImage);
    else
        painter.drawImage(0, 0, FImage);
}

// The owner is also tried as the main window; when it is not one, FWindow stays null and
// CurrentFolder gives an empty string.
TfmPreview::TfmPreview(QWidget* owner)
    : QWidget(owner, Qt::Window), FWindow(dynamic_cast<const TWindowPort*>(owner)) {
    setObjectName("fmPreview");
    setWindowTitle("Preview");
    CreateControls();
    // Must be read before OpenMainIni: it tells whether this constructor opened the settings and
    // so has to free them, or found them open and must leave them to their opener.
    const bool opened = !MainIni;
    OpenMainIni();
    resize(MainIni->ReadInteger("Location", "BMPVWidth", DesignedWidth),
           MainIni->ReadInteger("Location", "BMPVHeight", DesignedHeight));
    if (opened) FreeMainIni();
}

TfmPreview::~TfmPreview() = default;

void TfmPreview::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName("ToolBar1");
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FToolBar);
    // Adds a toolbar button wired to a slot; the object name is set apart from the caption shown.
    auto add = [this](const char* name, const char* caption, void (TfmPreview::*slot)()) {
        QAction* action = FToolBar->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    btnFit = add("btnFit", "Fit to window", &TfmPreview::PageZoomClick);
    btnZl = add("btnZl", "Less", &TfmPreview::btnZClick);
    btnZm = add("btnZm", "More", &TfmPreview::btnZmClick);
    btnP = add("btnP", "Pan", &TfmPreview::btnPanClick);
    // "More" and "Pan" are modes of a press on the picture: one at a time, or neither.
    auto* modes = new QActionGroup(this);
    modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* mode : {btnZm, btnP}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    btnPrevious = add("btnPrevious", "Zoom Previous", &TfmPreview::ZoomPreviewClick);
    btnPrint = add("ToolButton1", "Print", &TfmPreview::ToolButton1Click);
    btnCopy = add("btnCopy", "Copy to Clipboard", &TfmPreview::btnCopyClick);
    auto* saveMenu = new QMenu(this);
    SaveAsBMP1 = saveMenu->addAction("SaveAs &BMP", this, &TfmPreview::SaveAsBMP1Click);
    SaveAsJPG1 = saveMenu->addAction("SaveAs &JPG", this, &TfmPreview::SaveAsJPG1Click);
    SaveAsWMF1 = saveMenu->addAction("SaveAs &WMF", this, &TfmPreview::SaveAsWMF1Click);
    // The picture is not known yet during construction; showEvent enables this when there is a
    // metafile to convert.
    SaveAsWMF1->setEnabled(false);
    btnSave = FToolBar->addAction("Save as File");
    btnSave->setObjectName("btnSave");
    btnSave->setMenu(saveMenu);
    // The save button has no action of its own, so a press opens its menu at once.
    if (auto* button = qobject_cast<QToolButton*>(FToolBar->widgetForAction(btnSave)))
        button->setPopupMode(QToolButton::InstantPopup);
    btnAtt = add("btnAtt", "Attach Image to Current Directory", &TfmPreview::btnAttClick);

    scBackgnd = new QScrollArea(this);
    scBackgnd->setObjectName("scBackgnd");
    scBackgnd->setBackgroundRole(QPalette::Window);
    QPalette silver = scBackgnd->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    scBackgnd->setPalette(silver);
    // LayOut sets the size of the content itself; a resizable widget would be sized by the scroll
    // area instead.
    scBackgnd->setWidgetResizable(false);
    FContent = new QWidget;
    FContent->setObjectName("Content");
    FContent->setAutoFillBackground(true);
    FContent->setPalette(silver);
    pnPaper = Panel(FContent, "pnPaper", Qt::white);
    pnPaper->setFrameStyle(QFrame::Box | QFrame::Plain);
    imgPreview = new TPictureView(pnPaper);
    imgPreview->setObjectName("imgPreview");
    // Mouse events on the picture reach this window through eventFilter, so TPictureView needs no
    // knowledge of zooming or panning.
    imgPreview->installEventFilter(this);
    // The shadows are created after the paper and so lie above it where they meet.
    shShadowR = Panel(FContent, "shShadowR", ShadowColour);
    shShadowB = Panel(FContent, "shShadowB", ShadowColour);
    scBackgnd->setWidget(FContent);
    layout->addWidget(scBackgnd, 1);
}

int32_t TfmPreview::PictureWidth() const {
    if (FMetafile) return FMetafile->Width();
    return FBitmap ? FBitmap->Width() : 0;
}

int32_t TfmPreview::PictureHeight() const {
    if (FMetafile) return FMetafile->Height();
    return FBitmap ? FBitmap->Height() : 0;
}

QImage TfmPreview::PictureImage() const {
    if (FMetafile) return DrawnGraphic(*FMetafile, PictureWidth(), PictureHeight());
    return FBitmap ? platform::ToQImage(*FBitmap) : QImage();
}

QPoint TfmPreview::ScrollPosition() const {
    return {scBackgnd->horizontalScrollBar()->value(), scBackgnd->verticalScrollBar()->value()};
}

void TfmPreview::ScrollTo(const QPoint& position) {
    scBackgnd->horizontalScrollBar()->setValue(position.x());
    scBackgnd->verticalScrollBar()->setValue(position.y());
}

std::string TfmPreview::CurrentFolder() const {
    return FWindow ? FWindow->CurrentFolder() : std::string();
}

// Runs after the creator has set the picture. A bitmap opens at the zoom already set, 100 unless
// changed, while a metafile is fitted to the window.
void TfmPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The fit needs the view's final size.
    layout()->activate();
    SaveAsWMF1->setEnabled(FMetafile != nullptr);
    PutPicture();
    if (FMetafile) PageZoomClick();
}

// The picture into the control at the current zoom.
void TfmPreview::PutPicture() {
    // Forces a new layout at the zoom already set.
    const int32_t zoom = FZoom;
    // SetZoom returns early when neither the zoom nor the scroll position has changed, so the zoom
    // is moved off its value first.
    FZoom = 1;
    SetZoom(zoom);
}

void TfmPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PutPicture();
}

// Stores the size under the keys the constructor reads, and frees the settings only if they were
// opened here.
void TfmPreview::closeEvent(QCloseEvent* event) {
    const bool opened = !MainIni;
    OpenMainIni();
    MainIni->WriteInteger("Location", "BMPVWidth", width());
    MainIni->WriteInteger("Location", "BMPVHeight", height());
    if (opened) FreeMainIni();
    QWidget::closeEvent(event);
}

// Leaves the view at the top left corner, so a caller that wants another position must scroll
// after this call. Without a picture the zoom is stored but nothing is laid out.
void TfmPreview::SetZoom(int32_t percent) {
    if (percent == FZoom && ScrollPosition() == FRememberedScroll) return;
    FPreviousZoom = FZoom;
    FZoom = percent;
    if (!HasPicture()) return;
    // Taken before the jump to the origin, since ZoomPreviewClick returns to this position.
    FRememberedScroll = ScrollPosition();
    ScrollTo({0, 0});
    LayOut();
}

void TfmPreview::LayOut() {
    // The product is formed in 64 bits, because at 1000 percent a side above about two million
    // pixels would overflow 32.
    const int32_t w = int32_t(int64_t(PictureWidth()) * FZoom / 100);
    const int32_t h = int32_t(int64_t(PictureHeight()) * FZoom / 100);
    const int32_t cw = scBackgnd->viewport()->width();
    const int32_t ch = scBackgnd->viewport()->height();
    // Centres the paper, which is the picture plus 8 pixels on each side, or puts it at 0 when it
    // is too large, so that its left edge can still be scrolled to. A picture 100 wide in a view
    // 300 wide gives (300 - 116) / 2 = 92.
    const int32_t left = w + 16 > cw ? 0 : (cw - (w + 16)) / 2;
    const int32_t top = h + 16 > ch ? 0 : (ch - (h + 16)) / 2;
    // At least the viewport, so the silver ground fills it; otherwise room for 16 pixels of paper
    // border and 8 of shadow.
    FContent->resize(std::max(cw, left + w + 24), std::max(ch, top + h + 24));
    pnPaper->setGeometry(left, top, w + 17, h + 17);
    imgPreview->setGeometry(8, 8, w, h);
    shShadowR->setGeometry(left + w + 16, top + 8, 8, h + 16);
    shShadowB->setGeometry(left + 8, top + h + 16, w + 16, 8);
    if (FMetafile) {
        // A metafile is redrawn at the zoomed size to stay sharp, up to the limit: 8192 by 2048
        // gives shrink 0.5 and a drawing of 4096 by 1024, which the view then stretches. The lower
        // bound of 1 keeps a very thin picture from becoming a null image.
        const double shrink = std::min(1.0, double(MaxDrawnSide) / std::max(w, h));
        imgPreview->SetImage(DrawnGraphic(*FMetafile, std::max(1, int32_t(w * shrink)),
                                          std::max(1, int32_t(h * shrink))),
                             true);
    } else {
        // A bitmap is passed at its own size and stretched by the view only when the zoomed width
        // differs.
        imgPreview->SetImage(platform::ToQImage(*FBitmap), FBitmap->Width() != w);
    }
}

void TfmPreview::PageZoomClick() {
    // An empty picture, such as a capture of a click without a drag, keeps its zoom.
    if (!HasPicture()) return;
    // The fit includes the 16 pixels of paper border, taken off again for the zoom. A viewport of
    // 810 by 620 leaves 800 by 600; a picture of 1000 by 500 is fitted as 1016 by 516, becomes 800
    // wide, and gets zoom 784 * 100 / 1000 = 78, rounded down.
    QRect client = scBackgnd->viewport()->rect().adjusted(0, 0, -10, -20);
    QRect fitted =
        FitRectKeepAspect(client, QRect(0, 0, PictureWidth() + 16, PictureHeight() + 16), true);
    SetZoom((fitted.width() - 16) * 100 / PictureWidth());
}

void TfmPreview::WidthZoomClick() {
    if (!HasPicture()) return;
    SetZoom((scBackgnd->viewport()->width() - 16) * 100 / PictureWidth());
}

void TfmPreview::ZoomPreviewClick() {
    // Copied first, because SetZoom overwrites FRememberedScroll with the position being left.
    const QPoint remembered = FRememberedScroll;
    SetZoom(Clamped(FPreviousZoom));
    ScrollTo(remembered);
}

void TfmPreview::btnZClick() {
    // From 100 the steps are 67, 45, 30 and 20, where the lower limit holds.
    SetZoom(Clamped(int32_t(std::lround(FZoom / 1.5))));
}

void TfmPreview::btnZmClick() {
    // Qt emits triggered only for the action clicked, so when this mode replaces "Pan",
    // btnPanClick does not run and the cursor has to be set here.
    imgPreview->setCursor(btnZm->isChecked() ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TfmPreview::btnPanClick() {
    imgPreview->setCursor(btnP->isChecked() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// Only watches: the events go on to the picture control, as the base class does not consume them.
bool TfmPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgPreview) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                imgPreviewMouseDown(static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseMove:
                imgPreviewMouseMove(static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseButtonRelease:
                imgPreviewMouseUp(static_cast<QMouseEvent*>(event));
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmPreview::imgPreviewMouseDown(QMouseEvent* event) {
    if (btnZm->isChecked()) {
        // The pressed point of the picture comes to the middle of the view.
        const QPointF at = event->position();
        // Both are needed after SetZoom, which replaces the zoom and scrolls to the origin.
        const int32_t oldZoom = FZoom;
        const QPoint remembered = ScrollPosition();
        SetZoom(Clamped(int32_t(std::lround(FZoom * 1.5))));
        FRememberedScroll = remembered;
        // Scales the point with the picture, then adds the paper's new offset: going from 100 to
        // 150 percent, a press at (40, 20) becomes (60, 30) inside the picture.
        const QPoint moved = imgPreview->mapTo(FContent, (at * FZoom / oldZoom).toPoint());
        const QSize client = scBackgnd->viewport()->size();
        // The scroll bars limit these values to their range, so a point near an edge may stay off
        // the middle.
        ScrollTo({moved.x() - client.width() / 2, moved.y() - client.height() / 2});
    } else if (btnP->isChecked()) {
        FPanScroll = ScrollPosition();
        // Global coordinates, because the picture moves under the mouse while panning and
        // positions relative to it would shift too.
        FPanStart = event->globalPosition().toPoint();
        FPanning = true;
        imgPreview->setCursor(Qt::ClosedHandCursor);
    }
}

void TfmPreview::imgPreviewMouseMove(QMouseEvent* event) {
    if (!FPanning) return;
    // Always reckoned from the start of the drag, so steps do not add up errors: 30 pixels to the
    // right lowers the scroll value by 30 and the picture follows the hand.
    ScrollTo(FPanScroll + FPanStart - event->globalPosition().toPoint());
}

void TfmPreview::imgPreviewMouseUp(QMouseEvent*) {
    if (!FPanning) return;
    FPanning = false;
    imgPreview->setCursor(Qt::OpenHandCursor);
}

void TfmPreview::PrintTo(QPrinter& printer) {
    if (!HasPicture()) return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::ShowMessage("The printer cannot be used.", this);
        return;
    }
    // The resolution is in dots per inch, so at 600 the margin is 300 dots on each side.
    const int d = printer.resolution() / 2;
    const QRect page(d, d, painter.device()->width() - 2 * d, painter.device()->height() - 2 * d);
    const QRect fitted =
        FitRectKeepAspect(page, QRect(0, 0, PictureWidth(), PictureHeight()), true);
    painter.setPen(QPen(Qt::black, 5));
    painter.setBrush(Qt::black);
    // The black shape is filled, so it must be drawn before the picture, which covers its inside
    // and leaves the outer part of the line as the frame.
    painter.drawPolygon(QPolygon(fitted, false));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FMetafile) {
        // The same limit as on screen keeps the drawing in memory bounded at printer resolutions;
        // drawImage stretches it to the fitted rectangle.
        const double shrink =
            std::min(1.0, double(MaxDrawnSide) / std::max(fitted.width(), fitted.height()));
        painter.drawImage(fitted,
                          DrawnGraphic(*FMetafile, std::max(1, int(fitted.width() * shrink)),
                                       std::max(1, int(fitted.height() * shrink))));
    } else {
        painter.drawImage(fitted, PictureImage());
    }
}

void TfmPreview::ToolButton1Click() {
    QPrinter printer;
    if (platform::PrintDialog(this, printer)) PrintTo(printer);
}

// Uses the same print dialog as the "Print" button; the page is fitted from the picture's own
// size, so the zoom set here does not affect it.
void TfmPreview::PrintDirect() {
    if (!FMetafile && FBitmap) imgPreview->resize(FBitmap->Width(), FBitmap->Height());
    PutPicture();
    if (FMetafile) PageZoomClick();
    ToolButton1Click();
}

void TfmPreview::btnCopyClick() {
    QImage image = PictureImage();
    // Without a picture the clipboard keeps what it held.
    if (!image.isNull()) QApplication::clipboard()->setImage(image);
}

void TfmPreview::SaveAs(const char* ext, const char* filter,
                        const std::function<bool(const std::string& path)>& write) {
    if (!HasPicture()) return;
    // The proposal drops folder and extension: "/a/plan.wmf" is offered as "plan" in the current
    // folder.
    std::string proposed = fs::path(FFileName).stem().native();
    std::string path = CurrentFolder() + proposed;
    if (!platform::SaveFileDialog(this, "Save as File", filter, path)) return;
    if (fs::path(path).extension().empty()) path += ext;
    if (!write(path)) platform::ShowMessage("Cannot save " + path + ".", this);
}

void TfmPreview::SaveAsBMP1Click() {
    // A metafile is saved as drawn on white at its own size, since PictureImage turns it into
    // pixels.
    SaveAs(".bmp", " BMP files (*.bmp) |*.bmp", [this](const std::string& path) {
        return PictureImage().save(QString::fromStdString(path), "BMP");
    });
}

void TfmPreview::SaveAsJPG1Click() {
    SaveAs(".jpg", " JPEG files (*.jpg) |*.jpg", [this](const std::string& path) {
        return PictureImage().save(QString::fromStdString(path), "JPG");
    });
}

void TfmPreview::SaveAsWMF1Click() {
    if (!FMetafile) return;
    SaveAs(".wmf", " WMF files (*.wmf) |*.wmf", [this](const std::string& path) {
        std::vector<uint8_t> bytes;
        try {
            // Converted before the file is opened, so a failed conversion does not truncate an
            // existing file; returning false makes SaveAs show its message.
            bytes = platform::GraphicToWmf(*FMetafile);
        } catch (const platform::Exception&) {
            return false;
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing here brings out errors that buffering would hide; a file that could not be
        // opened also ends as false.
        return bool(file.flush());
    });
}

void TfmPreview::btnAttClick() {
    const std::string folder = RemoveTrailingBackslash(CurrentFolder());
    // The root has no name of its own to give the picture.
    if (folder.empty() || folder == "/") return;
    // The picture is named after its folder: "/data/house" gets "/data/house/house.jpg".
    const std::string path =
        AddTrailingBackslash(folder) + fs::path(folder).filename().native() + ".jpg";
    std::error_code ec;
    // Any answer but Yes, closing the question included, leaves the existing file alone.
    if (fs::exists(path, ec) &&
        platform::MessageDlg(
            "The file " + path + " already exists. Replace it?", platform::mtConfirmation,
            platform::TMsgDlgButtons{platform::mbYes, platform::mbNo}, this) != platform::mrYes)
        return;
    QImage image = PictureImage();
    if (image.isNull() || !image.save(QString::fromStdString(path), "JPG"))
        platform::ShowMessage("Cannot save " + path + ".", this);
}

// Installs two callbacks. The one that shows a picture returns while the window is still open, so
// its end is reported through closed, which is called once: after a failed load, or when the
// window is destroyed.
void RegisterViewerSupport() {
    ViewerSupport().HasDwgSignature = [](const std::string& path) { return HasDwgSignature(path); };
    ViewerSupport().ShowInPreviewWindow = [](QWidget& owner, const std::string& path,
                                             std::function<void()> closed) {
        // Shared, because the window holds only a plain pointer to the graphic and outlives this
        // call.
        auto picture = std::make_shared<platform::TPicture>();
        try {
            picture->LoadFromFile(path);
        } catch (const std::exception& error) {
            platform::ShowMessage(path + ": " + error.what(), &owner);
            closed();
            return;
        }
        auto* preview = new TfmPreview(&owner);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        // Whatever its format, the loaded picture goes in as the metafile, so it opens fitted and
        // can be saved as WMF.
        preview->FMetafile = picture->Graphic();
        preview->FFileName = path;
        // The picture lives as long as the window shows it.
        QObject::connect(preview, &QObject::destroyed, [picture, closed] { closed(); });
        // Modality takes effect when a window is shown, so it is set before show.
        preview->setWindowModality(Qt::ApplicationModal);
        preview->show();
    };
}

}  // namespace qeldesk

#include "moc_PreviewWindow.cpp"
