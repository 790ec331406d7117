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

protected:
    // Decodes the collected graphics into the proxy's children.
    void ApplyGraphics(TdxfReader& AReader);

    std::vector<uint8_t> FData;
};

// An entity of a class the reader does not know (MULTILEADER, underlays, custom classes): shown
// by the graphics it carries, as a proxy; without graphics it is read and dropped.
class TdxfGraphicsProxy : public TdxfProxy {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // Only the 310 chunks right behind the graphics' byte count (92, or 160 from R2010) are
    // graphics: the class's own data may hold chunks of its own.
    bool FInGraphics = false;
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
