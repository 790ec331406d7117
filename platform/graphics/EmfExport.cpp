/*
 * Turns a recorded Picture into the bytes of an enhanced metafile. One pass goes through the
 * commands in recorded order, looks up the state each was recorded in, writes the settings that
 * differ from those last written, and then the drawing record. Paths and lines in fractional
 * coordinates, and images, are instead drawn onto a transparent bitmap that is blended in. The
 * writer's members mirror what the metafile's player has been told so far, so a settings record
 * that bypasses the helper methods would make later comparisons wrong.
 */
#include "platform/graphics/EmfExport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/QtSupport.h"
#include "platform/graphics/base/EmfWriter.h"

namespace platform {

namespace {

constexpr uint32_t kBlendSourceAlpha = 0x01FF0000;  // source over, constant 255, per-pixel alpha
// Pens use slots 1 and 2, brushes 3 and 4 and fonts 5 and 6, so 7 is free for the brush of a
// region fill.
constexpr uint32_t kRegionBrush = 7;
// Output blended in as a bitmap covers at most this many pixels; larger areas are left out
// rather than held in memory whole.
constexpr int64_t kMaxRasterPixels = int64_t(1) << 24;

// An empty list counts as fitting.
bool Fits16(const std::vector<TPoint>& pts) {
    return std::all_of(pts.begin(), pts.end(), [](TPoint p) {
        return p.X >= SHRT_MIN && p.X <= SHRT_MAX && p.Y >= SHRT_MIN && p.Y <= SHRT_MAX;
    });
}

// Right and Bottom are the largest coordinates themselves, not one past them: (3,4) and (10,2)
// give 3, 2, 10, 4. No points give an empty rectangle.
TRect BoundsOf(const std::vector<TPoint>& pts) {
    if (pts.empty()) return {};
    TRect b{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
    for (TPoint p : pts)
        b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X),
             std::max(b.Bottom, p.Y)};
    return b;
}

EmfLogBrush LogBrushOf(const TBrush& b) {
    switch (b.Style) {
        case bsSolid:
            return {BS_SOLID, b.Color, 0};
        case bsClear:
            return {BS_NULL, b.Color, 0};
        default:
            // The hatch number is the distance from bsHorizontal, so bsHorizontal becomes 0. It
            // depends on the hatched styles standing in GDI's order in the enumeration.
            return {BS_HATCHED, b.Color, uint32_t(b.Style - bsHorizontal)};
    }
}

EmfXForm XFormOf(const TAffine& world, TPoint origin) {
    // The origin is added after the world transform, in device units. With a scale of 2 and origin
    // (10, 0), point (1, 1) lands on (12, 2).
    TAffine t = world.Then({1, 0, 0, 1, double(origin.X), double(origin.Y)});
    return {float(t.M11), float(t.M12), float(t.M21), float(t.M22), float(t.Dx), float(t.Dy)};
}

}  // namespace

// Serves one picture and one Write call, as the cached settings and the slots carry on from record
// to record and are not reset.
class PictureEmfWriter {
public:
    explicit PictureEmfWriter(const Picture& p) : p_(p) {}
    std::vector<uint8_t> Write(TSize frame);

private:
    using Command = Picture::Command;
    using Kind = Picture::Kind;
    void Transform(const EmfXForm& x);
    void Clip(const std::optional<Region>& clip);
    void Set(uint32_t type, uint32_t value, std::optional<uint32_t>& last);
    void SelectPen(const TPen& pen);
    void SelectBrush(const TBrush& brush);
    void SelectFont(const TFont& font);
    void Shape(const Canvas::State& s);
    void Polys(const Command& c, bool polygon);
    void Path(const Command& c, const Canvas::State& s);
    void Text(const Command& c, const Canvas::State& s);
    void Blit(const Command& c);
    void Raster(const Command& c, const Canvas::State& s);

    const Picture& p_;
    EmfWriter w_;
    EmfXForm xform_;
    // Without a value there is no clipping, so nothing is written until a command has a clip.
    std::optional<Region> clip_;
    std::optional<TPen> pen_;
    std::optional<TBrush> brush_;
    std::optional<TFont> font_;
    // Empty until first written, so the first value of each goes out whatever it is.
    std::optional<uint32_t> bkMode_, bkColor_, textColor_, textAlign_, polyFill_, rop2_;
    // 0 means no object has been made yet, so there is none to delete.
    uint32_t penSlot_ = 0, brushSlot_ = 0, fontSlot_ = 0;
};

void PictureEmfWriter::Transform(const EmfXForm& x) {
    if (x == xform_) return;
    xform_ = x;
    w_.SetWorldTransform(x);
}

void PictureEmfWriter::Clip(const std::optional<Region>& clip) {
    if (clip == clip_) return;
    clip_ = clip;
    EmfSelectClipRegion r;
    // A record without a region takes the clipping off again, which is needed when a clipped
    // command is followed by an unclipped one.
    r.HasRegion = clip.has_value();
    if (clip) {
        r.Region.Rects = clip->Rects();
        r.Region.Bound = clip->Box();
        // In bytes, 16 for each rectangle of four 32-bit numbers: three rectangles give 48.
        r.Region.RegionSize = uint32_t(16 * r.Region.Rects.size());
    }
    w_.SelectClipRegion(r);
}

// Shape and Text pass the same cache for background mode and colour, so each notices what the
// other has set and restores its own value.
void PictureEmfWriter::Set(uint32_t type, uint32_t value, std::optional<uint32_t>& last) {
    if (last == value) return;
    last = value;
    w_.Value(type, value);
}

// A changed object is made in the other of its two slots, selected, and the old one deleted.
void PictureEmfWriter::SelectPen(const TPen& pen) {
    if (pen_ == pen) return;
    pen_ = pen;
    uint32_t old = penSlot_;
    // The first pen takes slot 1, the next slot 2, then 1 again; brushes and fonts alternate in
    // the same way.
    penSlot_ = old == 1 ? 2 : 1;
    uint32_t style = uint32_t(pen.Style);
    if (pen.Geometric) {
        EmfExtCreatePen e;
        e.Index = penSlot_;
        e.Style = PS_GEOMETRIC | style |
                  (pen.EndCap == pecFlat     ? PS_ENDCAP_FLAT
                   : pen.EndCap == pecSquare ? PS_ENDCAP_SQUARE
                                             : PS_ENDCAP_ROUND) |
                  (pen.Join == pjBevel   ? PS_JOIN_BEVEL
                   : pen.Join == pjMiter ? PS_JOIN_MITER
                                         : PS_JOIN_ROUND);
        // A negative width would become a huge unsigned number.
        e.Width = uint32_t(std::max(pen.Width, 0));
        e.Brush = {BS_SOLID, pen.Color, 0};
        w_.ExtCreatePen(e);
        uint32_t limit = uint32_t(std::lround(pen.MiterLimit));
        // The record takes a whole number, so a fractional limit is not written: 10 passes, while
        // 2.5 rounds to 3 and differs.
        if (pen.MiterLimit == float(limit)) w_.Value(EMR_SETMITERLIMIT, limit);
    } else {
        w_.CreatePen({penSlot_, style, {pen.Width, 0}, pen.Color});
    }
    w_.Value(EMR_SELECTOBJECT, penSlot_);
    // The old pen goes last, after the new one is selected, because GDI objects must not be
    // deleted while selected.
    if (old) w_.Value(EMR_DELETEOBJECT, old);
}

void PictureEmfWriter::SelectBrush(const TBrush& brush) {
    if (brush_ == brush) return;
    brush_ = brush;
    uint32_t old = brushSlot_;
    brushSlot_ = old == 3 ? 4 : 3;
    w_.CreateBrush({brushSlot_, LogBrushOf(brush)});
    w_.Value(EMR_SELECTOBJECT, brushSlot_);
    if (old) w_.Value(EMR_DELETEOBJECT, old);
}

void PictureEmfWriter::SelectFont(const TFont& font) {
    TFont shape = font;
    shape.Color = 0;  // the colour is the text colour's
    // With the colour left out, a change of colour alone makes no new font object.
    if (font_ == shape) return;
    font_ = shape;
    uint32_t old = fontSlot_;
    fontSlot_ = old == 5 ? 6 : 5;
    EmfCreateFont f;
    f.Index = fontSlot_;
    f.Font.Height = font.Height;
    f.Font.Width = font.Width;
    // Both angles are the same, so the letters turn together with their baseline.
    f.Font.Escapement = f.Font.Orientation = font.Escapement;
    f.Font.Weight = font.Style.Contains(fsBold) ? 700 : 400;
    f.Font.Italic = font.Style.Contains(fsItalic);
    f.Font.Underline = font.Style.Contains(fsUnderline);
    f.Font.StrikeOut = font.Style.Contains(fsStrikeOut);
    f.Font.CharSet = font.Charset;
    f.Font.FaceName = font.Name;
    w_.CreateFont(f);
    w_.Value(EMR_SELECTOBJECT, fontSlot_);
    if (old) w_.Value(EMR_DELETEOBJECT, old);
}

// Brings pen, brush, background, fill mode and raster mode up to date before a record that strokes
// or fills. Commands that use none of these skip it.
void PictureEmfWriter::Shape(const Canvas::State& s) {
    SelectPen(s.pen);
    SelectBrush(s.brush);
    Set(EMR_SETBKMODE, s.bkMode == bkTransparent ? TRANSPARENT : OPAQUE, bkMode_);
    Set(EMR_SETBKCOLOR, s.bkColor, bkColor_);
    Set(EMR_SETPOLYFILLMODE, s.fillMode, polyFill_);
    Set(EMR_SETROP2, uint32_t(s.pen.Mode) + 1, rop2_);
}

void PictureEmfWriter::Polys(const Command& c, bool polygon) {
    // The 16-bit records take 4 bytes a point instead of 8, but a single coordinate out of range,
    // such as 40000, moves the whole command to the 32-bit form.
    bool small = Fits16(c.points);
    // counts holds the number of points in each figure. With one figure the simpler record is
    // enough and the counts are not written.
    if (c.counts.size() == 1) {
        EmfPoly p{BoundsOf(c.points), c.points};
        uint32_t type = polygon ? (small ? EMR_POLYGON16 : EMR_POLYGON)
                                : (small ? EMR_POLYLINE16 : EMR_POLYLINE);
        return w_.Poly(type, p);
    }
    EmfPolyPoly p{BoundsOf(c.points), c.counts, c.points};
    uint32_t type = polygon ? (small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON)
                            : (small ? EMR_POLYPOLYLINE16 : EMR_POLYPOLYLINE);
    w_.PolyPoly(type, p);
}

// Each figure of the path is drawn into it again: a closed one as a polygon, an open one as a
// polyline.
void PictureEmfWriter::Path(const Command& c, const Canvas::State& s) {
    const TPathData& path = *c.extra->path;
    // The settings go out before the path is opened, so that the bracket holds nothing but
    // figures.
    Shape(s);
    w_.Empty(EMR_BEGINPATH);
    // Where the current figure starts in the common point list: counts of 4 and 3 give figures at
    // 0 and 4. A negative count is taken as 0, which keeps this from moving backwards.
    size_t at = 0;
    for (size_t i = 0; i < path.Counts.size(); ++i) {
        size_t n = size_t(std::max(path.Counts[i], 0));
        std::vector<TPoint> pts(path.Points.begin() + at, path.Points.begin() + at + n);
        at += n;
        bool small = Fits16(pts);
        EmfPoly p{BoundsOf(pts), pts};
        if (path.Closed[i])
            w_.Poly(small ? EMR_POLYGON16 : EMR_POLYGON, p);
        else
            w_.Poly(small ? EMR_POLYLINE16 : EMR_POLYLINE, p);
    }
    w_.Empty(EMR_ENDPATH);
    uint32_t type = c.stroke && c.fill ? EMR_STROKEANDFILLPATH
                    : c.stroke         ? EMR_STROKEPATH
                                       : EMR_FILLPATH;
    w_.Rect(type, BoundsOf(path.Points));
}

// The canvas lays text on the brush's colour unless the brush is clear: in GDI terms the
// background mode and colour.
void PictureEmfWriter::Text(const Command& c, const Canvas::State& s) {
    SelectFont(s.font);
    Set(EMR_SETTEXTCOLOR, s.font.Color, textColor_);
    Set(EMR_SETBKMODE, s.brush.Style == bsClear ? TRANSPARENT : OPAQUE, bkMode_);
    Set(EMR_SETBKCOLOR, s.brush.Color, bkColor_);
    Set(EMR_SETTEXTALIGN, s.textAlign, textAlign_);
    EmfExtTextOut t;
    // A world transform takes effect on text in advanced mode.
    t.GraphicsMode = s.world.IsIdentity() ? GM_COMPATIBLE : GM_ADVANCED;
    t.Text.Reference = c.p1;
    // Other flag bits are dropped. A command without a rectangle is marked so, since the
    // rectangle's fields would mean nothing.
    t.Text.Options = c.flags & (ETO_OPAQUE | ETO_CLIPPED);
    if (c.hasRect)
        t.Text.Rect = c.rect;
    else
        t.Text.Options |= ETO_NO_RECT;
    t.Text.Text = c.extra->text;
    // For a text command, counts carries the spacing of the characters, not figure sizes.
    t.Text.Dx = c.counts;
    // A box about the text, as a recording device measures it.
    TSize size = MeasureText(s.font, c.extra->text);
    TPoint at = c.p1;
    // The reference point is moved to the box's top left corner. Text 40 wide at x = 100 covers 60
    // to 100 when right-aligned and 80 to 120 when centred. Any vertical alignment but top moves
    // the box up by the full height.
    if ((s.textAlign & TA_HMASK) == TA_RIGHT) at.X -= size.cx;
    if ((s.textAlign & TA_HMASK) == TA_CENTER) at.X -= size.cx / 2;
    if ((s.textAlign & TA_VMASK) != TA_TOP) at.Y -= size.cy;
    t.Bounds = {at.X, at.Y, at.X + size.cx, at.Y + size.cy};
    w_.ExtTextOut(EMR_EXTTEXTOUTW, t);
}

void PictureEmfWriter::Blit(const Command& c) {
    const Bitmap& bmp = *c.extra->bitmap;
    EmfBlit b;
    b.Dest = {c.rect.Left, c.rect.Top};
    b.DestSize = {c.rect.Width(), c.rect.Height()};
    b.Bounds = c.rect;
    b.Rop = c.flags;
    // Without pixels there is still a record, a blit with the raster operation and the target but
    // no source.
    if (bmp.Empty()) return w_.Blit(EMR_BITBLT, b);
    // The whole bitmap goes into the record; the source rectangle picks from it. The canvas
    // copies bitmaps without their alpha.
    DibImage img = BitmapToDib(bmp);
    // A 24-bit bitmap stays at 24 bits to keep the record small; any other format is stored as 32.
    uint16_t bits = bmp.PixelFormat() == pf24bit ? 24 : 32;
    std::vector<uint8_t> info = EncodeDibInfo(img.Width, img.Height, bits);
    std::vector<uint8_t> data = EncodeDibBits(img, bits, false);
    const TRect& src = c.extra->rect2;
    b.Src = {src.Left, src.Top};
    b.SrcSize = {src.Width(), src.Height()};
    b.Bitmap = {info, data};
    w_.Blit(EMR_STRETCHDIBITS, b);
}

// Output that GDI records cannot state is drawn, in the state it was recorded in, onto a
// transparent bitmap of the device area it covers, which is then blended in.
void PictureEmfWriter::Raster(const Command& c, const Canvas::State& s) {
    // The same mapping XFormOf writes, kept in doubles for working out the covered area.
    TAffine toDevice = s.world.Then({1, 0, 0, 1, double(s.origin.X), double(s.origin.Y)});
    std::vector<TPointF> pts;
    // One device pixel of margin on each side, for smoothed edges that spill over the exact
    // outline.
    double grow = 1;
    switch (c.kind) {
        case Kind::FillPathF:
            for (const TPathF::Figure& f : c.extra->pathF->Figures) {
                if (f.IsEllipse) {
                    const TRectF& e = f.Ellipse;
                    // All four corners of the ellipse's box are taken, because under a rotation
                    // any of them can be the outermost.
                    pts.insert(pts.end(), {{e.X, e.Y}, {e.X + e.Width, e.Y + e.Height}});
                    pts.insert(pts.end(), {{e.X + e.Width, e.Y}, {e.X, e.Y + e.Height}});
                } else {
                    pts.insert(pts.end(), f.Points.begin(), f.Points.end());
                }
            }
            break;
        case Kind::LineF:
            pts = {c.extra->f[0], c.extra->f[1]};
            // Half the line's width at the larger of the two axis scales: a width of 6 under a
            // scale of 2 adds 6, so the margin becomes 7.
            grow += c.extra->width / 2 *
                    std::max(std::hypot(toDevice.M11, toDevice.M12),
                             std::hypot(toDevice.M21, toDevice.M22));
            break;
        default: {
            // An image is placed by three corners of a parallelogram, and the fourth follows from
            // them: (0,0), (10,0) and (0,5) give (10,5).
            const TPointF* d = c.extra->f;
            pts = {d[0], d[1], d[2], {d[1].X + d[2].X - d[0].X, d[1].Y + d[2].Y - d[0].Y}};
            break;
        }
    }
    if (pts.empty()) return;
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (TPointF p : pts) {
        TPointF d = toDevice.Map(p);
        l = std::min(l, d.X);
        t = std::min(t, d.Y);
        r = std::max(r, d.X);
        b = std::max(b, d.Y);
    }
    TSize size = p_.Size();
    // Rounded outwards and cut to the picture: a left edge at 3.4 with margin 1 starts at 2, and
    // one left of the picture starts at 0.
    TRect area{int32_t(std::max(std::floor(l - grow), 0.0)),
               int32_t(std::max(std::floor(t - grow), 0.0)),
               int32_t(std::min(std::ceil(r + grow), double(size.cx))),
               int32_t(std::min(std::ceil(b + grow), double(size.cy)))};
    if (s.clip) area = IntersectRects(area, s.clip->Box());
    // The area is multiplied in 64 bits so that a large one cannot wrap to a small number. A
    // square of 4096 x 4096 is the largest that still passes.
    if (area.IsEmpty() || int64_t(area.Width()) * area.Height() > kMaxRasterPixels) return;
    Bitmap layer;
    layer.SetHasAlpha(true);
    layer.SetSize(area.Width(), area.Height());
    Canvas& lc = layer.GetCanvas();
    lc.SetAntialiasing(s.antialias);
    lc.SetWorldTransform(s.world);
    // The area's top left corner becomes pixel (0, 0) of the layer. With the area starting at 30,
    // what was bound for device column 35 is drawn in column 5.
    lc.SetViewportOrg({s.origin.X - area.Left, s.origin.Y - area.Top});
    if (s.clip) {
        // The clip is in device coordinates too, so it moves by the same amount. A copy is moved
        // because other commands may share this state.
        Region moved = *s.clip;
        moved.Offset(-area.Left, -area.Top);
        lc.SelectClipRegion(&moved);
    }
    if (c.kind == Kind::FillPathF)
        lc.FillPathF(*c.extra->pathF, *c.extra->fillF);
    else if (c.kind == Kind::LineF)
        lc.DrawLineF(c.extra->f[0], c.extra->f[1], c.extra->width, *c.extra->fillF);
    else
        lc.DrawImage(*c.extra->bitmap, c.extra->f, c.extra->rf, c.extra->image);
    DibImage img = BitmapToDib(layer);
    std::vector<uint8_t> info = EncodeDibInfo(img.Width, img.Height, 32);
    std::vector<uint8_t> data = EncodeDibBits(img, 32, true);
    // The layer is already in device pixels, so any transform must be off when it is placed, or it
    // would be applied twice. Going through Transform keeps the cache right, and the next ordinary
    // command writes its own transform again.
    Transform({});
    EmfBlit blend;
    blend.Bounds = area;
    blend.Dest = {area.Left, area.Top};
    // Source and target have the same size, so the blend does not scale.
    blend.DestSize = blend.SrcSize = {area.Width(), area.Height()};
    blend.Rop = kBlendSourceAlpha;
    blend.Bitmap = {info, data};
    w_.Blit(EMR_ALPHABLEND, blend);
}

std::vector<uint8_t> PictureEmfWriter::Write(TSize frame) {
    TSize size = p_.Size();
    for (const Command& c : p_.commands_) {
        const Canvas::State& s = p_.states_[c.state];
        // Clipping is set for both ways of drawing: the blended bitmap reaches over the whole box
        // of the clip and still needs the exact region.
        Clip(s.clip);
        bool raster = c.kind == Kind::FillPathF || c.kind == Kind::LineF || c.kind == Kind::Image;
        if (raster) {
            Raster(c, s);
            // Raster sets the transform it needs, so the command's own is not written here.
            continue;
        }
        Transform(XFormOf(s.world, s.origin));
        switch (c.kind) {
            case Kind::Pixel:
                w_.Pixel({c.p1, c.color});
                break;
            case Kind::PolyPolyline:
                Shape(s);
                Polys(c, false);
                break;
            case Kind::PolyPolygon:
                Shape(s);
                Polys(c, true);
                break;
            case Kind::Ellipse:
                Shape(s);
                w_.Rect(EMR_ELLIPSE, c.rect);
                break;
            case Kind::Arc:
                Shape(s);
                w_.Arc(EMR_ARC, {c.rect, c.p1, c.p2});
                break;
            case Kind::FillRegion: {
                Shape(s);
                // The region record names its brush by slot and does not select it, so the brush
                // cached by SelectBrush stays current. The slot is freed right afterwards for the
                // next region.
                w_.CreateBrush({kRegionBrush, LogBrushOf(c.extra->brush)});
                EmfRegionPaint fill;
                fill.BrushIndex = kRegionBrush;
                fill.Region.Rects = c.extra->region->Rects();
                fill.Region.Bound = fill.Bounds = c.extra->region->Box();
                fill.Region.RegionSize = uint32_t(16 * fill.Region.Rects.size());
                w_.RegionPaint(EMR_FILLRGN, fill);
                w_.Value(EMR_DELETEOBJECT, kRegionBrush);
                break;
            }
            case Kind::InvertRect: {
                EmfBlit b;
                b.Bounds = c.rect;
                b.Dest = {c.rect.Left, c.rect.Top};
                b.DestSize = {c.rect.Width(), c.rect.Height()};
                // DSTINVERT works on the destination alone, so the record carries no bitmap.
                b.Rop = DSTINVERT;
                w_.Blit(EMR_BITBLT, b);
                break;
            }
            case Kind::Path:
                Path(c, s);
                break;
            case Kind::Text:
                Text(c, s);
                break;
            case Kind::StretchBlt:
                Blit(c);
                break;
            default:
                break;
        }
    }
    // The header is made after all the records, from the picture's size in device units and the
    // caller's frame.
    return w_.Finish(EmfPictureHeader(size, frame));
}

std::vector<uint8_t> WriteEmf(const Picture& picture, TSize frame) {
    // A new writer for each call, so no settings or slots carry over from another picture.
    return PictureEmfWriter(picture).Write(frame);
}

}  // namespace platform
