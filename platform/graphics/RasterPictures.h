#pragma once
// The raster picture formats every viewer reads: device-independent bitmaps, and PNG, JPEG, GIF,
// TIFF and icon files through the platform's image readers, each held as the engine's bitmap.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/graphics/DibBitmap.h"

namespace platform {

class TRasterPicture : public TkwBitmap {
public:
    // Any raster file the platform's readers know by its content; raises EInvalidGraphic
    // "Image is not valid" for anything else.
    void LoadFromStream(TStream& AStream) override;

    // Whether the last picture read was a PNG, and the one colour its transparency chunk marks
    // as see-through (none for a PNG with an alpha channel or no such chunk).
    bool IsPng() const { return FIsPng; }
    std::optional<TColor> PngTransparentColor() const { return FPngTransparentColor; }

private:
    bool FIsPng = false;
    std::optional<TColor> FPngTransparentColor;
};

// The colour a PNG's tRNS chunk makes transparent: the grey or RGB value it names, or the first
// palette entry it gives alpha 0. None for anything else, including damaged chunks.
std::optional<TColor> ReadPngTransparentColor(std::span<const uint8_t> png);

// Registers .bmp for the engine's bitmap and the other raster extensions for TRasterPicture.
// Calling it again changes nothing.
void RegisterRasterPictureFormats();

}  // namespace platform
