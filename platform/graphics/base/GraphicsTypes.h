#pragma once
// Device-level value types shared by the canvas, regions and bitmaps.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

// A colour as device contexts take it: red in the lowest byte, then green, then blue (0x00BBGGRR).
// The high byte is zero for plain colours; the renderer's special values use it as a marker.
using TColor = uint32_t;
// A colour with alpha for the antialiased and alpha paths: 0xAARRGGBB.
using TARGB = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clInvalid = 0xFFFFFFFF;  // what GetPixel answers outside the device

constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) {
    return uint8_t(c);
}
constexpr uint8_t GetGValue(TColor c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t GetBValue(TColor c) {
    return uint8_t(c >> 16);
}
constexpr TARGB MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (TARGB(a) << 24) | (TARGB(r) << 16) | (TARGB(g) << 8) | TARGB(b);
}
// An opaque ARGB value of a device colour (its high byte is ignored).
constexpr TARGB ColorToOpaqueARGB(TColor c) {
    return MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    constexpr bool operator==(const TPoint&) const = default;
};

struct TPointF {
    double X = 0;
    double Y = 0;
    constexpr bool operator==(const TPointF&) const = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    constexpr bool operator==(const TSize&) const = default;
};

// A device rectangle; Right and Bottom are outside it, as with every device call.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    constexpr int32_t Width() const { return Right - Left; }
    constexpr int32_t Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(TPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    constexpr bool operator==(const TRect&) const = default;
};

struct TRectF {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    constexpr bool operator==(const TRectF&) const = default;
};

constexpr TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {left, top, left + width, top + height};
}

constexpr TRect IntersectRects(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

// A 2-D affine transform: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TAffine {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    constexpr bool IsIdentity() const {
        return M11 == 1 && M12 == 0 && M21 == 0 && M22 == 1 && Dx == 0 && Dy == 0;
    }
    constexpr TPointF Map(TPointF p) const {
        return {M11 * p.X + M21 * p.Y + Dx, M12 * p.X + M22 * p.Y + Dy};
    }
    // This transform followed by `then`.
    constexpr TAffine Then(const TAffine& t) const {
        return {M11 * t.M11 + M12 * t.M21,      M11 * t.M12 + M12 * t.M22,
                M21 * t.M11 + M22 * t.M21,      M21 * t.M12 + M22 * t.M22,
                Dx * t.M11 + Dy * t.M21 + t.Dx, Dx * t.M12 + Dy * t.M22 + t.Dy};
    }
    constexpr bool operator==(const TAffine&) const = default;
};

// The rectangle with its corners ordered: Left <= Right, Top <= Bottom.
constexpr TRect NormalizeRect(const TRect& r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// The box of a rectangle's corners under a transform, widened to whole pixels. Coordinates stay
// within +-2^29, so that widths and heights still fit 32 bits; a transform that is not finite
// gives an empty box.
inline TRect MapRectBounds(const TRect& r, const TAffine& t) {
    TPointF c[4] = {t.Map({double(r.Left), double(r.Top)}), t.Map({double(r.Right), double(r.Top)}),
                    t.Map({double(r.Left), double(r.Bottom)}),
                    t.Map({double(r.Right), double(r.Bottom)})};
    double l = c[0].X, rr = c[0].X, tp = c[0].Y, b = c[0].Y;
    for (const TPointF& p : c) {
        l = std::min(l, p.X);
        rr = std::max(rr, p.X);
        tp = std::min(tp, p.Y);
        b = std::max(b, p.Y);
    }
    auto whole = [](double v) {
        return std::isfinite(v) ? int32_t(std::clamp(v, -double(1 << 29), double(1 << 29))) : 0;
    };
    return {whole(std::floor(l + 1e-9)), whole(std::floor(tp + 1e-9)), whole(std::ceil(rr - 1e-9)),
            whole(std::ceil(b - 1e-9))};
}

// Polygon fill modes, with their device values.
enum TPolyFillMode : uint8_t { pfmAlternate = 1, pfmWinding = 2 };

}  // namespace platform
