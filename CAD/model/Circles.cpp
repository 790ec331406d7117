#include "CAD/model/Circles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Arcs.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/ThreadTables.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFCircle, TkwCADBasePolyline, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFArc, TkwDXFCircle, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFEllipse, TkwDXFArc, {})

namespace {

// Asked only of an arc.
double ArcHeightOf(const TkwDXFCircle* arc) {
    return static_cast<const TkwDXFArc*>(arc)->GetArcHeight();
}

}  // namespace

// The length, the area and an arc's height follow from the curve: written for readers of the
// file only.
std::array<TkwXmlField, 4> TkwDXFCircle::XmlFields() {
    return {{{kIdRadius, XmlProperty<&TkwDXFCircle::FRadius, &TkwDXFCircle::SetRadius>(this)},
             {kIdLength, XmlProperty<&TkwDXFCircle::Length, &XmlUnread>(this)},
             {kIdArea, XmlProperty<&TkwDXFCircle::Area, &XmlUnread>(this)},
             {kIdHeight, XmlProperty<&ArcHeightOf, &XmlUnread>(this)}}};
}

int32_t TkwDXFCircle::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwCADBasePolyline::SaveToXMLNode(node, mode);
    if (!node) return 0;
    const std::array<TkwXmlField, 4> fields = XmlFields();
    SaveXmlFields(node, mode, std::span(fields).first(XmlCurveFields()));
    return 0;
}

int32_t TkwDXFCircle::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = TkwCADBasePolyline::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFCircle::SetRadius(double value) {
    if (value > 1e-9) FRadius = value;
}

namespace {

// The cosines and sines of a whole turn cut into that many parts, kept per thread: a drawing's
// circles mostly share one count. The angles add up step by step, as any curve's do, so a
// point is the same with or without the table.
struct TkwWholeTurn {
    std::vector<std::pair<double, double>> Steps;
    // The first steps of the least and greatest cosine and sine.
    size_t MinCos = 0, MaxCos = 0, MinSin = 0, MaxSin = 0;
};

const TkwWholeTurn* WholeTurnTable(int32_t parts) {
    if (parts > 4096) return nullptr;
    return &KeptPerThread<TkwWholeTurn>(parts, [](int32_t n) {
        const double step = DegreesToRadians(360) / n;
        TkwWholeTurn turn;
        turn.Steps.resize(size_t(n) + 1);
        double a = 0;
        for (size_t i = 0; i < turn.Steps.size(); ++i) {
            const auto [cosine, sine] = turn.Steps[i] = {std::cos(a), std::sin(a)};
            a += step;
            if (cosine < turn.Steps[turn.MinCos].first) turn.MinCos = i;
            if (cosine > turn.Steps[turn.MaxCos].first) turn.MaxCos = i;
            if (sine < turn.Steps[turn.MinSin].second) turn.MinSin = i;
            if (sine > turn.Steps[turn.MaxSin].second) turn.MaxSin = i;
        }
        return turn;
    });
}

// The table when a curve of these parameters is a whole turn that walks it.
const TkwWholeTurn* WholeTurnOf(const TkwCurveParams& c, int32_t parts) {
    const bool whole = DegreesToRadians(c.StartAngle) == 0 &&
                       DegreesToRadians(c.EndAngle) == DegreesToRadians(360);
    return whole ? WholeTurnTable(parts) : nullptr;
}

// The point of a curve at an angle of the given cosine and sine, in object coordinates.
TFPoint CurvePoint(const TkwCurveParams& c, const TFPoint& centre, double cosine, double sine) {
    const double x = c.Major * cosine;
    const double y = c.Minor * sine;
    return {centre.X + x * c.Cos - y * c.Sin, centre.Y + x * c.Sin + y * c.Cos, centre.Z};
}

}  // namespace

template <class Visit>
void TkwDXFCircle::ForEachFlatPoint(int32_t parts, Visit visit, int32_t stride) const {
    const TkwCurveParams c = GetCurveParams();
    const double start = DegreesToRadians(c.StartAngle);
    const double end = DegreesToRadians(c.EndAngle);
    const double step = (end - start) / parts;
    const TFPoint centre = Point();
    // The last point ends the curve also when the stride does not reach it.
    const auto next = [parts, stride](int32_t i) {
        return i < parts ? std::min(i + stride, parts) : i + 1;
    };
    if (const TkwWholeTurn* turn = WholeTurnOf(c, parts)) {
        for (int32_t i = 0; i <= parts; i = next(i))
            visit(
                CurvePoint(c, centre, turn->Steps[size_t(i)].first, turn->Steps[size_t(i)].second));
        return;
    }
    // The angles add up step by step all the same, so a point skipped changes none kept.
    double a = start;
    for (int32_t i = 0, kept = 0; i <= parts; ++i, a += step)
        if (i == kept) {
            visit(CurvePoint(c, centre, std::cos(a), std::sin(a)));
            kept = next(i);
        }
}

std::optional<TFRect> TkwDXFCircle::WholeTurnBox(int32_t parts) const {
    const TkwCurveParams c = GetCurveParams();
    // An axis-aligned circle's coordinates grow with the cosine and sine of their step, as
    // rounding keeps order: the steps of the extreme cosines and sines give the box of all.
    if (c.Cos != 1 || c.Sin != 0 || c.Major != c.Minor || !(c.Major >= 0) ||
        !std::isfinite(c.Major))
        return std::nullopt;
    const TkwWholeTurn* turn = WholeTurnOf(c, parts);
    if (!turn) return std::nullopt;
    const TFPoint centre = Point();
    TFRect box = EmptyFRect();
    for (size_t i : {turn->MinCos, turn->MaxCos, turn->MinSin, turn->MaxSin})
        ExpandFRect(box, CurvePoint(c, centre, turn->Steps[i].first, turn->Steps[i].second));
    // Only the sign of a zero depends on which of its equals the walk meets first.
    for (double side : {box.Left, box.Right, box.Top, box.Bottom})
        if (side == 0) return std::nullopt;
    return box;
}

void TkwDXFCircle::AfterLoad(TkwDXFConverter* converter) {
    SetIsPLinegen(true);  // the dash pattern runs on around the whole curve
    // A thick curve is cut into dashes and raised, and simplifying drops points: those are
    // built now. A plain one keeps neither points nor box: both follow from a few numbers.
    const bool putOff = ZThick() == 0 && !IsSimplifyAngleSet();
    FPendingParts = putOff ? CircleParts() : 0;
    if (!putOff) Flatten(CircleParts());
    TkwCADBasePolyline::AfterLoad(converter);
}

TFRect TkwDXFCircle::Box() const {
    const int32_t pending = FPendingParts;
    if (pending <= 0) return TkwCADBasePolyline::Box();
    const TFPoint* extrusion = OwnExtrusion();
    if (!extrusion)
        if (const std::optional<TFRect> box = WholeTurnBox(pending)) return *box;
    TFRect box = EmptyFRect();
    ForEachFlatPoint(pending, [&box, extrusion](TFPoint p) {
        if (extrusion) OCSPointToWorld(p, *extrusion);
        ExpandFRect(box, p);
    });
    return box;
}

int32_t TkwDXFCircle::PointStride(double chordHeight) const {
    // Thick or simplified points are not the parts of the curve alone.
    const int32_t pending = FPendingParts;
    const int32_t parts = pending > 0 ? pending : FlatPoints().Count() - 1;
    if (ZThick() != 0 || parts < 2 || (pending <= 0 && parts != CircleParts())) return 1;
    const TkwCurveParams c = GetCurveParams();
    // An elliptic curve is a circle of its major radius squeezed: its chords stray no further.
    const double radius = std::max(std::fabs(c.Major), std::fabs(c.Minor));
    const double sweep = std::fabs(DegreesToRadians(c.EndAngle) - DegreesToRadians(c.StartAngle));
    if (!(chordHeight > 0) || !std::isfinite(radius) || !std::isfinite(sweep)) return 1;
    // A chord of angle a strays radius * (1 - cos(a / 2)) from its arc at the most.
    const double widest = 2 * std::acos(std::max(-1.0, 1 - chordHeight / radius));
    // A closed curve keeps four chords at least.
    const int32_t fewest = Closed() ? 4 : 1;
    for (int32_t stride = parts / fewest; stride > 1; --stride)
        if (parts % stride == 0 && sweep * stride / parts <= widest) return stride;
    return 1;
}

bool TkwDXFCircle::PutOffPoints(std::vector<TFPoint>& out, int32_t stride) const {
    // Points in the extrusion's plane go to the world as they are made and kept.
    const int32_t pending = FPendingParts;
    if (pending <= 0 || OwnExtrusion()) return false;
    out.clear();
    ForEachFlatPoint(
        pending, [&out](const TFPoint& p) { out.push_back(p); }, std::max(stride, 1));
    return true;
}

void TkwDXFCircle::MakePendingPoints() {
    // The count goes to 0 once the points and their box are there: what reads them goes by it.
    Flatten(FPendingParts);
    ExtrudePoints();
    TkwCADBasePolyline::UpdatePolyBox();
    FPendingParts = 0;
}

void TkwDXFCircle::Flatten(int32_t parts) {
    TFPointList& points = FlatPoints();
    points.Clear();
    points.SetCount(parts + 1);
    TFPoint* out = points.List();
    ForEachFlatPoint(parts, [&out](const TFPoint& p) { *out++ = p; });
}

void TkwDXFCircle::BuildPoints() {
    ApplyPatternToThickPoints(nullptr, Closed());
    ExtrudePoints();
}

TkwCurveParams TkwDXFCircle::GetCurveParams() const {
    return {FRadius, FRadius, 1, 0, 360, 0};
}

double TkwDXFCircle::Area() const {
    return std::numbers::pi * FRadius * FRadius;
}

double TkwDXFCircle::Length() const {
    return 2 * std::numbers::pi * FRadius;
}

void TkwDXFCircle::AssignEntity(const TkwDXFEntity* source) {
    TkwCADBasePolyline::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFCircle*>(source)) FRadius = s->FRadius;
}

// ---------------------------------------------------------------------------------------------

std::array<TkwXmlField, 2> TkwDXFArc::XmlFields() {
    return {{{kIdEndAngle, &FEndAngle}, {kIdStartAngle, &FStartAngle}}};
}

int32_t TkwDXFArc::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFCircle::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFArc::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                    IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFCircle::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFArc::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCircle::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFArc*>(source)) {
        FStartAngle = s->FStartAngle;
        FEndAngle = s->FEndAngle;
    }
}

bool TkwDXFArc::Closed() const {
    const double turns = (FEndAngle - FStartAngle) / 360;
    return std::fabs(turns - std::round(turns)) * 360 <= kDefaultEps;
}

TkwCurveParams TkwDXFArc::GetCurveParams() const {
    TkwCurveParams c = TkwDXFCircle::GetCurveParams();
    c.StartAngle = FStartAngle;
    c.EndAngle = FEndAngle;
    if (c.EndAngle < c.StartAngle) {
        c.StartAngle -= 360 * std::trunc(c.StartAngle / 360);
        if (c.EndAngle < c.StartAngle) c.EndAngle += 360;
    }
    return c;
}

double TkwDXFArc::Area() const {
    return GetArcSegmentArea(Arc());
}

double TkwDXFArc::Length() const {
    const TkwCurveParams c = TkwDXFArc::GetCurveParams();
    return FRadius * DegreesToRadians(c.EndAngle - c.StartAngle);
}

double TkwDXFArc::GetArcHeight() const {
    const TkwCurveParams c = TkwDXFArc::GetCurveParams();
    const TFPoint middle = PointAtAngle((c.StartAngle + c.EndAngle) / 2);
    const TFPoint chord = MidFPoint(StartPoint(), EndPoint());
    const double sq = SquaredDistanceFPoint(middle, chord);
    return sq <= kDefaultEps ? 0.0 : std::sqrt(sq);
}

void TkwDXFArc::SetArc(const TkwArcR& value) {
    SetPoint(value.Center);
    SetRadius(value.Radius);
    FStartAngle = value.AngleS;
    FEndAngle = value.AngleE;
}

TFPoint TkwDXFArc::PointAtAngle(double angle) const {
    const double a = DegreesToRadians(angle);
    const TFPoint c = Point();
    TFPoint p{c.X + FRadius * std::cos(a), c.Y + FRadius * std::sin(a), c.Z};
    if (OwnExtrusion()) OCSPointToWorld(p, *OwnExtrusion());
    return p;
}

// ---------------------------------------------------------------------------------------------

std::array<TkwXmlField, 2> TkwDXFEllipse::XmlFields() {
    return {{{kIdRadPt, &FRadPt}, {kIdRatio, &FRatio}}};
}

int32_t TkwDXFEllipse::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFArc::SaveToXMLNode(node, mode);
    if (!node) return 0;
    SaveXmlFields(node, mode, XmlFields());
    node->RemoveAttributeByName(XMLIdItems[kIdLineWeight].Name, true);
    return 0;
}

int32_t TkwDXFEllipse::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                        IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFArc::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFEllipse::AfterLoad(TkwDXFConverter* converter) {
    if (FIsExtruded && OwnExtrusion()) {
        FIsExtruded = false;
        TFPoint centre = Point();
        WorldToOCS(centre, *OwnExtrusion());
        SetPoint(centre);
        WorldToOCS(FRadPt, *OwnExtrusion());
    }
    FRadius = std::hypot(FRadPt.X, FRadPt.Y);
    TkwDXFArc::AfterLoad(converter);
}

void TkwDXFEllipse::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFArc::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFEllipse*>(source)) {
        FIsExtruded = s->FIsExtruded;
        FRadPt = s->FRadPt;
        FRatio = s->FRatio;
    }
}

TkwCurveParams TkwDXFEllipse::GetCurveParams() const {
    TkwCurveParams c = TkwDXFArc::GetCurveParams();
    if (FStartAngle < FEndAngle && FEndAngle >= 360) {
        c.StartAngle = FStartAngle;
        c.EndAngle = std::min(FEndAngle, FStartAngle + 360);
    }
    c.Minor = c.Major * FRatio;
    if (FRadius > 1e-10) {
        c.Cos = FRadPt.X / FRadius;
        c.Sin = FRadPt.Y / FRadius;
    }
    return c;
}

double TkwDXFEllipse::Angle() const {
    if (FRadPt.X != 0) return std::atan2(FRadPt.Y, FRadPt.X);
    return DegreesToRadians(FRadPt.Y >= 0 ? 90.0 : 270.0);
}

}  // namespace ravlin
