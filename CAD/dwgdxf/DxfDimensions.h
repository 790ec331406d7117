#pragma once
// Readers of dimensions and of the objects that tie a dimension to what it measures. A
// DIMENSION is an insert of the block its file carries, placed with the angle of group 54; its
// own rotation, definition points, style and DSTYLE overrides go into the dimension.
#include "CAD/dwgdxf/DxfBlocks.h"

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

}  // namespace ravlin
