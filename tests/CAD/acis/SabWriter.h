#pragma once
// Binary ACIS data built in the tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// SAT records as binary data: each double made by number from the value its text gives, each
// word "I" written as word when one is given.
inline std::vector<uint8_t> SabOfSat(const std::vector<std::string>& records,
                                     const std::function<void(SabWriter&, double)>& number,
                                     const std::string& word = "") {
    SabWriter w;
    for (const std::string& record : records) {
        size_t start = 0;
        for (bool first = true; start < record.size(); first = false) {
            size_t end = record.find(' ', start);
            if (end == std::string::npos) end = record.size();
            std::string token = record.substr(start, end - start);
            start = end + 1;
            char* stop = nullptr;
            const double value = std::strtod(token.c_str(), &stop);
            if (first) {
                // A compound name: each part but the last a sub-identifier.
                for (size_t dash; (dash = token.find('-')) != std::string::npos;) {
                    w.Ident(14, token.substr(0, dash));
                    token.erase(0, dash + 1);
                }
                w.Ident(13, token);
            } else if (token == "#") {
                w.Tag(17);
            } else if (token[0] == '$') {
                w.Tag(12).Int(std::stoi(token.substr(1)));
            } else if (token == "{" || token == "}") {
                w.Tag(token == "{" ? 15 : 16);
            } else if (token == "forward" || token == "reversed") {
                w.Tag(token == "forward" ? 11 : 10);
            } else if (!token.empty() && *stop == '\0') {
                number(w, value);
            } else {
                w.Ident(13, token == "I" && !word.empty() ? word : token);
            }
        }
    }
    return w.Bytes();
}

inline std::vector<uint8_t> SabOfSat(const std::vector<std::string>& records) {
    return SabOfSat(records, [](SabWriter& w, double x) { w.Tag(6).Double(x); });
}

}  // namespace qeltest
