#pragma once
// Decoders of the annotation scales of R13 to R2018 files and of the context data objects that
// tie an annotative object to one scale.
#include <cstdint>

#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

class TdwgScale : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
};

// Keeps only the link to the scale: the data is skipped, straight to the handles.
class TdwgObjectContextData : public TdwgObject {
public:
    int32_t GetBitSize() const override { return FBitSize; }
    uint64_t GetObjectBeginning() const override { return FObjectBeginning; }
    void SetBitSize(int32_t size) override { FBitSize = size; }
    void SetObjectBeginning(uint64_t pos) override { FObjectBeginning = pos; }
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

    uint64_t ScaleHandle() const { return FScale; }

private:
    uint64_t FScale = 0;
    int32_t FBitSize = 0;
    uint64_t FObjectBeginning = 0;
};

}  // namespace ravlin
