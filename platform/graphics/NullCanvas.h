#pragma once
// A canvas of a given size that keeps its state (pen, clip, transform, saved states) and draws
// nothing: a pass that wants what a frame decides, not its pixels, walks it as it walks a
// picture of that size.
#include "platform/graphics/Canvas.h"

namespace platform {

class NullCanvas : public Canvas {
public:
    explicit NullCanvas(TSize ASize) : size_(ASize) {}

    TSize DeviceSize() const override { return size_; }
    // Rows shared as an image of this size shares them, each band a canvas of this kind.
    std::vector<std::unique_ptr<Canvas>> SplitIntoBands(std::span<const double> AShares) override;

protected:
    void DoSetPixel(int32_t, int32_t, TColor) override {}
    TColor DoGetPixel(int32_t, int32_t) const override { return clInvalid; }
    void DoPolyPolyline(const TPoint*, const int32_t*, size_t) override {}
    void DoPolyPolygon(const TPoint*, const int32_t*, size_t) override {}
    void DoEllipse(const TRect&) override {}
    void DoArc(const TRect&, TPoint, TPoint) override {}
    void DoFillRegion(const Region&, const TBrush&) override {}
    void DoInvertRect(const TRect&) override {}
    void DoPath(const TPathData&, bool, bool) override {}
    void DoText(TPoint, const std::string&, const std::vector<int32_t>&, uint32_t,
                const TRect*) override {}
    void DoStretchBlt(const TRect&, const Bitmap&, const TRect&, uint32_t) override {}
    void DoFillPathF(const TPathF&, const TFill&) override {}
    void DoDrawLineF(TPointF, TPointF, double, const TFill&) override {}
    void DoDrawImage(const Bitmap&, const TPointF[3], const TRectF&,
                     const TImageOptions&) override {}

private:
    TSize size_;
};

}  // namespace platform
