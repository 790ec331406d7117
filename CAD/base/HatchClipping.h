#pragma once
// Cuts the straight lines of a hatch pattern by the hatch's closed boundary polylines: the points
// where a line enters and leaves the hatched area by the even-odd rule, in order along the line,
// so that points 2k and 2k + 1 of what a parse appends bound a piece to draw. A trailing odd
// point is left over when the line ends outside after a run of outside pieces; callers pair
// the points and drop it.
#include <span>
#include <vector>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

// One closed boundary, its points in drawing order; the closing edge from the last point back
// to the first is implied.
using TkwBoundaryPolyline = std::span<const TF2DPoint>;

class TkwParserLineHatch {
public:
    // The caller keeps the points alive while the parser uses them. Boxes are taken here once,
    // so that the many lines of one pattern reuse them.
    void SetBoundaries(std::span<const TkwBoundaryPolyline> polylines);
    // Appends the kept points of the segment p1-p2; points already in out stay as they are.
    // Working storage is kept between calls: after the first lines nothing is allocated but
    // what out itself needs.
    void Parse(const TF2DPoint& p1, const TF2DPoint& p2, std::vector<TF2DPoint>& out);

private:
    struct Boundary {
        TkwBoundaryPolyline Points;
        TF2DRect Box;
    };
    struct Edge {
        TF2DPoint A, B;
    };

    void CollectCrossings(const Boundary& boundary, const TF2DPoint& p1, const TF2DPoint& p2,
                          std::vector<TF2DPoint>& out);
    bool IsOnParallelEdge(const TF2DPoint& p) const;
    bool IsInside(const TF2DPoint& p) const;

    std::vector<Boundary> FBoundaries;
    // Edges that run along the line being cut: a piece lying on one of them is not drawn.
    std::vector<Edge> FBoundaryEdges;
};

// One line cut by a parser made for the call.
void ClipHatchLines(std::span<const TkwBoundaryPolyline> polylines, const TF2DPoint& p1,
                    const TF2DPoint& p2, std::vector<TF2DPoint>& out);

}  // namespace ravlin
