#pragma once
// Decoder of the paper-space VIEWPORT entity of R13 to R2018. R13 and R14 keep the view in the
// entity's "ACAD" extended data; later versions in the entity's own fields, followed by the
// handles of the layers frozen in it and of its clipping boundary.
#include <cstdint>

#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgViewport : public TdwgEntity {
public:
    // The "ACAD" block of old files carries the view; it counts as taken.
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

private:
    void ApplyViewData(const TkwCADExtendedData& data);

    // Points and reals of the "ACAD" data applied so far, over all its blocks.
    int32_t FCount_10 = 0;
    int32_t FCount_40 = 0;
    uint64_t FEntHeaderHandle = 0;
    uint64_t FClipBoundary = 0;
    int32_t FFrozenLayerCount = 0;
};

}  // namespace ravlin
