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
};

// Bits of one stream appended to another.
inline void AppendBits(TkwDWGBits& to, const TkwDWGBits& from) {
    const auto bytes = from.Bytes();
    for (int64_t i = 0; i < from.BitSize(); ++i)
        to.WriteBit(static_cast<bool>((bytes[size_t(i >> 3)] >> (7 - (i & 7))) & 1));
}

// R13/R14 store the object size inside the common data: Size is what to write there.
inline void WriteEntityCommon(TkwDWGBits& b, TkwDWGVersion v, const EntityCommon& e,
                              uint32_t size) {
    b.WriteBit(e.GraphicsBytes >= 0);
    if (e.GraphicsBytes >= 0) {
        if (v >= acR2010) {
            for (bool bit : {false, true, true}) b.WriteBit(bit);  // BLL: three bytes of count
            for (int i = 0; i < 3; ++i) b.WriteRC(uint8_t(e.GraphicsBytes >> (8 * i)));
        } else {
            b.WriteRL(uint32_t(e.GraphicsBytes));
        }
        const int32_t stored = e.GraphicsStored < 0 ? e.GraphicsBytes : e.GraphicsStored;
        b.WriteBytes(uint8_t(0xEE), uint32_t(stored));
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

// One object record of version V: the head of that version, the data, the string stream from
// R2007 (empty unless given), then the handles.
inline Bytes EntityRecord(TkwDWGVersion v, const EntitySpec& s) {
    TkwDWGBits head;  // type, R2000-R2007 size, handle, no extended data
    const auto data = [&](uint32_t size) {
        auto d = std::make_unique<TkwDWGBits>();
        WriteEntityCommon(*d, v, s.Common, size);
        if (s.Fields) s.Fields(*d, v);
        return d;
    };
    TkwDWGBits handleAndEED;
    handleAndEED.WriteHandle(s.Handle, 0);
    if (s.EED)
        s.EED(handleAndEED);
    else
        handleAndEED.WriteBS(0);
    TkwDWGBits type;
    if (v >= acR2010) {
        type.WriteBB(0);
        type.WriteRC(uint8_t(s.Type));
    } else {
        type.WriteBS(s.Type);
    }
    const bool sized = v >= acR2000 && v <= acR2007;
    const uint64_t before = uint64_t(type.BitSize() + (sized ? 32 : 0) + handleAndEED.BitSize());
    const auto probe = data(0);
    // The texts, their size in bits and the flag that says they are there.
    TkwDWGBits strings;
    if (s.Strings && v >= acR2007) s.Strings(strings, v);
    const uint64_t stringBits = uint64_t(strings.BitSize());
    const uint64_t tail = v < acR2007 ? 0 : stringBits > 0 ? stringBits + 17 : 1;
    const uint64_t dataEnd = before + uint64_t(probe->BitSize()) + tail;
    TkwDWGBits b;
    AppendBits(b, type);
    if (sized) b.WriteRL(uint32_t(dataEnd));
    AppendBits(b, handleAndEED);
    AppendBits(b, *data(v <= acR14 ? uint32_t(dataEnd) : 0));
    if (v >= acR2007 && stringBits > 0) {
        AppendBits(b, strings);
        b.WriteRS(uint16_t(stringBits));
        b.WriteBit(true);
    } else if (v >= acR2007) {
        b.WriteBit(false);  // no string stream
    }
    if (s.Handles) s.Handles(b, v);
    TkwDWGBits rec;
    rec.WriteMS(b.Size());
    if (v >= acR2010) rec.WriteMCHandle(uint64_t(b.Size()) * 8 - dataEnd);
    Bytes out(rec.Bytes().begin(), rec.Bytes().end());
    Append(out, Bytes(b.Bytes().begin(), b.Bytes().end()));
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A file of entity records; files of R2004 and later are laid out as R2000 files and read as
// their version by EntityReader.
inline Bytes EntityFile(TkwDWGVersion v, const std::vector<EntitySpec>& entities) {
    std::vector<Bytes> records;
    std::vector<uint64_t> handles;
    for (const auto& e : entities) {
        records.push_back(EntityRecord(v, e));
        handles.push_back(e.Handle);
    }
    return ObjectFile(std::min(v, acR2000), records, handles);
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
