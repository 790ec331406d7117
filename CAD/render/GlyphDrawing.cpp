#include "CAD/render/GlyphDrawing.h"

#include <cmath>
#include <vector>

#include "CAD/base/TextGlyphs.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

// Device points of the lists from first to last, and the number of points of each.
void Collect(const TkwPolyPolyline& lists, size_t first, size_t last,
             std::vector<platform::TPoint>& points, std::vector<int32_t>& counts) {
    points.clear();
    counts.clear();
    for (size_t i = first; i < last; ++i) {
        if (lists[i].size() < 2) continue;
        for (const TFPoint& p : lists[i])
            points.push_back({int32_t(std::lround(p.X)), int32_t(std::lround(p.Y))});
        counts.push_back(int32_t(lists[i].size()));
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
