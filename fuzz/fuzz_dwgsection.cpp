// Feeds arbitrary bytes to the DWG section decompressor, both into caller memory and into its
// own stream, and checks that packing the same bytes unpacks to them again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CAD/dwgdxf/DwgCompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    if (size < 3) return 0;
    // The first two bytes choose the size the block claims to unpack to.
    const uint32_t destSize = (uint32_t(data[0]) | (uint32_t(data[1]) << 8)) * 16 + 1;
    const uint8_t* packed = data + 2;
    const uint32_t packedSize = static_cast<uint32_t>(size - 2);

    std::vector<uint8_t> dest(destSize);
    TkwDWG2004Compressor c;
    int32_t intoDest = -1, intoStream = -1;
    try {
        intoDest = c.Decompress(packed, dest.data(), packedSize, destSize);
    } catch (const TkwDWGCompressorError&) {
    }
    if (c.Stream().size() > destSize) abort();
    try {
        intoStream = c.Decompress(packed, nullptr, packedSize, destSize);
    } catch (const TkwDWGCompressorError&) {
    }
    if (c.Stream().size() > destSize) abort();
    if ((intoDest < 0) != (intoStream < 0)) abort();
    if (intoDest >= 0 &&
        (intoDest != intoStream || std::memcmp(dest.data(), c.Stream().data(), intoDest) != 0))
        abort();

    // Round trip of the raw input.
    if (size >= 4) {
        TkwDWG2004Compressor packer;
        packer.Compress(data, static_cast<uint32_t>(size));
        const std::vector<uint8_t> stream = packer.Stream();
        TkwDWG2004Compressor unpacker;
        const int32_t n =
            unpacker.Decompress(stream.data(), nullptr, static_cast<uint32_t>(stream.size()),
                                static_cast<uint32_t>(size));
        if (n != static_cast<int32_t>(size) ||
            std::memcmp(unpacker.Stream().data(), data, size) != 0)
            abort();
    }
    return 0;
}
