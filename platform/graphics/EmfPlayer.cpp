/*
 * Plays the records of an enhanced metafile onto a canvas. PlayEmf makes a Player, whose Run takes
 * the picture's corner and resolution from the header and hands the usable records to Record in
 * file order. State records change the Dc, the object table, the transform or the clip; drawing
 * records have their coordinates limited and reach the canvas through the Draw methods, which
 * bring pen, brush and modes up to date just before use. While a path is open, lines, polygons and
 * arcs collect in path_ as flattened figures, to be painted or made a clip later. The canvas's
 * transform, origin and clip at the start form a base that the records build on, and the canvas
 * state is saved before the first record and restored after the last.
 */
#include "platform/graphics/EmfPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/core/Exception.h"
#include "platform/core/TextConversion.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"

namespace platform {

namespace {

// The mode a fresh device context starts with. ApplyShape subtracts one from it, so 13 becomes
// entry 12 of TPenMode.
constexpr uint32_t R2_COPYPEN = 13;
constexpr uint32_t PATCOPY = 0x00F00021;
// Tested against the top byte of an alpha-blend record's Rop: when set, the source carries alpha
// in its pixels.
constexpr uint32_t AC_SRC_ALPHA = 1;
// The close flag is a bit added to a line or curve type: 3 is a line that closes its figure, 5 a
// curve point that does.
constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
// Curves are drawn as polylines of at most this many points a piece.
constexpr int kMaxCurveSteps = 512;
// Coordinates of records are kept within GDI's own range, and computed ones within a range
// whose differences still fit 32 bits.
constexpr int32_t kCoordLimit = 1 << 27;
// Two values at opposite ends differ by 1 << 30, which a signed 32-bit number still holds.
constexpr double kDeviceLimit = 1 << 29;

// One slot of the metafile's object table. Only the member that kind names has meaning, and None
// marks a slot that is unused or deleted, which Select passes over.
struct Object {
    enum Kind : uint8_t { None, Pen, Brush, Font, Palette } kind = None;
    TPen pen;
    TBrush brush;
    TFont font;
    std::vector<uint32_t> palette;
};

// One run of path points with its curves already flattened. The closed flag decides whether
// PlayPath sends it as a polygon or as an open polyline.
struct Figure {
    std::vector<TPoint> points;
    bool closed = false;
};

// The device context the records change.
struct Dc {
    uint32_t mapMode = MM_TEXT;
    // The window origin is in logical units and the viewport origin in device units; Page
    // subtracts the first before scaling and adds the second after it.
    TPoint windowOrg, viewportOrg;
    // These start at 1 and SetExtent refuses zeros, so Page can divide by the window extents
    // without a check.
    TSize windowExt{1, 1}, viewportExt{1, 1};
    // Applied to logical points first, before the mapping mode.
    TAffine world;
    TPen pen;
    TBrush brush;
    TFont font;
    // Colours for bitmaps whose pixels are palette indexes; it is passed along whenever a bitmap
    // is decoded.
    std::vector<uint32_t> palette;
    TColor textColor = clBlack, bkColor = clWhite;
    // Values are stored as the records give them and judged on use: a polyFill of 2 is winding and
    // anything else alternate, and a rop2 outside 1 to 16 counts as a plain copy.
    uint32_t bkMode = OPAQUE, textAlign = 0, polyFill = 1, rop2 = R2_COPYPEN;
    uint32_t arcDirection = AD_COUNTERCLOCKWISE;
    // Reaches the canvas only with geometric pens.
    float miterLimit = 10;
    TPoint pos;
    // Empty when the records have set no clip. The canvas's own clip is not mixed in here;
    // SelectClip intersects the two on the way to the canvas.
    std::optional<Region> clip;  // in the target's device coordinates
};

TAffine Translation(double x, double y) {
    return {1, 0, 0, 1, x, y};
}

TAffine ToAffine(const EmfXForm& x) {
    return {x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy};
}

// A value that is not finite becomes 0. The clamp has to come before the cast, because converting
// a double outside the range of int32_t is undefined in C++.
int32_t ToInt(double v) {
    if (!std::isfinite(v)) return 0;
    return int32_t(std::clamp(std::round(v), -kDeviceLimit, kDeviceLimit));
}

TPoint Round(TPointF p) {
    return {ToInt(p.X), ToInt(p.Y)};
}

// With both operands held to 1 << 27, sums such as left plus width or left plus right reach at
// most 1 << 28 and cannot overflow.
int32_t Clamp(int32_t v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}
TPoint Clamp(TPoint p) {
    return {Clamp(p.X), Clamp(p.Y)};
}
TSize Clamp(TSize s) {
    return {Clamp(s.cx), Clamp(s.cy)};
}
TRect Clamp(const TRect& r) {
    return {Clamp(r.Left), Clamp(r.Top), Clamp(r.Right), Clamp(r.Bottom)};
}
// Takes the points by value, so a freshly read vector can be moved in, changed in place and handed
// back.
std::vector<TPoint> Clamped(std::vector<TPoint> pts) {
    for (TPoint& p : pts) p = Clamp(p);
    return pts;
}
std::vector<TRect> Clamped(std::vector<TRect> rects) {
    for (TRect& r : rects) r = Clamp(r);
    return rects;
}

// A transform the canvas can take: finite, and not so large that coordinates leave all ranges.
bool Drawable(const TAffine& t) {
    // The finite test must stand on its own, since a NaN compares false with any limit. Scale
    // terms have the tighter limit because coordinates are multiplied by them.
    for (double v : {t.M11, t.M12, t.M21, t.M22})
        if (!std::isfinite(v) || std::abs(v) > 1e6) return false;
    return std::isfinite(t.Dx) && std::isfinite(t.Dy) && std::abs(t.Dx) <= 1e9 &&
           std::abs(t.Dy) <= 1e9;
}

// Drops the top byte, which GDI uses to flag palette forms of a colour, and keeps red in the low
// byte, then green and blue.
TColor ColorRef(uint32_t c) {
    return c & 0xFFFFFF;
}

// The mask leaves only the dash pattern, since the same number also carries the end cap, join and
// pen type. A pattern not listed, such as a user-defined one, is drawn solid.
TPenStyle PenStyleOf(uint32_t style) {
    switch (style & PS_STYLE_MASK) {
        case PS_DASH:
            return psDash;
        case PS_DOT:
        case 8:  // PS_ALTERNATE
            return psDot;
        case PS_DASHDOT:
            return psDashDot;
        case PS_DASHDOTDOT:
            return psDashDotDot;
        case PS_NULL:
            return psClear;
        case PS_INSIDEFRAME:
            return psInsideFrame;
        default:
            return psSolid;
    }
}

TBrush BrushOf(const EmfLogBrush& b) {
    switch (b.Style) {
        case BS_NULL:
            return {ColorRef(b.Color), bsClear};
        case BS_HATCHED:
            // The cast relies on TBrushStyle listing its hatches from bsHorizontal on in the order
            // of GDI's HS_ numbers. A hatch number past the last one falls through to a solid
            // brush.
            if (b.Hatch <= HS_DIAGCROSS)
                return {ColorRef(b.Color), TBrushStyle(bsHorizontal + b.Hatch)};
            return {ColorRef(b.Color), bsSolid};
        default:
            return {ColorRef(b.Color), bsSolid};
    }
}

// An empty face name or a zero height keeps the default of TFont. Weights become bold or not bold,
// split at 600, so a medium 500 is drawn as normal.
TFont FontOf(const EmfLogFont& f) {
    TFont font;
    if (!f.FaceName.empty()) font.Name = f.FaceName;
    if (f.Height != 0) font.Height = f.Height;
    font.Width = std::max(f.Width, 0);
    font.Escapement = f.Escapement;
    if (f.Weight >= 600) font.Style.Include(fsBold);
    if (f.Italic) font.Style.Include(fsItalic);
    if (f.Underline) font.Style.Include(fsUnderline);
    if (f.StrikeOut) font.Style.Include(fsStrikeOut);
    font.Charset = f.CharSet;
    return font;
}

// The part of a polygon inside a rectangle, edge by edge.
std::vector<TPointF> ClipPolygon(std::vector<TPointF> poly, const TRect& box) {
    // Keeps the points on the inner side of one border and adds a crossing point wherever an edge
    // changes sides. The result replaces poly, so each cut works on what the earlier ones left.
    auto cut = [&](auto inside, auto cross) {
        std::vector<TPointF> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            // The modulo joins the last point to the first, so the closing edge is cut like the
            // others.
            TPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b));
        }
        poly = std::move(out);
    };
    auto atX = [](double x) {
        return [x](TPointF a, TPointF b) {
            // The divisor cannot be zero: a crossing is asked for only when the ends lie on
            // different sides, so their X differs. For a border at 0, the edge (-2,0) to (2,4)
            // crosses at Y = 0 + 4 * 2 / 4 = 2.
            return TPointF{x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X)};
        };
    };
    auto atY = [](double y) {
        return [y](TPointF a, TPointF b) {
            return TPointF{a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y};
        };
    };
    // Points exactly on a border count as inside. A concave polygon may come back with parts
    // joined by edges that run along the box's sides.
    cut([&](TPointF p) { return p.X >= box.Left; }, atX(box.Left));
    cut([&](TPointF p) { return p.X <= box.Right; }, atX(box.Right));
    cut([&](TPointF p) { return p.Y >= box.Top; }, atY(box.Top));
    cut([&](TPointF p) { return p.Y <= box.Bottom; }, atY(box.Bottom));
    return poly;
}

// Points on the ellipse in the box from the direction of `from` to that of `to`,
// counter-clockwise on the screen unless `clockwise`; equal directions give the whole ellipse.
std::vector<TPoint> ArcPoints(const TRect& box, TPoint from, TPoint to, bool clockwise) {
    double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    double a = std::abs(box.Right - box.Left) / 2.0, b = std::abs(box.Bottom - box.Top) / 2.0;
    // A box without width or height has no ellipse, and the division by a and b below would fail,
    // so callers must expect an empty result.
    if (a <= 0 || b <= 0) return {};
    // Dividing by the half axes turns a direction into the ellipse's own parameter, and cy - p.Y
    // flips the downward Y axis. In a box 200 by 100 at the origin, a point at the corner (200,0)
    // gives 45 degrees and so the arc point (171,15), on the line from the centre to that corner.
    auto angle = [&](TPoint p) { return std::atan2((cy - p.Y) / b, (p.X - cx) / a); };
    double t0 = angle(from), t1 = angle(to);
    // Both angles lie between -pi and pi, so the difference may be negative or zero; the loop
    // below adds whole turns until it is positive. From 90 to 0 degrees is thus 270
    // counter-clockwise but 90 clockwise, and equal angles make a full turn.
    double sweep = clockwise ? t0 - t1 : t1 - t0;
    while (sweep <= 1e-12) sweep += 2 * M_PI;
    // Sweep times the longer half axis approximates the arc's length, and one step covers about
    // two units of it. A full circle of radius 100 is some 628 units long and gets 315 steps.
    int steps = std::clamp(int(std::ceil(sweep * std::max(a, b) / 2)), 8, kMaxCurveSteps);
    std::vector<TPoint> pts;
    // Runs up to and including steps, so both ends of the arc are among the points.
    for (int i = 0; i <= steps; ++i) {
        double t = t0 + (clockwise ? -sweep : sweep) * i / steps;
        pts.push_back(Round({cx + a * std::cos(t), cy - b * std::sin(t)}));
    }
    return pts;
}

// Cubic Bézier runs (a start point, then three points a piece) as a polyline.
std::vector<TPoint> BezierPoints(const std::vector<TPoint>& p) {
    std::vector<TPoint> out;
    if (p.empty()) return out;
    out.push_back(p[0]);
    // The end of one piece is the start of the next, and points that do not fill a whole piece are
    // left out: 7 points make two curves, and so do 8.
    for (size_t i = 0; i + 3 < p.size(); i += 3) {
        TPointF q[4];
        for (int k = 0; k < 4; ++k) q[k] = {double(p[i + k].X), double(p[i + k].Y)};
        double len = 0;
        // Adds up the control polygon, which is never shorter than the curve itself, so the step
        // count taken from it errs towards more points.
        for (int k = 0; k < 3; ++k) len += std::hypot(q[k + 1].X - q[k].X, q[k + 1].Y - q[k].Y);
        int steps = std::clamp(int(std::ceil(len / 4)), 2, kMaxCurveSteps);
        // Starts at 1 because the start point is already in the list. The last step has t = 1,
        // where the other weights vanish and the curve lands exactly on its end point.
        for (int s = 1; s <= steps; ++s) {
            double t = double(s) / steps, u = 1 - t;
            double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            out.push_back(Round({w0 * q[0].X + w1 * q[1].X + w2 * q[2].X + w3 * q[3].X,
                                 w0 * q[0].Y + w1 * q[1].Y + w2 * q[2].Y + w3 * q[3].Y}));
        }
    }
    return out;
}

std::vector<TPoint> RoundRectPoints(const TRect& box, TSize corner) {
    TRect r = NormalizeRect(box);
    // The corner size is that of the whole corner ellipse, so it can be at most as large as the
    // box. Its sign has no effect.
    int32_t w = std::min(std::abs(corner.cx), r.Width()),
            h = std::min(std::abs(corner.cy), r.Height());
    // A corner this small cannot be seen as round, so four points are enough. Right and bottom are
    // one less because GDI leaves those edges out: a box from 0 to 10 has its corners at 0 and 9.
    if (w < 2 || h < 2)
        return {{r.Left, r.Top},
                {r.Right - 1, r.Top},
                {r.Right - 1, r.Bottom - 1},
                {r.Left, r.Bottom - 1}};
    std::vector<TPoint> pts;
    // Adds a quarter turn, counter-clockwise from the given angle, of the ellipse whose bounding
    // box starts at l, t.
    auto corner4 = [&](int32_t l, int32_t t, double from) {
        double cx = l + w / 2.0, cy = t + h / 2.0;
        int steps = std::clamp(int(std::ceil(std::max(w, h) / 2.0)), 2, kMaxCurveSteps);
        for (int i = 0; i <= steps; ++i) {
            double a = from + (M_PI / 2) * i / steps;
            pts.push_back(Round({cx + (w / 2.0) * std::cos(a), cy - (h / 2.0) * std::sin(a)}));
        }
    };
    // The four quarters must follow in this order, top right, top left, bottom left, bottom right:
    // each ends where the straight side to the next begins, so the points form one outline.
    corner4(r.Right - w - 1, r.Top, 0);
    corner4(r.Left, r.Top, M_PI / 2);
    corner4(r.Left, r.Bottom - h - 1, M_PI);
    corner4(r.Right - w - 1, r.Bottom - h - 1, 3 * M_PI / 2);
    return pts;
}

// Records that put something on the canvas.
bool Draws(uint32_t type) {
    // Run asks this while the transform cannot be used. A drawing record type added to Record has
    // to be added here too, or it would be drawn under a stale transform.
    switch (type) {
        case EMR_SETPIXELV:
        case EMR_ANGLEARC:
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
        case EMR_ROUNDRECT:
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
        case EMR_LINETO:
        case EMR_ARCTO:
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_STROKEPATH:
        case EMR_GRADIENTFILL:
            return true;
        default:
            // Tested as ranges because the numbers in each group follow one another: FILLRGN,
            // FRAMERGN, INVERTRGN and PAINTRGN, for example, are 71 to 74.
            return (type >= EMR_POLYBEZIER && type <= EMR_POLYPOLYGON) ||
                   (type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16) || type == EMR_POLYDRAW ||
                   (type >= EMR_FILLRGN && type <= EMR_PAINTRGN) ||
                   (type >= EMR_BITBLT && type <= EMR_STRETCHDIBITS) ||
                   (type >= EMR_EXTTEXTOUTA && type <= EMR_EXTTEXTOUTW) ||
                   type == EMR_POLYTEXTOUTA || type == EMR_POLYTEXTOUTW || type == EMR_ALPHABLEND ||
                   type == EMR_TRANSPARENTBLT;
    }
}

// Holds references to the reader and the canvas, which must both outlive it. It is meant for one
// Run: device context, objects and path are not reset at the start of another.
class Player {
public:
    Player(const EmfReader& emf, Canvas& target) : emf_(emf), c_(target) {}
    void Run();

private:
    void Record(const EmfRecord& r);
    TAffine Page() const;
    // From logical units through the world transform and the mapping mode to the recording's
    // device pixels, then shifted so that the picture's corner is at zero.
    TAffine ToPicture() const { return dc_.world.Then(Page()).Then(toPicture_); }
    // Continues to the canvas's device coordinates, in which clip regions are kept. The base
    // origin is added here because regions are given in final pixels; for drawing, the canvas
    // applies that origin itself.
    TAffine ToTarget() const {
        return ToPicture().Then(baseWorld_).Then(Translation(baseOrigin_.X, baseOrigin_.Y));
    }
    void ApplyTransform();
    void ApplyShape();
    void SetMapMode(uint32_t mode);
    void SetExtent(TSize& ext, TPoint p);
    void SelectClip(std::optional<Region> clip);
    void CombineClip(const Region& r, int32_t mode);
    Region FromPictureDevice(const std::vector<TRect>& rects) const;
    void Select(uint32_t index);
    // Drawing, inside a path or out.
    void DrawPolyline(std::vector<TPoint> pts);
    void DrawPolylineTo(const std::vector<TPoint>& pts);
    void DrawPolygon(const std::vector<TPoint>& pts);
    void DrawPolyDraw(EmfPolyDraw d);
    void DrawText(const EmfText& t, uint32_t graphicsMode);
    void DrawBlit(uint32_t type, EmfBlit b);
    void DrawRegion(uint32_t type, const EmfRegionPaint& p);
    void DrawGradient(EmfGradientFill g);
    void PlayPath(bool stroke, bool fill);
    std::optional<Bitmap> BitmapOf(const EmfBitmap& b, uint32_t usage, bool alpha);

    const EmfReader& emf_;
    Canvas& c_;
    Dc dc_;
    // Full copies of the device context, clip included. The object table is not part of them, so a
    // restore does not bring back deleted objects.
    std::vector<Dc> saved_;
    // Indexed by the numbers the records use. Slot 0 stays unused.
    std::vector<Object> objects_;
    TAffine toPicture_;
    // These three are the canvas's state as Run found it. They do not change during playback, so
    // the records' transform and clip can be rebuilt on them at any time.
    TAffine baseWorld_;
    TPoint baseOrigin_;
    std::optional<Region> baseClip_;
    // Stays at 96 pixels an inch when the header gives no usable device size. Only the metric,
    // inch and twip mapping modes depend on it.
    double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
    // False while the records' transform fails Drawable. The canvas then still holds the last
    // usable transform, so drawing has to wait until a later record mends it.
    bool drawable_ = true;
    bool pathOpen_ = false;
    // True while the last figure of path_ ends at the current position and can be continued. A
    // move, a closed shape or a new path clears it, so the next line starts a figure of its own.
    bool figureOpen_ = false;
    // Kept after the path is ended, because fill, stroke and clip records come after that point
    // and use it up.
    std::vector<Figure> path_;
};

void Player::Run() {
    const EmfHeader& h = emf_.Header();
    TRect box = EmfPictureBox(h);
    // Puts the top left of the picture's box at the canvas's zero, since the box may start
    // anywhere in the recording's device space.
    toPicture_ = Translation(-box.Left, -box.Top);
    // The size in micrometres is finer and is used if present; otherwise the one in millimetres is
    // converted.
    double umX = h.Micrometers.cx > 0 ? h.Micrometers.cx : h.Millimeters.cx * 1000.0;
    double umY = h.Micrometers.cy > 0 ? h.Micrometers.cy : h.Millimeters.cy * 1000.0;
    // A device 1920 pixels and 508000 micrometres wide gives 1920 * 1000 / 508000, about 3.78
    // pixels a millimetre, which is 96 an inch.
    if (umX > 0 && h.Device.cx > 0) pxPerMmX_ = h.Device.cx * 1000.0 / umX;
    if (umY > 0 && h.Device.cy > 0) pxPerMmY_ = h.Device.cy * 1000.0 / umY;
    baseWorld_ = c_.WorldTransform();
    baseOrigin_ = c_.ViewportOrg();
    Region clip;
    if (c_.GetClipRegion(clip)) baseClip_ = clip;
    // The base values are read before this point and the matching RestoreDC follows the loop, so
    // the changes the records make to the canvas's state do not reach the caller.
    int32_t level = c_.SaveDC();
    // Sets GDI's starting values on the canvas, which its user may have left with others. They
    // agree with the defaults in Dc.
    c_.SetTextAlign(TA_LEFT | TA_TOP);
    c_.SetPolyFillMode(pfmAlternate);
    c_.SetBkMode(bkOpaque);
    c_.SetBkColor(clWhite);
    // Needed even when no record sets a mapping, because the shift to the picture's corner must be
    // in place for the first drawing.
    ApplyTransform();
    for (const EmfRecord& r : emf_.Records()) {
        // Under a transform that cannot be drawn with, only the records that change it count.
        if (r.Damaged() || (!drawable_ && Draws(r.Type))) continue;
        try {
            Record(r);
        } catch (const Exception&) {
            // A record that cannot be drawn (a bitmap beyond the limits, say) is passed over.
        }
    }
    c_.RestoreDC(level);
}

TAffine Player::Page() const {
    double sx = 1, sy = 1;
    switch (dc_.mapMode) {
        // Units here are tenths of a millimetre, and the vertical scale is negative because Y
        // points up in all the metric, inch and twip modes.
        case MM_LOMETRIC:
            sx = pxPerMmX_ / 10, sy = -pxPerMmY_ / 10;
            break;
        case MM_HIMETRIC:
            sx = pxPerMmX_ / 100, sy = -pxPerMmY_ / 100;
            break;
        // A hundredth of an inch is 0.254 mm; the mode below uses a thousandth, 0.0254 mm.
        case MM_LOENGLISH:
            sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254;
            break;
        case MM_HIENGLISH:
            sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254;
            break;
        // A twip is 1/1440 inch, so at 96 pixels an inch 1440 units come to 96 pixels.
        case MM_TWIPS:
            sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            sx = double(dc_.viewportExt.cx) / dc_.windowExt.cx;
            sy = double(dc_.viewportExt.cy) / dc_.windowExt.cy;
            // Both axes take the smaller scale while each keeps its direction: scales of 2 and -3
            // become 2 and -2.
            if (dc_.mapMode == MM_ISOTROPIC) {
                double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default:
            break;
    }
    // Folds "subtract the window origin, scale, add the viewport origin" into one transform. With
    // window origin 100, scale 2 and viewport origin 10 the offset is -190, and x = 150 gives 300
    // - 190 = 110, the same as (150 - 100) * 2 + 10.
    return {sx,
            0,
            0,
            sy,
            dc_.viewportOrg.X - dc_.windowOrg.X * sx,
            dc_.viewportOrg.Y - dc_.windowOrg.Y * sy};
}

// Must follow each change to the mapping fields of dc_, which do not reach the canvas by
// themselves. An unusable transform is not passed on; it only clears drawable_.
void Player::ApplyTransform() {
    TAffine t = ToPicture().Then(baseWorld_);
    drawable_ = Drawable(t);
    if (!drawable_) return;
    c_.SetWorldTransform(t);
    // The origins set by records are already inside the matrix, so the canvas keeps its own origin
    // and nothing is added twice.
    c_.SetViewportOrg(baseOrigin_);
}

// Called before each shape rather than when a record changes a setting, so selecting costs nothing
// until something is drawn. It also undoes the brush that DrawText leaves on the canvas.
void Player::ApplyShape() {
    TPen pen = dc_.pen;
    // Records count the raster modes from 1 to 16 and the enum counts from 0.
    pen.Mode = dc_.rop2 >= 1 && dc_.rop2 <= 16 ? TPenMode(dc_.rop2 - 1) : pmCopy;
    if (pen.Geometric) pen.MiterLimit = dc_.miterLimit;
    c_.SetPen(pen);
    c_.SetBrush(dc_.brush);
    c_.SetBkMode(dc_.bkMode == TRANSPARENT ? bkTransparent : bkOpaque);
    c_.SetBkColor(dc_.bkColor);
    c_.SetPolyFillMode(dc_.polyFill == 2 ? pfmWinding : pfmAlternate);
}

void Player::SetMapMode(uint32_t mode) {
    // An unknown mode leaves the current one in force.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    dc_.mapMode = mode;
}

// Extents change only in the two free mapping modes, and never to zero.
void Player::SetExtent(TSize& ext, TPoint p) {
    if (dc_.mapMode != MM_ISOTROPIC && dc_.mapMode != MM_ANISOTROPIC) return;
    // If either extent is zero, the whole pair is refused and the old one stays, which keeps the
    // division in Page valid.
    if (p.X == 0 || p.Y == 0) return;
    ext = {p.X, p.Y};
}

Region Player::FromPictureDevice(const std::vector<TRect>& rects) const {
    // Leaves out the world transform and mapping mode, because these rectangles are already in the
    // device pixels of the recording. Only the picture's shift and the canvas's base apply.
    TAffine t = toPicture_.Then(baseWorld_).Then(Translation(baseOrigin_.X, baseOrigin_.Y));
    std::vector<TRect> mapped;
    mapped.reserve(rects.size());
    for (const TRect& r : rects) mapped.push_back(MapRectBounds(NormalizeRect(r), t));
    return Region::FromRects(mapped);
}

// The one place that gives the canvas a clip. It keeps dc_.clip and the canvas in step and makes
// sure that no record can draw outside the clip the canvas came with.
void Player::SelectClip(std::optional<Region> clip) {
    dc_.clip = std::move(clip);
    if (!dc_.clip) {
        c_.SelectClipRegion(baseClip_ ? &*baseClip_ : nullptr);
        return;
    }
    // Works on a copy, so that dc_.clip stays free of the base clip and can be saved, moved or
    // combined again as the records mean it.
    Region r = *dc_.clip;
    if (baseClip_) r.CombineWith(*baseClip_, RGN_AND);
    c_.SelectClipRegion(&r);
}

void Player::CombineClip(const Region& r, int32_t mode) {
    if (mode == RGN_COPY) return SelectClip(r);
    TSize s = c_.DeviceSize();
    // Without a clip of their own the records start from the whole device area, so that excluding
    // a rectangle has something to take it from.
    Region current = dc_.clip ? *dc_.clip : Region(TRect{0, 0, s.cx, s.cy});
    Region out;
    // If the regions cannot be combined, the old clip stays in force.
    if (out.Combine(current, r, TCombineMode(mode)) == rtError) return;
    SelectClip(std::move(out));
}

void Player::Select(uint32_t index) {
    // The high bit marks one of GDI's stock objects, which exist without a create record; the
    // remaining bits are its number in GetStockObject.
    if (index & ENHMETA_STOCK_OBJECT) {
        switch (index & ~ENHMETA_STOCK_OBJECT) {
            case 0:   // white brush
            case 18:  // DC brush
                dc_.brush = {clWhite, bsSolid};
                break;
            case 1:
                dc_.brush = {RGBColor(192, 192, 192), bsSolid};
                break;
            case 2:
                dc_.brush = {RGBColor(128, 128, 128), bsSolid};
                break;
            case 3:
                dc_.brush = {RGBColor(64, 64, 64), bsSolid};
                break;
            case 4:
                dc_.brush = {clBlack, bsSolid};
                break;
            case 5:
                dc_.brush = {clBlack, bsClear};
                break;
            case 6:
                dc_.pen = TPen{clWhite};
                break;
            // A default TPen stands for the black stock pen and also for the DC pen.
            case 7:
            case 19:  // DC pen
                dc_.pen = TPen{};
                break;
            case 8:
                dc_.pen = TPen{};
                dc_.pen.Style = psClear;
                break;
            // The stock fonts are all drawn with the default font.
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
            case 16:
            case 17:
                dc_.font = TFont{};
                break;
            case 15:
                dc_.palette.clear();
                break;
            default:
                break;
        }
        return;
    }
    // An index that no create record has filled is ignored and the current objects stay selected.
    if (index >= objects_.size()) return;
    const Object& o = objects_[index];
    switch (o.kind) {
        case Object::Pen:
            // Objects are copied into the device context, so deleting or replacing the slot later
            // does not touch what is selected.
            dc_.pen = o.pen;
            break;
        case Object::Brush:
            dc_.brush = o.brush;
            break;
        case Object::Font:
            dc_.font = o.font;
            break;
        case Object::Palette:
            dc_.palette = o.palette;
            break;
        case Object::None:
            break;
    }
}

void Player::DrawPolyline(std::vector<TPoint> pts) {
    if (pts.empty()) return;
    // In a path each polyline begins a new figure that later line records may extend. A single
    // point is kept as well, as a start for them, though PlayPath will not draw it alone.
    if (pathOpen_) {
        path_.push_back({std::move(pts), false});
        figureOpen_ = true;
        return;
    }
    if (pts.size() < 2) return;
    ApplyShape();
    c_.Polyline(pts);
}

// Lines on from the current position, which moves to the last point.
void Player::DrawPolylineTo(const std::vector<TPoint>& pts) {
    if (pts.empty()) return;
    // The open figure already ends at the current position, so only the new points are added.
    // Lines from (0,0) to (10,0) and on to (10,10) thus make one figure of three points, which can
    // be joined and closed as a whole.
    if (pathOpen_ && figureOpen_ && !path_.empty()) {
        path_.back().points.insert(path_.back().points.end(), pts.begin(), pts.end());
    } else {
        // With no figure to continue, the current position becomes the first point.
        std::vector<TPoint> all{dc_.pos};
        all.insert(all.end(), pts.begin(), pts.end());
        DrawPolyline(std::move(all));
    }
    dc_.pos = pts.back();
}

void Player::DrawPolygon(const std::vector<TPoint>& pts) {
    if (pathOpen_) {
        if (!pts.empty()) path_.push_back({pts, true});
        // A polygon is complete in itself, so the next line record must not be added to it. The
        // current position stays where it was.
        figureOpen_ = false;
        return;
    }
    if (pts.size() < 2) return;
    ApplyShape();
    c_.Polygon(pts);
}

void Player::DrawPolyDraw(EmfPolyDraw d) {
    d.Points = Clamped(std::move(d.Points));
    std::vector<TPoint> figure;
    // Remembers where the current figure began, for the close flag to return to. A record that
    // does not open with a move starts at the current position.
    TPoint start = dc_.pos;
    // Hands the gathered points on as one polyline, repeating the start point when the figure is
    // closed. A lone point is dropped.
    auto flush = [&](bool closed) {
        if (figure.size() >= 2) {
            if (closed) figure.push_back(start);
            DrawPolyline(figure);
        }
        figure.clear();
    };
    for (size_t i = 0; i < d.Points.size(); ++i) {
        // The close bit is masked off to compare the type and is read again at the end of the loop
        // body.
        uint8_t type = d.Types[i] & ~PT_CLOSEFIGURE;
        if (type == PT_MOVETO) {
            flush(false);
            start = d.Points[i];
            figure = {start};
        } else if (type == PT_LINETO || type == PT_BEZIERTO) {
            // Happens at the start of the record and right after a closed figure, where drawing
            // goes on from the current position.
            if (figure.empty()) figure = {dc_.pos};
            // A curve takes three entries of the list. If fewer are left, the point is joined by a
            // straight line instead.
            if (type == PT_BEZIERTO && i + 2 < d.Points.size()) {
                std::vector<TPoint> bez{figure.back(), d.Points[i], d.Points[i + 1],
                                        d.Points[i + 2]};
                std::vector<TPoint> flat = BezierPoints(bez);
                // The first flattened point is figure.back() again, so it is skipped.
                figure.insert(figure.end(), flat.begin() + 1, flat.end());
                // Moves on to the curve's end point, so that the position and the close flag below
                // are read from that entry and not from the first control point.
                i += 2;
            } else {
                figure.push_back(d.Points[i]);
            }
        }
        dc_.pos = d.Points[i];
        if (d.Types[i] & PT_CLOSEFIGURE) flush(true);
    }
    flush(false);
}

void Player::DrawText(const EmfText& t, uint32_t graphicsMode) {
    if (t.Options & ETO_GLYPH_INDEX) return;  // glyph numbers of a font we do not have
    // Text ends at the first zero character; without one, the whole string is used.
    std::string text = t.Text.substr(0, t.Text.find('\0'));
    // Advances are given for each character and the text is UTF-8, so characters are counted and
    // not bytes.
    size_t chars = Utf8CharCount(text);
    std::vector<int32_t> dx;
    if (!t.Dx.empty()) {
        // With ETO_PDY the advances come in pairs of x and y and only the x values are taken: 7,
        // 0, 8, 0 becomes 7, 8. Characters without an entry get 0.
        size_t step = (t.Options & ETO_PDY) ? 2 : 1;
        for (size_t i = 0; i < chars; ++i)
            dx.push_back(i * step < t.Dx.size() ? t.Dx[i * step] : 0);
    }
    for (int32_t& d : dx) d = std::clamp(d, -kCoordLimit, kCoordLimit);
    // With TA_UPDATECP, text starts at the current position and the reference point in the record
    // is ignored.
    TPoint at = (dc_.textAlign & TA_UPDATECP) ? dc_.pos : Clamp(t.Reference);
    uint32_t options = t.Options & (ETO_OPAQUE | ETO_CLIPPED);
    TRect rect = Clamp(t.Rect);
    // The rectangle matters only if it is to be filled or to clip.
    bool hasRect = options && !(t.Options & ETO_NO_RECT);
    TFont font = dc_.font;
    font.Color = dc_.textColor;
    // Compatible-mode text stays upright and unmirrored whatever the mapping: it is drawn in
    // device space at the mapped reference point.
    TAffine m = ToPicture();
    // Advanced mode lets text follow the transform, and a plain positive scale leaves it upright
    // anyway. Only compatible mode under mirroring, rotation or shear takes the separate way
    // below.
    bool device =
        graphicsMode != GM_ADVANCED && !(m.M11 > 0 && m.M22 > 0 && m.M12 == 0 && m.M21 == 0);
    if (device) {
        // The lengths of the mapped unit vectors give the scale along each axis whatever the
        // rotation, and they are never negative, so the font keeps the sign of its height.
        double sx = std::hypot(m.M11, m.M12), sy = std::hypot(m.M21, m.M22);
        at = Round(m.Map({double(at.X), double(at.Y)}));
        if (hasRect) rect = MapRectBounds(NormalizeRect(rect), m);
        font.Height = ToInt(font.Height * sy);
        font.Width = ToInt(font.Width * sx);
        for (int32_t& d : dx) d = ToInt(d * sx);
        // The angle counts counter-clockwise as the page shows it: under a mapping whose y axis
        // points up, the device's turns the other way.
        if (m.M22 < 0) font.Escapement = -font.Escapement;
        // Position, rectangle, font and advances are already in the picture's pixels, so only the
        // canvas's base may be applied to them. ApplyTransform puts the records' transform back
        // after the text is out.
        c_.SetWorldTransform(baseWorld_);
    }
    // Glyphs beyond any font size the platform renders stay at its largest.
    font.Height = std::clamp(font.Height, -32767, 32767);
    // GDI font widths are not negative, and 0 asks for the font's natural width.
    font.Width = std::clamp(font.Width, 0, 32767);
    c_.SetFont(font);
    // The brush carries the text's background here, solid or clear by the background mode. The
    // next shape sets its own brush again through ApplyShape.
    c_.SetBrush({dc_.bkColor, dc_.bkMode == OPAQUE ? bsSolid : bsClear});
    // Only the alignment bits are passed on; the position is advanced below in dc_.pos instead of
    // by the canvas.
    c_.SetTextAlign(dc_.textAlign & (TA_HMASK | TA_VMASK));
    c_.ExtTextOut(at.X, at.Y, options, hasRect ? &rect : nullptr, text,
                  dx.empty() ? nullptr : dx.data());
    if (device) ApplyTransform();
    if (dc_.textAlign & TA_UPDATECP) {
        // The sum is kept in 64 bits because a long run of large advances could overflow 32, and
        // is brought into the coordinate range at the end.
        int64_t width = 0;
        for (int32_t d : t.Dx) width += d;
        if (t.Dx.empty()) width = c_.TextExtent(text).cx;
        dc_.pos.X = int32_t(std::clamp<int64_t>(dc_.pos.X + width, -kCoordLimit, kCoordLimit));
    }
}

std::optional<Bitmap> Player::BitmapOf(const EmfBitmap& b, uint32_t usage, bool alpha) {
    if (b.Empty()) return std::nullopt;
    DibHeader h = ReadDibHeader(b.Info, usage);
    Bitmap out;
    // In these two forms the bits are a complete image file, so they go to the image loader and
    // not to the DIB decoder.
    if (h.Compression == BI_JPEG || h.Compression == BI_PNG) {
        if (!out.LoadFromMemory(b.Bits.data(), b.Bits.size())) return std::nullopt;
        return out;
    }
    return DibToBitmap(DecodeDib(b.Info, b.Bits, usage, dc_.palette, alpha));
}

void Player::DrawBlit(uint32_t type, EmfBlit b) {
    b.Dest = Clamp(b.Dest);
    b.DestSize = Clamp(b.DestSize);
    b.Src = Clamp(b.Src);
    b.SrcSize = Clamp(b.SrcSize);
    for (TPoint& p : b.Parallelogram) p = Clamp(p);
    // A negative size gives a reversed rectangle. It stays so for the image calls and is put in
    // order only for plain fills.
    TRect dest{b.Dest.X, b.Dest.Y, b.Dest.X + b.DestSize.cx, b.Dest.Y + b.DestSize.cy};
    TRect src{b.Src.X, b.Src.Y, b.Src.X + b.SrcSize.cx, b.Src.Y + b.SrcSize.cy};
    // Also needed without a source bitmap, as FillRect below has to find the selected brush on the
    // canvas.
    ApplyShape();
    if (b.Bitmap.Empty()) {
        // Raster operations without a source: the brush, black, white or the inverted screen.
        if (type == EMR_BITBLT || type == EMR_STRETCHBLT) {
            if (b.Rop == PATCOPY) {
                c_.FillRect(NormalizeRect(dest));
            } else if (b.Rop == DSTINVERT) {
                c_.InvertRect(NormalizeRect(dest));
            } else if (b.Rop == BLACKNESS || b.Rop == WHITENESS) {
                c_.StretchBlt(dest, Bitmap(), {}, b.Rop);
            }
        }
        return;
    }
    bool alphaBlend = type == EMR_ALPHABLEND;
    // An alpha-blend record keeps its blend function where other records have a raster operation:
    // the constant alpha in bits 16 to 23 and the alpha format in bits 24 to 31.
    bool srcAlpha = alphaBlend && ((b.Rop >> 24) & AC_SRC_ALPHA);
    std::optional<Bitmap> bmp = BitmapOf(b.Bitmap, b.Usage, srcAlpha);
    if (!bmp) return;
    // Top left, top right and bottom left are enough to place an image, since the fourth corner
    // follows from them. This is the same form in which PLGBLT gives its target.
    auto corners = [&](const TRect& r, TPointF out[3]) {
        out[0] = {double(r.Left), double(r.Top)};
        out[1] = {double(r.Right), double(r.Top)};
        out[2] = {double(r.Left), double(r.Bottom)};
    };
    // Unlike the integer rectangles above, this one takes width and height as its last two values.
    TRectF srcF{double(src.Left), double(src.Top), double(b.SrcSize.cx), double(b.SrcSize.cy)};
    TPointF dest3[3];
    switch (type) {
        case EMR_ALPHABLEND: {
            uint8_t constant = uint8_t(b.Rop >> 16);
            // The image is drawn without an overall alpha, so a constant below 255 has to be
            // worked into its pixels first. A bitmap that already has alpha and comes with 255 can
            // be drawn as it is.
            if (constant != 255 || !bmp->HasAlpha()) {
                bmp->SetHasAlpha(true);
                for (int32_t y = 0; y < bmp->Height(); ++y)
                    for (int32_t x = 0; x < bmp->Width(); ++x) {
                        TARGB c = bmp->PixelARGB(x, y);
                        // Adding 127 before the division rounds to nearest: alpha 128 under a
                        // constant of 128 is (16384 + 127) / 255 = 64.
                        uint32_t a = ((c >> 24) * constant + 127) / 255;
                        bmp->SetPixelARGB(x, y, (a << 24) | (c & 0xFFFFFF));
                    }
            }
            corners(dest, dest3);
            c_.DrawImage(*bmp, dest3, srcF, {});
            break;
        }
        case EMR_TRANSPARENTBLT: {
            TImageOptions o;
            o.UseColorKey = true;
            // This record carries its transparent colour in the field used elsewhere for the
            // raster operation. Equal low and high keys leave out exactly that colour.
            o.KeyLow = o.KeyHigh = ColorToOpaqueARGB(b.Rop);
            corners(dest, dest3);
            c_.DrawImage(*bmp, dest3, srcF, o);
            break;
        }
        case EMR_PLGBLT:
            for (int k = 0; k < 3; ++k)
                dest3[k] = {double(b.Parallelogram[k].X), double(b.Parallelogram[k].Y)};
            c_.DrawImage(*bmp, dest3, srcF, {});
            break;
        case EMR_MASKBLT:
            c_.StretchBlt(dest, *bmp, src, SRCCOPY);
            break;
        default:
            // A record without a raster operation, such as SETDIBITSTODEVICE, is drawn as a plain
            // copy.
            c_.StretchBlt(dest, *bmp, src, b.Rop ? b.Rop : SRCCOPY);
            break;
    }
}

void Player::DrawRegion(uint32_t type, const EmfRegionPaint& p) {
    std::vector<TRect> rects = Clamped(p.Region.Rects);
    Region r = ToRegion(p.Region);
    ApplyShape();
    TBrush brush = dc_.brush;
    // Fill and frame records name a brush of their own, while a paint record uses the selected
    // one.
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
        if (p.BrushIndex & ENHMETA_STOCK_OBJECT) {
            // Select can only write into dc_, so the device context is set aside, the stock brush
            // picked up and the context put back. Drawing with this brush therefore does not
            // select it.
            Dc keep = dc_;
            Select(p.BrushIndex);
            brush = dc_.brush;
            dc_ = std::move(keep);
        } else if (p.BrushIndex < objects_.size() && objects_[p.BrushIndex].kind == Object::Brush) {
            brush = objects_[p.BrushIndex].brush;
        } else {
            // Used when the index names no brush, be it an empty slot or an object of another
            // kind.
            brush = {clBlack, bsSolid};
        }
    }
    switch (type) {
        case EMR_INVERTRGN:
            // Goes rectangle by rectangle, which relies on them not overlapping: an area inverted
            // twice would look untouched.
            for (const TRect& rc : rects) c_.InvertRect(rc);
            break;
        case EMR_FRAMERGN: {
            // The frame: what is left of the region when it is shrunk by the stroke.
            int32_t w = std::clamp(p.Stroke.cx, 0, 4096), h = std::clamp(p.Stroke.cy, 0, 4096);
            // Intersecting the region with copies of itself moved each way by the stroke leaves
            // the part that far from any edge. For a square from 0 to 100 and a stroke of 2 that
            // is 2 to 98, and taking it away leaves a border 2 wide.
            Region inner = r, shifted;
            for (TPoint d : {TPoint{w, 0}, TPoint{-w, 0}, TPoint{0, h}, TPoint{0, -h}}) {
                shifted = r;
                shifted.Offset(d.X, d.Y);
                inner.CombineWith(shifted, RGN_AND);
            }
            r.CombineWith(inner, RGN_DIFF);
            c_.FillRegion(r, brush);
            break;
        }
        default:
            c_.FillRegion(r, brush);
            break;
    }
}

void Player::DrawGradient(EmfGradientFill g) {
    for (EmfTriVertex& v : g.Vertices) {
        v.X = Clamp(v.X);
        v.Y = Clamp(v.Y);
    }
    // Vertex colours have 16 bits a channel, of which the high byte is used: 0xFF00 becomes 255.
    auto color = [](const EmfTriVertex& v) {
        return RGBColor(uint8_t(v.Red >> 8), uint8_t(v.Green >> 8), uint8_t(v.Blue >> 8));
    };
    if (g.Mode == GRADIENT_FILL_TRIANGLE) {
        // Each triangle is filled with one colour, the mean of its three corners: reds of 255, 0
        // and 0 give 85. Indexes that do not fill a triple are left out.
        for (size_t i = 0; i + 2 < g.Indices.size(); i += 3) {
            std::vector<TPointF> pts;
            uint32_t r = 0, gr = 0, b = 0;
            for (int k = 0; k < 3; ++k) {
                const EmfTriVertex& v = g.Vertices[g.Indices[i + k]];
                pts.push_back({double(v.X), double(v.Y)});
                r += v.Red >> 8;
                gr += v.Green >> 8;
                b += v.Blue >> 8;
            }
            c_.FillPolygonF(
                pts, pfmAlternate,
                TFill::Solid(MakeARGB(255, uint8_t(r / 3), uint8_t(gr / 3), uint8_t(b / 3))));
        }
        return;
    }
    // Each pair of indexes names two opposite corners, and the colour runs from the first to the
    // second.
    for (size_t i = 0; i + 1 < g.Indices.size(); i += 2) {
        const EmfTriVertex& a = g.Vertices[g.Indices[i]];
        const EmfTriVertex& b = g.Vertices[g.Indices[i + 1]];
        c_.GradientFillRect({a.X, a.Y, b.X, b.Y}, color(a), color(b),
                            g.Mode == GRADIENT_FILL_RECT_V);
    }
}

void Player::PlayPath(bool stroke, bool fill) {
    // Pen, brush and fill mode are set before the canvas's path is opened, so that nothing but the
    // figures falls between BeginPath and EndPath.
    ApplyShape();
    c_.BeginPath();
    // The figures go into a single canvas path, so they are filled together and an inner one can
    // cut a hole by the fill mode.
    for (const Figure& f : path_) {
        if (f.points.size() < 2) continue;
        if (f.closed)
            c_.Polygon(f.points);
        else
            c_.Polyline(f.points);
    }
    c_.EndPath();
    if (stroke && fill)
        c_.StrokeAndFillPath();
    else if (stroke)
        c_.StrokePath();
    else
        c_.FillPath();
    // Painting uses the path up, as in GDI; a second fill or stroke without a new path has no
    // figures left.
    path_.clear();
    figureOpen_ = false;
}

// Carries out one record. Types not listed, among them comments and the end marker, do nothing. An
// Exception thrown on the way goes to Run, which moves on to the next record.
void Player::Record(const EmfRecord& r) {
    switch (r.Type) {
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
            return DrawPolyline(BezierPoints(Clamped(ReadEmfPoly(r).Points)));
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16: {
            // The curve starts at the current position, which the record does not contain, so it
            // is put in front.
            std::vector<TPoint> pts{dc_.pos};
            for (TPoint p : Clamped(ReadEmfPoly(r).Points)) pts.push_back(p);
            std::vector<TPoint> flat = BezierPoints(pts);
            // The start point was needed only to work out the curve; DrawPolylineTo supplies it
            // again or finds it at the end of the open figure.
            flat.erase(flat.begin());
            return DrawPolylineTo(flat);
        }
        case EMR_POLYGON:
        case EMR_POLYGON16:
            return DrawPolygon(Clamped(ReadEmfPoly(r).Points));
        case EMR_POLYLINE:
        case EMR_POLYLINE16:
            figureOpen_ = false;
            return DrawPolyline(Clamped(ReadEmfPoly(r).Points));
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16:
            return DrawPolylineTo(Clamped(ReadEmfPoly(r).Points));
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYGON16: {
            EmfPolyPoly p = ReadEmfPolyPoly(r);
            p.Points = Clamped(std::move(p.Points));
            bool polygon = r.Type == EMR_POLYPOLYGON || r.Type == EMR_POLYPOLYGON16;
            if (pathOpen_) {
                size_t at = 0;
                // The parts lie one after another in Points, and each count says how many belong
                // to the next one.
                for (int32_t n : p.Counts) {
                    std::vector<TPoint> part(p.Points.begin() + at, p.Points.begin() + at + n);
                    path_.push_back({std::move(part), polygon});
                    at += size_t(n);
                }
                figureOpen_ = false;
                return;
            }
            if (p.Counts.empty()) return;
            // Outside a path all parts go out in one call, so the fill mode sees the polygons
            // together and overlaps can become holes.
            ApplyShape();
            if (polygon)
                c_.PolyPolygon(p.Points.data(), p.Counts.data(), p.Counts.size());
            else
                c_.PolyPolyline(p.Points.data(), p.Counts.data(), p.Counts.size());
            return;
        }
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16:
            return DrawPolyDraw(ReadEmfPolyDraw(r));
        case EMR_SETWINDOWEXTEX:
            SetExtent(dc_.windowExt, ReadEmfPoint(r));
            return ApplyTransform();
        case EMR_SETVIEWPORTEXTEX:
            SetExtent(dc_.viewportExt, ReadEmfPoint(r));
            return ApplyTransform();
        case EMR_SETWINDOWORGEX:
            // Origins are not limited like drawn points; one that is too large shows up in the
            // combined transform, where Drawable turns it down.
            dc_.windowOrg = ReadEmfPoint(r);
            return ApplyTransform();
        case EMR_SETVIEWPORTORGEX:
            dc_.viewportOrg = ReadEmfPoint(r);
            return ApplyTransform();
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            EmfScaleExtent s = ReadEmfScaleExtent(r);
            // A zero denominator makes the record void.
            if (!s.XDenom || !s.YDenom) return;
            TSize& ext = r.Type == EMR_SCALEWINDOWEXTEX ? dc_.windowExt : dc_.viewportExt;
            // Multiplies in 64 bits before dividing, so an extent of 100 scaled by 3/2 is exactly
            // 150. A result of zero or beyond 32 bits leaves the extent as it was.
            int64_t x = int64_t(ext.cx) * s.XNum / s.XDenom,
                    y = int64_t(ext.cy) * s.YNum / s.YDenom;
            if (x && y && std::abs(x) <= INT32_MAX && std::abs(y) <= INT32_MAX)
                SetExtent(ext, {int32_t(x), int32_t(y)});
            return ApplyTransform();
        }
        case EMR_SETMAPMODE:
            SetMapMode(ReadEmfValue(r));
            return ApplyTransform();
        case EMR_SETWORLDTRANSFORM:
            dc_.world = ToAffine(ReadEmfSetWorldTransform(r));
            return ApplyTransform();
        case EMR_MODIFYWORLDTRANSFORM: {
            EmfModifyWorldTransform m = ReadEmfModifyWorldTransform(r);
            TAffine x = ToAffine(m.Transform);
            // Then applies its argument second, so the order matters. With a shift by 10 as world
            // and a scale of 2 as new transform, 5 becomes 20 by left multiplication (scaled
            // first) and 30 by right multiplication (shifted first).
            if (m.Mode == MWT_IDENTITY)
                dc_.world = {};
            else if (m.Mode == MWT_LEFTMULTIPLY)
                dc_.world = x.Then(dc_.world);
            else if (m.Mode == MWT_RIGHTMULTIPLY)
                dc_.world = dc_.world.Then(x);
            else if (m.Mode == MWT_SET)
                dc_.world = x;
            return ApplyTransform();
        }
        case EMR_SETPIXELV: {
            EmfPixel p = ReadEmfPixel(r);
            p.Point = Clamp(p.Point);
            ApplyShape();
            return c_.SetPixel(p.Point.X, p.Point.Y, ColorRef(p.Color));
        }
        case EMR_SETBKMODE:
            dc_.bkMode = ReadEmfValue(r);
            return;
        case EMR_SETPOLYFILLMODE:
            dc_.polyFill = ReadEmfValue(r);
            return;
        case EMR_SETROP2:
            dc_.rop2 = ReadEmfValue(r);
            return;
        case EMR_SETTEXTALIGN:
            dc_.textAlign = ReadEmfValue(r);
            return;
        case EMR_SETTEXTCOLOR:
            dc_.textColor = ColorRef(ReadEmfValue(r));
            return;
        case EMR_SETBKCOLOR:
            dc_.bkColor = ColorRef(ReadEmfValue(r));
            return;
        case EMR_SETARCDIRECTION:
            dc_.arcDirection = ReadEmfValue(r);
            return;
        case EMR_SETMITERLIMIT: {
            // A limit of ten is 0x0000000A as a whole number but 0x41200000 as a float, so a value
            // below 0x10000 tells the first form from the second.
            uint32_t v = ReadEmfValue(r);
            float f;
            std::memcpy(&f, &v, 4);
            // Written as a whole number by some programs and as a float by others.
            dc_.miterLimit = v < 0x10000 ? float(v) : (std::isfinite(f) && f > 0 ? f : 10.f);
            return;
        }
        case EMR_MOVETOEX:
            dc_.pos = Clamp(ReadEmfPoint(r));
            // Nothing is added to the path yet; the next line will begin a figure at this
            // position.
            figureOpen_ = false;
            return;
        case EMR_LINETO:
            return DrawPolylineTo({Clamp(ReadEmfPoint(r))});
        case EMR_OFFSETCLIPRGN: {
            // Without a clip set by the records there is nothing to move, and the canvas's own
            // clip stays put.
            if (!dc_.clip) return;
            TPoint d = ReadEmfPoint(r);
            TAffine t = ToTarget();
            Region moved = *dc_.clip;
            // An offset is a direction and not a place, so only the scale and rotation terms are
            // used: under a scale of 2, an offset of 5 moves the clip by 10, wherever the picture
            // lies.
            moved.Offset(Clamp(ToInt(t.M11 * d.X + t.M21 * d.Y)),
                         Clamp(ToInt(t.M12 * d.X + t.M22 * d.Y)));
            return SelectClip(std::move(moved));
        }
        case EMR_EXCLUDECLIPRECT:
        case EMR_INTERSECTCLIPRECT: {
            // These rectangles are in logical units and must be mapped to the target's device,
            // where the clip is kept. A rotated one is replaced by its bounds.
            Region box(MapRectBounds(NormalizeRect(Clamp(ReadEmfRect(r))), ToTarget()));
            return CombineClip(box, r.Type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
        }
        case EMR_EXTSELECTCLIPRGN: {
            EmfSelectClipRegion s = ReadEmfSelectClipRegion(r);
            // A copy without a region removes the records' clip and returns to the canvas's own.
            // With another mode there is nothing to combine.
            if (!s.HasRegion) {
                if (s.Mode == RGN_COPY) SelectClip(std::nullopt);
                return;
            }
            return CombineClip(FromPictureDevice(s.Region.Rects), int32_t(s.Mode));
        }
        case EMR_SELECTCLIPPATH: {
            uint32_t mode = ReadEmfValue(r);
            if (path_.empty()) return;  // no path: the clip stays
            TAffine t = ToTarget();
            TSize size = c_.DeviceSize();
            // Cut to the device first: a region is made line by line, and only the device's
            // lines can ever be drawn.
            TRect visible{-1, -1, size.cx + 1, size.cy + 1};
            Region area;
            for (const Figure& f : path_) {
                // Fewer than three points enclose no area, and cutting can bring a figure below
                // that too, hence the second test further down.
                if (f.points.size() < 3) continue;
                std::vector<TPointF> mapped;
                for (TPoint p : f.points) mapped.push_back(t.Map({double(p.X), double(p.Y)}));
                std::vector<TPoint> device;
                // The cut can add edges along the box's sides, and these lie on the margin of one
                // pixel around the device.
                for (TPointF p : ClipPolygon(mapped, visible)) device.push_back(Round(p));
                if (device.size() < 3) continue;
                Region one(device.data(), device.size(),
                           dc_.polyFill == 2 ? pfmWinding : pfmAlternate);
                // Winding joins the figures, while alternate combines them by XOR, so that a
                // figure inside another cuts a hole.
                area.CombineWith(one, dc_.polyFill == 2 ? RGN_OR : RGN_XOR);
            }
            path_.clear();
            // The area may be empty, for example when the path lies off the device; intersecting
            // with it then hides everything that follows.
            return CombineClip(area, int32_t(mode));
        }
        case EMR_SAVEDC:
            saved_.push_back(dc_);
            return;
        case EMR_RESTOREDC: {
            int32_t n = int32_t(ReadEmfValue(r));
            // Negative numbers count back from the newest saved state and positive ones from the
            // oldest: with three saved, -1 picks index 2 and 1 picks index 0.
            int64_t keep = n < 0 ? int64_t(saved_.size()) + n : int64_t(n) - 1;
            if (n == 0 || keep < 0 || keep >= int64_t(saved_.size())) return;
            // Copied out before the state is moved, because SelectClip assigns dc_.clip itself and
            // also has to pass the clip to the canvas.
            std::optional<Region> clip = saved_[size_t(keep)].clip;
            dc_ = std::move(saved_[size_t(keep)]);
            // Drops the restored state together with the ones saved after it.
            saved_.resize(size_t(keep));
            SelectClip(std::move(clip));
            // Clip and transform must be sent to the canvas at once; pen, brush and modes wait for
            // the next ApplyShape.
            return ApplyTransform();
        }
        case EMR_SELECTOBJECT:
            return Select(ReadEmfValue(r));
        case EMR_SELECTPALETTE:
            return Select(ReadEmfValue(r));
        case EMR_DELETEOBJECT: {
            uint32_t i = ReadEmfValue(r);
            // The slot is emptied but the table keeps its size, so the other indexes stay valid. A
            // selected object lives on as the copy in dc_.
            if (i < objects_.size()) objects_[i] = Object{};
            return;
        }
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH:
        case EMR_EXTCREATEFONTINDIRECTW:
        case EMR_CREATEPALETTE: {
            Object o;
            uint32_t index = 0;
            switch (r.Type) {
                case EMR_CREATEPEN: {
                    EmfCreatePen p = ReadEmfCreatePen(r);
                    index = p.Index;
                    o.kind = Object::Pen;
                    o.pen.Color = ColorRef(p.Color);
                    // A width of 0 means the thinnest line in GDI, so it becomes 1.
                    o.pen.Width = std::max(p.Width.X, 1);
                    o.pen.Style = PenStyleOf(p.Style);
                    break;
                }
                case EMR_EXTCREATEPEN: {
                    EmfExtCreatePen p = ReadEmfExtCreatePen(r);
                    index = p.Index;
                    o.kind = Object::Pen;
                    // Only geometric pens have a width of their own; cosmetic ones are one pixel
                    // wide. The cap is applied while the number is still unsigned, so it cannot
                    // turn negative in the conversion.
                    bool geometric = (p.Style & PS_GEOMETRIC) != 0;
                    o.pen = MakeGeometricPen(
                        p.Style, geometric ? int32_t(std::min<uint32_t>(p.Width, 1 << 20)) : 1,
                        ColorRef(p.Brush.Color));
                    o.pen.Style = PenStyleOf(p.Style);
                    // Has to come after the style is set, since a pen with a null brush is
                    // invisible whatever its dash pattern.
                    if (p.Brush.Style == BS_NULL) o.pen.Style = psClear;
                    break;
                }
                case EMR_CREATEBRUSHINDIRECT: {
                    EmfCreateBrush b = ReadEmfCreateBrush(r);
                    index = b.Index;
                    o.kind = Object::Brush;
                    o.brush = BrushOf(b.Brush);
                    break;
                }
                case EMR_CREATEDIBPATTERNBRUSHPT:
                case EMR_CREATEMONOBRUSH: {
                    // A pattern brush paints here in the average colour of its pattern.
                    EmfCreateDibBrush b = ReadEmfCreateDibBrush(r);
                    index = b.Index;
                    o.kind = Object::Brush;
                    DibImage img = DecodeDib(b.Bitmap.Info, b.Bitmap.Bits, b.Usage, dc_.palette);
                    uint64_t sum[3] = {};
                    // Shifts of 16, 8 and 0 pick red, green and blue in turn. A pattern of equally
                    // many black and white pixels averages to 127 in each.
                    for (uint32_t px : img.Pixels)
                        for (int k = 0; k < 3; ++k) sum[k] += (px >> (16 - 8 * k)) & 0xFF;
                    // Keeps the division valid for a pattern without pixels, which becomes black.
                    size_t n = std::max<size_t>(img.Pixels.size(), 1);
                    o.brush = {
                        RGBColor(uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)),
                        bsSolid};
                    break;
                }
                case EMR_EXTCREATEFONTINDIRECTW: {
                    EmfCreateFont f = ReadEmfCreateFont(r);
                    index = f.Index;
                    o.kind = Object::Font;
                    o.font = FontOf(f.Font);
                    break;
                }
                default: {
                    EmfPalette p = ReadEmfPalette(r);
                    index = p.Index;
                    o.kind = Object::Palette;
                    o.palette = std::move(p.Entries);
                    break;
                }
            }
            // Object indexes are small numbers; the table never grows beyond 16 bits of them.
            if (index == 0 || index > 0xFFFF) return;
            // Slots passed over while growing are of kind None, so selecting one has no effect.
            if (index >= objects_.size()) objects_.resize(index + 1);
            objects_[index] = std::move(o);
            return;
        }
        case EMR_SETPALETTEENTRIES: {
            EmfPalette p = ReadEmfPalette(r);
            // Both the slot and its kind are checked, so the record cannot write into a pen, brush
            // or font.
            if (p.Index >= objects_.size() || objects_[p.Index].kind != Object::Palette) return;
            std::vector<uint32_t>& pal = objects_[p.Index].palette;
            // Entries that would fall past the end are dropped; the palette grows only by a resize
            // record.
            for (size_t i = 0; i < p.Entries.size() && p.Start + i < pal.size(); ++i)
                pal[p.Start + i] = p.Entries[i];
            return;
        }
        case EMR_RESIZEPALETTE: {
            EmfPalette p = ReadEmfResizePalette(r);
            // Only the number of entries counts here: the colours that still fit are kept and new
            // ones start as zero.
            if (p.Index < objects_.size() && objects_[p.Index].kind == Object::Palette)
                objects_[p.Index].palette.resize(p.Entries.size());
            return;
        }
        case EMR_ANGLEARC: {
            EmfAngleArc a = ReadEmfAngleArc(r);
            a.Center = Clamp(a.Center);
            double rad = std::min<double>(a.Radius, 1e7);
            // Angles come in degrees, counter-clockwise from the right. Centre (100,100), radius
            // 50, start 0 and sweep 90 run from (150,100) to (100,50), as Y grows downward.
            double s = a.StartAngle * M_PI / 180, e = (a.StartAngle + a.SweepAngle) * M_PI / 180;
            if (!std::isfinite(s) || !std::isfinite(e)) return;
            TPoint from = Round({a.Center.X + rad * std::cos(s), a.Center.Y - rad * std::sin(s)});
            TPoint to = Round({a.Center.X + rad * std::cos(e), a.Center.Y - rad * std::sin(e)});
            TRect box = NormalizeRect({ToInt(a.Center.X - rad), ToInt(a.Center.Y - rad),
                                       ToInt(a.Center.X + rad), ToInt(a.Center.Y + rad)});
            std::vector<TPoint> pts;
            // A sweep of a full turn or more is drawn as one whole ellipse, which ArcPoints gives
            // for equal directions. Its sign decides the way round.
            if (std::abs(a.SweepAngle) >= 360)
                pts = ArcPoints(box, from, from, a.SweepAngle < 0);
            else if (a.SweepAngle != 0)
                pts = ArcPoints(box, from, to, a.SweepAngle < 0);
            // The record also draws a line from the current position to the arc's start, so that
            // point comes first. It also leaves one point to go to when the sweep or the radius is
            // zero.
            pts.insert(pts.begin(), from);
            return DrawPolylineTo(pts);
        }
        case EMR_ELLIPSE: {
            TRect box = Clamp(ReadEmfRect(r));
            if (pathOpen_) {
                // The same point as start and end yields the full ellipse. Its centre height is
                // taken before the box is put in order, which gives the same value.
                TPoint right{box.Right, (box.Top + box.Bottom) / 2};
                return DrawPolygon(ArcPoints(NormalizeRect(box), right, right, false));
            }
            ApplyShape();
            return c_.Ellipse(box);
        }
        case EMR_RECTANGLE: {
            TRect b = NormalizeRect(Clamp(ReadEmfRect(r)));
            // Right and bottom are pulled in by one, matching the outline that RoundRectPoints
            // gives for square corners.
            if (pathOpen_)
                return DrawPolygon({{b.Left, b.Top},
                                    {b.Right - 1, b.Top},
                                    {b.Right - 1, b.Bottom - 1},
                                    {b.Left, b.Bottom - 1}});
            ApplyShape();
            return c_.Rectangle(b);
        }
        case EMR_ROUNDRECT: {
            EmfRoundRect rr = ReadEmfRoundRect(r);
            return DrawPolygon(RoundRectPoints(Clamp(rr.Box), Clamp(rr.Corner)));
        }
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE: {
            EmfArc a = ReadEmfArc(r);
            a.Start = Clamp(a.Start);
            a.End = Clamp(a.End);
            TRect box = NormalizeRect(Clamp(a.Box));
            bool clockwise = dc_.arcDirection == AD_CLOCKWISE;
            if (r.Type == EMR_ARC && !pathOpen_) {
                if (box.IsEmpty()) return;
                ApplyShape();
                // The ends are swapped for a clockwise arc, because going clockwise from start to
                // end covers the same curve as going counter-clockwise from end to start.
                TPoint s = clockwise ? a.End : a.Start, e = clockwise ? a.Start : a.End;
                return c_.Arc(box.Left, box.Top, box.Right, box.Bottom, s.X, s.Y, e.X, e.Y);
            }
            std::vector<TPoint> pts = ArcPoints(box, a.Start, a.End, clockwise);
            if (pts.empty()) return;
            if (r.Type == EMR_ARC) return DrawPolyline(pts);
            if (r.Type == EMR_ARCTO) return DrawPolylineTo(pts);
            // A pie adds the centre, and closing the polygon then draws both straight sides. A
            // chord goes without it and closes straight from end to start.
            if (r.Type == EMR_PIE)
                pts.insert(pts.begin(),
                           TPoint{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2});
            return DrawPolygon(pts);
        }
        case EMR_BEGINPATH:
            path_.clear();
            pathOpen_ = true;
            figureOpen_ = false;
            return;
        case EMR_ENDPATH:
            // Only stops the collecting; path_ stays for the fill, stroke or clip record that
            // follows.
            pathOpen_ = false;
            return;
        case EMR_ABORTPATH:
            path_.clear();
            pathOpen_ = false;
            return;
        case EMR_CLOSEFIGURE:
            // Marks the figure and leaves its points alone; the closing side comes from drawing it
            // as a polygon.
            if (!path_.empty()) path_.back().closed = true;
            figureOpen_ = false;
            return;
        case EMR_FILLPATH:
            return PlayPath(false, true);
        case EMR_STROKEPATH:
            return PlayPath(true, false);
        case EMR_STROKEANDFILLPATH:
            return PlayPath(true, true);
        case EMR_FILLRGN:
        case EMR_FRAMERGN:
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            return DrawRegion(r.Type, ReadEmfRegionPaint(r));
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_MASKBLT:
        case EMR_PLGBLT:
        case EMR_SETDIBITSTODEVICE:
        case EMR_STRETCHDIBITS:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
            return DrawBlit(r.Type, ReadEmfBlit(r));
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW: {
            EmfExtTextOut t = ReadEmfExtTextOut(r);
            return DrawText(t.Text, t.GraphicsMode);
        }
        case EMR_POLYTEXTOUTA:
        case EMR_POLYTEXTOUTW: {
            EmfPolyTextOut t = ReadEmfPolyTextOut(r);
            for (const EmfText& text : t.Texts) DrawText(text, t.GraphicsMode);
            return;
        }
        case EMR_GRADIENTFILL:
            return DrawGradient(ReadEmfGradientFill(r));
        default:
            return;
    }
}

}  // namespace

// Puts reversed rectangles in order and limits their coordinates but maps nothing, so the region
// is in the same units as the data.
Region ToRegion(const EmfRegionData& data) {
    std::vector<TRect> rects;
    rects.reserve(data.Rects.size());
    for (const TRect& r : data.Rects) rects.push_back(NormalizeRect(Clamp(r)));
    return Region::FromRects(rects);
}

// Makes a new Player for each call, so no object, path or saved state passes from one picture to
// the next.
void PlayEmf(const EmfReader& emf, Canvas& target) {
    Player(emf, target).Run();
}

}  // namespace platform
