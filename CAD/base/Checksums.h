#pragma once
// Checksums and the scrambling steps of the paged DWG layout. Every checksum continues from a
// caller-given value, so a long stream can be summed in pieces.
#include <cstddef>
#include <cstdint>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

// CRC-16/ARC (reflected polynomial $A001), no inversion; DWG sections start from $C0C1.
uint16_t UpdateCRC16(const void* data, uint16_t seed, size_t count);
// CRC-32 (IEEE 802.3). Seed 0 gives the standard value; a result fed back continues it.
uint32_t UpdateCRC32(const void* data, uint32_t seed, size_t count);
// Adler-32 (RFC 1950); 1 is the standard start.
uint32_t UpdateAdler32(const void* data, uint32_t seed, size_t count);

// Xors each byte with the next value of the linear congruential sequence from Seed; answers
// the last sequence value. Applying it twice with the same seed restores the buffer.
uint32_t XorRandomStream(void* buffer, size_t count, uint32_t seed);
// The scrambling of the file-header block: the reader unscrambles with the first, the writer
// scrambles (and fills padding) with the second.
void XorRandomBufferSeed1(void* buffer, size_t count);
uint32_t XorRandomStreamSeed1(void* buffer, size_t count);

// The mask of a 32-byte data-page header: eight words xored with Position xor $1417288D.
void XorDWordsMask8(uint32_t (&words)[8], uint32_t position);
TkwDWG2004DataPageHeader& XorDWordsWithMask(TkwDWG2004DataPageHeader& header, uint32_t position);

// Bytes that bring Size up to the next multiple of Align; raises on a zero Size or Align
// (a damaged page table).
uint32_t GetAlignPadding(uint32_t size, uint32_t align);

}  // namespace ravlin
