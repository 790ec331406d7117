#pragma once
// The LZ77 variant that packs the data pages, the page map and the section map of paged DWG
// files: literal runs and back-references of three sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/core/Exception.h"

namespace ravlin {

class TkwDWGCompressorError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

enum TkwDWGCompressorStatus : uint8_t { cdsCompress, cdsDecompress };

// The most a decompression produces whatever size it is asked for; a back-reference gains at
// most 255 bytes per source byte, so a block may also not claim more than that.
inline constexpr uint32_t MaxDWGDecompressedSize = 256u << 20;
// The most all sections of a paged file may unpack to: what its bytes can plausibly hold.
inline uint64_t DwgUnpackBudget(size_t fileSize) {
    return std::min<uint64_t>(MaxDWGDecompressedSize, uint64_t(fileSize) * 255 + 65536);
}

// Copies of the unpackers. Neither writes past Dest + N: what lies behind the output is kept.
// At most 16 bytes from Src to Dest, which do not overlap: two overlapping words instead of a
// call.
inline void DwgCopyShort(uint8_t* dest, const uint8_t* src, size_t n) {
    if (n >= 8) {
        std::memcpy(dest, src, 8);
        std::memcpy(dest + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dest, src, 4);
        std::memcpy(dest + n - 4, src + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i) dest[i] = src[i];
    }
}
// N bytes from Src to Dest, which do not overlap.
inline void DwgCopyLiteral(uint8_t* dest, const uint8_t* src, size_t n) {
    if (n > 16)
        std::memcpy(dest, src, n);
    else
        DwgCopyShort(dest, src, n);  // the most of them
}
// A repeat of 32 bytes or more with a period of 2 to 15 bytes: its first sixteen bytes a byte at a
// time, then those sixteen stored again every whole number of periods. A word read back from
// the bytes just stored (as the copies below do) straddles two stores and waits for both.
inline void DwgRepeatShortPeriod(uint8_t* dest, size_t period, size_t n) {
    const uint8_t* from = dest - period;
    for (size_t i = 0; i < 16; ++i) dest[i] = from[i];
    uint8_t pattern[16];
    std::memcpy(pattern, dest, 16);
    const size_t step = 16 - 16 % period;
    size_t i = step;
    for (; i + 16 <= n; i += step) std::memcpy(dest + i, pattern, 16);
    DwgCopyShort(dest + i, pattern, n - i);  // I is a whole number of periods
}
// N bytes from Offset bytes back, as if byte by byte: an offset shorter than N repeats the last
// Offset bytes.
inline void DwgCopyBackReference(uint8_t* dest, size_t offset, size_t n) {
    const uint8_t* from = dest - offset;
    if (offset >= n) {
        DwgCopyLiteral(dest, from, n);
    } else if (offset > 1 && offset < 16 && n >= 32) {
        DwgRepeatShortPeriod(dest, offset, n);
    } else if (offset >= 8) {
        // Each word reads only bytes already written.
        size_t i = 0;
        for (; i + 8 <= n; i += 8) std::memcpy(dest + i, from + i, 8);
        for (; i < n; ++i) dest[i] = from[i];
    } else if (offset == 1) {
        std::memset(dest, from[0], n);
    } else {
        // A period of 2 to 7 bytes: the first Step bytes (a whole number of periods, at least
        // a word) a byte at a time, then words from Step back, which is already written.
        const size_t step = (7 / offset + 1) * offset;
        size_t i = 0;
        for (; i < n && i < step; ++i) dest[i] = from[i];
        for (; i + 8 <= n; i += 8) std::memcpy(dest + i, dest + i - step, 8);
        for (; i < n; ++i) dest[i] = dest[i - step];
    }
}

// Copies where the output has room past them: Dest's bytes after N up to OutEnd may be written
// over, so short ones are one move of fixed size and need no branch on their length.
// N bytes from Src, which has room up to SrcEnd, to Dest.
inline void DwgCopyLiteralWithRoom(uint8_t* dest, const uint8_t* src, size_t n,
                                   const uint8_t* outEnd, const uint8_t* srcEnd) {
    if (n <= 16 && outEnd - dest >= 16 && srcEnd - src >= 16)
        std::memcpy(dest, src, 16);
    else
        DwgCopyLiteral(dest, src, n);
}
// N bytes from Offset back, at least sixteen, where Dest has 32 bytes of room past them: 32
// bytes a step as two moves of sixteen, each reading only bytes already written. Most
// references are one step whatever their length, so the step's count is seldom mispredicted.
inline void DwgCopyFarBackReference(uint8_t* dest, size_t offset, size_t n) {
    size_t i = 0;
    do {
        std::memcpy(dest + i, dest + i - offset, 16);
        std::memcpy(dest + i + 16, dest + i + 16 - offset, 16);
        i += 32;
    } while (i < n);
}
// N bytes from Offset back, by the steps above where the reference allows.
inline void DwgCopyBackReferenceWithRoom(uint8_t* dest, size_t offset, size_t n,
                                         const uint8_t* outEnd) {
    if (offset >= 16 && size_t(outEnd - dest) - n >= 32)
        return DwgCopyFarBackReference(dest, offset, n);
    DwgCopyBackReference(dest, offset, n);
}

class TkwDWGCompressor {
public:
    TkwDWGCompressor();
    virtual ~TkwDWGCompressor() = default;
    TkwDWGCompressor(const TkwDWGCompressor&) = delete;
    TkwDWGCompressor& operator=(const TkwDWGCompressor&) = delete;

    virtual uint32_t GetHashTableSize() const { return 32768; }
    void Clear();
    // Packs the block into Stream and answers the packed size.
    virtual int32_t Compress(const uint8_t* source, uint32_t sourceSize) = 0;
    // Unpacks SourceSize bytes into Dest (at most DestSize bytes), or into Stream when Dest is
    // null; answers the bytes produced. Stream holds them only when Dest is null, and is empty
    // otherwise. Damaged input raises before anything is written past the output or read past
    // the source. Dest's bytes past those produced may be written over.
    virtual int32_t Decompress(const uint8_t* source, uint8_t* dest, uint32_t sourceSize,
                               uint32_t destSize) = 0;

    const std::vector<uint8_t>& Stream() const { return FStream; }
    TkwDWGCompressorStatus Status() const { return FStatus; }

protected:
    virtual void Setup(TkwDWGCompressorStatus status, const uint8_t* source, uint32_t destSize,
                       uint32_t sourceSize, uint8_t* dest);

    uint8_t* FDstCur = nullptr;
    uint8_t* FDstEnd = nullptr;
    std::vector<uint32_t> FHashTable;  // per hash: 1 + the last source offset that had it, 0 none
    std::vector<uint8_t> FStream;
    const uint8_t* FSrcStart = nullptr;
    const uint8_t* FSrcCur = nullptr;
    const uint8_t* FSrcPrev = nullptr;  // start of the pending literal run
    const uint8_t* FSrcEnd = nullptr;
    uint32_t FSrcLen = 0;
    TkwDWGCompressorStatus FStatus = cdsCompress;
};

class TkwDWG2004Compressor : public TkwDWGCompressor {
public:
    // A block of 1 to 3 bytes has no form of its own: it is packed as a four-byte literal run,
    // zero-padded; readers take the block's own size from its page header.
    int32_t Compress(const uint8_t* source, uint32_t sourceSize) override;
    int32_t Decompress(const uint8_t* source, uint8_t* dest, uint32_t sourceSize,
                       uint32_t destSize) override;

protected:
    void Setup(TkwDWGCompressorStatus status, const uint8_t* source, uint32_t destSize,
               uint32_t sourceSize, uint8_t* dest) override;

private:
    bool FindMatch(const uint8_t* p, uint32_t& length, uint32_t& offset);
    void WriteLiteralRun(const uint8_t* from, uint32_t count);
    void WriteMatch(uint32_t length, uint32_t offset, uint32_t trailingLiterals);
    void WriteExtension(uint32_t value);
};

class TkwDWG2010Compressor : public TkwDWG2004Compressor {};

}  // namespace ravlin
