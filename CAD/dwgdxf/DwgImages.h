#pragma once
// Decoders of what an R13 to R2018 drawing shows from outside itself: WIPEOUT and IMAGE frames,
// the IMAGEDEF picture files, the drawing-wide WIPEOUTVARIABLES and RASTERVARIABLES, and
// OLE2FRAME with its compound-file bytes.
#include <cstdint>

#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

// An insertion point, the pixel vectors, the size in pixels and the clip boundary; some
// writers store the frame as a list of group codes instead.
class TdwgWipeOut : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    void ReadGroupCodeData(TkwBitCursor& c);
    // Where the entity's own fields end.
    uint64_t EntityDataEnd(const TkwBitCursor& c) const;
};

class TdwgImageEnt : public TdwgWipeOut {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
    uint64_t FImageDef = 0;
};

class TdwgImageDef : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void SetBitSize(int32_t bits) override { FBitSize = bits; }
    void SetObjectBeginning(uint64_t pos) override { FObjectBeginning = pos; }

private:
    void ReadGroupCodeData(TkwBitCursor& c, uint64_t dataEnd);

    uint64_t FObjectBeginning = 0;
    int32_t FBitSize = 0;
};

class TdwgWipeoutVar : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
};

class TdwgRasterVariables : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
};

class TdwgOLE2Frame : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

}  // namespace ravlin
