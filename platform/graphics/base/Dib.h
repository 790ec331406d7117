#pragma once
// Device-independent bitmaps as files and metafile records keep them: a BITMAPINFO (core, info,
// V4 or V5 header, bit-field masks, colour table) and the bits. Decoding gives plain pixels;
// turning them into a Bitmap happens at the seam (DibBitmap, the metafile player). Free of Qt.
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5,
                   BI_ALPHABITFIELDS = 6;

// The header fields, whatever form the header has.
struct DibHeader {
    uint32_t HeaderSize = 0;  // 12 (core), 40 (info), 52, 56, 64, 108 (V4) or 124 (V5)
    int32_t Width = 0;
    int32_t Height = 0;  // rows; positive
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t ImageSize = 0;
    uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
    // The colour table: where it starts in the info, its entries and their size (4, 3 for core
    // headers, 2 for palette indexes).
    size_t TableOffset = 0;
    uint32_t TableEntries = 0;
    uint32_t EntrySize = 4;
    // Header, masks and colour table together: where packed bits begin.
    size_t InfoSize = 0;
    // Bytes of one uncompressed row (rows are padded to whole 32-bit words).
    int64_t Stride() const { return ((int64_t(Width) * BitCount + 31) / 32) * 4; }
};

// Pixels top-down, 0xAARRGGBB; alpha is 255 unless the bitmap carries its own.
struct DibImage {
    int32_t Width = 0;
    int32_t Height = 0;
    bool HasAlpha = false;
    std::vector<uint32_t> Pixels;
    uint32_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + x]; }
};

// The largest pixel count a decoded bitmap may have.
constexpr int64_t MaxDibPixels = int64_t(1) << 26;

// Reads and checks a BITMAPINFO; raises EReadError when it is not one or its colour table lies
// beyond it. With DIB_PAL_COLORS the table holds 16-bit palette indexes.
DibHeader ReadDibHeader(std::span<const uint8_t> info, uint32_t usage = 0);

// Decodes 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, with bit fields or run-length
// encoded (RLE8, RLE4). `palette` (COLORREF values) resolves DIB_PAL_COLORS indexes; with
// `fourthByteIsAlpha` the spare byte of 32-bit pixels is premultiplied alpha, as blending records
// keep it. Raises EReadError for other bit counts and compressions, for bits shorter than the
// rows they must hold, and for bitmaps beyond MaxDibPixels.
DibImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, uint32_t usage = 0,
                   std::span<const uint32_t> palette = {}, bool fourthByteIsAlpha = false);

// A packed bitmap (its info directly followed by its bits) as the two parts.
struct DibParts {
    std::span<const uint8_t> Info;
    std::span<const uint8_t> Bits;
};
DibParts SplitPackedDib(std::span<const uint8_t> packed, uint32_t usage = 0);

// A 40-byte header for bottom-up 24- or 32-bit pixels, and those pixels' bits. With
// `premultiply` the fourth byte is alpha, premultiplied; without it, zero.
std::vector<uint8_t> EncodeDibInfo(int32_t width, int32_t height, uint16_t bitCount);
std::vector<uint8_t> EncodeDibBits(const DibImage& image, uint16_t bitCount, bool premultiply);

// A bitmap file ("BM", file header, 12-byte core header) of the pixels at 24 bits, the form the
// oldest readers take.
std::vector<uint8_t> EncodeCoreBitmapFile(const DibImage& image);

}  // namespace platform
