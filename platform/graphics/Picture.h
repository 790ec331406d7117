#pragma once
// A recorded drawing: every call made on a RecordingCanvas, kept with the state it was made in,
// so that it can be played on any canvas later (the vector picture the engine exports and
// stretch-draws).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace platform {

class Picture {
public:
    Picture() = default;
    explicit Picture(TSize size) : size_(size) {}

    TSize Size() const { return size_; }
    bool Empty() const { return commands_.empty(); }
    size_t CommandCount() const { return commands_.size(); }

    // Plays the drawing with its own coordinates.
    void Replay(Canvas& target) const;
    // Plays the drawing scaled from its size into `dest` (logical coordinates of the target).
    void Replay(Canvas& target, const TRect& dest) const;

private:
    friend class RecordingCanvas;
    friend class PictureEmfWriter;
    enum class Kind : uint8_t {
        Pixel,
        PolyPolyline,
        PolyPolygon,
        Ellipse,
        Arc,
        FillRegion,
        InvertRect,
        Path,
        Text,
        StretchBlt,
        FillPathF,
        LineF,
        Image
    };
    // What only some kinds of output need, kept apart so that the common commands stay small.
    struct Extra {
        TRect rect2;
        std::string text;
        TBrush brush;
        std::shared_ptr<const Region> region;
        std::shared_ptr<const Bitmap> bitmap;
        std::shared_ptr<const TPathData> path;
        std::shared_ptr<const TPathF> pathF;
        std::shared_ptr<const TFill> fillF;
        TPointF f[3];
        TRectF rf;
        double width = 0;
        TImageOptions image;
    };
    struct Command {
        Kind kind;
        bool hasRect = false, stroke = false, fill = false;
        uint32_t state = 0;
        uint32_t flags = 0;
        TColor color = 0;
        TRect rect;
        TPoint p1, p2;
        std::vector<TPoint> points;
        std::vector<int32_t> counts;
        std::shared_ptr<Extra> extra;
    };
    void Play(Canvas& target, const TAffine* scale) const;

    TSize size_;
    std::vector<Canvas::State> states_;
    std::vector<Command> commands_;
};

// A canvas that draws nothing and records everything into a Picture of the given size.
class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(TSize size);
    ~RecordingCanvas() override;

    TSize DeviceSize() const override { return picture_.size_; }
    bool IsMetafile() const override { return true; }
    const Picture& GetPicture() const { return picture_; }
    Picture TakePicture();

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

private:
    Picture::Command& Add(Picture::Kind kind);
    void AddPoints(Picture::Command& c, const TPoint* points, const int32_t* counts, size_t parts);

    Picture picture_;
    uint64_t recorded_ = 0;
};

}  // namespace platform
