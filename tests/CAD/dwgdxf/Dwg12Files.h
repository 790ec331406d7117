#pragma once
// Builders of small drawings of the releases before R13: a byte writer, entity records with
// their common header, table entries and whole files with their fixed header.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dwg12test {

using Bytes = std::vector<uint8_t>;

// Little-endian values appended one after another.
class Dwg12Writer {
public:
    Dwg12Writer& U8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Dwg12Writer& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Dwg12Writer& I16(int16_t v) { return U16(uint16_t(v)); }
    Dwg12Writer& I32(int32_t v) {
        return U16(uint16_t(uint32_t(v))).U16(uint16_t(uint32_t(v) >> 16));
    }
    Dwg12Writer& I64(int64_t v) {
        return I32(int32_t(uint64_t(v))).I32(int32_t(uint64_t(v) >> 32));
    }
    Dwg12Writer& D(double v) {
        uint8_t raw[8];
        std::memcpy(raw, &v, 8);
        b_.insert(b_.end(), raw, raw + 8);
        return *this;
    }
    Dwg12Writer& P2(double x, double y) { return D(x).D(y); }
    Dwg12Writer& P3(double x, double y, double z) { return D(x).D(y).D(z); }
    // A 16-bit length, then the characters.
    Dwg12Writer& Str(const std::string& s) {
        U16(uint16_t(s.size()));
        return Raw(s);
    }
    // A field of n bytes: the text, then zeros (cut at n).
    Dwg12Writer& Fixed(const std::string& s, size_t n) {
        for (size_t i = 0; i < n; ++i) U8(i < s.size() ? uint8_t(s[i]) : 0);
        return *this;
    }
    Dwg12Writer& Raw(const std::string& s) {
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Dwg12Writer& Raw(const Bytes& more) {
        b_.insert(b_.end(), more.begin(), more.end());
        return *this;
    }
    Dwg12Writer& Zeros(size_t n) {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    const Bytes& Data() const { return b_; }
    size_t Size() const { return b_.size(); }

private:
    Bytes b_;
};

// Bits of an entity record's flag byte and extra byte.
enum : uint8_t {
    kEntColor = 0x01,
    kEntLType = 0x02,
    kEntElevation = 0x04,
    kEntThickness = 0x08,
    kEntHandle = 0x20,
    kEntExtra = 0x40,
    kEntItems = 0x80,
};
enum : uint8_t { kExtraExtData = 0x02, kExtraPaper = 0x04 };

// An entity record: type, flags, length, then the common header as the flags and the extra
// byte say, then the body. Fields not named by a flag are not written.
struct Dwg12Ent {
    uint8_t Type = 0;
    uint8_t Flags = 0;
    uint16_t Layer = 0;
    uint16_t Options = 0;
    uint8_t Extra = 0;
    Bytes ExtData;  // without its size word
    uint8_t Color = 0;
    uint16_t LType = 0;
    double Elevation = 0;
    double Thickness = 0;
    Bytes Handle;
    uint16_t PaperLayout = 0;
    Bytes Body;
    bool WideLType = true;       // R11/R12: the line-type index takes 2 bytes
    bool ThicknessFirst = true;  // R11/R12: the thickness goes before the elevation
    // After R9, flag bit 2 of a LINE, POINT, 3DLINE or 3DFACE only says its points are 2-D.
    bool ElevationStored = true;

    Bytes Build() const {
        Dwg12Writer w;
        w.U8(Type).U8(Flags).U16(0).U16(Layer).U16(Options);
        if (Flags & kEntExtra) w.U8(Extra);
        if (Extra & kExtraExtData) w.U16(uint16_t(ExtData.size())).Raw(ExtData);
        if (Flags & kEntColor) w.U8(Color);
        if (Flags & kEntLType) WideLType ? w.U16(LType) : w.U8(uint8_t(LType));
        if ((Flags & kEntThickness) && ThicknessFirst) w.D(Thickness);
        if ((Flags & kEntElevation) && ElevationStored) w.D(Elevation);
        if ((Flags & kEntThickness) && !ThicknessFirst) w.D(Thickness);
        if (Flags & kEntHandle) w.U8(uint8_t(Handle.size())).Raw(Handle);
        if (Extra & kExtraPaper) w.U16(PaperLayout);
        w.Raw(Body);
        Bytes b = w.Data();
        b[2] = uint8_t(b.size());
        b[3] = uint8_t(b.size() >> 8);
        return b;
    }
};

// A plain record without a common header (end of block, end of sequence).
inline Bytes Dwg12EndRecord(uint8_t type) {
    return Dwg12Writer().U8(type).U8(0).U16(4).Data();
}

// A table entry of `size` bytes: flag byte, name field, data.
inline Bytes Dwg12Entry(size_t size, size_t nameSize, uint8_t flags, const std::string& name,
                        const Bytes& data) {
    Dwg12Writer w;
    w.U8(flags).Fixed(name, nameSize).Raw(data);
    Bytes b = w.Data();
    b.resize(size, 0);
    return b;
}

struct Dwg12Table {
    uint16_t Size = 0;
    std::vector<Bytes> Entries;
    int16_t CountOverride = -1;
};

// A whole file. Sections follow the header: tables from 0x600 (0x500 holds the viewport
// table record from R10 on), then the block section, then the entities.
struct Dwg12File {
    std::string Version = "AC1009";
    Dwg12Table Blocks, Layers, Styles, LTypes, VPorts;
    std::vector<Bytes> BlockRecords;  // the block section's records, back to back
    std::vector<Bytes> Entities;
    bool BlockEndZero = false;
    double LTScale = 1.5, TextSize = 2.5;

    size_t NameSize() const { return Version == "AC1009" ? 34 : 32; }
    bool HasVPortTable() const { return Version == "AC1006" || Version == "AC1009"; }

    Bytes Build(size_t* blocksStart = nullptr) const {
        Bytes f(0x600, 0);
        std::memcpy(f.data(), Version.data(), Version.size());
        auto put = [&f](size_t at, const Bytes& b) {
            if (f.size() < at + b.size()) f.resize(at + b.size(), 0);
            std::memcpy(f.data() + at, b.data(), b.size());
        };
        auto tableRecord = [&](size_t at, const Dwg12Table& t) {
            const size_t start = f.size();
            for (const Bytes& e : t.Entries) {
                Bytes padded = e;
                padded.resize(t.Size, 0);
                f.insert(f.end(), padded.begin(), padded.end());
            }
            // The region is read up to 32 bytes before its end: room after the last entry.
            f.resize(f.size() + 32, 0);
            const int16_t count =
                t.CountOverride >= 0 ? t.CountOverride : int16_t(t.Entries.size());
            put(at, Dwg12Writer().U16(t.Size).I16(count).I16(0).I32(int32_t(start)).Data());
        };
        tableRecord(44, Blocks);
        tableRecord(54, Layers);
        tableRecord(64, Styles);
        tableRecord(74, LTypes);
        if (HasVPortTable()) tableRecord(0x500, VPorts);
        const size_t blocks = f.size();
        for (const Bytes& r : BlockRecords) f.insert(f.end(), r.begin(), r.end());
        f.resize(f.size() + 32, 0);
        const size_t blockEnd = f.size();
        const size_t entities = f.size();
        for (const Bytes& r : Entities) f.insert(f.end(), r.begin(), r.end());
        const size_t entEnd = f.size();
        put(20, Dwg12Writer()
                    .I32(int32_t(entities))
                    .I32(int32_t(entEnd))
                    .I32(int32_t(blocks))
                    .I32(0)
                    .I32(BlockEndZero ? 0 : int32_t(blockEnd))
                    .Data());
        put(94 + 2, Dwg12Writer().P3(1, 2, 3).P3(-10, -20, 0).P3(100, 200, 0).Data());
        put(94 + 212, Dwg12Writer().D(LTScale).D(TextSize).Data());
        if (blocksStart) *blocksStart = blocks;
        return f;
    }
};

}  // namespace dwg12test
