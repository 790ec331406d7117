/*
 * Draws a picture at a zoom in percent, centred while it is smaller than the viewport and scrolled
 * once it is larger, and turns mouse events into selections, scrolling or zoom steps. Origin is
 * the hub: ToBitmap, BitmapPoint, ToViewport and the painting all build on it, so what is drawn
 * and what is clicked agree. A press starts a shape or a drag, moves carry it on and the release
 * ends it, while polygons grow click by click. FSelection holds outline points and FWandMask the
 * wand's pixels, and both together are the selection.
 */
#include "companions/imageeditor/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "companions/imageeditor/AnnotationLayer.h"
#include "companions/imageeditor/ImageColors.h"
#include "platform/graphics/QtImages.h"
#include "platform/graphics/Resample.h"

namespace rastiv {

namespace {

const QColor ViewGround(235, 242, 255);
constexpr double MinZoom = 0.5, MaxZoom = 6400;
constexpr int32_t CirclePoints = 64;
// Presses closer together than this are clicks, not drags.
constexpr int32_t DragSlack = 4;

// Tests x alone. Loops over FSelection have to ask this before using a point, or the marker would
// be taken for a corner far to the right.
bool IsSeparator(const QPoint& p) {
    return p.x() == SelectionSeparator;
}

}  // namespace

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    QPalette ground = palette();
    ground.setColor(QPalette::Window, ViewGround);
    setPalette(ground);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    SetMouseMode(mmSelect);
    FFilterDelay.setSingleShot(true);
    FFilterDelay.setInterval(300);
    connect(&FFilterDelay, &QTimer::timeout, this, [this] {
        FFilterDue = true;
        viewport()->update();
    });
}

void TImageView::SetImage(QImage image) {
    FImage = std::move(image);
    FShown = QImage();
    // Zooms are clamped to 0.5 or more, so 0 matches none of them and Shown has to rebuild its
    // cache for the new picture. Deselect is needed because points and mask belong to the old
    // picture's coordinates and size.
    FShownZoom = 0;
    Deselect();
    UpdateScrollBars();
    viewport()->update();
}

QSizeF TImageView::ScaledSize() const {
    return QSizeF(FImage.width() * FZoom / 100.0, FImage.height() * FZoom / 100.0);
}

// Each axis is centred if it has room to spare and otherwise follows its scroll bar. A 301 pixel
// wide picture at 100 percent in an 800 pixel viewport gives 249.5, floored to 249 so that it
// starts on a whole pixel.
QPointF TImageView::Origin() const {
    const QSizeF scaled = ScaledSize();
    const QSize port = viewport()->size();
    const double x = scaled.width() < port.width() ? (port.width() - scaled.width()) / 2
                                                   : -horizontalScrollBar()->value();
    const double y = scaled.height() < port.height() ? (port.height() - scaled.height()) / 2
                                                     : -verticalScrollBar()->value();
    return QPointF(std::floor(x), std::floor(y));
}

// Floors instead of truncating, so that points left of or above the picture become negative. With
// the origin at 10 and a zoom of 200, x = 9 gives -0.5 and so -1; truncation would give 0, a pixel
// of the picture.
QPoint TImageView::ToBitmap(const QPointF& viewportPoint) const {
    const QPointF o = Origin();
    return QPoint(int(std::floor((viewportPoint.x() - o.x()) * 100.0 / FZoom)),
                  int(std::floor((viewportPoint.y() - o.y()) * 100.0 / FZoom)));
}

QPointF TImageView::ToViewport(const QPointF& bitmapPoint) const {
    return Origin() + bitmapPoint * (FZoom / 100.0);
}

void TImageView::UpdateScrollBars() {
    const QSizeF scaled = ScaledSize();
    const QSize port = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(scaled.width())) - port.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(scaled.height())) - port.height()));
    horizontalScrollBar()->setPageStep(port.width());
    verticalScrollBar()->setPageStep(port.height());
}

void TImageView::SetZoom(double percent) {
    ZoomAround(percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// Keeps the bitmap point under the given position in place. At 100 percent, scrolled by 100 and
// with at.x = 200, that point is 300; at 200 percent it lies at 600, so the bar goes to 400 and
// the point is at 200 again. The ranges are updated before the values are set, because a scroll
// bar limits its value to its present range.
void TImageView::ZoomAround(double percent, const QPointF& at) {
    percent = std::clamp(percent, MinZoom, MaxZoom);
    const QPointF fixed = (at - Origin()) * (100.0 / FZoom);
    FZoom = percent;
    UpdateScrollBars();
    const QPointF moved = fixed * (FZoom / 100.0) - at;
    horizontalScrollBar()->setValue(int(std::lround(moved.x())));
    verticalScrollBar()->setValue(int(std::lround(moved.y())));
    viewport()->update();
    emit ZoomChanged(FZoom);
}

void TImageView::Fit() {
    if (FImage.isNull()) return;
    const QSize room = maximumViewportSize();
    SetZoom(
        std::min(room.width() * 100.0 / FImage.width(), room.height() * 100.0 / FImage.height()));
}

void TImageView::FitWidth() {
    if (FImage.isNull()) return;
    SetZoom(maximumViewportSize().width() * 100.0 / FImage.width());
}

void TImageView::SetZoomFilter(int32_t filter) {
    FZoomFilter = std::clamp(filter, 0, ZoomFilterCount - 1);
    viewport()->update();
}

void TImageView::SetMouseMode(TMouseMode mode) {
    FMouseMode = mode;
    // Ends a polygon being traced even if the mode stays the same, so the next click starts a new
    // shape. The cursors below are indexed by TMouseMode and must keep its order.
    FPolygonOpen = false;
    static const Qt::CursorShape cursors[] = {Qt::CrossCursor,    Qt::CrossCursor,
                                              Qt::CrossCursor,    Qt::PointingHandCursor,
                                              Qt::OpenHandCursor, Qt::SizeAllCursor};
    viewport()->setCursor(cursors[mode]);
}

QPointF TImageView::BitmapPoint(const QPointF& viewportPoint) const {
    return (viewportPoint - Origin()) * (100.0 / FZoom);
}

// Draws each polygon on its own, so that pixels where two overlap stay selected; in a single
// polygon the overlap would cancel out under the painter's default odd-even rule. The wand's mask
// is merged in by taking the larger value of each pixel, and is skipped when there is none, as the
// sizes then differ.
QImage TImageView::SelectionArea() const {
    // Painted in 32 bits, which every painter draws on, through the outline's own pixels.
    QImage drawn(FImage.size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::white);
        QPolygon polygon;
        auto flush = [&] {
            if (!polygon.isEmpty()) painter.drawPolygon(polygon);
            polygon.clear();
        };
        for (const QPoint& p : FSelection) {
            if (IsSeparator(p))
                flush();
            else
                polygon << p;
        }
        flush();
    }
    QImage mask = drawn.convertToFormat(QImage::Format_Grayscale8);
    if (FWandMask.size() == mask.size())
        for (int y = 0; y < mask.height(); ++y) {
            uchar* line = mask.scanLine(y);
            const uchar* wand = FWandMask.constScanLine(y);
            for (int x = 0; x < mask.width(); ++x) line[x] = std::max(line[x], wand[x]);
        }
    return mask;
}

// Unites one-pixel squares for outline points and wand pixels alike, so a single point still gives
// a 1 x 1 rectangle. Traced points may lie outside the picture, hence the cut at the end.
QRect TImageView::SelectionRect() const {
    QRect rect;
    for (const QPoint& p : FSelection)
        if (!IsSeparator(p)) rect |= QRect(p, QSize(1, 1));
    for (int y = 0; y < FWandMask.height(); ++y) {
        const uchar* line = FWandMask.constScanLine(y);
        for (int x = 0; x < FWandMask.width(); ++x)
            if (line[x]) rect |= QRect(x, y, 1, 1);
    }
    return rect.intersected(FImage.rect());
}

void TImageView::Deselect() {
    FSelection.clear();
    FWandMask = QImage();
    FPolygonOpen = false;
    FDragging = false;
    FSelectionShown = true;
    viewport()->update();
}

void TImageView::SetSelectionShown(bool shown) {
    FSelectionShown = shown;
    viewport()->update();
}

void TImageView::ScrollBy(int32_t dx, int32_t dy) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

// The cache holds for one pair of zoom and filter. A null picture is a valid result too:
// paintEvent takes it as the sign to draw the source's own pixels, as at 100 percent and above,
// without a filter, or when the scaled size comes to nothing.
const QImage& TImageView::Shown() {
    if (FShownZoom == FZoom && FShownFilter == FZoomFilter) return FShown;
    FShown = QImage();
    const QSize size = ScaledSize().toSize();
    if (FZoom >= 100 || FZoomFilter <= 0 || size.isEmpty()) {
        FShownZoom = FZoom;
        FShownFilter = FZoomFilter;
        return FShown;
    }
    // Each new zoom restarts the pause; the plain pixels are drawn meanwhile.
    if (FDelayedFiltering && !FFilterDue) {
        // Restarts the pause when the zoom has changed since it began, but not for other repaints,
        // which could otherwise put the filtered picture off again and again. FShownZoom is not
        // set here, so the repaint after the timeout gets past the first test.
        if (!FFilterDelay.isActive() || FDelayedZoom != FZoom) {
            FDelayedZoom = FZoom;
            FFilterDelay.start();
        }
        return FShown;
    }
    FFilterDue = false;
    FShownZoom = FZoom;
    FShownFilter = FZoomFilter;
    const platform::TResampleFilter& f = platform::ResampleFilters[size_t(FZoomFilter)];
    platform::Bitmap target(size.width(), size.height(), platform::pf24bit);
    platform::ResampleBitmap(platform::FromQImage(FImage), target, f.Filter, f.Width);
    FShown = platform::ToQImage(target);
    return FShown;
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), ViewGround);
    if (FImage.isNull()) return;
    const QPointF origin = Origin();
    if (const QImage& shown = Shown(); !shown.isNull()) {
        painter.drawImage(origin, shown);
    } else {
        // Only the source pixels in sight, each a block of the zoom's size.
        const QRect seen = QRect(ToBitmap(QPoint(0, 0)), ToBitmap(viewport()->rect().bottomRight()))
                               .adjusted(-1, -1, 1, 1)
                               .intersected(FImage.rect());
        if (!seen.isEmpty())
            painter.drawImage(QRectF(ToViewport(seen.topLeft()), seen.size() * (FZoom / 100.0)),
                              FImage, seen);
    }
    if (FLayer) {
        painter.save();
        painter.translate(origin);
        painter.scale(FZoom / 100.0, FZoom / 100.0);
        FLayer->Draw(painter);
        painter.restore();
    }
    if (!FSelectionShown) return;
    if (!FWandMask.isNull()) {
        QImage tint(FWandMask.size(), QImage::Format_ARGB32);
        tint.fill(Qt::transparent);
        for (int y = 0; y < tint.height(); ++y) {
            const uchar* m = FWandMask.constScanLine(y);
            auto* t = reinterpret_cast<QRgb*>(tint.scanLine(y));
            for (int x = 0; x < tint.width(); ++x)
                if (m[x]) t[x] = qRgba(0, 0, 160, 90);
        }
        painter.drawImage(QRectF(origin, ScaledSize()), tint);
    }
    QPen dash(Qt::black, 1, Qt::DashLine);
    painter.setPen(dash);
    QPolygonF shape;
    auto flush = [&] {
        if (shape.size() > 1) painter.drawPolygon(shape);
        shape.clear();
    };
    for (const QPoint& p : FSelection) {
        if (IsSeparator(p)) {
            flush();
            continue;
        }
        // Half a pixel is added so that the line runs through the middle of the outline's pixels:
        // at 800 percent, point 10 is drawn 84 viewport pixels from the origin, not 80.
        shape << ToViewport(QPointF(p) + QPointF(0.5, 0.5));
    }
    flush();
}

void TImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TImageView::scrollContentsBy(int, int) {
    viewport()->update();
}

// Called before a shape's points are added. FDragFrom marks where the shape begins, behind the
// separator if an earlier one is kept: after a rectangle of 4 points, the separator is entry 4 and
// FDragFrom is 5.
void TImageView::StartSelection(bool adding) {
    if (!adding) {
        FSelection.clear();
        FWandMask = QImage();
    } else if (!FSelection.empty()) {
        FSelection.push_back(QPoint(SelectionSeparator, 0));
    }
    FSelectionShown = true;
    FDragFrom = FSelection.size();
}

void TImageView::FinishDrag(const QPointF& to) {
    FSelection.resize(FDragFrom);
    const QPoint a = ToBitmap(FDragStart), b = ToBitmap(to);
    const QRect box = QRect(a, b).normalized();
    if (box.width() <= 1 || box.height() <= 1) {
        // Nothing dragged: no shape, and no separator before it.
        if (!FSelection.empty() && IsSeparator(FSelection.back())) FSelection.pop_back();
        return;
    }
    if (FMouseMode == mmSelect) {
        FSelection.insert(FSelection.end(),
                          {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
        return;
    }
    // Through the corners' pixels, not around them.
    const QPointF centre((box.left() + box.right()) / 2.0, (box.top() + box.bottom()) / 2.0);
    // The radii reach from the middle of the box to its edge pixels. A box from 10 to 20 has its
    // centre at 15 and a radius of 5, so x runs from 20 at i = 0 to 10 at i = 32.
    const double rx = (box.right() - box.left()) / 2.0, ry = (box.bottom() - box.top()) / 2.0;
    for (int32_t i = 0; i < CirclePoints; ++i) {
        const double t = 2 * std::numbers::pi * i / CirclePoints;
        FSelection.push_back(QPoint(int(std::lround(centre.x() + rx * std::cos(t))),
                                    int(std::lround(centre.y() + ry * std::sin(t)))));
    }
}

void TImageView::SelectByWand(const QPoint& at, bool adding) {
    if (!adding) FSelection.clear();
    if (FImage.isNull() || !FImage.rect().contains(at)) return;
    QImage mask = MagicWandMask(FImage, at, FWandTolerance, FWandMode);
    if (adding && !FWandMask.isNull()) {
        for (int y = 0; y < mask.height(); ++y) {
            uchar* m = mask.scanLine(y);
            const uchar* had = FWandMask.constScanLine(y);
            for (int x = 0; x < mask.width(); ++x) m[x] |= had[x];
        }
    }
    FWandMask = std::move(mask);
    FSelectionShown = true;
}

// The order decides who gets the press: the right button is dealt with first, then a left press
// goes to the click taker, the annotation layer and, if neither takes it, the mouse mode.
void TImageView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (event->button() == Qt::RightButton) {
        if (FMouseMode == mmZoom)
            ZoomAround(FZoom / 1.5, at);
        else
            emit PopupRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (FClickTaker && FClickTaker(ToBitmap(at))) return;
    if (FLayer && FLayer->Press(BitmapPoint(at))) {
        FLayerDragging = true;
        viewport()->update();
        return;
    }
    const bool adding = event->modifiers() & Qt::ShiftModifier;
    FDragStart = FDragNow = at;
    switch (FMouseMode) {
        case mmSelect:
        case mmSelectCircle:
            StartSelection(adding);
            FDragging = true;
            break;
        case mmSelectPolygon:
            if (!FPolygonOpen) {
                StartSelection(adding);
                FPolygonOpen = true;
            }
            FSelection.push_back(ToBitmap(at));
            break;
        case mmMagicWand:
            SelectByWand(ToBitmap(at), adding);
            break;
        case mmHand:
            viewport()->setCursor(Qt::ClosedHandCursor);
            FDragging = true;
            break;
        case mmZoom:
            FDragging = true;
            break;
    }
    viewport()->update();
}

void TImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit BitmapMouseMove(ToBitmap(at));
    if (FLayerDragging) {
        FLayer->Move(BitmapPoint(at));
        viewport()->update();
        return;
    }
    if (!FDragging) return;
    if (FMouseMode == mmHand) {
        // Scrolls by the step since the last event, which is why FDragNow is renewed below. A
        // pointer moved 10 to the right lowers the bar by 10, so the picture follows it.
        ScrollBy(FDragNow.x() - at.x(), FDragNow.y() - at.y());
    } else if (FMouseMode == mmSelect || FMouseMode == mmSelectCircle) {
        FinishDrag(at);
    }
    FDragNow = at;
    viewport()->update();
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (FLayerDragging && event->button() == Qt::LeftButton) {
        FLayerDragging = false;
        FLayer->Release(BitmapPoint(event->position()));
        viewport()->update();
        return;
    }
    if (!FDragging || event->button() != Qt::LeftButton) return;
    FDragging = false;
    const QPointF at = event->position();
    switch (FMouseMode) {
        case mmSelect:
        case mmSelectCircle:
            FinishDrag(at);
            break;
        case mmHand:
            viewport()->setCursor(Qt::OpenHandCursor);
            break;
        case mmZoom:
            // The smaller of the two factors keeps the whole dragged box in sight. A drag straight
            // down has a width of 0, whose infinite quotient loses to the one from the height. The
            // box's middle is turned into a bitmap point before the zoom changes, since its
            // viewport position means another place afterwards.
            if ((at - FDragStart).manhattanLength() > DragSlack) {
                const QRect box = QRectF(FDragStart, at).normalized().toRect();
                const QPointF centre = (QPointF(ToBitmap(box.center())));
                SetZoom(std::min(FZoom * viewport()->width() / box.width(),
                                 FZoom * viewport()->height() / box.height()));
                const QPointF now = ToViewport(centre);
                ScrollBy(int(now.x() - viewport()->width() / 2.0),
                         int(now.y() - viewport()->height() / 2.0));
            } else {
                ZoomAround(FZoom * 1.5, at);
            }
            break;
        default:
            break;
    }
    viewport()->update();
}

void TImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (FLayer && FLayer->Tool() == atClosedPolygon && event->button() == Qt::LeftButton) {
        FLayer->DoubleClick();
        viewport()->update();
        return;
    }
    // A double click ends the polygon being traced; the next click starts another selection.
    if (FMouseMode == mmSelectPolygon && event->button() == Qt::LeftButton) {
        FPolygonOpen = false;
        return;
    }
    // Qt sends a double click in place of the second press, so it is passed on as one. Otherwise
    // quick clicking in zoom mode would lose every second step.
    mousePressEvent(event);
}

}  // namespace rastiv

#include "moc_ImageView.cpp"
