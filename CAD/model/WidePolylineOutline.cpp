/*
 * Turns a polyline's flattened points and vertex widths into four-corner pieces appended to its
 * FArrows list. The constructor borrows the polyline's lists, so the polyline must outlive the
 * object; LoadSegments then walks the vertices, with FPointsIndex as the running position in the
 * points. A segment with width is collected, cut into dashes when a pattern applies, and offset by
 * half its width to both sides. FSegmentLast carries the previous piece to the next segment so
 * that their corners can be moved to meet, and FSegmentFirst waits for the closing one.
 */
#include "CAD/model/WidePolylineOutline.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Arcs.h"
#include "CAD/base/Intersections.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/Polylines.h"

namespace ravlin {

namespace {

// The right-hand normal of a direction, of unit length; zero for a zero direction.
TFPoint RightNormal(const TFPoint& a, const TFPoint& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double length = std::hypot(dx, dy);
    if (length == 0) return {};
    return {dy / length, -dx / length, 0};
}

TFPoint UnitXY(const TFPoint& from, const TFPoint& to) {
    const double dx = to.X - from.X, dy = to.Y - from.Y;
    const double length = std::hypot(dx, dy);
    if (length == 0) return {};
    return {dx / length, dy / length, 0};
}

bool CrossLines(const TFPoint& a1, const TFPoint& a2, const TFPoint& b1, const TFPoint& b2,
                TFPoint& p) {
    return IntersectLinesThroughPoints(a1, a2, b1, b2, &p, 1e-15);
}

}  // namespace

TkwCreatorSegments::TkwCreatorSegments(TkwDXFPolyline* polyline, TkwLines* lines,
                                       const TFMatrix* matrix)
    : FPolyLine(polyline), FLines(lines), FMatrix(matrix) {
    if (!polyline) return;
    FPolyPoints = &polyline->FlatPoints();
    FPolyCounts = &polyline->FPointsCounts;
    FClosed = polyline->Closed();
    FCrossSegments = (polyline->FFlags & TkwCADBasePolyline::FlagCrossSegments) != 0;
    if (polyline->HasExtrusion()) FPolyExtrusion = polyline->OwnExtrusion();
    polyline->FArrowsLines = lines;
    FSolid = !lines || lines->IsSolid();
}

// Gives one width for the whole polyline, or 0 when the vertices' own widths are to be used. If
// the compared vertices all start and end at 2 it gives 2; if one of them ends at 4 it gives
// FGlobalW instead.
double TkwCreatorSegments::GlobalWidth() const {
    const auto& vertices = FPolyLine->FEntities;
    double global = FPolyLine->FGlobalW;
    if (vertices.Empty() || vertices[0]->StartWidth() <= 0) {
        if (global == 0) global = FPolyLine->FStartW;
        return global;
    }
    const double w = vertices[0]->StartWidth();
    for (size_t k = 0; k + 1 < size_t(vertices.Count()); ++k)
        if (vertices[k]->StartWidth() != w || vertices[k]->EndWidth() != w) return global;
    return w;
}

// Trims entries of -1 from both ends of the counts. For -1, 3, 1, -1 FVertexFirst becomes 1 and
// FVertexCount 3, the index past the last kept vertex rather than a number of vertices.
void TkwCreatorSegments::CountVertices() {
    const int32_t n = std::min(FPolyLine->FEntities.Count(), FPolyCounts->Count());
    int32_t last = n;
    while (last > 0 && (*FPolyCounts)[last - 1] == -1) --last;
    int32_t first = 0;
    while (first < last && (*FPolyCounts)[first] == -1) ++first;
    FVertexCount = last;
    FVertexFirst = first;
}

void TkwCreatorSegments::LoadSegments(bool asSolid) {
    if (!FPolyLine || FPolyPoints->Count() == 0 || FPolyCounts->Count() == 0 ||
        FPolyLine->FEntities.Empty())
        return;
    FAsSolid = asSolid;
    const double global = GlobalWidth();
    CountVertices();
    FPointsIndex = 0;
    FSegmentFirst = FSegmentLast = Quad{};
    const int32_t lastSegment = FVertexCount + (FClosed ? 1 : 0) - 2;
    if (!FPolyLine->FArrows) FPolyLine->FArrows = std::make_unique<TFPointList>();
    FArrows = FPolyLine->FArrows.get();
    FArrows->Clear();
    if (Solid()) FPolyLine->FArrowsLines = nullptr;
    try {
        const auto& vertices = FPolyLine->FEntities;
        for (int32_t i = FVertexFirst; i <= lastSegment; ++i) {
            const int32_t count = (*FPolyCounts)[i];
            if (count == -1) continue;
            const TkwDXFVertex& v = *vertices[size_t(i)];
            double start = global, end = global;
            if (global == 0) {
                start = v.StartWidth();
                end = v.EndWidth();
            }
            if (start == 0 && end == 0) {
                FSegmentLast = Quad{};  // the chain of joined pieces breaks here
                // The points of a segment without width are still passed over, or the next segment
                // would start at the wrong point.
                FPointsIndex += std::max(count, 0);
                continue;
            }
            FStartWidth = start / 2;
            FEndWidth = end / 2;
            const TkwDXFVertex& next = *vertices[size_t(i + 1) % size_t(vertices.Count())];
            FSegmentCurved = count >= 2 && v.Bulge() != 0;
            if (FSegmentCurved) FArcCenter = GetBulgeCenter(v.Point(), next.Point(), v.Bulge());
            LoadSegment(count, FClosed && i == lastSegment);
        }
        // Pieces are built and joined in the plane of the extrusion; only the finished corners go
        // to world coordinates.
        if (FPolyExtrusion)
            for (int32_t k = 0, n = FArrows->Count(); k < n; ++k) {
                TFPoint p = FArrows->GetItem(k);
                OCSPointToWorld(p, *FPolyExtrusion);
                FArrows->SetItem(k, p);
            }
    } catch (...) {
        FArrows->Clear();
        throw;
    }
}

// Takes count + 1 points, since a segment's last point is also the next one's first. The index
// wraps: in a closed square of 4 points the segment from point 3 ends at point 0.
void TkwCreatorSegments::CollectPoints(int32_t count) {
    FPoints.Clear();
    FSegmentLength = 0;
    const int32_t total = FPolyPoints->Count();
    for (int32_t k = 0; k <= count; ++k) {
        TFPoint p = FPolyPoints->GetItem((FPointsIndex + k) % total);
        if (FPolyExtrusion) WorldToOCS(p, *FPolyExtrusion);
        if (k > 0) FSegmentLength += std::sqrt(SquaredDistanceFPoint(FPoints.Last(), p));
        FPoints.Add(p);
    }
    FPointsIndex += count;
    // A straight segment keeps one normal for all its dashes, as a dash of zero length has no
    // direction to take one from.
    FSegmentSinCos = FPoints.Count() == 2 ? RightNormal(FPoints[0], FPoints[1]) : TFPoint{};
}

void TkwCreatorSegments::LoadSegment(int32_t count, bool closing) {
    CollectPoints(std::max(count, 1));
    if (FSegmentCurved) {
        const double radius = std::hypot(FArcCenter.X - FPoints[0].X, FArcCenter.Y - FPoints[0].Y);
        if (radius > 1e-9) {
            // Half widths stop at the radius so that inner corners do not pass the arc's centre:
            // at radius 3 a half width of 5 becomes 3.
            FStartWidth = std::min(FStartWidth, radius);
            FEndWidth = std::min(FEndWidth, radius);
        }
    }
    if (Solid()) {
        MakeQuads(FPoints, false);
    } else {
        TFPointList source(FPoints);
        if (FMatrix)
            for (int32_t k = 0; k < source.Count(); ++k)
                source.SetItem(k, TransformFPoint(source[k], *FMatrix));
        TkwIntegerList counts;
        counts.Add(source.Count());
        TFPointList dashes;
        FLines->Vertexes(source, counts, dashes, false);
        if (FMatrix) {
            const TFMatrix back = GetInvertedMatrix(*FMatrix);
            for (int32_t k = 0; k < dashes.Count(); ++k)
                dashes.SetItem(k, TransformFPoint(dashes[k], back));
        }
        if (dashes.Count() >= 1 && dashes.Count() <= kMaxDashPoints) {
            MakeQuads(dashes, true);
        } else {
            // With no dashes or too many, this segment and those after it become solid, while
            // dashes already added stay in the list.
            FSwitchedToSolid = true;
            FPolyLine->FArrowsLines = nullptr;
            MakeQuads(FPoints, false);
        }
    }
    if (closing && Solid()) Join(FSegmentLast, FSegmentFirst);
}

// Dash points are taken in pairs, solid points as a chain. Width grows by distance for dashes and
// by point index otherwise: going from 1 to 3 over a length of 10, a dash point 5 away from the
// first gets 2, while 5 solid points get 1, 1.5, 2, 2.5 and 3.
void TkwCreatorSegments::MakeQuads(const TFPointList& points, bool dashes) {
    const int32_t n = points.Count();
    if (n < 2) return;
    double step;
    if (dashes)
        step = FSegmentLength > 0 ? (FEndWidth - FStartWidth) / FSegmentLength : 0;
    else
        step = (FEndWidth - FStartWidth) / (n - 1);
    const TFPoint origin = points[0];
    auto width = [&](int32_t k) {
        if (!dashes) return FStartWidth + step * k;
        return FStartWidth + step * std::sqrt(SquaredDistanceFPoint(points[k], origin));
    };
    bool first = true;
    for (int32_t k = 0; k + 1 < n; k += dashes ? 2 : 1) {
        const TFPoint a = points[k], b = points[k + 1];
        if (!dashes && IsEqualFPoints(a, b, kDefaultEps)) continue;
        const Quad q = AddQuad(a, b, width(k), width(k + 1));
        // Only a segment's first piece is joined to what came before, and a dash only when
        // FCrossSegments is set.
        if (first && (Solid() || FCrossSegments)) Join(FSegmentLast, q);
        if (!FSegmentFirst.Valid()) FSegmentFirst = q;
        FSegmentLast = q;
        first = false;
    }
}

TkwCreatorSegments::Quad TkwCreatorSegments::AddQuad(const TFPoint& a, const TFPoint& b, double wa,
                                                     double wb) {
    TFPoint da, db;
    if (FSegmentCurved) {
        // Neighbouring pieces of an arc offset their shared point along the same radius by the
        // same width, so their corners coincide without a join. Corners 0 and 1 lie toward the
        // centre, whichever side of the path that is.
        da = MultiplyFPoint(UnitXY(a, FArcCenter), wa);
        db = MultiplyFPoint(UnitXY(b, FArcCenter), wb);
    } else {
        TFPoint normal = FSegmentSinCos;
        if (normal.X == 0 && normal.Y == 0) normal = RightNormal(a, b);
        da = MultiplyFPoint(normal, wa);
        db = MultiplyFPoint(normal, wb);
    }
    Quad q;
    q.Straight = !FSegmentCurved;
    const int32_t base = FArrows->Count();
    FArrows->AppendArray({AddFPoint(a, da), AddFPoint(b, db), SubFPoint(b, db), SubFPoint(a, da)});
    q.Index = {base, base + 1, base + 2, base + 3};
    return q;
}

void TkwCreatorSegments::MoveXY(int32_t index, const TFPoint& p) {
    TFPoint q = At(index);
    q.X = p.X;
    q.Y = p.Y;
    FArrows->SetItem(index, q);
}

// Does nothing after a break in the chain, for a closed outline of a single piece, which would
// join itself, or between two curved pieces.
void TkwCreatorSegments::Join(const Quad& a, const Quad& b) {
    if (!a.Valid() || !b.Valid() || a.Index == b.Index) return;
    if (a.Straight && b.Straight)
        JoinStraight(a, b);
    else if (a.Straight)
        JoinStraightAndCurved(a, b, true);
    else if (b.Straight)
        JoinStraightAndCurved(b, a, false);
}

// Moves the corners at the joint to where the side lines cross. For (0,0) to (10,0) to (10,10)
// with half width 1, the right sides y = -1 and x = 11 meet at (11,-1) and the left sides at
// (9,1). The tests all come before the first move, so a joint is changed fully or not at all.
void TkwCreatorSegments::JoinStraight(const Quad& a, const Quad& b) {
    const auto& ia = a.Index;
    const auto& ib = b.Index;
    const TFPoint da = SubFPoint(MidFPoint(At(ia[1]), At(ia[2])), MidFPoint(At(ia[0]), At(ia[3])));
    const TFPoint db = SubFPoint(MidFPoint(At(ib[1]), At(ib[2])), MidFPoint(At(ib[0]), At(ib[3])));
    if (std::fabs(CrossFPoint2D(da, db)) <= 1e-6) return;
    TFPoint p, q;
    if (!CrossLines(At(ia[0]), At(ia[1]), At(ib[0]), At(ib[1]), p)) return;
    if (!CrossLines(At(ia[3]), At(ia[2]), At(ib[3]), At(ib[2]), q)) return;
    // A sharp turn would throw the mitre point far out: such pieces stay apart.
    if (GetAngleAtVertex(p, At(ia[0]), At(ib[1])) <= 29) return;
    if (GetAngleAtVertex(q, At(ia[3]), At(ib[2])) <= 29) return;
    // A crossing on the first piece's start corner would shrink that side to nothing.
    if (IsEqualFPointsXY(p, At(ia[0]), kDefaultEps) || IsEqualFPointsXY(q, At(ia[3]), kDefaultEps))
        return;
    MoveXY(ia[1], p);
    MoveXY(ib[0], p);
    MoveXY(ia[2], q);
    MoveXY(ib[3], q);
}

// Only the straight piece changes: both its sides are made to end on the line through the curved
// piece's edge at the joint. Using one line for both means it does not matter which curved corner
// lies on which side.
void TkwCreatorSegments::JoinStraightAndCurved(const Quad& straight, const Quad& curved,
                                               bool straightFirst) {
    const auto& s = straight.Index;
    const auto& c = curved.Index;
    // The straight piece's joining corners and the corners across from them.
    const int32_t near0 = straightFirst ? s[1] : s[0], near1 = straightFirst ? s[2] : s[3];
    const int32_t far0 = straightFirst ? s[0] : s[1], far1 = straightFirst ? s[3] : s[2];
    // The curved piece's edge at the joint.
    const int32_t e0 = straightFirst ? c[0] : c[1], e1 = straightFirst ? c[3] : c[2];
    TFPoint x0, x1;
    if (!CrossLines(At(far0), At(near0), At(e0), At(e1), x0)) return;
    if (!CrossLines(At(far1), At(near1), At(e0), At(e1), x1)) return;
    // The end farther from the crossing is used, as the nearer one may coincide with it and give
    // no angle.
    auto otherEnd = [&](const TFPoint& x) {
        return SquaredDistanceXY(x, At(e0)) >= SquaredDistanceXY(x, At(e1)) ? At(e0) : At(e1);
    };
    if (GetAngleAtVertex(x0, At(far0), otherEnd(x0)) < 14.5) return;
    if (GetAngleAtVertex(x1, At(far1), otherEnd(x1)) < 14.5) return;
    MoveXY(near0, x0);
    MoveXY(near1, x1);
}

}  // namespace ravlin
