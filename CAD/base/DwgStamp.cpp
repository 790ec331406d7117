/*
 * Recognises the version stamp at the head of a DWG file and extracts the preview picture stored
 * in it. The preview search works through a reader callback, so it can run on a file in memory or
 * on another source, and it checks each offset and size against the file size before reading. A
 * DIB preview lacks a file header, which DwgBmpOfDib adds once the bitmap header has been checked.
 * DwgBmpColourTable then gives access to the palette of the resulting BMP.
 */
#include "CAD/base/DwgStamp.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ravlin {

namespace {

constexpr TkwDwgVersionRow kVersions[] = {
    {"AC2.10", acR09, 0, ""},        {"AC2.21", acR09, 0, ""},
    {"AC2.22", acR09, 0, ""},        {"AC1001", acR09, 0, ""},
    {"AC1002", acR09, 0, ""},        {"AC1003", acR09, 0, ""},
    {"AC1004", acR09, 1, ""},        {"AC1006", acR10, 1, ""},
    {"AC1009", acR12, 2, "R12"},     {"AC1012", acR13, 2, "R13"},
    {"AC1013", acR14, 3, "R14"},     {"AC1014", acR14, 3, "R14"},
    {"AC1015", acR2000, 4, "R2000"}, {"AC1018", acR2004, 5, "R2004"},
    {"AC1021", acR2007, 6, "R2007"}, {"AC1024", acR2010, 7, "R2010"},
    {"AC1027", acR2013, 8, "R2013"}, {"AC1032", acR2018, 9, "R2018"},
};

constexpr uint8_t kDibEntry = 2, kPngEntry = 6;
// An entry is a kind byte, a four-byte start and a four-byte size. The entries follow a 21-byte
// block that opens with the sentinel and ends with their count.
constexpr size_t kEntrySize = 9, kEntriesAt = 21;

// Assembles the value byte by byte, lowest first, so neither the host's byte order nor the
// alignment of the pointer matters.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Keeps a valid bitmap that has no colour table apart from the 0 that reports a bad header.
constexpr uint64_t kNoTable = ~uint64_t(0);

// The bytes of the colour table of a DIB (kNoTable for a bitmap without one); 0 when the header
// does not describe a bitmap that fits in its bytes.
uint64_t ColourTableBytes(std::span<const uint8_t> dib) {
    if (dib.size() < 40) return 0;
    const uint8_t* p = dib.data();
    const uint64_t size = dib.size();
    const uint32_t headerSize = U32(p);
    if (headerSize < 40 || headerSize > size) return 0;
    const auto width = int32_t(U32(p + 4)), height = int32_t(U32(p + 8));
    const uint16_t bits = U16(p + 14);
    const uint32_t compression = U32(p + 16), used = U32(p + 32);
    // A negative height is valid and means rows stored from the top down. The limits also keep the
    // size product below small: at most 262144 bytes a row times 65536 rows.
    if (width <= 0 || height == 0 || width > 65536 || height > 65536 || height < -65536) return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    uint64_t colours = used;
    if (bits <= 8) {
        // A count of 0 stands for the full palette, so 8 bits give 256 colours and a table of 1024
        // bytes.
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
        // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and
        // occupy 16.
        const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
        const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
        if (rowBytes * rows > size - pixelsAt) return 0;
    }
    return table == 0 ? kNoTable : table;
}

}  // namespace

const TkwDwgVersionRow* FindDwgVersion(std::string_view text) {
    // Only the first six characters count, so a longer text that begins with a known stamp is
    // found too.
    text = text.substr(0, 6);
    for (const TkwDwgVersionRow& v : kVersions)
        if (v.Text == text) return &v;
    return nullptr;
}

TkwDwgReadAt DwgMemoryReader(std::span<const uint8_t> file) {
    // The function holds the span, not a copy of the bytes, so the buffer must outlive it.
    // Subtracting in the size test avoids the overflow that offset + size could cause.
    return [file](uint64_t offset, size_t size, uint8_t* out) {
        if (offset > file.size() || size > file.size() - offset) return false;
        if (size > 0) std::memcpy(out, file.data() + offset, size);
        return true;
    };
}

std::string DwgStampText(std::span<const uint8_t> head) {
    // The byte after the six stamp characters must be present and zero; otherwise the text is
    // empty.
    if (head.size() < 7 || head[6] != 0) return {};
    std::string text;
    for (size_t i = 0; i < 6 && head[i]; ++i) text += char(head[i]);
    return text;
}

TkwDwgPreviewImage ReadDwgPreviewImage(const TkwDwgReadAt& readAt, uint64_t fileSize,
                                       uint64_t seeker, bool acceptPng) {
    std::array<uint8_t, kEntriesAt> top{};
    if (seeker > fileSize || top.size() > fileSize - seeker ||
        !readAt(seeker, top.size(), top.data()))
        return {};
    if (!std::equal(std::begin(DwgPreviewSentinel), std::end(DwgPreviewSentinel), top.begin()))
        return {};
    std::vector<uint8_t> entries(size_t(top[20]) * kEntrySize);
    if (entries.size() > fileSize - seeker - top.size() ||
        !readAt(seeker + top.size(), entries.size(), entries.data()))
        return {};
    for (size_t at = 0; at < entries.size(); at += kEntrySize) {
        const uint8_t* e = entries.data() + at;
        const bool png = e[0] == kPngEntry && acceptPng;
        // Entries of other kinds are passed over, as is a PNG the caller does not accept, so a DIB
        // later in the list can still be found. The first usable entry wins.
        if (e[0] != kDibEntry && !png) continue;
        const uint64_t start = U32(e + 1), size = U32(e + 5);
        // The start counts from the beginning of the file, not from the preview block. An entry
        // that does not fit in the file ends the search with an empty image.
        if (size == 0 || start > fileSize || size > fileSize - start) return {};
        TkwDwgPreviewImage image{png ? TkwDwgPreviewImage::Png : TkwDwgPreviewImage::Dib,
                                 std::vector<uint8_t>(size)};
        if (!readAt(start, image.Bytes.size(), image.Bytes.data())) return {};
        return image;
    }
    return {};
}

TkwDwgPreviewImage ReadDwgPreviewImage(std::span<const uint8_t> file, bool acceptPng) {
    if (file.size() < DwgImageSeekerOffset + 4) return {};
    return ReadDwgPreviewImage(DwgMemoryReader(file), file.size(),
                               U32(file.data() + DwgImageSeekerOffset), acceptPng);
}

std::vector<uint8_t> DwgBmpOfDib(std::span<const uint8_t> dib) {
    uint64_t table = ColourTableBytes(dib);
    if (table == 0) return {};
    if (table == kNoTable) table = 0;
    const uint32_t headerSize = U32(dib.data());
    std::vector<uint8_t> bmp(14 + dib.size());
    bmp[0] = 'B', bmp[1] = 'M';
    PutU32(bmp.data() + 2, uint32_t(bmp.size()));
    // Offset 10 holds the position of the pixels: a 40-byte header with 256 colours gives 14 + 40
    // + 1024 = 1078.
    PutU32(bmp.data() + 10, uint32_t(14 + headerSize + table));
    std::memcpy(bmp.data() + 14, dib.data(), dib.size());
    return bmp;
}

std::span<uint8_t> DwgBmpColourTable(std::vector<uint8_t>& bmp) {
    if (bmp.size() < 14 + 40) return {};
    const uint64_t tableAt = 14 + uint64_t(U32(bmp.data() + 14));
    const uint64_t pixelsAt = U32(bmp.data() + 10);
    if (tableAt > pixelsAt || pixelsAt > bmp.size()) return {};
    const uint64_t entries = (pixelsAt - tableAt) / 4;
    // The span points into bmp, so it is valid only until the vector is resized or destroyed. When
    // the pixels directly follow the header it is empty.
    return {bmp.data() + tableAt, size_t(entries * 4)};
}

}  // namespace ravlin
