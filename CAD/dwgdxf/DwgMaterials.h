#pragma once
// Decoders of the MATERIAL and SPATIAL_FILTER objects of R13 to R2018 files, both of fixed
// nested layouts.
#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

class TdwgDictionary;
class TkwDiffuseMaterialMap;
struct TdwgMaterialProceduralData;

class TdwgMaterial : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
    void ResolveOwner(TdwgReader* reader) override;

    // The materials dictionary that made this decoder gives it its owner.
    void SetOwnerDictionary(TdwgDictionary* dictionary, TkwDXFEntity* owner, uint64_t handle);
    TdwgDictionary* OwnerDictionary() const { return FOwnerDictionary; }

private:
    // Kind 1 keeps its values in a new XRecord of the map's.
    void SetProceduralData(const TdwgMaterialProceduralData& d, TkwDiffuseMaterialMap& map);

    TdwgDictionary* FOwnerDictionary = nullptr;
};

class TdwgSpatialFilter : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
};

}  // namespace ravlin
