#pragma once
// The device context of the system: a drawing surface with remembered pen, brush and font,
// clip region, text settings and saved states. The engine draws only through this interface;
// the implementations (images, widgets, printers, recordings) live behind it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Fill.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/base/DrawingTools.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

class Bitmap;
class Picture;
class TGraphic;

// Ternary raster operations of bitmap transfers.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                   SRCINVERT = 0x00660046, NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009,
                   BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

enum TBkMode : uint8_t { bkTransparent = 1, bkOpaque = 2 };

// Integer points of a path under construction, one figure after another.
struct TPathData {
    std::vector<TPoint> Points;
    std::vector<int32_t> Counts;
    std::vector<bool> Closed;
    bool operator==(const TPathData&) const = default;
};

class Canvas {
public:
    Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas();

    // Device.
    virtual TSize DeviceSize() const = 0;
    virtual int32_t DpiX() const { return 96; }
    virtual int32_t DpiY() const { return 96; }
    // True for recordings (metafile canvases): output is kept, never culled against the device.
    virtual bool IsMetafile() const { return false; }
    // While a batch is open a canvas may hold its lines back and draw the runs of one pen
    // together; any other output, and closing the batch, draws them. Batches nest.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
    // Drawing from the front: the parts given from BeginFrontFirst on come from the frame's front
    // to its back, and each pixel keeps the colour of the first part to set it, as the last one
    // drawn from the back would have. False when this canvas cannot draw so (nothing changes).
    virtual bool BeginFrontFirst() { return false; }
    // Whether every pixel of the box (corners inclusive) within the clip is set already; true
    // once an output could not be drawn so, as nothing more will be drawn until the end.
    virtual bool CoveredFromFront(const TRect&) const { return false; }
    // Whether an open figure of thin solid segments through the points would set no pixel
    // that is not set already; true once an output could not be drawn so.
    virtual bool FigureCoveredFromFront(const TPoint*, int32_t) const { return false; }
    // Whether the pixel is set already, and the pixel set whatever set it before.
    virtual bool PixelSetFromFront(int32_t, int32_t) const { return false; }
    virtual void ForcePixelFromFront(int32_t, int32_t, TColor) {}
    // False when an output could not be drawn so: the pixels are then as they were at the
    // beginning, and the frame is to be drawn again from its back.
    virtual bool EndFrontFirst() { return false; }
    double MillimetresPerPixelX() const { return 25.4 / DpiX(); }
    // The visible rows (the clip's box within the device) as bands top to bottom, each about its
    // share of the rows (shares of any sum; a row at least) and no more bands than rows: each a
    // canvas with this one's state over the same pixels, clipped to its rows, so that each band
    // can be drawn on a thread of its own. None when the device cannot be split so. Nothing may be
    // drawn on this canvas while the bands live.
    virtual std::vector<std::unique_ptr<Canvas>> SplitIntoBands(std::span<const double> AShares);

    // Remembered drawing state.
    const TPen& Pen() const { return state_.pen; }
    void SetPen(const TPen& pen);
    void SetPenColor(TColor c);
    void SetPenWidth(int32_t w);
    void SetPenStyle(TPenStyle s);
    void SetPenMode(TPenMode m);
    const TBrush& Brush() const { return state_.brush; }
    void SetBrush(const TBrush& brush);
    void SetBrushColor(TColor c);
    void SetBrushStyle(TBrushStyle s);
    const TFont& Font() const { return state_.font; }
    void SetFont(const TFont& font);
    void SetFontColor(TColor c);
    uint32_t TextAlign() const { return state_.textAlign; }
    void SetTextAlign(uint32_t flags);
    TBkMode BkMode() const { return state_.bkMode; }
    void SetBkMode(TBkMode m);
    TColor BkColor() const { return state_.bkColor; }
    void SetBkColor(TColor c);
    TPolyFillMode PolyFillMode() const { return state_.fillMode; }
    void SetPolyFillMode(TPolyFillMode m);
    bool Antialiasing() const { return state_.antialias; }
    void SetAntialiasing(bool on);
    // Device position of the logical origin.
    TPoint ViewportOrg() const { return state_.origin; }
    void SetViewportOrg(TPoint p);
    // Logical to device scaling and rotation, applied before the viewport origin.
    const TAffine& WorldTransform() const { return state_.world; }
    void SetWorldTransform(const TAffine& t);
    TPoint PenPos() const { return state_.penPos; }
    void MoveTo(int32_t x, int32_t y);

    // Clipping, in device coordinates as the device keeps it.
    bool HasClipRegion() const { return state_.clip.has_value(); }
    // Copies the region as the new clip; nullptr removes the clip. Answers the clip's type.
    TRegionType SelectClipRegion(const Region* region);
    // Narrows the clip to a logical rectangle.
    TRegionType IntersectClipRect(const TRect& rect);
    // Copies the clip into `out`: 1 when there is one, 0 when there is none.
    int32_t GetClipRegion(Region& out) const;
    // The logical bounding box of the visible area: the clip's box within the device, else the
    // device.
    TRect ClipBox() const;

    // Saved states: SaveDC answers the new level (1, 2, ...); RestoreDC takes a level or a
    // negative count back from the newest.
    int32_t SaveDC();
    bool RestoreDC(int32_t level);

    // Pixels and lines. Line ends are not drawn, like every device line.
    void SetPixel(int32_t x, int32_t y, TColor c);
    TColor GetPixel(int32_t x, int32_t y) const;
    void LineTo(int32_t x, int32_t y);
    void Polyline(const TPoint* points, size_t count);
    void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), points.size()); }
    void PolyPolyline(const TPoint* points, const int32_t* counts, size_t parts);
    // The points as one closed figure stroked as a path, so every corner joins, the first too;
    // any path begun is dropped, as BeginPath drops it.
    void ClosedPolyline(const TPoint* points, size_t count);
    // Arc of the ellipse in the box from the direction of start to that of end, counter-clockwise.
    void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
             int32_t y4);

    // Areas: outlined with the pen, filled with the brush.
    void Polygon(const TPoint* points, size_t count);
    void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), points.size()); }
    void PolyPolygon(const TPoint* points, const int32_t* counts, size_t parts);
    void Rectangle(const TRect& r);
    void Ellipse(const TRect& r);
    // Fills without the pen.
    void FillRect(const TRect& r);
    void FillRegion(const Region& r);  // with the canvas's brush
    void FillRegion(const Region& r, const TBrush& brush);
    void InvertRect(const TRect& r);
    // Fills with the brush the pixels connected to (x, y) that have the colour (fsSurface), or
    // that do not have it (fsBorder: up to a border of that colour). Fills nothing on a device
    // whose pixels cannot be read back, or when (x, y) is outside or not such a pixel.
    void FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style);

    // Paths: between BeginPath and EndPath the line and area calls add figures instead of drawing.
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void StrokePath();
    void FillPath();
    void StrokeAndFillPath();
    bool InPath() const { return pathOpen_; }

    // Text in UTF-8 at the reference point given by the text alignment, on a baseline turned by
    // the font's escapement. The background is the brush's colour unless the brush is clear.
    void TextOut(int32_t x, int32_t y, const std::string& text);
    // With per-character advances (one per character, in device units) and ETO_* options.
    void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect,
                    const std::string& text, const int32_t* advances);
    TSize TextExtent(const std::string& text) const;

    // Bitmaps.
    void Draw(int32_t x, int32_t y, const Bitmap& bmp);
    void StretchDraw(const TRect& dest, const Bitmap& bmp);
    void StretchBlt(const TRect& dest, const Bitmap& bmp, const TRect& src, uint32_t rop);
    // A picture played into a rectangle, scaled from its own size.
    void StretchDraw(const TRect& dest, const Picture& picture);
    // Any graphic drawn into a rectangle.
    void StretchDraw(const TRect& dest, TGraphic& graphic);
    // Two colours blended across a rectangle, top to bottom (vertical) or left to right.
    void GradientFillRect(const TRect& r, TColor first, TColor second, bool vertical);

    // The antialiased path with alpha and gradients, in logical float coordinates.
    void FillPathF(const TPathF& path, const TFill& fill);
    void FillRectF(const TRectF& r, const TFill& fill);
    void FillEllipseF(const TRectF& r, const TFill& fill);
    void FillPolygonF(const std::vector<TPointF>& points, TPolyFillMode mode, const TFill& fill);
    void DrawLineF(TPointF a, TPointF b, double width, const TFill& fill);
    // The source rectangle of the image drawn into the parallelogram of three points: the images of
    // its top-left, top-right and bottom-left corners.
    void DrawImage(const Bitmap& bmp, const TPointF dest[3], const TRectF& src,
                   const TImageOptions& options);

protected:
    struct State {
        TPen pen;
        TBrush brush;
        TFont font;
        uint32_t textAlign = TA_LEFT | TA_TOP;
        TBkMode bkMode = bkOpaque;
        TColor bkColor = clWhite;
        TPolyFillMode fillMode = pfmAlternate;
        bool antialias = false;
        TPoint origin;
        TAffine world;
        TPoint penPos;
        std::optional<Region> clip;
        bool operator==(const State&) const = default;
    };
    const State& CurrentState() const { return state_; }
    // The state of another canvas over the same device, clipped to rows ATop to ABottom.
    void TakeBandState(const Canvas& AFrom, int32_t ATop, int32_t ABottom);
    // How SplitIntoBands shares visible rows: each band's first row and the row after its last.
    static std::vector<std::pair<int32_t, int32_t>> BandRows(int32_t ATop, int32_t ARows,
                                                             std::span<const double> AShares);
    // Changes with every change of the state, so that implementations apply it lazily.
    uint64_t StateGeneration() const { return generation_; }
    // Changes only with the clip, the transform and antialiasing: what a device applies once.
    uint64_t DeviceStateGeneration() const { return deviceGeneration_; }

    // What the implementations draw; every call reads the current state.
    virtual void DoSetPixel(int32_t x, int32_t y, TColor c) = 0;
    virtual TColor DoGetPixel(int32_t x, int32_t y) const = 0;
    virtual void DoPolyPolyline(const TPoint* points, const int32_t* counts, size_t parts) = 0;
    virtual void DoPolyPolygon(const TPoint* points, const int32_t* counts, size_t parts) = 0;
    virtual void DoEllipse(const TRect& r) = 0;
    virtual void DoArc(const TRect& box, TPoint start, TPoint end) = 0;
    virtual void DoFillRegion(const Region& r, const TBrush& brush) = 0;
    virtual void DoInvertRect(const TRect& r) = 0;
    virtual void DoPath(const TPathData& path, bool stroke, bool fill) = 0;
    // A closed figure the device strokes without a path built first; false leaves it to the
    // path.
    virtual bool DoClosedPolyline(const TPoint*, size_t) { return false; }
    virtual void DoText(TPoint p, const std::string& text, const std::vector<int32_t>& advances,
                        uint32_t options, const TRect* rect) = 0;
    virtual void DoStretchBlt(const TRect& dest, const Bitmap& bmp, const TRect& src,
                              uint32_t rop) = 0;
    virtual void DoFillPathF(const TPathF& path, const TFill& fill) = 0;
    virtual void DoDrawLineF(TPointF a, TPointF b, double width, const TFill& fill) = 0;
    virtual void DoDrawImage(const Bitmap& bmp, const TPointF dest[3], const TRectF& src,
                             const TImageOptions& options) = 0;

private:
    friend class Picture;
    friend class PictureEmfWriter;
    void Touch(bool device = false) {
        ++generation_;
        if (device) ++deviceGeneration_;
    }
    void AddFigure(const TPoint* points, size_t count, bool closed);
    void ClearPath();

    State state_;
    std::vector<State> saved_;
    uint64_t generation_ = 1;
    uint64_t deviceGeneration_ = 1;
    bool pathOpen_ = false;
    bool pathFigureOpen_ = false;
    TPathData path_;
};

// Number of characters (code points) of a UTF-8 text, as the advance arrays count them.
size_t Utf8CharCount(const std::string& text);

}  // namespace platform
