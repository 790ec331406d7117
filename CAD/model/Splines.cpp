/*
 * Turns a spline's stored data into the flat point chain, and copies, saves and loads that data.
 * AfterLoad empties the chain, then BuildCurve picks one of three ways: the fit points joined
 * straight, a cubic interpolated through them, or a curve from the control points. The
 * interpolation measures the chord length first, because FitEndDerivative scales unit tangents by
 * it, then solves each axis for its derivatives and samples the spans. BuildPoints falls back on
 * the bare fit points when the chain is still empty.
 */
#include "CAD/model/Splines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFSpline, TkwCADBasePolyline, {})

namespace {
// Comes to 16777216 points. InterpolateThrough lowers the parts per span to suit, so 8388608 spans
// asked for 16 parts get 2.
constexpr int64_t kMaxChainPoints = int64_t(1) << 24;

bool IsZeroVector(const TFPoint& p) {
    return p.X == 0 && p.Y == 0 && p.Z == 0;
}

// Derivatives of the C2 cubic through values f at parameters with steps h; a start or end
// derivative given (not NaN) replaces the natural end condition.
std::vector<double> SolveDerivatives(const std::vector<double>& f, const std::vector<double>& h,
                                     double start, double end) {
    // Needs at least two values and non-zero steps, since the end rows read f[1] and f[n - 2] and
    // divide by h. Row i states a[i] * d[i - 1] + b[i] * d[i] + c[i] * d[i + 1] = r[i]. For f = 0,
    // 1, 0 with steps of 0.5 and both ends free, r is 6, 0, -6 and the derivatives are 3, 0, -3.
    const size_t n = f.size();
    std::vector<double> a(n, 0), b(n, 2), c(n, 0), r(n, 0);
    if (std::isnan(start)) {
        c[0] = 1;
        r[0] = 3 * (f[1] - f[0]) / h[0];
    } else {
        b[0] = 1;
        r[0] = start;
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sum = h[i - 1] + h[i];
        const double d = h[i - 1] / sum, e = h[i] / sum;
        a[i] = e;
        c[i] = d;
        r[i] = 3 * (d * (f[i + 1] - f[i]) / h[i] + e * (f[i] - f[i - 1]) / h[i - 1]);
    }
    if (std::isnan(end)) {
        a[n - 1] = 1;
        r[n - 1] = 3 * (f[n - 1] - f[n - 2]) / h[n - 2];
    } else {
        a[n - 1] = 0;
        b[n - 1] = 1;
        r[n - 1] = end;
    }
    // Forward elimination, then back substitution.
    for (size_t i = 1; i < n; ++i) {
        // No row exchange is needed: a and c lie between 0 and 1, and the pivots stay at 1 or
        // above.
        const double m = a[i] / b[i - 1];
        b[i] -= m * c[i - 1];
        r[i] -= m * r[i - 1];
    }
    std::vector<double> d(n);
    d[n - 1] = r[n - 1] / b[n - 1];
    for (size_t i = n - 1; i-- > 0;) d[i] = (r[i] - c[i] * d[i + 1]) / b[i];
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lists

TFPoint TkwDXFSpline::GetControlPoint(int32_t index) const {
    return index >= 0 && index < FControls.Count() ? FControls[index] : TFPoint{};
}

TFPoint TkwDXFSpline::GetFitPoint(int32_t index) const {
    if (index >= 0 && index < FFit.Count()) return FFit[index];
    // The test index > 0 keeps an empty closed spline from reading FFit[0]. With four fit points,
    // index 4 gives the first again and index 5 the zero point.
    if (Closed() && index == FFit.Count() && index > 0) return FFit[0];
    return {};
}

double TkwDXFSpline::GetKnot(int32_t index) const {
    return index >= 0 && index < FKnots.Count() ? FKnots[index] : 0.0;
}

double TkwDXFSpline::GetWeight(int32_t index) const {
    return index >= 0 && index < FWeights.Count() ? FWeights[index] : 0.0;
}

void TkwDXFSpline::ClearLists() {
    FControls.Clear();
    FFit.Clear();
    FKnots.Clear();
    FWeights.Clear();
}

void TkwDXFSpline::BeforeFree() {
    TkwCADBasePolyline::BeforeFree();
    ClearLists();
}

void TkwDXFSpline::ReleaseItems() {
    TkwCADBasePolyline::ReleaseItems();
    FControls.Clear(true);
    FFit.Clear(true);
    FKnots.Clear(true);
    FWeights.Clear(true);
}

void TkwDXFSpline::AssignEntity(const TkwDXFEntity* source) {
    TkwCADBasePolyline::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFSpline*>(source);
    if (!s || s == this) return;
    FFlagsExtented = s->FFlagsExtented;
    FDegree = s->FDegree;
    FBeginningTangent = s->FBeginningTangent;
    FEndingTangent = s->FEndingTangent;
    FControls.Assign(s->FControls);
    FFit.Assign(s->FFit);
    FKnots.Assign(s->FKnots);
    FWeights.Assign(s->FWeights);
}

// ---------------------------------------------------------------------------------------------
// Building the points

void TkwDXFSpline::AfterLoad(TkwDXFConverter* converter) {
    // Must precede BuildCurve: BuildFitPolyline appends, so a second load would otherwise lengthen
    // the old chain.
    FlatPoints().Clear();
    DropExtrusion();
    BuildCurve(SplineParts());
    TkwCADBasePolyline::AfterLoad(converter);
}

// The fit polyline flag wins even when control points exist. Equal counts, say four controls and
// four fit points, go to the controls, because IsByAngles asks for strictly fewer.
void TkwDXFSpline::BuildCurve(int32_t parts) {
    if (UsesFitPolyline())
        BuildFitPolyline();
    else if (IsByAngles())
        InterpolateThrough(FFit, parts);
    else
        BuildControlSpline(parts);
}

void TkwDXFSpline::BuildPoints() {
    TFPointList& points = FlatPoints();
    if (points.Count() > 0 || !IsByAngles()) return;
    for (TFPoint p : FFit) {
        p.Z = 0;
        points.Add(p);
    }
}

void TkwDXFSpline::BuildFitPolyline() {
    TFPointList& points = FlatPoints();
    // Each point is compared with the last one kept, so only neighbours merge; FFit itself stays
    // as it was.
    for (const TFPoint& p : FFit)
        if (points.Count() == 0 || !IsEqualFPoints(points.Last(), p, kDefaultEps)) points.Add(p);
}

TFPoint TkwDXFSpline::FitEndDerivative(bool atEnd, double) const {
    const TFPoint t = atEnd ? FEndingTangent : FBeginningTangent;
    // DXF stores a unit direction, scaled here to the chord length; newer DWG stores the
    // derivative itself, which is used as it stands.
    const double length = std::sqrt(t.X * t.X + t.Y * t.Y + t.Z * t.Z);
    // An infinite or NaN length yields the zero vector, which InterpolateThrough takes as a free
    // end. With a chord length of 10, the tangent (1, 0, 0) becomes (10, 0, 0), while (4, 0, 0)
    // passes unchanged.
    if (!std::isfinite(length)) return {};
    if (std::fabs(length - 1) <= 1e-6) return {t.X * FLen, t.Y * FLen, t.Z * FLen};
    return t;
}

void TkwDXFSpline::InterpolateThrough(TFPointList& points, int32_t parts) {
    // Repeated points carry no span: they leave the list for good.
    FLen = 0;
    // The index advances only when a point is kept, since Delete moves the next one into its
    // place. An exact repeat would give a zero step, by which SolveDerivatives divides.
    for (int32_t i = 1; i < points.Count();) {
        const double d = std::sqrt(SquaredDistanceFPoint(points[i], points[i - 1]));
        if (d == 0) {
            points.Delete(i);
            continue;
        }
        FLen += d;
        ++i;
    }
    const int32_t n = points.Count();
    if (n < 2 || !(FLen > 0) || !std::isfinite(FLen)) return;
    std::vector<double> u(size_t(n), 0), h(size_t(n - 1));
    for (int32_t i = 1; i < n; ++i)
        u[size_t(i)] =
            u[size_t(i - 1)] + std::sqrt(SquaredDistanceFPoint(points[i], points[i - 1])) / FLen;
    u[size_t(n - 1)] = 1;
    for (int32_t i = 0; i + 1 < n; ++i) h[size_t(i)] = u[size_t(i + 1)] - u[size_t(i)];

    const TFPoint t0 = FitEndDerivative(false, h.front());
    const TFPoint t1 = FitEndDerivative(true, h.back());
    std::vector<double> d[3];
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<double> f(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) f[size_t(i)] = points[i].V(axis);
        // Only a wholly zero tangent frees an end: for (5, 0, 0) the Y and Z slopes are held at 0,
        // not left open.
        const double start = IsZeroVector(t0) ? NAN : t0.V(axis);
        const double end = IsZeroVector(t1) ? NAN : t1.V(axis);
        d[axis] = SolveDerivatives(f, h, start, end);
    }
    // Millions of fit points from a damaged file must not multiply past what a list can hold.
    if (int64_t(n - 1) * parts > kMaxChainPoints)
        parts = int32_t(std::max<int64_t>(1, kMaxChainPoints / (n - 1)));
    FlatPoints().SetCount((n - 1) * parts);
    TFPoint* out = FlatPoints().List();
    for (int32_t j = 0; j + 1 < n; ++j) {
        const TFPoint a = points[j], b = points[j + 1];
        const double hj = h[size_t(j)];
        for (int32_t k = 0; k < parts; ++k) {
            // Here t stops short of 1, as a span's end is the next span's start. The derivatives
            // are per unit of the whole parameter, so hj scales them to the span: at t = 0.5 both
            // points weigh 0.5 and the derivatives hj / 8 and -hj / 8.
            const double t = double(k) / parts, s = 1 - t;
            const double ha = s * s * (1 + 2 * t), hb = t * t * (3 - 2 * t);
            const double da = hj * t * s * s, db = -hj * t * t * s;
            TFPoint p;
            for (int axis = 0; axis < 3; ++axis)
                p.V(axis) = a.V(axis) * ha + b.V(axis) * hb + d[axis][size_t(j)] * da +
                            d[axis][size_t(j + 1)] * db;
            *out++ = p;
        }
    }
    FlatPoints().SetLast(points.Last());
}

void TkwDXFSpline::BuildControlSpline(int32_t parts) {
    if (FControls.Count() < FFit.Count()) return;
    if (FKnots.Count() == 0) {
        FlatPoints().Assign(FControls);
        return;
    }
    TkwGeneratorShapeEdge generator;
    generator.SetNumberSplinePart(uint32_t(parts));
    generator.SetBaseList(&FlatPoints());
    if (TkwGeneratorShapeEdge::IsBSpline(FDegree)) {
        generator.CreateBSpline(FControls, FKnots, (FFlags & FlagRational) ? &FWeights : nullptr,
                                FDegree);
    } else {
        // The step is 0.125 for eight parts, but a fixed 0.01 when there are fewer than two fit
        // points and the fourth and fifth controls coincide in X and Y.
        double step = 1.0 / parts;
        if (FFit.Count() < 2 && FControls.Count() > 4 && FControls[3].X == FControls[4].X &&
            FControls[3].Y == FControls[4].Y)
            step = 0.01;
        generator.CreateSplineByKnots(FControls, FKnots, step);
    }
    generator.SetBaseList(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Extended data and XML

bool TkwDXFSpline::WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) {
    if (!IsEqualText(appID, GetInternalAppName())) return false;
    data.AddString(1001, GetInternalAppName());
    data.AddString(1002, "{");
    return true;
}

void TkwDXFSpline::WriteExtDataFooter(TkwCADExtendedData& data) {
    data.AddString(1002, "}");
}

bool TkwDXFSpline::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    // The flag is tested first so that no header is written without a body; a foreign application
    // name adds nothing before the base takes over.
    if (FFlagsExtented != 0 && WriteExtDataHeader(data, appID)) {
        data.AddInt16(1070, 70);
        data.AddInt(1071, FFlagsExtented);
        WriteExtDataFooter(data);
        return true;
    }
    return TkwCADBasePolyline::GetExtData(data, appID);
}

int32_t TkwDXFSpline::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwCADBasePolyline::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

std::array<TkwXmlField, 7> TkwDXFSpline::XmlFields() {
    using S = TkwDXFSpline;
    // Saving and loading share this table, so a new entry serves both; the array size must grow
    // with it.
    return {{{kIdDegree, &FDegree},
             {kIdStartTangentVector, &FBeginningTangent},
             {kIdEndTangentVector, &FEndingTangent},
             {kIdControlPoints, XmlListChild<&S::FControls>(this)},
             {kIdFitPoints, XmlListChild<&S::FFit>(this)},
             {kIdKnotsPoints, XmlListChild<&S::FKnots>(this)},
             {kIdWeights, XmlListChild<&S::FWeights>(this)}}};
}

int32_t TkwDXFSpline::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = TkwCADBasePolyline::LoadXMLAttribute(id, node, result, isChild);
    // The base has first claim; -1 from it lets the spline's own fields be tried.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

}  // namespace ravlin
