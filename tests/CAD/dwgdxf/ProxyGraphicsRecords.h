#pragma once
// Proxy graphics built record by record, for the DXF and DWG readers' tests: as bytes, or as the
// hexadecimal 310 chunks of a DXF file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace proxytest {

class GraphicsRecords {
public:
    GraphicsRecords& Record(int32_t type, const std::vector<uint8_t>& payload) {
        Put(int32_t(payload.size() + 8));
        Put(type);
        FBody.insert(FBody.end(), payload.begin(), payload.end());
        ++FCount;
        return *this;
    }
    // The whole stream: its size and record count, then the records.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> all;
        for (int32_t v : {int32_t(FBody.size() + 8), FCount})
            for (int i = 0; i < 4; ++i) all.push_back(uint8_t(v >> (8 * i)));
        all.insert(all.end(), FBody.begin(), FBody.end());
        return all;
    }
    // The stream as groups 310 of hexadecimal text, 127 bytes each at most.
    std::string Chunks() const {
        const std::string hex = Hex();
        std::string pairs;
        for (size_t i = 0; i < hex.size(); i += 254) pairs += "310\n" + hex.substr(i, 254) + "\n";
        return pairs;
    }

private:
    std::string Hex() const {
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        for (uint8_t b : Bytes()) hex += {digits[b >> 4], digits[b & 15]};
        return hex;
    }
    void Put(int32_t v) {
        for (int i = 0; i < 4; ++i) FBody.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> FBody;
    int32_t FCount = 0;
};

template <class... T>
std::vector<uint8_t> Payload(T... values) {
    std::vector<uint8_t> out;
    // Grown first and copied into: inserting from a small array trips a false overflow warning
    // of g++ 12 in some unity batches.
    auto add = [&](auto v) {
        const size_t at = out.size();
        out.resize(at + sizeof v);
        std::memcpy(out.data() + at, &v, sizeof v);
    };
    (add(values), ...);
    return out;
}

inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One line from (0,0) to (4,3), as a polyline record of two points.
inline GraphicsRecords OneLine() {
    GraphicsRecords g;
    g.Record(6, Payload(int32_t(2), 0.0, 0.0, 0.0, 4.0, 3.0, 0.0));
    return g;
}

}  // namespace proxytest
