/*
 * Loads raster files into the engine's bitmap and finds the one colour a PNG marks as transparent.
 * Decoding is left to Bitmap; the PNG bytes are then walked a second time, chunk by chunk, only
 * for the header, palette and transparency. The chunk walk relies on its caller having checked the
 * signature first. Registration ties file extensions to the picture classes that load them.
 */
#include "platform/graphics/RasterPictures.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace platform {

namespace {

// The addresses of these two serve as the class ids, so they must stay separate objects; their
// values are not used.
const char kBitmapClassId = 0;
const char kRasterClassId = 0;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool HasPngSignature(std::span<const uint8_t> data) {
    return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t BigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// A sample of the image's bit depth as an 8-bit level.
uint8_t SampleLevel(uint16_t sample, uint8_t depth) {
    // Only the high byte of a 16-bit sample is kept, so 0x1234 gives 0x12.
    if (depth >= 16) return static_cast<uint8_t>(sample >> 8);
    if (depth == 8) return static_cast<uint8_t>(sample);
    if (depth == 0) return 0;
    const uint32_t top = (1u << depth) - 1;
    // A sample above the depth's maximum is clamped first, so the result stays within 255. At
    // depth 4, sample 5 gives 5 * 255 / 15 = 85.
    return static_cast<uint8_t>(std::min<uint32_t>(sample, top) * 255 / top);
}

struct PngChunks {
    // 0xFF matches no case in ReadPngTransparentColor, so data without a usable IHDR yields no
    // colour.
    uint8_t colourType = 0xFF, depth = 0;
    // Views into the caller's bytes, valid only as long as those are.
    std::span<const uint8_t> palette, transparency;
};

// The chunks before the image data; stops at the first one that runs past the end.
PngChunks ReadPngChunks(std::span<const uint8_t> png) {
    PngChunks chunks;
    size_t at = 8;
    // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte checksum, 12 bytes besides
    // the body. The length check below keeps the position within the data, so this unsigned
    // subtraction cannot wrap. A 13-byte IHDR at 8 puts the next chunk at 33.
    while (png.size() - at >= 12) {
        const uint32_t length = BigEndian32(&png[at]);
        if (length > png.size() - at - 12) break;
        const std::string_view type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        const std::span<const uint8_t> body = png.subspan(at + 8, length);
        // Width and height fill the first eight bytes of the body; depth and colour type follow.
        if (type == "IHDR" && length >= 13) {
            chunks.depth = body[8];
            chunks.colourType = body[9];
        } else if (type == "PLTE") {
            chunks.palette = body;
        } else if (type == "tRNS") {
            chunks.transparency = body;
        } else if (type == "IDAT" || type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    return chunks;
}

}  // namespace

std::optional<TColor> ReadPngTransparentColor(std::span<const uint8_t> png) {
    if (!HasPngSignature(png)) return std::nullopt;
    const PngChunks c = ReadPngChunks(png);
    const auto& t = c.transparency;
    switch (c.colourType) {
        case 0:
            if (t.size() < 2) break;
            {
                const uint8_t grey = SampleLevel(BigEndian16(t.data()), c.depth);
                return RGBColor(grey, grey, grey);
            }
        case 2:
            if (t.size() < 6) break;
            return RGBColor(SampleLevel(BigEndian16(&t[0]), c.depth),
                            SampleLevel(BigEndian16(&t[2]), c.depth),
                            SampleLevel(BigEndian16(&t[4]), c.depth));
        case 3:
            // The transparency chunk may be shorter than the palette. Entry 2 needs palette bytes
            // 6 to 8; the search stops where either runs out.
            for (size_t i = 0; i < t.size() && 3 * i + 2 < c.palette.size(); ++i)
                if (t[i] == 0)
                    return RGBColor(c.palette[3 * i], c.palette[3 * i + 1], c.palette[3 * i + 2]);
            break;
        default:
            break;
    }
    return std::nullopt;
}

void TRasterPicture::LoadFromStream(TStream& AStream) {
    const int64_t size = AStream.Size() - AStream.Position();
    // Checked before the buffer is allocated, so a bad size costs no memory.
    if (size <= 0 || size > MaxBytes) throw EInvalidGraphic("Image is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    AStream.ReadBuffer(data.data(), size);
    Bitmap decoded;
    if (!decoded.LoadFromMemory(data.data(), data.size()) || decoded.Empty())
        throw EInvalidGraphic("Image is not valid");
    // The picture and its PNG fields change only after decoding has succeeded; a file that fails
    // to decode leaves the former ones in place.
    Assign(decoded);
    FIsPng = HasPngSignature(data);
    FPngTransparentColor = FIsPng ? ReadPngTransparentColor(data) : std::nullopt;
}

void RegisterRasterPictureFormats() {
    TPicture::RegisterFileFormat(
        "bmp", "Bitmaps", [] { return std::make_unique<TkwBitmap>(); }, &kBitmapClassId);
    const std::pair<const char*, const char*> raster[] = {{"png", "Portable Network Graphics"},
                                                          {"jpg", "JPEG Image File"},
                                                          {"jpeg", "JPEG Image File"},
                                                          {"gif", "GIF Image"},
                                                          {"tif", "TIFF Image"},
                                                          {"tiff", "TIFF Image"},
                                                          {"ico", "Icon"}};
    for (const auto& [ext, description] : raster)
        TPicture::RegisterFileFormat(
            ext, description, [] { return std::make_unique<TRasterPicture>(); }, &kRasterClassId);
}

}  // namespace platform
