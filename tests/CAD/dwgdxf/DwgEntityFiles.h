#pragma once
// Entity records of every layout from R13 to R2018, built bit by bit, and a reader that reads a
// file of them as any of those versions.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DwgReader.h"
#include "DwgObjectFiles.h"

namespace dwgtest {

using namespace ravlin;

// The common entity data as it is written; each field only where its version has it.
struct EntityCommon {
    int32_t GraphicsBytes = -1;   // -1: no graphics
    int32_t GraphicsStored = -1;  // bytes actually written; -1: as many as said
    uint8_t Mode = 2;
    int32_t Reactors = 0;
    bool XDict = false;         // R2004 and later: an extension dictionary handle follows
    bool ByLayerLT = true;      // R13, R14
    bool NoLinks = true;        // R13 to R2000
    uint16_t ColorFlags = 256;  // the BS of the entity colour
    double LTScale = 1.0;
    uint8_t LTFlags = 0;  // R2000 and later
    uint8_t MaterialFlags = 0;
    uint8_t PlotStyleFlags = 0;
    uint8_t VisualStyles = 0;  // bits: full 4, face 2, edge 1
    int32_t Invisible = 0;
    uint8_t LineWeight = 29;
    std::vector<uint8_t> GraphicsData;  // real graphics in place of the filler bytes
};

// R13/R14 store the object size inside the common data: Size is what to write there.
inline void WriteEntityCommon(TkwDWGBits& b, TkwDWGVersion v, const EntityCommon& e,
                              uint32_t size) {
    const int32_t graphics =
        e.GraphicsData.empty() ? e.GraphicsBytes : int32_t(e.GraphicsData.size());
    b.WriteBit(graphics >= 0);
    if (graphics >= 0) {
        if (v >= acR2010) {
            for (bool bit : {false, true, true}) b.WriteBit(bit);  // BLL: three bytes of count
            for (int i = 0; i < 3; ++i) b.WriteRC(uint8_t(graphics >> (8 * i)));
        } else {
            b.WriteRL(uint32_t(graphics));
        }
        if (!e.GraphicsData.empty()) {
            for (const uint8_t byte : e.GraphicsData) b.WriteRC(byte);
        } else {
            const int32_t stored = e.GraphicsStored < 0 ? graphics : e.GraphicsStored;
            b.WriteBytes(uint8_t(0xEE), uint32_t(stored));
        }
    }
    if (v <= acR14) b.WriteRL(size);
    b.WriteBB(e.Mode);
    b.WriteBL(e.Reactors);
    if (v >= acR2004) b.WriteBit(!e.XDict);
    if (v >= acR2013) b.WriteBit(false);
    if (v <= acR14) b.WriteBit(e.ByLayerLT);
    if (v <= acR2000) b.WriteBit(e.NoLinks);
    b.WriteBS(e.ColorFlags);
    b.WriteBD(e.LTScale);
    if (v >= acR2000) b.WriteBB(e.LTFlags);
    if (v >= acR2007) {
        b.WriteBB(e.MaterialFlags);
        b.WriteRC(uint8_t(0));
    }
    if (v >= acR2000) b.WriteBB(e.PlotStyleFlags);
    if (v >= acR2010)
        for (int bit : {4, 2, 1}) b.WriteBit((e.VisualStyles & bit) != 0);
    b.WriteBS(e.Invisible);
    if (v >= acR2000) b.WriteRC(e.LineWeight);
}

struct EntitySpec {
    using Writer = std::function<void(TkwDWGBits&, TkwDWGVersion)>;
    // Not an aggregate, so that a case may leave out the fields it does not need.
    EntitySpec(int32_t type = 19, uint64_t handle = 0, EntityCommon common = {}, Writer fields = {},
               Writer handles = {}, std::function<void(TkwDWGBits&)> eed = {}, Writer strings = {})
        : Type(type),
          Handle(handle),
          Common(common),
          Fields(std::move(fields)),
          Handles(std::move(handles)),
          EED(std::move(eed)),
          Strings(std::move(strings)) {}

    int32_t Type;
    uint64_t Handle;
    EntityCommon Common;
    Writer Fields;                         // the type's own data
    Writer Handles;                        // every handle of the object
    std::function<void(TkwDWGBits&)> EED;  // the blocks and the closing 0; default: none
    Writer Strings;                        // R2007 and later: the string stream; default: none
};

// One entity record of version V.
inline Bytes EntityRecord(TkwDWGVersion v, const EntitySpec& s) {
    VersionedParts p;
    p.Type = s.Type;
    p.Handle = s.Handle;
    p.EED = s.EED;
    p.Data = [&](TkwDWGBits& b, uint32_t dataEnd) {
        WriteEntityCommon(b, v, s.Common, dataEnd);
        if (s.Fields) s.Fields(b, v);
    };
    if (s.Strings) p.Strings = [&](TkwDWGBits& b) { s.Strings(b, v); };
    if (s.Handles) p.Handles = [&](TkwDWGBits& b) { s.Handles(b, v); };
    return VersionedRecord(v, p);
}

// A file of entity records; files of R2004 and later are laid out as R2000 files and read as
// their version by EntityReader.
inline Bytes EntityFile(TkwDWGVersion v, const std::vector<EntitySpec>& entities) {
    return FileOfSpecs(std::min(v, acR2000), entities,
                       [v](const EntitySpec& e) { return EntityRecord(v, e); });
}

// The handles behind the data of an entity on layer 0x10 that names nothing else: the
// extension dictionary where it is always stored, then the layer.
inline void LayerOnlyHandles(TkwDWGBits& b, TkwDWGVersion v) {
    if (v < acR2004) b.WriteHandle(0, 3);
    b.WriteHandle(0x10, 5);
}

// A line from (0,0,0) to (1,1,0) on layer 0x10.
inline EntitySpec UnitLineEntity(uint64_t handle) {
    return EntitySpec{19,
                      handle,
                      {},
                      [](TkwDWGBits& b, TkwDWGVersion v) {
                          if (v <= acR14) {
                              b.Write3BD({0, 0, 0});
                              b.Write3BD({1, 1, 0});
                              b.WriteBD(0);
                              b.Write3BD({0, 0, 1});
                              return;
                          }
                          b.WriteBit(true);  // Z zero
                          b.WriteRD(0);
                          b.WriteDD(1, 0);
                          b.WriteRD(0);
                          b.WriteDD(1, 0);
                          b.WriteBit(true);  // no thickness
                          b.WriteBit(true);  // default extrusion
                      },
                      LayerOnlyHandles};
}

class EntityReader : public TdwgReader {
public:
    using TdwgReader::TdwgReader;
    void ReadAs(TkwDWGVersion v) {
        ReadStructure();
        FVersion = v;
        FColorReader = MakeDwgColorReader(v);
        FDataBase->SetReader(this);
        BuildDrawing();
    }
    // The drawing object read for a handle; null when none.
    template <class T = TkwDXFEntity>
    T* Object(uint64_t handle) {
        const int32_t i = ObjMap().IndexOfHandle(handle);
        if (i < 0) return nullptr;
        return dynamic_cast<T*>(static_cast<TkwDXFEntity*>(ObjMap().GetMapElement(i).Obj));
    }
};

// The versions whose entity layouts differ.
inline const std::vector<TkwDWGVersion>& EntityVersions() {
    static const std::vector<TkwDWGVersion> versions = {acR14,   acR2000, acR2004,
                                                        acR2007, acR2010, acR2013};
    return versions;
}

}  // namespace dwgtest
