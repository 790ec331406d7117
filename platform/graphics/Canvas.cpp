/*
 * Keeps the drawing state of a canvas and turns public drawing calls into the Do... calls an
 * implementation supplies, often after dropping input that would draw nothing. Setters write into
 * one state record and raise generation counters, which tell an implementation to apply the state
 * again. While a path is open, lines and polygons are gathered as figures instead, and are drawn
 * once the path is ended and then stroked or filled. The clip is kept in device coordinates, so
 * clip code maps logical rectangles through the world transform and then the viewport origin.
 */
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/QtSupport.h"

namespace platform {

namespace {

// Points are row vectors here: x' = x * M11 + y * M21 + Dx. With scale 2 and Dx 10, x = 3 maps to
// 16, and the inverse (0.5, Dx -5) brings 16 back to 3. `out` must not be the same object as `t`,
// whose fields are still read after the first write.
bool Invert(const TAffine& t, TAffine& out) {
    double det = t.M11 * t.M22 - t.M12 * t.M21;
    // A transform that flattens the plane has no inverse; `out` is then left untouched.
    if (std::fabs(det) < 1e-300) return false;
    out.M11 = t.M22 / det;
    out.M12 = -t.M12 / det;
    out.M21 = -t.M21 / det;
    out.M22 = t.M11 / det;
    out.Dx = -(t.Dx * out.M11 + t.Dy * out.M21);
    out.Dy = -(t.Dx * out.M12 + t.Dy * out.M22);
    return true;
}

}  // namespace

size_t Utf8CharCount(const std::string& text) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx, so counting the other bytes counts characters:
    // the two bytes C3 A9 give 1.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

void Canvas::SetPen(const TPen& pen) {
    // An equal pen leaves the generation alone, so implementations need not apply it again. The
    // single-field setters below copy the pen and come through here for the same check.
    if (state_.pen == pen) return;
    state_.pen = pen;
    Touch();
}
void Canvas::SetPenColor(TColor c) {
    TPen p = state_.pen;
    p.Color = c;
    SetPen(p);
}
void Canvas::SetPenWidth(int32_t w) {
    TPen p = state_.pen;
    p.Width = w;
    SetPen(p);
}
void Canvas::SetPenStyle(TPenStyle s) {
    TPen p = state_.pen;
    p.Style = s;
    SetPen(p);
}
void Canvas::SetPenMode(TPenMode m) {
    TPen p = state_.pen;
    p.Mode = m;
    SetPen(p);
}
void Canvas::SetBrush(const TBrush& brush) {
    if (state_.brush == brush) return;
    state_.brush = brush;
    Touch();
}
void Canvas::SetBrushColor(TColor c) {
    SetBrush({c, state_.brush.Style});
}
void Canvas::SetBrushStyle(TBrushStyle s) {
    SetBrush({state_.brush.Color, s});
}
void Canvas::SetFont(const TFont& font) {
    if (state_.font == font) return;
    state_.font = font;
    Touch();
}
void Canvas::SetFontColor(TColor c) {
    TFont f = state_.font;
    f.Color = c;
    SetFont(f);
}
// Raises the generation even when the value is unchanged; only pen, brush and font are compared
// first.
void Canvas::SetTextAlign(uint32_t flags) {
    state_.textAlign = flags;
    Touch();
}
void Canvas::SetBkMode(TBkMode m) {
    state_.bkMode = m;
    Touch();
}
void Canvas::SetBkColor(TColor c) {
    state_.bkColor = c;
    Touch();
}
void Canvas::SetPolyFillMode(TPolyFillMode m) {
    state_.fillMode = m;
    Touch();
}
// This, the viewport origin, the world transform and the clip also raise the device generation, as
// they concern how the device is set up and not just one tool.
void Canvas::SetAntialiasing(bool on) {
    state_.antialias = on;
    Touch(true);
}
void Canvas::SetViewportOrg(TPoint p) {
    state_.origin = p;
    Touch(true);
}
void Canvas::SetWorldTransform(const TAffine& t) {
    state_.world = t;
    Touch(true);
}

// Ends the figure being extended, so the next LineTo in a path starts a new one from this point.
// The pen position is no reason to apply the state again, hence no Touch.
void Canvas::MoveTo(int32_t x, int32_t y) {
    state_.penPos = {x, y};
    pathFigureOpen_ = false;
}

TRegionType Canvas::SelectClipRegion(const Region* region) {
    Touch(true);
    if (!region) {
        state_.clip.reset();
        return rtSimple;
    }
    state_.clip = *region;
    return state_.clip->Type();
}

// The clip can hold only the bounds of the mapped rectangle, so under a rotation it is wider than
// the turned rectangle itself.
TRegionType Canvas::IntersectClipRect(const TRect& rect) {
    TAffine toDevice =
        state_.world.Then({1, 0, 0, 1, double(state_.origin.X), double(state_.origin.Y)});
    Region r(MapRectBounds(NormalizeRect(rect), toDevice));
    Touch(true);
    // No clip means the whole device is visible, so the intersection starts from a region of that
    // size.
    if (!state_.clip) {
        TSize s = DeviceSize();
        state_.clip = Region(TRect{0, 0, s.cx, s.cy});
    }
    return state_.clip->CombineWith(r, RGN_AND);
}

int32_t Canvas::GetClipRegion(Region& out) const {
    if (!state_.clip) return 0;
    out = *state_.clip;
    return 1;
}

// Works in device coordinates first and maps the result back, so under a rotation the box may
// cover more than the visible area. It is empty when nothing is visible or the transform cannot be
// inverted.
TRect Canvas::ClipBox() const {
    TSize s = DeviceSize();
    TRect device{0, 0, s.cx, s.cy};
    if (state_.clip) device = IntersectRects(device, state_.clip->Box());
    if (device.IsEmpty()) return {};
    TAffine toDevice =
        state_.world.Then({1, 0, 0, 1, double(state_.origin.X), double(state_.origin.Y)});
    TAffine back;
    if (!Invert(toDevice, back)) return {};
    return MapRectBounds(device, back);
}

std::vector<std::unique_ptr<Canvas>> Canvas::SplitIntoBands(std::span<const double>) {
    return {};
}

// Negative shares count as 0 and shares beyond the number of rows are ignored. Ten rows from 0
// with shares 1, 1, 2 give the bands 0-3, 3-5 and 5-10, as 2.5 rounds to 3.
std::vector<std::pair<int32_t, int32_t>> Canvas::BandRows(int32_t ATop, int32_t ARows,
                                                          std::span<const double> AShares) {
    const int32_t count = int32_t(std::min<size_t>(AShares.size(), size_t(std::max(ARows, 0))));
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += std::max(AShares[size_t(i)], 0.0);
    // Written so that a NaN sum fails as well; an infinite one would make the divisions below
    // meaningless.
    if (count < 1 || !(sum > 0 && sum < INFINITY)) return {};
    std::vector<std::pair<int32_t, int32_t>> bands;
    double before = 0;
    int32_t top = ATop;
    for (int32_t i = 0; i < count; ++i) {
        // Edges come from the running total and not from each band's own size, so rounding errors
        // do not add up.
        before += std::max(AShares[size_t(i)], 0.0);
        // A row at least for this band and each after it.
        const int32_t wanted = ATop + int32_t(std::lround(ARows * std::min(before / sum, 1.0)));
        // The last band ends exactly at the final row whatever the rounding. The others are
        // clamped: shares 0 and 1 over ten rows want the first edge at 0, but get 1, so no band is
        // empty.
        const int32_t bottom = i == count - 1
                                   ? ATop + ARows
                                   : std::clamp(wanted, top + 1, ATop + ARows - (count - 1 - i));
        bands.emplace_back(top, bottom);
        top = bottom;
    }
    return bands;
}

// Only the state is taken, not the saved levels or a path under construction. ABottom is the row
// after the last, and an existing clip is narrowed, not replaced.
void Canvas::TakeBandState(const Canvas& AFrom, int32_t ATop, int32_t ABottom) {
    state_ = AFrom.state_;
    const TSize size = DeviceSize();
    const Region rows(TRect{0, ATop, size.cx, ABottom});
    if (state_.clip)
        state_.clip->CombineWith(rows, RGN_AND);
    else
        state_.clip = rows;
    Touch(true);
}

int32_t Canvas::SaveDC() {
    saved_.push_back(state_);
    return int32_t(saved_.size());
}

// With three states saved, level 2 and level -2 both mean index 1. That state becomes current, and
// levels 2 and 3 are discarded, leaving one. An unknown level changes nothing. A path is not part
// of the state and stays as it is.
bool Canvas::RestoreDC(int32_t level) {
    int64_t idx = level < 0 ? int64_t(saved_.size()) + level : int64_t(level) - 1;
    if (level == 0 || idx < 0 || idx >= int64_t(saved_.size())) return false;
    state_ = saved_[size_t(idx)];
    saved_.resize(size_t(idx));
    Touch(true);
    return true;
}

void Canvas::SetPixel(int32_t x, int32_t y, TColor c) {
    DoSetPixel(x, y, c);
}
TColor Canvas::GetPixel(int32_t x, int32_t y) const {
    return DoGetPixel(x, y);
}

// Points of all figures lie in one array; Counts and Closed hold one entry for each figure and
// must grow together. An open figure stays extendable by LineTo.
void Canvas::AddFigure(const TPoint* points, size_t count, bool closed) {
    if (count == 0) return;
    path_.Points.insert(path_.Points.end(), points, points + count);
    path_.Counts.push_back(int32_t(count));
    path_.Closed.push_back(closed);
    pathFigureOpen_ = !closed;
}

void Canvas::LineTo(int32_t x, int32_t y) {
    // Taken before penPos moves on, as the old position is the start of the segment.
    TPoint pts[2] = {state_.penPos, {x, y}};
    state_.penPos = {x, y};
    if (pathOpen_) {
        // A running figure gets just the new end point: MoveTo(0,0), LineTo(5,0), LineTo(5,5) make
        // one figure of three points, so the corner belongs to one line and not to two separate
        // ones.
        if (pathFigureOpen_ && !path_.Counts.empty()) {
            path_.Points.push_back({x, y});
            ++path_.Counts.back();
        } else {
            AddFigure(pts, 2, false);
        }
        return;
    }
    int32_t n = 2;
    DoPolyPolyline(pts, &n, 1);
}

void Canvas::Polyline(const TPoint* points, size_t count) {
    if (count < 2) return;
    if (pathOpen_) {
        AddFigure(points, count, false);
        return;
    }
    int32_t n = int32_t(count);
    DoPolyPolyline(points, &n, 1);
}

// While a path is open, parts with a zero or negative count are skipped without advancing through
// the points. Outside a path the counts reach the implementation as given.
void Canvas::PolyPolyline(const TPoint* points, const int32_t* counts, size_t parts) {
    if (parts == 0) return;
    if (pathOpen_) {
        const TPoint* p = points;
        for (size_t i = 0; i < parts; ++i) {
            if (counts[i] > 0) AddFigure(p, size_t(counts[i]), false);
            p += std::max(counts[i], 0);
        }
        return;
    }
    DoPolyPolyline(points, counts, parts);
}

// The old path is dropped before the device is asked, so both routes leave the same path state.
// The fallback must call EndPath before StrokePath, which draws nothing while the path is open.
// Fewer than two points add no figure, so nothing is stroked.
void Canvas::ClosedPolyline(const TPoint* points, size_t count) {
    ClearPath();
    pathOpen_ = pathFigureOpen_ = false;
    if (count >= 2 && DoClosedPolyline(points, count)) return;
    BeginPath();
    Polyline(points, count);
    CloseFigure();
    EndPath();
    StrokePath();
}

void Canvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                 int32_t y4) {
    TRect box = NormalizeRect({x1, y1, x2, y2});
    if (box.IsEmpty()) return;
    DoArc(box, {x3, y3}, {x4, y4});
}

void Canvas::Polygon(const TPoint* points, size_t count) {
    if (count < 2) return;
    if (pathOpen_) {
        AddFigure(points, count, true);
        return;
    }
    int32_t n = int32_t(count);
    DoPolyPolygon(points, &n, 1);
}

void Canvas::PolyPolygon(const TPoint* points, const int32_t* counts, size_t parts) {
    if (parts == 0) return;
    if (pathOpen_) {
        const TPoint* p = points;
        for (size_t i = 0; i < parts; ++i) {
            if (counts[i] > 0) AddFigure(p, size_t(counts[i]), true);
            p += std::max(counts[i], 0);
        }
        return;
    }
    DoPolyPolygon(points, counts, parts);
}

void Canvas::Rectangle(const TRect& rect) {
    TRect r = NormalizeRect(rect);
    if (r.IsEmpty()) return;
    // The outline runs on the last pixels inside the rectangle, as the device draws it.
    TPoint pts[4] = {
        {r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
    // {0, 0, 10, 5} gives the corners (0,0), (9,0), (9,4) and (0,4). Going through Polygon also
    // makes it a closed figure when a path is open.
    Polygon(pts, 4);
}

void Canvas::Ellipse(const TRect& rect) {
    TRect r = NormalizeRect(rect);
    if (r.IsEmpty()) return;
    DoEllipse(r);
}

void Canvas::FillRect(const TRect& rect) {
    TRect r = NormalizeRect(rect);
    if (r.IsEmpty()) return;
    DoFillRegion(Region(r), state_.brush);
}

void Canvas::FillRegion(const Region& r) {
    FillRegion(r, state_.brush);
}

void Canvas::FillRegion(const Region& r, const TBrush& brush) {
    if (r.IsEmpty() || brush.Style == bsClear) return;
    DoFillRegion(r, brush);
}

// Collects the whole area first and fills it once at the end, so the pixels being tested are never
// ones this fill has already painted. Coordinates are logical, limited to the clip box.
void Canvas::FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style) {
    const TRect box = ClipBox();
    if (x < box.Left || x >= box.Right || y < box.Top || y >= box.Bottom) return;
    const int32_t w = box.Width();
    std::vector<uint8_t> done(size_t(w) * size_t(box.Height()));
    // Tells whether a pixel belongs to the area and is not yet in a run. `done` holds 0 for not
    // settled, 1 for in a run and 2 for rejected, so a rejected pixel is not read from the device
    // again.
    auto Fills = [&](int32_t px, int32_t py) {
        uint8_t& d = done[size_t(py - box.Top) * size_t(w) + size_t(px - box.Left)];
        if (d) return false;
        const TColor c = GetPixel(px, py);
        // For fsSurface a pixel of another colour is rejected, for fsBorder one of the given
        // colour. An unreadable pixel stops the fill in both styles.
        if (c == clInvalid || (c == color) != (style == fsSurface)) {
            d = 2;  // read once: not part of the area
            return false;
        }
        return true;
    };
    // Scan-line fill: each seed grows into its whole run on the row, whose neighbour rows give
    // one seed for each run they touch.
    std::vector<TPoint> seeds{{x, y}};
    std::vector<TRect> runs;
    while (!seeds.empty()) {
        const TPoint s = seeds.back();
        seeds.pop_back();
        // Several runs may seed the same stretch of a row; once it is marked, the later seeds end
        // here.
        if (!Fills(s.X, s.Y)) continue;
        int32_t l = s.X, r = s.X;
        while (l > box.Left && Fills(l - 1, s.Y)) --l;
        while (r + 1 < box.Right && Fills(r + 1, s.Y)) ++r;
        // Marks the run before its neighbour rows are searched, so that the search from those rows
        // does not come back to it.
        std::fill_n(
            done.begin() + ptrdiff_t(size_t(s.Y - box.Top) * size_t(w) + size_t(l - box.Left)),
            r - l + 1, uint8_t(1));
        runs.push_back({l, s.Y, r + 1, s.Y + 1});
        // Only pixels directly above and below the run are tested, so areas that touch just at a
        // corner are not connected.
        for (int32_t ny : {s.Y - 1, s.Y + 1}) {
            if (ny < box.Top || ny >= box.Bottom) continue;
            bool inRun = false;
            for (int32_t px = l; px <= r; ++px) {
                const bool f = Fills(px, ny);
                if (f && !inRun) seeds.push_back({px, ny});
                inRun = f;
            }
        }
    }
    if (!runs.empty()) FillRegion(Region::FromRects(runs));
}

void Canvas::InvertRect(const TRect& rect) {
    TRect r = NormalizeRect(rect);
    if (!r.IsEmpty()) DoInvertRect(r);
}

void Canvas::ClearPath() {
    // Emptied rather than freed: a drawing strokes a path for every circle. One of a large fill
    // gives its room back.
    constexpr size_t kKeptPoints = 4096;
    if (path_.Points.capacity() > kKeptPoints) {
        path_ = {};
        return;
    }
    path_.Points.clear();
    path_.Counts.clear();
    path_.Closed.clear();
}

void Canvas::BeginPath() {
    ClearPath();
    pathOpen_ = true;
    pathFigureOpen_ = false;
}
// The figures are kept for one of the stroke or fill calls below.
void Canvas::EndPath() {
    pathOpen_ = false;
}
void Canvas::AbortPath() {
    ClearPath();
    pathOpen_ = false;
}
// Marks the latest figure as closed. The pen position stays, so a following LineTo starts a new
// figure from the last point reached, not from the first point of the closed one.
void Canvas::CloseFigure() {
    if (!path_.Closed.empty()) path_.Closed.back() = true;
    pathFigureOpen_ = false;
}
// Draws only after EndPath. The path is used up either way, so outlining and filling the same one
// takes StrokeAndFillPath, not two calls in a row.
void Canvas::StrokePath() {
    if (!pathOpen_ && !path_.Counts.empty()) DoPath(path_, true, false);
    ClearPath();
}
void Canvas::FillPath() {
    if (!pathOpen_ && !path_.Counts.empty()) DoPath(path_, false, true);
    ClearPath();
}
void Canvas::StrokeAndFillPath() {
    if (!pathOpen_ && !path_.Counts.empty()) DoPath(path_, true, true);
    ClearPath();
}

void Canvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    if (text.empty()) return;
    DoText({x, y}, text, {}, 0, nullptr);
}

void Canvas::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect,
                        const std::string& text, const int32_t* advances) {
    std::vector<int32_t> dx;
    // `advances` must hold one entry for each character, not for each byte: a text of three bytes
    // with one two-byte character needs 2.
    if (advances) dx.assign(advances, advances + Utf8CharCount(text));
    // An empty text still goes on when an opaque rectangle is given, as its background is to be
    // filled.
    if (text.empty() && !(rect && (options & ETO_OPAQUE))) return;
    DoText({x, y}, text, dx, options, rect);
}

TSize Canvas::TextExtent(const std::string& text) const {
    return MeasureText(state_.font, text);
}

void Canvas::Draw(int32_t x, int32_t y, const Bitmap& bmp) {
    if (bmp.Empty()) return;
    TRect src{0, 0, bmp.Width(), bmp.Height()};
    DoStretchBlt(Bounds(x, y, bmp.Width(), bmp.Height()), bmp, src, SRCCOPY);
}

// The rectangle is not normalised, so swapped edges reach the implementation as given.
void Canvas::StretchDraw(const TRect& dest, const Bitmap& bmp) {
    if (bmp.Empty() || dest.Width() == 0 || dest.Height() == 0) return;
    DoStretchBlt(dest, bmp, {0, 0, bmp.Width(), bmp.Height()}, SRCCOPY);
}

void Canvas::StretchBlt(const TRect& dest, const Bitmap& bmp, const TRect& src, uint32_t rop) {
    if (dest.Width() == 0 || dest.Height() == 0) return;
    // These three operations need no source pixels, so an empty bitmap or source rectangle is let
    // through, and implementations must expect that.
    if (rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS &&
        (bmp.Empty() || src.Width() == 0 || src.Height() == 0))
        return;
    DoStretchBlt(dest, bmp, src, rop);
}

void Canvas::StretchDraw(const TRect& dest, const Picture& picture) {
    picture.Replay(*this, dest);
}

void Canvas::StretchDraw(const TRect& dest, TGraphic& graphic) {
    graphic.Draw(*this, dest);
}

void Canvas::GradientFillRect(const TRect& rect, TColor first, TColor second, bool vertical) {
    TRect r = NormalizeRect(rect);
    if (r.IsEmpty()) return;
    TPointF a{double(r.Left), double(r.Top)};
    // The colours run along the line from a to b: for {10, 20, 110, 60} left to right that is
    // (10,20) to (110,20).
    TPointF b = vertical ? TPointF{double(r.Left), double(r.Bottom)}
                         : TPointF{double(r.Right), double(r.Top)};
    // Antialiasing is off during the fill, so the edges are not blended with what lies beneath,
    // and is then set back to the caller's choice.
    bool aa = state_.antialias;
    SetAntialiasing(false);
    FillRectF({double(r.Left), double(r.Top), double(r.Width()), double(r.Height())},
              TFill::Linear(a, b, {{0, ColorToOpaqueARGB(first)}, {1, ColorToOpaqueARGB(second)}},
                            false));
    SetAntialiasing(aa);
}

void Canvas::FillPathF(const TPathF& path, const TFill& fill) {
    if (path.Figures.empty()) return;
    DoFillPathF(path, fill);
}

void Canvas::FillRectF(const TRectF& r, const TFill& fill) {
    TPathF p;
    p.AddPolygon(
        {{r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height}, {r.X, r.Y + r.Height}});
    DoFillPathF(p, fill);
}

void Canvas::FillEllipseF(const TRectF& r, const TFill& fill) {
    TPathF p;
    p.AddEllipse(r);
    DoFillPathF(p, fill);
}

void Canvas::FillPolygonF(const std::vector<TPointF>& points, TPolyFillMode mode,
                          const TFill& fill) {
    // Fewer than three points enclose no area.
    if (points.size() < 3) return;
    TPathF p;
    p.FillMode = mode;
    p.AddPolygon(points);
    DoFillPathF(p, fill);
}

void Canvas::DrawLineF(TPointF a, TPointF b, double width, const TFill& fill) {
    // Written as a negated test so that a NaN width is refused too; DrawImage checks its source
    // size the same way.
    if (!(width > 0)) return;
    DoDrawLineF(a, b, width, fill);
}

void Canvas::DrawImage(const Bitmap& bmp, const TPointF dest[3], const TRectF& src,
                       const TImageOptions& options) {
    if (bmp.Empty() || !(src.Width > 0) || !(src.Height > 0)) return;
    DoDrawImage(bmp, dest, src, options);
}

}  // namespace platform
