#pragma once
// The self-extracting package: the extractor program, a text block and a ZIP archive, one after
// the other in one file. Run, the program finds where its own image ends, reads the text block
// there and unpacks the ZIP that follows it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct TSelfExtractPayload {
    std::vector<std::string> Lines;  // the text block's lines between its two "!!" lines
    std::span<const uint8_t> Zip;    // everything after the text block
};

// The size of the ELF image at the head of `file` (its last section, segment or header table
// ends there); 0 when `file` does not start with a 64-bit little-endian ELF image that fits.
uint64_t ElfImageSize(std::span<const uint8_t> file);

// The text block and ZIP that follow the ELF image heading `file`. Raises EArchiveError naming
// what is missing when `file` is not a self-extracting package.
TSelfExtractPayload FindSelfExtractPayload(std::span<const uint8_t> file);

}  // namespace platform
