#include "platform/graphics/RasterPictures.h"

#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace platform {

namespace {

const char kBitmapClassId = 0;
const char kRasterClassId = 0;

}  // namespace

void TRasterPicture::LoadFromStream(TStream& AStream) {
    const int64_t size = AStream.Size() - AStream.Position();
    if (size <= 0 || size > MaxBytes) throw EInvalidGraphic("Image is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    AStream.ReadBuffer(data.data(), size);
    Bitmap decoded;
    if (!decoded.LoadFromMemory(data.data(), data.size()) || decoded.Empty())
        throw EInvalidGraphic("Image is not valid");
    Assign(decoded);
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
