#pragma once
// Binary CGM built in code: element headers in the short and the long form, partitions,
// padding and the parameter encodings, so that each test shows the bytes it reads.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace cgmtest {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// Parameters of one element.
struct Params {
    Bytes b;
    Params& U8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Params& I16(int32_t v) {
        PutU16(b, static_cast<uint16_t>(v));
        return *this;
    }
    Params& Raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
    // A string: one length byte, or 255 and a 15-bit length for longer ones.
    Params& Str(std::string_view s) {
        if (s.size() < 255) {
            b.push_back(static_cast<uint8_t>(s.size()));
        } else {
            b.push_back(255);
            PutU16(b, static_cast<uint32_t>(s.size()));
        }
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Params& Point(int32_t x, int32_t y) { return I16(x).I16(y); }
};

struct Writer {
    Bytes bytes;

    Writer& Header(uint32_t cls, uint32_t id, uint32_t length) {
        PutU16(bytes, (cls << 12) | (id << 5) | length);
        return *this;
    }
    // Short form up to 30 bytes, long form (one partition) above; odd lengths padded.
    Writer& Element(uint32_t cls, uint32_t id, const Params& p = {}) {
        if (p.b.size() <= 30) {
            Header(cls, id, static_cast<uint32_t>(p.b.size()));
        } else {
            Header(cls, id, 31);
            PutU16(bytes, static_cast<uint32_t>(p.b.size()));
        }
        bytes.insert(bytes.end(), p.b.begin(), p.b.end());
        if (p.b.size() & 1) bytes.push_back(0);
        return *this;
    }
    // Long form cut into partitions of the given sizes (on the writer's even start).
    Writer& Partitioned(uint32_t cls, uint32_t id, const Params& p, std::vector<size_t> sizes) {
        Header(cls, id, 31);
        size_t at = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const bool last = i + 1 == sizes.size();
            PutU16(bytes, static_cast<uint32_t>(sizes[i]) | (last ? 0 : 0x8000));
            bytes.insert(bytes.end(), p.b.begin() + at, p.b.begin() + at + sizes[i]);
            at += sizes[i];
        }
        // The element ends on an even byte.
        if (bytes.size() & 1) bytes.push_back(0);
        return *this;
    }
    Writer& BeginMetafile(std::string_view name = "t") { return Element(0, 1, Params{}.Str(name)); }
    Writer& EndMetafile() { return Element(0, 2); }
    Writer& Line(std::initializer_list<std::pair<int32_t, int32_t>> points, uint32_t id = 1) {
        Params p;
        for (auto [x, y] : points) p.Point(x, y);
        return Element(4, id, p);
    }
};

}  // namespace cgmtest
