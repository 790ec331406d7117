#include "CAD/dwgdxf/DwgBitCursor.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CAD/base/Colors.h"
#include "CAD/base/CpuFeatures.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

void DwgThrowPastEnd() {
    throw EdwgError("DWG data read past its end");
}

TkwBitCursor BitCursorAt(const TkwBitCursor& c, uint64_t pos) {
    if (pos > c.End) DwgThrowPastEnd();
    TkwBitCursor r = c;
    r.Pos = pos;
    return r;
}

void BitCursorOffset(const TkwBitCursor& c, int64_t n, TkwBitCursor& d) {
    TkwBitCursor r = c;
    if (n >= 0)
        BitCursorAdvance(r, static_cast<uint64_t>(n));
    else
        BitCursorBack(r, static_cast<uint64_t>(-(n + 1)) + 1);
    d = r;
}

namespace {

// Runs off a byte boundary, as 16-bit lanes of two bytes each: shifted within the lane and
// masked, a byte takes its high bits from its own byte and its low bits from the next.
using ShiftLanes16 = uint16_t __attribute__((vector_size(16)));
using ShiftLanes32 = uint16_t __attribute__((vector_size(32)));

// The masks of a shift, as wide as the widest round: the bits a byte keeps of its own, and the
// bits it takes from the next byte.
struct ShiftMasks {
    alignas(32) uint16_t Own[16];
    alignas(32) uint16_t Next[16];
};
constexpr std::array<ShiftMasks, 8> MakeShiftMasks() {
    std::array<ShiftMasks, 8> m{};
    for (unsigned sh = 1; sh < 8; ++sh)
        for (size_t i = 0; i < 16; ++i) {
            m[sh].Own[i] = static_cast<uint16_t>(((0xFF << sh) & 0xFF) * 0x0101);
            m[sh].Next[i] = static_cast<uint16_t>((0xFF >> (8 - sh)) * 0x0101);
        }
    return m;
}
constexpr std::array<ShiftMasks, 8> ShiftMaskTable = MakeShiftMasks();

// N bytes (at least a round's) from bit Sh of P, a vector a round; the last round overlaps the
// one before. Reads P[0] .. P[N], the last holding the run's last bits.
template <typename V>
[[gnu::always_inline]] inline void ShiftRounds(const uint8_t* p, uint8_t* out, size_t n,
                                               unsigned sh) {
    constexpr size_t Bytes = sizeof(V);
    V own, next;
    std::memcpy(&own, ShiftMaskTable[sh].Own, Bytes);
    std::memcpy(&next, ShiftMaskTable[sh].Next, Bytes);
    auto round = [&](const uint8_t* from, uint8_t* to) {
        V a, b;
        std::memcpy(&a, from, Bytes);
        std::memcpy(&b, from + 1, Bytes);
        const V r = ((a << sh) & own) | ((b >> (8 - sh)) & next);
        std::memcpy(to, &r, Bytes);
    };
    const uint8_t* const lastIn = p + n - Bytes;
    uint8_t* const lastOut = out + n - Bytes;
    for (; n >= Bytes; n -= Bytes, p += Bytes, out += Bytes) round(p, out);
    if (n) round(lastIn, lastOut);
}

[[gnu::target("avx2")]] void ShiftRoundsWide(const uint8_t* p, uint8_t* out, size_t n,
                                             unsigned sh) {
    ShiftRounds<ShiftLanes32>(p, out, n, sh);
}

}  // namespace

void DwgReadRaw(TkwBitCursor& c, void* dest, size_t n) {
    if (c.Pos > c.End || n > (c.End - c.Pos) / 8) DwgThrowPastEnd();
    if (n == 0) return;
    auto* out = static_cast<uint8_t*>(dest);
    if ((c.Pos & 7) == 0) {
        std::memcpy(out, c.Data + (c.Pos >> 3), n);
        c.Pos += uint64_t(n) * 8;
        return;
    }
    // Off a byte boundary each output byte straddles two input bytes, the last of them
    // p[n]: it holds the run's last bits, so nothing past the end is touched.
    const unsigned sh = c.Pos & 7;
    const uint8_t* p = c.Data + (c.Pos >> 3);
    c.Pos += uint64_t(n) * 8;
    if (n >= 32 && HasAvx2()) return ShiftRoundsWide(p, out, n, sh);
    if (n >= 16) return ShiftRounds<ShiftLanes16>(p, out, n, sh);
    auto word = [&](const uint8_t* from, uint8_t* to) {
        const uint64_t w = (dwg_detail::LoadBigEndian64(from) << sh) | (from[8] >> (8 - sh));
        const uint64_t le = std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
        std::memcpy(to, &le, 8);
    };
    if (n >= 8) {
        // Two words, the second over the end of the first.
        word(p, out);
        word(p + n - 8, out + n - 8);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((p[i] << sh) | (p[i + 1] >> (8 - sh)));
}

void DwgRead2RD(TkwBitCursor& c, TF2DPoint& p) {
    p.X = DwgReadRD(c);
    p.Y = DwgReadRD(c);
}

void DwgRead2RDPoint(TkwBitCursor& c, TFPoint& p) {
    DwgRead2RDWithZ(c, p, 0);
}

void DwgRead2RDWithZ(TkwBitCursor& c, TFPoint& p, double z) {
    p.X = DwgReadRD(c);
    p.Y = DwgReadRD(c);
    p.Z = z;
}

void DwgRead3RD(TkwBitCursor& c, TFPoint& p) {
    p.X = DwgReadRD(c);
    p.Y = DwgReadRD(c);
    p.Z = DwgReadRD(c);
}

uint64_t DwgReadHandleBytes(TkwBitCursor& c, unsigned n) {
    if (n == 0) return 0;
    if (n <= 7) return DwgReadBits(c, n * 8);
    dwg_detail::Require(c, uint64_t(n) * 8);
    BitCursorAdvance(c, uint64_t(n - 8) * 8);  // bytes above the low 64 bits drop out
    return DwgReadBits64(c);
}

uint64_t DwgReadHBytewise(TkwBitCursor& c, uint8_t& code) {
    const uint8_t head = DwgReadRC(c);
    code = head >> 4;
    return DwgReadHandleBytes(c, head & 0x0F);
}

int32_t dwg_detail::ReadBSNearEnd(TkwBitCursor& c) {
    switch (DwgReadBB(c)) {
        case 0:
            return DwgReadRS(c);
        case 1:
            return DwgReadRC(c);
        case 2:
            return 0;
        default:
            return 256;
    }
}

int32_t dwg_detail::ReadBLNearEnd(TkwBitCursor& c) {
    switch (DwgReadBB(c)) {
        case 0:
            return DwgReadRL(c);
        case 1:
            return DwgReadRC(c);
        default:
            return 0;
    }
}

double dwg_detail::ReadBDNearEnd(TkwBitCursor& c) {
    switch (DwgReadBB(c)) {
        case 0:
            return DwgReadRD(c);
        case 1:
            return 1.0;
        default:
            return 0.0;
    }
}

uint64_t DwgReadBLL(TkwBitCursor& c) {
    const unsigned n = DwgRead3B(c);
    if (n == 0) return 0;
    // Raw bytes, lowest first.
    const uint64_t be = DwgReadBits(c, n * 8);
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= ((be >> (8 * (n - 1 - i))) & 0xFF) << (8 * i);
    return v;
}

void DwgRead2BD(TkwBitCursor& c, TFPoint& p) {
    p.X = DwgReadBD(c);
    p.Y = DwgReadBD(c);
    p.Z = 0;
}

void DwgRead3BD(TkwBitCursor& c, TFPoint& p) {
    p.X = DwgReadBD(c);
    p.Y = DwgReadBD(c);
    p.Z = DwgReadBD(c);
}

double DwgReadDD(TkwBitCursor& c, double def) {
    uint64_t bits = std::bit_cast<uint64_t>(def);
    switch (DwgReadBB(c)) {
        case 0:
            break;
        case 1:
            bits = (bits & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(DwgReadRL(c));
            break;
        case 2: {
            const uint64_t mid = static_cast<uint16_t>(DwgReadRS(c));
            const uint64_t low = static_cast<uint32_t>(DwgReadRL(c));
            bits = (bits & 0xFFFF000000000000ull) | (mid << 32) | low;
            break;
        }
        default:
            return DwgReadRD(c);
    }
    return dwg_detail::Sanitize(std::bit_cast<double>(bits));
}

int32_t DwgReadBOT(TkwBitCursor& c) {
    switch (DwgReadBB(c)) {
        case 0:
            return DwgReadRC(c);
        case 1:
            return DwgReadRC(c) + 0x1F0;
        default:
            return static_cast<uint16_t>(DwgReadRS(c));
    }
}

double DwgReadBT(TkwBitCursor& c, TkwDWGVersion version) {
    if (version >= acR2000 && DwgReadB(c)) return 0.0;
    return DwgReadBD(c);
}

void DwgReadBE(TkwBitCursor& c, TkwDWGVersion version, TFPoint& p) {
    if (version >= acR2000 && DwgReadB(c)) {
        p = {0, 0, 1};
        return;
    }
    DwgRead3BD(c, p);
}

void ColorFromCMCValue(uint32_t value, TkwColorCAD& color) {
    switch (value >> 24) {
        case 0xC1:
            MakeColorCAD(acIndexColor, 0, color);
            break;
        case 0xC2:
            MakeColorCAD(acRGBColor, SwapRedBlue(value & 0xFFFFFF), color);
            break;
        case 0xC3:
            MakeColorCAD(acIndexColor, value & 0xFF, color);
            break;
        default:
            MakeColorCAD(acIndexColor, 256, color);
            break;
    }
}

void DwgReadCMCValue(TkwBitCursor& c, TkwColorCAD& color) {
    ColorFromCMCValue(static_cast<uint32_t>(DwgReadBL(c)), color);
}

namespace {

// Reads count UTF-16 units into d (2 * count bytes) and narrows the leading ASCII ones in place;
// returns how many it narrowed. n: the units less a closing NUL.
size_t ReadNarrowed(TkwBitCursor& c, size_t count, char* d, size_t& n) {
    DwgReadRaw(c, d, 2 * count);
    n = DwgUtf16Units(reinterpret_cast<const uint8_t*>(d), count);
    return DwgNarrowAscii(reinterpret_cast<const uint8_t*>(d), n, d);
}

// The units from ascii to n of a text read by ReadNarrowed, as UTF-8.
std::string WideRest(const char* d, size_t ascii, size_t n) {
    return platform::Utf16LEToUtf8(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(d) + 2 * ascii, 2 * (n - ascii)));
}

// A text the caller's buffer has no room for is read on the stack when this short: most are names
// that narrow to fit in the string's own room, which reading them in place would have taken from
// the heap at twice that.
constexpr size_t StackUnits = 128;

// Narrows units from ascii on, Width a step while Step (narrowing Width units from its place)
// finds them all ASCII. Fewer than Width left of a text of Width or more are taken by one step
// over the last Width units, some of them narrowed already: in place only when the bytes
// written so far lie before those it reads. True when all n units are narrowed.
template <size_t Width, class TStep>
bool NarrowSteps(const uint8_t* units, size_t n, const char* out, size_t& ascii, TStep step) {
    for (; ascii + Width <= n; ascii += Width)
        if (!step(ascii)) return false;
    if (ascii == n) return true;
    if (n < Width) return false;
    const bool apart = reinterpret_cast<const uint8_t*>(out) != units || ascii <= 2 * (n - Width);
    return apart && step(n - Width);
}

}  // namespace

size_t DwgNarrowAscii(const uint8_t* units, size_t n, char* out) {
    size_t ascii = 0;
    // A step reads bytes 2i on and writes bytes i on, so in place it writes nothing it has yet
    // to read.
#if defined(__SSE2__)
    // Eight units a step while all eight are ASCII (no bit above the lowest seven set): packed
    // to their low bytes.
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
    const auto eight = [&](size_t at) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * at));
        const __m128i clear = _mm_cmpeq_epi16(_mm_and_si128(u, high), _mm_setzero_si128());
        if (_mm_movemask_epi8(clear) != 0xFFFF) return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(u, u));
        return true;
    };
    if (NarrowSteps<8>(units, n, out, ascii, eight)) return n;
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Four units a step while all four are ASCII (high bytes 0, low bytes under 0x80): their
        // low bytes gathered into one word.
        const auto four = [&](size_t at) {
            uint64_t w;
            std::memcpy(&w, units + 2 * at, 8);
            if (w & 0xFF80FF80FF80FF80) return false;
            w = (w | (w >> 8)) & 0x0000FFFF0000FFFF;
            const auto bytes = static_cast<uint32_t>(w | (w >> 16));
            std::memcpy(out + at, &bytes, 4);
            return true;
        };
        if (NarrowSteps<4>(units, n, out, ascii, four)) return n;
    }
    while (ascii < n && units[2 * ascii + 1] == 0 && units[2 * ascii] < 0x80) {
        out[ascii] = static_cast<char>(units[2 * ascii]);
        ++ascii;
    }
    return ascii;
}

void DwgReadUtf16(TkwBitCursor& c, size_t count, std::string& s) {
    s.clear();
    if (count > BitCursorRemaining(c) / 16) DwgThrowPastEnd();
    char stack[2 * StackUnits];
    const bool inPlace = count > StackUnits;
    if (inPlace) s.resize(2 * count);
    // Held here: a byte store might otherwise change it.
    char* const d = inPlace ? s.data() : stack;
    // The string made the first k bytes narrowed; appended to the empty string, a text read on
    // the stack is copied without a fill first.
    const auto keep = [&](size_t k) {
        if (inPlace)
            s.resize(k);
        else
            s.append(d, k);
    };
    size_t n = 0;
    const size_t ascii = ReadNarrowed(c, count, d, n);
    if (ascii == n) return keep(n);
    const std::string rest = WideRest(d, ascii, n);
    keep(ascii);
    s += rest;
}

void DwgReadTU(TkwBitCursor& c, std::string& s) {
    s.clear();
    const int32_t count = DwgReadBS(c);
    if (count > 0) DwgReadUtf16(c, size_t(count), s);
}

void DwgReadTUBounded(TkwBitCursor& c, const TkwBitCursor& endC, uint64_t n, std::string& s) {
    s.clear();
    if (!BitCursorHasRoom(c, endC, n)) return;
    const int32_t count = DwgReadBS(c);
    if (count <= 0 || !BitCursorHasRoom(c, endC, n) || uint64_t(count) * 16 > endC.Pos - c.Pos)
        return;
    DwgReadUtf16(c, size_t(count), s);
}

int64_t DwgReadMC(TkwBitCursor& c) {
    uint64_t v = 0;
    unsigned shift = 0;
    for (;;) {
        const uint8_t b = DwgReadRC(c);
        if (b & 0x80) {
            if (shift < 64) v |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            continue;
        }
        if (shift < 64) v |= uint64_t(b & 0x3F) << shift;
        return static_cast<int64_t>((b & 0x40) ? 0 - v : v);
    }
}

uint64_t DwgReadUMC(TkwBitCursor& c) {
    uint64_t v = 0;
    unsigned shift = 0;
    for (;;) {
        const uint8_t b = DwgReadRC(c);
        if (shift < 64) v |= uint64_t(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80)) return v;
    }
}

uint32_t DwgReadMS(TkwBitCursor& c) {
    uint64_t v = 0;
    unsigned shift = 0;
    for (;;) {
        const uint16_t w = static_cast<uint16_t>(DwgReadRS(c));
        if (shift < 32) v |= uint64_t(w & 0x7FFF) << shift;
        shift += 15;
        if (!(w & 0x8000)) return static_cast<uint32_t>(v);
    }
}

double DwgLineWeightFromIndex(uint32_t index) {
    static const int16_t kTable[32] = {0,   5,   9,  13, 15, 18, 20,  25,  30,  35,  40,
                                       50,  53,  60, 70, 80, 90, 100, 106, 120, 140, 158,
                                       200, 211, -1, -1, -1, -1, -1,  -1,  -2,  -3};
    if (index >= 32) return -1;
    const int16_t v = kTable[index];
    return v > 0 ? v * 0.01 : v;
}

int64_t dwg_detail::ReadMCBytesAnyLength(const uint8_t*& p, const uint8_t* end) {
    uint64_t v = 0;
    unsigned shift = 0;
    for (;;) {
        if (p >= end) DwgThrowPastEnd();
        const uint8_t b = *p++;
        if (b & 0x80) {
            if (shift < 64) v |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            continue;
        }
        if (shift < 64) v |= uint64_t(b & 0x3F) << shift;
        // Negated as unsigned: the largest magnitude has no positive twin.
        return static_cast<int64_t>((b & 0x40) ? 0 - v : v);
    }
}

uint64_t dwg_detail::ReadUMCBytesAnyLength(const uint8_t*& p, const uint8_t* end) {
    uint64_t v = 0;
    unsigned shift = 0;
    for (;;) {
        if (p >= end) DwgThrowPastEnd();
        const uint8_t b = *p++;
        if (shift < 64) v |= uint64_t(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80)) return v;
    }
}

uint32_t dwg_detail::ReadMSBytesAnyLength(const uint8_t*& p, const uint8_t* end) {
    uint64_t v = 0;
    unsigned shift = 0;
    for (;;) {
        if (end - p < 2) DwgThrowPastEnd();
        const uint16_t w = static_cast<uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        if (shift < 32) v |= uint64_t(w & 0x7FFF) << shift;
        shift += 15;
        if (!(w & 0x8000)) return static_cast<uint32_t>(v);
    }
}

void DwgSkipFields(TkwBitCursor& c, std::span<const uint8_t> kinds) {
    uint64_t pending = 0;  // widths of fixed-size fields not yet added to the cursor
    auto flush = [&] {
        BitCursorAdvance(c, pending);
        pending = 0;
    };
    auto skipBD = [&] {
        if (DwgReadBB(c) == 0) BitCursorAdvance(c, 64);
    };
    auto skipBS = [&] {
        const uint8_t bb = DwgReadBB(c);
        BitCursorAdvance(c, bb == 0 ? 16 : bb == 1 ? 8 : 0);
    };
    auto skipBL = [&] {
        const uint8_t bb = DwgReadBB(c);
        BitCursorAdvance(c, bb == 0 ? 32 : bb == 1 ? 8 : 0);
    };
    for (uint8_t kind : kinds) {
        switch (kind) {
            case dfkB:
                pending += 1;
                break;
            case dfkBB:
                pending += 2;
                break;
            case dfk2RD:
                pending += 128;
                break;
            case dfk3RD:
                pending += 192;
                break;
            case dfkRS:
                pending += 16;
                break;
            case dfkRC:
                pending += 8;
                break;
            case dfkRL:
                pending += 32;
                break;
            case dfkBS:
                flush();
                skipBS();
                break;
            case dfkBL:
                flush();
                skipBL();
                break;
            case dfkBD:
                flush();
                skipBD();
                break;
            case dfk2BD:
                flush();
                skipBD();
                skipBD();
                break;
            case dfk3BD:
                flush();
                skipBD();
                skipBD();
                skipBD();
                break;
            case dfkCMC:
                flush();
                skipBS();
                skipBL();
                BitCursorAdvance(c, 8);
                break;
            case dfkBLL:
                flush();
                BitCursorAdvance(c, uint64_t(DwgRead3B(c)) * 8);
                break;
            default:
                throw EdwgError("Unknown DWG field kind");
        }
    }
    flush();
}

}  // namespace ravlin
