#pragma once
// DWG files built in a test: the version string and a stored preview table with its entries.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/base/DwgStamp.h"

namespace qeltest {

struct Entry {
    uint8_t Code;
    std::vector<uint8_t> Data;
};

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A file with the version string, its image seeker at 0x0D pointing to 0x40, the sentinel, the
// entry table, then each entry's data.
inline std::vector<uint8_t> Dwg(const std::string& version, const std::vector<Entry>& entries) {
    std::vector<uint8_t> b(0x40 + 21 + 9 * entries.size(), 0);
    std::copy(version.begin(), version.end(), b.begin());
    Put32(b, 0x0D, 0x40);
    std::copy(std::begin(ravlin::DwgPreviewSentinel), std::end(ravlin::DwgPreviewSentinel),
              b.begin() + 0x40);
    b[0x40 + 20] = uint8_t(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = 0x40 + 21 + 9 * i;
        b[at] = entries[i].Code;
        Put32(b, at + 1, uint32_t(b.size()));
        Put32(b, at + 5, uint32_t(entries[i].Data.size()));
        b.insert(b.end(), entries[i].Data.begin(), entries[i].Data.end());
    }
    return b;
}

// An 8-bit 4 x 2 DIB with three colours, white first, biSizeImage left 0. Its rows run from
// the bottom: the top row is red, grey, white, white; the bottom one white, grey, red, white.
inline std::vector<uint8_t> Dib(uint32_t clrUsed = 3) {
    const uint8_t tail[] = {255, 255, 255, 0, 128, 128, 128, 0, 0, 0, 255, 0,  // BGR0
                            0,   1,   2,   0, 2,   1,   0,   0};
    std::vector<uint8_t> d(40 + sizeof(tail), 0);
    Put32(d, 0, 40);
    Put32(d, 4, 4);
    Put32(d, 8, 2);
    d[12] = 1;
    d[14] = 8;
    Put32(d, 32, clrUsed);
    for (size_t i = 0; i < sizeof(tail); ++i) d[40 + i] = tail[i];
    return d;
}

}  // namespace qeltest
