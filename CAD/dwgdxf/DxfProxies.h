#pragma once
// Readers of entities shown by their stored graphics: ACAD_PROXY_ENTITY, and MESH, which adds
// its vertex and face lists. The graphics (group 310 chunks) are decoded by the model into
// ordinary entities that become the proxy's children.
#include <cstdint>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

class TdxfProxy : public TdxfEntity {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    std::vector<uint8_t> FData;
};

class TdxfMesh : public TdxfProxy {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    enum TdxfMeshMode : uint8_t { mmNone, mmFaces, mmEdges };

    // The counts the file announces; values beyond them are dropped.
    int64_t FVertexCount = 0;
    int64_t FFaceCount = 0;
    TFPoint FVertex{};
    TFPointList FVertexArray;
    TkwIntegerList FFaceArray;
    TdxfMeshMode FMode = mmNone;
};

}  // namespace ravlin
