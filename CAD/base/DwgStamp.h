#pragma once
// What a DWG file says about itself before any section is read: the version string at its start
// and the preview picture stored in R13 and later files. No drawing is loaded and no Qt is used,
// so the file manager reads thumbnails with the same code as the reader.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/Enums.h"

namespace ravlin {

// One version string a DWG file may start with.
struct TkwDwgVersionRow {
    std::string_view Text;   // "AC1015"
    TkwDWGVersion Version;   // what the reader treats it as
    uint8_t BrowserCode;     // the file manager's version group; 0 for the oldest versions
    std::string_view Label;  // "R2000"; empty for the oldest versions
};

// The row of a version string (its first six characters); null for one not listed.
const TkwDwgVersionRow* FindDwgVersion(std::string_view text);

// The version string: the first seven bytes up to the first zero; empty when the seventh byte
// is not zero or the head is shorter.
std::string DwgStampText(std::span<const uint8_t> head);

// Reads `size` bytes at `offset` into `out`; false when the file has not that many there.
using TkwDwgReadAt = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;
// Reads from a file in memory; the span must outlive the reader.
TkwDwgReadAt DwgMemoryReader(std::span<const uint8_t> file);

inline constexpr uint8_t DwgPreviewSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                   0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};

// The picture of a file's preview block.
struct TkwDwgPreviewImage {
    enum Kind : uint8_t { None, Dib, Png };
    Kind Format = None;
    std::vector<uint8_t> Bytes;  // the DIB (header, colours, pixels) or the PNG file
};

// The first picture of the preview block at `seeker` of the kinds asked for, each entry bounded
// by the file's size; nothing when the block's sentinel is missing or the first such entry lies
// outside the file.
TkwDwgPreviewImage ReadDwgPreviewImage(const TkwDwgReadAt& readAt, uint64_t fileSize,
                                       uint64_t seeker, bool acceptPng);
// The same from a file in memory, with the seeker its header gives.
TkwDwgPreviewImage ReadDwgPreviewImage(std::span<const uint8_t> file, bool acceptPng);
// The seeker of an R13 and later file header: the 32-bit offset at 0x0D.
inline constexpr uint64_t DwgImageSeekerOffset = 0x0D;

// A DIB made a complete BMP file; empty when its header does not describe a bitmap that fits
// in its bytes.
std::vector<uint8_t> DwgBmpOfDib(std::span<const uint8_t> dib);
// Where the colour table of a BMP made by DwgBmpOfDib lies, as a span of 4-byte entries.
std::span<uint8_t> DwgBmpColourTable(std::vector<uint8_t>& bmp);

}  // namespace ravlin
