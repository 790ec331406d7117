#pragma once
// PCX pictures and the first page of DCX files (a table of PCX pages): monochrome, 4 to 16
// colours in bit planes or packed pixels, 256 colours with the palette at the end (grey without
// one), and 24 or 32 bits in three or four planes; run-length coded or plain.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace platform {

// Decodes into a 32-bit bitmap; raises EInvalidGraphic "Image is not valid" for anything
// that is not such a picture, or claims more pixels than its data can hold. Rows the data does
// not reach stay black.
Bitmap ReadPcxPicture(std::span<const uint8_t> bytes);
Bitmap ReadDcxPicture(std::span<const uint8_t> bytes);

// A 24-bit, three-plane, run-length coded PCX file of the bitmap's pixels; raises
// EInvalidGraphic for an empty bitmap.
std::vector<uint8_t> WritePcxPicture(const Bitmap& picture);

}  // namespace platform
