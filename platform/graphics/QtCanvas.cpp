#include "platform/graphics/QtCanvas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringView>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapImpl.h"
#include "platform/graphics/QtSupport.h"
#include "platform/graphics/RegionImpl.h"

namespace platform {

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qel";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process: Qt's font machinery refers to it until exit.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

QFont ToQFont(const TFont& f) {
    EnsureGuiApplication();
    QFont font(QString::fromStdString(f.Name));
    font.setStyleStrategy(f.NoAntialias ? QFont::NoAntialias : QFont::PreferDefault);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(f.Style.Contains(fsBold));
    font.setItalic(f.Style.Contains(fsItalic));
    font.setUnderline(f.Style.Contains(fsUnderline));
    font.setStrikeOut(f.Style.Contains(fsStrikeOut));
    int px = 13;
    if (f.Height < 0) {
        px = -f.Height;
    } else if (f.Height > 0) {
        // A positive height is the whole cell: scale the character size down to fit.
        font.setPixelSize(f.Height);
        QFontMetricsF fm(font);
        double cell = fm.ascent() + fm.descent();
        px =
            cell > 0 ? std::max(1, int(std::lround(f.Height * double(f.Height) / cell))) : f.Height;
    }
    px = std::clamp(px, 1, 32767);
    font.setPixelSize(px);
    if (f.Width > 0) {
        QFontMetricsF fm(font);
        double avg = fm.averageCharWidth();
        if (avg > 0) font.setStretch(std::clamp(int(std::lround(100.0 * f.Width / avg)), 1, 4000));
    }
    return font;
}

TSize MeasureText(const TFont& font, const std::string& text) {
    QFontMetricsF fm(ToQFont(font));
    return {int32_t(std::lround(fm.horizontalAdvance(QString::fromStdString(text)))),
            int32_t(std::lround(fm.ascent() + fm.descent()))};
}

QBrush ToQBrush(const TFill& fill) {
    switch (fill.Kind) {
        case TFillKind::Solid:
            return QBrush(ArgbToQColor(fill.Color));
        case TFillKind::Linear: {
            QLinearGradient g(QPointF(fill.P1.X, fill.P1.Y), QPointF(fill.P2.X, fill.P2.Y));
            for (const TGradientStop& s : fill.Stops)
                g.setColorAt(std::clamp(s.Position, 0.0, 1.0), ArgbToQColor(s.Color));
            g.setSpread(fill.Repeat ? QGradient::RepeatSpread : QGradient::PadSpread);
            QBrush b(g);
            b.setTransform(ToQTransform(fill.Transform));
            return b;
        }
        case TFillKind::Path: {
            const TRectF& e = fill.Bounds;
            double rx = e.Width / 2, ry = e.Height / 2;
            double cx = e.X + rx, cy = e.Y + ry;
            if (!(std::fabs(rx) > 0) || !(std::fabs(ry) > 0)) return QBrush();
            // A unit circle stretched onto the ellipse; the focal point is the centre point.
            QRadialGradient g(QPointF(0, 0), 1.0,
                              QPointF((fill.Center.X - cx) / rx, (fill.Center.Y - cy) / ry));
            for (const TGradientStop& s : fill.Stops)
                g.setColorAt(std::clamp(s.Position, 0.0, 1.0), ArgbToQColor(s.Color));
            g.setSpread(QGradient::PadSpread);
            QBrush b(g);
            b.setTransform(QTransform(rx, 0, 0, ry, cx, cy) * ToQTransform(fill.Transform));
            return b;
        }
    }
    return QBrush();
}

namespace {

QPainter::CompositionMode Rop2Mode(TPenMode m) {
    switch (m) {
        case pmBlack:
            return QPainter::RasterOp_ClearDestination;
        case pmNotMerge:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        case pmMaskNotPen:
            return QPainter::RasterOp_NotSourceAndDestination;
        case pmNotCopy:
            return QPainter::RasterOp_NotSource;
        case pmMaskPenNot:
            return QPainter::RasterOp_SourceAndNotDestination;
        case pmNot:
            return QPainter::RasterOp_NotDestination;
        case pmXor:
            return QPainter::RasterOp_SourceXorDestination;
        case pmNotMask:
            return QPainter::RasterOp_NotSourceOrNotDestination;
        case pmMask:
            return QPainter::RasterOp_SourceAndDestination;
        case pmNotXor:
            return QPainter::RasterOp_NotSourceXorDestination;
        case pmMergeNotPen:
            return QPainter::RasterOp_NotSourceOrDestination;
        case pmMergePenNot:
            return QPainter::RasterOp_SourceOrNotDestination;
        case pmMerge:
            return QPainter::RasterOp_SourceOrDestination;
        case pmWhite:
            return QPainter::RasterOp_SetDestination;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

QRect OutlineRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
}

double AngleOf(const TRect& box, TPoint p) {
    double cx = (box.Left + box.Right - 1) / 2.0, cy = (box.Top + box.Bottom - 1) / 2.0;
    double dx = p.X - cx, dy = cy - p.Y;
    if (dx == 0 && dy == 0) return 0;
    return std::atan2(dy, dx) * 180.0 / M_PI;
}

// How text reaches the device at the transform it is drawn with.
enum class TextRoute : uint8_t { Glyphs, Outline, Nothing };

// Qt rasterises a glyph at its full transform but sizes its glyph cache by the mean scale, so a
// glyph thousands of pixels wide and under one high overruns the rasteriser. Text that is large
// or far from square on the device is filled as an outline; text under a fraction of a pixel is
// left out.
TextRoute RouteText(const QTransform& m, const QFont& font) {
    constexpr double kMinPixels = 0.25, kMaxGlyphPixels = 64, kMaxDistortion = 4;
    // The font's own stretch widens each glyph before the device transform.
    const double stretch = font.stretch() > 0 ? font.stretch() / 100.0 : 1.0;
    const double a = stretch * m.m11(), b = stretch * m.m12(), c = m.m21(), d = m.m22();
    // The largest and smallest scale of the 2x2 matrix (its singular values).
    const double sum = a * a + b * b + c * c + d * d, det = std::fabs(a * d - b * c);
    const double largest =
        std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    const double smallest = largest > 0 ? det / largest : 0;
    const double px = font.pixelSize();
    if (!std::isfinite(largest) || !(px * largest >= kMinPixels)) return TextRoute::Nothing;
    if (px * largest > kMaxGlyphPixels || largest > kMaxDistortion * smallest)
        return TextRoute::Outline;
    return TextRoute::Glyphs;
}

}  // namespace

// Tiles of size x size pixels of a clip, each counting its pixels not set yet, with a bit a tile
// that has some, so that a box is tested a row of tiles at a time.
template <int kSize>
class TileGrid {
public:
    void Start(int width, int height) {
        tilesX_ = (width + kSize - 1) / kSize;
        words_ = (tilesX_ + 63) / 64;
        const int tilesY = (height + kSize - 1) / kSize;
        open_.assign(size_t(tilesX_) * size_t(tilesY), 0);
        openTiles_.assign(size_t(words_) * size_t(tilesY), 0);
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX_; ++tx) {
                const int w = std::min(kSize, width - tx * kSize);
                const int h = std::min(kSize, height - ty * kSize);
                open_[size_t(ty) * tilesX_ + tx] = uint16_t(w * h);
                openTiles_[size_t(ty) * words_ + tx / 64] |= uint64_t(1) << (tx % 64);
            }
        sums_.assign((size_t(tilesX_) + 1) * (size_t(tilesY) + 1), 0);
        filled_ = 0;
        sumEvery_ = std::max<size_t>(open_.size() / kSums, 1);
        Sum();
    }

    // Whether the tiles meeting the box of clip pixels were all full when last summed: a full
    // tile stays full, so that holds now too. Answers a box in four reads, where the rows of
    // tiles cost a test each; a box whose tiles filled since is left to the rows. Summed again
    // once a share of the tiles filled since, or once some did and as many boxes were asked as
    // there are tiles: a sum reads every tile.
    bool CoveredWhenSummed(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) const {
        if (filled_ != summedAt_ && (filled_ - summedAt_ >= sumEvery_ || ++asked_ >= open_.size()))
            Sum();
        const size_t w = size_t(tilesX_) + 1;
        const size_t x0 = left / kSize, x1 = right / kSize + 1;
        const size_t y0 = top / kSize, y1 = bottom / kSize + 1;
        return sums_[y1 * w + x1] - sums_[y0 * w + x1] - sums_[y1 * w + x0] + sums_[y0 * w + x0] ==
               0;
    }

    // Whether every tile meeting the box of clip pixels (inclusive, inside the clip) is full.
    bool Covered(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) const {
        const uint32_t tx0 = left / kSize, tx1 = right / kSize;
        const uint32_t w0 = tx0 / 64, w1 = tx1 / 64;
        const uint64_t first = ~uint64_t(0) << (tx0 % 64);
        const uint64_t last = ~uint64_t(0) >> (63 - tx1 % 64);
        const uint32_t ty0 = top / kSize, ty1 = bottom / kSize;
        const uint64_t* row = openTiles_.data() + size_t(ty0) * words_;
        for (uint32_t ty = ty0; ty <= ty1; ++ty, row += words_) {
            if (w0 == w1) {
                if ((row[w0] & first & last) != 0) return false;
                continue;
            }
            if ((row[w0] & first) != 0 || (row[w1] & last) != 0) return false;
            for (uint32_t w = w0 + 1; w < w1; ++w)
                if (row[w] != 0) return false;
        }
        return true;
    }

    bool Full(int cx, int cy) const {
        return open_[size_t(cy / kSize) * tilesX_ + size_t(cx / kSize)] == 0;
    }

    // One more pixel of the tile of clip pixel cx, cy set.
    void Take(int cx, int cy) {
        const int tx = cx / kSize, ty = cy / kSize;
        if (--open_[size_t(ty) * tilesX_ + tx] == 0) {
            openTiles_[size_t(ty) * words_ + tx / 64] &= ~(uint64_t(1) << (tx % 64));
            ++filled_;
        }
    }

private:
    static constexpr size_t kSums = 16;

    // The open tiles above and to the left of each corner of tiles.
    void Sum() const {
        summedAt_ = filled_;
        asked_ = 0;
        const size_t w = size_t(tilesX_) + 1;
        const size_t rows = sums_.size() / w - 1;
        for (size_t ty = 0; ty < rows; ++ty) {
            int32_t run = 0;
            for (size_t tx = 0; tx < size_t(tilesX_); ++tx) {
                run += open_[ty * size_t(tilesX_) + tx] != 0;
                sums_[(ty + 1) * w + tx + 1] = sums_[ty * w + tx + 1] + run;
            }
        }
    }

    int tilesX_ = 0, words_ = 0;
    std::vector<uint16_t> open_;
    std::vector<uint64_t> openTiles_;
    size_t filled_ = 0, sumEvery_ = 1;
    mutable size_t summedAt_ = 0, asked_ = 0;
    mutable std::vector<int32_t> sums_;
};

// Which pixels of a clip rectangle a batch drawn from its last part to its first has set: the
// first part to set a pixel there is the last one to set it in the batch's order, so it keeps
// its colour and later parts leave the pixel alone. A part whose box lies wholly on tiles
// whose every pixel is set draws nothing and is skipped unseen: in a batch of many parts over
// a small device most parts end up under later ones. A box is tested on small tiles, which fill
// sooner; a run on large ones, which cost fewer tests.
class Coverage {
public:
    void Start(const QRect& clip) {
        clip_ = clip;
        width_ = clip.width();
        set_.assign(size_t(clip.width()) * size_t(clip.height()), 0);
        coarse_.Start(clip.width(), clip.height());
        fine_.Start(clip.width(), clip.height());
    }

    // Whether every pixel of the clip within the box of device corners (inclusive) is set.
    bool Covered(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
        left = std::max<int64_t>(left, clip_.left()) - clip_.left();
        top = std::max<int64_t>(top, clip_.top()) - clip_.top();
        right = std::min<int64_t>(right, clip_.right()) - clip_.left();
        bottom = std::min<int64_t>(bottom, clip_.bottom()) - clip_.top();
        if (left > right || top > bottom) return true;
        // Inside the clip now: tiles and words counted without signs.
        const uint32_t l = uint32_t(left), t = uint32_t(top), r = uint32_t(right),
                       b = uint32_t(bottom);
        return fine_.CoveredWhenSummed(l, t, r, b) || fine_.Covered(l, t, r, b);
    }

    // Whether every pixel of the tile of device x, y (inside the clip) is set.
    bool Full(int x, int y) const { return coarse_.Full(x - clip_.left(), y - clip_.top()); }

    // Sets the pixel at device x, y (inside the clip) unless a later part set it.
    void Put(QRgb* pixel, int x, int y, QRgb colour) {
        const int cx = x - clip_.left(), cy = y - clip_.top();
        uint8_t& set = set_[size_t(cy) * size_t(width_) + size_t(cx)];
        if (set) return;
        set = 1;
        *pixel = colour;
        coarse_.Take(cx, cy);
        fine_.Take(cx, cy);
    }

    // Whether the pixel at device x, y (inside the clip) is set.
    bool IsSet(int x, int y) const {
        return set_[size_t(y - clip_.top()) * size_t(width_) + size_t(x - clip_.left())] != 0;
    }

    // Sets the pixel at device x, y (inside the clip) whatever set it before.
    void Force(QRgb* pixel, int x, int y, QRgb colour) {
        if (!IsSet(x, y)) return Put(pixel, x, y, colour);
        *pixel = colour;
    }

    // A run is tested a large tile's length at a time: smaller tiles fill sooner but cost a
    // test every few pixels, larger ones stay open along a drawing's thinly drawn edges.
    static constexpr int kTile = 32;

private:
    // Tiles this small fill where a drawing leaves a few pixels of every large tile unset.
    static constexpr int kFine = 4;

    QRect clip_;
    int width_ = 0;
    std::vector<uint8_t> set_;
    TileGrid<kTile> coarse_;
    TileGrid<kFine> fine_;
};

namespace {

// Thin solid lines of an opaque pen written straight into a 32-bit image. Qt's aliased cosmetic
// stroker sets the same pixels, but builds a path a call and reads every pixel back to blend
// it; this steps through the same fixed-point positions, with the same rules where the
// segments of one figure meet and the same cut at the device's edges, and only stores.
class ThinLines {
public:
    ThinLines(uchar* bits, qsizetype bytesPerLine, QSize device, const QRect& clip, QPointF offset)
        : bits_(bits),
          stride_(bytesPerLine / 4),
          clip_(clip),
          offset_(offset),
          offsetX_(int(offset.x())),
          offsetY_(int(offset.y())),
          xmin_(-1),
          ymin_(-1),
          xmax_(device.width() + 1),
          ymax_(device.height() + 1) {}

    void SetColour(QRgb colour) { colour_ = colour; }
    // Parts come from the batch's last to its first, each pixel set by the first to reach it.
    void DrawBackToFront(Coverage* coverage) { coverage_ = coverage; }

    // One figure of count points; a closed one goes back to its first point.
    void Figure(const QPoint* points, int32_t count, bool closed) {
        const QRect box = BoxOf(points, count);
        if (coverage_ && Hidden(box)) return;
        last_ = {kNoPixel, kNoPixel};
        lastDir_ = kNone;
        lastAxisAligned_ = false;
        // A ring starts knowing where its last segment ends, so the first joins it cleanly.
        const bool repeated = points[0] == points[count - 1];
        const int32_t before =
            closed || repeated ? (repeated && count > 2 ? count - 2 : count - 1) : -1;
        if (Inside(box)) {
            // Whole pixels in 26.6: the ends the cut would give, without it.
            const auto at = [this](QPoint p) {
                return QPoint((p.x() + offsetX_) * 64, (p.y() + offsetY_) * 64);
            };
            const QPoint first = at(points[0]);
            if (before >= 0) Step<true>(at(points[before]), first, false);
            QPoint from = first;
            for (int32_t k = 1; k < count; ++k) {
                const QPoint to = at(points[k]);
                Step<true>(from, to, true);
                from = to;
            }
            if (closed) Step<true>(from, first, true);
            return;
        }
        const QPointF first = At(points[0]);
        if (before >= 0) Segment(At(points[before]), first, false);
        QPointF from = first;
        for (int32_t k = 1; k < count; ++k) {
            const QPointF to = At(points[k]);
            Segment(from, to, true);
            from = to;
        }
        if (closed) Segment(from, first, true);
    }

    // Whether the figure would set a pixel that is not set yet, written back to front; nothing
    // is written.
    bool WouldSet(const QPoint* points, int32_t count, bool closed) {
        probing_ = true;
        wouldSet_ = false;
        Figure(points, count, closed);
        probing_ = false;
        return wouldSet_;
    }

    // The pixels whose centres lie inside the box of corners from and to, as Qt fills an
    // upright polygon of whole-pixel corners.
    void Box(QPoint from, QPoint to) {
        const int left = std::max<int64_t>(int64_t(from.x()) + offsetX_, clip_.left());
        const int right = std::min<int64_t>(int64_t(to.x()) + offsetX_ - 1, clip_.right());
        const int top = std::max<int64_t>(int64_t(from.y()) + offsetY_, clip_.top());
        const int bottom = std::min<int64_t>(int64_t(to.y()) + offsetY_ - 1, clip_.bottom());
        if (coverage_) {
            if (coverage_->Covered(left, top, right, bottom)) return;
            for (int y = top; y <= bottom; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(bits_) + qsizetype(y) * stride_;
                for (int x = left; x <= right; ++x) coverage_->Put(row + x, x, y, colour_);
            }
            return;
        }
        for (int y = top; y <= bottom; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits_) + qsizetype(y) * stride_;
            std::fill(row + left, row + std::max(left, right + 1), colour_);
        }
    }

private:
    enum Direction : uint8_t {
        kNone = 0,
        kDown = 1,
        kUp = 2,
        kVertical = 3,
        kRight = 4,
        kLeft = 8,
        kHorizontal = 12
    };
    static constexpr int kNoPixel = INT_MIN;
    static constexpr int kHiddenRows = 256, kHiddenColumns = 1024;
    struct Pixel {
        int x, y;
        bool operator==(const Pixel&) const = default;
    };

    QPointF At(QPoint p) const { return QPointF(p) + offset_; }

    // The box of the points, before the shift.
    static QRect BoxOf(const QPoint* points, int32_t count) {
        int minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
        for (int32_t k = 1; k < count; ++k) {
            minX = std::min(minX, points[k].x());
            maxX = std::max(maxX, points[k].x());
            minY = std::min(minY, points[k].y());
            maxY = std::max(maxY, points[k].y());
        }
        return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    }

    // Whether every pixel the figure of the box could set is set already: a joint moves a
    // run's ends by a pixel at most, so none lies beyond the box grown by two.
    bool Hidden(const QRect& box) const {
        // A figure of a large box is rarely under others whole: its runs pass over full tiles.
        if (int64_t(box.bottom()) - box.top() > kHiddenRows ||
            int64_t(box.right()) - box.left() > kHiddenColumns)
            return false;
        return coverage_->Covered(
            int64_t(box.left()) + offsetX_ - 2, int64_t(box.top()) + offsetY_ - 2,
            int64_t(box.right()) + offsetX_ + 2, int64_t(box.bottom()) + offsetY_ + 2);
    }

    // Whether the figure of the box lies inside the clip with two pixels to spare: then
    // nothing of it is cut at the device's edges and no pixel needs a clip test, as a joint
    // moves a run's ends by a pixel at most. Tested once a figure instead of once a segment
    // and a pixel.
    bool Inside(const QRect& box) const {
        return int64_t(box.left()) + offsetX_ - 2 >= clip_.left() &&
               int64_t(box.right()) + offsetX_ + 2 <= clip_.right() &&
               int64_t(box.top()) + offsetY_ - 2 >= clip_.top() &&
               int64_t(box.bottom()) + offsetY_ + 2 <= clip_.bottom();
    }

    // Cuts the segment to a pixel beyond the device; false when nothing is left. A cut end
    // forgets the last pixel, so the next segment does not join onto it.
    bool Cut(double& x1, double& y1, double& x2, double& y2) {
        auto cutStart = [&](double& a1, double& b1, double a2, double b2, double lo, double hi) {
            if (a1 < lo) {
                if (a2 <= lo) return false;
                b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
                a1 = lo;
            } else if (a1 > hi) {
                if (a2 >= hi) return false;
                b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
                a1 = hi;
            }
            return true;
        };
        auto cutEnd = [&](double a1, double b1, double& a2, double& b2, double lo, double hi) {
            if (a2 < lo || a2 > hi) {
                const double edge = a2 < lo ? lo : hi;
                last_.x = kNoPixel;
                b2 += (b2 - b1) / (a2 - a1) * (edge - a2);
                a2 = edge;
            }
        };
        if (!cutStart(x1, y1, x2, y2, xmin_, xmax_)) return last_.x = kNoPixel, false;
        cutEnd(x1, y1, x2, y2, xmin_, xmax_);
        if (!cutStart(y1, x1, y2, x2, ymin_, ymax_)) return last_.x = kNoPixel, false;
        cutEnd(y1, x1, y2, x2, ymin_, ymax_);
        return true;
    }

    // Sets count pixels from a along the longer axis, at b >> 16 across it, b stepping by inc.
    // The clip shortens the run along the axis, and across it where the run's ends show that it
    // crosses it: a band's clip meets a long flat line in a few of its columns. Members are read
    // once: a store through the pixel pointer may alias them.
    template <bool kInside>
    void Run(bool steep, int a, int count, int b, int inc) const {
        int end = a + count;
        if constexpr (!kInside) {
            const int alongLo = steep ? clip_.top() : clip_.left();
            end = std::min(end, (steep ? clip_.bottom() : clip_.right()) + 1);
            if (a < alongLo) {
                b += (alongLo - a) * inc;
                a = alongLo;
            }
            if (a >= end) return;
            const int acrossLo = steep ? clip_.left() : clip_.top();
            const int acrossHi = steep ? clip_.right() : clip_.bottom();
            const int first = b >> 16, last = (b + (end - 1 - a) * inc) >> 16;
            if ((std::min(first, last) < acrossLo || std::max(first, last) > acrossHi) &&
                !CutAcross(a, end, b, inc, acrossLo, acrossHi))
                return;
        }
        const QRgb colour = colour_;
        const qsizetype stride = stride_;
        if (coverage_) return CoveredRun(steep, a, end, b, inc);
        QRgb* at = reinterpret_cast<QRgb*>(bits_) + qsizetype(a) * (steep ? stride : 1);
        if (steep) return Unclipped<true>(at, stride, b, inc, end - a, colour);
        Unclipped<false>(at, stride, b, inc, end - a, colour);
    }

    // Cuts the run from a up to end to the steps whose pixel across it, b >> 16 with b moving by
    // inc a step, lies from lo to hi: the same steps the stepping would find inside, as one
    // stretch since b moves one way. False when none is left.
    static bool CutAcross(int& a, int& end, int& b, int inc, int lo, int hi) {
        // Steps k from the start where b first reaches, and first passes, a position.
        const int64_t low = int64_t(lo) << 16, high = (int64_t(hi) + 1) << 16;
        int64_t first = 0, past = end - a;
        if (inc > 0) {
            first = std::max<int64_t>(first, CeilDiv(low - b, inc));
            past = std::min<int64_t>(past, CeilDiv(high - b, inc));
        } else if (inc < 0) {
            first = std::max<int64_t>(first, FloorDiv(b - high, -int64_t(inc)) + 1);
            past = std::min<int64_t>(past, FloorDiv(b - low, -int64_t(inc)) + 1);
        } else if (b < low || b >= high) {
            return false;
        }
        if (first >= past) return false;
        b += int(first) * inc;
        end = a + int(past);
        a += int(first);
        return true;
    }
    static int64_t FloorDiv(int64_t n, int64_t d) { return n / d - (n % d < 0); }
    static int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

    // Run's pixels from a up to end, all inside the clip, each set unless a later part set it.
    // A tile's length at a time along the axis: a stretch whose pixels all lie on full tiles
    // is passed over without touching the image.
    void CoveredRun(bool steep, int a, int end, int b, int inc) const {
        const int alongLo = steep ? clip_.top() : clip_.left();
        // A run of a pixel or two (the steps of a small curve) is set as it is.
        while (end - a > 2) {
            const int stretchEnd =
                std::min(end, a + Coverage::kTile - (a - alongLo) % Coverage::kTile);
            const int first = b >> 16, last = (b + (stretchEnd - 1 - a) * inc) >> 16;
            const int lo = std::min(first, last), hi = std::max(first, last);
            const bool full = steep ? coverage_->Full(lo, a) && coverage_->Full(hi, a)
                                    : coverage_->Full(a, lo) && coverage_->Full(a, hi);
            if (full) {
                b += (stretchEnd - a) * inc;
                a = stretchEnd;
                continue;
            }
            for (; a < stretchEnd; ++a, b += inc) PutRunPixel(steep, a, b >> 16);
        }
        for (; a < end; ++a, b += inc) PutRunPixel(steep, a, b >> 16);
    }

    void PutRunPixel(bool steep, int along, int across) const {
        const int x = steep ? across : along, y = steep ? along : across;
        if (probing_) {
            wouldSet_ = wouldSet_ || !coverage_->IsSet(x, y);
            return;
        }
        coverage_->Put(reinterpret_cast<QRgb*>(bits_) + qsizetype(y) * stride_ + x, x, y, colour_);
    }

    // A run of count pixels that needs no clip test, four pixels a round: the loop's own
    // counting, not the stores, was most of the time of a long line.
    template <bool kSteep>
    static void Unclipped(QRgb* at, qsizetype stride, qsizetype b, qsizetype inc, qsizetype count,
                          QRgb colour) {
        const qsizetype along = kSteep ? stride : 1, across = kSteep ? 1 : stride;
        for (; count >= 4; count -= 4, at += 4 * along, b += 4 * inc) {
            at[(b >> 16) * across] = colour;
            at[along + ((b + inc) >> 16) * across] = colour;
            at[2 * along + ((b + 2 * inc) >> 16) * across] = colour;
            at[3 * along + ((b + 3 * inc) >> 16) * across] = colour;
        }
        for (; count > 0; --count, at += along, b += inc) at[(b >> 16) * across] = colour;
    }

    // One segment, stepped along its longer axis in 16.16 fixed point from 26.6 ends. Without
    // draw it only notes where it ends and which way it went.
    void Segment(QPointF p, QPointF q, bool draw) {
        if (!draw) last_ = {kNoPixel, kNoPixel};
        double x1 = p.x(), y1 = p.y(), x2 = q.x(), y2 = q.y();
        if (!Cut(x1, y1, x2, y2)) return;
        Step<false>(QPoint(int(x1 * 64.), int(y1 * 64.)), QPoint(int(x2 * 64.), int(y2 * 64.)),
                    draw);
    }

    // The segment from its ends in 26.6, cut already or inside the clip.
    template <bool kInside>
    void Step(QPoint from, QPoint to, bool draw) {
        if (kInside && !draw) last_ = {kNoPixel, kNoPixel};
        const int fx1 = from.x(), fy1 = from.y(), fx2 = to.x(), fy2 = to.y();
        const bool steep = std::abs(fx2 - fx1) < std::abs(fy2 - fy1);
        if (!steep && fx1 == fx2) return;
        // a runs along the longer axis, b across it.
        int a1 = steep ? fy1 : fx1, b1 = steep ? fx1 : fy1;
        int a2 = steep ? fy2 : fx2, b2 = steep ? fx2 : fy2;
        const bool back = a1 > a2;
        if (back) {
            std::swap(a1, a2);
            std::swap(b1, b2);
        }
        const uint8_t dir = steep ? (back ? kUp : kDown) : (back ? kLeft : kRight);
        const int inc = int(int64_t(b2 - b1) * 65536 / (a2 - a1));
        int b = b1 * 1024;
        bool startMoved = false;
        // Turning back along the same axis moves the joint half a pixel.
        if (draw && (lastDir_ ^ (steep ? kVertical : kHorizontal)) == dir) {
            if (back) {
                a2 += 32;
            } else {
                startMoved = true;
                a1 -= 32;
                b -= inc >> 1;
            }
        }
        int a = (a1 + 32) >> 6, aEnd = (a2 + 32) >> 6;
        if (startMoved && (steep ? last_.y : last_.x) == a + 1) ++a;
        if (a == aEnd) return;
        b += ((a * 64) + (inc > 0 ? 32 : 0) - a1) * inc >> 6;
        auto pixel = [steep](int along, int across) {
            return steep ? Pixel{across, along} : Pixel{along, across};
        };
        Pixel start = pixel(a, b >> 16), end = pixel(aEnd - 1, (b + (aEnd - a - 1) * inc) >> 16);
        if (back) std::swap(start, end);
        const bool axisAligned = std::abs(inc) < (1 << 14);
        if (draw && last_.x != kNoPixel) {
            const int gapX = std::abs(last_.x - start.x), gapY = std::abs(last_.y - start.y);
            if (start == last_) {
                // The joint is set once.
                if (back) {
                    --aEnd;
                } else {
                    ++a;
                    b += inc;
                }
            } else if (lastDir_ != dir && ((axisAligned && lastAxisAligned_ && last_.x != start.x &&
                                            last_.y != start.y) ||
                                           gapX > 1 || gapY > 1)) {
                // A corner that would leave a gap gets one more pixel.
                if (back) {
                    ++aEnd;
                } else {
                    --a;
                    b -= inc;
                }
            } else if (lastDir_ == dir && gapX <= 1 && gapY > 1) {
                b += inc >> 1;
                const int across = back ? b >> 16 : (b + (aEnd - a - 1) * inc) >> 16;
                (steep ? end.x : end.y) = across;
            }
        }
        lastDir_ = dir;
        lastAxisAligned_ = axisAligned;
        // One pixel at least, even where the joint moved the start onto the end.
        if (draw) Run<kInside>(steep, a, std::max(aEnd - a, 1), b, inc);
        last_ = end;
    }

    uchar* bits_;
    qsizetype stride_;
    QRect clip_;
    QRgb colour_ = 0;
    QPointF offset_;
    // The same whole-pixel shift as integers.
    int offsetX_, offsetY_;
    double xmin_, ymin_, xmax_, ymax_;
    Pixel last_{kNoPixel, kNoPixel};
    uint8_t lastDir_ = kNone;
    bool lastAxisAligned_ = false;
    Coverage* coverage_ = nullptr;
    // Set while WouldSet steps a figure, and what it found.
    bool probing_ = false;
    mutable bool wouldSet_ = false;
};

QString CodePointAt(const QString& s, qsizetype& i) {
    qsizetype start = i;
    if (QChar::isHighSurrogate(s.at(i).unicode()) && i + 1 < s.size() &&
        QChar::isLowSurrogate(s.at(i + 1).unicode()))
        ++i;
    ++i;
    return s.mid(start, i - start);
}

// Text Qt lays out in one item of one font engine, left to right, and draws without
// decorations comes out of its glyph run exactly as out of drawText. Marks, controls, format
// characters and right-to-left scripts are shaped, reordered or drawn otherwise, so they stay
// with drawText.
bool RunDrawsLikeText(const QString& s, const QFont& font, const QList<QGlyphRun>& runs) {
    if (runs.size() != 1 || font.underline() || font.strikeOut() || font.overline()) return false;
    for (QChar c : s) {
        switch (c.category()) {
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
                return false;
            default:
                break;
        }
        switch (c.direction()) {
            case QChar::DirL:
            case QChar::DirEN:
            case QChar::DirES:
            case QChar::DirET:
            case QChar::DirCS:
            case QChar::DirWS:
            case QChar::DirON:
                break;
            default:
                return false;
        }
        if (c.unicode() == 0xAD) return false;  // a soft hyphen shows only at a line's end
    }
    return true;
}

// Whether two fonts make the same Qt font: colour and angle are the painter's, so texts of
// many colours in one font do not make it again.
bool SameQFont(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Height == b.Height && a.Width == b.Width &&
           a.Style.Bits() == b.Style.Bits() && a.PixelsPerInch == b.PixelsPerInch &&
           a.Charset == b.Charset && a.NoAntialias == b.NoAntialias;
}

// Bumped when fonts are added to or removed from the application, which may change the engine
// a font resolves to.
std::atomic<uint32_t> fontGeneration{0};

void WatchFontDatabase() {
    static const bool watching = [] {
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged,
                         [] { fontGeneration.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)watching;
}

// A pen whose lines may be written straight into the image: thin, solid, copy mode.
bool WritesStraight(const TPen& pen) {
    return pen.Mode == pmCopy && pen.Style == psSolid && pen.Width <= 1 && !pen.Geometric;
}

}  // namespace

// What drawing from the front keeps: the writer of the clip's pixels with its coverage, the
// device state it was begun under, and the clip's pixels as they were, to put back when an
// output cannot be written so. Kept between frames for its memory.
class FrontFirst {
public:
    void Start(uchar* bits, qsizetype bytesPerLine, QSize device, const QRect& clip, QPointF offset,
               uint64_t generation) {
        lines.emplace(bits, bytesPerLine, device, clip, offset);
        coverage.Start(clip);
        lines->DrawBackToFront(&coverage);
        this->generation = generation;
        active = true;
        failed = false;
        bits_ = bits;
        bytesPerLine_ = bytesPerLine;
        clip_ = clip;
        offsetX_ = int(offset.x());
        offsetY_ = int(offset.y());
        saved_.resize(size_t(clip.width()) * size_t(clip.height()));
        for (int y = 0; y < clip.height(); ++y)
            std::copy_n(Row(clip.top() + y) + clip.left(), clip.width(),
                        saved_.data() + size_t(y) * size_t(clip.width()));
    }

    void PutBack() {
        for (int y = 0; y < clip_.height(); ++y)
            std::copy_n(saved_.data() + size_t(y) * size_t(clip_.width()), clip_.width(),
                        Row(clip_.top() + y) + clip_.left());
    }

    // The device pixel of a canvas point; false outside the clip.
    bool Device(int32_t x, int32_t y, int& dx, int& dy) const {
        const int64_t ax = int64_t(x) + offsetX_, ay = int64_t(y) + offsetY_;
        if (ax < clip_.left() || ax > clip_.right() || ay < clip_.top() || ay > clip_.bottom())
            return false;
        dx = int(ax), dy = int(ay);
        return true;
    }

    bool Covered(const TRect& box) const {
        return coverage.Covered(int64_t(box.Left) + offsetX_, int64_t(box.Top) + offsetY_,
                                int64_t(box.Right) + offsetX_, int64_t(box.Bottom) + offsetY_);
    }

    QRgb* Row(int y) const { return reinterpret_cast<QRgb*>(bits_ + qsizetype(y) * bytesPerLine_); }

    // A figure's points in Qt's type.
    const std::vector<QPoint>& Figure(const TPoint* at, int32_t count) {
        points.resize(size_t(count));
        for (int32_t k = 0; k < count; ++k) points[size_t(k)] = QPoint(at[k].X, at[k].Y);
        return points;
    }

    Coverage coverage;
    std::optional<ThinLines> lines;
    uint64_t generation = 0;
    bool active = false, failed = false;
    std::vector<QPoint> points;

private:
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    QRect clip_;
    int offsetX_ = 0, offsetY_ = 0;
    std::vector<QRgb> saved_;
};

// Texts as Qt lays them out, kept across frames a font at a time: a drawing draws the same
// strings in the same few fonts every frame, and shaping them again cost a tenth of a frame.
class TextShapes {
public:
    struct Text {
        QList<QGlyphRun> runs;  // empty when Qt draws the text itself
        double width = 0;
        bool used = true;
    };
    struct Font {
        QFont font;
        double ascent = 0, descent = 0;
        QHash<QString, Text> texts;
    };

    // Chooses the font of the texts asked for next.
    void UseFont(const QFont& font) {
        Refresh();
        wanted_ = font;
        for (const auto& f : fonts_)
            if (f->font == font) {
                current_ = f.get();
                return;
            }
        if (fonts_.size() >= kMaxFonts) Clear();
        auto f = std::make_unique<Font>();
        f->font = font;
        const QFontMetricsF fm(font);
        f->ascent = fm.ascent();
        f->descent = fm.descent();
        current_ = f.get();
        fonts_.push_back(std::move(f));
    }
    const Font& CurrentFont() const { return *current_; }

    const Text& Shape(const QString& s) {
        if (Refresh()) UseFont(wanted_);
        auto it = current_->texts.find(s);
        if (it != current_->texts.end()) {
            it->used = true;
            return *it;
        }
        if (count_ >= kMaxTexts) Sweep();
        ++count_;
        return *current_->texts.insert(s, Laid(current_->font, s));
    }

private:
    static constexpr size_t kMaxTexts = 16384, kMaxFonts = 64;

    static Text Laid(const QFont& font, const QString& s) {
        Text t;
        t.width = QFontMetricsF(font).horizontalAdvance(s);
        QTextLayout layout(s, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) return t;
        line.setLineWidth(1e9);
        layout.endLayout();
        QList<QGlyphRun> runs = layout.glyphRuns();
        if (!RunDrawsLikeText(s, font, runs)) return t;
        // Onto the baseline, where drawText puts its point.
        const double ascent = line.ascent();
        QList<QPointF> at = runs[0].positions();
        for (QPointF& p : at) p.ry() -= ascent;
        runs[0].setPositions(at);
        t.runs = std::move(runs);
        return t;
    }

    // Drops the texts not drawn since the last sweep, and everything when all were.
    void Sweep() {
        size_t kept = 0;
        for (auto& f : fonts_) {
            for (auto it = f->texts.begin(); it != f->texts.end();) {
                if (it->used) {
                    it->used = false;
                    ++it;
                    ++kept;
                } else {
                    it = f->texts.erase(it);
                }
            }
        }
        if (kept >= kMaxTexts / 2) {
            for (auto& f : fonts_) f->texts.clear();
            kept = 0;
        }
        count_ = kept;
    }

    // Forgets everything when the application's fonts changed; true when it did.
    bool Refresh() {
        const uint32_t generation = fontGeneration.load(std::memory_order_relaxed);
        if (generation == generation_) return false;
        Clear();
        generation_ = generation;
        return true;
    }

    void Clear() {
        fonts_.clear();
        current_ = nullptr;
        count_ = 0;
    }

    std::vector<std::unique_ptr<Font>> fonts_;
    QFont wanted_;
    Font* current_ = nullptr;
    size_t count_ = 0;
    uint32_t generation_ = fontGeneration.load(std::memory_order_relaxed);
};

QtCanvas::QtCanvas(QPaintDevice* device) : device_(device) {}

QtCanvas::~QtCanvas() {
    Flush();
}

void QtCanvas::ForgetTexts() {
    shapes_.reset();
}

void QtCanvas::SetDevice(QPaintDevice* device) {
    Flush();
    device_ = device;
}

void QtCanvas::Flush() {
    DrawPending();
    if (painter_) painter_->end();
    painter_.reset();
    applied_ = 0;
}

QPainter& QtCanvas::Painter() {
    DrawPending();
    Ready();
    // The caller may change the painter's clip, which the lines written here would not see.
    lineTarget_.reset();
    return *painter_;
}

TSize QtCanvas::DeviceSize() const {
    if (!device_) return {};
    return {device_->width(), device_->height()};
}

int32_t QtCanvas::DpiX() const {
    if (Image()) return 96;
    return device_ && device_->logicalDpiX() > 0 ? device_->logicalDpiX() : 96;
}

int32_t QtCanvas::DpiY() const {
    if (Image()) return 96;
    return device_ && device_->logicalDpiY() > 0 ? device_->logicalDpiY() : 96;
}

bool QtCanvas::Ready() {
    // Drawn from the front, what needs the painter fails the frame: it is drawn again.
    if (front_ && front_->active) {
        front_->failed = true;
        return false;
    }
    if (!device_ || device_->width() <= 0 || device_->height() <= 0) return false;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(device_)) {
            painter_.reset();
            return false;
        }
        // The buffer the painter writes into, for lines written without it.
        lineBits_ = nullptr;
        if (device_->devType() == QInternal::Image) {
            const auto* img = static_cast<const QImage*>(device_);
            lineBits_ = const_cast<uchar*>(img->constBits());
        }
        applied_ = 0;
    }
    if (applied_ != DeviceStateGeneration()) {
        const State& s = CurrentState();
        QPainter& p = *painter_;
        p.setRenderHint(QPainter::Antialiasing, s.antialias);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setWorldTransform(QTransform());
        // Clipping stays on, to the whole device when there is no clip: once switched off,
        // a region clip set afterwards is not always honoured.
        const QRegion clip =
            s.clip ? s.clip->impl().region : QRegion(0, 0, device_->width(), device_->height());
        p.setClipRegion(clip);
        p.setWorldTransform(ToQTransform(s.world) *
                            QTransform::fromTranslate(s.origin.X, s.origin.Y));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        applied_ = DeviceStateGeneration();
        FindLineTarget(clip);
    }
    return true;
}

bool QtCanvas::UseRop2() {
    TPenMode m = CurrentState().pen.Mode;
    if (m == pmNop) return false;
    painter_->setCompositionMode(Rop2Mode(m));
    return true;
}

const QPen& QtCanvas::PenFor(const TPen& t) const {
    if (penCached_ && penKey_ == t) return penValue_;
    penKey_ = t;
    penCached_ = true;
    if (t.Style == psClear) return penValue_ = QPen(Qt::NoPen);
    QPen pen(ToQColor(t.Color));
    bool thin = t.Width <= 1 && !t.Geometric;
    if (thin) {
        // One-pixel lines leave out their last pixel, as device lines do.
        pen.setWidth(0);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setWidthF(std::max(1, t.Width));
        pen.setCapStyle(t.EndCap == pecFlat     ? Qt::FlatCap
                        : t.EndCap == pecSquare ? Qt::SquareCap
                                                : Qt::RoundCap);
        pen.setJoinStyle(t.Join == pjBevel   ? Qt::BevelJoin
                         : t.Join == pjMiter ? Qt::MiterJoin
                                             : Qt::RoundJoin);
        pen.setMiterLimit(t.MiterLimit);
    }
    QList<qreal> dashes;
    switch (t.Style) {
        case psDash:
            dashes = {18, 6};
            break;
        case psDot:
            dashes = {3, 3};
            break;
        case psDashDot:
            dashes = {9, 6, 3, 6};
            break;
        case psDashDotDot:
            dashes = {9, 3, 3, 3, 3, 3};
            break;
        default:
            break;
    }
    if (!dashes.isEmpty()) {
        if (!thin)
            for (qreal& d : dashes) d /= 3;  // geometric dashes scale with the width
        pen.setDashPattern(dashes);
    }
    return penValue_ = pen;
}

QBrush QtCanvas::MakeBrush(const TBrush& b) const {
    QColor c = ToQColor(b.Color);
    switch (b.Style) {
        case bsSolid:
            return QBrush(c);
        case bsClear:
            return QBrush(Qt::NoBrush);
        case bsHorizontal:
            return QBrush(c, Qt::HorPattern);
        case bsVertical:
            return QBrush(c, Qt::VerPattern);
        case bsFDiagonal:
            return QBrush(c, Qt::FDiagPattern);
        case bsBDiagonal:
            return QBrush(c, Qt::BDiagPattern);
        case bsCross:
            return QBrush(c, Qt::CrossPattern);
        case bsDiagCross:
            return QBrush(c, Qt::DiagCrossPattern);
    }
    return QBrush(c);
}

// Hatches are laid over the background colour when the background mode is opaque.
void QtCanvas::FillBrushArea(const QPainterPath& path, const TBrush& b) {
    if (b.Style == bsClear) return;
    if (b.Style != bsSolid && CurrentState().bkMode == bkOpaque)
        painter_->fillPath(path, ToQColor(CurrentState().bkColor));
    painter_->fillPath(path, MakeBrush(b));
}

void QtCanvas::DoSetPixel(int32_t x, int32_t y, TColor c) {
    // A box of one pixel waits in the batch like any box, so a drawing of many dots does not
    // empty the batch at each.
    if (WritesStraight(CurrentState().pen) && CanHoldBack() && lineTarget_ && x < INT_MAX &&
        y < INT_MAX) {
        HoldBackInside(QPoint(x, y), QPoint(x + 1, y + 1), c);
        return;
    }
    DrawPending();
    if (!Ready()) return;
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRect(x, y, 1, 1), ToQColor(c));
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TColor QtCanvas::DoGetPixel(int32_t x, int32_t y) const {
    const_cast<QtCanvas*>(this)->DrawPending();
    const QImage* img = Image();
    if (!img) return clInvalid;
    const State& s = CurrentState();
    TPointF d = s.world.Map({x + 0.5, y + 0.5});
    int32_t dx = int32_t(std::floor(d.X)) + s.origin.X, dy = int32_t(std::floor(d.Y)) + s.origin.Y;
    if (dx < 0 || dy < 0 || dx >= img->width() || dy >= img->height()) return clInvalid;
    if (s.clip && !s.clip->Contains({dx, dy})) return clInvalid;
    QRgb c = img->pixel(dx, dy);
    return RGBColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
}

bool QtCanvas::CanHoldBack() {
    const State& s = CurrentState();
    if (front_ && front_->active) {
        // Parts drawn from the front are written as they come, each with its own colour.
        if (front_->failed || s.antialias || DeviceStateGeneration() != front_->generation ||
            !WritesStraight(s.pen)) {
            front_->failed = true;
            return false;
        }
        pendingPen_ = s.pen;
        return true;
    }
    if (batchDepth_ <= 0 || s.antialias) return false;
    if (!pendingCounts_.empty()) {
        const bool sameDevice = DeviceStateGeneration() == pendingGeneration_;
        if (!sameDevice) {
            DrawHeldBack();
        } else if (!(s.pen == pendingPen_)) {
            // Lines written straight into the image keep their own colour: a drawing whose
            // colour changes every line still goes out in one batch.
            if (lineTarget_ && WritesStraight(s.pen) && WritesStraight(pendingPen_))
                pendingPen_ = s.pen;
            else
                DrawHeldBack();
        }
    }
    if (pendingCounts_.empty()) {
        if (!Ready()) return false;
        pendingPen_ = s.pen;
        pendingGeneration_ = DeviceStateGeneration();
    }
    return true;
}

void QtCanvas::HoldBack(const TPoint* points, int32_t count, bool closed) {
    if (count < 2) return;
    if (front_ && front_->active) {
        const std::vector<QPoint>& figure = front_->Figure(points, count);
        const TColor c = pendingPen_.Color;
        front_->lines->SetColour(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        front_->lines->Figure(figure.data(), count, closed);
        return;
    }
    for (int32_t k = 0; k < count; ++k) pendingPoints_.emplace_back(points[k].X, points[k].Y);
    pendingCounts_.push_back(closed ? -count : count);
    pendingColours_.push_back(pendingPen_.Color);
}

bool QtCanvas::Overdrawn(const QRect& clip) const {
    const qint64 area = qint64(clip.width()) * clip.height(), enough = kOverdraw * area;
    // A segment or box sets no more pixels than the clip has across or in all.
    const qint64 longest = qint64(clip.width()) + clip.height();
    qint64 pixels = 0;
    const QPoint* at = pendingPoints_.data();
    for (const int32_t n : pendingCounts_) {
        if (n == 0) {
            const QPoint size = at[1] - at[0];
            pixels += std::min(qint64(std::max(size.x(), 0)) * std::max(size.y(), 0), area);
            at += 2;
        } else {
            for (int32_t k = 1; k < std::abs(n); ++k)
                pixels += std::min<qint64>(std::max(std::abs(qint64(at[k].x()) - at[k - 1].x()),
                                                    std::abs(qint64(at[k].y()) - at[k - 1].y())),
                                           longest);
            at += std::abs(n);
        }
        if (pixels > enough) return true;
    }
    return false;
}

void QtCanvas::HoldBackInside(QPoint from, QPoint to, TColor colour) {
    if (front_ && front_->active) {
        front_->lines->SetColour(qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        front_->lines->Box(from, to);
        return;
    }
    // A part of no points holds the corners.
    pendingPoints_.push_back(from);
    pendingPoints_.push_back(to);
    pendingCounts_.push_back(0);
    pendingColours_.push_back(colour);
}

void QtCanvas::FindLineTarget(const QRegion& clip) {
    lineTarget_.reset();
    if (!lineBits_ || clip.rectCount() > 1 || painter_->opacity() != 1.0) return;
    const auto* img = static_cast<const QImage*>(device_);
    const QImage::Format f = img->format();
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
         f != QImage::Format_ARGB32_Premultiplied) ||
        img->devicePixelRatio() != 1.0 || img->width() > 8192 || img->height() > 8192)
        return;
    const QTransform& m = painter_->worldTransform();
    if (m.type() > QTransform::TxTranslate || m.dx() != std::trunc(m.dx()) ||
        m.dy() != std::trunc(m.dy()) || std::fabs(m.dx()) > 1e9 || std::fabs(m.dy()) > 1e9)
        return;
    lineTarget_ = LineTarget{clip.boundingRect() & img->rect(), QPointF(m.dx(), m.dy())};
}

bool QtCanvas::WriteHeldBack() {
    if (!lineTarget_ || !WritesStraight(pendingPen_)) return false;
    const auto* img = static_cast<const QImage*>(device_);
    // A copy made of the image since the painter began may have moved its pixels.
    if (img->constBits() != lineBits_) return false;
    ThinLines lines(lineBits_, img->bytesPerLine(), img->size(), lineTarget_->clip,
                    lineTarget_->offset);
    const auto draw = [&](size_t f, const QPoint* at) {
        const int32_t n = pendingCounts_[f];
        const TColor c = pendingColours_[f];
        lines.SetColour(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        if (n == 0)
            lines.Box(at[0], at[1]);
        else
            lines.Figure(at, std::abs(n), n < 0);
    };
    // A part of no points holds two corners.
    const auto size = [this](size_t f) {
        return size_t(pendingCounts_[f] ? std::abs(pendingCounts_[f]) : 2);
    };
    const QRect& clip = lineTarget_->clip;
    const bool backToFront = pendingCounts_.size() >= kBackToFrontParts && !clip.isEmpty() &&
                             qint64(clip.width()) * clip.height() <= kBackToFrontPixels &&
                             Overdrawn(clip);
    if (!backToFront) {
        const QPoint* cur = pendingPoints_.data();
        for (size_t f = 0; f < pendingCounts_.size(); ++f) {
            draw(f, cur);
            cur += size(f);
        }
        return true;
    }
    if (!coverage_) coverage_ = std::make_unique<Coverage>();
    coverage_->Start(clip);
    lines.DrawBackToFront(coverage_.get());
    const QPoint* end = pendingPoints_.data() + pendingPoints_.size();
    for (size_t f = pendingCounts_.size(); f-- > 0;) {
        end -= size(f);
        draw(f, end);
    }
    return true;
}

void QtCanvas::DrawHeldBack() {
    QPainter& p = *painter_;
    if (pendingPen_.Mode != pmNop && !WriteHeldBack()) {
        p.setCompositionMode(Rop2Mode(pendingPen_.Mode));
        p.setBrush(Qt::NoBrush);
        // Part by part, as single calls draw them: one call of many lines would let the
        // stroker skip a pixel where one line starts on the end of the last. Held-back pens
        // differ in their colour at most.
        TPen pen = pendingPen_;
        p.setPen(PenFor(pen));
        const QPoint* cur = pendingPoints_.data();
        for (size_t f = 0; f < pendingCounts_.size(); ++f) {
            if (pendingCounts_[f] == 0) {
                const TColor c = pendingColours_[f];
                const QRect inside(cur[0], cur[1] - QPoint(1, 1));
                if (!inside.isEmpty())
                    p.fillRect(inside, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
                cur += 2;
                continue;
            }
            if (pendingColours_[f] != pen.Color) {
                pen.Color = pendingColours_[f];
                p.setPen(PenFor(pen));
            }
            const int32_t n = pendingCounts_[f], k = std::abs(n);
            if (n < 0)
                p.drawPolygon(cur, k);
            else
                p.drawPolyline(cur, k);
            cur += k;
        }
    }
    pendingPoints_.clear();
    pendingCounts_.clear();
    pendingColours_.clear();
}

void QtCanvas::BeginBatch() {
    ++batchDepth_;
}

bool QtCanvas::BeginFrontFirst() {
    if (batchDepth_ <= 0 || CurrentState().antialias || (front_ && front_->active)) return false;
    DrawPending();
    if (!Ready() || !lineTarget_) return false;
    const auto* img = static_cast<const QImage*>(device_);
    if (img->constBits() != lineBits_) return false;
    // The pixels' coverage and the copy to put back grow with the clip.
    const QRect& clip = lineTarget_->clip;
    if (clip.isEmpty() || qint64(clip.width()) * clip.height() > kBackToFrontPixels) return false;
    if (!front_) front_ = std::make_unique<FrontFirst>();
    front_->Start(lineBits_, img->bytesPerLine(), img->size(), clip, lineTarget_->offset,
                  DeviceStateGeneration());
    return true;
}

bool QtCanvas::CoveredFromFront(const TRect& box) const {
    return front_ && front_->active && (front_->failed || front_->Covered(box));
}

bool QtCanvas::FigureCoveredFromFront(const TPoint* points, int32_t count) const {
    if (!front_ || !front_->active) return false;
    // A figure of fewer points draws nothing.
    if (front_->failed || count < 2) return true;
    const std::vector<QPoint>& figure = front_->Figure(points, count);
    return !front_->lines->WouldSet(figure.data(), count, false);
}

bool QtCanvas::PixelSetFromFront(int32_t x, int32_t y) const {
    if (!front_ || !front_->active) return false;
    int dx = 0, dy = 0;
    // A pixel outside the clip is never written: as good as set.
    return front_->failed || !front_->Device(x, y, dx, dy) || front_->coverage.IsSet(dx, dy);
}

void QtCanvas::ForcePixelFromFront(int32_t x, int32_t y, TColor c) {
    int dx = 0, dy = 0;
    if (!front_ || !front_->active || front_->failed || !front_->Device(x, y, dx, dy)) return;
    front_->coverage.Force(front_->Row(dy) + dx, dx, dy,
                           qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
}

bool QtCanvas::EndFrontFirst() {
    if (!front_ || !front_->active) return false;
    front_->active = false;
    if (!front_->failed) return true;
    front_->PutBack();
    return false;
}

void QtCanvas::EndBatch() {
    if (batchDepth_ > 0 && --batchDepth_ == 0) DrawPending();
}

void QtCanvas::DoPolyPolyline(const TPoint* points, const int32_t* counts, size_t parts) {
    if (CanHoldBack()) {
        for (size_t i = 0; i < parts; ++i) {
            const int32_t n = std::max(counts[i], 0);
            HoldBack(points, n, false);
            points += n;
        }
        return;
    }
    DrawPending();
    if (!Ready() || !UseRop2()) return;
    QPainter& p = *painter_;
    p.setPen(MakePen());
    p.setBrush(Qt::NoBrush);
    const TPoint* cur = points;
    for (size_t i = 0; i < parts; ++i) {
        int32_t n = std::max(counts[i], 0);
        if (n >= 2) {
            QPolygon poly(n);
            for (int32_t k = 0; k < n; ++k) poly.setPoint(k, cur[k].X, cur[k].Y);
            p.drawPolyline(poly);
        }
        cur += n;
    }
}

bool QtCanvas::HoldBackBox(const TPoint* points, int32_t count) {
    if (count != 4) return false;
    const TPoint &a = points[0], &b = points[1], &c = points[2], &d = points[3];
    const bool upright = (a.Y == b.Y && b.X == c.X && c.Y == d.Y && d.X == a.X) ||
                         (a.X == b.X && b.Y == c.Y && c.X == d.X && d.Y == a.Y);
    const State& s = CurrentState();
    if (!upright || s.brush.Style != bsSolid || !WritesStraight(s.pen)) return false;
    if (!CanHoldBack() || !lineTarget_) return false;
    // The inside first, as Qt fills before it strokes; from the front the outline comes first.
    const bool fromFront = front_ && front_->active;
    if (fromFront) HoldBack(points, count, true);
    HoldBackInside(QPoint(std::min(a.X, c.X), std::min(a.Y, c.Y)),
                   QPoint(std::max(a.X, c.X), std::max(a.Y, c.Y)), s.brush.Color);
    if (!fromFront) HoldBack(points, count, true);
    return true;
}

void QtCanvas::DoPolyPolygon(const TPoint* points, const int32_t* counts, size_t parts) {
    if (parts == 1 && HoldBackBox(points, counts[0])) return;
    DrawPending();
    if (!Ready() || !UseRop2()) return;
    QPainterPath area;
    area.setFillRule(CurrentState().fillMode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill);
    // Room for every point and each part's closing at once: a text's outline has hundreds of
    // points, and the path grew a little at a time.
    qsizetype elements = 0;
    for (size_t i = 0; i < parts; ++i) elements += counts[i] >= 2 ? qsizetype(counts[i]) + 1 : 0;
    area.reserve(int(std::min<qsizetype>(elements, INT_MAX)));
    const TPoint* cur = points;
    for (size_t i = 0; i < parts; ++i) {
        const int32_t n = std::max(counts[i], 0);
        if (n >= 2) {
            area.moveTo(cur[0].X, cur[0].Y);
            for (int32_t k = 1; k < n; ++k) area.lineTo(cur[k].X, cur[k].Y);
            area.closeSubpath();
        }
        cur += n;
    }
    FillBrushArea(area, CurrentState().brush);
    const TPen& pen = CurrentState().pen;
    if (pen.Style == psClear) return;
    // Thin outlines wait with the lines, as a closed polyline's do: a text's outline has
    // hundreds of parts, and Qt's stroker costs more than the fill.
    const bool held = pen.Width <= 1 && !pen.Geometric && CanHoldBack();
    if (!held) {
        painter_->setPen(MakePen());
        painter_->setBrush(Qt::NoBrush);
    }
    cur = points;
    for (size_t i = 0; i < parts; ++i) {
        const int32_t n = std::max(counts[i], 0);
        if (n >= 2) {
            if (held) {
                HoldBack(cur, n, true);
            } else {
                QPolygon poly(n);
                for (int32_t k = 0; k < n; ++k) poly.setPoint(k, cur[k].X, cur[k].Y);
                painter_->drawPolygon(poly);
            }
        }
        cur += n;
    }
}

void QtCanvas::DoEllipse(const TRect& r) {
    DrawPending();
    if (!Ready() || !UseRop2()) return;
    QPainterPath path;
    path.addEllipse(QRectF(OutlineRect(r)));
    FillBrushArea(path, CurrentState().brush);
    painter_->setPen(MakePen());
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(OutlineRect(r));
}

void QtCanvas::DoArc(const TRect& box, TPoint start, TPoint end) {
    DrawPending();
    if (!Ready() || !UseRop2()) return;
    double a0 = AngleOf(box, start), a1 = AngleOf(box, end);
    double span = a1 - a0;
    while (span <= 0) span += 360;  // counter-clockwise; equal directions give the whole ellipse
    painter_->setPen(MakePen());
    painter_->setBrush(Qt::NoBrush);
    painter_->drawArc(OutlineRect(box), int(std::lround(a0 * 16)), int(std::lround(span * 16)));
}

void QtCanvas::DoFillRegion(const Region& r, const TBrush& brush) {
    DrawPending();
    if (!Ready() || !UseRop2()) return;
    QPainterPath path;
    for (const QRect& rc : r.impl().region) path.addRect(rc);
    FillBrushArea(path, brush);
}

void QtCanvas::DoInvertRect(const TRect& r) {
    DrawPending();
    if (!Ready()) return;
    painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::black);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool QtCanvas::DoClosedPolyline(const TPoint* points, size_t count) {
    // What DoPath does with a path of this one closed figure, without the path.
    const TPen& pen = CurrentState().pen;
    if (pen.Width > 1 || pen.Geometric || count > size_t(INT32_MAX) || !CanHoldBack()) return false;
    HoldBack(points, int32_t(count), true);
    return true;
}

void QtCanvas::DoPath(const TPathData& data, bool stroke, bool fill) {
    // Outlines of thin pens wait with the lines; wide ones join and cap as one path.
    const TPen& pen = CurrentState().pen;
    if (stroke && !fill && pen.Width <= 1 && !pen.Geometric && CanHoldBack()) {
        const TPoint* at = data.Points.data();
        for (size_t i = 0; i < data.Counts.size(); ++i) {
            HoldBack(at, data.Counts[i], data.Closed[i]);
            at += std::max(data.Counts[i], 0);
        }
        return;
    }
    DrawPending();
    if (!Ready() || !UseRop2()) return;
    QPainterPath path;
    path.setFillRule(CurrentState().fillMode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill);
    size_t at = 0;
    for (size_t i = 0; i < data.Counts.size(); ++i) {
        int32_t n = data.Counts[i];
        for (int32_t k = 0; k < n; ++k) {
            QPointF q(data.Points[at + k].X, data.Points[at + k].Y);
            if (k == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
        if (data.Closed[i]) path.closeSubpath();
        at += size_t(n);
    }
    if (fill) FillBrushArea(path, CurrentState().brush);
    if (stroke) painter_->strokePath(path, MakePen());
}

void QtCanvas::DoText(TPoint pt, const std::string& text, const std::vector<int32_t>& advances,
                      uint32_t options, const TRect* rect) {
    DrawPending();
    if (!Ready()) return;
    QPainter& p = *painter_;
    const State& s = CurrentState();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (rect && (options & ETO_OPAQUE))
        p.fillRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()),
                   ToQColor(s.brush.Color));
    if (text.empty()) return;
    const bool fontChanged = !fontCached_ || !SameQFont(cachedFont_, s.font);
    if (fontChanged) {
        cachedQFont_ = ToQFont(s.font);
        cachedFont_ = s.font;
        fontCached_ = true;
    }
    const QFont& font = cachedQFont_;
    p.save();
    if (rect && (options & ETO_CLIPPED))
        p.setClipRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()),
                      Qt::IntersectClip);
    p.translate(pt.X, pt.Y);
    if (s.font.Escapement != 0) p.rotate(-s.font.Escapement / 10.0);
    const TextRoute route = RouteText(p.combinedTransform(), font);
    // Text too small to show, without a background, is not laid out at all.
    if (route == TextRoute::Nothing && s.brush.Style == bsClear) {
        p.restore();
        return;
    }
    if (!shapes_) {
        shapes_ = std::make_unique<TextShapes>();
        WatchFontDatabase();
        shapes_->UseFont(font);
    } else if (fontChanged) {
        shapes_->UseFont(font);
    }
    const QString qs = QString::fromStdString(text);
    const bool perChar = !advances.empty();
    std::vector<QString> chars;
    // Copies: a later text may move or sweep the cache's entries.
    std::vector<TextShapes::Text> shaped;
    double width = 0;
    if (perChar) {
        for (qsizetype i = 0; i < qs.size();) chars.push_back(CodePointAt(qs, i));
        for (size_t i = 0; i < chars.size(); ++i) {
            shaped.push_back(shapes_->Shape(chars[i]));
            width += i < advances.size() ? advances[i] : shaped.back().width;
        }
    } else {
        shaped.push_back(shapes_->Shape(qs));
        width = shaped.back().width;
    }
    // Read after shaping, which may have swept and refilled the cache.
    const double ascent = shapes_->CurrentFont().ascent, descent = shapes_->CurrentFont().descent;
    double x0 = 0;
    switch (s.textAlign & TA_HMASK) {
        case TA_CENTER:
            x0 = -width / 2;
            break;
        case TA_RIGHT:
            x0 = -width;
            break;
        default:
            break;
    }
    double baseline = 0;
    switch (s.textAlign & TA_VMASK) {
        case TA_BASELINE:
            baseline = 0;
            break;
        case TA_BOTTOM:
            baseline = -descent;
            break;
        default:
            baseline = ascent;
            break;
    }
    if (s.brush.Style != bsClear)
        p.fillRect(QRectF(x0, baseline - ascent, width, ascent + descent), ToQColor(s.brush.Color));
    QPainterPath outline;
    auto draw = [&](QPointF at, const QString& str, const TextShapes::Text& shape) {
        if (route == TextRoute::Outline) {
            outline.addText(at, font, str);
        } else if (route == TextRoute::Glyphs) {
            // drawText starts at x cut toward zero to its 1/64 pixel grid.
            if (shape.runs.isEmpty() || !(std::fabs(at.x()) < 1e6))
                p.drawText(at, str);
            else
                p.drawGlyphRun(QPointF(std::trunc(at.x() * 64) / 64, at.y()), shape.runs[0]);
        }
    };
    p.setFont(font);
    p.setPen(ToQColor(s.font.Color));
    if (perChar) {
        double x = x0;
        for (size_t i = 0; i < chars.size(); ++i) {
            draw(QPointF(x, baseline), chars[i], shaped[i]);
            x += i < advances.size() ? advances[i] : shaped[i].width;
        }
    } else {
        draw(QPointF(x0, baseline), qs, shaped[0]);
    }
    if (route == TextRoute::Outline) p.fillPath(outline, ToQColor(s.font.Color));
    p.restore();
}

void QtCanvas::DoStretchBlt(const TRect& dest, const Bitmap& bmp, const TRect& src, uint32_t rop) {
    DrawPending();
    if (!Ready()) return;
    QPainter& p = *painter_;
    QRect target(std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom),
                 std::abs(dest.Width()), std::abs(dest.Height()));
    auto fillWith = [&](QPainter::CompositionMode mode, QColor c) {
        p.setCompositionMode(mode);
        p.fillRect(target, c);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    switch (rop) {
        case DSTINVERT:
            return fillWith(QPainter::RasterOp_NotDestination, Qt::black);
        case BLACKNESS:
            return fillWith(QPainter::CompositionMode_Source, Qt::black);
        case WHITENESS:
            return fillWith(QPainter::CompositionMode_Source, Qt::white);
        default:
            break;
    }
    QImage img = bmp.impl().image;
    if (img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_RGB32);
    QRect source(std::min(src.Left, src.Right), std::min(src.Top, src.Bottom),
                 std::abs(src.Width()), std::abs(src.Height()));
    bool flipX = (dest.Width() < 0) != (src.Width() < 0),
         flipY = (dest.Height() < 0) != (src.Height() < 0);
    if (flipX || flipY) {
        img = img.copy(source).mirrored(flipX, flipY);
        source = QRect(0, 0, img.width(), img.height());
    }
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    switch (rop) {
        case SRCAND:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case SRCPAINT:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        case SRCINVERT:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case NOTSRCCOPY:
            mode = QPainter::RasterOp_NotSource;
            break;
        default:
            break;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(mode);
    p.drawImage(target, img, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtCanvas::DoFillPathF(const TPathF& path, const TFill& fill) {
    DrawPending();
    if (!Ready()) return;
    QPainterPath qp;
    qp.setFillRule(path.FillMode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const TPathF::Figure& f : path.Figures) {
        if (f.IsEllipse) {
            qp.addEllipse(QRectF(f.Ellipse.X, f.Ellipse.Y, f.Ellipse.Width, f.Ellipse.Height));
        } else if (f.Points.size() >= 3) {
            QPolygonF poly;
            for (const TPointF& pt : f.Points) poly << QPointF(pt.X, pt.Y);
            qp.addPolygon(poly);
            qp.closeSubpath();
        }
    }
    if (fill.Kind == TFillKind::Path) {
        // A path gradient paints only inside its own ellipse.
        QPainterPath e;
        e.addEllipse(QRectF(fill.Bounds.X, fill.Bounds.Y, fill.Bounds.Width, fill.Bounds.Height));
        qp = qp.intersected(ToQTransform(fill.Transform).map(e));
    }
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->fillPath(qp, ToQBrush(fill));
}

void QtCanvas::DoDrawLineF(TPointF a, TPointF b, double width, const TFill& fill) {
    DrawPending();
    if (!Ready()) return;
    QPen pen(ToQBrush(fill), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->setPen(pen);
    painter_->drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
}

void QtCanvas::DoDrawImage(const Bitmap& bmp, const TPointF dest[3], const TRectF& src,
                           const TImageOptions& options) {
    DrawPending();
    if (!Ready()) return;
    QPainter& p = *painter_;
    const QImage& whole = bmp.impl().image;
    QRect area =
        QRectF(src.X, src.Y, src.Width, src.Height).toAlignedRect().intersected(whole.rect());
    if (area.isEmpty()) return;
    QImage img = whole.copy(area).convertToFormat(QImage::Format_ARGB32);
    if (options.UseColorKey) {
        auto inKey = [&](int v, int lo, int hi) { return v >= lo && v <= hi; };
        for (int y = 0; y < img.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                QRgb c = row[x];
                if (inKey(qRed(c), qRed(options.KeyLow), qRed(options.KeyHigh)) &&
                    inKey(qGreen(c), qGreen(options.KeyLow), qGreen(options.KeyHigh)) &&
                    inKey(qBlue(c), qBlue(options.KeyLow), qBlue(options.KeyHigh)))
                    row[x] = 0;
            }
        }
    }
    // Source coordinates to the parallelogram, then the canvas's own transform.
    double ux = (dest[1].X - dest[0].X) / src.Width, uy = (dest[1].Y - dest[0].Y) / src.Width;
    double vx = (dest[2].X - dest[0].X) / src.Height, vy = (dest[2].Y - dest[0].Y) / src.Height;
    QTransform toDest(ux, uy, vx, vy, dest[0].X - src.X * ux - src.Y * vx,
                      dest[0].Y - src.X * uy - src.Y * vy);
    QTransform saved = p.worldTransform();
    p.setWorldTransform(toDest * saved);
    p.setRenderHint(QPainter::SmoothPixmapTransform, options.Smooth);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QRectF srcInArea(src.X - area.x(), src.Y - area.y(), src.Width, src.Height);
    p.drawImage(QRectF(src.X, src.Y, src.Width, src.Height), img, srcInArea);
    p.setWorldTransform(saved);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

namespace {

// A canvas over another image's pixels, which it draws into in place, clipped to some rows.
class RowsCanvas : public QtCanvas {
public:
    // With the state of the canvas the pixels are drawn by.
    RowsCanvas(QImage rows, const Canvas& AFrom, int32_t ATop, int32_t ABottom)
        : QtCanvas(nullptr), rows_(std::move(rows)) {
        SetDevice(&rows_);
        TakeBandState(AFrom, ATop, ABottom);
    }
    // Ended while its rows live; the font engines its texts hold belong to the thread that drew
    // them, which ends first.
    ~RowsCanvas() override {
        Flush();
        ForgetTexts();
    }

protected:
    const QImage* Image() const override { return &rows_; }

private:
    QImage rows_;
};

}  // namespace

std::vector<std::unique_ptr<Canvas>> ImageCanvas::SplitIntoBands(std::span<const double> AShares) {
    QImage& image = bitmap_->impl().image;
    if (image.isNull() || image.colorCount() > 0 || InPath()) return {};
    // Qt's application object, which the first text makes, is made on this thread: made on a
    // band's, it would leave Qt's fonts to a thread that ends.
    EnsureGuiApplication();
    // What is held back is drawn and the painter ended: the bands write the pixels from now on.
    Flush();
    const State& s = CurrentState();
    QRect visible = image.rect();
    if (s.clip) visible &= s.clip->impl().region.boundingRect();
    const std::vector<std::pair<int32_t, int32_t>> rows =
        BandRows(visible.top(), visible.height(), AShares);
    if (rows.empty()) return {};
    // Made writable (and its own) now, before the bands point into it.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<std::unique_ptr<Canvas>> bands;
    for (const auto& [top, bottom] : rows)
        bands.push_back(std::make_unique<RowsCanvas>(
            QImage(bits, image.width(), image.height(), stride, image.format()), *this, top,
            bottom));
    return bands;
}

ImageCanvas::ImageCanvas(Bitmap* bitmap) : QtCanvas(&bitmap->impl().image), bitmap_(bitmap) {}

void ImageCanvas::Rebind(Bitmap* bitmap) {
    bitmap_ = bitmap;
    ForgetTexts();
}

const QImage* ImageCanvas::Image() const {
    return &bitmap_->impl().image;
}

}  // namespace platform
