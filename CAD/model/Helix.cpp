#include "CAD/model/Helix.h"

#include <cmath>
#include <numbers>

#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADHelix, TkwDXFSpline, {})

namespace {
constexpr uint8_t kIdRadius = 44;
constexpr uint8_t kIdStart = 77;
constexpr uint8_t kIdTurns = 78;
constexpr uint8_t kIdTurnHeight = 79;
constexpr uint8_t kIdClockwise = 80;
}  // namespace

void TkwCADHelix::AfterLoad(TkwDXFConverter* converter) {
    FControls.Clear();
    FFit.Clear();
    FKnots.Clear();
    BuildFitPoints();
    TkwDXFSpline::AfterLoad(converter);
}

void TkwCADHelix::BuildFitPoints() {
    const double steps = std::ceil(FTurns * StepsPerTurn);
    // No steps, or more than a sane drawing could hold: the helix stays without points.
    if (!(steps > 0) || steps > MaxSteps) return;
    const int32_t n = int32_t(steps);
    const TFPoint axis = Point();
    const double vx = FStart.X - axis.X, vy = FStart.Y - axis.Y;
    double r = std::hypot(vx, vy);
    double theta = std::atan2(vy, vx);
    double z = FStart.Z;
    double dTheta = FTurns * 2 * std::numbers::pi / n;
    if (FClockwise) dTheta = -dTheta;
    const double dr = (FRadius - r) / n;
    const double dz = FTurns * FTurnHeight / n;
    for (int32_t k = 0; k <= n; ++k, r += dr, theta += dTheta, z += dz)
        FFit.Add({axis.X + r * std::cos(theta), axis.Y + r * std::sin(theta), z});
}

void TkwCADHelix::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFSpline::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwCADHelix*>(source)) {
        FStart = s->FStart;
        FRadius = s->FRadius;
        FTurns = s->FTurns;
        FTurnHeight = s->FTurnHeight;
        FClockwise = s->FClockwise;
    }
}

int32_t TkwCADHelix::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFSpline::SaveToXMLNode(node, mode);
    if (!node) return 0;
    if (TkwData* d = AddXmlAttribute(node, kIdStart, mode)) d->SetValueAsFPoint(FStart);
    if (TkwData* d = AddXmlAttribute(node, kIdRadius, mode)) d->SetValueAsDouble(FRadius);
    if (TkwData* d = AddXmlAttribute(node, kIdTurns, mode)) d->SetValueAsDouble(FTurns);
    if (TkwData* d = AddXmlAttribute(node, kIdTurnHeight, mode)) d->SetValueAsDouble(FTurnHeight);
    if (TkwData* d = AddXmlAttribute(node, kIdClockwise, mode)) d->SetValueAsBool(FClockwise);
    return 0;
}

int32_t TkwCADHelix::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFSpline::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    TkwData* value = XmlValue(node);
    if (!value) return -1;
    switch (id.Id) {
        case kIdStart:
            FStart = value->ValueAsFPoint();
            return 0;
        case kIdRadius:
            FRadius = value->ValueAsDouble();
            return 0;
        case kIdTurns:
            FTurns = value->ValueAsDouble();
            return 0;
        case kIdTurnHeight:
            FTurnHeight = value->ValueAsDouble();
            return 0;
        case kIdClockwise:
            FClockwise = value->ValueAsBool();
            return 0;
        default:
            return -1;
    }
}

}  // namespace ravlin
