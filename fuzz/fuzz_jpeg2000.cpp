// JPEG 2000 files and code streams over arbitrary bytes: a picture whose pixels fill its size,
// or a message, never a crash. Pictures are kept small so that every run stays quick.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "companions/imaging/Jpeg2000.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imaging::TJpeg2000Picture picture;
    std::string error;
    if (imaging::ReadJpeg2000(std::span(data, size), picture, error, uint64_t(1) << 18)) {
        if (picture.Width <= 0 || picture.Height <= 0 ||
            picture.Pixels.size() != size_t(picture.Width) * size_t(picture.Height))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
