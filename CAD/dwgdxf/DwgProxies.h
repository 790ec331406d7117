#pragma once
// Decoders of entities shown by what they store rather than by fields of their own: proxy
// entities, whose stored graphics become ordinary child entities; MESH, which adds its vertex
// and face lists; ACAD_TABLE, read as a plain insert of the block that already holds the drawn
// table; and TABLESTYLE, whose fields are read from files before R2010.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "CAD/dwgdxf/DwgSolids.h"
#include "CAD/model/AlignedDataReader.h"
#include "CAD/model/ProxyGraphics.h"

namespace ravlin {

// The proxy-graphics reader over the graphics' bytes, taken out of the DWG bit stream at
// whatever bit they began: each value is then a plain load, not a bit read. Doubles read as the
// bit reader reads them, NaN and magnitudes above 1e101 as 0.
class TDWGProxyReader : public TCustomAlignedDataReader {
public:
    TDWGProxyReader(std::span<const uint8_t> bytes, TkwDWGVersion version)
        : TCustomAlignedDataReader(bytes, version) {}

    double ReadDouble() override;
};

// The bytes of an entity's stored graphics, taken out of the bit stream in one run.
struct TdwgGraphicsBytes {
    std::unique_ptr<uint8_t[]> Data;
    size_t Size = 0;
};

class TdwgProxy : public TdwgUndefinedEntity {
public:
    // Decodes the stored graphics into child entities.
    void SkipGraphics(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

protected:
    // The cursor goes on behind the graphics, to the common entity data.
    TdwgGraphicsBytes TakeGraphics(TkwBitCursor& c);
    // Into FList and FProps; damaged graphics give none.
    void ParseGraphics(const TdwgGraphicsBytes& graphics);
    // The decoded graphics become the proxy's children.
    void AddGraphics(TdwgReader* reader);

    std::vector<TkwOwned<>> FList;
    std::vector<TkwProxyProps> FProps;
};

class TdwgMesh : public TdwgProxy {
public:
    // Keeps the graphics' bytes: they show the same mesh as its faces, so they are decoded only
    // when the faces are missing.
    void SkipGraphics(TkwBitCursor& c) override;
    void ReadEntityData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
    TdwgGraphicsBytes FGraphics;
    TFPointList FVertexArray;
    TkwIntegerList FFaceIndex;
};

class TdwgAcadTable : public TdwgUndefinedEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    uint64_t BlockRecordHandle() const { return FBlockRecord; }

private:
    uint64_t FBlockRecord = 0;
    uint64_t FTableStyle = 0;
};

class TdwgAcadTableStyle : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
    uint64_t FDataTextStyle = 0;
    uint64_t FTitleTextStyle = 0;
    uint64_t FHeaderTextStyle = 0;
};

}  // namespace ravlin
