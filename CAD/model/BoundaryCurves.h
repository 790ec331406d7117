#pragma once
// The 2-D edges that bound hatches, fills and curve polygons, and the path that holds them.
// An edge keeps its defining data and, once CalcPoints ran, its flattened points; changing the
// data leaves the old points until CalcPoints runs again. Edges and paths are value data of the
// polygon that holds them, not objects of the drawing database.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "CAD/base/ObjectRoot.h"
#include "CAD/base/TypedLists.h"

namespace ravlin {

struct TkwXmlField;

// Edge kinds as the hatch boundary data of the formats number them.
enum TkwEdgeType : uint8_t {
    etPolyline = 0,
    etLine = 1,
    etArc = 2,
    etEllipse = 3,
    etSpline = 4,
    etUndefined = 255
};

class Tkw2DCurve : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Copies the defining data of an edge of the same class; cached points are dropped.
    virtual void AssignCurve(const Tkw2DCurve* curve);
    virtual void ClearPoints() {}
    virtual int32_t Count() const { return 0; }
    virtual TF2DPoint EndPoint() const { return {}; }
    virtual TkwEdgeType EdgeType() const { return etUndefined; }
    // The origin outside the points.
    virtual TF2DPoint GetPoints(int32_t index) const;
    virtual TF2DPoint StartPoint() const { return {}; }
    virtual void CalcPoints() {}
    // Only lines and circular arcs turn round; the other edges stay as they are.
    virtual void Reverse(bool recalc);
    virtual bool IsEdgeEqual(const Tkw2DCurve* curve) const;

    // A new edge of the same class with the same data.
    std::unique_ptr<Tkw2DCurve> Copy() const;
};

class Tkw2DPoints : public Tkw2DCurve {
    KW_DECLARE_OBJECT_CLASS()
public:
    void AssignCurve(const Tkw2DCurve* curve) override;
    void ClearPoints() override { FPoints.reset(); }
    int32_t Count() const override { return FPoints ? FPoints->Count() : 0; }
    TF2DPoint EndPoint() const override;
    TF2DPoint GetPoints(int32_t index) const override;
    TF2DPoint StartPoint() const override;
    // Starts an empty point list; descendants fill it.
    void CalcPoints() override;

    // Null until computed.
    const TF2DPointList* Points() const { return FPoints.get(); }

protected:
    std::unique_ptr<TF2DPointList> FPoints;
};

class Tkw2DLine : public Tkw2DCurve {
    KW_DECLARE_OBJECT_CLASS()
public:
    Tkw2DLine() = default;
    Tkw2DLine(const TF2DPoint& start, const TF2DPoint& end) : FEndPoint(end), FStartPoint(start) {}

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    void AssignCurve(const Tkw2DCurve* curve) override;
    int32_t Count() const override { return 2; }
    TF2DPoint EndPoint() const override { return FEndPoint; }
    TkwEdgeType EdgeType() const override { return etLine; }
    TF2DPoint GetPoints(int32_t index) const override {
        return index == 0 ? FStartPoint : FEndPoint;
    }
    TF2DPoint StartPoint() const override { return FStartPoint; }
    void Reverse(bool recalc) override;
    bool IsEdgeEqual(const Tkw2DCurve* curve) const override;

    void SetStartPoint(const TF2DPoint& value) { FStartPoint = value; }
    void SetEndPoint(const TF2DPoint& value) { FEndPoint = value; }

private:
    // The attributes kept whole in one field each, in the order they are written.
    std::array<TkwXmlField, 2> XmlFields();

    TF2DPoint FEndPoint;
    TF2DPoint FStartPoint;
};

// A circular arc; angles in degrees. Every arc, however short, gets the segments of a circle.
class Tkw2DArc : public Tkw2DPoints {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr uint8_t FlagCounterClockWise = 1;
    static constexpr uint8_t FlagAngleInParam = 2;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    void AssignCurve(const Tkw2DCurve* curve) override;
    int32_t Count() const override;
    TkwEdgeType EdgeType() const override { return etArc; }
    void CalcPoints() override;
    // Runs the other way round over the same points: the direction flips and the angles
    // become 360 minus the swapped angles.
    void Reverse(bool recalc) override;
    bool IsEdgeEqual(const Tkw2DCurve* curve) const override;

    // The angle the flattening starts from for an angle of the arc.
    virtual double ConvertAngle(double angle) const { return angle; }
    // Major and minor radius and the direction of the major axis.
    virtual void GetEllipseParams(double& major, double& minor, double& sinRot,
                                  double& cosRot) const;

    TF2DPoint CenterPoint() const { return FCenterPoint; }
    void SetCenterPoint(const TF2DPoint& value) { FCenterPoint = value; }
    double Radius() const { return FRadius; }
    void SetRadius(double value) { FRadius = value; }
    double StartParam() const { return FStartParam; }
    void SetStartParam(double value) { FStartParam = value; }
    double EndParam() const { return FEndParam; }
    void SetEndParam(double value) { FEndParam = value; }
    bool CounterClockWise() const { return (FFlag & FlagCounterClockWise) != 0; }
    void SetCounterClockWise(bool value) { SetFlag(FlagCounterClockWise, value); }

protected:
    void SetFlag(uint8_t bit, bool value) { FFlag = value ? (FFlag | bit) : (FFlag & ~bit); }
    // The attributes kept whole in one field each, in the order they are written.
    std::array<TkwXmlField, 4> XmlFields();

    TF2DPoint FCenterPoint;
    double FEndParam = 0;
    uint8_t FFlag = 0;
    double FRadius = 0;
    double FStartParam = 0;
};

// An elliptic arc: Radius holds the ratio of the minor to the major axis.
class Tkw2DEllipse : public Tkw2DArc {
    KW_DECLARE_OBJECT_CLASS()
public:
    Tkw2DEllipse() { FFlag |= FlagAngleInParam; }

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    void AssignCurve(const Tkw2DCurve* curve) override;
    TkwEdgeType EdgeType() const override { return etEllipse; }
    void Reverse(bool) override {}
    bool IsEdgeEqual(const Tkw2DCurve* curve) const override;
    // With IsAngleInParam an angle becomes the parameter of the point at that angle.
    double ConvertAngle(double angle) const override;
    void GetEllipseParams(double& major, double& minor, double& sinRot,
                          double& cosRot) const override;

    // End of the major axis relative to the centre.
    TF2DPoint MajorPoint() const { return FMajorPoint; }
    void SetMajorPoint(const TF2DPoint& value) { FMajorPoint = value; }
    bool IsAngleInParam() const { return (FFlag & FlagAngleInParam) != 0; }
    void SetIsAngleInParam(bool value) { SetFlag(FlagAngleInParam, value); }

private:
    std::array<TkwXmlField, 1> XmlFields();

    TF2DPoint FMajorPoint;
};

class Tkw2DPolyline : public Tkw2DPoints {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr uint8_t PropClosed = 1;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    void AssignCurve(const Tkw2DCurve* curve) override;
    // The last vertex; the last computed point when there are none.
    TF2DPoint EndPoint() const override;
    TkwEdgeType EdgeType() const override { return etPolyline; }
    // A vertex with a bulge gives the arc to the next vertex; the last vertex's arc closes
    // back to the first whatever Closed says.
    void CalcPoints() override;
    // False when either polyline has no computed points.
    bool IsEdgeEqual(const Tkw2DCurve* curve) const override;

    bool Closed() const { return (FProps & PropClosed) != 0; }
    void SetClosed(bool value);
    bool HasBulge() const { return FBulges && FBulges->Count() > 0; }
    void AddVertex(const TF2DPoint& point) { FVertexes.Add(point); }
    // The bulge of the latest vertex: the vertices before it without one get 0.
    void AddBulge(float value);
    // 0 without a bulge.
    double GetBulge(int32_t index) const;
    int32_t BulgeCount() const { return FBulges ? FBulges->Count() : 0; }
    // The origin outside the vertices.
    TF2DPoint GetVertex(int32_t index) const;
    int32_t VertexCount() const { return FVertexes.Count(); }
    // Null when there is none.
    const TF2DPoint* GetLastVertex() const;
    // Replaces the latest vertex; nothing without one.
    void SetLastVertex(const TF2DPoint& point);
    // No vertices and no bulges.
    void Clear();

private:
    void SaveVertexes(TkwNode* node, std::string_view name, TkwXMLModes mode);
    void ReadVertexes(TkwNodeSample* node);

    std::unique_ptr<TkwSingleList> FBulges;
    uint8_t FProps = 0;
    TF2DPointList FVertexes;
};

class Tkw2DSpline : public Tkw2DPoints {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr uint32_t ParamDegreeMask = 0xFF;
    static constexpr uint32_t ParamRational = 0x100;
    static constexpr uint32_t ParamPeriodic = 0x200;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 6> XmlFields();
    void AssignCurve(const Tkw2DCurve* curve) override;
    TkwEdgeType EdgeType() const override { return etSpline; }
    void CalcPoints() override;
    bool IsEdgeEqual(const Tkw2DCurve* curve) const override;

    uint8_t Degree() const { return uint8_t(FParams & ParamDegreeMask); }
    void SetDegree(uint8_t value) { FParams = (FParams & ~ParamDegreeMask) | value; }
    bool Rational() const { return (FParams & ParamRational) != 0; }
    void SetRational(bool value) { SetParam(ParamRational, value); }
    bool Periodic() const { return (FParams & ParamPeriodic) != 0; }
    void SetPeriodic(bool value) { SetParam(ParamPeriodic, value); }
    void AddControl(const TF2DPoint& point) { FControls.Add(point); }
    void AddKnot(float value) { FKnots.Add(value); }
    void AddWeight(float value);
    // Null when there is none.
    const TF2DPoint* GetLastVertex() const;
    // Replaces the latest control point; nothing without one.
    void SetLastControl(const TF2DPoint& point);
    // 0 outside the knots.
    double GetKnot(int32_t index) const;
    // The origin outside the control points.
    TF2DPoint GetControl(int32_t index) const;
    int32_t ControlCount() const { return FControls.Count(); }
    int32_t KnotCount() const { return FKnots.Count(); }
    // Null until the first weight.
    const TkwSingleList* Weights() const { return FWeights.get(); }

private:
    void SetParam(uint32_t bit, bool value) {
        FParams = value ? (FParams | bit) : (FParams & ~bit);
    }

    TF2DPointList FControls;
    TkwSingleList FKnots;
    uint32_t FParams = 0;
    std::unique_ptr<TkwSingleList> FWeights;
};

// One boundary path: its edges in order and the path flags of the formats (1 external,
// 2 polyline, 4 derived, 8 textbox, 16 outermost). The path owns its edges; an entry may be
// null while a caller fills it.
class Tkw2DBoundaryList : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
public:
    uint8_t BoundaryType() const { return FBoundaryType; }
    void SetBoundaryType(uint8_t value) { FBoundaryType = value; }

    int32_t Count() const { return int32_t(FObjects.size()); }
    // Growing fills with null entries.
    void SetCount(int32_t value);
    // Null outside the list.
    Tkw2DCurve* Items(int32_t index) const;
    void SetItem(int32_t index, std::unique_ptr<Tkw2DCurve> edge);
    int32_t Add(std::unique_ptr<Tkw2DCurve> edge);
    void Insert(int32_t index, std::unique_ptr<Tkw2DCurve> edge);
    // Takes the edge out and gives it to the caller.
    std::unique_ptr<Tkw2DCurve> Delete(int32_t index);
    void Clear() { FObjects.clear(); }
    // The edges themselves, for code that reorders or splits a path.
    std::vector<std::unique_ptr<Tkw2DCurve>>& Edges() { return FObjects; }
    // Makes this path count edges long, copies of the edges of source from index on (null past
    // its end). The copies are this path's own.
    void CopyFrom(const Tkw2DBoundaryList& source, int32_t index, int32_t count);
    // The flags and copies of every edge of source.
    void AssignBoundary(const Tkw2DBoundaryList& source);

private:
    uint8_t FBoundaryType = 1;
    std::vector<std::unique_ptr<Tkw2DCurve>> FObjects;
};

// Makes the edge classes known to the XML class registry, so that boundary paths read back
// from XML find them by element name. Running it again changes nothing.
void RegisterBoundaryCurveClasses();

}  // namespace ravlin
