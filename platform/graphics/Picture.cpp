/*
 * Turns drawing calls into a list of commands and plays that list back on another canvas. The
 * drawing overrides of the recorder append a command through Add, which also stores a snapshot of
 * the canvas state when it has changed, so that consecutive commands share a state by index. Both
 * forms of Replay lead to Play, which walks the commands in order, maps the recorded states into
 * the transform and clip the target had at the start, and calls the target's matching Do method.
 * The target gets its own state back at the end.
 */
#include "platform/graphics/Picture.h"

#include <QRegion>
#include <QTransform>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtSupport.h"
#include "platform/graphics/RegionImpl.h"

namespace platform {

RecordingCanvas::RecordingCanvas(TSize size) : picture_(size) {}
RecordingCanvas::~RecordingCanvas() = default;

// The fresh picture has no states, so the next Add stores one even if the state generation has not
// moved since.
Picture RecordingCanvas::TakePicture() {
    Picture out = std::move(picture_);
    picture_ = Picture(out.size_);
    recorded_ = 0;
    return out;
}

// The reference points into the command vector and holds only until the next Add, which may move
// the elements. With three commands under one state and a fourth after a change, the state indices
// are 0, 0, 0, 1.
Picture::Command& RecordingCanvas::Add(Picture::Kind kind) {
    // The test for an empty list matters for a new recording: without a stored state the index
    // below would wrap to UINT32_MAX, the value Play uses for "no state loaded yet".
    if (recorded_ != StateGeneration() || picture_.states_.empty()) {
        picture_.states_.push_back(CurrentState());
        recorded_ = StateGeneration();
    }
    Picture::Command& c = picture_.commands_.emplace_back();
    c.kind = kind;
    c.state = uint32_t(picture_.states_.size() - 1);
    // Only the kinds listed here get an Extra. Their Do methods and Play dereference it without a
    // test, so a new kind that uses it must be added to this list.
    switch (kind) {
        case Picture::Kind::FillRegion:
        case Picture::Kind::Path:
        case Picture::Kind::Text:
        case Picture::Kind::StretchBlt:
        case Picture::Kind::FillPathF:
        case Picture::Kind::LineF:
        case Picture::Kind::Image:
            c.extra = std::make_shared<Picture::Extra>();
            break;
        default:
            break;
    }
    return c;
}

void RecordingCanvas::AddPoints(Picture::Command& c, const TPoint* points, const int32_t* counts,
                                size_t parts) {
    // The points of all parts lie one after another, so the sum of the counts is the number to
    // copy: counts 3 and 4 take 7 points.
    size_t total = 0;
    for (size_t i = 0; i < parts; ++i) total += size_t(std::max(counts[i], 0));
    c.points.assign(points, points + total);
    c.counts.assign(counts, counts + parts);
}

void RecordingCanvas::DoSetPixel(int32_t x, int32_t y, TColor col) {
    auto& c = Add(Picture::Kind::Pixel);
    c.p1 = {x, y};
    c.color = col;
}

// Nothing is drawn, so there is no pixel to read back.
TColor RecordingCanvas::DoGetPixel(int32_t, int32_t) const {
    return clInvalid;
}

void RecordingCanvas::DoPolyPolyline(const TPoint* points, const int32_t* counts, size_t parts) {
    AddPoints(Add(Picture::Kind::PolyPolyline), points, counts, parts);
}

void RecordingCanvas::DoPolyPolygon(const TPoint* points, const int32_t* counts, size_t parts) {
    AddPoints(Add(Picture::Kind::PolyPolygon), points, counts, parts);
}

void RecordingCanvas::DoEllipse(const TRect& r) {
    Add(Picture::Kind::Ellipse).rect = r;
}

void RecordingCanvas::DoArc(const TRect& box, TPoint start, TPoint end) {
    auto& c = Add(Picture::Kind::Arc);
    c.rect = box;
    c.p1 = start;
    c.p2 = end;
}

void RecordingCanvas::DoFillRegion(const Region& r, const TBrush& brush) {
    auto& c = Add(Picture::Kind::FillRegion);
    // The command needs an object of its own, since the replay comes after the caller's reference
    // has ended. Copies of the Picture share it through the pointer.
    c.extra->region = std::make_shared<const Region>(r);
    c.extra->brush = brush;
}

void RecordingCanvas::DoInvertRect(const TRect& r) {
    Add(Picture::Kind::InvertRect).rect = r;
}

void RecordingCanvas::DoPath(const TPathData& path, bool stroke, bool fill) {
    auto& c = Add(Picture::Kind::Path);
    c.extra->path = std::make_shared<const TPathData>(path);
    c.stroke = stroke;
    c.fill = fill;
}

void RecordingCanvas::DoText(TPoint p, const std::string& text,
                             const std::vector<int32_t>& advances, uint32_t options,
                             const TRect* rect) {
    auto& c = Add(Picture::Kind::Text);
    c.p1 = p;
    c.extra->text = text;
    // The counts field serves two purposes: part sizes for polylines and polygons, advances for
    // text.
    c.counts = advances;
    c.flags = options;
    // The caller's pointer cannot be kept, so the flag remembers whether there was a rectangle,
    // and Play passes null again if there was none.
    c.hasRect = rect != nullptr;
    if (rect) c.rect = *rect;
}

void RecordingCanvas::DoStretchBlt(const TRect& dest, const Bitmap& bmp, const TRect& src,
                                   uint32_t rop) {
    auto& c = Add(Picture::Kind::StretchBlt);
    c.rect = dest;
    c.extra->rect2 = src;
    // For this kind the flags hold the raster operation; for text they hold the options.
    c.flags = rop;
    c.extra->bitmap = std::make_shared<const Bitmap>(bmp);
}

void RecordingCanvas::DoFillPathF(const TPathF& path, const TFill& fill) {
    auto& c = Add(Picture::Kind::FillPathF);
    c.extra->pathF = std::make_shared<const TPathF>(path);
    c.extra->fillF = std::make_shared<const TFill>(fill);
}

void RecordingCanvas::DoDrawLineF(TPointF a, TPointF b, double width, const TFill& fill) {
    auto& c = Add(Picture::Kind::LineF);
    c.extra->f[0] = a;
    c.extra->f[1] = b;
    c.extra->width = width;
    c.extra->fillF = std::make_shared<const TFill>(fill);
}

void RecordingCanvas::DoDrawImage(const Bitmap& bmp, const TPointF dest[3], const TRectF& src,
                                  const TImageOptions& options) {
    auto& c = Add(Picture::Kind::Image);
    c.extra->bitmap = std::make_shared<const Bitmap>(bmp);
    std::copy(dest, dest + 3, c.extra->f);
    c.extra->rf = src;
    c.extra->image = options;
}

void Picture::Replay(Canvas& target) const {
    Play(target, nullptr);
}

void Picture::Replay(Canvas& target, const TRect& dest) const {
    // A picture without a size has no scale, and the divisions below would be by zero.
    if (size_.cx <= 0 || size_.cy <= 0) return;
    // A 200 by 100 picture played into a rectangle at (10, 20), 100 wide and 50 high, gets factors
    // of 0.5, so the point (40, 20) lands on (30, 30).
    TAffine scale{double(dest.Width()) / size_.cx,
                  0,
                  0,
                  double(dest.Height()) / size_.cy,
                  double(dest.Left),
                  double(dest.Top)};
    Play(target, &scale);
}

void Picture::Play(Canvas& target, const TAffine* scale) const {
    if (commands_.empty()) return;
    // Taken before anything changes: every recorded state is mapped from this one, since mapping
    // from the state of the previous command would pile up the transforms.
    const Canvas::State base = target.state_;
    int32_t level = target.SaveDC();
    // No stored index has this value, so the first command loads its state, and the null previous
    // state makes it a device change.
    uint32_t current = UINT32_MAX;
    const Canvas::State* previous = nullptr;
    for (const Command& c : commands_) {
        if (c.state != current) {
            current = c.state;
            const Canvas::State& rec = states_[c.state];
            // Clip and transform are mapped (and applied by the device) only when they change.
            bool deviceChanged =
                !previous || rec.clip != previous->clip || !(rec.world == previous->world) ||
                !(rec.origin == previous->origin) || rec.antialias != previous->antialias;
            // Pen, brush and the other drawing attributes stay as recorded; only transform, origin
            // and clip are replaced below.
            Canvas::State s = rec;
            if (deviceChanged) {
                // The recorded device space becomes logical space of the target.
                TAffine recorded =
                    s.world.Then({1, 0, 0, 1, double(s.origin.X), double(s.origin.Y)});
                // The order counts: recorded transform and origin, then the scale, then the
                // target's transform, with the target's origin added last. With plain transforms,
                // a recorded origin of 5, a scale of 2 and a target origin of 100, x = 3 goes to
                // 8, 16 and finally 116.
                if (scale) recorded = recorded.Then(*scale);
                s.world = recorded.Then(base.world);
                s.origin = base.origin;
                // The clip is already in the recorded device space, so it skips the recorded
                // transform and origin and takes only the steps after them.
                if (s.clip) {
                    TAffine toDevice =
                        (scale ? *scale : TAffine{})
                            .Then(base.world)
                            .Then({1, 0, 0, 1, double(base.origin.X), double(base.origin.Y)});
                    Region mapped;
                    mapped.impl().region = ToQTransform(toDevice).map(s.clip->impl().region);
                    // Keeps the drawing inside the clip the target had before the replay.
                    if (base.clip) mapped.CombineWith(*base.clip, RGN_AND);
                    s.clip = std::move(mapped);
                } else {
                    // Without a recorded clip the target's own applies again, which also drops the
                    // clip of the state before.
                    s.clip = base.clip;
                }
            } else {
                // The target still holds these parts as mapped for the previous state. The clip
                // can be moved out because the whole state is overwritten just below.
                s.world = target.state_.world;
                s.origin = target.state_.origin;
                s.clip = std::move(target.state_.clip);
            }
            previous = &rec;
            target.state_ = std::move(s);
            target.Touch(deviceChanged);
        }
        // The commands go straight to the Do methods, so a target that is itself a recorder
        // appends them to its own picture.
        switch (c.kind) {
            case Kind::Pixel:
                target.DoSetPixel(c.p1.X, c.p1.Y, c.color);
                break;
            case Kind::PolyPolyline:
                target.DoPolyPolyline(c.points.data(), c.counts.data(), c.counts.size());
                break;
            case Kind::PolyPolygon:
                target.DoPolyPolygon(c.points.data(), c.counts.data(), c.counts.size());
                break;
            case Kind::Ellipse:
                target.DoEllipse(c.rect);
                break;
            case Kind::Arc:
                target.DoArc(c.rect, c.p1, c.p2);
                break;
            case Kind::FillRegion:
                target.DoFillRegion(*c.extra->region, c.extra->brush);
                break;
            case Kind::InvertRect:
                target.DoInvertRect(c.rect);
                break;
            case Kind::Path:
                target.DoPath(*c.extra->path, c.stroke, c.fill);
                break;
            case Kind::Text:
                target.DoText(c.p1, c.extra->text, c.counts, c.flags,
                              c.hasRect ? &c.rect : nullptr);
                break;
            case Kind::StretchBlt:
                target.DoStretchBlt(c.rect, *c.extra->bitmap, c.extra->rect2, c.flags);
                break;
            case Kind::FillPathF:
                target.DoFillPathF(*c.extra->pathF, *c.extra->fillF);
                break;
            case Kind::LineF:
                target.DoDrawLineF(c.extra->f[0], c.extra->f[1], c.extra->width, *c.extra->fillF);
                break;
            case Kind::Image:
                target.DoDrawImage(*c.extra->bitmap, c.extra->f, c.extra->rf, c.extra->image);
                break;
        }
    }
    // Undoes the direct writes to the target's state made in the loop.
    target.RestoreDC(level);
}

}  // namespace platform
