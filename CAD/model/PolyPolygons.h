#pragma once
// The base of every area-filling entity: a filled set of closed point lists (the boundary
// polylines) with their box; with two gradient colours, an angle and a gradient type; and with
// boundary paths made of curves, an elevation, an extrusion and the object-to-world matrix they
// give. Loading turns the paths into the boundary polylines and the box (and a hatch's pattern
// into its lines).
#include <array>
#include <cstdint>
#include <string>

#include "CAD/base/Tolerance.h"
#include "CAD/model/BoundaryData.h"
#include "CAD/model/PenEntity.h"

namespace ravlin {

struct TkwXmlField;

class TkwCADPolyPolygon : public TkwDXFObjectEntityLineType {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADPolyPolygon() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    bool IsGeometric() const override { return true; }
    TFRect Box() const override;
    TkwCADEntities EntType() const override { return cePolyPolygon; }
    void BeforeFree() override;
    // Boundaries, closing, box; a box with fewer than two extents stays empty, any other runs
    // GeneratePattern.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    bool GetBoxPoints(const TFPointProc& proc, bool full) const override;

    virtual bool RotatePattern(double /*delta*/) { return false; }
    virtual bool ScalePattern(double /*factor*/) { return false; }
    virtual void UpdateMatrix() {}
    virtual void ClearBoundaryData() {}
    // Repeats the first point at the end of every list that does not end there.
    virtual void CloseBoundaries();
    virtual TFRect CopyBox(TkwDXFConverter* converter, const TFRect& source) const;
    virtual std::string HatchName() const { return "SOLID"; }
    virtual void SetHatchName(std::string_view) {}
    virtual bool SolidFill() const { return true; }
    virtual void SetSolidFill(bool) {}
    virtual bool IsBoxDegenerate(TkwDXFConverter*) const { return false; }
    virtual void BuildBoundaries(TkwDXFConverter*) {}
    virtual void GeneratePattern() {}

    const TkwBoundaryPolylines& Boundaries() const { return FBoundaryPolylines; }
    // For the readers that give the polylines themselves.
    TkwBoundaryPolylines& Boundaries() { return FBoundaryPolylines; }

protected:
    // The box in object coordinates.
    TFRect FBox = EmptyFRect();
    TkwBoundaryPolylines FBoundaryPolylines;
};

class TkwCADGradientPolygon : public TkwCADPolyPolygon {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADGradientPolygon();

    TkwCADEntities EntType() const override { return ceGradientPolygon; }
    void AssignEntity(const TkwDXFEntity* source) override;
    std::string HatchName() const override;
    // Also true when the box is a point or a segment.
    bool IsBoxDegenerate(TkwDXFConverter* converter) const override;

    // Colours 0 and 1; any other index gives the index colour 7.
    TkwColorCAD GetGradientColorCAD(uint8_t index) const;
    uint32_t GetGradientColor(uint8_t index) const;
    void SetGradientColorCAD(uint8_t index, const TkwColorCAD& value);
    double GradientAngle() const { return FGradientAngle; }
    // Whole turns are removed; an angle too large for that is refused.
    void SetGradientAngle(double value);
    bool GradientUseCenter() const { return FGradientUseCenter; }
    void SetGradientUseCenter(bool value) { FGradientUseCenter = value; }
    TkwGradientType GradientType() const { return FType; }
    // "UNKNOWN" for a name outside the table, empty without a gradient.
    std::string GradientName() const;
    // Trailing NULs go; the name is looked up ignoring case.
    void SetGradientName(std::string_view value);

private:
    std::array<TkwColorCAD, 2> FGradientColor;
    double FGradientAngle = 0;
    bool FGradientUseCenter = true;
    TkwGradientType FType = gtNone;
};

// A gradient polygon with a gradient type set.
bool IsGradientFill(const TkwDXFEntity* entity);

class TkwCADCurvePolygon : public TkwCADGradientPolygon {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADCurvePolygon() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    TkwCADEntities EntType() const override { return ceCurvePolygon; }
    TFPoint Extrusion() const override { return FExtrusion; }
    void SetExtrusion(const TFPoint& value) override { FExtrusion = value; }
    // With an elevation or extrusion the iteration runs in the polygon's own coordinates.
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    bool IsInIterateBox(TkwDXFConverter* converter) const override;
    void BeforeFree() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void UpdateMatrix() override;
    void ClearBoundaryData() override { FBoundaryData.ClearBoundaries(true); }
    // In view mode the box is mapped to the world.
    TFRect CopyBox(TkwDXFConverter* converter, const TFRect& source) const override;
    void BuildBoundaries(TkwDXFConverter* converter) override;

    virtual TkwColorCAD FillColor() const { return ColorCAD(); }
    virtual void SetFillColor(const TkwColorCAD&) {}
    virtual TFPoint Offset() const { return {}; }
    virtual void SetOffset(const TFPoint&) {}
    virtual bool HasElevationOrExtrusion() const;

    TkwCADBoundaryData& BoundaryData() { return FBoundaryData; }
    const TkwCADBoundaryData& BoundaryData() const { return FBoundaryData; }
    Tkw2DBoundaryList* AddBoundaryList(uint8_t flags) {
        return FBoundaryData.AddBoundaryList(flags);
    }
    // Null outside the paths.
    Tkw2DBoundaryList* GetBoundaryData(int32_t index) const {
        return FBoundaryData.Boundaries(index);
    }
    int32_t BoundaryDataCount() const { return FBoundaryData.Count(); }
    Tkw2DBoundaryList* BoundaryDataLast() const { return GetBoundaryData(BoundaryDataCount() - 1); }
    void SetBoundariesFromEntities(std::span<TkwDXFEntity* const> entities, bool keepOpen,
                                   TFRect& box) {
        FBoundaryData.SetBoundariesFromEntities(entities, keepOpen, box);
    }
    // Only the height is kept.
    TFPoint Elevation() const { return FElevation; }
    void SetElevation(const TFPoint& value) { FElevation = {0, 0, value.Z}; }
    const TFMatrix& Matrix() const { return FMatrix; }

protected:
    TkwCADBoundaryData FBoundaryData;
    TFPoint FElevation{};
    TFPoint FExtrusion{0, 0, 1};
    TFMatrix FMatrix = IdentityMatrix();
};

}  // namespace ravlin
