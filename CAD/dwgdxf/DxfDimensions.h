#pragma once
// Readers of dimensions, of the objects that tie a dimension to what it measures, and of
// leaders. A DIMENSION is an insert of the block its file carries, placed with the angle of group
// 54; its own rotation, definition points, style and DSTYLE overrides go into the dimension. A
// LEADER is a spline reader whose control points are its vertices.
#include <cstdint>

#include "CAD/dwgdxf/DxfBlocks.h"
#include "CAD/dwgdxf/DxfPolylines.h"

namespace ravlin {

class TdxfDimension : public TdxfInsert {
public:
    void Apply(TdxfReader& AReader) override;

private:
    void ApplyStyle(TdxfReader& AReader);
    // The "ACAD" DSTYLE data: the numbers through the model, the handles resolved here.
    void ApplyOverrides(TdxfReader& AReader);
};

// DIMASSOC: its owner (330) is the dimension, its pointer (331) the entity measured.
class TdxfDimAssoc : public TdxfObject {
public:
    void Apply(TdxfReader& AReader) override;
};

// The leader's own groups, its DSTYLE overrides and its hook line.
class TdxfLeader : public TdxfSpline {
public:
    TdxfLeader();
    void ReadProperty(TdxfReader& AReader) override;
    void ApplyExtData() override;
    void Apply(TdxfReader& AReader) override;

protected:
    void ApplyExtra() override;

private:
    double FArrowScale = 0;
    double FArrowSize = 0;
    // 1: no arrow block given.
    uint64_t FBlockRefHandle = 1;
    double FTextAnnotationHeight = 0;
    double FTextAnnotationWidth = 0;
    int32_t FHookline = 1;
    int32_t FHooklineDirectional = 1;
    TFPoint FHooklineVector{1, 0, 0};
    int32_t FAnnotationType = 3;
    int32_t FTAD = -1;
    double FGAP = 0;
    uint64_t FHRefAsAnnotation = 0;
};

}  // namespace ravlin
