#pragma once
// The SPLINE entity (also the base of the helix): degree, control points with knots and
// optional weights, or fit points with end tangents, turned after loading into a point chain.
#include <array>
#include <cstdint>

#include "CAD/base/TypedLists.h"
#include "CAD/model/FlatCurve.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFSpline : public TkwCADBasePolyline {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagRational = 4;
    // Extended flag: the fit points are drawn as a straight chain.
    static constexpr int32_t FlagExtFitPolyline = 1;

    TkwDXFSpline() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 7> XmlFields();
    // Only the library's own application name is written by splines.
    bool WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) override;
    void WriteExtDataFooter(TkwCADExtendedData& data) override;
    TkwCADEntities EntType() const override { return ceSpline; }
    void BeforeFree() override;
    void ReleaseItems() override;
    // Spline points are world coordinates: a stored extrusion is dropped.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;
    // A spline of fit points that gave no curve draws its fit points flat.
    void BuildPoints() override;

    bool UsesFitPolyline() const { return (FFlagsExtented & FlagExtFitPolyline) != 0; }
    int32_t FlagsExtented() const { return FFlagsExtented; }
    void SetFlagsExtented(int32_t value) { FFlagsExtented = value; }

    int32_t ControlCount() const { return FControls.Count(); }
    int32_t FitCount() const { return FFit.Count(); }
    int32_t KnotCount() const { return FKnots.Count(); }
    int32_t WeightCount() const { return FWeights.Count(); }
    // Outside the list: the zero point.
    TFPoint GetControlPoint(int32_t index) const;
    // A closed spline answers its first fit point once more after the last.
    TFPoint GetFitPoint(int32_t index) const;
    // 0 past the end.
    double GetKnot(int32_t index) const;
    double GetWeight(int32_t index) const;
    void AddControl(const TFPoint& point) { FControls.Add(point); }
    void AddFit(const TFPoint& point) { FFit.Add(point); }
    void AddKnot(double value) { FKnots.Add(float(value)); }
    void AddWeight(double value) { FWeights.Add(float(value)); }
    // Fewer control points than fit points: the curve goes through the fit points.
    bool IsByAngles() const { return FControls.Count() < FFit.Count(); }
    uint8_t Degree() const { return FDegree; }
    void SetDegree(uint8_t value) { FDegree = value; }
    TFPoint BeginningTangent() const { return FBeginningTangent; }
    void SetBeginningTangent(const TFPoint& value) { FBeginningTangent = value; }
    TFPoint EndingTangent() const { return FEndingTangent; }
    void SetEndingTangent(const TFPoint& value) { FEndingTangent = value; }
    // Chord length of the fit points, known once they are interpolated.
    double Length() const override { return FLen; }
    const TFPointList& Controls() const { return FControls; }
    const TFPointList& Fit() const { return FFit; }
    const TkwSingleList& Knots() const { return FKnots; }

protected:
    void ClearLists();
    // The derivative of the fit curve at its first or last fit point, per unit of the
    // chord-length parameter that runs from 0 to 1; endSpan is the share of that parameter the
    // end span takes. A zero vector leaves that end free.
    virtual TFPoint FitEndDerivative(bool atEnd, double endSpan) const;
    // The point chain of the curve, before its box: fitted, interpolated or from the controls.
    virtual void BuildCurve(int32_t parts);
    // The cubic through the points, parametrised by chord length, with the end derivatives of
    // FitEndDerivative; repeated points leave the list.
    void InterpolateThrough(TFPointList& points, int32_t parts);

    TFPoint FBeginningTangent{};
    TFPointList FControls;
    uint8_t FDegree = 3;
    TFPoint FEndingTangent{};
    TFPointList FFit;
    TkwSingleList FKnots;
    double FLen = 0.0;
    TkwSingleList FWeights;
    int32_t FFlagsExtented = 0;

private:
    void BuildFitPolyline();
    void BuildControlSpline(int32_t parts);
};

}  // namespace ravlin
