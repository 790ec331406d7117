// How the navigator paints through its back buffer, keeps its scroll bars in step with the
// picture rectangle and tells of scale changes and moves.
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <functional>
#include <optional>

#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"
#include "CAD/render/SelectionMatrix.h"
#include "engine/ControlTool.h"
#include "engine/DrawingNavigator.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/NullCanvas.h"
#include "platform/graphics/QtCanvas.h"

namespace ravlin {

namespace {

// Scroll steps: the page less this margin, never below it; a line is a 48th of that.
constexpr int32_t kScrollMargin = 48;

int32_t LargeChange(int32_t visible) {
    return std::clamp(visible - kScrollMargin, kScrollMargin, 32767);
}

void FlushCanvas(platform::Canvas& ACanvas) {
    if (auto* qt = dynamic_cast<platform::QtCanvas*>(&ACanvas)) qt->Flush();
}

// Marks the passes of a pan's strips for the drawing pass, which keeps where its entities lie
// from one strip to the next.
struct PanStripsScope {
    TkwDrawingPass& Pass;
    explicit PanStripsScope(TkwDrawingPass& APass) : Pass(APass) { Pass.DrawsPanStrip = true; }
    ~PanStripsScope() { Pass.DrawsPanStrip = false; }
    PanStripsScope(const PanStripsScope&) = delete;
    PanStripsScope& operator=(const PanStripsScope&) = delete;
};

// A frame of the picture only: picking is off while it draws, and the pick bitmap is left out
// of date, to be drawn when something first reads it.
struct PictureOnlyScope {
    TkwCADImage* Image;
    TkwSelectionMode Mode;
    std::function<void()> DrawPick;
    PictureOnlyScope(TkwCADImage* AImage, std::function<void()> ADrawPick)
        : Image(AImage),
          Mode(AImage ? AImage->SelectionMode() : smDisabled),
          DrawPick(std::move(ADrawPick)) {
        if (Image) Image->SetSelectionMode(smDisabled);
    }
    ~PictureOnlyScope() {
        if (!Image) return;
        Image->SetSelectionMode(Mode);
        Image->SetPickOutOfDate(std::move(DrawPick));
    }
    PictureOnlyScope(const PictureOnlyScope&) = delete;
    PictureOnlyScope& operator=(const PictureOnlyScope&) = delete;
};

// Sets a flag for a scope.
struct FlagScope {
    bool& Flag;
    explicit FlagScope(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~FlagScope() { Flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};

}  // namespace

// ----- painting

void TkwDrawingNavigator::paintEvent(QPaintEvent* Event) {
    Paint(Event);
}

bool TkwDrawingNavigator::IsBufferValid() const {
    return FBufferBMP && FBufferSaved && !FPictureChanged && !FPictureRectChanged &&
           FBufferBMP->Width() >= width() && FBufferBMP->Height() >= height();
}

void TkwDrawingNavigator::Paint(QPaintEvent*) {
    FTool->Update();
    if (FUpdateCount > 0) return;
    platform::QtCanvas screen(this);
    if (FBufferShifted && CanShiftBuffer()) {
        DrawShiftedBuffer();
    } else if (FDoubleBuffered && !IsBufferValid() && EnsureBuffer()) {
        DrawBuffer();
    }
    FBufferShifted = false;
    FBufferShift = {0, 0};
    if (FDoubleBuffered && FBufferSaved && FBufferBMP)
        screen.Draw(0, 0, *FBufferBMP);
    else
        FullDraw(screen);
    FPictureChanged = false;
    FPictureRectChanged = false;
    if (FHorzScrollBar->isVisibleTo(this) && FVertScrollBar->isVisibleTo(this))
        PaintSizeGrip(screen.Painter());
    PaintZoomingRect(screen.Painter());
    // Overlays (markers, frames) are drawn on the screen over the picture, for this paint only.
    FPaintCanvas = &screen;
    struct Done {
        platform::Canvas*& Canvas;
        ~Done() { Canvas = nullptr; }
    } done{FPaintCanvas};
    BroadcastPaint(screen);
}

void TkwDrawingNavigator::FullDraw(platform::Canvas& ACanvas) {
    TStateFlag drawing(*this, dnsDrawing);
    TkwCADImage* image = CADImage();
    // A drawing fills only its own rectangle with its background; the rest of the client
    // shows the same colour.
    ACanvas.SetBrush({image ? image->BackgroundColor() : FColor, platform::bsSolid});
    ACanvas.FillRect({0, 0, width(), height()});
    platform::TGraphic* g = Graphic();
    if (!g) return;
    if (image && !FLockChangeVisibleArea) {
        const TRect v = ViewRect();
        image->SetVisibleArea({std::max(v.Right, 1), std::max(v.Bottom, 1)});
    }
    const TRect r = PictureRect();
    const platform::TRect rect{r.Left, r.Top, r.Right, r.Bottom};
    // The pick bitmap costs nearly as much as the picture and most frames are never clicked:
    // a frame into a back buffer leaves it to the first reader.
    const bool deferPick = image && image->Picks() && FDoubleBuffered && !FPickWithFrame;
    const PictureOnlyScope pictureOnly(deferPick ? image : nullptr,
                                       [nav = QPointer<TkwDrawingNavigator>(this), image] {
                                           if (nav && nav->CADImage() == image)
                                               nav->DrawPickBitmap();
                                       });
    try {
        // A whole frame into the back buffer goes in bands on the cores there are, where the
        // frame allows (no snap grid or pan strip).
        if (!image || !image->DrawInBands(ACanvas, rect)) ACanvas.StretchDraw(rect, *g);
    } catch (const std::exception&) {
        // A drawing that cannot be drawn leaves the background; the navigator goes on.
    }
}

bool TkwDrawingNavigator::CanShiftBuffer() const {
    // The snap grid keeps device points, so a view that snaps is drawn whole.
    const TkwCADImage* image = CADImage();
    return FDoubleBuffered && FBufferBMP && FBufferSaved && !FPictureChanged && image &&
           image->SnapDisabled() && FBufferBMP->Width() == width() &&
           FBufferBMP->Height() == height() &&
           (IsBufferValid() || (FBufferShifted && FTool->GetDrawMatrix() == FShiftMatrix));
}

void TkwDrawingNavigator::DrawShiftedBuffer() {
    const int32_t w = width(), h = height(), dx = FBufferShift.X, dy = FBufferShift.Y;
    platform::Canvas& buffer = FBufferBMP->GetCanvas();
    FlushCanvas(buffer);
    FBufferBMP->Scroll(dx, dy);
    // A pick bitmap drawn for the buffer's view moves with it and the strips add their entities
    // to it; one out of date, or drawn for the new view already, is left to its next reader and
    // the strips draw the picture only.
    TkwCADImage* image = CADImage();
    const bool follows =
        !image->Picks() || (!image->PickOutOfDate() && FPickMatrix == FBufferMatrix);
    TkwSelectionMatrix* pick = follows ? image->SelectionMatrix() : nullptr;
    if (pick) pick->Bitmap().Scroll(dx, dy);
    // The pick bitmap covers the view inside the scroll bars (the visible area it is sized
    // to): what it uncovers is drawn too.
    const TPoint area =
        pick ? TPoint{pick->Bitmap().Width(), pick->Bitmap().Height()} : image->VisibleArea();
    const bool covers = pick || image->Picks();
    const int32_t pw = covers ? std::min(w, area.X) : w;
    const int32_t ph = covers ? std::min(h, area.Y) : h;
    const TRect columns{dx > 0 ? 0 : pw + dx, 0, dx > 0 ? dx : w, h};
    const TRect rows{dx > 0 ? dx : 0, dy > 0 ? 0 : ph + dy, dx < 0 ? pw + dx : w, dy > 0 ? dy : h};
    const PanStripsScope strips(image->Pass());
    std::optional<FlagScope> withPick;
    if (pick && image->Picks()) withPick.emplace(FPickWithFrame);
    for (const TRect& strip : {columns, rows}) {
        if (strip.Right <= strip.Left || strip.Bottom <= strip.Top) continue;
        // Outside the drawing's box no entity clears what the pick bitmap showed there.
        if (pick) pick->ClearRect({strip.Left, strip.Top, strip.Right, strip.Bottom});
        const int32_t saved = buffer.SaveDC();
        buffer.IntersectClipRect({strip.Left, strip.Top, strip.Right, strip.Bottom});
        FullDraw(buffer);
        buffer.RestoreDC(saved);
    }
    FlushCanvas(buffer);
    FBufferSaved = true;
    FBufferMatrix = FTool->GetDrawMatrix();
    if (withPick) FPickMatrix = FBufferMatrix;
}

void TkwDrawingNavigator::DrawBuffer() {
    platform::Canvas& buffer = FBufferBMP->GetCanvas();
    FullDraw(buffer);
    FlushCanvas(buffer);
    FBufferSaved = true;
    FBufferMatrix = FTool->GetDrawMatrix();
}

void TkwDrawingNavigator::DrawPickBitmap() {
    // The frame's pass over a canvas of the buffer's size that keeps its clip and bands and
    // draws nothing: the pick bitmap and its list come out as drawn with the picture.
    platform::NullCanvas frame({std::max(width(), 1), std::max(height(), 1)});
    const FlagScope withPick(FPickWithFrame);
    FullDraw(frame);
    FPickMatrix = FTool->GetDrawMatrix();
}

bool TkwDrawingNavigator::EnsureBuffer() {
    const int32_t w = std::max(width(), 1), h = std::max(height(), 1);
    if (FBufferBMP && FBufferBMP->Width() == w && FBufferBMP->Height() == h) return true;
    FBufferSaved = false;
    try {
        FBufferBMP = std::make_unique<platform::Bitmap>(w, h);
    } catch (const std::exception&) {
        FBufferBMP.reset();
        return false;
    }
    return true;
}

void TkwDrawingNavigator::DropBuffer() {
    FBufferBMP.reset();
    FBufferSaved = false;
}

void TkwDrawingNavigator::PaintSizeGrip(QPainter& APainter) {
    const int32_t t = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QStyleOption option;
    option.initFrom(this);
    option.rect = QRect(width() - t, height() - t, t, t);
    APainter.fillRect(option.rect, palette().window());
    style()->drawControl(QStyle::CE_SizeGrip, &option, &APainter, this);
}

void TkwDrawingNavigator::BroadcastPaint(platform::Canvas& ACanvas) {
    TkwNavigatorMessage m;
    m.Msg = nmPaint;
    m.Canvas = &ACanvas;
    Broadcast(m);
    if (m.Result == 0 && OnPaint) OnPaint(this);
}

void TkwDrawingNavigator::SetDoubleBuffered(bool Value) {
    if (Value == FDoubleBuffered) return;
    FDoubleBuffered = Value;
    if (!Value) DropBuffer();
}

std::unique_ptr<platform::Bitmap> TkwDrawingNavigator::GetBufferBitmap() {
    const bool was = FDoubleBuffered;
    FDoubleBuffered = true;
    if (!IsBufferValid() && EnsureBuffer()) DrawBuffer();
    std::unique_ptr<platform::Bitmap> copy;
    if (FBufferBMP) {
        FlushCanvas(FBufferBMP->GetCanvas());
        copy = std::make_unique<platform::Bitmap>(*FBufferBMP);
    }
    FDoubleBuffered = was;
    return copy;
}

void TkwDrawingNavigator::SetColor(uint32_t Value) {
    if (Value == FColor) return;
    FColor = Value;
    FBufferSaved = false;
    Invalidate();
}

void TkwDrawingNavigator::resizeEvent(QResizeEvent* Event) {
    TkwCustomControl::resizeEvent(Event);
    // A buffer still as large keeps its picture: only its top-left part is shown.
    if (FBufferBMP && (FBufferBMP->Width() < width() || FBufferBMP->Height() < height()))
        DropBuffer();
    UpdateScrollBars();
}

void TkwDrawingNavigator::ApplicationStateChanged(bool AActive) {
    FAppActive = AActive;
}

void TkwDrawingNavigator::ScreenChanged() {
    DropBuffer();
    Invalidate();
}

// ----- notifications

void TkwDrawingNavigator::DoChangeScale() {
    if (FUpdateCount == 0) repaint();
    FExtents = GetExtents();
    Notify(nmScaleChanged);
    if (OnChangeScale) OnChangeScale(this);
}

void TkwDrawingNavigator::DoPictureMove() {
    if (FUpdateCount == 0) {
        if (FState.Contains(dnsMoving))
            repaint();
        else
            update();
    }
    FExtents = GetExtents();
    Notify(nmPictureMoved);
    if (OnPictureMove) OnPictureMove(this);
}

// ----- scroll bars

void TkwDrawingNavigator::SetHorzScrollBarVisibility(bool Value) {
    if (Value == FHorzScrollBarVisibility) return;
    FHorzScrollBarVisibility = Value;
    UpdateScrollBars();
}

void TkwDrawingNavigator::SetVertScrollBarVisibility(bool Value) {
    if (Value == FVertScrollBarVisibility) return;
    FVertScrollBarVisibility = Value;
    UpdateScrollBars();
}

void TkwDrawingNavigator::UpdateScrollBars() {
    if (FState.Contains(dnsSclollChanging)) return;
    TStateFlag changing(*this, dnsSclollChanging);
    const int32_t w = width(), h = height();
    const TRect p = PictureRect();
    const TRect u{std::min(0, p.Left), std::min(0, p.Top), std::max(w, p.Right),
                  std::max(h, p.Bottom)};
    const int64_t uw = int64_t(u.Right) - u.Left, uh = int64_t(u.Bottom) - u.Top;
    const bool wantH = w < uw && !Empty() && FHorzScrollBarVisibility;
    const bool wantV = h < uh && !Empty() && FVertScrollBarVisibility;
    const int32_t t = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    FHorzScrollBar->setGeometry(0, h - t, wantV ? w - t : w, t);
    FVertScrollBar->setGeometry(w - t, 0, t, wantH ? h - t : h);
    FHorzScrollBar->setVisible(wantH);
    FVertScrollBar->setVisible(wantV);
    const TRect view = ViewRect();
    FHorzLargeChange = LargeChange(view.Right);
    FHorzSmallChange = FHorzLargeChange / kScrollMargin;
    FVertLargeChange = LargeChange(view.Bottom);
    FVertSmallChange = FVertLargeChange / kScrollMargin;
    const auto setUp = [](QScrollBar* bar, int64_t range, int32_t position, int32_t large,
                          int32_t small, int32_t maxDim) {
        bar->setRange(0, int(std::min<int64_t>(range, maxDim)));
        bar->setValue(position);
        bar->setPageStep(large);
        bar->setSingleStep(small);
    };
    setUp(FHorzScrollBar, uw - w, -u.Left, FHorzLargeChange, FHorzSmallChange, FMaxDim);
    setUp(FVertScrollBar, uh - h, -u.Top, FVertLargeChange, FVertSmallChange, FMaxDim);
    if (!FState.Contains(dnsMoving) && !FState.Contains(dnsSetView)) PushCurrentView();
}

void TkwDrawingNavigator::ScrollBarAction(QScrollBar* ABar, int AAction) {
    if (FState.Contains(dnsSclollChanging) || FState.Contains(dnsMoving)) return;
    const bool horizontal = ABar == FHorzScrollBar;
    const int32_t small = horizontal ? FHorzSmallChange : FVertSmallChange;
    int32_t delta = 0;
    switch (AAction) {
        case QAbstractSlider::SliderNoAction:
            return;
        case QAbstractSlider::SliderSingleStepSub:
            delta = small;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            delta = -small;
            break;
        default: {
            const TRect p = PictureRect();
            delta = -ABar->sliderPosition() - (horizontal ? p.Left : p.Top);
        }
    }
    MovePictureRect(horizontal ? delta : 0, horizontal ? 0 : delta);
}

}  // namespace ravlin
