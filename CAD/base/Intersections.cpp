/*
 * Answers plane-geometry queries with free functions that keep no state between calls. A few
 * solvers carry the rest. ClassifyPointToSegment feeds EdgeCrossing, which feeds the even-odd walk
 * in PolygonContains, and IntersectSegmentsCoords serves both the segment and the infinite-line
 * wrappers. Arc queries solve the full circle first, through IntersectCircles or
 * IntersectCircleAndLine, and then drop the candidates whose angle or position falls off the arc
 * or segment. Tangents from a point are reduced to a circle-circle intersection, or for an ellipse
 * to a quadratic in the tangent's slope.
 */
#include "CAD/base/Intersections.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/PointSources.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

// Solves for the foot with the slope form y = m*x + k, so near-vertical lines, and lines of zero
// length, take the branch that needs no division. For the line (0,0)-(2,2) and q = (2,0), m = 1
// and k = 0 give x = (0 - 0 + 2) / 2 = 1, so the foot is (1,1).
TFPoint PerpendicularFoot(const TkwLine& line, const TFPoint& q) {
    const TFPoint& a = line.Point1;
    const TFPoint& b = line.Point2;
    if (IsEqualEps(a.X, b.X)) return {a.X, q.Y, a.Z};
    const double m = (b.Y - a.Y) / (b.X - a.X);
    const double k = a.Y - m * a.X;
    const double x = (m * q.Y - m * k + q.X) / (m * m + 1);
    return {x, k + m * x, q.Z};
}

// The foot is already on the infinite line, so a box test is enough to tell whether it falls
// within the segment. The foot is written even when the result is false.
bool ProjectPointOnSegment(const TkwLine& line, const TFPoint& q, TFPoint* foot) {
    const TFPoint f = PerpendicularFoot(line, q);
    if (foot) *foot = f;
    return IsPointInFRectXY(GetSegmentBoxXY(line), f, kDefaultEps);
}

// The sign of the cross product s picks the side first; only points that count as collinear reach
// the position tests below. An eps of 0 asks for a tolerance derived from the segment's length and
// for exact position comparisons.
int ClassifyPointToSegment(const TFPoint& p, const TFPoint& a, const TFPoint& b, double eps) {
    const double ax = b.X - a.X, ay = b.Y - a.Y;
    const double bx = p.X - a.X, by = p.Y - a.Y;
    const double s = ax * by - ay * bx;
    const double la = SafeHypot(ax, ay), lb = SafeHypot(bx, by);
    // s equals the segment's length times the point's distance from the line, so a given eps is
    // stricter on long segments. With a = (0,0), b = (100,0), p = (50,0.0005) and eps = 0.01, s is
    // 0.05 and the answer is pcLeft.
    const double m = eps == 0 ? RelativeTolerance(la) : eps;
    if (s > m) return pcLeft;
    if (s < -m) return pcRight;
    if (ax * bx < 0 || ay * by < 0) return pcBehind;
    if (eps == 0) {
        if (la < lb) return pcBeyond;
        if (p.X == a.X && p.Y == a.Y) return pcOrigin;
        if (p.X != b.X) return pcBetween;
        if (p.Y == b.Y) return pcDestination;
        return pcBetween;
    }
    // Positive while p is nearer to a than b is. A point past b by less than eps is not pcBeyond
    // and goes on to the destination test.
    const double e = la - lb;
    if (e <= 0 && std::fabs(e) >= eps) return pcBeyond;
    if (std::fabs(bx) < eps && std::fabs(by) < eps) return pcOrigin;
    if (std::fabs(b.X - p.X) >= eps) return pcBetween;
    if (std::fabs(b.Y - p.Y) < eps) return pcDestination;
    return pcBetween;
}

// Relies on the order of TkwPointClass: pcLeft and pcRight are 0 and 1, and the codes above them
// are all collinear. Points beyond or behind the segment therefore count too.
bool IsPointOnLineOf(const TFPoint& p, const TFPoint& a, const TFPoint& b, double eps) {
    return ClassifyPointToSegment(p, a, b, eps) > 1;
}

// The box limits the extent and the classifier checks collinearity. It is handed the three points
// in another order, which leaves the size of their cross product unchanged; with tol 0 the
// tolerance then follows the distance from b to q.
bool IsPointOnSegmentTol(const TFPoint& a, const TFPoint& b, const TFPoint& q, double tol) {
    return IsPointInFRectXY(GetSegmentBoxXY({a, b}), q, kDefaultEps) &&
           IsPointOnLineOf(a, b, q, tol);
}

bool IsPointOnLineSeg(const TkwLine& line, const TFPoint& q, double tol) {
    return IsPointOnSegmentTol(line.Point1, line.Point2, q, tol);
}

// Compares the raw cross product of the two directions with eps, so the tolerance tightens as the
// pairs get longer. A pair of coinciding points is parallel to anything for an eps of 0 or more.
bool ArePointPairsParallel(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3, double eps,
                           const TFPoint& p4) {
    return std::fabs((p2.X - p1.X) * (p4.Y - p3.Y) - (p4.X - p3.X) * (p2.Y - p1.Y)) <= eps;
}

bool AreLinesParallel(const TkwLine& l1, const TkwLine& l2, double eps) {
    return ArePointPairsParallel(l1.Point1, l1.Point2, l2.Point1, eps, l2.Point2);
}

// An upward edge is crossed when p is on its left, a downward one when p is on its right. The
// lower end is excluded and the upper included, so a vertex shared by two edges counts once: for p
// = (0,2), the edge (5,0)-(5,2) gives 1 and (5,2)-(5,4) gives 2. A horizontal edge never gives 1.
int EdgeCrossing(const TFPoint& p, const TkwLine& edge, double tol) {
    const TFPoint& a = edge.Point1;
    const TFPoint& b = edge.Point2;
    switch (ClassifyPointToSegment(p, a, b, tol)) {
        case pcLeft:
            return (a.Y < p.Y && p.Y <= b.Y) ? 1 : 2;
        case pcRight:
            return (b.Y < p.Y && p.Y <= a.Y) ? 1 : 2;
        case pcBetween:
        case pcOrigin:
        case pcDestination:
            return 0;
        default:
            return 2;
    }
}

namespace {

template <typename Points>
int PolygonContains(const Points& points, const TFPoint& p, const TFRect* box, double tol) {
    const size_t n = points.size();
    if (n < 2) return 0;
    TFRect bounds;
    // A box from the caller is used unchecked and must cover the whole polygon, since a point
    // outside it is reported as outside without looking at the edges.
    if (box) {
        bounds = *box;
    } else {
        bounds = EmptyFRect();
        for (size_t i = 0; i < n; ++i) ExpandFRect(bounds, points[i]);
        bounds.Z1 = bounds.Z2 = 0;
    }
    if (!IsPointInFRectXY(bounds, p, kDefaultEps)) return 0;
    bool odd = false;
    TFPoint a = points[0];
    for (size_t i = 0; i < n; ++i) {
        // The last point is joined back to the first, so the caller need not repeat the first
        // point at the end.
        const TFPoint b = points[i + 1 < n ? i + 1 : 0];
        switch (EdgeCrossing(p, {a, b}, tol)) {
            case 0:
                return 2;
            case 1:
                odd = !odd;
                break;
            default:
                break;
        }
        a = b;
    }
    return odd ? 1 : 0;
}

}  // namespace

int PointInPolygon(std::span<const TFPoint> points, const TFPoint& p, const TFRect* box,
                   double tol) {
    return PolygonContains(SpanPoints{points}, p, box, tol);
}

int PointInPolygon(const IkwArrayFPoint& points, const TFPoint& p, const TFRect* box, double tol) {
    return PolygonContains(InterfacePoints{points}, p, box, tol);
}

// Each polygon that strictly contains p flips the result, so a hole inside an outline cancels it.
// A boundary hit (2) flips nothing: a point on a hole's edge still counts as inside the outline
// around it. Box i belongs to polygon i, and polygons past the end of boxes get theirs computed
// from the points.
bool PointInPolygons(std::span<const std::span<const TFPoint>> polygons, const TFPoint& p,
                     std::span<const TFRect> boxes, double tol) {
    bool odd = false;
    for (size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].size() <= 2) continue;
        const TFRect* box = i < boxes.size() ? &boxes[i] : nullptr;
        if (PointInPolygon(polygons[i], p, box, tol) == 1) odd = !odd;
    }
    return odd;
}

namespace {

template <typename Points>
bool SelfIntersecting(const Points& points, bool closed) {
    std::vector<TFPoint> v;
    v.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const TFPoint p = points[i];
        // Repeated points would give zero-length edges. Each point is compared with the last one
        // kept, not the last one read, so a run of tiny steps still yields a point once it has
        // moved far enough.
        if (v.empty() || !IsEqualFPoints(v.back(), p, kDefaultEps)) v.push_back(p);
    }
    if (closed && v.size() > 1 && IsEqualFPoints(v.back(), v.front(), kDefaultEps)) v.pop_back();
    if (v.size() + (closed ? 1 : 0) < 3) return false;
    // An open line of n points has n - 1 edges, so the wrap in end() takes effect only for the
    // closing edge of a closed one.
    const size_t edges = closed ? v.size() : v.size() - 1;
    const auto end = [&](size_t e, int k) -> const TFPoint& {
        return v[k == 0 ? e : (e + 1) % v.size()];
    };
    const auto shares = [&](size_t e1, size_t e2) {
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                if (IsEqualFPoints(end(e1, a), end(e2, b), kDefaultEps)) return true;
        return false;
    };
    // Tests every pair of edges, so the cost grows with the square of the point count. In the
    // closed bow tie (0,0), (2,2), (2,0), (0,2), the first and third edges meet at (1,1) and the
    // answer is true.
    for (size_t i = 0; i < edges; ++i)
        for (size_t j = i + 1; j < edges; ++j) {
            // Neighbouring edges always meet at their common vertex, which must not count. The
            // test is by position, so distant edges that touch at equal end points are passed over
            // as well.
            if (shares(i, j)) continue;
            const TFPoint &a = end(i, 0), &b = end(i, 1), &c = end(j, 0), &d = end(j, 1);
            if (IntersectSegmentsCoords(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y, kDefaultEps) == 2)
                return true;
        }
    return false;
}

}  // namespace

bool IsPolygonSelfIntersecting(std::span<const TFPoint> points, bool closed) {
    return SelfIntersecting(SpanPoints{points}, closed);
}

bool IsPolygonSelfIntersecting(const IkwArrayFPoint& points, bool closed) {
    return SelfIntersecting(InterfacePoints{points}, closed);
}

// Solves for t along the first segment and u along the second, each running from 0 to 1 between
// its end points. For (0,0)-(2,2) and (2,0)-(0,2), c = 8 and t = u = 4/8, giving (1,1) and the
// result 2. The point is written for results 1 and 2, and left untouched when the lines are
// parallel.
int IntersectSegmentsCoords(double x1, double y1, double x2, double y2, double x3, double y3,
                            double x4, double y4, double eps, TFPoint* p) {
    const double d1x = x2 - x1, d1y = y2 - y1, d2x = x4 - x3, d2y = y4 - y3;
    const double c = d1x * d2y - d1y * d2x;
    if (std::fabs(c) < eps) return 0;
    // Here eps is a fraction of the segment's length, not a distance: 0.01 lets a segment 100 long
    // reach 1 unit past its ends. The same eps also limits the cross product c above.
    const auto inside = [eps](double v) {
        return (v >= 0 || std::fabs(v) < eps) && (v <= 1 || std::fabs(1 - v) < eps);
    };
    const double t = (d2x * (y1 - y3) - d2y * (x1 - x3)) / c;
    int result = 1;
    if (inside(t)) {
        const double u = (d1x * (y1 - y3) - d1y * (x1 - x3)) / c;
        if (inside(u)) result = 2;
    }
    if (p) *p = {x1 + d1x * t, y1 + d1y * t, 0};
    return result;
}

bool IntersectSegmentsXY(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3, const TFPoint& p4,
                         TFPoint* p, double eps) {
    return IntersectSegmentsCoords(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y, eps, p) == 2;
}

// Any nonzero result will do, as the crossing may lie outside both point pairs.
bool IntersectLinesThroughPoints(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3,
                                 const TFPoint& p4, TFPoint* p, double eps) {
    return IntersectSegmentsCoords(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y, eps, p) != 0;
}

bool IntersectLinesXY(const TkwLine& l1, const TkwLine& l2, TFPoint* p) {
    return IntersectLinesThroughPoints(l1.Point1, l1.Point2, l2.Point1, l2.Point2, p, kDefaultEps);
}

// Treats both inputs as infinite lines. Vertical ones are taken out first because their slope
// would divide by about zero. For y = x and y = -x + 4, p.X = (4 - 0) / (1 + 1) = 2 and p.Y = 2.
// The point is meaningful only with status 1.
void IntersectLinesBySlope(const TkwLine& l1, const TkwLine& l2, int& status, TFPoint& p) {
    p = {0, 0, 0};
    status = 1;
    const bool v1 = IsEqualEps(l1.Point1.X, l1.Point2.X);
    const bool v2 = IsEqualEps(l2.Point1.X, l2.Point2.X);
    const auto yAt = [](const TkwLine& l, double x) {
        const double k = (l.Point2.Y - l.Point1.Y) / (l.Point2.X - l.Point1.X);
        return l.Point1.Y + k * (x - l.Point1.X);
    };
    if (v1) {
        p.X = l1.Point2.X;
        if (v2) {
            status = IsEqualEps(l1.Point2.X, l2.Point1.X) ? 2 : 0;
            return;
        }
        p.Y = yAt(l2, p.X);
        return;
    }
    if (v2) {
        p.X = l2.Point1.X;
        p.Y = yAt(l1, p.X);
        return;
    }
    const double k1 = (l1.Point2.Y - l1.Point1.Y) / (l1.Point2.X - l1.Point1.X);
    const double k2 = (l2.Point2.Y - l2.Point1.Y) / (l2.Point2.X - l2.Point1.X);
    const double b1 = l1.Point1.Y - k1 * l1.Point1.X;
    const double b2 = l2.Point1.Y - k2 * l2.Point1.X;
    if (IsEqualEpsExt(k1, k2)) {
        status = IsEqualEpsExt(b1, b2) ? 2 : 0;
        return;
    }
    p.X = (b2 - b1) / (k1 - k2);
    p.Y = b1 + k1 * p.X;
}

// Cuts the infinite line through line's points, not just the stretch between them, against the
// four sides. Top and Bottom may come in either order.
void ClipLineByFRect(const TFRect& r, const TkwLine& line, int& status, TkwLine& pair) {
    const double left = r.Left, right = r.Right;
    const double top = std::max(r.Top, r.Bottom), bottom = std::min(r.Top, r.Bottom);
    const TkwLine sides[4] = {{{left, bottom, 0}, {left, top, 0}},
                              {{right, bottom, 0}, {right, top, 0}},
                              {{left, top, 0}, {right, top, 0}},
                              {{left, bottom, 0}, {right, bottom, 0}}};
    TFPoint hits[4];
    for (int i = 0; i < 4; ++i) {
        int st;
        IntersectLinesBySlope(line, sides[i], st, hits[i]);
        bool counts = st == 1;
        if (counts) {
            const TkwLine& s = sides[i];
            counts = i < 2 ? (hits[i].Y >= bottom && hits[i].Y <= top)
                           : (hits[i].X >= std::min(s.Point1.X, s.Point2.X) &&
                              hits[i].X <= std::max(s.Point1.X, s.Point2.X));
        }
        // A missed side gets the largest X, so the sort by X moves it behind the real hits, and
        // the status can be read from that mark at the end.
        if (!counts) hits[i].X = MaxDoubleValue;
    }
    for (int i = 1; i < 4; ++i)
        for (int j = i; j > 0 && hits[j - 1].X > hits[j].X; --j) std::swap(hits[j - 1], hits[j]);
    pair.Point1 = hits[0];
    pair.Point2 = hits[3];
    // A line through a corner hits two sides at one point, so the second result is the first hit
    // that differs from the first. For y = x and a box from 0 to 10, the sorted hits are (0,0),
    // (0,0), (10,10), (10,10), and the third is taken. If only one corner is touched, a missed
    // side follows and the status is 1.
    for (int i = 1; i < 4; ++i)
        if (std::fabs(hits[i].X - hits[0].X) >= 1e-6 || std::fabs(hits[i].Y - hits[0].Y) >= 1e-6) {
            pair.Point2 = hits[i];
            break;
        }
    const bool bad1 = pair.Point1.X == MaxDoubleValue, bad2 = pair.Point2.X == MaxDoubleValue;
    status = (!bad1 && !bad2) ? 2 : (!bad1 ? 1 : 0);
}

// Works in all three axes, Z included, and needs Left <= Right, Bottom <= Top and Z1 <= Z2. An
// origin inside the box is itself the hit. The direction need not have unit length.
bool IntersectRayBox(const TFPoint& origin, const TFPoint& dir, const TFRect& box, TFPoint* p) {
    const double lo[3] = {box.Left, box.Bottom, box.Z1};
    const double hi[3] = {box.Right, box.Top, box.Z2};
    double cand[3] = {0, 0, 0}, t[3];
    bool middle[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const double o = origin.V(i);
        middle[i] = false;
        if (o < lo[i]) {
            cand[i] = lo[i];
            inside = false;
        } else if (o > hi[i]) {
            cand[i] = hi[i];
            inside = false;
        } else {
            middle[i] = true;
        }
    }
    if (inside) {
        if (p) *p = origin;
        return true;
    }
    int which = -1;
    // The ray enters the box at the last of the facing planes it reaches, hence the largest t. For
    // a box from 0 to 10 on each axis, origin (-5,-2,5) and direction (1,1,0), t is 5 for X and 2
    // for Y; X wins and the hit is (0,3,5).
    for (int i = 0; i < 3; ++i) {
        t[i] = (!middle[i] && dir.V(i) != 0) ? (cand[i] - origin.V(i)) / dir.V(i) : -1;
        if (t[i] > 0 && (which < 0 || t[i] > t[which])) which = i;
    }
    if (which < 0) return false;
    TFPoint hit;
    for (int i = 0; i < 3; ++i) {
        if (i == which) {
            // The plane's own value is used so that rounding cannot push the hit off the face.
            hit.V(i) = cand[i];
            continue;
        }
        hit.V(i) = origin.V(i) + t[which] * dir.V(i);
        if (hit.V(i) < lo[i] || hit.V(i) > hi[i]) return false;
    }
    if (p) *p = hit;
    return true;
}

int IntersectCircles(const TFPoint& c1, const TFPoint& c2, TFPoint* p1, double r1, double r2,
                     TFPoint* p2) {
    const double dx = c2.X - c1.X, dy = c2.Y - c1.Y;
    const double d2 = dx * dx + dy * dy;
    // Circles with a common centre have no direction between centres to work along, so even two
    // equal ones give 0.
    if (d2 <= kDefaultEps) return 0;
    const double d = std::sqrt(d2);
    const double ux = dx / d, uy = dy / d;
    // Must come before the rejection below, which would otherwise treat circles touching from
    // outside as apart.
    if (IsEqualEpsExt(r1 + r2, d)) {
        if (p1) *p1 = {c1.X + r1 * ux, c1.Y + r1 * uy, 0};
        return 1;
    }
    if (d >= r1 + r2 || r1 > d + r2 || r2 > d + r1) return 0;
    if (!p1 || !p2) return 2;
    // a is the distance from c1, along the line of centres, to the chord through both crossings,
    // and b is the square of half that chord. For radii 5 and centres (0,0) and (6,0), a = 36/12 =
    // 3 and b = 25 - 9 = 16, so the points are (3,-4) and (3,4).
    const double a = (r1 * r1 - r2 * r2 + d2) / (2 * d);
    const double b = r1 * r1 - a * a;
    // The chord has shrunk to a point. It is measured from the centre of the larger circle, which
    // is right when the smaller one touches it from inside.
    if (b <= kDefaultEps) {
        *p1 = r1 >= r2 ? TFPoint{c1.X + r1 * ux, c1.Y + r1 * uy, 0}
                       : TFPoint{c2.X - r2 * ux, c2.Y - r2 * uy, 0};
        return 1;
    }
    const double h = std::sqrt(b);
    const double mx = c1.X + a * ux, my = c1.Y + a * uy;
    *p1 = {mx + h * uy, my - h * ux, 0};
    *p2 = {mx - h * uy, my + h * ux, 0};
    return 2;
}

// Works on the infinite line. The distance from the centre to its foot settles touching and
// missing before any quadratic is solved.
int IntersectCircleAndLine(const TFPoint& c, const TkwLine& line, TFPoint* p1, TFPoint* p2,
                           double r) {
    const TFPoint f = PerpendicularFoot(line, c);
    const double a = DistanceFPoint2D(f, c);
    if (IsEqualEps(r, a)) {
        if (p1) *p1 = f;
        return 1;
    }
    if (r <= a) return 0;
    const double dx = line.Point2.X - line.Point1.X, dy = line.Point2.Y - line.Point1.Y;
    if (IsZero(dx) && IsZero(dy)) return 0;
    // Parametrised by Y when the line is vertical, else by X.
    const int s = IsZero(dx) ? 1 : 0, o = 1 - s;
    // The parameter axis s is one along which the line really extends, so ds is not zero; the
    // check above has ruled out both differences vanishing.
    const double ds = s == 0 ? dx : dy, dO = s == 0 ? dy : dx;
    const double k = dO / ds;
    const double e = line.Point1.V(o) - k * line.Point1.V(s);
    const double g = e - c.V(o);
    double x1 = 0, x2 = 0;
    // Coefficients go in as constant, linear, square, from putting the line V(o) = k*V(s) + e into
    // the circle's equation. For centre (0,0), r = 5 and the line y = 3 they are 9 - 25 = -16, 0
    // and 1, so the roots are 4 and -4.
    const int n =
        SolveQuadratic(g * g + c.V(s) * c.V(s) - r * r, 2 * (k * g - c.V(s)), k * k + 1, x1, x2);
    if (n > 0 && p1 && p2) {
        TFPoint q;
        q.V(s) = x1;
        q.V(o) = k * x1 + e;
        *p1 = q;
        if (n == 1) {
            *p2 = q;
        } else {
            q.V(s) = x2;
            q.V(o) = k * x2 + e;
            *p2 = q;
        }
    }
    return n;
}

bool IsPointOnArc(const TFPoint& c, const TFPoint& p, double r, double start, double end) {
    const double dx = p.X - c.X, dy = p.Y - c.Y;
    return IsEqualEps(std::sqrt(dx * dx + dy * dy), r) &&
           IsAngleInArc(GetAngleOfVector(c, p, 0), start, end);
}

bool IsPointOnArcR(const TkwArcR& arc, const TFPoint& p) {
    return IsPointOnArc(arc.Center, p, arc.Radius, arc.AngleS, arc.AngleE);
}

namespace {

// Keeps the candidates that pass the test, first ones first.
template <typename Keep>
int CompactCandidates(int count, const TFPoint& q1, const TFPoint& q2, TFPoint* p1, TFPoint* p2,
                      Keep keep) {
    // Points are written only when both outputs are given; the count is the same either way.
    const bool write = p1 && p2;
    if (count == 1) {
        if (!keep(q1)) return 0;
        if (write) *p1 = q1;
        return 1;
    }
    if (count != 2) return count;
    int n = 2;
    if (keep(q1)) {
        if (write) *p1 = q1;
    } else {
        n = 1;
    }
    if (!keep(q2)) {
        --n;
    } else if (write) {
        // q2 has passed here, so n is 1 only if q1 failed; q2 then moves into the first output and
        // leaves no gap.
        if (n == 1)
            *p1 = q2;
        else
            *p2 = q2;
    }
    return n;
}

}  // namespace

// Solves into local points, so the caller's outputs receive only crossings that lie on both arcs.
int IntersectArcs(const TkwArcR& a1, const TkwArcR& a2, TFPoint* p1, TFPoint* p2) {
    TFPoint q1, q2;
    const int n = IntersectCircles(a1.Center, a2.Center, &q1, a1.Radius, a2.Radius, &q2);
    return CompactCandidates(n, q1, q2, p1, p2, [&](const TFPoint& q) {
        return IsPointOnArcR(a1, q) && IsPointOnArcR(a2, q);
    });
}

// Candidates come from the full circle and the infinite line, so each is checked against the
// segment's extent and the arc's angles. The tolerance 0 selects the length-based one in
// ClassifyPointToSegment.
int IntersectArcAndSegment(const TFPoint& c, const TkwLine& line, TFPoint* p1, TFPoint* p2,
                           double r, double start, double end) {
    TFPoint q1, q2;
    const int n = IntersectCircleAndLine(c, line, &q1, &q2, r);
    return CompactCandidates(n, q1, q2, p1, p2, [&](const TFPoint& q) {
        return IsPointOnLineSeg(line, q, 0) && IsAngleInArc(GetAngleOfVector(c, q, 0), start, end);
    });
}

int IntersectArcAndLine(const TkwArcR& arc, const TkwLine& line, TFPoint* p1, TFPoint* p2) {
    return IntersectArcAndSegment(arc.Center, line, p1, p2, arc.Radius, arc.AngleS, arc.AngleE);
}

// Filters in place: a surviving second point moves into p1, so the first count points are the
// valid ones. p2 is not read when count is 1.
void KeepPointsOnArc(const TFPoint& c, int& count, TFPoint& p1, TFPoint& p2, double start,
                     double end) {
    if (count <= 0) return;
    NormalizeArcAngles(start, end);
    const auto on = [&](const TFPoint& q) {
        return IsAngleInArc(GetAngleOfVector(c, q, 0), start, end);
    };
    const bool k1 = on(p1);
    if (count == 1) {
        count = k1 ? 1 : 0;
        return;
    }
    const bool k2 = on(p2);
    if (k1 && k2) return;
    if (k1) {
        count = 1;
    } else if (k2) {
        p1 = p2;
        count = 1;
    } else {
        count = 0;
    }
}

// A tangent point is r away from c and sqrt(d*d - r*r) away from p, because the radius meets the
// tangent at a right angle, so two circles locate it. For c = (0,0), r = 3 and p = (5,0), the
// second radius is 4 and the points are (1.8,-2.4) and (1.8,2.4). A point within or on the circle
// gives 0.
int GetTangentPoints(const TFPoint& c, const TFPoint& p, TFPoint* t1, TFPoint* t2, double r) {
    if (r <= kDefaultEps) return 0;
    const double d = DistanceFPointAbove(p, c, kDefaultEps);
    if (d <= r) return 0;
    TFPoint q1, q2;
    const int n = IntersectCircles(c, p, &q1, r, std::sqrt(d * d - r * r), &q2);
    if (n >= 1 && t1) *t1 = q1;
    if (n == 2 && t2) *t2 = q2;
    return n;
}

int GetTangentPointsOnArc(const TFPoint& c, const TFPoint& p, TFPoint* t1, TFPoint* t2, double r,
                          double start, double end) {
    TFPoint q1, q2;
    int n = GetTangentPoints(c, p, &q1, &q2, r);
    if (n > 0) KeepPointsOnArc(c, n, q1, q2, start, end);
    if (n >= 1 && t1) *t1 = q1;
    if (n == 2 && t2) *t2 = q2;
    return n;
}

int GetTangentPointsOnEllipticArc(const TFPoint& c, const TFPoint& majorAxis, const TFPoint& p,
                                  TFPoint* t1, TFPoint* t2, double start, double end,
                                  double ratio) {
    const double a = std::sqrt(DotFPoint(majorAxis, majorAxis));
    if (ratio == 1) return GetTangentPoints(c, p, t1, t2, a);
    const double b = a * ratio;
    const double phi = GetVectorAngle(majorAxis, 0);
    // Moves p into the ellipse's own frame, with the centre at the origin and the major axis along
    // X, where the tangent equations have no mixed terms.
    const TFPoint local = RotateFPointDeg(SubFPoint(p, c), -phi);
    const double g = local.X, h = local.Y;
    const double m = g * g - a * a;
    if (m == 0) return 0;
    // A quarter of the discriminant of m*k*k - 2*g*h*k + (h*h - b*b) = 0, whose roots are the
    // tangent slopes k. It is negative for a point inside the ellipse and zero for one on it.
    const double disc = (a * h) * (a * h) + (b * g) * (b * g) - (a * b) * (a * b);
    if (disc < 0) return 0;
    double slopes[2];
    int ns = 0;
    if (disc > 0) {
        slopes[ns++] = (g * h - std::sqrt(disc)) / m;
        slopes[ns++] = (g * h + std::sqrt(disc)) / m;
    } else {
        slopes[ns++] = g * h / m;
    }
    TFPoint found[2];
    int count = 0;
    for (int i = 0; i < ns; ++i) {
        const double k = slopes[i];
        const double w = (a * k) * (a * k) + b * b;
        if (w == 0) continue;
        // cc is where the tangent cuts the Y axis; x and y below are its contact point. For a = 2,
        // b = 1 and a local point (0,2), the slope 0.866 gives w = 4, cc = 2 and the contact
        // (-1.732, 0.5).
        const double cc = h - k * g;
        const double x = -a * a * k * cc / w;
        const double y = k * x + cc;
        TFPoint q = AddFPoint(RotateFPointDeg({x, y, 0}, phi), c);
        q.Z = p.Z;
        found[count++] = q;
    }
    if (count == 0) return 0;
    if (count < 2) found[1] = found[0];
    KeepPointsOnArc(c, count, found[0], found[1], start, end);
    // Both outputs are written whatever the count, so the caller must go by the returned number.
    if (t1) *t1 = found[0];
    if (t2) *t2 = found[1];
    return count;
}

}  // namespace ravlin
