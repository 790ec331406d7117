#pragma once
// Decoders of entities shown by what they store rather than by fields of their own: proxy
// entities, whose stored graphics become ordinary child entities; MESH, which adds its vertex
// and face lists; ACAD_TABLE, read as a plain insert of the block that already holds the drawn
// table; and TABLESTYLE, whose fields are read from files before R2010.
#include <cstdint>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "CAD/dwgdxf/DwgSolids.h"
#include "CAD/model/AlignedDataReader.h"
#include "CAD/model/ProxyGraphics.h"

namespace ravlin {

// The proxy-graphics reader over a DWG bit cursor: the graphics are bytes at any bit position.
// The cursor is a copy that ends where the graphics end, so no read passes them.
class TDWGProxyReader : public TCustomAlignedDataReader {
public:
    TDWGProxyReader(const TkwBitCursor& cursor, uint64_t size, TkwDWGVersion version);

    double ReadDouble() override;
    int32_t ReadInt32() override;
    uint16_t ReadWord() override;
    uint8_t ReadByte() override;
    void SavePosition() override { FStack = FPos; }
    void RestorePosition() override { FPos = FStack; }
    void Skip(int64_t n) override;
    std::string ReadPaddedAnsi() override;
    std::string ReadText() override;
    int64_t ReadInt64() override;
    void ReadBytes(void* dest, int64_t n) override;
    size_t Position() const override { return size_t((FPos.Pos - FStart) / 8); }
    size_t Size() const override { return FSize; }

private:
    TkwBitCursor FPos;
    TkwBitCursor FStack;
    uint64_t FStart;
    size_t FSize;
    TkwDWGVersion FVersion;
};

class TdwgProxy : public TdwgUndefinedEntity {
public:
    // Decodes the stored graphics into child entities.
    void SkipGraphics(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

protected:
    // The decoded graphics become the proxy's children.
    void AddGraphics(TdwgReader* reader);

    std::vector<TkwOwned<>> FList;
    std::vector<TkwProxyProps> FProps;
};

class TdwgMesh : public TdwgProxy {
public:
    void ReadEntityData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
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
