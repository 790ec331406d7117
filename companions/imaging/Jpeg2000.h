#pragma once
// JPEG 2000 pictures, as a JP2 file (its signature box first) or a bare code stream, decoded
// through OpenJPEG into 32-bit pixels. One, two (grey and alpha), three or four (with alpha)
// components; sub-sampled components are spread over the full grid, YCC is turned into RGB.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imaging {

// Above a 40-megapixel colour photograph; a larger header is refused rather than decoded into
// gigabytes.
constexpr uint64_t kJpeg2000MaxSamples = uint64_t(1) << 27;

struct TJpeg2000Picture {
    int32_t Width = 0;
    int32_t Height = 0;
    bool HasAlpha = false;
    std::vector<uint32_t> Pixels;  // 0xAARRGGBB, row by row from the top
};

// Whether the bytes start as a JP2 file or a JPEG 2000 code stream.
bool IsJpeg2000(std::span<const uint8_t> bytes);

// False with `error` set when the bytes are no JPEG 2000 picture the reader handles, are
// damaged, or claim more than maxSamples samples (all components together).
bool ReadJpeg2000(std::span<const uint8_t> bytes, TJpeg2000Picture& picture, std::string& error,
                  uint64_t maxSamples = kJpeg2000MaxSamples);

}  // namespace imaging
