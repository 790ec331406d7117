/*
 * Turns point lists from picture selections into DXF text. AddSelection cuts a list at its
 * separator points and appends the pieces to a buffer that the caller owns. PolygonsDxf later
 * flips each polygon, thins it through SimplifyPolyline and writes what is left. The functions
 * share no state beyond their arguments, so selections can be gathered over several calls before
 * one export.
 */
#include "companions/imageeditor/PolygonExport.h"

#include <cmath>

namespace rastiv {

namespace {

void Line(std::string& out, std::string_view text) {
    out.append(text).append("\r\n");
}

// DXF text alternates a group code line with a value line, so entries here must be added or
// removed in pairs. The header has to be followed by the vertices and then WriteDxfSeqEnd.
void WriteDxfPolylineHeader(std::string& out) {
    for (const char* line : {"0", "POLYLINE", "  8", "0", "  62", "1", " 70", "     1", " 66",
                             "     1", " 10", "0.0", " 20", "0.0"})
        Line(out, line);
}

void WriteDxfSeqEnd(std::string& out) {
    Line(out, "  0");
    Line(out, "SEQEND");
}

double Squared(double dx, double dy) {
    return dx * dx + dy * dy;
}

}  // namespace

// Expects i < j and a squared tolerance. The end points are taken as already kept, so only points
// strictly between them are marked.
void SimplifySegment(double tolerance2, std::span<const TPolyPoint> points, int32_t j, int32_t i,
                     std::vector<bool>& keep) {
    if (i + 1 >= j) return;
    const TPolyPoint a = points[size_t(i)], b = points[size_t(j)];
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
    const double c2 = ux * ux + uy * uy;
    double most = 0;
    int32_t at = -1;
    for (int32_t k = i + 1; k < j; ++k) {
        const TPolyPoint p = points[size_t(k)];
        const double c1 = (double(p.x) - a.x) * ux + (double(p.y) - a.y) * uy;
        double bx = a.x, by = a.y;
        // The nearest point of the segment is sought, not of the endless line: past b it is b,
        // before a it is a. If a and b coincide, c1 and c2 are both 0, so a is used and the
        // division is never reached.
        if (c1 > c2) {
            bx = b.x;
            by = b.y;
        } else if (c1 > 0) {
            // Rounded to the pixel, halves to even.
            bx = std::nearbyint(a.x + c1 / c2 * ux);
            by = std::nearbyint(a.y + c1 / c2 * uy);
        }
        // With a (0,0), b (10,0) and p (4,2), c1 is 40 and c2 is 100; the foot is (4,0) and d2 is
        // 4, which exceeds a squared tolerance of 1.
        const double d2 = Squared(p.x - bx, p.y - by);
        if (d2 > most) {
            most = d2;
            at = k;
        }
    }
    if (at < 0 || most <= tolerance2) return;
    keep[size_t(at)] = true;
    SimplifySegment(tolerance2, points, at, i, keep);
    SimplifySegment(tolerance2, points, j, at, keep);
}

int32_t SimplifyPolyline(std::span<const TPolyPoint> points, int32_t last,
                         std::span<TPolyPoint> out, double tolerance) {
    const int32_t n = last + 1;
    if (n < 2) return 0;
    std::vector<bool> keep(size_t(n), false);
    keep.front() = keep.back() = true;
    SimplifySegment(tolerance * tolerance, points, n - 1, 0, keep);
    int32_t kept = 0;
    for (int32_t k = 0; k < n; ++k)
        if (keep[size_t(k)]) out[size_t(kept++)] = points[size_t(k)];
    return kept;
}

void AddSelection(TPolygonBuffer& buffer, std::span<const TPolyPoint> selection,
                  int32_t separator) {
    size_t start = 0;
    // Pieces are half-open ranges. For A B S C S D E, with S a separator, the ranges are 0-2, 3-4
    // and 5-7, and the middle one is dropped as too short.
    auto add = [&](size_t end) {
        if (end >= start + 2)
            buffer.emplace_back(selection.begin() + long(start), selection.begin() + long(end));
    };
    for (size_t k = 0; k < selection.size(); ++k) {
        if (selection[k].x != separator) continue;
        add(k);
        start = k + 1;
    }
    // The last piece has no separator after it, so it is added here; after a trailing separator
    // the range is empty and is dropped.
    add(selection.size());
}

std::string PolygonsDxf(const TPolygonBuffer& buffer, int32_t imageHeight) {
    std::string out;
    for (const char* line : {"  0", "SECTION", "  2", "ENTITIES"}) Line(out, line);
    std::vector<TPolyPoint> turned, kept;
    for (const TPolygon& polygon : buffer) {
        turned.clear();
        // Picture rows count downwards and DXF y upwards: at a height of 100, row 0 becomes 100
        // and row 99 becomes 1.
        for (const TPolyPoint& p : polygon) turned.push_back({p.x, imageHeight - p.y});
        kept.resize(turned.size());
        const int32_t count = SimplifyPolyline(turned, int32_t(turned.size()) - 1, kept, 1);
        if (count < 2) continue;
        WriteDxfPolylineHeader(out);
        for (int32_t k = 0; k < count; ++k) {
            for (const char* line : {"  0", "VERTEX", "  8", "0", " 10"}) Line(out, line);
            Line(out, std::to_string(kept[size_t(k)].x));
            Line(out, " 20");
            Line(out, std::to_string(kept[size_t(k)].y));
        }
        WriteDxfSeqEnd(out);
    }
    for (const char* line : {"  0", "ENDSEC", "  0", "EOF"}) Line(out, line);
    return out;
}

}  // namespace rastiv
