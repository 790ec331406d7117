/*
 * Turns the helix parameters into points on the curve and hands them to the spline base class as
 * fit points. GetSteps derives the step count and the change per step from the parameters, and
 * both the point builder and the end derivative use it, so they agree on the same curve. The
 * parameters themselves travel through XML and assignment; the points are rebuilt on each load.
 */
#include "CAD/model/Helix.h"

#include <cmath>
#include <numbers>

#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADHelix, TkwDXFSpline, {})

void TkwCADHelix::AfterLoad(TkwDXFConverter* converter) {
    // Clearing first lets a repeated load replace the points instead of adding a second set. The
    // base class loads last, so that it finds the new fit points.
    FControls.Clear();
    FFit.Clear();
    FKnots.Clear();
    BuildFitPoints();
    TkwDXFSpline::AfterLoad(converter);
}

bool TkwCADHelix::GetSteps(Steps& steps) const {
    // Rounding up keeps a step at a sixteenth of a turn or less: 2.5 turns give 40 steps, 0.1
    // turns give 2.
    const double count = std::ceil(FTurns * StepsPerTurn);
    // No steps, or more than a sane drawing could hold: the helix stays without points.
    if (!(count > 0) || count > MaxSteps) return false;
    steps.N = int32_t(count);
    const TFPoint axis = Point();
    const double vx = FStart.X - axis.X, vy = FStart.Y - axis.Y;
    steps.R0 = std::hypot(vx, vy);
    steps.Theta0 = std::atan2(vy, vx);
    steps.Z0 = FStart.Z;
    // For 2.5 turns in 40 steps this is 5π / 40 = π / 8, or 22.5 degrees.
    steps.DTheta = FTurns * 2 * std::numbers::pi / steps.N;
    if (FClockwise) steps.DTheta = -steps.DTheta;
    steps.DR = (FRadius - steps.R0) / steps.N;
    steps.DZ = FTurns * FTurnHeight / steps.N;
    return true;
}

void TkwCADHelix::BuildFitPoints() {
    Steps st;
    if (!GetSteps(st)) return;
    const TFPoint axis = Point();
    double r = st.R0, theta = st.Theta0, z = st.Z0;
    // Both ends are included, so N steps give N + 1 points.
    for (int32_t k = 0; k <= st.N; ++k, r += st.DR, theta += st.DTheta, z += st.DZ)
        FFit.Add({axis.X + r * std::cos(theta), axis.Y + r * std::sin(theta), z});
}

TFPoint TkwCADHelix::FitEndDerivative(bool atEnd, double endSpan) const {
    Steps st;
    if (!GetSteps(st) || !(endSpan > 0)) return {};
    const int32_t k = atEnd ? st.N : 0;
    const double r = st.R0 + st.DR * k, theta = st.Theta0 + st.DTheta * k;
    // The derivative of (r cos θ, r sin θ, z) by the step number, with r and θ both changing
    // linearly.
    const double c = std::cos(theta), s = std::sin(theta);
    // Per fit-point step, then per unit of the chord parameter: one step spans endSpan of it.
    const TFPoint perStep{st.DR * c - r * st.DTheta * s, st.DR * s + r * st.DTheta * c, st.DZ};
    return {perStep.X / endSpan, perStep.Y / endSpan, perStep.Z / endSpan};
}

void TkwCADHelix::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFSpline::AssignEntity(source);
    // A source that is a plain spline gives its base part and leaves the helix parameters as they
    // are.
    if (auto* s = dynamic_cast<const TkwCADHelix*>(source)) {
        FStart = s->FStart;
        FRadius = s->FRadius;
        FTurns = s->FTurns;
        FTurnHeight = s->FTurnHeight;
        FClockwise = s->FClockwise;
    }
}

std::array<TkwXmlField, 5> TkwCADHelix::XmlFields() {
    return {{{kIdStart, &FStart},
             {kIdRadius, &FRadius},
             {kIdTurns, &FTurns},
             {kIdTurnHeight, &FTurnHeight},
             {kIdClockwise, &FClockwise}}};
}

int32_t TkwCADHelix::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFSpline::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADHelix::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFSpline::LoadXMLAttribute(id, node, result, isChild);
    // The base class answers -1 for an attribute it does not take, and then the helix's own fields
    // are tried.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

}  // namespace ravlin
