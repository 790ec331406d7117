#pragma once
// Decoders of the MATERIAL and SPATIAL_FILTER objects of R13 to R2018 files, both of fixed
// nested layouts.
#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

class TdwgDictionary;
class TkwCustomMaterialColor;
class TkwDiffuseMaterialMap;
class TkwMaterialMap;

class TdwgMaterial : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
    void ResolveOwner(TdwgReader* reader) override;

    // The materials dictionary that made this decoder gives it its owner.
    void SetOwnerDictionary(TdwgDictionary* dictionary, TkwDXFEntity* owner, uint64_t handle);
    TdwgDictionary* OwnerDictionary() const { return FOwnerDictionary; }

    // Method, factor and, for a method with bit 0, the colour.
    static void ReadMaterialColor(TkwBitCursor& c, TkwCustomMaterialColor& color);
    // Sixteen BD, row by row.
    static void ReadMapperMatrix(TkwBitCursor& c, TkwMaterialMap& map);
    // True when the map's source is procedural: its data follows.
    bool ReadMaterialMap(TkwBitCursor& c, TkwMaterialMap& map);

private:
    void ReadProceduralData(TkwBitCursor& c, TkwDiffuseMaterialMap& map);

    TdwgDictionary* FOwnerDictionary = nullptr;
};

class TdwgSpatialFilter : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
};

}  // namespace ravlin
