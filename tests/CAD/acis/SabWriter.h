#pragma once
// Binary ACIS data built in the tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qeltest {

// Binary ACIS data: a signature header, then the tagged values of the records.
class SabWriter {
public:
    explicit SabWriter(const std::string& signature = "ACIS BinaryFile") {
        Raw(signature + "4000");
    }
    SabWriter& Tag(uint8_t tag) { return Byte(tag); }
    SabWriter& Byte(uint8_t b) {
        FBytes.push_back(b);
        return *this;
    }
    SabWriter& Int(int32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
        return *this;
    }
    SabWriter& Double(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }
    SabWriter& Raw(const std::string& s) {
        FBytes.insert(FBytes.end(), s.begin(), s.end());
        return *this;
    }
    // Tag 13 or 14 with a one-byte length.
    SabWriter& Ident(uint8_t tag, const std::string& s) {
        Tag(tag).Byte(static_cast<uint8_t>(s.size()));
        return Raw(s);
    }
    // The body record that every convertible block starts with.
    SabWriter& Body() { return Ident(13, "body").Tag(12).Int(-1).Tag(12).Int(1).Tag(17); }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
};

}  // namespace qeltest
