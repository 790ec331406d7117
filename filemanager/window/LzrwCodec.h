#pragma once
// The chunk codec of the thumbnail cache: a fast LZ77 with 4096-byte offsets, runs of one byte
// and a stored form for data that does not shrink. A chunk holds at most 32768 bytes.
//
// Compressed form: byte 0 is 0x40, then groups of up to 16 items, each group led by a 16-bit
// control word (high byte first, first item in the top bit). A 0 bit is a literal byte; a 1 bit
// is a 2-byte match (12-bit offset back, 4-bit length - 3) or, with offset 0, a 4-byte run
// (0, count - 16 in 12 bits, the byte). Stored form: byte 0 is 0x80, then the bytes as they are.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qeldesk {

inline constexpr size_t LzrwChunkSize = 32768;
// Room the compressor may use for a full chunk before it falls back to the stored form.
inline constexpr size_t LzrwOutputSize = LzrwChunkSize + 16;

// Compresses up to LzrwChunkSize bytes into output (at least LzrwOutputSize bytes) and returns
// the compressed length; at most input.size() + 1.
size_t LzrwCompress(std::span<const uint8_t> input, uint8_t* output);
// Decompresses one chunk into output (LzrwChunkSize bytes) and returns the length produced;
// nothing when the chunk is damaged (an item reaching before the start or past the end of
// the output, an item cut short, an unknown marker).
std::optional<size_t> LzrwDecompress(std::span<const uint8_t> chunk, uint8_t* output);

}  // namespace qeldesk
