// PCX pictures and DCX pages over arbitrary bytes: a picture or EInvalidGraphic, never a crash
// and never more pixels than the bytes can hold. Every picture read is written again and must
// read back pixel for pixel.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PcxPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    for (auto read : {platform::ReadPcxPicture, platform::ReadDcxPicture}) {
        try {
            platform::Bitmap picture = read(bytes);
            if (int64_t(picture.Width()) * picture.Height() > int64_t(size) * 32 * 8) std::abort();
            const std::vector<uint8_t> written = platform::WritePcxPicture(picture);
            const platform::Bitmap again = platform::ReadPcxPicture(written);
            if (again.Width() != picture.Width() || again.Height() != picture.Height())
                std::abort();
            for (int32_t y = 0; y < picture.Height(); ++y)
                for (int32_t x = 0; x < picture.Width(); ++x)
                    if (again.Pixel(x, y) != picture.Pixel(x, y)) std::abort();
        } catch (const platform::EInvalidGraphic&) {
        }
    }
    return 0;
}
