// Reads arbitrary bytes as a raster picture of any format the platform's readers know, then
// draws what was read.
#include <cstddef>
#include <cstdint>

#include "platform/core/Exception.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/RasterPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TMemoryViewStream in({data, size});
    platform::TRasterPicture picture;
    try {
        picture.LoadFromStream(in);
    } catch (const platform::Exception&) {
        return 0;
    }
    platform::Bitmap target(16, 16);
    picture.Draw(target.GetCanvas(), {0, 0, 16, 16});
    return 0;
}
