/*
 * Holds the edges of a 2D boundary (lines, arcs, ellipses, polylines, splines) and the list that
 * owns them. An edge keeps the data that defines it, and the kinds built on Tkw2DPoints also keep
 * a point list that CalcPoints derives from that data. Assigning a curve drops those points and
 * editing the data does not renew them, so CalcPoints has to run again before the points are read.
 * Copies go through the virtual AssignCurve and XML through a table of fields per class, in both
 * cases the base class first and then the class's own part.
 */
#include "CAD/model/BoundaryCurves.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Constants.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

// The second name is the base class. An ellipse is also an arc, so it passes the casts to Tkw2DArc
// below; IsEdgeEqual tells the two apart by EdgeType.
KW_DEFINE_OBJECT_CLASS(Tkw2DCurve, TkwListObject, {})
KW_DEFINE_OBJECT_CLASS(Tkw2DPoints, Tkw2DCurve, {})
KW_DEFINE_OBJECT_CLASS(Tkw2DLine, Tkw2DCurve, {})
KW_DEFINE_OBJECT_CLASS(Tkw2DArc, Tkw2DPoints, {})
KW_DEFINE_OBJECT_CLASS(Tkw2DEllipse, Tkw2DArc, {})
KW_DEFINE_OBJECT_CLASS(Tkw2DPolyline, Tkw2DPoints, {})
KW_DEFINE_OBJECT_CLASS(Tkw2DSpline, Tkw2DPoints, {})
KW_DEFINE_OBJECT_CLASS(Tkw2DBoundaryList, TkwListObject, {})

namespace {

// Points match within kDefaultEps, so coordinates that differ by rounding still count as the same
// edge.
bool SamePoint(const TF2DPoint& a, const TF2DPoint& b) {
    return IsEqualF2DPoints(a, b, kDefaultEps);
}

// Clamped before the cast to a byte, which would otherwise wrap: 300 becomes 255 instead of 44,
// and -1 becomes 0 instead of 255.
TkwXmlTaken TakeSplineDegree(Tkw2DSpline* spline, TkwData& value) {
    spline->SetDegree(uint8_t(std::clamp(value.ValueAsInt(), 0, 255)));
    return TkwXmlTaken::Yes;
}

// The XML value is a 3D point; a boundary is flat, so Z is dropped.
TF2DPoint PointOf(TkwData* value) {
    const TFPoint p = value->ValueAsFPoint();
    return {p.X, p.Y};
}

// The count a file gives, limited to what the node can hold.
int32_t CapacityOf(TkwNodeSample* node) {
    // The count serves to reserve memory and never decides how many children are read. A missing
    // or unreadable one gives 0, and the list then grows as it is filled.
    int32_t n = 0;
    if (TkwNodeSample* count = node->GetAttributeByName(XMLIdItems[kIdCount].Name)) {
        try {
            n = count->ValueAsInt();
        } catch (const platform::Exception&) {
            n = 0;
        }
    }
    // A count of 1000000 on a node with 3 children reserves 3, and a negative one reserves
    // nothing, so a wrong number in the file costs no memory.
    return std::clamp(n, 0, node->ChildNodesCount());
}

// A null list equals an empty one. Values are compared exactly, with no tolerance, unlike the
// points.
bool SameSingles(const TkwSingleList* a, const TkwSingleList* b) {
    const int32_t na = a ? a->Count() : 0, nb = b ? b->Count() : 0;
    if (na != nb) return false;
    for (int32_t i = 0; i < na; ++i)
        if (a->GetItem(i) != b->GetItem(i)) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tkw2DCurve, Tkw2DPoints

void Tkw2DCurve::AssignCurve(const Tkw2DCurve*) {}

TF2DPoint Tkw2DCurve::GetPoints(int32_t) const {
    return {};
}

void Tkw2DCurve::Reverse(bool) {}

// The test of kind that the overrides start from. A null curve is equal to nothing.
bool Tkw2DCurve::IsEdgeEqual(const Tkw2DCurve* curve) const {
    return curve && curve->EdgeType() == EdgeType();
}

// The object is created from the runtime class, so an ellipse copied through a base pointer stays
// an ellipse. The result is null when no object could be created, and a copy of a point-based
// curve needs CalcPoints before its points are read.
std::unique_ptr<Tkw2DCurve> Tkw2DCurve::Copy() const {
    std::unique_ptr<Tkw2DCurve> copy = CreateObjectAs<Tkw2DCurve>(ClassType());
    if (copy) copy->AssignCurve(this);
    return copy;
}

// The source is not looked at: points computed from the old data are simply dropped. Overrides
// call this first and then copy their own fields.
void Tkw2DPoints::AssignCurve(const Tkw2DCurve*) {
    ClearPoints();
}

// An index out of range, or points not computed yet, gives the origin, which a caller cannot tell
// from a real point at 0,0.
TF2DPoint Tkw2DPoints::GetPoints(int32_t index) const {
    if (!FPoints || index < 0 || index >= FPoints->Count()) return {};
    return FPoints->GetItem(index);
}

TF2DPoint Tkw2DPoints::StartPoint() const {
    return FPoints && FPoints->Count() > 0 ? FPoints->First() : TF2DPoint{};
}

TF2DPoint Tkw2DPoints::EndPoint() const {
    return FPoints && FPoints->Count() > 0 ? FPoints->Last() : TF2DPoint{};
}

// Starts a fresh list on each call, so repeated calls do not pile up points. Overrides must call
// this before they write to FPoints.
void Tkw2DPoints::CalcPoints() {
    FPoints = std::make_unique<TF2DPointList>();
    FPoints->SetCapacity(std::max(Count(), 4));
}

// ---------------------------------------------------------------------------------------------
// Tkw2DLine

std::array<TkwXmlField, 2> Tkw2DLine::XmlFields() {
    // The entries point into this very object, and one table serves both saving and loading. It is
    // built anew for each call and must not outlive the object.
    return {{{kIdStartPoint, &FStartPoint}, {kIdEndPoint, &FEndPoint}}};
}

int32_t Tkw2DLine::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    Tkw2DCurve::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t Tkw2DLine::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                    IkwResultNode* result, bool isChild) {
    const int32_t r = Tkw2DCurve::LoadXMLAttribute(id, node, result, isChild);
    // -1 means the base did not take the attribute; any other result is final, and the fields of
    // this class are not tried.
    if (r != -1) return r;
    return LoadXmlFields(id, node, result, XmlFields());
}

// A source of another kind leaves the line as it was.
void Tkw2DLine::AssignCurve(const Tkw2DCurve* curve) {
    if (auto* line = dynamic_cast<const Tkw2DLine*>(curve)) {
        FStartPoint = line->FStartPoint;
        FEndPoint = line->FEndPoint;
    }
}

void Tkw2DLine::Reverse(bool recalc) {
    std::swap(FStartPoint, FEndPoint);
    if (recalc) CalcPoints();
}

// Direction counts: a line from A to B does not equal one from B to A.
bool Tkw2DLine::IsEdgeEqual(const Tkw2DCurve* curve) const {
    auto* line = dynamic_cast<const Tkw2DLine*>(curve);
    return Tkw2DCurve::IsEdgeEqual(curve) && line && SamePoint(FStartPoint, line->FStartPoint) &&
           SamePoint(FEndPoint, line->FEndPoint);
}

// ---------------------------------------------------------------------------------------------
// Tkw2DArc, Tkw2DEllipse

std::array<TkwXmlField, 4> Tkw2DArc::XmlFields() {
    return {{{kIdCenterPoint, &FCenterPoint},
             {kIdEndParam, &FEndParam},
             {kIdRadius, &FRadius},
             {kIdStartParam, &FStartParam}}};
}

int32_t Tkw2DArc::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    Tkw2DPoints::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t Tkw2DArc::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                   IkwResultNode* result, bool isChild) {
    const int32_t r = Tkw2DPoints::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    return LoadXmlFields(id, node, result, XmlFields());
}

void Tkw2DArc::AssignCurve(const Tkw2DCurve* curve) {
    Tkw2DPoints::AssignCurve(curve);
    if (auto* arc = dynamic_cast<const Tkw2DArc*>(curve)) {
        FCenterPoint = arc->FCenterPoint;
        FFlag = arc->FFlag;
        FRadius = arc->FRadius;
        FStartParam = arc->FStartParam;
        FEndParam = arc->FEndParam;
    }
}

// n parts need n + 1 points, so 64 parts would give 65. The number is the same for a short arc and
// a whole circle, and is known before CalcPoints has run.
int32_t Tkw2DArc::Count() const {
    return DefaultCirclePartsCount() + 1;
}

// A circle is an ellipse with equal axes and no rotation, which lets CalcPoints serve both
// classes. The ellipse overrides this with its own axes.
void Tkw2DArc::GetEllipseParams(double& major, double& minor, double& sinRot,
                                double& cosRot) const {
    major = minor = FRadius;
    sinRot = 0;
    cosRot = 1;
}

void Tkw2DArc::CalcPoints() {
    Tkw2DPoints::CalcPoints();
    const bool ccw = CounterClockWise();
    // A clockwise arc stores its angles mirrored, so they are negated and swapped to get a
    // counterclockwise range, which is then walked backwards. Clockwise 270 to 360 becomes -360 to
    // -270, that is 0 to 90, and is drawn from 90 down to 0.
    double s = ccw ? FStartParam : -FEndParam;
    double e = ccw ? FEndParam : -FStartParam;
    s = FloatMod(s, 360);
    e = FloatMod(e, 360);
    double a, b, sinRot, cosRot;
    GetEllipseParams(a, b, sinRot, cosRot);
    // Converted before the ends are compared, since the conversion may bring each angle back below
    // 360. The wrap that follows then makes 350 to 10 run to 370, a sweep of 20 degrees, and 0 to
    // 360, reduced to 0 and 0, a full turn.
    s = ConvertAngle(s);
    e = ConvertAngle(e);
    // Equal ends are a whole circle.
    if (e < s || IsEqualEpsExt(e, s, kDefaultEps)) e += 360;
    const int32_t n = Count() - 1;
    const double step = DegreesToRadians(e - s) / n;
    // A clockwise arc begins at the upper end of the range and steps down, so the points come out
    // in the direction of travel.
    double t = DegreesToRadians(ccw ? s : e);
    const double dt = ccw ? step : -step;
    // The list gets its full size before its storage is taken, because the loop writes through the
    // raw pointer and must not make the list grow.
    FPoints->SetCount(n + 1);
    TF2DPoint* out = FPoints->List();
    for (int32_t i = 0; i <= n; ++i, t += dt) {
        const double x = a * std::cos(t), y = b * std::sin(t);
        // The point is found on the unrotated ellipse, then turned to the major axis and moved to
        // the centre.
        out[i] = {FCenterPoint.X + x * cosRot - y * sinRot,
                  FCenterPoint.Y + x * sinRot + y * cosRot};
    }
}

// Mirrors the angles along with the direction flag, so the same curve is drawn from its other end.
// Counterclockwise 0 to 90 becomes clockwise 270 to 360, and reversing once more gives 0 to 90
// again.
void Tkw2DArc::Reverse(bool recalc) {
    SetCounterClockWise(!CounterClockWise());
    const double start = FStartParam;
    FStartParam = 360 - FEndParam;
    FEndParam = 360 - start;
    if (recalc) CalcPoints();
}

// Angles are compared as stored, so 0 to 90 and 360 to 450 differ although they draw the same arc.
bool Tkw2DArc::IsEdgeEqual(const Tkw2DCurve* curve) const {
    auto* arc = dynamic_cast<const Tkw2DArc*>(curve);
    return Tkw2DPoints::IsEdgeEqual(curve) && arc && FFlag == arc->FFlag &&
           SamePoint(FCenterPoint, arc->FCenterPoint) && IsEqualEps(FRadius, arc->FRadius) &&
           IsEqualEps(FStartParam, arc->FStartParam) && IsEqualEps(FEndParam, arc->FEndParam);
}

// The other fields come from the arc. For an ellipse FRadius is not a length but the ratio of the
// minor axis to the major one, and it is saved as such under the radius name.
std::array<TkwXmlField, 1> Tkw2DEllipse::XmlFields() {
    return {{{kIdMajorPoint, &FMajorPoint}}};
}

int32_t Tkw2DEllipse::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    Tkw2DArc::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t Tkw2DEllipse::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = Tkw2DArc::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    return LoadXmlFields(id, node, result, XmlFields());
}

// A plain arc as source fills the arc's fields and leaves the major axis as it was.
void Tkw2DEllipse::AssignCurve(const Tkw2DCurve* curve) {
    Tkw2DArc::AssignCurve(curve);
    if (auto* ellipse = dynamic_cast<const Tkw2DEllipse*>(curve))
        FMajorPoint = ellipse->FMajorPoint;
}

bool Tkw2DEllipse::IsEdgeEqual(const Tkw2DCurve* curve) const {
    auto* ellipse = dynamic_cast<const Tkw2DEllipse*>(curve);
    return Tkw2DArc::IsEdgeEqual(curve) && ellipse && SamePoint(FMajorPoint, ellipse->FMajorPoint);
}

// Turns an angle measured at the centre into the ellipse parameter that CalcPoints steps through,
// by tan p = tan a / ratio. With ratio 0.5, 45 degrees becomes about 63.43. Without
// IsAngleInParam, or with a ratio that cannot be divided by, the angle is returned unchanged.
double Tkw2DEllipse::ConvertAngle(double angle) const {
    const double ratio = FRadius;
    if (!IsAngleInParam() || ratio == 0 || !std::isfinite(ratio)) return angle;
    const double a = DegreesToRadians(angle);
    const double c = std::cos(a);
    // At 90 and 270 degrees the tangent has no finite value, and there angle and parameter
    // coincide anyway.
    if (std::fabs(c) < 1e-6) return angle;
    double p = RadiansToDegrees(std::atan(std::tan(a) / ratio));
    // atan answers between -90 and 90, so the left half needs half a turn more: with ratio 0.5,
    // 135 degrees gives -63.43 and then 116.57.
    if (c < 0) p += 180;
    ReduceAngle(p, false);
    return p < 0 ? p + 360 : p;
}

// FMajorPoint is the end of the major axis relative to the centre. With (3, 4) and ratio 0.5 the
// axes are 5 and 2.5, the sine is 0.8 and the cosine 0.6.
void Tkw2DEllipse::GetEllipseParams(double& major, double& minor, double& sinRot,
                                    double& cosRot) const {
    major = std::hypot(FMajorPoint.X, FMajorPoint.Y);
    minor = major * FRadius;
    const double rot = std::atan2(FMajorPoint.Y, FMajorPoint.X);
    sinRot = std::sin(rot);
    cosRot = std::cos(rot);
}

// ---------------------------------------------------------------------------------------------
// Tkw2DPolyline

std::array<TkwXmlField, 2> Tkw2DPolyline::XmlFields() {
    using P = Tkw2DPolyline;
    return {{{kIdClosed, XmlProperty<&P::Closed, &P::SetClosed>(this)},
             {kIdVertexes, XmlChildren<&P::SaveVertexes, &P::ReadVertexes>(this)}}};
}

int32_t Tkw2DPolyline::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    Tkw2DPoints::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t Tkw2DPolyline::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                        IkwResultNode* result, bool isChild) {
    const int32_t r = Tkw2DPoints::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

namespace {

// A vertex element, written from a vertex and its bulge and read into the polyline attribute
// by attribute: a bulge belongs to the vertex read last.
struct VertexXml {
    // Loading uses Poly alone; Point and Bulge carry the values to be saved.
    Tkw2DPolyline* Poly;
    TF2DPoint Point;
    double Bulge;
};

void PutVertexPoint(const VertexXml* v, TkwData& value) {
    value.SetValueAsFPoint({v->Point.X, v->Point.Y, 0});
}

// The point attribute is what creates the vertex, so an element without one adds none, and a bulge
// has to come after the point it belongs to.
TkwXmlTaken TakeVertexPoint(VertexXml* v, TkwData& value) {
    v->Poly->AddVertex(PointOf(&value));
    return TkwXmlTaken::Yes;
}

double VertexBulge(const VertexXml* v) {
    return v->Bulge;
}

TkwXmlTaken TakeVertexBulge(VertexXml* v, TkwData& value) {
    v->Poly->AddBulge(float(value.ValueAsDouble()));
    return TkwXmlTaken::Yes;
}

// The bulge is written when it is not 0, or defaults are asked for.
std::array<TkwXmlField, 2> VertexXmlFields(VertexXml& v) {
    // The table points at v, so v must live until the fields have been saved or loaded; both
    // callers keep it as a local for that long.
    return {{{kIdPoint, XmlProperty<&PutVertexPoint, &TakeVertexPoint>(&v)},
             XmlUnlessDefault({kIdBulge, XmlProperty<&VertexBulge, &TakeVertexBulge>(&v)},
                              v.Bulge == 0)}};
}

}  // namespace

// The vertices with their bulges (every bulge when defaults are asked for); help shows one.
void Tkw2DPolyline::SaveVertexes(TkwNode* node, std::string_view name, TkwXMLModes mode) {
    const bool help = mode.Contains(xmCallHelp);
    // Help is turned into the request for defaults, so that the sample shows the bulge too. The
    // other modes are not passed on to the vertices.
    const TkwXMLModes vertexMode =
        help || mode.Contains(xmlGetDefaultValue) ? TkwXMLModes{xmlGetDefaultValue} : TkwXMLModes{};
    TkwNode* list = node->AddChildNV(name, {});
    list->AddAttribNV(XMLIdItems[kIdCount].Name, {})->ValueData()->SetValueAsInt(VertexCount());
    const auto addVertex = [&](const TF2DPoint& p, double bulge) {
        VertexXml v{this, p, bulge};
        SaveXmlFields(list->AddChildNV(XMLIdItems[kIdVertex].Name, {}), vertexMode,
                      VertexXmlFields(v));
    };
    for (int32_t i = 0; i < VertexCount(); ++i) addVertex(FVertexes[i], GetBulge(i));
    // An empty polyline would show nothing of the vertex format, so help writes one sample at the
    // origin; the count above stays 0.
    if (help && VertexCount() == 0) addVertex({}, 0);
}

// Replaces what the polyline held. One VertexXml serves all the children, since reading appends
// straight to the polyline and leaves nothing behind in it.
void Tkw2DPolyline::ReadVertexes(TkwNodeSample* node) {
    Clear();
    FVertexes.SetCapacity(CapacityOf(node));
    VertexXml v{this, {}, 0};
    for (int32_t i = 0, n = node->ChildNodesCount(); i < n; ++i)
        LoadXmlNodeFields(node->GetChildNode(i), VertexXmlFields(v));
}

// The bulges are copied into a list of their own, and a source without any leaves this one without
// any, so null keeps its meaning of straight segments.
void Tkw2DPolyline::AssignCurve(const Tkw2DCurve* curve) {
    Tkw2DPoints::AssignCurve(curve);
    auto* poly = dynamic_cast<const Tkw2DPolyline*>(curve);
    if (!poly || poly == this) return;
    FProps = poly->FProps;
    FVertexes.Assign(poly->FVertexes);
    if (poly->FBulges)
        FBulges = std::make_unique<TkwSingleList>(*poly->FBulges);
    else
        FBulges.reset();
}

// Goes by the vertices, so it is right before CalcPoints has run. The last computed point may lie
// elsewhere, as a bulge on the last vertex draws an arc back towards the first.
TF2DPoint Tkw2DPolyline::EndPoint() const {
    return VertexCount() > 0 ? FVertexes.Last() : Tkw2DPoints::EndPoint();
}

// A vertex without a bulge adds just itself; one with a bulge hands the segment to the generator,
// which writes the arc's points into the same list.
void Tkw2DPolyline::CalcPoints() {
    Tkw2DPoints::CalcPoints();
    const int32_t n = VertexCount();
    FPoints->SetCapacity(n);
    TkwGeneratorShapeEdge generator;
    generator.SetNumberCirclePart(uint32_t(DefaultCirclePartsCount()));
    generator.SetBaseList(FPoints.get());
    for (int32_t i = 0; i < n; ++i) {
        const TF2DPoint v = FVertexes[i];
        const double bulge = GetBulge(i);
        if (bulge == 0) {
            FPoints->Add(v);
            continue;
        }
        // The last vertex is followed by the first: with 4 vertices, a bulge at index 3 makes an
        // arc to vertex 0.
        const TF2DPoint next = FVertexes[i + 1 < n ? i + 1 : 0];
        generator.CreateBulgesArc({v.X, v.Y, 0}, {next.X, next.Y, 0}, bulge);
    }
}

// Both curves need their points computed first; without them the answer is false, even for a
// polyline compared with itself.
bool Tkw2DPolyline::IsEdgeEqual(const Tkw2DCurve* curve) const {
    auto* poly = dynamic_cast<const Tkw2DPolyline*>(curve);
    if (!Tkw2DPoints::IsEdgeEqual(curve) || !poly || FProps != poly->FProps) return false;
    if (HasBulge() != poly->HasBulge()) return false;
    if (HasBulge() && !SameSingles(FBulges.get(), poly->FBulges.get())) return false;
    return FPoints && poly->FPoints && FPoints->IsEqual(poly->FPoints.get());
}

void Tkw2DPolyline::SetClosed(bool value) {
    FProps = value ? (FProps | PropClosed) : (FProps & ~PropClosed);
}

// Bulges match vertices by index, so the gaps are filled with 0 first. With 4 vertices and no
// bulges yet, three zeros go in and the value lands at index 3. Call it after adding the vertex,
// and once per vertex.
void Tkw2DPolyline::AddBulge(float value) {
    if (!FBulges) {
        FBulges = std::make_unique<TkwSingleList>();
        FBulges->SetCapacity(VertexCount());
    }
    while (FBulges->Count() < VertexCount() - 1) FBulges->Add(0);
    FBulges->Add(value);
}

// Vertices past the end of the list count as straight, so the list may be shorter than the
// vertices or absent.
double Tkw2DPolyline::GetBulge(int32_t index) const {
    if (!FBulges || index < 0 || index >= FBulges->Count()) return 0;
    return FBulges->GetItem(index);
}

TF2DPoint Tkw2DPolyline::GetVertex(int32_t index) const {
    return index >= 0 && index < VertexCount() ? FVertexes[index] : TF2DPoint{};
}

// Points into the list's own storage, so do not keep it while vertices are added or removed. Null
// when there are none.
const TF2DPoint* Tkw2DPolyline::GetLastVertex() const {
    return VertexCount() > 0 ? FVertexes.List() + VertexCount() - 1 : nullptr;
}

void Tkw2DPolyline::SetLastVertex(const TF2DPoint& point) {
    if (VertexCount() > 0) FVertexes.SetLast(point);
}

// Both lists go together, or old bulges would attach to new vertices by index. The closed flag and
// the computed points stay.
void Tkw2DPolyline::Clear() {
    FVertexes.Clear();
    FBulges.reset();
}

// ---------------------------------------------------------------------------------------------
// Tkw2DSpline

std::array<TkwXmlField, 6> Tkw2DSpline::XmlFields() {
    using S = Tkw2DSpline;
    // A list of another type is passed over.
    return {{{kIdDegree, XmlProperty<&S::Degree, &TakeSplineDegree>(this)},
             {kIdPeriodic, XmlProperty<&S::Periodic, &S::SetPeriodic>(this)},
             {kIdRational, XmlProperty<&S::Rational, &S::SetRational>(this)},
             {kIdControlPoints, XmlListChild<&S::FControls, TkwXmlTaken::Yes>(this)},
             {kIdKnotsPoints, XmlListChild<&S::FKnots, TkwXmlTaken::Yes>(this)},
             {kIdWeights, XmlListChild<&S::FWeights, TkwXmlTaken::Yes>(this)}}};
}

int32_t Tkw2DSpline::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    Tkw2DPoints::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t Tkw2DSpline::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = Tkw2DPoints::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void Tkw2DSpline::AssignCurve(const Tkw2DCurve* curve) {
    Tkw2DPoints::AssignCurve(curve);
    auto* spline = dynamic_cast<const Tkw2DSpline*>(curve);
    if (!spline || spline == this) return;
    FParams = spline->FParams;
    FControls.Assign(spline->FControls);
    FKnots.Assign(spline->FKnots);
    FWeights.reset();
    if (spline->FWeights) FWeights = std::make_unique<TkwSingleList>(*spline->FWeights);
}

void Tkw2DSpline::CalcPoints() {
    Tkw2DPoints::CalcPoints();
    std::vector<TFPoint> controls;
    controls.reserve(size_t(ControlCount()));
    for (const TF2DPoint& p : FControls) controls.push_back({p.X, p.Y, 0});
    // A view of the stored knots, not a copy: FKnots must not change until the generator is done.
    const std::span<const float> knots(FKnots.List(), size_t(FKnots.Count()));
    TkwGeneratorShapeEdge generator;
    generator.SetNumberSplinePart(uint32_t(DefaultSplinePartsCount()));
    generator.SetBaseList(FPoints.get());
    // The degree picks the method: a B-spline takes the degree and optional weights, while other
    // degrees are drawn from controls and knots with a step of one over the number of parts.
    if (TkwGeneratorShapeEdge::IsBSpline(Degree())) {
        std::span<const float> weights;
        // Weights left over on a spline not marked rational are ignored; the empty span stands for
        // no weights.
        if (Rational() && FWeights) weights = {FWeights->List(), size_t(FWeights->Count())};
        generator.CreateBSpline(controls, knots, weights, Degree());
    } else {
        generator.CreateSplineByKnots(controls, knots, 1.0 / DefaultSplinePartsCount());
    }
}

// Beyond the kind, goes by the knots, compared exactly, and the controls. The computed points are
// not needed, unlike for a polyline.
bool Tkw2DSpline::IsEdgeEqual(const Tkw2DCurve* curve) const {
    auto* spline = dynamic_cast<const Tkw2DSpline*>(curve);
    return Tkw2DPoints::IsEdgeEqual(curve) && spline && SameSingles(&FKnots, &spline->FKnots) &&
           FControls.IsEqual(&spline->FControls);
}

// The list is made at the first weight; until then null stands for a spline without weights.
void Tkw2DSpline::AddWeight(float value) {
    if (!FWeights) FWeights = std::make_unique<TkwSingleList>();
    FWeights->Add(value);
}

const TF2DPoint* Tkw2DSpline::GetLastVertex() const {
    return ControlCount() > 0 ? FControls.List() + ControlCount() - 1 : nullptr;
}

void Tkw2DSpline::SetLastControl(const TF2DPoint& point) {
    if (ControlCount() > 0) FControls.SetLast(point);
}

double Tkw2DSpline::GetKnot(int32_t index) const {
    return index >= 0 && index < KnotCount() ? FKnots[index] : 0.0;
}

TF2DPoint Tkw2DSpline::GetControl(int32_t index) const {
    return index >= 0 && index < ControlCount() ? FControls[index] : TF2DPoint{};
}

// ---------------------------------------------------------------------------------------------
// Tkw2DBoundaryList

void Tkw2DBoundaryList::SetCount(int32_t value) {
    // Growing adds empty slots that hold null, shrinking destroys the edges past the new end, and
    // a negative count empties the list.
    FObjects.resize(size_t(std::max(value, 0)));
}

// The list keeps ownership. Null means either a bad index or an empty slot.
Tkw2DCurve* Tkw2DBoundaryList::Items(int32_t index) const {
    return index >= 0 && index < Count() ? FObjects[size_t(index)].get() : nullptr;
}

// The edge held before is destroyed. With an index out of range the list does not change, and the
// edge passed in is destroyed instead.
void Tkw2DBoundaryList::SetItem(int32_t index, std::unique_ptr<Tkw2DCurve> edge) {
    if (index >= 0 && index < Count()) FObjects[size_t(index)] = std::move(edge);
}

int32_t Tkw2DBoundaryList::Add(std::unique_ptr<Tkw2DCurve> edge) {
    FObjects.push_back(std::move(edge));
    return Count() - 1;
}

// An index out of range is moved to the nearest end: with 3 edges, -5 inserts at the front and 99
// at the back.
void Tkw2DBoundaryList::Insert(int32_t index, std::unique_ptr<Tkw2DCurve> edge) {
    index = std::clamp(index, 0, Count());
    FObjects.insert(FObjects.begin() + index, std::move(edge));
}

// Ownership passes to the caller, and ignoring the result destroys the edge. Later edges move down
// by one.
std::unique_ptr<Tkw2DCurve> Tkw2DBoundaryList::Delete(int32_t index) {
    if (index < 0 || index >= Count()) return nullptr;
    std::unique_ptr<Tkw2DCurve> edge = std::move(FObjects[size_t(index)]);
    FObjects.erase(FObjects.begin() + index);
    return edge;
}

// The list ends up with exactly count slots, null where the source has no edge. From 3 edges,
// index 2 and count 3 give a copy of the last one and two nulls. The boundary type is not taken
// over.
void Tkw2DBoundaryList::CopyFrom(const Tkw2DBoundaryList& source, int32_t index, int32_t count) {
    if (&source == this) return;
    FObjects.clear();
    FObjects.resize(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < Count(); ++i)
        if (const Tkw2DCurve* edge = source.Items(index + i)) FObjects[size_t(i)] = edge->Copy();
}

// Unlike CopyFrom, takes the boundary type and leaves out the source's empty slots, so indexes may
// shift: A, null, B becomes A, B.
void Tkw2DBoundaryList::AssignBoundary(const Tkw2DBoundaryList& source) {
    if (&source == this) return;
    FBoundaryType = source.FBoundaryType;
    FObjects.clear();
    FObjects.reserve(source.FObjects.size());
    for (const auto& edge : source.FObjects)
        if (edge) FObjects.push_back(edge->Copy());
}

// A class whose XML name is already registered is skipped, so a repeated call does not add it
// twice. The common bases and the list are not registered here.
void RegisterBoundaryCurveClasses() {
    for (const TkwObjectClass* cls :
         {&Tkw2DLine::ClassInfo(), &Tkw2DArc::ClassInfo(), &Tkw2DEllipse::ClassInfo(),
          &Tkw2DPolyline::ClassInfo(), &Tkw2DSpline::ClassInfo()})
        if (!FindRegisteredClass(cls->GetXMLName())) GlobalkwTypes().AddClass(*cls);
}

}  // namespace ravlin
