#include "CAD/render/GlyphDrawing.h"

#include <cmath>
#include <vector>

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

// Device points of the lists from first to last, and the number of points of each.
void Collect(const TkwPolyPolyline& lists, size_t first, size_t last,
             std::vector<platform::TPoint>& points, std::vector<int32_t>& counts) {
    points.clear();
    counts.clear();
    for (size_t i = first; i < last; ++i) {
        const size_t n = lists[i].size();
        if (n < 2) continue;
        const size_t start = points.size();
        // A small text's outline rounds to the same pixel many times over; a repeat draws
        // nothing, but the last two points stay, as where a ring closes depends on them.
        for (size_t k = 0; k < n; ++k) {
            const TFPoint& p = lists[i][k];
            const platform::TPoint q{RoundHalfAway(p.X), RoundHalfAway(p.Y)};
            if (k == 0 || k + 2 >= n || !(q == points.back())) points.push_back(q);
        }
        counts.push_back(int32_t(points.size() - start));
    }
}

}  // namespace

void DrawTextExtW(platform::Canvas& canvas, TkwTextGlyph& glyphs, TmvFontStyles styles,
                  std::string_view text, std::u16string_view textW, const TFMatrix& matrix,
                  bool fill) {
    DrawTextOutlines(canvas, TextOutlines(glyphs, styles, text, textW, matrix), fill);
}

TTextOutlines TextOutlines(TkwTextGlyph& glyphs, TmvFontStyles styles, std::string_view text,
                           std::u16string_view textW, const TFMatrix& matrix) {
    TTextOutlines o;
    o.GlyphParts =
        size_t(glyphs.GetPolyPolylineW(text, textW, styles, &matrix, &o.Lists, nullptr, nullptr));
    return o;
}

void DrawTextOutlines(platform::Canvas& canvas, const TTextOutlines& o, bool fill) {
    std::vector<platform::TPoint> points;
    std::vector<int32_t> counts;
    Collect(o.Lists, 0, o.GlyphParts, points, counts);
    if (!counts.empty()) {
        const platform::TPolyFillMode mode = canvas.PolyFillMode();
        canvas.SetPolyFillMode(platform::pfmWinding);
        if (fill)
            canvas.PolyPolygon(points.data(), counts.data(), counts.size());
        else
            canvas.PolyPolyline(points.data(), counts.data(), counts.size());
        canvas.SetPolyFillMode(mode);
    }
    Collect(o.Lists, o.GlyphParts, o.Lists.size(), points, counts);
    if (!counts.empty()) canvas.PolyPolyline(points.data(), counts.data(), counts.size());
}

}  // namespace ravlin
