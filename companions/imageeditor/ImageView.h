#pragma once
// The image editor's view: the picture zoomed with the chosen filter and scrolled, and the
// mouse modes that select in it (rectangles, polygons, circles, the magic wand), scroll it by
// dragging, or zoom it. Selections are kept in bitmap coordinates.
#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

namespace rastiv {

class TAnnotationLayer;

enum TMouseMode : uint8_t {
    mmSelect,
    mmSelectPolygon,
    mmSelectCircle,
    mmMagicWand,
    mmHand,
    mmZoom,
};

// Several polygons follow each other in a selection, each after the first behind a point whose
// x is this value.
inline constexpr int32_t SelectionSeparator = 0xFFFFF;

// The zoom filters by number, as the settings keep them: 0 none, then the resampling kernels
// from triangle to Mitchell.
inline constexpr int32_t ZoomFilterCount = 7;
inline constexpr int32_t DefaultZoomFilter = 4;  // B-spline

class TImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);

    const QImage& Image() const { return FImage; }
    void SetImage(QImage image);

    double Zoom() const { return FZoom; }  // percent
    void SetZoom(double percent);
    void Fit();
    void FitWidth();
    int32_t ZoomFilter() const { return FZoomFilter; }
    void SetZoomFilter(int32_t filter);

    TMouseMode MouseMode() const { return FMouseMode; }
    void SetMouseMode(TMouseMode mode);
    int32_t MagicWandTolerance() const { return FWandTolerance; }
    void SetMagicWandTolerance(int32_t tolerance) { FWandTolerance = tolerance; }

    // The selection's points (rectangles and circles as their outlines, polygons as traced),
    // polygons apart by separators; the magic wand's pixels as a mask of the picture's size.
    const std::vector<QPoint>& SelectionPoints() const { return FSelection; }
    const QImage& SelectionMask() const { return FWandMask; }
    bool HasSelection() const { return !FSelection.empty() || !FWandMask.isNull(); }
    void Deselect();
    // The selected pixels as a mask of the picture's size (alpha 255 where selected), and the
    // rectangle around them (empty without a selection).
    QImage SelectionArea() const;
    QRect SelectionRect() const;
    // A left click first goes to the taker; when it takes it (true) nothing else happens.
    void SetClickTaker(std::function<bool(const QPoint& bitmapPoint)> taker) {
        FClickTaker = std::move(taker);
    }
    // The annotation objects drawn over the picture; while the layer has a tool, the left
    // button's presses, drags and double clicks go to it.
    void SetAnnotationLayer(TAnnotationLayer* layer) { FLayer = layer; }
    // 0 inclusive, 1 exclusive, 2 general.
    int32_t MagicWandMode() const { return FWandMode; }
    void SetMagicWandMode(int32_t mode) { FWandMode = mode; }
    // With delayed filtering a new zoom shows the plain pixels first and the filtered picture
    // once zooming has paused, so stepping through zooms of a large picture stays quick.
    bool DelayedFiltering() const { return FDelayedFiltering; }
    void SetDelayedFiltering(bool delayed) { FDelayedFiltering = delayed; }
    // Hides the selection without a mode of its own.
    void SetSelectionShown(bool shown);
    bool SelectionShown() const { return FSelectionShown; }

    // Between the viewport's pixels and the bitmap's.
    QPoint ToBitmap(const QPointF& viewportPoint) const;
    QPointF BitmapPoint(const QPointF& viewportPoint) const;  // unrounded
    QPointF ToViewport(const QPointF& bitmapPoint) const;
    void ScrollBy(int32_t dx, int32_t dy);

signals:
    void ZoomChanged(double percent);
    void BitmapMouseMove(const QPoint& bitmapPoint);
    void PopupRequested(const QPoint& globalPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointF Origin() const;  // where the bitmap's top-left lands in the viewport
    QSizeF ScaledSize() const;
    void UpdateScrollBars();
    const QImage& Shown();  // the picture at the zoom, resampled when it shrinks
    void StartSelection(bool adding);
    void FinishDrag(const QPointF& to);
    void SelectByWand(const QPoint& at, bool adding);
    void ZoomAround(double percent, const QPointF& viewportPoint);

    QImage FImage;
    QImage FShown;  // cache of the resampled picture
    double FShownZoom = 0;
    int32_t FShownFilter = -1;
    double FZoom = 100;
    int32_t FZoomFilter = DefaultZoomFilter;
    TMouseMode FMouseMode = mmSelect;
    int32_t FWandTolerance = 15;
    std::vector<QPoint> FSelection;
    QImage FWandMask;
    bool FSelectionShown = true;
    bool FDelayedFiltering = false;
    bool FFilterDue = false;  // the pause after a zoom has passed
    double FDelayedZoom = 0;  // the zoom the pause is for
    QTimer FFilterDelay;
    int32_t FWandMode = 0;
    TAnnotationLayer* FLayer = nullptr;
    bool FLayerDragging = false;
    std::function<bool(const QPoint&)> FClickTaker;
    bool FPolygonOpen = false;  // clicks add points to the last polygon
    bool FDragging = false;
    QPointF FDragStart;  // viewport
    QPointF FDragNow;
    size_t FDragFrom = 0;  // where the dragged shape starts in the selection
};

}  // namespace rastiv
