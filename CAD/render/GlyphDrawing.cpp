#include "CAD/render/GlyphDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CAD/base/TextGlyphs.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

// std::lround's value, halves away from zero, without its call for what an int holds: a text's
// outline rounds thousands of points.
int32_t RoundHalfAway(double v) {
    if (!(std::fabs(v) < 2147483647.0)) return int32_t(std::lround(v));
    const int32_t t = int32_t(v);
    const double rest = v - t;  // exact: the whole part takes only bits v has
    return rest >= 0.5 ? t + 1 : rest <= -0.5 ? t - 1 : t;
}

// Appends a list of n points (point(k) the k-th on the device) when it has two or more. A small
// text's outline rounds to the same pixel many times over; a repeat draws nothing, but the last
// two points stay, as where a ring closes depends on them. onePixel(r, q) tells, when it can,
// that the r-th run of RunLength points lands wholly on pixel q, which spares mapping them.
template <class F, class R>
void AddPart(TTextOutlines& o, size_t n, F point, R onePixel) {
    if (n < 2) return;
    constexpr size_t run = TkwGlyph::RunLength;
    const size_t start = o.Points.size();
    o.Points.resize(start + n);
    platform::TPoint* out = o.Points.data() + start;
    platform::TPoint last = point(0), q;
    out[0] = last;
    size_t kept = 1;
    for (size_t begin = 0; begin < n; begin += run) {
        const size_t end = std::min(n, begin + run);
        if (begin > 0 && end + 2 <= n && onePixel(begin / run, q)) {
            if (!(q == last)) out[kept++] = last = q;
            continue;
        }
        for (size_t k = std::max<size_t>(begin, 1); k < end; ++k) {
            q = point(k);
            if (k + 2 >= n || !(q == last)) out[kept++] = last = q;
        }
    }
    o.Points.resize(start + kept);
    o.Counts.push_back(int32_t(kept));
}

// A glyph's point (Z = 0) through the matrix and rounded: TransformFPoint's products and sums
// in its order, the Z term (zero times the matrix's) worked out once.
class GlyphToDevice {
public:
    // far and high bound how far the text's points lie from its start along the baseline and
    // across it (font units).
    GlyphToDevice(const TFMatrix& m, double far, double high)
        : FEX{m.EX.X, m.EX.Y},
          FEY{m.EY.X, m.EY.Y},
          FZ{0.0 * m.EZ.X, 0.0 * m.EZ.Y},
          FE0{m.E0.X, m.E0.Y},
          FRoom{Room(far, high, m.EX.X, m.EY.X, m.E0.X), Room(far, high, m.EX.Y, m.EY.Y, m.E0.Y)} {}

    platform::TPoint operator()(double x, double y) const {
#if defined(__SSE2__)
        platform::TPoint q;
        if (Round(Map(x, y), q)) return q;
#endif
        return {RoundHalfAway(x * FEX.X + y * FEY.X + FZ.X + FE0.X),
                RoundHalfAway(x * FEX.Y + y * FEY.Y + FZ.Y + FE0.Y)};
    }

    // Whether every point of the box, moved x along the baseline, lands on one pixel, q: the
    // box's reach on the device about its centre, widened by the room, rounds the same at both
    // ends. False when it cannot tell.
    bool OnePixel(const TkwTTFRect& box, double x, platform::TPoint& q) const {
#if defined(__SSE2__)
        const __m128d abs = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        const __m128d centre =
            Map(x + (double(box.Left) + box.Right) / 2, (double(box.Top) + box.Bottom) / 2);
        const __m128d reach =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd((double(box.Right) - box.Left) / 2),
                                             _mm_and_pd(Pair(FEX), abs)),
                                  _mm_mul_pd(_mm_set1_pd((double(box.Top) - box.Bottom) / 2),
                                             _mm_and_pd(Pair(FEY), abs))),
                       Pair(FRoom));
        platform::TPoint high;
        return Round(_mm_sub_pd(centre, reach), q) && Round(_mm_add_pd(centre, reach), high) &&
               q == high;
#else
        (void)box, (void)x, (void)q;
        return false;
#endif
    }

private:
    struct Two {
        double X, Y;
    };

    // Far beyond what rounding in a point's own sums can move it: the sums' terms are bounded
    // by far, high and the matrix, and a double's rounding is 1e-16 of them.
    static double Room(double far, double high, double ex, double ey, double e0) {
        return 1e-9 * (far * std::fabs(ex) + high * std::fabs(ey) + std::fabs(e0) + 1);
    }

#if defined(__SSE2__)
    static __m128d Pair(const Two& t) {
        return _mm_set_pd(t.Y, t.X);
    }
    // X and Y side by side.
    __m128d Map(double x, double y) const {
        return _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(x), Pair(FEX)),
                                                _mm_mul_pd(_mm_set1_pd(y), Pair(FEY))),
                                     Pair(FZ)),
                          Pair(FE0));
    }
    // Both rounded as RoundHalfAway rounds what an int holds; false when either is beyond an
    // int or not a number.
    static bool Round(__m128d r, platform::TPoint& q) {
        const __m128d size = _mm_andnot_pd(_mm_set1_pd(-0.0), r);
        if (_mm_movemask_pd(_mm_cmplt_pd(size, _mm_set1_pd(2147483647.0))) != 3) return false;
        const __m128i whole = _mm_cvttpd_epi32(r);
        const __m128d rest = _mm_sub_pd(r, _mm_cvtepi32_pd(whole));
        // The compares' masks (all ones, -1, where true) as two 32-bit lanes.
        const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(rest, _mm_set1_pd(0.5))),
                                             _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i down = _mm_shuffle_epi32(
            _mm_castpd_si128(_mm_cmple_pd(rest, _mm_set1_pd(-0.5))), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i v = _mm_add_epi32(_mm_sub_epi32(whole, up), down);
        q = {_mm_cvtsi128_si32(v), _mm_cvtsi128_si32(_mm_srli_si128(v, 4))};
        return true;
    }
#endif

    // The matrix's X and Y columns by row, copied: the points written cannot alias them.
    const Two FEX, FEY, FZ, FE0, FRoom;
};

}  // namespace

void DrawTextExtW(platform::Canvas& canvas, TkwTextGlyph& glyphs, TmvFontStyles styles,
                  std::string_view text, std::u16string_view textW, const TFMatrix& matrix,
                  bool fill) {
    TTextOutlines outlines;
    TextOutlines(glyphs, styles, text, textW, matrix, outlines);
    DrawTextOutlines(canvas, outlines, fill);
}

void TextOutlines(TkwTextGlyph& glyphs, TmvFontStyles styles, std::string_view text,
                  std::u16string_view textW, const TFMatrix& matrix, TTextOutlines& o) {
    // The glyphs' own points go straight to the device: a text has thousands, most of which
    // land on the pixel of the one before.
    thread_local std::vector<TkwTextGlyph::TPlacedGlyph> placed;
    TkwPolyPolyline styleLines;
    glyphs.PlaceGlyphs(text, textW, styles, &matrix, placed, &styleLines);
    o.Points.clear();
    o.Counts.clear();
    double far = 0, high = 0;
    for (const TkwTextGlyph::TPlacedGlyph& g : placed)
        if (!g.Glyph->PolyPolyline().empty()) {
            far = std::max(far, std::fabs(g.X) + std::fabs(g.Glyph->RealLeft()) +
                                    std::fabs(g.Glyph->RealRight()));
            high = std::max(
                high, double(std::fabs(g.Glyph->Box().Top)) + std::fabs(g.Glyph->Box().Bottom));
        }
    const GlyphToDevice map(matrix, far, high);
    for (const TkwTextGlyph::TPlacedGlyph& placedGlyph : placed)
        for (size_t i = 0; i < placedGlyph.Glyph->PolyPolyline().size(); ++i) {
            const double x = placedGlyph.X;
            const TkwTTFPolygon& poly = placedGlyph.Glyph->PolyPolyline()[i];
            const std::vector<TkwTTFRect>& runs = placedGlyph.Glyph->RunBoxes()[i];
            AddPart(
                o, poly.size(), [&](size_t k) { return map(x + poly[k].X, poly[k].Y); },
                [&](size_t r, platform::TPoint& q) { return map.OnePixel(runs[r], x, q); });
        }
    o.GlyphParts = o.Counts.size();
    for (const std::vector<TFPoint>& line : styleLines)
        AddPart(
            o, line.size(),
            [&](size_t k) {
                return platform::TPoint{RoundHalfAway(line[k].X), RoundHalfAway(line[k].Y)};
            },
            [](size_t, platform::TPoint&) { return false; });
}

void DrawTextOutlines(platform::Canvas& canvas, const TTextOutlines& o, bool fill) {
    const platform::TPoint* points = o.Points.data();
    if (o.GlyphParts > 0) {
        const platform::TPolyFillMode mode = canvas.PolyFillMode();
        canvas.SetPolyFillMode(platform::pfmWinding);
        if (fill)
            canvas.PolyPolygon(points, o.Counts.data(), o.GlyphParts);
        else
            canvas.PolyPolyline(points, o.Counts.data(), o.GlyphParts);
        canvas.SetPolyFillMode(mode);
    }
    for (size_t i = 0; i < o.GlyphParts; ++i) points += o.Counts[i];
    if (o.Counts.size() > o.GlyphParts)
        canvas.PolyPolyline(points, o.Counts.data() + o.GlyphParts, o.Counts.size() - o.GlyphParts);
}

}  // namespace ravlin
