#pragma once
// Decoders of the simple geometric entities of R13 to R2018: lines, points, circles, arcs,
// ellipses, solids, traces, 3D faces, rays and construction lines. Each reads its fields
// behind the common entity data straight into its drawing object.
#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgLine : public TdwgEntity {
public:
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgPoint : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgCircle : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    void SetCircle(const TdwgCircleData& d);
};

class TdwgArc : public TdwgCircle {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgEllipse : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgSolid : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgTrace : public TdwgSolid {};

class Tdwg3DFace : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgRay : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

class TdwgXLine : public TdwgRay {};

}  // namespace ravlin
