#pragma once
// Small DXF files for the entity reader tests: written as text, turned into binary DXF on
// request, and read into a new drawing database with the model classes registered.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "DxfModelStubs.h"
#include "platform/core/Streams.h"

namespace ravlin::dxftest {

inline std::span<const uint8_t> FileBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The binary form of a text DXF (two-byte group codes); values are written in the kind of
// their group code.
inline std::string ToBinaryDxf(const std::string& text) {
    std::istringstream in(text);
    std::string codeLine, value;
    std::string out(kBinaryDXFSentinel);
    auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    while (std::getline(in, codeLine) && std::getline(in, value)) {
        int32_t c = 0;
        const auto first = codeLine.find_first_not_of(' ');
        std::from_chars(codeLine.data() + (first == std::string::npos ? 0 : first),
                        codeLine.data() + codeLine.size(), c);
        const uint16_t code = uint16_t(c);
        put(&code, 2);
        const bool isDouble = (c >= 10 && c <= 59) || (c >= 110 && c <= 149) ||
                              (c >= 210 && c <= 249) || (c >= 460 && c <= 469) ||
                              (c >= 1010 && c <= 1059);
        const bool isInt16 = (c >= 60 && c <= 79) || (c >= 170 && c <= 179) ||
                             (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
                             (c >= 1060 && c <= 1070);
        const bool isInt32 =
            (c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071;
        const bool isInt64 = c >= 160 && c <= 169;
        const bool isByte = c >= 290 && c <= 299;
        const bool isChunk = c >= 310 && c <= 319;
        if (isChunk) {
            // Hexadecimal text becomes its bytes behind a length byte.
            out += char(value.size() / 2);
            for (size_t i = 0; i + 1 < value.size(); i += 2)
                out += char(std::stoi(value.substr(i, 2), nullptr, 16));
        } else if (isDouble) {
            const double d = std::stod(value);
            put(&d, 8);
        } else if (isInt16) {
            const int16_t v = int16_t(std::stoi(value));
            put(&v, 2);
        } else if (isInt32) {
            const int32_t v = std::stoi(value);
            put(&v, 4);
        } else if (isInt64) {
            const int64_t v = std::stoll(value);
            put(&v, 8);
        } else if (isByte) {
            out += char(std::stoi(value));
        } else {
            out += value;
            out += '\0';
        }
    }
    return out;
}

// Reads a text or binary DXF into a new database; `file` must outlive nothing after the call.
inline TkwConverterRef<> ReadDxf(const std::string& file,
                                 const std::function<void(TkwDXFConverter&)>& beforeRead = {}) {
    // The model classes, and stand-ins for the entries the model has no class for yet.
    RegisterStubClasses();
    auto conv = MakeConverter<TkwDXFConverter>();
    if (beforeRead) conv->OnBeforeRead = [&](TkwObject*) { beforeRead(*conv); };
    MakeDxfReader(FileBytes(file), conv.get())->Read();
    conv->OnBeforeRead = nullptr;
    return conv;
}

// Reads a corpus file, text or binary, into a new database.
inline TkwConverterRef<> ReadDxfBytes(std::span<const uint8_t> bytes) {
    RegisterStubClasses();
    auto conv = MakeConverter<TkwDXFConverter>();
    MakeDxfReader(bytes, conv.get())->Read();
    return conv;
}

// Loads a DXF file as the programs do, the passes after reading included.
inline TkwConverterRef<> LoadDxfFile(const std::filesystem::path& path,
                                     const TkwConverterParams& params = {}) {
    auto conv = MakeConverter<TkwDXFConverter>(params);
    platform::TMemoryStream stream;
    stream.LoadFromFile(path.string());
    std::string info;
    LoadDxf(*conv, stream, info);
    return conv;
}

// The block of a layout: 0 model space, 1 the first paper space.
inline TkwDXFEntity* LayoutBlock(TkwDXFConverter& conv, int32_t index) {
    auto* link = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(index));
    return link ? link->AssignedPaperSpaceBlock() : nullptr;
}

using DxfPairList = std::initializer_list<std::pair<int32_t, std::string_view>>;

// Pairs as the lines of a text DXF.
inline std::string Pairs(DxfPairList pairs) {
    std::string s;
    for (const auto& [code, value] : pairs) {
        s += std::to_string(code);
        s += '\n';
        s += value;
        s += '\n';
    }
    return s;
}

// A file of one ENTITIES section around the given pairs.
inline std::string EntitiesFile(const std::string& pairs) {
    return "0\nSECTION\n2\nENTITIES\n" + pairs + "0\nENDSEC\n0\nEOF\n";
}

// Reads a file, as text or (parameter true) as binary DXF, and keeps its model space.
class DxfModelSpaceTest : public ::testing::TestWithParam<bool> {
protected:
    TkwConverterRef<> ReadText(const std::string& text) {
        FFile = GetParam() ? ToBinaryDxf(text) : text;
        auto conv = ReadDxf(FFile);
        FModel = LayoutBlock(*conv, 0);
        return conv;
    }
    // The model space entities of a file of these entity pairs.
    TkwConverterRef<> Read(const std::string& pairs) { return ReadText(EntitiesFile(pairs)); }
    template <class T>
    T* Entity(int32_t index) {
        if (!FModel || index >= FModel->Count()) return nullptr;
        return dynamic_cast<T*>(FModel->GetEntity(index));
    }

    std::string FFile;
    TkwDXFEntity* FModel = nullptr;
};

}  // namespace ravlin::dxftest
