#pragma once
// Decoders of the polylines of R13 to R2018 and of what they are made of: lightweight
// polylines with their vertices inline, the polyline kinds that own VERTEX objects (2-D, 3-D,
// poly-face and polygon mesh), the vertex kinds, and splines.
#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgLWPline : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

// The 2-D polyline; its vertices are children read through their handles.
class TdwgPolyline : public TdwgEntity {
public:
    void ReadData(TkwBitCursor& c) override;
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    // From R2004 the number of owned vertices is stored in the data.
    void KeepOwnedCount(int32_t count);
};

class TdwgPolyline3D : public TdwgPolyline {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgPFace : public TdwgPolyline {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgPolyMesh : public TdwgPolyline {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

// Vertices of 3-D polylines, meshes and poly-face meshes.
class TdwgVertex : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    void KeepVertex(const TdwgVertexData& d);
};

class TdwgVertex2D : public TdwgVertex {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgVertexFace : public TdwgVertex {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgSpline : public TdwgEntity {
public:
    // The extended flags kept under the library's own application.
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    void ReadEntityData(TkwBitCursor& c) override;
};

}  // namespace ravlin
