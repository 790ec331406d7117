#pragma once
// The canvas on a Qt paint device (image, widget, printer, PDF writer). Included only by Qt-side
// code.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>

#include "platform/graphics/Canvas.h"

namespace platform {

class Coverage;
class FrontFirst;
class TextShapes;

class QtCanvas : public Canvas {
public:
    // The device must outlive the canvas; the painter starts on the first drawing call.
    explicit QtCanvas(QPaintDevice* device);
    ~QtCanvas() override;

    TSize DeviceSize() const override;
    int32_t DpiX() const override;
    int32_t DpiY() const override;
    // Ends painting, so that the device can be shown or read elsewhere; the next call starts again.
    void Flush();
    // Starts painting now (a printer starts its job); false when the device refuses.
    bool Begin() { return Ready(); }
    QPainter& Painter();
    void BeginBatch() override;
    void EndBatch() override;
    bool BeginFrontFirst() override;
    bool CoveredFromFront(const TRect& box) const override;
    bool FigureCoveredFromFront(const TPoint* points, int32_t count) const override;
    bool PixelSetFromFront(int32_t x, int32_t y) const override;
    void ForcePixelFromFront(int32_t x, int32_t y, TColor c) override;
    bool EndFrontFirst() override;

protected:
    void DoSetPixel(int32_t x, int32_t y, TColor c) override;
    TColor DoGetPixel(int32_t x, int32_t y) const override;
    void DoPolyPolyline(const TPoint* points, const int32_t* counts, size_t parts) override;
    void DoPolyPolygon(const TPoint* points, const int32_t* counts, size_t parts) override;
    void DoEllipse(const TRect& r) override;
    void DoArc(const TRect& box, TPoint start, TPoint end) override;
    void DoFillRegion(const Region& r, const TBrush& brush) override;
    void DoInvertRect(const TRect& r) override;
    void DoPath(const TPathData& path, bool stroke, bool fill) override;
    bool DoClosedPolyline(const TPoint* points, size_t count) override;
    void DoText(TPoint p, const std::string& text, const std::vector<int32_t>& advances,
                uint32_t options, const TRect* rect) override;
    void DoStretchBlt(const TRect& dest, const Bitmap& bmp, const TRect& src,
                      uint32_t rop) override;
    void DoFillPathF(const TPathF& path, const TFill& fill) override;
    void DoDrawLineF(TPointF a, TPointF b, double width, const TFill& fill) override;
    void DoDrawImage(const Bitmap& bmp, const TPointF dest[3], const TRectF& src,
                     const TImageOptions& options) override;

    // The image behind the device when it is one (for pixel reads), else null.
    virtual const QImage* Image() const { return nullptr; }
    void SetDevice(QPaintDevice* device);
    // Drops the texts laid out so far. A bitmap handed on (kept as a picture, or given to
    // another thread) keeps none: they hold font engines of the thread that drew them, and
    // memory a finished picture has no use for.
    void ForgetTexts();

private:
    // Starts the painter and brings it up to the current state; false when nothing may be drawn.
    bool Ready();
    // Sets the composition for pen and brush output; false when the pen mode draws nothing.
    bool UseRop2();
    QPen MakePen() const { return PenFor(CurrentState().pen); }
    // The Qt pen of a pen, made again only when the pen changes.
    const QPen& PenFor(const TPen& t) const;
    QBrush MakeBrush(const TBrush& b) const;
    void FillBrushArea(const QPainterPath& path, const TBrush& b);
    // Whether lines of the current pen may wait for the end of the batch: a batch is open and
    // nothing is blended, so the order within a run of one pen changes no pixel.
    bool CanHoldBack();
    // Keeps one part back; a closed figure is kept with a negative count.
    void HoldBack(const TPoint* points, int32_t count, bool closed);
    // Keeps back an upright box of four corners, filled with a solid brush and outlined with a
    // pen whose lines are written straight (tiny texts are drawn so, thousands a frame); false
    // when it has to be drawn now.
    bool HoldBackBox(const TPoint* points, int32_t count);
    // Keeps back the pixels whose centres lie inside the box of corners from and to, in one
    // colour (a box's inside, a single pixel).
    void HoldBackInside(QPoint from, QPoint to, TColor colour);
    // Draws what was held back, under the device state it was held back in.
    void DrawPending() {
        if (!pendingCounts_.empty()) DrawHeldBack();
    }
    void DrawHeldBack();
    // Writes what was held back straight into the image when Qt would set the same pixels
    // (thin solid opaque lines, a rectangle clip, a whole-pixel shift); false when it cannot.
    bool WriteHeldBack();
    void FindLineTarget(const QRegion& clip);
    // Whether what was held back sets many times as many pixels as the clip has, so that most
    // of it is drawn over within the batch.
    bool Overdrawn(const QRect& clip) const;

    QPaintDevice* device_;
    std::unique_ptr<QPainter> painter_;
    uint64_t applied_ = 0;
    mutable TPen penKey_;
    mutable QPen penValue_;
    mutable bool penCached_ = false;
    int32_t batchDepth_ = 0;
    TPen pendingPen_;
    uint64_t pendingGeneration_ = 0;
    std::vector<QPoint> pendingPoints_;
    std::vector<int32_t> pendingCounts_;
    // The colour of each held-back part.
    std::vector<TColor> pendingColours_;
    // The image's pixels as the painter holds them.
    uchar* lineBits_ = nullptr;
    // Where thin lines may be written without the painter, found when the state is applied:
    // the clip within the image and the whole-pixel shift of the transform.
    struct LineTarget {
        QRect clip;
        QPointF offset;
    };
    std::optional<LineTarget> lineTarget_;
    // The Qt font of the last text, made again only when the font changes.
    TFont cachedFont_;
    QFont cachedQFont_;
    bool fontCached_ = false;
    // Texts shaped in earlier frames.
    std::unique_ptr<TextShapes> shapes_;
    // A batch of this many parts or more, over a clip of no more pixels, whose parts set many
    // times as many pixels as the clip has (kOverdraw), is written from its last part to its
    // first, each pixel by the last part to set it only. Over a larger clip the parts cover it
    // too slowly: the pixels tested one by one cost more than the parts passed over save.
    static constexpr size_t kBackToFrontParts = 1024;
    static constexpr qint64 kBackToFrontPixels = qint64(640) * 640;
    static constexpr qint64 kOverdraw = 4;
    // Which pixels such a batch has set so far, kept between batches for its memory.
    std::unique_ptr<Coverage> coverage_;
    // Set while parts are drawn from the front as they come (BeginFrontFirst).
    std::unique_ptr<FrontFirst> front_;
};

class Bitmap;

// The canvas of a Bitmap.
class ImageCanvas : public QtCanvas {
public:
    explicit ImageCanvas(Bitmap* bitmap);
    void Rebind(Bitmap* bitmap);
    // Bands over the bitmap's own pixels; none for a bitmap of indexed colours.
    std::vector<std::unique_ptr<Canvas>> SplitIntoBands(std::span<const double> AShares) override;

protected:
    const QImage* Image() const override;

private:
    Bitmap* bitmap_;
};

}  // namespace platform
