/*
 * Packs and unpacks one chunk of bytes on its own; no state passes from one chunk to the next. The
 * compressor goes through the input once, trying a run, then an earlier copy, then a literal byte,
 * and gathers one control bit per item until sixteen fill a word. When the compressed form grows
 * longer than the input, the chunk is stored behind its marker instead. The decompressor checks
 * each item against the bytes left in the chunk and the room in the output.
 */
#include "filemanager/window/LzrwCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qeldesk {

namespace {

constexpr uint8_t CompressedMarker = 0x40;
constexpr uint8_t StoredMarker = 0x80;
constexpr size_t MaxOffset = 4095;
constexpr size_t MinRun = 16;
constexpr size_t MaxRun = 4095;
constexpr size_t MinMatch = 3;
constexpr size_t MaxMatch = 18;
constexpr int ItemsPerGroup = 16;
// Marks an unused table slot; positions in a chunk of 32768 bytes stay below it.
constexpr uint16_t NoPosition = 0xFFFF;

using TMatchTable = std::array<uint16_t, 4096>;

uint32_t MatchKey(const uint8_t* p) {
    // Mixes three bytes into a 12-bit slot number: the bytes 0, 0, 1 give (40543 >> 4) & 0xFFF =
    // 2533. Different bytes may share a slot, which is why FindMatch compares the bytes
    // themselves.
    uint32_t mixed = (((uint32_t(p[0]) << 4) ^ p[1]) << 4) ^ p[2];
    return ((40543u * mixed) >> 4) & 0xFFF;
}

struct TMatch {
    size_t Offset = 0;
    size_t Length = 0;
};

// An earlier copy of the bytes at p, of length 0 when there is none to use. The key needs two
// bytes after p, so the last two bytes of a chunk are never looked up.
TMatch FindMatch(std::span<const uint8_t> in, size_t p, TMatchTable& table) {
    if (p + MinMatch > in.size()) return {};
    uint16_t& slot = table[MatchKey(&in[p])];
    uint16_t candidate = slot;
    // The slot takes p only after the older position is read, so a match offset is at least 1;
    // offset 0 is kept for runs.
    slot = static_cast<uint16_t>(p);
    if (candidate == NoPosition || p - candidate > MaxOffset) return {};
    size_t limit = std::min(MaxMatch, in.size() - p);
    size_t count = 0;
    while (count < limit && in[candidate + count] == in[p + count]) ++count;
    return {p - candidate, count};
}

size_t RunLength(std::span<const uint8_t> in, size_t p) {
    size_t run = 1;
    while (run < MaxRun && p + run < in.size() && in[p + run] == in[p]) ++run;
    return run;
}

size_t Store(std::span<const uint8_t> in, uint8_t* out) {
    out[0] = StoredMarker;
    if (!in.empty()) std::memcpy(out + 1, in.data(), in.size());
    return in.size() + 1;
}

}  // namespace

size_t LzrwCompress(std::span<const uint8_t> in, uint8_t* out) {
    const size_t n = in.size();
    TMatchTable table;
    table.fill(NoPosition);
    out[0] = CompressedMarker;
    size_t control = 1;
    size_t pos = 3;
    uint32_t bits = 0;
    int items = 0;
    size_t p = 0;
    // One pass may add 6 bytes after this test, two for a control word and four for a run, so pos
    // goes past n by at most 6 and LzrwOutputSize has room for it.
    while (p < n && pos <= n) {
        if (items == ItemsPerGroup) {
            out[control] = uint8_t(bits >> 8);
            out[control + 1] = uint8_t(bits);
            control = pos;
            pos += 2;
            bits = 0;
            items = 0;
        }
        uint32_t coded = 1;
        if (size_t run = RunLength(in, p); run >= MinRun) {
            // A run of 20 bytes is written as 0, 0, 4 and the byte. The count less 16 is at most
            // 4079, so its top four bits stay 0 and the reader finds offset 0.
            out[pos++] = 0;
            out[pos++] = uint8_t((run - MinRun) >> 8);
            out[pos++] = uint8_t(run - MinRun);
            out[pos++] = in[p];
            p += run;
        } else if (TMatch match = FindMatch(in, p, table); match.Length >= MinMatch) {
            size_t item = (match.Offset << 4) + (match.Length - MinMatch);
            out[pos++] = uint8_t(item >> 8);
            out[pos++] = uint8_t(item);
            p += match.Length;
        } else {
            out[pos++] = in[p++];
            coded = 0;
        }
        bits = (bits << 1) | coded;
        ++items;
    }
    if (pos > n) return Store(in, out);
    // Brings the first item of a part-filled group to the top bit: 3 items are shifted by 13.
    bits <<= ItemsPerGroup - items;
    out[control] = uint8_t(bits >> 8);
    out[control + 1] = uint8_t(bits);
    return pos;
}

std::optional<size_t> LzrwDecompress(std::span<const uint8_t> chunk, uint8_t* out) {
    if (chunk.empty()) return std::nullopt;
    const size_t size = chunk.size();
    if (chunk[0] == StoredMarker) {
        if (size - 1 > LzrwChunkSize) return std::nullopt;
        if (size > 1) std::memcpy(out, chunk.data() + 1, size - 1);
        return size - 1;
    }
    if (chunk[0] != CompressedMarker) return std::nullopt;
    size_t in = 1;
    size_t made = 0;
    uint32_t bits = 0;
    int left = 0;
    while (in < size) {
        if (left == 0) {
            if (size - in < 2) return std::nullopt;
            bits = uint32_t(chunk[in] << 8) | chunk[in + 1];
            in += 2;
            left = ItemsPerGroup;
            continue;
        }
        bool coded = bits & 0x8000;
        bits <<= 1;
        --left;
        if (!coded) {
            if (made == LzrwChunkSize) return std::nullopt;
            out[made++] = chunk[in++];
            continue;
        }
        if (size - in < 2) return std::nullopt;
        const uint8_t b0 = chunk[in], b1 = chunk[in + 1];
        in += 2;
        const size_t offset = (size_t(b0) << 4) | (b1 >> 4);
        // The whole 12-bit offset is tested, as a first byte of 0 also begins a match up to 15
        // bytes back: 0x00 0x51 is offset 5, length 4.
        if (offset != 0) {
            const size_t length = (b1 & 0x0F) + MinMatch;
            if (offset > made || length > LzrwChunkSize - made) return std::nullopt;
            // Byte by byte: a copy may overlap what it produces.
            for (size_t k = 0; k < length; ++k, ++made) out[made] = out[made - offset];
            continue;
        }
        if (size - in < 2) return std::nullopt;
        const size_t length = ((size_t(b1) << 8) | chunk[in]) + MinRun;
        const uint8_t value = chunk[in + 1];
        in += 2;
        if (length > LzrwChunkSize - made) return std::nullopt;
        std::memset(out + made, value, length);
        made += length;
    }
    return made;
}

}  // namespace qeldesk
