#pragma once
// Decoders of the layouts, plot settings and draw-order tables of R13 to R2018 files.
#include <cstdint>
#include <vector>

#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

class TdwgLayout : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
    uint64_t FActiveViewport = 0;
    uint64_t FPaperSpaceHandle = 0;
    std::vector<uint64_t> FViewports;
};

class TdwgPlotSettings : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
};

class TdwgSortEntsTable : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
    uint64_t FObject = 0;
};

}  // namespace ravlin
