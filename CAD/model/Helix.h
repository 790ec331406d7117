#pragma once
// The HELIX: a spiral around the Z axis through the entity's point, turned into the fit points
// of a spline after loading.
#include <array>
#include <cstdint>

#include "CAD/model/Splines.h"

namespace ravlin {

struct TkwXmlField;

class TkwCADHelix : public TkwDXFSpline {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t StepsPerTurn = 16;
    // A helix needing more steps is not built: the turn count comes from the file.
    static constexpr int32_t MaxSteps = StepsPerTurn * 1024;

    TkwCADHelix() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 5> XmlFields();
    TkwCADEntities EntType() const override { return ceHelix; }
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    TFPoint Start() const { return FStart; }
    void SetStart(const TFPoint& value) { FStart = value; }
    // The end radius; the start radius is the distance of Start from the axis.
    double Radius() const { return FRadius; }
    void SetRadius(double value) { FRadius = value; }
    double Turns() const { return FTurns; }
    void SetTurns(double value) { FTurns = value; }
    double TurnHeight() const { return FTurnHeight; }
    void SetTurnHeight(double value) { FTurnHeight = value; }
    bool Clockwise() const { return FClockwise; }
    void SetClockwise(bool value) { FClockwise = value; }

protected:
    // The helix's own derivative at its ends, so the fit curve leaves and meets them on the
    // helix rather than with free ends.
    TFPoint FitEndDerivative(bool atEnd, double endSpan) const override;

private:
    // The fit points: n equal steps in angle, radius and height from the start point.
    struct Steps {
        int32_t N = 0;
        double R0 = 0, Theta0 = 0, Z0 = 0;
        double DR = 0, DTheta = 0, DZ = 0;
    };
    bool GetSteps(Steps& steps) const;
    void BuildFitPoints();

    TFPoint FStart{};
    double FRadius = 0.0;
    double FTurns = 0.0;
    double FTurnHeight = 0.0;
    bool FClockwise = false;
};

}  // namespace ravlin
