#include "filemanager/drawings/DwgProbe.h"

#include <QBuffer>
#include <QImage>
#include <array>
#include <cstring>
#include <fstream>
#include <utility>

namespace qeldesk {

namespace {

struct TVersion {
    std::string_view Text;
    uint8_t Code;
    std::string_view Label;
};

constexpr TVersion kVersions[] = {
    {"AC1004", 1, ""},      {"AC1006", 1, ""},      {"AC1009", 2, "R12"},   {"AC1012", 2, "R13"},
    {"AC1013", 3, "R14"},   {"AC1014", 3, "R14"},   {"AC1015", 4, "R2000"}, {"AC1018", 5, "R2004"},
    {"AC1021", 6, "R2007"}, {"AC1024", 7, "R2010"}, {"AC1027", 8, "R2013"}, {"AC1032", 9, "R2018"},
};

const TVersion* FindVersion(std::string_view text) {
    for (const TVersion& v : kVersions)
        if (v.Text == text) return &v;
    return nullptr;
}

constexpr std::array<uint8_t, 16> kSentinel = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                               0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr uint8_t kBmpEntry = 2, kPngEntry = 6;

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void SetFlags(TDwgPreview& p, std::string_view text) {
    const uint8_t code = DwgVersionCode(text);
    p.R13OrLater = text == "AC1012" || code >= 3;
    p.R2000 = code == 4;
    p.R2004 = code == 5;
    p.R2007 = code == 6;
    p.R2010 = code == 7;
    p.PngGeneration = code >= 8;
}

// The bytes of the colour table of a DIB; 0 when the header does not describe a bitmap that
// fits in `size` bytes.
uint64_t ColourTableBytes(const uint8_t* dib, uint64_t size) {
    const uint32_t headerSize = U32(dib);
    if (headerSize < 40 || headerSize > size) return 0;
    const auto width = int32_t(U32(dib + 4)), height = int32_t(U32(dib + 8));
    const uint16_t bits = U16(dib + 14);
    const uint32_t compression = U32(dib + 16), used = U32(dib + 32);
    if (width <= 0 || height == 0 || width > 65536 || height > 65536 || height < -65536) return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    uint64_t colours = used;
    if (bits <= 8) {
        if (colours == 0) colours = 1u << bits;
        if (colours > (1u << bits)) return 0;
    } else if (colours > 256) {
        return 0;
    }
    uint64_t table = colours * 4;
    if (compression == 3 && headerSize == 40) table += 12;  // the three colour masks
    const uint64_t pixelsAt = headerSize + table;
    if (pixelsAt > size) return 0;
    if (compression == 0) {
        const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
        const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
        if (rowBytes * rows > size - pixelsAt) return 0;
    }
    return table == 0 ? uint64_t(-1) : table;  // all ones: a bitmap without a table
}

void AdjustPalette(uint8_t* table, uint64_t colours, bool blackBackground, bool monochrome) {
    auto white = [](const uint8_t* q) { return q[0] == 255 && q[1] == 255 && q[2] == 255; };
    if (blackBackground && white(table)) {
        for (uint64_t i = 0; i < colours; ++i) {
            uint8_t* q = table + i * 4;
            if (q[0] == q[1] && q[1] == q[2]) q[0] = q[1] = q[2] = uint8_t(255 - q[0]);
        }
    } else if (monochrome) {
        for (uint64_t i = 0; i < colours; ++i) {
            uint8_t* q = table + i * 4;
            if (!white(q)) q[0] = q[1] = q[2] = 0;
        }
    }
}

std::vector<uint8_t> BmpOfDib(std::vector<uint8_t> dib, bool blackBackground, bool monochrome) {
    if (dib.size() < 40) return {};
    uint64_t table = ColourTableBytes(dib.data(), dib.size());
    if (table == 0) return {};
    if (table == uint64_t(-1)) table = 0;
    const uint32_t headerSize = U32(dib.data());
    if (U16(dib.data() + 14) == 8)
        AdjustPalette(dib.data() + headerSize, table / 4, blackBackground, monochrome);
    std::vector<uint8_t> bmp(14 + dib.size());
    bmp[0] = 'B', bmp[1] = 'M';
    PutU32(bmp, 2, uint32_t(bmp.size()));
    PutU32(bmp, 10, uint32_t(14 + headerSize + table));
    std::memcpy(bmp.data() + 14, dib.data(), dib.size());
    return bmp;
}

std::vector<uint8_t> BmpOfPng(const std::vector<uint8_t>& png) {
    QImage image;
    if (!image.loadFromData(png.data(), int(png.size()), "PNG")) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) return {};
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::string DwgVersionText(std::span<const uint8_t> head) {
    if (head.size() < 7 || head[6] != 0) return {};
    std::string text;
    for (size_t i = 0; i < 6 && head[i]; ++i) text += char(head[i]);
    return text;
}

uint8_t DwgVersionCode(std::string_view versionText) {
    const TVersion* v = FindVersion(versionText);
    return v ? v->Code : 0;
}

std::string DwgVersionLabel(std::string_view versionText) {
    const TVersion* v = FindVersion(versionText);
    return v ? std::string(v->Label) : std::string();
}

std::string ReadDwgVersionText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, 7> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return {};
    return DwgVersionText(head);
}

uint8_t DwgFileVersionCode(const std::string& path) {
    return DwgVersionCode(ReadDwgVersionText(path));
}

bool HasDwgSignature(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == 'A' && head[1] == 'C';
}

TDwgPreview ExtractDwgPreview(const TDwgReadAt& readAt, uint64_t fileSize, bool blackBackground,
                              bool monochrome) {
    TDwgPreview preview;
    std::array<uint8_t, 0x11> head{};
    if (!readAt(0, head.size(), head.data())) return preview;
    SetFlags(preview, DwgVersionText(head));
    if (!preview.R13OrLater) return preview;
    const uint64_t at = U32(head.data() + 0x0D);
    std::array<uint8_t, 21> top{};
    if (at + top.size() > fileSize || !readAt(at, top.size(), top.data())) return preview;
    if (!std::equal(kSentinel.begin(), kSentinel.end(), top.begin())) return preview;
    const uint8_t count = top[20];
    std::vector<uint8_t> entries(size_t(count) * 9);
    if (at + 21 + entries.size() > fileSize || !readAt(at + 21, entries.size(), entries.data()))
        return preview;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t* e = entries.data() + size_t(i) * 9;
        const uint8_t code = e[0];
        if (code != kBmpEntry && code != kPngEntry) continue;
        const uint64_t start = U32(e + 1), size = U32(e + 5);
        if (size == 0 || start + size > fileSize) return preview;
        std::vector<uint8_t> bytes(size);
        if (!readAt(start, bytes.size(), bytes.data())) return preview;
        preview.Bmp = code == kPngEntry ? BmpOfPng(bytes)
                                        : BmpOfDib(std::move(bytes), blackBackground, monochrome);
        return preview;
    }
    return preview;
}

TDwgPreview ExtractDwgPreview(std::span<const uint8_t> file, bool blackBackground,
                              bool monochrome) {
    return ExtractDwgPreview(
        [file](uint64_t offset, size_t size, uint8_t* out) {
            if (offset > file.size() || size > file.size() - offset) return false;
            if (size > 0) std::memcpy(out, file.data() + offset, size);
            return true;
        },
        file.size(), blackBackground, monochrome);
}

TDwgPreview ExtractDwgPreview(const std::string& path, bool blackBackground, bool monochrome) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const auto end = in.tellg();
    if (end < 0) return {};
    return ExtractDwgPreview(
        [&in](uint64_t offset, size_t size, uint8_t* out) {
            in.clear();
            in.seekg(std::streamoff(offset));
            return bool(in.read(reinterpret_cast<char*>(out), std::streamsize(size)));
        },
        uint64_t(end), blackBackground, monochrome);
}

}  // namespace qeldesk
