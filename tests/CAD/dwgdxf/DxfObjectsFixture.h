#pragma once
// Small DXF files for the tests of the OBJECTS section: written once as pairs, read as text or
// as binary DXF into a database with the real model classes.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"

namespace ravlin::dxftest {

enum class DxfForm { Text, Binary };

inline const char* FormName(DxfForm AForm) {
    return AForm == DxfForm::Text ? "text" : "binary";
}

// Pairs of a file; values are written as in a text file, and encoded for binary files by the
// kind of their group code.
class DxfPairs {
public:
    DxfPairs& Add(int32_t ACode, std::string AValue) {
        FPairs.emplace_back(ACode, std::move(AValue));
        return *this;
    }
    DxfPairs& Add(std::initializer_list<std::pair<int32_t, std::string>> APairs) {
        for (const auto& p : APairs) FPairs.push_back(p);
        return *this;
    }
    DxfPairs& Append(const DxfPairs& AOther) {
        FPairs.insert(FPairs.end(), AOther.FPairs.begin(), AOther.FPairs.end());
        return *this;
    }
    // The pairs an object opens with: its type, handle, owner and subclass marker.
    DxfPairs& Object(const std::string& AType, const std::string& AHandle,
                     const std::string& AOwner, const std::string& ASubclass) {
        return Add({{0, AType}, {5, AHandle}, {330, AOwner}, {100, ASubclass}});
    }
    DxfPairs& Section(const std::string& AName) { return Add({{0, "SECTION"}, {2, AName}}); }
    DxfPairs& EndSection() { return Add(0, "ENDSEC"); }

    std::string Text() const {
        std::string s;
        for (const auto& [code, value] : FPairs) s += std::to_string(code) + "\n" + value + "\n";
        return s + "0\nEOF\n";
    }

    // The data behind the sentinel, with two-byte group codes.
    std::string Binary() const {
        std::string s;
        for (const auto& [code, value] : FPairs) {
            s += char(code & 0xFF);
            s += char((code >> 8) & 0xFF);
            Encode(s, code, value);
        }
        s += std::string("\0\0EOF\0", 6);
        return s;
    }

    std::string File(DxfForm AForm) const { return AForm == DxfForm::Text ? Text() : Binary(); }

private:
    static bool In(int32_t c, int32_t lo, int32_t hi) { return c >= lo && c <= hi; }

    static void Encode(std::string& s, int32_t c, const std::string& v) {
        auto put = [&s](const auto& x) { s.append(reinterpret_cast<const char*>(&x), sizeof x); };
        if (In(c, 10, 59) || In(c, 110, 149) || In(c, 210, 239) || In(c, 1010, 1059)) {
            put(std::stod(v));
        } else if (In(c, 60, 79) || In(c, 170, 179) || In(c, 270, 289) || In(c, 370, 389) ||
                   In(c, 1060, 1070)) {
            put(int16_t(std::stoi(v)));
        } else if (In(c, 90, 99) || In(c, 420, 429) || In(c, 440, 459) || c == 1071) {
            put(int32_t(std::stol(v)));
        } else if (In(c, 290, 299)) {
            s += char(std::stoi(v));
        } else if (In(c, 310, 319) || c == 1004) {
            s += char(v.size() / 2);
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                s += char(std::stoi(v.substr(i, 2), nullptr, 16));
        } else {
            s += v;
            s += '\0';
        }
    }

    std::vector<std::pair<int32_t, std::string>> FPairs;
};

inline std::span<const uint8_t> TextBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A reader of the bytes of a file in the given form, filling AConv; the bytes must outlive it.
inline std::unique_ptr<TdxfReader> PairsReader(std::span<const uint8_t> ABytes, DxfForm AForm,
                                               TkwDXFConverter* AConv) {
    if (AForm == DxfForm::Text) return std::make_unique<TdxfReader>(ABytes, AConv);
    return std::make_unique<TdxfBinReader>(ABytes, 2, AConv);
}

// A database with the real model classes, filled from the pairs in the given form.
inline TkwConverterRef<> ReadPairs(const DxfPairs& APairs, DxfForm AForm) {
    RegisterModelClasses();
    auto conv = MakeConverter<TkwDXFConverter>();
    const std::string file = APairs.File(AForm);
    PairsReader(TextBytes(file), AForm, conv.get())->Read();
    return conv;
}

// Hexadecimal text of n bytes counting up from `first`.
inline std::string HexRun(size_t n, uint8_t first = 0) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(first + i);
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace ravlin::dxftest
