#pragma once
// The decoder of the BLOCK entity that opens each block's entity list in R13 to R2018 files. Its
// common entity data (layer, colour, line type, extended data) goes to the block of its record;
// its own name is not used, the record names the block.
#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgBlock : public TdwgEntity {
public:
    // The blocks section.
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    // A block already in the section, or another of its name there, is not added again.
    int32_t AddToOwner(TkwDXFEntity* group) override;
    void ReadEntityData(TkwBitCursor& c) override;

    // The record's block, which the record owns: the decoder only writes into it.
    void SetBlock(TkwDXFEntity* block);

private:
    bool FOfRecord = false;
};

}  // namespace ravlin
