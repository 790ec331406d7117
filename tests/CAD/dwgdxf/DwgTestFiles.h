#pragma once
// Builders of small DWG sections and files for the layout and container tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgFileLayout.h"

namespace dwgtest {

using Bytes = std::vector<uint8_t>;

// UTF-16 text of the string stream: its length as BS (or RS), then the characters.
inline void WriteWide(ravlin::TkwDWGBits& b, std::u16string_view s, bool rsCount = false) {
    if (rsCount)
        b.WriteRS(static_cast<uint16_t>(s.size()));
    else
        b.WriteBS(static_cast<int32_t>(s.size()));
    for (char16_t ch : s) b.WriteRS(ch);
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4, 0);
    std::memcpy(b.data() + at, &v, 4);
}
inline void Put64(Bytes& b, size_t at, uint64_t v) {
    if (b.size() < at + 8) b.resize(at + 8, 0);
    std::memcpy(b.data() + at, &v, 8);
}
inline void Append32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Append64(Bytes& b, uint64_t v) {
    Put64(b, b.size(), v);
}
inline void Append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

struct ClassDef {
    int32_t Number;
    std::string ClassName, DXFName;
    int32_t ItemClassId;
};

inline std::vector<ClassDef> SampleClasses() {
    return {{500, "AcDbDictionaryWithDefault", "ACDBDICTIONARYWDFLT", 499},
            {501, "AcDbTable", "acad_table", 498},
            {499, "AcDbLow", "LOWCLASS", 499},
            {502, "AcDbMyEntity", "MYENTITY", 498},
            {503, "AcDbMyObject", "MYOBJECT", 499}};
}

// A classes section with inline 8-bit texts (R13 to R2004).
inline Bytes ClassesSection(ravlin::TkwDWGVersion version, const std::vector<ClassDef>& classes) {
    ravlin::TkwDWGBits data;
    if (version >= ravlin::acR2004) {
        data.WriteBS(600);
        data.WriteRC(uint8_t(0));
        data.WriteRC(uint8_t(0));
        data.WriteBit(true);
    }
    for (const auto& c : classes) {
        data.WriteBS(c.Number);
        data.WriteBS(0);
        data.WriteT("ObjectDBX Classes", 1252, true);
        data.WriteT(c.ClassName, 1252, true);
        data.WriteT(c.DXFName, 1252, true);
        data.WriteBit(false);
        data.WriteBS(c.ItemClassId);
        if (version >= ravlin::acR2004)
            for (int i = 0; i < 5; ++i) data.WriteBL(i == 1 ? 0x1F : 1000 * i);
    }
    Bytes section(std::begin(ravlin::DwgClassesSentinel), std::end(ravlin::DwgClassesSentinel));
    Append32(section, data.Size());
    Append(section, Bytes(data.Bytes().begin(), data.Bytes().end()));
    section.push_back(0);  // CRC
    section.push_back(0);
    return section;
}

// A block of an object map: its size (big-endian, with the CRC), its entries, its CRC.
inline void AppendMapBlock(Bytes& map, const ravlin::TkwDWGBits& body) {
    const uint32_t size = body.Size() + 2;
    map.push_back(uint8_t(size >> 8));
    map.push_back(uint8_t(size));
    Append(map, Bytes(body.Bytes().begin(), body.Bytes().end()));
    map.push_back(0x12);  // CRC, not checked
    map.push_back(0x34);
}

// An object map of one block with (handle delta, location delta) pairs and the closing block.
inline Bytes ObjectMapSection(const std::vector<std::pair<uint32_t, int32_t>>& pairs) {
    ravlin::TkwDWGBits body;
    for (const auto& [h, l] : pairs) {
        body.WriteMCHandle(h);
        body.WriteMC(l);
    }
    Bytes out;
    AppendMapBlock(out, body);
    out.push_back(0);
    out.push_back(2);
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A preview block at Seeker: a header entry and a 2x2 8-bit bitmap whose image size field is 0.
inline Bytes PreviewBlock(uint32_t seeker) {
    Bytes dib(40, 0);
    Put32(dib, 0, 40);
    Put32(dib, 4, 2);
    Put32(dib, 8, 2);
    dib[12] = 1;
    dib[14] = 8;
    Put32(dib, 20, 0);  // image size: legally 0 for an uncompressed bitmap
    for (int i = 0; i < 256; ++i) Append32(dib, uint32_t(i) * 0x010101);
    for (int i = 0; i < 8; ++i) dib.push_back(uint8_t(i + 1));  // two rows of four bytes
    Bytes out(std::begin(ravlin::DwgPreviewSentinel), std::end(ravlin::DwgPreviewSentinel));
    const uint32_t entries = seeker + 16 + 4 + 1 + 18;
    Append32(out, 0);
    out.push_back(2);
    out.push_back(1);  // header data
    Append32(out, entries);
    Append32(out, 0);
    out.push_back(2);  // bitmap
    Append32(out, entries);
    Append32(out, static_cast<uint32_t>(dib.size()));
    Append(out, dib);
    return out;
}

}  // namespace dwgtest
