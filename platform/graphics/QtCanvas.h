#pragma once
// The canvas on a Qt paint device (image, widget, printer, PDF writer). Included only by Qt-side
// code.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/graphics/Canvas.h"

namespace platform {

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
    QPainter& Painter();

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

private:
    // Starts the painter and brings it up to the current state; false when nothing may be drawn.
    bool Ready();
    // Sets the composition for pen and brush output; false when the pen mode draws nothing.
    bool UseRop2();
    QPen MakePen() const;
    QBrush MakeBrush(const TBrush& b) const;
    void FillBrushArea(const QPainterPath& path, const TBrush& b);

    QPaintDevice* device_;
    std::unique_ptr<QPainter> painter_;
    uint64_t applied_ = 0;
    // The Qt font of the last text, made again only when the font changes.
    TFont cachedFont_;
    QFont cachedQFont_;
    bool fontCached_ = false;
};

class Bitmap;

// The canvas of a Bitmap.
class ImageCanvas : public QtCanvas {
public:
    explicit ImageCanvas(Bitmap* bitmap);
    void Rebind(Bitmap* bitmap);

protected:
    const QImage* Image() const override;

private:
    Bitmap* bitmap_;
};

}  // namespace platform
