// The main window's Edit, Image and Tools commands. Each keeps the picture it changes for Undo
// and hands the work to the plain picture functions; a command that fails leaves the picture.
#include <QApplication>
#include <QClipboard>
#include <QProgressBar>
#include <exception>
#include <utility>

#include "companions/imageeditor/EditorDialogs.h"
#include "companions/imageeditor/ImageColors.h"
#include "companions/imageeditor/ImageFilters.h"
#include "companions/imageeditor/ImageGeometry.h"
#include "companions/imageeditor/ImageView.h"
#include "companions/imageeditor/MainForm.h"
#include "companions/imageeditor/PreviewDialog.h"
#include "platform/ui/Dialogs.h"

namespace rastiv {

namespace {

// The lowest byte is red and the third is blue, so 0x0000FF gives pure red and 0xFF0000 pure blue.
// Bits above the third byte are ignored.
QRgb ColorOf(int32_t bgr) {
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QImage ClipboardImage() {
    return QApplication::clipboard()->image();
}

bool Accepted(QDialog& dialog) {
    return platform::ExecDialog(dialog) == QDialog::Accepted;
}

}  // namespace

// The common path of the picture-changing commands: it runs the command on the current picture and
// swaps the result in. The command must finish its work before returning, as callers pass lambdas
// that refer to their own locals. Without a picture the command is not run at all.
void TMainForm::ApplyEdit(const std::function<QImage(const QImage&)>& command) {
    const QImage before = FView->Image();
    if (before.isNull()) return;
    QImage after;
    try {
        after = command(before);
    } catch (const std::exception& e) {
        platform::MessageDlg(e.what(), platform::mtError, platform::TMsgDlgButtons{platform::mbOK},
                             this);
        return;
    }
    // A null result counts as "nothing done": the view stays as it is, and so does the picture
    // kept by the previous command.
    if (after.isNull()) return;
    // Stored only once the command has succeeded, so a failed one does not cost the user the
    // earlier undo step. There is one step only: each success overwrites the last.
    FUndoImage = before;
    FActions[actUndo]->setEnabled(true);
    FView->SetImage(std::move(after));
    ResetProgress();
    ShowImageStatus(FFileType, FDpi);
}

void TMainForm::Undo() {
    if (FUndoImage.isNull()) return;
    // The exchange empties FUndoImage while handing it over, so a second Undo stops at the null
    // test above. The undone result is not kept, so there is no redo.
    FView->SetImage(std::exchange(FUndoImage, QImage()));
    FActions[actUndo]->setEnabled(false);
    ShowImageStatus(FFileType, FDpi);
}

QRect TMainForm::SelectedRect() const {
    const QRect rect = FView->SelectionRect();
    // With no selection the whole picture stands in, which is what lets CopySelection work without
    // one.
    return rect.isEmpty() ? FView->Image().rect() : rect;
}

void TMainForm::CopySelection() {
    if (FView->Image().isNull()) return;
    QApplication::clipboard()->setImage(Cropped(FView->Image(), SelectedRect()));
}

void TMainForm::CutSelection() {
    // This test must come before the copy: CopySelection falls back to the whole picture when
    // nothing is selected.
    if (!FView->HasSelection()) return;
    CopySelection();
    // The clipboard receives the selection's rectangle, whereas the fill goes by this mask. Both
    // are read before ApplyEdit replaces the picture in the view.
    const QImage mask = FView->SelectionArea();
    ApplyEdit([&](const QImage& image) { return Filled(image, mask, ProcessorBackground); });
}

void TMainForm::Paste() {
    const QImage clip = ClipboardImage();
    if (clip.isNull()) return;
    // ApplyEdit does nothing without a current picture, so the first picture is set directly, and
    // there is nothing to keep for Undo.
    if (FView->Image().isNull()) {
        FView->SetImage(clip.convertToFormat(QImage::Format_RGB32));
        return;
    }
    // The command ignores its argument: pasting replaces the whole picture, and Undo brings back
    // the former one.
    ApplyEdit([&](const QImage&) { return clip.convertToFormat(QImage::Format_RGB32); });
}

void TMainForm::PasteToRect() {
    const QImage clip = ClipboardImage();
    const QRect rect = FView->SelectionRect();
    if (clip.isNull() || rect.isEmpty()) return;
    ApplyEdit([&](const QImage& image) { return PastedToRect(image, clip, rect); });
}

void TMainForm::PasteAtPoint(const QPoint& at) {
    // Cleared before the clipboard is looked at, so the request is used up even when there is no
    // picture to paste.
    FPasteAtPointPending = false;
    const QImage clip = ClipboardImage();
    if (clip.isNull()) return;
    ApplyEdit([&](const QImage& image) { return PastedAt(image, clip, at); });
}

void TMainForm::FillSelected() {
    if (!FView->HasSelection()) return;
    // The mask and the colour are fixed before the edit starts, so the command depends on nothing
    // but the picture it is given.
    const QImage mask = FView->SelectionArea();
    const QRgb fill = ColorOf(FStyle.FillColor);
    ApplyEdit([&](const QImage& image) { return Filled(image, mask, fill); });
}

void TMainForm::Crop() {
    const QRect rect = FView->SelectionRect();
    if (rect.isEmpty()) return;
    ApplyEdit([&](const QImage& image) { return Cropped(image, rect); });
}

void TMainForm::AskReduceColors() {
    std::string value;
    if (!platform::InputQuery("Reduce Colors", "Insert colors of image:", value, this)) return;
    // Fewer than two colours is no picture: such a text changes nothing.
    const int32_t colors = IntegerOrZero(QString::fromStdString(value));
    if (colors < 2) return;
    ApplyEdit([&](const QImage& image) { return ReduceColors(image, colors); });
}

void TMainForm::RemoveNoise() {
    // Qt stacks override cursors, so this needs exactly one restore. ApplyEdit handles a
    // std::exception itself and returns normally, so the restore below is still reached.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ApplyEdit(NoiseRemoved);
    QApplication::restoreOverrideCursor();
}

void TMainForm::ConvertToBW() {
    TfConvBW dialog(this);
    if (!Accepted(dialog)) return;
    if (dialog.Ordered()) {
        ApplyEdit(OrderedDitherBW);
        return;
    }
    // The dialog gives -1 for the automatic choice, and ThresholdBW then works the level out from
    // the picture.
    const int32_t threshold = dialog.Threshold();
    ApplyEdit([&](const QImage& image) { return ThresholdBW(image, threshold); });
}

void TMainForm::DetectSkew() {
    // The angle is measured on the same picture that is then turned, so both steps make a single
    // undo step.
    ApplyEdit([](const QImage& image) { return Rotated(image, SkewAngle(image), true); });
}

// One dialog serves both commands: resampling scales the picture with the chosen filter, while
// resizing changes the canvas and makes no use of the filter.
void TMainForm::AskResize(bool resample) {
    TfResize dialog(FView->Image().size(), resample, this);
    if (!Accepted(dialog)) return;
    const int32_t width = dialog.NewWidth(), height = dialog.NewHeight(), filter = dialog.Filter();
    // Text that is not a whole number arrives here as 0, so an empty or mistyped field cancels the
    // command.
    if (width <= 0 || height <= 0) return;
    ApplyEdit([&](const QImage& image) {
        return resample ? Resampled(image, width, height, filter)
                        : ResizedCanvas(image, width, height);
    });
}

void TMainForm::AskRotate() {
    TfRotate dialog(FView->Image(), this);
    if (!Accepted(dialog)) return;
    const int32_t angle = dialog.Angle();
    const bool antialias = dialog.Antialias();
    // The turn is made afresh on the full picture; the dialog's own preview is only a reduced
    // copy.
    ApplyEdit([&](const QImage& image) { return Rotated(image, angle, antialias); });
}

void TMainForm::RotateBy(int32_t degrees) {
    ApplyEdit([degrees](const QImage& image) { return Rotated(image, degrees, true); });
}

// These settings belong to the view and not to the picture, so they bypass ApplyEdit and leave
// Undo alone.
void TMainForm::AskZoomProperties() {
    TfZProp dialog(FView->ZoomFilter(), this);
    if (!Accepted(dialog)) return;
    FView->SetZoomFilter(dialog.Filter());
    FView->SetDelayedFiltering(dialog.Delayed());
}

void TMainForm::AskPreview(bool effects) {
    TfPreviews dialog(FView->Image(), effects ? EffectsPages() : ColorAdjustPages(), this);
    if (!Accepted(dialog)) return;
    // The lambda refers to the dialog, which is still alive because ApplyEdit runs the command
    // before it returns.
    ApplyEdit([&](const QImage& image) { return dialog.Applied(image); });
}

void TMainForm::ConnectEditActions() {
    // Passing the form as context lets Qt drop the connection when the form is destroyed. The
    // actions must already exist in FActions when this runs.
    auto on = [this](TMainAction action, auto slot) {
        connect(FActions[action], &QAction::triggered, this, slot);
    };
    on(actUndo, [this] { Undo(); });
    on(actCut, [this] { CutSelection(); });
    on(actCopy, [this] { CopySelection(); });
    on(actPaste, [this] { Paste(); });
    on(actPasteToRect, [this] { PasteToRect(); });
    // This only arms a flag. The paste itself waits until PasteAtPoint is called with a position.
    on(actPasteToPoint, [this] { FPasteAtPointPending = true; });
    on(actFillSelected, [this] { FillSelected(); });
    on(actCrop, [this] { Crop(); });
    on(actUnselect, [this] { FView->Deselect(); });
    on(actNegative, [this] { ApplyEdit(Negative); });
    on(actGrayScale, [this] { ApplyEdit(GreyScale); });
    on(actReduceColors, [this] { AskReduceColors(); });
    on(actRemoveNoise, [this] { RemoveNoise(); });
    on(actConvertBW, [this] { ConvertToBW(); });
    on(actEdgeDetection, [this] { ApplyEdit(Edges); });
    on(actSkewDetection, [this] { DetectSkew(); });
    on(actResize, [this] { AskResize(false); });
    on(actResample, [this] { AskResize(true); });
    on(actClear, [this] { ApplyEdit([](const QImage& image) { return Cleared(image); }); });
    on(actRotate, [this] { AskRotate(); });
    on(actVerticalFlip,
       [this] { ApplyEdit([](const QImage& image) { return Flipped(image, true); }); });
    on(actHorizontalFlip,
       [this] { ApplyEdit([](const QImage& image) { return Flipped(image, false); }); });
    on(actZoomProperties, [this] { AskZoomProperties(); });
    on(actColorAdjust, [this] { AskPreview(false); });
    on(actEffects, [this] { AskPreview(true); });
    // Nothing is kept at the start; ApplyEdit enables the action and Undo disables it again.
    FActions[actUndo]->setEnabled(false);
}

}  // namespace rastiv
