#pragma once
// CALS type-1 raster files (GP4 files are the same): a header of sixteen 128-byte ASCII records
// "keyword: value", blank-padded, then CCITT Group 4 data of the whole picture. The records
// used here:
//   rtype: 1                      only type 1 (Group 4) is read; taken as 1 when absent
//   rorient: PPP,LLL              pel path 0/90/180/270 degrees counter-clockwise from the x axis,
//                                 line progression 90 or 270 degrees from the pel path
//   rpelcnt: PPPPPP,LLLLLL        pels per line, lines
//   rdensty: DDDD                 pels per inch (optional)
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace imaging {

constexpr size_t kCalsRecordSize = 128;
constexpr size_t kCalsHeaderSize = 16 * kCalsRecordSize;
// Far above any scanned sheet; a larger count is a damaged header.
constexpr uint32_t kCalsMaxPels = 1000000;

struct TCalsHeader {
    uint32_t Width = 0;        // pels per line
    uint32_t Height = 0;       // lines
    uint16_t Orientation = 1;  // as the TIFF Orientation tag codes it
    uint32_t Density = 0;      // pels per inch, 0 when not given
    size_t DataOffset = kCalsHeaderSize;
};

// Reads the header of a CALS file; false when it names another type, carries no pel count or a
// damaged one, an orientation outside the eight allowed, or when no data follows.
bool ReadCalsHeader(std::span<const uint8_t> file, TCalsHeader& header);

// The TIFF Orientation code for a pel path and line progression; 0 when they are not allowed.
uint16_t CalsOrientation(int pelPath, int lineProgression);

}  // namespace imaging
