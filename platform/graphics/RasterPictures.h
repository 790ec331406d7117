#pragma once
// The raster picture formats every viewer reads: device-independent bitmaps, and PNG, JPEG, GIF,
// TIFF and icon files through the platform's image readers, each held as the engine's bitmap.
#include "platform/graphics/DibBitmap.h"

namespace platform {

class TRasterPicture : public TkwBitmap {
public:
    // Any raster file the platform's readers know by its content; raises EInvalidGraphic
    // "Image is not valid" for anything else.
    void LoadFromStream(TStream& AStream) override;
};

// Registers .bmp for the engine's bitmap and the other raster extensions for TRasterPicture.
// Calling it again changes nothing.
void RegisterRasterPictureFormats();

}  // namespace platform
