// PCX pictures and DCX pages over arbitrary bytes: a picture or EInvalidGraphic, never a crash
// and never more pixels than the bytes can hold.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PcxPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    for (auto read : {platform::ReadPcxPicture, platform::ReadDcxPicture}) {
        try {
            platform::Bitmap picture = read(bytes);
            if (int64_t(picture.Width()) * picture.Height() > int64_t(size) * 32 * 8) std::abort();
        } catch (const platform::EInvalidGraphic&) {
        }
    }
    return 0;
}
