// The stored preview of a DWG file over arbitrary bytes: a BMP file or nothing; never a crash
// or a read outside the bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "filemanager/drawings/DwgProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (bool black : {false, true}) {
        const qeldesk::TDwgPreview preview = qeldesk::ExtractDwgPreview(bytes, black, !black);
        if (!preview.Bmp.empty() && (preview.Bmp.size() < 14 || preview.Bmp[0] != 'B'))
            std::abort();
    }
    return 0;
}
