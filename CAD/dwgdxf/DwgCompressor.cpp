/*
 * Packs and unpacks blocks in a byte-oriented LZ77 form: literal runs and back-references, closed
 * by the bytes 11 00 00. Compress walks the source with FindMatch and holds each match back until
 * the literals behind it are counted, since an opcode's low bits carry a count of 1 to 3;
 * WriteMatch and WriteLiteralRun then emit both. Decompress reads the same grammar into the
 * caller's memory or into FStream, and raises on input that breaks it. Both start with the virtual
 * Setup, which resets the shared pointers, so one object handles one block at a time.
 */
#include "CAD/dwgdxf/DwgCompressor.h"

#include <algorithm>
#include <cstring>

namespace ravlin {

namespace {

// Never returns, so the last opcode branch of Decompress may end here without setting length and
// offset.
[[noreturn]] void Corrupted() {
    throw TkwDWGCompressorError("DWG file header is corrupted");
}
[[noreturn]] void CompressionError() {
    throw TkwDWGCompressorError("LZ77 compression error");
}

// Near offsets have 10 bits and are stored less one, giving 1 to 0x400; mid offsets have 14 bits,
// giving 1 to 0x4000.
constexpr uint32_t kMaxNearOffset = 0x400;
constexpr uint32_t kMaxMidOffset = 0x4000;
// The far form has 14 bits and one opcode bit worth 0x4000 on a base of 0x4000: 0x4000 + 0x4000 +
// 0x3FFF = 0xBFFF.
constexpr uint32_t kMaxFarOffset = 0xBFFF;

}  // namespace

TkwDWGCompressor::TkwDWGCompressor() {
    Clear();
}

void TkwDWGCompressor::Clear() {
    FStream.clear();
    // Only packing looks matches up: unpacking, the most of what readers do, never pays for it.
    FHashTable.clear();
    FDstCur = FDstEnd = nullptr;
    FSrcStart = FSrcCur = FSrcPrev = FSrcEnd = nullptr;
    FSrcLen = 0;
}

void TkwDWGCompressor::Setup(TkwDWGCompressorStatus status, const uint8_t* source,
                             uint32_t destSize, uint32_t sourceSize, uint8_t* dest) {
    FStatus = status;
    FSrcStart = FSrcCur = FSrcPrev = source;
    FSrcLen = sourceSize;
    FSrcEnd = source + sourceSize;
    FDstCur = dest;
    FDstEnd = dest ? dest + destSize : nullptr;
}

void TkwDWG2004Compressor::Setup(TkwDWGCompressorStatus status, const uint8_t* source,
                                 uint32_t destSize, uint32_t sourceSize, uint8_t* dest) {
    TkwDWGCompressor::Setup(status, source, destSize, sourceSize, dest);
    if (status == cdsCompress) {
        // Zeroed for each block, or FindMatch would take offsets of the previous block for offsets
        // in this one.
        FHashTable.assign(GetHashTableSize(), 0);
        // Starting the search four bytes in makes the first literal run at least four long. A
        // shorter one would need its count in the low bits of an earlier opcode, and there is
        // none.
        FSrcCur = source + std::min<uint32_t>(4, sourceSize);
    }
}

// ---- decompression

int32_t TkwDWG2004Compressor::Decompress(const uint8_t* source, uint8_t* dest, uint32_t sourceSize,
                                         uint32_t destSize) {
    if (!source || sourceSize == 0 || destSize == 0) Corrupted();
    // Room for the output: what the caller gives, or what this block can possibly produce.
    uint64_t room = destSize;
    // destSize is only an upper limit here: 10 source bytes asked to give a megabyte get room for
    // 10 * 255 + 64 = 2614 bytes.
    if (!dest)
        room = std::min<uint64_t>({room, uint64_t(sourceSize) * 255 + 64, MaxDWGDecompressedSize});
    // This overwrites Stream, so source must not point into it when dest is null.
    if (!dest) FStream.assign(static_cast<size_t>(room), 0);
    uint8_t* const out = dest ? dest : FStream.data();
    Setup(cdsDecompress, source, static_cast<uint32_t>(room), sourceSize, out);

    const uint8_t* src = source;
    const uint8_t* const srcEnd = source + sourceSize;
    uint8_t* o = out;
    uint8_t* const oEnd = out + room;

    // Runs on success and on failure alike: after a raise, a Stream used for output is cut to the
    // bytes produced before the bad element.
    auto settle = [&] {
        // Output into the caller's memory is not copied again: readers unpack every page so.
        if (dest)
            FStream.clear();
        else
            FStream.resize(static_cast<size_t>(o - out));
        FDstCur = o;
        FSrcCur = src;
    };
    auto next = [&]() -> uint8_t {
        if (src >= srcEnd) Corrupted();
        return *src++;
    };
    // Bytes 0x00 each add 255; the first other byte adds its value and ends the extension.
    auto extension = [&]() -> uint64_t {
        // For example 00 00 05 gives 255 + 255 + 5 = 515.
        uint64_t e = 0;
        for (;;) {
            const uint8_t b = next();
            if (b) return e + b;
            e += 255;
        }
    };

    try {
        uint32_t literal = 0;  // low bits of the previous opcode
        // Each round takes literals, if any, and then one opcode. The loop ends at the 0x11
        // terminator or where the source runs out right after a back-reference.
        while (src < srcEnd) {
            const size_t srcLeft = size_t(srcEnd - src);
            // A long literal run where the opcode left none and the byte is a run's length. One
            // test for both: two would each go as often one way as the other.
            if ((literal | (*src >> 4)) == 0) {
                const uint8_t b = *src++;
                // 0x01 to 0x0F stand for 4 to 18 bytes; 0x00 stands for 19 or more, since an
                // extension is at least 1.
                const uint64_t run = b ? b + 3u : 18 + extension();
                if (run > uint64_t(srcEnd - src) || run > uint64_t(oEnd - o)) Corrupted();
                DwgCopyLiteralWithRoom(o, src, static_cast<size_t>(run), oEnd, srcEnd);
                o += run;
                src += run;
            } else if (srcLeft >= 4 && oEnd - o >= 4) {
                // The opcode's 0 to 3 literal bytes as one word, without a branch on how many.
                std::memcpy(o, src, 4);
                // Only the wanted bytes are counted; the surplus of the four is overwritten by
                // later output or lies past the end of it.
                o += literal;
                src += literal;
            } else if (literal) {
                if (literal > srcLeft || literal > uint64_t(oEnd - o)) Corrupted();
                DwgCopyShort(o, src, literal);
                o += literal;
                src += literal;
            }
            const uint8_t op = next();
            uint64_t length;
            uint32_t offset;
            // 0x20 stays out because its length is an extension. With fewer than two bytes left,
            // the branches below read through next, which checks each byte.
            if (op >= 0x21 && srcEnd - src >= 2) {
                // The two common forms, 0x40 and above with one offset byte and 0x21 to 0x3F
                // with two, chosen by a mask: a branch between them is as often wrong as right.
                const uint32_t b0 = src[0], b1 = src[1];
                // All ones for the near form, else zero. The bytes 56 02 give length 5 - 1 = 4,
                // offset (1 | 8) + 1 = 10 and 2 literals to follow.
                const uint32_t near = 0u - uint32_t(op >= 0x40);
                const uint32_t nearOffset = (((op >> 2) & 3u) | (b0 << 2)) + 1;
                const uint32_t midOffset = ((b0 >> 2) | (b1 << 6)) + 1;
                length = ((uint32_t(op >> 4) - 1) & near) | ((uint32_t(op & 0x1F) + 2) & ~near);
                offset = (nearOffset & near) | (midOffset & ~near);
                literal = (op & 3u & near) | (b0 & 3u & ~near);
                src += 2 - (near & 1);
            } else if (op == 0x11) {
                // Tested ahead of the far form, which would read 0x11 as a length of 3.
                if (srcEnd - src < 2 || src[0] != 0 || src[1] != 0)
                    throw TkwDWGCompressorError(
                        "Unexpected error has occurred while DWG file decompressing");
                src += 2;
                break;
            } else if (op >= 0x40) {
                length = (op >> 4) - 1;
                offset = (((op >> 2) & 3) | (uint32_t(next()) << 2)) + 1;
                literal = op & 3;
            } else if (op >= 0x20) {
                length = op & 0x1F;
                length = length ? length + 2 : 33 + extension();
                const uint8_t b0 = next(), b1 = next();
                offset = ((b0 >> 2) | (uint32_t(b1) << 6)) + 1;
                literal = b0 & 3;
            } else if (op >= 0x10) {
                length = op & 7;
                length = length ? length + 2 : 9 + extension();
                const uint8_t b0 = next(), b1 = next();
                // Opcode bit 3 shifted by 11 is 0x4000, so with it set the offsets run from 0x8000
                // to 0xBFFF.
                offset = 0x4000 + ((op & 8u) << 11) + ((b0 >> 2) | (uint32_t(b1) << 6));
                literal = b0 & 3;
            } else {
                Corrupted();  // a literal length where an opcode belongs
            }
            // Checked before copying: the reference stays inside what was produced, the copy
            // inside the output.
            if (offset > uint64_t(o - out) || length > uint64_t(oEnd - o)) Corrupted();
            // The helper subtracts length from the remaining room in unsigned arithmetic, so it
            // depends on the check above.
            DwgCopyBackReferenceWithRoom(o, offset, static_cast<size_t>(length), oEnd);
            o += length;
        }
    } catch (...) {
        settle();
        throw;
    }
    settle();
    return static_cast<int32_t>(o - out);
}

// ---- compression

bool TkwDWG2004Compressor::FindMatch(const uint8_t* p, uint32_t& length, uint32_t& offset) {
    // Reads four bytes at p, which the caller must have left. At most two slots are looked up, and
    // p is recorded in the last of them.
    const uint32_t x0 = p[0], x1 = p[1], x2 = p[2], x3 = p[3];
    const uint32_t v = ((((((x3 << 6) ^ x2) << 5) ^ x1) << 5) ^ x0);
    uint32_t h = (v + (v >> 5)) & 0x7FFF;
    const uint32_t pos = static_cast<uint32_t>(p - FSrcStart);

    auto candidate = [&](uint32_t slot, uint32_t& dist) -> const uint8_t* {
        const uint32_t entry = FHashTable[slot];
        if (entry == 0) return nullptr;
        dist = pos - (entry - 1);
        if (dist == 0 || dist > kMaxFarOffset) return nullptr;
        return FSrcStart + (entry - 1);
    };

    uint32_t dist = 0;
    const uint8_t* q = candidate(h, dist);
    // A distant candidate with a different fourth byte cannot match, so a second slot gets a try.
    // Its index is at most 0x47FF, within the 15-bit range of the first.
    if (q && dist > kMaxNearOffset && q[3] != x3) {
        h = (h & 0x7FF) ^ 0x401F;
        q = candidate(h, dist);
        if (q && dist > kMaxNearOffset && q[3] != x3) q = nullptr;
    }
    // Stored whether or not a match follows, so that later positions can refer to p.
    FHashTable[h] = pos + 1;
    if (!q || std::memcmp(q, p, 4) != 0) return false;
    // The minimum of four keeps WriteMatch from producing 0x11, the terminator, as a far match of
    // length 3.
    uint32_t m = 4;
    const uint32_t maxLen = static_cast<uint32_t>(FSrcEnd - p);
    while (m < maxLen && q[m] == p[m]) ++m;
    length = m;
    offset = dist;
    return true;
}

void TkwDWG2004Compressor::WriteExtension(uint32_t value) {
    // The closing byte must not be zero, as zero means 255 more: 255 is written as FF, 256 as 00
    // 01.
    if (value == 0) CompressionError();
    while (value >= 256) {
        FStream.push_back(0);
        value -= 255;
    }
    FStream.push_back(static_cast<uint8_t>(value));
}

void TkwDWG2004Compressor::WriteLiteralRun(const uint8_t* from, uint32_t count) {
    if (count == 0) return;
    // Runs of 1 to 3 get no length byte; the match written just before holds their count.
    if (count >= 4) {
        if (count <= 18) {
            FStream.push_back(static_cast<uint8_t>(count - 3));
        } else {
            FStream.push_back(0);
            WriteExtension(count - 18);
        }
    }
    FStream.insert(FStream.end(), from, from + count);
}

void TkwDWG2004Compressor::WriteMatch(uint32_t length, uint32_t offset, uint32_t trailingLiterals) {
    if (length == 0 || offset == 0) CompressionError();
    const uint8_t low = (trailingLiterals >= 1 && trailingLiterals <= 3)
                            ? static_cast<uint8_t>(trailingLiterals)
                            : 0;
    // The high four bits hold length + 1, so 14 is the limit; a longer match takes the mid form
    // even at a near offset.
    if (offset <= kMaxNearOffset && length <= 14) {
        FStream.push_back(
            static_cast<uint8_t>(((length + 1) << 4) | (((offset - 1) & 3) << 2) | low));
        FStream.push_back(static_cast<uint8_t>((offset - 1) >> 2));
    } else if (offset <= kMaxMidOffset) {
        if (length <= 33) {
            FStream.push_back(static_cast<uint8_t>(0x20 | (length - 2)));
        } else {
            FStream.push_back(0x20);
            WriteExtension(length - 33);
        }
        FStream.push_back(static_cast<uint8_t>(((offset - 1) << 2) | low));
        FStream.push_back(static_cast<uint8_t>((offset - 1) >> 6));
    } else {
        const uint32_t d = offset - 0x4000;
        // Sets bit 3 once d reaches 0x4000, matching the far branch of Decompress.
        const uint8_t high = static_cast<uint8_t>((d >> 11) & 8);
        if (length <= 9) {
            FStream.push_back(static_cast<uint8_t>(0x10 | high | (length - 2)));
        } else {
            FStream.push_back(static_cast<uint8_t>(0x10 | high));
            WriteExtension(length - 9);
        }
        FStream.push_back(static_cast<uint8_t>(((d << 2) & 0xFF) | low));
        FStream.push_back(static_cast<uint8_t>((d >> 6) & 0xFF));
    }
}

int32_t TkwDWG2004Compressor::Compress(const uint8_t* source, uint32_t sourceSize) {
    FStream.clear();
    uint8_t padded[4] = {};
    if (sourceSize > 0 && sourceSize < 4) {
        std::memcpy(padded, source, sourceSize);
        source = padded;
        sourceSize = 4;
    }
    Setup(cdsCompress, source, 0, sourceSize, nullptr);
    FStream.reserve(sourceSize + sourceSize / 16 + 8);

    const uint8_t* p = FSrcCur;
    const uint8_t* run = FSrcPrev;
    uint32_t waitLength = 0, waitOffset = 0;
    // The last 19 bytes start no match, which also keeps FindMatch's four-byte read inside the
    // source.
    while (sourceSize >= 4 && FSrcEnd - p > 19) {
        uint32_t m, o;
        if (!FindMatch(p, m, o)) {
            ++p;
            continue;
        }
        const uint32_t n = static_cast<uint32_t>(p - run);
        // The waiting match comes before its literals, because its low bits announce them.
        if (waitLength) WriteMatch(waitLength, waitOffset, n);
        WriteLiteralRun(run, n);
        waitLength = m;
        waitOffset = o;
        // Positions inside the match are not entered in the hash table.
        p += m;
        run = p;
    }
    // Forty bytes of 41 give 02 and five literals, then 20 02 00 00 for length 35 at offset 1,
    // then the terminator: 13 bytes.
    const uint32_t n = static_cast<uint32_t>(FSrcEnd - run);
    if (waitLength) WriteMatch(waitLength, waitOffset, n);
    WriteLiteralRun(run, n);
    FStream.push_back(0x11);
    FStream.push_back(0);
    FStream.push_back(0);
    FSrcCur = p;
    FSrcPrev = run;
    return static_cast<int32_t>(FStream.size());
}

}  // namespace ravlin
