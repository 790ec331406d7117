#pragma once
// CIRCLE, ARC and ELLIPSE: each describes itself by a centre, two radii, a rotation and a start
// and end angle, and one routine turns that into a fixed number of points.
#include <array>
#include <cstdint>
#include <optional>

#include "CAD/model/FlatCurve.h"

namespace ravlin {

struct TkwXmlField;

// What the flattening needs of a circular or elliptic curve; angles in degrees.
struct TkwCurveParams {
    double Major = 0, Minor = 0;
    double Cos = 1, Sin = 0;
    double EndAngle = 360, StartAngle = 0;
};

class TkwDXFCircle : public TkwCADBasePolyline {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFCircle() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    TkwCADEntities EntType() const override { return ceCircle; }
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // While the points are put off, the box of the points they will be, walked anew.
    TFRect Box() const override;
    bool Closed() const override { return true; }
    void SetClosed(bool) override {}
    int32_t PointStride(double chordHeight) const override;
    bool PutOffPoints(std::vector<TFPoint>& out, int32_t stride) const override;
    // The points are flattened already: cuts a thick curve into dashes, then to the world.
    void BuildPoints() override;
    double Area() const override;
    double Length() const override;

    virtual TkwCurveParams GetCurveParams() const;
    // How many of the circle's XML fields the curve writes: an arc adds its height, an ellipse
    // writes none of them.
    virtual size_t XmlCurveFields() const { return 3; }

    double Radius() const { return FRadius; }
    // A radius of 1e-9 or less is refused.
    void SetRadius(double value);

protected:
    void Flatten(int32_t parts);
    void MakePendingPoints() override;

    double FRadius = 0.0;

private:
    // The box of a whole circle's points without walking them; none when it needs the walk.
    std::optional<TFRect> WholeTurnBox(int32_t parts) const;
    // Each point of the curve cut into that many parts, in object coordinates.
    // Each stride-th of them.
    template <class Visit>
    void ForEachFlatPoint(int32_t parts, Visit visit, int32_t stride = 1) const;
};

class TkwDXFArc : public TkwDXFCircle {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFArc() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    TkwCADEntities EntType() const override { return ceArc; }
    void AssignEntity(const TkwDXFEntity* source) override;
    // True when the angles differ by whole turns.
    bool Closed() const override;
    // The segment between the arc and its chord.
    double Area() const override;
    double Length() const override;
    // The counter-clockwise sweep from the start to the end angle.
    TkwCurveParams GetCurveParams() const override;
    size_t XmlCurveFields() const override { return 4; }

    // Distance of the arc's middle from the middle of its chord.
    double GetArcHeight() const;
    double StartAngle() const { return FStartAngle; }
    void SetStartAngle(double value) { FStartAngle = value; }
    double EndAngle() const { return FEndAngle; }
    void SetEndAngle(double value) { FEndAngle = value; }
    TkwArcR Arc() const { return {Point(), FRadius, FStartAngle, FEndAngle}; }
    void SetArc(const TkwArcR& value);
    // World coordinates.
    TFPoint StartPoint() const { return PointAtAngle(FStartAngle); }
    TFPoint EndPoint() const { return PointAtAngle(FEndAngle); }

protected:
    TFPoint PointAtAngle(double angle) const;

    double FEndAngle = 360.0;
    double FStartAngle = 0.0;
};

class TkwDXFEllipse : public TkwDXFArc {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFEllipse() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    TkwCADEntities EntType() const override { return ceEllipse; }
    // Centre and axis come in world coordinates; they go to the extrusion's system once.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    double Area() const override { return 0.0; }
    double Length() const override { return 0.0; }
    TkwCurveParams GetCurveParams() const override;
    size_t XmlCurveFields() const override { return 0; }

    // End of the major axis relative to the centre.
    TFPoint RadPt() const { return FRadPt; }
    void SetRadPt(const TFPoint& value) { FRadPt = value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double value) { FRatio = value; }
    // Cleared for an ellipse whose centre and axis are given in its extrusion's system already.
    void SetIsExtruded(bool value) { FIsExtruded = value; }
    // Direction of the major axis in radians.
    double Angle() const;

private:
    TFPoint FRadPt{};
    double FRatio = 0.0;
    bool FIsExtruded = true;
};

}  // namespace ravlin
