#pragma once
// The four-cornered SOLID, TRACE and 3DFACE entities, with the orientation flags of their two
// triangles that the renderer fills them by.
#include <array>
#include <cstdint>
#include <memory>

#include "CAD/model/Lines.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFSolid : public TkwDXFLine {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Orientation bits of the internal flags.
    static constexpr uint8_t FlagFirstDown = 16;
    static constexpr uint8_t FlagSecondDown = 32;
    static constexpr uint8_t FlagFirstDegenerate = 64;
    static constexpr uint8_t FlagSecondDegenerate = 128;

    TkwDXFSolid() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    TFRect Box() const override;
    TkwCADEntities EntType() const override { return ceSolid; }
    void ReleaseItems() override;
    // Solids take no default layer or line type: loading only orients the triangles.
    void AfterLoad(TkwDXFConverter* converter) override;
    void SetExtrusion(const TFPoint& value) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The box in object coordinates.
    bool GetBoxPoints(const TFPointProc& proc, bool full) const override;
    // With an extrusion, the iteration's matrix takes the extrusion in front for the length of
    // the call: the callback works on the corners as stored.
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;

    TFPoint Point2() const { return FPoint2; }
    void SetPoint2(const TFPoint& value) { FPoint2 = value; }
    TFPoint Point3() const { return FPoint3; }
    void SetPoint3(const TFPoint& value) { FPoint3 = value; }

    // The corners with coinciding ones merged; answers how many are distinct (1..4). The array
    // always holds four points.
    int32_t GetPoints(TkwPoints4& points, bool addZThick, bool extruding) const;
    // Object-to-world matrix of the extrusion, cached; the identity without one.
    TFMatrix GetExtrusionMatrix() const;
    void UpdateFaceOrientation();

protected:
    TFPoint FPoint2{};
    TFPoint FPoint3{};

private:
    TFRect CornerBox(bool extruding) const;

    mutable std::unique_ptr<TFMatrix> FMatrix;
};

class TkwDXFTrace : public TkwDXFSolid {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ceTrace; }
};

class TkwDXF3dFace : public TkwDXFSolid {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADEntities EntType() const override { return ce3dFace; }
    // The edge flags, kept as read.
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    void AssignEntity(const TkwDXFEntity* source) override;

private:
    int32_t FFlags = 0;
};

}  // namespace ravlin
