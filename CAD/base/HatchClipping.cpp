#include "CAD/base/HatchClipping.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Boxes.h"
#include "CAD/base/Intersections.h"

namespace ravlin {

namespace {

// Boundary points this close count as one vertex; crossings this close as one crossing.
constexpr double kSamePoint = 1e-6;
// Edges whose direction crosses the line's by no more than this run along it.
constexpr double kParallel = 1e-6;
constexpr double kCrossingEps = 1e-9;
constexpr double kOnEdge = 1e-9;

bool IsNear(const TF2DPoint& a, const TF2DPoint& b) {
    return std::fabs(a.X - b.X) <= kSamePoint && std::fabs(a.Y - b.Y) <= kSamePoint;
}

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// True when the whole box lies strictly on one side of the line through p along d. The box is
// widened first by more than a crossing's tolerance can place a crossing outside its edge.
bool MissesBox(const TF2DRect& box, const TF2DPoint& p, double dx, double dy) {
    const double margin =
        kSamePoint + 1e-8 * (std::fabs(box.Right - box.Left) + std::fabs(box.Top - box.Bottom));
    const double xs[2] = {box.Left - margin, box.Right + margin};
    const double ys[2] = {box.Bottom - margin, box.Top + margin};
    int above = 0, below = 0;
    for (double x : xs)
        for (double y : ys) {
            const double s = Cross(dx, dy, x - p.X, y - p.Y);
            if (s > 0)
                ++above;
            else if (s < 0)
                ++below;
        }
    return above == 4 || below == 4;
}

}  // namespace

void TkwParserLineHatch::SetBoundaries(std::span<const TkwBoundaryPolyline> polylines) {
    FBoundaries.clear();
    FBoundaries.reserve(polylines.size());
    for (const TkwBoundaryPolyline& points : polylines) {
        TF2DRect box{1e20, -1e20, -1e20, 1e20};
        for (const TF2DPoint& p : points) ExpandF2DRect(box, p);
        FBoundaries.push_back({points, box});
    }
}

void TkwParserLineHatch::CollectCrossings(const Boundary& boundary, const TF2DPoint& p1,
                                          const TF2DPoint& p2, std::vector<TF2DPoint>& out) {
    const TkwBoundaryPolyline& pts = boundary.Points;
    const size_t n = pts.size();
    const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
    TF2DPoint a = pts[0];
    for (size_t j = 0; j < n; ++j) {
        const TF2DPoint& b = pts[j + 1 < n ? j + 1 : 0];
        // A vanishing edge is skipped; the next one starts where it started.
        if (IsNear(a, b)) continue;
        TFPoint x;
        if (IntersectSegmentsCoords(p1.X, p1.Y, p2.X, p2.Y, a.X, a.Y, b.X, b.Y, kCrossingEps, &x) ==
            2) {
            if (std::isfinite(x.X) && std::isfinite(x.Y)) out.push_back({x.X, x.Y});
        } else if (std::fabs(Cross(dx, dy, b.X - a.X, b.Y - a.Y)) <= kParallel)
            FBoundaryEdges.push_back({a, b});
        a = b;
    }
}

bool TkwParserLineHatch::IsOnParallelEdge(const TF2DPoint& p) const {
    for (const Edge& e : FBoundaryEdges) {
        const double ex = e.B.X - e.A.X, ey = e.B.Y - e.A.Y;
        const double len = std::hypot(ex, ey);
        const double px = p.X - e.A.X, py = p.Y - e.A.Y;
        if (std::fabs(Cross(ex, ey, px, py)) > kOnEdge * len) continue;
        const double along = ex * px + ey * py;
        if (along >= -kOnEdge * len && along <= len * len + kOnEdge * len) return true;
    }
    return false;
}

bool TkwParserLineHatch::IsInside(const TF2DPoint& p) const {
    bool odd = false;
    for (const Boundary& b : FBoundaries) {
        const size_t n = b.Points.size();
        if (n <= 2 || p.X < b.Box.Left || p.X > b.Box.Right || p.Y < b.Box.Bottom ||
            p.Y > b.Box.Top)
            continue;
        bool in = false;
        TF2DPoint a = b.Points[n - 1];
        for (const TF2DPoint& c : b.Points) {
            if ((a.Y > p.Y) != (c.Y > p.Y) && p.X < a.X + (p.Y - a.Y) * (c.X - a.X) / (c.Y - a.Y))
                in = !in;
            a = c;
        }
        if (in) odd = !odd;
    }
    return odd;
}

void TkwParserLineHatch::Parse(const TF2DPoint& p1, const TF2DPoint& p2,
                               std::vector<TF2DPoint>& out) {
    if (FBoundaries.empty()) return;
    const size_t first = out.size();
    FBoundaryEdges.clear();
    const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
    for (const Boundary& b : FBoundaries)
        if (!b.Points.empty() && !MissesBox(b.Box, p1, dx, dy)) CollectCrossings(b, p1, p2, out);
    if (out.size() == first) return;

    // Ordered bottom to top, left to right along a horizontal line, whatever way p1-p2 runs.
    const bool up = dy > 0 || (dy == 0 && dx > 0);
    const double ux = up ? dx : -dx, uy = up ? dy : -dy;
    // Overflowing coordinates can make a key NaN; it sorts last so the order stays strict.
    const auto key = [&](const TF2DPoint& a) {
        const double k = (a.X - p1.X) * ux + (a.Y - p1.Y) * uy;
        return std::isnan(k) ? HUGE_VAL : k;
    };
    std::sort(out.begin() + ptrdiff_t(first), out.end(),
              [&](const TF2DPoint& a, const TF2DPoint& b) { return key(a) < key(b); });

    // Of two crossings that are one, the later stays.
    size_t w = first;
    for (size_t i = first; i < out.size(); ++i)
        if (i + 1 == out.size() || !IsNear(out[i], out[i + 1])) out[w++] = out[i];
    out.resize(w);

    // A point stays where the state changes between the pieces before and after it; the line
    // starts outside, and a piece along a boundary edge counts as outside.
    bool wasInside = false;
    w = first;
    for (size_t i = first; i + 1 < out.size(); ++i) {
        const TF2DPoint mid{(out[i].X + out[i + 1].X) / 2, (out[i].Y + out[i + 1].Y) / 2};
        const bool inside = !IsOnParallelEdge(mid) && IsInside(mid);
        if (inside != wasInside) out[w++] = out[i];
        wasInside = inside;
    }
    out[w++] = out.back();
    out.resize(w);
}

void ClipHatchLines(std::span<const TkwBoundaryPolyline> polylines, const TF2DPoint& p1,
                    const TF2DPoint& p2, std::vector<TF2DPoint>& out) {
    TkwParserLineHatch parser;
    parser.SetBoundaries(polylines);
    parser.Parse(p1, p2, out);
}

}  // namespace ravlin
