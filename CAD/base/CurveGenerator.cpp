/*
 * Turns bulge arcs, elliptic arcs, Bezier curves and B-splines into runs of points and appends
 * them to one output list. A caller first picks the target with SetListAndProc or SetBaseList,
 * which also settles the list type, and may set the part counts or the approximation quality. The
 * curve methods then take the lock, compute points in double precision and hand them to Emit,
 * which converts each point to the form that list type stores. Circle, cubic and B-spline curves
 * use fixed part counts, while the quadratic spline splits itself until it is flat enough.
 */
#include "CAD/base/CurveGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CAD/base/VectorMath.h"

namespace ravlin {

namespace {

constexpr double kApproximationScale[7] = {1.0, 1e-6, 0.005, 0.1, 1.0, 5.0, 10.0};
// Sizes the stack arrays of the basis evaluation, which hold degree + 1 values; a higher degree
// would write past their ends.
constexpr int kMaxDegree = 9;
// A parameter step finer than this many points per knot span is coarsened, so that a tiny or
// damaged step cannot stall the flattening.
constexpr int kMaxStepsPerSpan = 4096;

// Keeps at least a triangle's worth of parts, so the divisions by the part count never meet 0: 0
// gives 3 and 1000 gives 255.
uint32_t LimitParts(uint32_t v) {
    return std::clamp<uint32_t>(v, 3, 255);
}

// Knot reads clamp the index into the list: a knot vector shorter than the curve needs reads
// as padded by its last knot. The list must not be empty.
struct Knots {
    std::span<const float> K;
    double operator[](int64_t i) const {
        if (i < 0) i = 0;
        if (i >= static_cast<int64_t>(K.size())) i = static_cast<int64_t>(K.size()) - 1;
        return K[static_cast<size_t>(i)];
    }
};

// The degree + 1 basis functions that are not zero on the span, by the triangular
// Cox-de Boor scheme; a term whose knot difference is 0 counts 0.
void BasisFunctions(int64_t span, double t, int degree, const Knots& k, double* n) {
    double left[kMaxDegree + 1], right[kMaxDegree + 1];
    // Each pass raises the degree by one in place, with saved carrying the share that belongs to
    // the next function. For degree 1 on the knots 0 and 1 with t = 0.25, left[1] is 0.25 and
    // right[1] is 0.75, so n becomes 0.75, 0.25.
    n[0] = 1;
    for (int j = 1; j <= degree; ++j) {
        left[j] = t - k[span + 1 - j];
        right[j] = k[span + j] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            const double temp = den != 0 ? n[r] / den : 0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
}

}  // namespace

TkwGeneratorShapeEdge::TkwGeneratorShapeEdge() {
    SetQualityApproximation(0);
}

void TkwGeneratorShapeEdge::SetNumberCirclePart(uint32_t AValue) {
    FNumberCirclePart = LimitParts(AValue);
}

void TkwGeneratorShapeEdge::SetNumberSplinePart(uint32_t AValue) {
    FNumberSplinePart = LimitParts(AValue);
}

void TkwGeneratorShapeEdge::SetQualityApproximation(uint32_t AValue) {
    // Caps the index to the seven rows of the scale table. Only Subdivide reads the tolerances set
    // below. A larger scale makes them tighter: quality 0 (scale 1) gives 0.5 and 4, quality 6
    // (scale 10) gives 0.005 and 0.4.
    FQualityApproximation = std::min<uint32_t>(AValue, 6);
    FRecursionLimit = 16;
    const double s = kApproximationScale[FQualityApproximation];
    FDistanceToleranceSquare = 0.5 / (s * s);
    FDistanceToleranceManhattan = 4 / s;
}

void TkwGeneratorShapeEdge::SetListAndProc(TList* AList, TkwProcAddPointInList AProc,
                                           TkwCreatePPoint ACreatePoint) {
    FList = AList;
    FAddPoint = AProc;
    FCreatePoint = ACreatePoint;
    // A null list selects ltNil, which turns output off; CreateBulgesArc still returns its arc in
    // that state.
    FListType = AList ? ltList : ltNil;
}

void TkwGeneratorShapeEdge::SetBaseList(TkwBaseList* AList) {
    FList = AList;
    FAddPoint = nullptr;
    FListType = AList ? AList->ListType() : ltNil;
}

int TkwGeneratorShapeEdge::Lock() {
    FLock.lock();
    // The depth changes only while the lock is held, here after locking and in Unlock before
    // releasing, so it needs no protection of its own.
    return ++FLockDepth;
}

void TkwGeneratorShapeEdge::Unlock() {
    --FLockDepth;
    FLock.unlock();
}

namespace {

using FPointItems = TkwTypedList<TFPoint, ltFPoint>;
using F2DPointItems = TkwTypedList<TF2DPoint, ltF2DPoint>;
using DoubleItems = TkwTypedList<double, ltDouble>;

// Grows geometrically: reserving the exact size before every curve would copy the list
// over and over.
void Grow(TkwBaseList* AList, int64_t AItems) {
    // Counted in 64 bits so that the sum cannot overflow. With 90 items, a capacity of 100 and 20
    // more to come, 110 are needed and the capacity doubles to 200. A need beyond INT32_MAX
    // reserves nothing.
    const int64_t need = int64_t(AList->Count()) + AItems;
    if (need <= AList->Capacity() || need > INT32_MAX) return;
    AList->SetCapacity(int32_t(
        std::min<int64_t>(std::max<int64_t>(need, 2 * int64_t(AList->Capacity())), INT32_MAX)));
}

}  // namespace

bool TkwGeneratorShapeEdge::HasOutput() const {
    if (!FList) return false;
    switch (FListType) {
        case ltList:
            // A plain TList has no point format of its own, so one of the two callbacks must
            // supply it.
            return FAddPoint || FCreatePoint;
        case ltFPoint:
        case ltF2DPoint:
        case ltDouble:
            return true;
        default:
            return false;
    }
}

void TkwGeneratorShapeEdge::Reserve(size_t APoints) {
    if (!FList) return;
    switch (FListType) {
        case ltFPoint:
        case ltF2DPoint:
            Grow(static_cast<TkwBaseList*>(FList), int64_t(APoints));
            break;
        case ltDouble:
            // Emit stores a point in a list of doubles as three items, X, Y and Z.
            Grow(static_cast<TkwBaseList*>(FList), 3 * int64_t(APoints));
            break;
        default:
            break;
    }
}

// The caller holds the lock.
void TkwGeneratorShapeEdge::Emit(const TFPoint& P) {
    if (!FList) return;
    switch (FListType) {
        case ltList: {
            auto* list = static_cast<TList*>(FList);
            // When both callbacks are set, the creating one wins and FAddPoint is not called.
            if (FCreatePoint)
                list->Add(FCreatePoint(P.X, P.Y, P.Z));
            else if (FAddPoint)
                FAddPoint(list, P);
            break;
        }
        case ltFPoint:
            // The pointer goes back to TkwBaseList, the type SetBaseList stored, before it is
            // narrowed to the typed list.
            static_cast<FPointItems*>(static_cast<TkwBaseList*>(FList))->Add(P);
            break;
        case ltF2DPoint:
            static_cast<F2DPointItems*>(static_cast<TkwBaseList*>(FList))->Add({P.X, P.Y});
            break;
        case ltDouble: {
            auto* list = static_cast<DoubleItems*>(static_cast<TkwBaseList*>(FList));
            list->Add(P.X);
            list->Add(P.Y);
            list->Add(P.Z);
            break;
        }
        default:
            break;
    }
}

TkwArcR TkwGeneratorShapeEdge::CreateBulgesArc(const TFPoint& P1, const TFPoint& P2, double Bulge) {
    std::lock_guard guard(FLock);
    TkwArcR arc;
    const double mx = (P1.X + P2.X) / 2, my = (P1.Y + P2.Y) / 2;
    const double hx = P1.X - mx, hy = P1.Y - my;
    if (Bulge == 0 || !std::isfinite(Bulge)) {
        // A straight segment: no circle to speak of.
        arc.Center = {mx, my, P1.Z};
        if (FListType != ltNil) {
            Emit(P1);
            Emit(P2);
        }
        return arc;
    }
    // (sx, sy) is the top of the arc, Bulge half-chords away from the chord's middle; the centre
    // lies on the same perpendicular. For P1 = (1, 0), P2 = (-1, 0) and Bulge 0.5, the top is (0,
    // 0.5), w is 0.75, the centre is (0, -0.75) and the radius 1.25.
    const double sx = mx - Bulge * hy, sy = my + Bulge * hx;
    const double w = (1 - Bulge * Bulge) / (2 * Bulge);
    const double cx = mx + w * hy, cy = my - w * hx;
    const double r = std::hypot(sx - cx, sy - cy);
    const auto direction = [&](const TFPoint& p) {
        double a = std::atan2(p.Y - cy, p.X - cx);
        if (a < 0) a += 2 * std::numbers::pi;
        return a;
    };
    double a1 = direction(P1), a2 = direction(P2);
    // A positive bulge runs counterclockwise from P1 to P2 and a negative one clockwise, so one
    // angle drops by a full turn when the order is against that. With a1 = 270 and a2 = 90 degrees
    // and a positive bulge, a1 becomes -90 and the sweep passes through 0.
    if (Bulge > 0 && a1 > a2) a1 -= 2 * std::numbers::pi;
    if (Bulge < 0 && a1 < a2) a2 -= 2 * std::numbers::pi;
    arc.Center = {cx, cy, P1.Z};
    arc.Radius = r;
    arc.AngleS = a2 * 180 / std::numbers::pi;
    arc.AngleE = a1 * 180 / std::numbers::pi;
    // The result holds degrees in rising order whatever the direction of travel, so AngleS can be
    // negative for an arc that crosses 0.
    if (arc.AngleS > arc.AngleE) std::swap(arc.AngleS, arc.AngleE);
    if (FListType == ltNil) return arc;

    const uint32_t n = FNumberCirclePart;
    // The step is negative for a counterclockwise arc, and subtracting it below then raises the
    // angle. P1 and P2 themselves go out as the ends, so neighbouring segments meet without
    // rounding gaps; Z moves evenly between them.
    const double step = (a1 - a2) / n;
    const double dz = (P2.Z - P1.Z) / n;
    Reserve(n + 1);
    Emit(P1);
    for (uint32_t k = 1; k < n; ++k) {
        const double theta = a1 - k * step;
        Emit({cx + r * std::cos(theta), cy + r * std::sin(theta), P1.Z + k * dz});
    }
    Emit(P2);
    return arc;
}

void TkwGeneratorShapeEdge::CreateEllipticArc(const TFPoint& ACenter, const TFPoint& ARatPoint,
                                              double ARation, double AStartAngle,
                                              double AEndAngle) {
    std::lock_guard guard(FLock);
    if (!HasOutput()) return;
    const double l = Hypot3Eps(0, ARatPoint.Y, ARatPoint.X);
    // The cosine and sine of the major axis direction. ARatPoint is a vector from the centre, not
    // a position; when its length is about zero this fixed direction avoids dividing by it.
    double c = 0, s = 1;
    if (!IsZero(l)) {
        c = ARatPoint.X / l;
        s = ARatPoint.Y / l;
    }
    const double minor = l * ARation;
    double sa = AStartAngle, ea = AEndAngle;
    // Brings a start beyond the end back by whole turns, so the sweep runs forward. From 350 to 10
    // the start becomes -10 and the sweep is 20 degrees; from 90 to 45 the start stays and the end
    // becomes 405. Equal angles are left alone and give a sweep of 0, so a full ellipse needs 0
    // and 360.
    if (sa > ea) {
        sa -= 360 * std::nearbyint(sa / 360);
        if (ea < sa) ea += 360;
    }
    sa *= std::numbers::pi / 180;
    ea *= std::numbers::pi / 180;
    const uint32_t n = FNumberCirclePart;
    const double step = (ea - sa) / n;
    Reserve(n + 1);
    for (uint32_t k = 0; k <= n; ++k) {
        const double theta = sa + k * step;
        const double ct = std::cos(theta), st = std::sin(theta);
        // Theta is the parameter of the ellipse, not the direction from the centre: the point is
        // built along the major and minor axes and then turned by (c, s).
        Emit({ACenter.X + c * l * ct - s * minor * st, ACenter.Y + s * l * ct + c * minor * st,
              ACenter.Z});
    }
}

void TkwGeneratorShapeEdge::CreateCubicSpline(const TFPoint& APoint1, const TFPoint& APoint2,
                                              const TFPoint& APoint3, const TFPoint& APoint4) {
    std::lock_guard guard(FLock);
    if (!HasOutput()) return;
    const uint32_t n = FNumberSplinePart;
    Reserve(n + 2);
    Emit(APoint1);
    // An integer count of steps: a sum of 1/n steps may fall either side of 1.
    for (uint32_t k = 0; k < n; ++k) {
        // Step 0 yields APoint1 a second time, so n + 2 points go out, as reserved. The loop stops
        // short of t = 1, where APoint4 is added exactly.
        const double t = double(k) / n, u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
        Emit({b0 * APoint1.X + b1 * APoint2.X + b2 * APoint3.X + b3 * APoint4.X,
              b0 * APoint1.Y + b1 * APoint2.Y + b2 * APoint3.Y + b3 * APoint4.Y,
              b0 * APoint1.Z + b1 * APoint2.Z + b2 * APoint3.Z + b3 * APoint4.Z});
    }
    Emit(APoint4);
}

void TkwGeneratorShapeEdge::Subdivide(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3,
                                      int ADepth) {
    // Halves the curve by de Casteljau's midpoints: m lies on the curve, and P1, m12, m and m,
    // m23, P3 control the two halves.
    const TFPoint m12 = MidFPoint2D(P1, P2), m23 = MidFPoint2D(P2, P3);
    const TFPoint m = MidFPoint2D(m12, m23);
    const double dx = P3.X - P1.X, dy = P3.Y - P1.Y;
    const double ex = P2.X - P3.X, ey = P2.Y - P3.Y;
    // Twice the area of the control triangle, which is the chord length times the distance of P2
    // from the chord. Comparing squares avoids a root. At quality 0, (0, 0), (5, 0.5), (10, 0)
    // give d = 5 and 25 <= 50, so the piece is flat; with P2 at (5, 1), 100 > 50 and it splits.
    const double d = std::fabs(ex * dy - ey * dx);
    bool flat;
    // With the points in line, or the ends together, the distance to the chord says nothing, so
    // the test is how far P2 lies from the middle of P1 and P3.
    if (d <= 1e-30)
        flat = std::fabs(2 * P2.X - P1.X - P3.X) + std::fabs(2 * P2.Y - P1.Y - P3.Y) <=
               FDistanceToleranceManhattan;
    else
        flat = d * d <= (dx * dx + dy * dy) * FDistanceToleranceSquare;
    if (flat) {
        Emit(m);
        return;
    }
    // Bounds the recursion: pieces at depth 15 still split, and one at depth 16 that is not flat
    // adds no point.
    if (FRecursionLimit >= ADepth + 1) {
        Subdivide(P1, m12, m, ADepth + 1);
        Subdivide(m, m23, P3, ADepth + 1);
    }
}

void TkwGeneratorShapeEdge::CreateQuadraticSpline(const TFPoint& APoint1, const TFPoint& APoint2,
                                                  const TFPoint& APoint3) {
    std::lock_guard guard(FLock);
    if (!HasOutput()) return;
    // Only points between the ends are emitted; APoint1 and APoint3 themselves are not added here.
    Subdivide(APoint1, APoint2, APoint3, 0);
}

void TkwGeneratorShapeEdge::CreateSplineByKnots(std::span<const TFPoint> AControls,
                                                std::span<const float> AKnots, double AIncT) {
    std::lock_guard guard(FLock);
    if (FListType == ltNil || AControls.empty()) return;
    const int64_t n = static_cast<int64_t>(AControls.size());
    Emit(AControls[0]);
    // Without knots there is no curve to evaluate; the end points keep the entity in place.
    if (n >= 4 && !AKnots.empty()) {
        double inc = AIncT;
        // The negated comparison also catches NaN. The step is a fraction of each knot span, not a
        // distance in knot units: 0.25 gives four points per span, and 1 or more gives just the
        // span's start.
        if (!(inc > 0) || !std::isfinite(inc)) inc = 1.0 / FNumberSplinePart;
        if (inc < 1.0 / kMaxStepsPerSpan) inc = 1.0 / kMaxStepsPerSpan;
        const Knots k{AKnots};
        double basis[4];
        // Span i of a cubic depends on controls i - 3 to i, so i starts at 3 and stays below n.
        // Repeated knots make empty spans, which are skipped.
        for (int64_t i = 3; i < n; ++i) {
            const double k0 = k[i], k1 = k[i + 1];
            if (!std::isfinite(k0) || !std::isfinite(k1) || !(k1 > k0)) continue;
            const double width = k1 - k0;
            // An integer count per span: t never gets lost in the magnitude of the knots.
            for (int step = 0; step < kMaxStepsPerSpan; ++step) {
                const double f = step * inc;
                if (f >= 1) break;
                const double t = k0 + f * width;
                BasisFunctions(i, t, 3, k, basis);
                TFPoint p;
                for (int j = 0; j < 4; ++j) {
                    const TFPoint& c = AControls[static_cast<size_t>(i - 3 + j)];
                    p.X += basis[j] * c.X;
                    p.Y += basis[j] * c.Y;
                    p.Z += basis[j] * c.Z;
                }
                Emit(p);
            }
        }
    }
    Emit(AControls[static_cast<size_t>(n - 1)]);
}

void TkwGeneratorShapeEdge::CreateBSpline(std::span<const TFPoint> AControls,
                                          std::span<const float> AKnots,
                                          std::span<const float> AWeights, int ADegree) {
    std::lock_guard guard(FLock);
    if (FListType == ltNil || !IsBSpline(ADegree)) return;
    const int64_t n = static_cast<int64_t>(AControls.size());
    const int64_t count = static_cast<int64_t>(AKnots.size());
    const int64_t nw = static_cast<int64_t>(AWeights.size());
    const bool rational = !AWeights.empty();
    // Knots come from files: a vector that is not finite and non-decreasing cannot be
    // evaluated, and any evaluation counts as failed.
    bool valid = count >= 2;
    // The binary search in evaluate relies on this order.
    for (int64_t i = 0; valid && i < count; ++i)
        valid = std::isfinite(AKnots[i]) && (i == 0 || AKnots[i] >= AKnots[i - 1]);
    bool failed = !valid;
    if (valid) {
        const Knots k{AKnots};
        const uint32_t parts = FNumberSplinePart;
        const auto evaluate = [&](double t, TFPoint& p) {
            // The largest span 1..count-2 that holds t and is not empty.
            int64_t span = 0;
            const auto it = std::upper_bound(AKnots.begin(), AKnots.end(), t);
            // Steps back from the last knot not above t over empty spans. For the knots 0 0 0 0 1
            // 1 1 1 and t = 1, the search starts at 6 and settles on span 3, so the curve's end is
            // still evaluated.
            for (int64_t j = std::min<int64_t>((it - AKnots.begin()) - 1, count - 2); j >= 1; --j) {
                if (k[j] < k[j + 1] && k[j] <= t && t <= k[j + 1]) {
                    span = j;
                    break;
                }
                if (k[j + 1] < t) break;
            }
            // Keeps the first control index, span - ADegree, from going negative; the check below
            // keeps the last one inside the list.
            span = std::max<int64_t>(span, ADegree);
            if (span >= n) return false;
            double basis[kMaxDegree + 1];
            BasisFunctions(span, t, ADegree, k, basis);
            p = {0, 0, 0};
            double w = 0;
            for (int j = 0; j <= ADegree; ++j) {
                const int64_t idx = span - ADegree + j;
                TFPoint c = AControls[static_cast<size_t>(idx)];
                if (rational && idx < nw) {
                    const double wi = AWeights[static_cast<size_t>(idx)];
                    c = MultiplyFPoint(c, wi);
                    w += basis[j] * wi;
                }
                p.X += basis[j] * c.X;
                p.Y += basis[j] * c.Y;
                p.Z += basis[j] * c.Z;
            }
            // A rational point is the weighted sum divided by the summed weights; a sum of about
            // zero leaves it undivided.
            if (rational && !IsZero(w)) p = MultiplyFPoint(p, 1 / w);
            return true;
        };
        for (int64_t i = 0; i + 1 < count; ++i) {
            const double k0 = AKnots[i];
            const double d = (double(AKnots[i + 1]) - k0) / parts;
            // A repeated knot has no length to sample. Other spans emit both their ends, so a knot
            // between two such spans is evaluated twice.
            if (d == 0) continue;
            Reserve(parts + 1);
            for (uint32_t e = 0; e <= parts; ++e) {
                TFPoint p;
                // The span's last point sits on its knot, not a rounding step past it.
                const double t = e == parts ? double(AKnots[i + 1]) : k0 + e * d;
                if (evaluate(t, p))
                    Emit(p);
                else
                    failed = true;
            }
        }
    }
    // One failed evaluation is enough to close the run on the last control. With unusable knots
    // this is the only point emitted.
    if (failed && n >= 2) Emit(AControls[static_cast<size_t>(n - 1)]);
}

}  // namespace ravlin
