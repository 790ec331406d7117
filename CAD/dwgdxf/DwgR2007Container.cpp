#include "CAD/dwgdxf/DwgR2007Container.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "CAD/base/CpuFeatures.h"
#include "CAD/dwgdxf/DwgCompressor.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "platform/core/TextConversion.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ravlin {

namespace {

constexpr size_t FileHeaderSize = 0x110;
constexpr uint64_t PagesBase = 0x480;
constexpr size_t SectionRecordSize = 64;
constexpr size_t PageRecordSize = 56;

// The order in which a literal's source bytes go out: a group of 32 as four groups of 8 from the
// back, a shorter remainder by this table.
constexpr std::string_view RemainderOrder[32] = {
    "",
    "0",
    "1,0",
    "2,1,0",
    "0-3",
    "4,0-3",
    "5,1-4,0",
    "6,5,1-4,0",
    "0-7",
    "8,0-7",
    "9,1-8,0",
    "10,9,1-8,0",
    "8-11,0-7",
    "12,8-11,0-7",
    "13,9-12,1-8,0",
    "14,13,9-12,1-8,0",
    "8-15,0-7",
    "9-16,8,0-7",
    "17,9-16,1-8,0",
    "18,17,16,8-15,0-7",
    "16-19,8-15,0-7",
    "20,16-19,8-15,0-7",
    "21,20,16-19,8-15,0-7",
    "22,21,20,16-19,8-15,0-7",
    "16-23,8-15,0-7",
    "17-24,16,8-15,0-7",
    "25,17-24,16,8-15,0-7",
    "26,25,17-24,16,8-15,0-7",
    "24-27,16-23,8-15,0-7",
    "28,24-27,16-23,8-15,0-7",
    "29,28,24-27,16-23,8-15,0-7",
    "30,26-29,18-25,10-17,2-9,1,0",
};

// A remainder's order as runs of source bytes taken in their own order: at most seven a length.
struct LiteralRun {
    uint8_t From = 0, Length = 0;
};
struct RemainderRuns {
    std::array<LiteralRun, 8> Runs{};
    uint8_t Count = 0;
};

constexpr uint8_t ParseOrderNumber(std::string_view s, size_t& at) {
    uint8_t v = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') v = uint8_t(v * 10 + (s[at++] - '0'));
    return v;
}

constexpr RemainderRuns ParseOrder(std::string_view s) {
    RemainderRuns r;
    for (size_t at = 0; at < s.size(); ++at) {
        const uint8_t from = ParseOrderNumber(s, at);
        const uint8_t to = at < s.size() && s[at] == '-' ? ParseOrderNumber(s, ++at) : from;
        r.Runs[r.Count++] = {from, uint8_t(to - from + 1)};
    }
    return r;
}

constexpr std::array<RemainderRuns, 32> Remainders = [] {
    std::array<RemainderRuns, 32> r{};
    for (size_t n = 0; n < r.size(); ++n) r[n] = ParseOrder(RemainderOrder[n]);
    return r;
}();

// The remainder of N bytes with each run's length known here, so that every run is a move or
// two of fixed size.
template <size_t N, size_t... I>
void CopyRemainderRuns(uint8_t* out, const uint8_t* src, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr RemainderRuns r = Remainders[N];
    [[maybe_unused]] constexpr std::array<uint8_t, 8> starts = [] {
        std::array<uint8_t, 8> at{};
        for (size_t i = 1; i < at.size(); ++i)
            at[i] = uint8_t(at[i - 1] + Remainders[N].Runs[i - 1].Length);
        return at;
    }();
    (std::memcpy(out + starts[I], src + r.Runs[I].From, r.Runs[I].Length), ...);
}
template <size_t N>
void CopyRemainder(uint8_t* out, const uint8_t* src) {
    CopyRemainderRuns<N>(out, src, std::make_index_sequence<Remainders[N].Count>{});
}
using RemainderCopy = void (*)(uint8_t*, const uint8_t*);
template <size_t... N>
constexpr std::array<RemainderCopy, sizeof...(N)> RemainderCopies(std::index_sequence<N...>) {
    return {&CopyRemainder<N>...};
}
constexpr auto CopyRemainders = RemainderCopies(std::make_index_sequence<32>{});

void CopyLiteral(uint8_t* out, const uint8_t* src, size_t n) {
    while (n >= 32) {
        std::memcpy(out, src + 24, 8);
        std::memcpy(out + 8, src + 16, 8);
        std::memcpy(out + 16, src + 8, 8);
        std::memcpy(out + 24, src, 8);
        out += 32;
        src += 32;
        n -= 32;
    }
    CopyRemainders[n](out, src);
}

#if defined(__x86_64__)
// A remainder's order as byte shuffles of the 32 source bytes from its start: for output bytes
// 0-15 and 16-31, a mask of source bytes 0-15 and one of 16-31 (0x80, a zero, for the other half
// and for the bytes past the remainder).
struct alignas(16) RemainderMasks {
    uint8_t Low[2][16], High[2][16];
};
constexpr std::array<RemainderMasks, 32> RemainderShuffles = [] {
    std::array<RemainderMasks, 32> masks{};
    for (size_t n = 0; n < masks.size(); ++n) {
        RemainderMasks& m = masks[n];
        for (size_t half = 0; half < 2; ++half)
            for (size_t j = 0; j < 16; ++j) m.Low[half][j] = m.High[half][j] = 0x80;
        size_t out = 0;
        for (size_t r = 0; r < Remainders[n].Count; ++r)
            for (size_t k = 0; k < Remainders[n].Runs[r].Length; ++k, ++out) {
                const uint8_t from = uint8_t(Remainders[n].Runs[r].From + k);
                (from < 16 ? m.Low : m.High)[out / 16][out % 16] = from % 16;
            }
    }
    return masks;
}();

// CopyLiteral where the source and the output have 32 bytes of room past the literal, on
// processors that have AVX2: a group of 32 as one register with its words turned, the remainder
// as four shuffles, without a branch on its length. The remainder's store writes past the
// literal; later bytes or the final zeros cover it.
[[gnu::target("avx2")]] inline void CopyLiteralWide(uint8_t* out, const uint8_t* src, size_t n) {
    for (; n >= 32; n -= 32, out += 32, src += 32) {
        const __m256i group = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute4x64_epi64(group, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    const RemainderMasks& m = RemainderShuffles[n];
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    for (size_t half = 0; half < 2; ++half) {
        const __m128i fromLow =
            _mm_shuffle_epi8(low, _mm_load_si128(reinterpret_cast<const __m128i*>(m.Low[half])));
        const __m128i fromHigh =
            _mm_shuffle_epi8(high, _mm_load_si128(reinterpret_cast<const __m128i*>(m.High[half])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * half),
                         _mm_or_si128(fromLow, fromHigh));
    }
}
#endif

#if defined(__x86_64__)
// The one to seven literal bytes a back-reference's last byte announces, where the source and the
// output have sixteen bytes of room: one shuffle of their order, without the literal loop's
// checks. The store writes past them; later bytes or the final zeros cover it.
[[gnu::target("avx2")]] inline void CopyFewLiteralsWide(uint8_t* out, const uint8_t* src,
                                                        size_t n) {
    const __m128i order =
        _mm_load_si128(reinterpret_cast<const __m128i*>(RemainderShuffles[n].Low[0]));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order));
}
#endif

// Bytes as the lanes of one vector: sixteen (or thirty-two) interleaved blocks side by side.
using Lanes = uint8_t __attribute__((vector_size(16)));
using SignedLanes = int8_t __attribute__((vector_size(16)));

#if defined(__x86_64__)
// Two groups of sixteen blocks side by side in one AVX2 register.
using WideLanes = uint8_t __attribute__((vector_size(32)));
#endif

// Sixteen rows of sixteen bytes (in each 16-byte half of V) turned so that row r holds what
// column r held. Each round interleaves row j with row j + 8; it moves a byte's four row bits
// and four column bits round by one, so four rounds swap them.
template <typename V>
[[gnu::always_inline]] inline void TurnSixteen(V (&r)[16]) {
    for (int round = 0; round < 4; ++round) {
        V n[16];
        for (int j = 0; j < 8; ++j) {
            // Within each 16-byte half: the bytes of the first eight columns, then of the last.
            if constexpr (sizeof(V) == 16) {
                n[2 * j] = __builtin_shufflevector(r[j], r[j + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                                   20, 5, 21, 6, 22, 7, 23);
                n[2 * j + 1] = __builtin_shufflevector(r[j], r[j + 8], 8, 24, 9, 25, 10, 26, 11, 27,
                                                       12, 28, 13, 29, 14, 30, 15, 31);
            } else {
                n[2 * j] = __builtin_shufflevector(r[j], r[j + 8], 0, 32, 1, 33, 2, 34, 3, 35, 4,
                                                   36, 5, 37, 6, 38, 7, 39, 16, 48, 17, 49, 18, 50,
                                                   19, 51, 20, 52, 21, 53, 22, 54, 23, 55);
                n[2 * j + 1] = __builtin_shufflevector(
                    r[j], r[j + 8], 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47,
                    24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63);
            }
        }
        std::memcpy(r, n, sizeof n);
    }
}

// Sixteen rows of sizeof(V) neighbouring blocks (byte i of lane l at rows[i * stride + l]), each
// lane's sixteen bytes to out + l * size.
template <typename V>
[[gnu::always_inline]] inline void TurnTile(const uint8_t* rows, size_t stride, uint8_t* out,
                                            size_t size) {
    V r[16];
    // Each row loaded whole into a register: copied into the array as it is, it goes in halves
    // that a load of the whole row waits for.
    for (size_t j = 0; j < 16; ++j) {
        V row;
        std::memcpy(&row, rows + j * stride, sizeof row);
        r[j] = row;
    }
    TurnSixteen(r);
    for (size_t l = 0; l < 16; ++l)
        for (size_t half = 0; half < sizeof(V) / 16; ++half)
            std::memcpy(out + (l + 16 * half) * size,
                        reinterpret_cast<const uint8_t*>(&r[l]) + 16 * half, 16);
}

// The first Size bytes (at least 16) of the first Used of Blocks interleaved blocks (byte i of
// block k at rows[i * blocks + k]), each to out + k * size, sizeof(V) blocks a tile. The page is
// read in its order, sixteen rows at a time, so that its bytes come in ahead of the tiles; the
// last tile of a row and the last sixteen rows overlap the ones before.
template <typename V>
[[gnu::always_inline]] inline void TurnPage(const uint8_t* rows, size_t blocks, uint8_t* out,
                                            size_t size, size_t used) {
    for (size_t i = 0; i < size; i += 16) {
        i = std::min(i, size - 16);
        for (size_t first = 0; first < used; first += sizeof(V)) {
            first = std::min(first, blocks - sizeof(V));
            TurnTile<V>(rows + i * blocks + first, blocks, out + first * size + i, size);
        }
    }
}

void TurnLanes(const uint8_t* rows, size_t blocks, uint8_t* out, size_t size, size_t used) {
    TurnPage<Lanes>(rows, blocks, out, size, used);
}
#if defined(__x86_64__)
// Thirty-two blocks a tile, for processors that have AVX2 (WidestLanes).
[[gnu::target("avx2")]] void TurnLanes32(const uint8_t* rows, size_t blocks, uint8_t* out,
                                         size_t size, size_t used) {
    TurnPage<WideLanes>(rows, blocks, out, size, used);
}
#endif

}  // namespace

// ---- Reed-Solomon

void TkwRSCoder::Init(uint32_t polynomial, int32_t t, int32_t m) {
    if ((1 << m) != 256) throw EkwRSCoderError("Block size error");
    if (t > 8 || t < 1) throw EkwRSCoderError("The number of errors cannot be more than 8");
    FErr = t;
    FPSize = 2 * t;
    FDSize = FBlockSize - FPSize;
    uint32_t v = 1;
    for (int i = 0; i < 255; ++i) {
        FAlfaTo[i] = static_cast<uint8_t>(v);
        v <<= 1;
        if (v & 0x100) v ^= polynomial;
    }
    FAlfaTo[255] = FAlfaTo[0];
    FIndexOf[0] = -1;
    for (int i = 0; i < 255; ++i) FIndexOf[FAlfaTo[i]] = static_cast<int16_t>(i);
    FMod255.resize(512 * t + 256);
    for (size_t i = 0; i < FMod255.size(); ++i) FMod255[i] = static_cast<uint16_t>(i % 255);
    if (t == 8)
        FGPoly = {136, 105, 57, 25, 160, 222, 95, 66, 119, 49, 61, 171, 92, 195, 210, 241, 0};
    else
        FGPoly = {10, 81, 251, 76, 0};
    for (int i = 0; i < std::min<int>(FPSize, 16); ++i)
        for (int v = 0; v < 256; ++v) FTimesRoot[i][v] = Mul(uint8_t(v), Power(i + 1));
    FHasRemainderStep = FPSize == 4 || FPSize == 16;
    if (!FHasRemainderStep) return;
    // The divisor's coefficients, constant term first; its leading 1 is left out.
    std::vector<uint8_t> divisor{1};
    for (int i = 1; i <= FPSize; ++i) {
        const uint8_t root = Power(255 - i);
        divisor.insert(divisor.begin(), 0);
        for (size_t j = 0; j + 1 < divisor.size(); ++j) divisor[j] ^= Mul(root, divisor[j + 1]);
    }
    if (FPSize == 16) {
        for (int top = 0; top < 256; ++top)
            for (int k = 0; k < 16; ++k)
                FWideStep[0][top][k / 8] |= uint64_t(Mul(uint8_t(top), divisor[k]))
                                            << (8 * (k % 8));
        // v x^17 is v x^16 times x: shifted a byte, its top byte stepped back in.
        for (int v = 0; v < 256; ++v) {
            const uint64_t* r = FWideStep[0][v];
            const uint64_t* top = FWideStep[0][r[1] >> 56];
            FWideStep[1][v][0] = (r[0] << 8) ^ top[0];
            FWideStep[1][v][1] = ((r[1] << 8) | (r[0] >> 56)) ^ top[1];
        }
        return;
    }
    for (int top = 0; top < 256; ++top) {
        uint32_t step = 0;
        for (int k = 0; k < FPSize; ++k) step |= uint32_t(Mul(uint8_t(top), divisor[k])) << (8 * k);
        FRemainderStep[0][top] = step;
    }
    // v x^(5+k) is v x^(4+k) times x: shifted a byte, its top byte stepped back in.
    for (int k = 1; k < 4; ++k)
        for (int v = 0; v < 256; ++v) {
            const uint32_t r = FRemainderStep[k - 1][v];
            FRemainderStep[k][v] = (r << 8) ^ FRemainderStep[0][r >> 24];
        }
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 32; ++v) {
            FNibbleStep[k][0][v] = Mul(uint8_t(v % 16), divisor[k]);
            FNibbleStep[k][1][v] = Mul(uint8_t((v % 16) << 4), divisor[k]);
        }
    // The bit matrix of the product by C: byte 7 - i holds the input bits that make bit i.
    auto matrix = [&](uint8_t c) {
        uint64_t m = 0;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                if (Mul(uint8_t(1 << j), c) >> i & 1) m |= uint64_t(1) << (8 * (7 - i) + j);
        return m;
    };
    for (int k = 0; k < 4; ++k) FAffineStep[k] = matrix(divisor[k]);
    for (int j = 0; j < 4; ++j) {
        uint32_t w = uint32_t(1) << (8 * j);
        for (int n = 0; n < 127; ++n) w = (w << 8) ^ FRemainderStep[0][w >> 24];
        for (int k = 0; k < 4; ++k) FAffineJoin[k][j] = matrix(uint8_t(w >> (8 * k)));
    }
}

bool TkwRSCoder::CopyIfClean(const uint8_t* at, size_t stride, uint8_t* out, size_t n) const {
    if (!FHasRemainderStep) return false;
    if (FPSize == 16) return CleanWide<1>(at, stride, out, n) != 0;
    const auto& step = FRemainderStep;
    const size_t size = size_t(FBlockSize), stride2 = 2 * stride, stride3 = 3 * stride;
    uint32_t rest = 0;
    // Four bytes a round, first byte highest: the remainder times x^4, plus the four bytes.
    auto round = [&] {
        const uint32_t w = uint32_t(at[0]) << 24 | uint32_t(at[stride]) << 16 |
                           uint32_t(at[stride2]) << 8 | at[stride3];
        rest = step[3][rest >> 24] ^ step[2][(rest >> 16) & 0xFF] ^ step[1][(rest >> 8) & 0xFF] ^
               step[0][rest & 0xFF] ^ w;
        at += 4 * stride;
        return w;
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t w = __builtin_bswap32(round());
        std::memcpy(out + i, &w, 4);
    }
    for (size_t j = i; j < n; ++j) out[j] = at[(j - i) * stride];
    for (; i + 4 <= size; i += 4) round();
    for (; i < size; ++i, at += stride) rest = ((rest << 8) | *at) ^ step[0][rest >> 24];
    return rest == 0;
}

// Count neighbouring blocks of the sixteen-check-byte code side by side (block j's byte i at
// at[i * stride + j], its first N bytes to out + j * n); bit j of the answer tells whether block
// j is a code word.
template <size_t Count>
uint32_t TkwRSCoder::CleanWide(const uint8_t* at, size_t stride, uint8_t* out, size_t n) const {
    // Each remainder's sixteen bytes in two words, two bytes a step: a byte a step waited on each
    // step's table look-up before the next could begin. The first byte goes in as it is.
    uint64_t low[Count], high[Count];
    for (size_t j = 0; j < Count; ++j) {
        low[j] = at[j];
        high[j] = 0;
        if (n > 0) out[j * n] = at[j];
    }
    at += stride;
    auto step = [&](size_t j, uint8_t b1, uint8_t b2) {
        const uint64_t* top = FWideStep[1][high[j] >> 56];
        const uint64_t* next = FWideStep[0][(high[j] >> 48) & 0xFF];
        high[j] = ((high[j] << 16) | (low[j] >> 48)) ^ top[1] ^ next[1];
        low[j] = ((low[j] << 16) | uint64_t(b1) << 8 | b2) ^ top[0] ^ next[0];
    };
    size_t i = 1;
    for (; i + 1 < n; i += 2, at += 2 * stride)
        for (size_t j = 0; j < Count; ++j) {
            out[j * n + i] = at[j];
            out[j * n + i + 1] = at[stride + j];
            step(j, at[j], at[stride + j]);
        }
    if (i < n)
        for (size_t j = 0; j < Count; ++j) out[j * n + i] = at[j];
    for (; i < size_t(FBlockSize); i += 2, at += 2 * stride)
        for (size_t j = 0; j < Count; ++j) step(j, at[j], at[stride + j]);
    uint32_t clean = 0;
    for (size_t j = 0; j < Count; ++j) clean |= uint32_t((low[j] | high[j]) == 0) << j;
    return clean;
}

uint32_t TkwRSCoder::CopyPairIfClean(const uint8_t* at, size_t stride, uint8_t* out,
                                     size_t n) const {
    return CleanWide<2>(at, stride, out, n);
}

namespace {

// The syndromes r(alpha^1) .. r(alpha^4) of as many blocks at once as V has lanes, by Horner's
// rule from the last byte: a product by alpha^j is j products by alpha, a shift and a masked
// add. The lanes whose syndromes are not all 0, lane l as bit l.
template <typename V, typename S>
[[gnu::always_inline]] inline uint32_t SyndromeLanes(const uint8_t* rows, size_t stride,
                                                     size_t size, uint8_t low) {
    V syndromes[4] = {};
    for (size_t i = size; i-- > 0;) {
        V r;
        std::memcpy(&r, rows + i * stride, sizeof r);
        for (int j = 0; j < 4; ++j) {
            V v = syndromes[j];
            for (int k = 0; k <= j; ++k)
                v = (v + v) ^ (reinterpret_cast<V>(reinterpret_cast<S>(v) < 0) & low);
            syndromes[j] = v ^ r;
        }
    }
    const V any = syndromes[0] | syndromes[1] | syndromes[2] | syndromes[3];
    uint32_t dirty = 0;
    for (size_t l = 0; l < sizeof any; ++l) dirty |= uint32_t(any[l] != 0) << l;
    return dirty;
}

#if defined(__x86_64__)
// The remainders of thirty-two blocks at once in AVX2 registers, for processors that have it
// (WidestLanes): a byte of each remainder a register, stepped a row at a time, first byte
// highest, as CopyIfClean steps one block. The remainder's top byte times the divisor comes from
// two table look-ups of its nibbles (Steps, as FNibbleStep), one for all four products.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i TimesNibbles(__m256i low, __m256i high,
                                                                        __m256i lo, __m256i hi) {
    return _mm256_xor_si256(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
}

[[gnu::target("avx2")]] uint32_t RemainderLanes32(const uint8_t* rows, size_t stride, size_t size,
                                                  const uint8_t (*steps)[2][32]) {
    __m256i low[4], high[4];
    for (int k = 0; k < 4; ++k) {
        low[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps[k][0]));
        high[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps[k][1]));
    }
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i r0 = _mm256_setzero_si256(), r1 = r0, r2 = r0, r3 = r0;
    for (size_t i = 0; i < size; ++i) {
        const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + i * stride));
        const __m256i lo = _mm256_and_si256(r3, nibble);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(r3, 4), nibble);
        r3 = _mm256_xor_si256(r2, TimesNibbles(low[3], high[3], lo, hi));
        r2 = _mm256_xor_si256(r1, TimesNibbles(low[2], high[2], lo, hi));
        r1 = _mm256_xor_si256(r0, TimesNibbles(low[1], high[1], lo, hi));
        r0 = _mm256_xor_si256(row, TimesNibbles(low[0], high[0], lo, hi));
    }
    const __m256i any = _mm256_or_si256(_mm256_or_si256(r0, r1), _mm256_or_si256(r2, r3));
    const __m256i clean = _mm256_cmpeq_epi8(any, _mm256_setzero_si256());
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(clean));
}

// RemainderLanes32 for processors that also have GFNI: each product of the top byte is one
// affine transform by its bit matrix (Steps, as FAffineStep) instead of two byte look-ups.
[[gnu::target("avx2,gfni"), gnu::always_inline]] inline void AffineStep(__m256i (&r)[4],
                                                                        const __m256i (&m)[4],
                                                                        const uint8_t* at) {
    const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i top = r[3];
    r[3] = _mm256_xor_si256(r[2], _mm256_gf2p8affine_epi64_epi8(top, m[3], 0));
    r[2] = _mm256_xor_si256(r[1], _mm256_gf2p8affine_epi64_epi8(top, m[2], 0));
    r[1] = _mm256_xor_si256(r[0], _mm256_gf2p8affine_epi64_epi8(top, m[1], 0));
    r[0] = _mm256_xor_si256(row, _mm256_gf2p8affine_epi64_epi8(top, m[0], 0));
}

[[gnu::target("avx2,gfni")]] uint32_t AffineLanes32(const uint8_t* rows, size_t stride,
                                                    const uint64_t* steps,
                                                    const uint64_t (*join)[4]) {
    __m256i m[4];
    for (int k = 0; k < 4; ++k) m[k] = _mm256_set1_epi64x(static_cast<int64_t>(steps[k]));
    __m256i a[4], b[4];
    for (int k = 0; k < 4; ++k) a[k] = b[k] = _mm256_setzero_si256();
    // Rows 0-127 and 128-254 as two remainders side by side, so that neither waits on the
    // other's steps; the first times x^127, plus the second, is the block's.
    for (size_t i = 0; i < 127; ++i) {
        AffineStep(a, m, rows + i * stride);
        AffineStep(b, m, rows + (128 + i) * stride);
    }
    AffineStep(a, m, rows + 127 * stride);
    __m256i any = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
        __m256i r = b[k];
        for (int j = 0; j < 4; ++j)
            r = _mm256_xor_si256(
                r, _mm256_gf2p8affine_epi64_epi8(
                       a[j], _mm256_set1_epi64x(static_cast<int64_t>(join[k][j])), 0));
        any = _mm256_or_si256(any, r);
    }
    const __m256i clean = _mm256_cmpeq_epi8(any, _mm256_setzero_si256());
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(clean));
}
#endif

}  // namespace

size_t TkwRSCoder::WidestLanes() {
    return HasAvx2() ? 32 : 16;
}

uint32_t TkwRSCoder::DirtyLanes(const uint8_t* rows, size_t stride, size_t lanes) const {
    const size_t size = size_t(FBlockSize);
    const uint8_t low = FAlfaTo[8];
#if defined(__x86_64__)
    if (lanes == 32 && WidestLanes() == 32)
        return HasGfni() ? AffineLanes32(rows, stride, FAffineStep, FAffineJoin)
                         : RemainderLanes32(rows, stride, size, FNibbleStep);
#endif
    uint32_t dirty = SyndromeLanes<Lanes, SignedLanes>(rows, stride, size, low);
    if (lanes == 32) dirty |= SyndromeLanes<Lanes, SignedLanes>(rows + 16, stride, size, low) << 16;
    return dirty;
}

uint8_t TkwRSCoder::Mul(uint8_t a, uint8_t b) const {
    if (!a || !b) return 0;
    return FAlfaTo[FMod255[FIndexOf[a] + FIndexOf[b]]];
}

uint8_t TkwRSCoder::Div(uint8_t a, uint8_t b) const {
    if (!a) return 0;
    return FAlfaTo[FMod255[FIndexOf[a] + 255 - FIndexOf[b]]];
}

int32_t TkwRSCoder::Decode(uint8_t* r) const {
    const int n2 = std::min<int>(FPSize, 16);
    uint8_t s[17] = {};
    bool clean = true;
    for (int i = 0; i < n2; ++i) {
        const uint8_t* times = FTimesRoot[i];
        uint8_t v = 0;
        for (int j = FBlockSize - 1; j >= 0; --j) v = times[v] ^ r[j];
        s[i] = v;
        clean = clean && v == 0;
    }
    if (clean) return 0;

    // Berlekamp-Massey: the error locator C.
    uint8_t c[17] = {1}, b[17] = {1}, t[17];
    int l = 0, m = 1;
    uint8_t bd = 1;
    for (int n = 0; n < n2; ++n) {
        uint8_t d = s[n];
        for (int i = 1; i <= l; ++i) d ^= Mul(c[i], s[n - i]);
        if (d == 0) {
            ++m;
            continue;
        }
        const uint8_t coef = Div(d, bd);
        std::memcpy(t, c, sizeof c);
        for (int i = 0; i + m <= n2; ++i) c[i + m] ^= Mul(coef, b[i]);
        if (2 * l <= n) {
            l = n + 1 - l;
            std::memcpy(b, t, sizeof b);
            bd = d;
            m = 1;
        } else {
            ++m;
        }
    }
    if (l > FErr) return -1;

    // Chien search: position j is in error when C(alpha^-j) is 0.
    int positions[8];
    int found = 0;
    for (int j = 0; j < FBlockSize; ++j) {
        const int inv = (255 - j) % 255;
        uint8_t v = 0;
        for (int i = l; i >= 0; --i) v = Mul(v, Power(inv)) ^ c[i];
        if (v == 0) {
            if (found == l) return -1;
            positions[found++] = j;
        }
    }
    if (found != l) return -1;

    // Forney: the error values from the evaluator S(x) C(x) mod x^2t.
    uint8_t omega[16] = {};
    for (int k = 0; k < n2; ++k)
        for (int i = 0; i <= std::min(k, l); ++i) omega[k] ^= Mul(c[i], s[k - i]);
    for (int e = 0; e < found; ++e) {
        const uint8_t xinv = Power((255 - positions[e]) % 255);
        uint8_t num = 0;
        for (int k = n2 - 1; k >= 0; --k) num = Mul(num, xinv) ^ omega[k];
        uint8_t den = 0;
        uint8_t xp = 1;  // xinv^(i-1) for odd i
        const uint8_t x2 = Mul(xinv, xinv);
        for (int i = 1; i <= l; i += 2) {
            den ^= Mul(c[i], xp);
            xp = Mul(xp, x2);
        }
        if (den == 0) return -1;
        r[positions[e]] ^= Div(num, den);
    }
    return found;
}

const TkwRSCoder& DwgSystemCoder() {
    static const TkwRSCoder coder = [] {
        TkwRSCoder c;
        c.Init(0x169, 8, 8);
        return c;
    }();
    return coder;
}

const TkwRSCoder& DwgPageCoder() {
    static const TkwRSCoder coder = [] {
        TkwRSCoder c;
        c.Init(0x11D, 2, 8);
        return c;
    }();
    return coder;
}

namespace {

// Deinterleave for a code that checks sixteen blocks at a time, all blocks wholly in the
// source and at least sixteen of them: the page is turned into place sixteen rows at a time,
// then its blocks are checked sixteen or thirty-two at a time (the last group overlapping the
// one before), and a block that is not a code word is decoded alone.
void DeinterleaveLanes(TdwgRebuiltBytes& dest, std::span<const uint8_t> source, size_t destSize,
                       const TkwRSCoder& coder, size_t blocks) {
    const size_t size = size_t(coder.DSize()), start = dest.size();
    const size_t wanted = std::min(destSize - start, blocks * size);
    const size_t used = (wanted + size - 1) / size;  // the blocks whose data is wanted
    dest.resize(start + blocks * size);
    uint8_t* const out = dest.data() + start;
    const size_t width = blocks >= 32 ? TkwRSCoder::WidestLanes() : 16;
#if defined(__x86_64__)
    if (width == 32)
        TurnLanes32(source.data(), blocks, out, size, used);
    else
#endif
        TurnLanes(source.data(), blocks, out, size, used);
    for (size_t first = 0; first < used; first += width) {
        first = std::min(first, blocks - width);
        const uint8_t* rows = source.data() + first;
        for (uint32_t dirty = coder.DirtyLanes(rows, blocks, width); dirty; dirty &= dirty - 1) {
            const size_t k = first + size_t(std::countr_zero(dirty));
            if (k >= used) continue;
            uint8_t block[255];
            for (size_t i = 0; i < 255; ++i) block[i] = source[k + i * blocks];
            if (coder.Decode(block) < 0)
                throw EkwRSCoderError("RS decoder error. DWG file is corrupted!");
            std::memcpy(out + k * size, block, size);
        }
    }
    dest.resize(start + wanted);
}

}  // namespace

void Deinterleave(TdwgRebuiltBytes& dest, std::span<const uint8_t> source, size_t destSize,
                  const TkwRSCoder& coder, size_t blocks) {
    if (coder.ChecksLanes() && blocks >= 16 && source.size() / 255 >= blocks &&
        dest.size() < destSize)
        return DeinterleaveLanes(dest, source, destSize, coder, blocks);
    uint8_t block[255];
    dest.reserve(dest.size() + std::min<size_t>(destSize, blocks * size_t(coder.DSize())));
    for (size_t k = 0; k < blocks && dest.size() < destSize; ++k) {
        const size_t n = std::min<size_t>(coder.DSize(), destSize - dest.size());
        // Two blocks wanted whole and wholly in the source, both copied when both need no mending.
        if (coder.PairsBlocks() && k + 1 < blocks && destSize - dest.size() >= 2 * n &&
            k + 1 < source.size() && (source.size() - 2 - k) / 254 >= blocks) {
            const size_t start = dest.size();
            dest.resize(start + 2 * n);
            if (coder.CopyPairIfClean(source.data() + k, blocks, dest.data() + start, n) == 3) {
                ++k;
                continue;
            }
            dest.resize(start);
        }
        // Each byte of the block in the source: it is copied as it is when it needs no mending.
        if (k < source.size() && (source.size() - 1 - k) / 254 >= blocks) {
            const size_t start = dest.size();
            dest.resize(start + n);
            if (coder.CopyIfClean(source.data() + k, blocks, dest.data() + start, n)) continue;
            dest.resize(start);
        }
        std::memset(block, 0, sizeof block);
        for (size_t i = 0, at = k; i < 255 && at < source.size(); ++i, at += blocks)
            block[i] = source[at];
        if (coder.Decode(block) < 0)
            throw EkwRSCoderError("RS decoder error. DWG file is corrupted!");
        dest.insert(dest.end(), block, block + n);
    }
}

// ---- decompression

namespace {

// A back-reference's offset and length, from its opcode and the bytes after it; Op becomes the
// byte that carried its last part. False when the source ends first.
bool ReadBackReference(const uint8_t*& src, const uint8_t* srcEnd, uint32_t& op, uint64_t& offset,
                       uint64_t& length) {
    const size_t left = size_t(srcEnd - src);
    const uint32_t first = op;
    switch (first >> 4) {
        case 0:
            if (left < 2) return false;
            op = src[1];
            length = (first & 0x0F) + 19 + ((op >> 3) & 0x10);
            offset = src[0] + ((op & 0x78) << 5) + 1;
            src += 2;
            return true;
        case 1:
            if (left < 2) return false;
            op = src[1];
            length = (first & 0x0F) + 3;
            offset = src[0] + ((op & 0xF8) << 5) + 1;
            src += 2;
            return true;
        case 2:
            if (left < 3) return false;
            offset = src[0] + (uint32_t(src[1]) << 8);
            if (first & 8) {
                if (left < 4) return false;
                offset += 1;
                op = src[3];
                length = ((op & 0xF8) << 8) + uint32_t(src[2]) * 8 + (first & 7) + 256;
                src += 4;
            } else {
                op = src[2];
                length = (op & 0xF8) + (first & 7);
                src += 3;
            }
            return true;
        default:
            if (left < 1) return false;
            op = src[0];
            length = first >> 4;
            offset = ((op >> 3) << 4) + (first & 0x0F) + 1;
            src += 1;
            return true;
    }
}

// A literal's length from an opcode below 0x10; false when the source ends first.
bool ReadLiteralLength(const uint8_t*& src, const uint8_t* srcEnd, uint32_t op, uint64_t& length) {
    length = op + 8;
    if (length != 0x17) return true;
    if (src >= srcEnd) return false;
    const uint32_t n = *src++;
    length += n;
    if (n != 0xFF) return true;
    uint32_t w;
    do {
        if (srcEnd - src < 2) return false;
        w = src[0] | uint32_t(src[1]) << 8;
        src += 2;
        length += w;
    } while (w == 0xFFFF);
    return true;
}

#if defined(__x86_64__)
// The fields of a back-reference by its code: its first byte, plus 0x100 where it follows a
// reference that asks for no literals (there 0x00 to 0x0F are literal runs and 0x1F0 to 0x1FF
// stand for them), so that its four short forms are read without a branch on which it is (the
// data leave that branch unpredictable). With B the bytes after the first (the lowest first) and
// Op the last of them (ShortReferenceSize):
//   length = Length + ((Op & LengthMask) >> LengthShift)
//   offset = Offset + (B & LowMask) + ((Op & OffsetMask) << OffsetShift)
// as ReadBackReference reads them. The long form (0x28 to 0x2F) reads as offset 0, which sends it
// to ReadBackReference.
struct ReferenceForm {
    uint16_t LowMask;
    uint8_t Length, LengthMask, LengthShift, Offset, OffsetMask, OffsetShift;
};
constexpr std::array<ReferenceForm, 512> ReferenceForms = [] {
    std::array<ReferenceForm, 512> forms{};
    for (uint32_t code = 0; code < 512; ++code) {
        const uint32_t first = code >= 0x1F0 ? code & 0x0F : code & 0xFF;
        const uint8_t low = uint8_t(first & 0x0F);
        ReferenceForm& f = forms[code];
        if (first < 0x10)
            f = {0xFF, uint8_t(low + 19), 0x80, 3, 1, 0x78, 5};
        else if (first < 0x20)
            f = {0xFF, uint8_t(low + 3), 0, 0, 1, 0xF8, 5};
        else if (first < 0x28)
            f = {0xFFFF, uint8_t(first & 7), 0xF8, 0, 0, 0, 0};
        else if (first < 0x30)
            f = {};
        else
            f = {0, uint8_t(first >> 4), 0, 0, uint8_t(low + 1), 0xF8, 1};
    }
    return forms;
}();

// The bytes after a short back-reference's first byte, by its code as ReferenceForms takes it:
// the last of them asks for literals.
[[gnu::always_inline]] inline uint32_t ShortReferenceSize(uint32_t code) {
    // Reckoned, not looked up: the next opcode's place waits on it.
    const uint32_t first = code & 0xFF;
    return 1 + uint32_t(first < 0x30) + uint32_t((first >> 4) == 2) + uint32_t(code >= 0x1F0);
}

// Back-references and the literals each asks for, one after another while the source has 32
// bytes and the output 320 bytes of room (a short form's length is at most 255), for processors
// that have AVX2: the form from ReferenceForms by the reference's code, the literals by one
// shuffle whatever their count (for none it writes only past the output's end, which later bytes
// cover), and one branch on whether a literal run comes next. Answers true at a literal run (Op its
// opcode); false at a reference left to the careful reader (Op its first byte, Src past it): the
// long form, an offset under sixteen or before the output's start, or too little room.
[[gnu::target("avx2")]] inline bool UnpackReferencesWide(const uint8_t*& src, const uint8_t* srcEnd,
                                                         uint8_t*& o, const uint8_t* aDest,
                                                         const uint8_t* oEnd, uint32_t& op) {
    while (srcEnd - src >= 32 && oEnd - o >= 320) {
        const ReferenceForm& f = ReferenceForms[op];
        uint32_t b;
        std::memcpy(&b, src, 4);
        const uint32_t size = ShortReferenceSize(op);
        const uint32_t last = (b >> (8 * size - 8)) & 0xFF;
        const size_t length = f.Length + ((last & f.LengthMask) >> f.LengthShift);
        const size_t offset = f.Offset + (b & f.LowMask) + ((last & f.OffsetMask) << f.OffsetShift);
        if (offset < 16 || offset > size_t(o - aDest)) break;
        src += size;
        DwgCopyFarBackReference(o, offset, length);
        o += length;
        const size_t few = last & 7;
        CopyFewLiteralsWide(o, src, few);
        o += few;
        src += few;
        const uint32_t next = *src++;
        op = next | uint32_t(few == 0) << 8;
        if ((op >> 4) == 0x10) {
            op = next;
            return true;
        }
    }
    // The careful reader takes a reference after one without literals as the first byte it
    // stands for.
    op = op >= 0x1F0 ? op & 0x0F : op & 0xFF;
    return false;
}
#endif

}  // namespace

namespace {

// The unpacker's loop, answering the end of its output; Wide copies literals with
// CopyLiteralWide and reads references with UnpackReferencesWide where there is room, and is
// compiled only into a function for processors that have AVX2.
template <bool Wide>
[[gnu::always_inline]] inline uint8_t* Unpack(const uint8_t* src, const uint8_t* const srcEnd,
                                              uint8_t* const aDest, uint8_t* const oEnd) {
    uint8_t* o = aDest;
    // Locals while bytes are written, not through a pointer or the members: a byte store may
    // alias those. The source is checked once a literal or back-reference; running out ends the
    // output quietly, as does passing the output's end.
    uint32_t op = *src++;
    uint64_t offset = 0, length = 0;
    if ((op >> 4) == 2) {
        if (srcEnd - src < 3) return o;
        length = src[2] & 7;
        src += 3;
    }
    for (;;) {
        if (length == 0 && !ReadLiteralLength(src, srcEnd, op, length)) break;
        if (length > uint64_t(srcEnd - src) || length > uint64_t(oEnd - o)) break;
#if defined(__x86_64__)
        if (Wide && uint64_t(srcEnd - src) - length >= 32 && uint64_t(oEnd - o) - length >= 32)
            CopyLiteralWide(o, src, static_cast<size_t>(length));
        else
#endif
            CopyLiteral(o, src, static_cast<size_t>(length));
        o += length;
        src += length;
        length = 0;
        if (src >= srcEnd) break;
        op = *src++;
        for (;;) {
#if defined(__x86_64__)
            if constexpr (Wide)
                if (UnpackReferencesWide(src, srcEnd, o, aDest, oEnd, op)) break;
#endif
            if (!ReadBackReference(src, srcEnd, op, offset, length)) return o;
            if (offset == 0 || offset > uint64_t(o - aDest)) throw EdwgError(DwgCorruptedMessage);
            if (length > uint64_t(oEnd - o)) {
                DwgCopyBackReference(o, static_cast<size_t>(offset), size_t(oEnd - o));
                return oEnd;
            }
            DwgCopyBackReferenceWithRoom(o, static_cast<size_t>(offset),
                                         static_cast<size_t>(length), oEnd);
            o += length;
            length = op & 7;
            if (length != 0) {
#if defined(__x86_64__)
                if (Wide && srcEnd - src >= 16 && oEnd - o >= 16) {
                    CopyFewLiteralsWide(o, src, static_cast<size_t>(length));
                    o += length;
                    src += length;
                    length = 0;
                    if (src >= srcEnd) return o;
                    op = *src++;
                    continue;
                }
#endif
                break;
            }
            if (src >= srcEnd) return o;
            op = *src++;
            if (op < 0x10) break;
            if (op >= 0xF0) op &= 0x0F;
        }
    }
    return o;
}

uint8_t* UnpackNarrow(const uint8_t* src, const uint8_t* srcEnd, uint8_t* aDest, uint8_t* oEnd) {
    return Unpack<false>(src, srcEnd, aDest, oEnd);
}
#if defined(__x86_64__)
[[gnu::target("avx2")]] uint8_t* UnpackWide(const uint8_t* src, const uint8_t* srcEnd,
                                            uint8_t* aDest, uint8_t* oEnd) {
    return Unpack<true>(src, srcEnd, aDest, oEnd);
}
#endif

}  // namespace

size_t TkwDWG2007Decompressor::Decompress(const uint8_t* aSource, size_t aSrcSize, uint8_t* aDest,
                                          size_t aDstSize) {
    uint8_t* o = aDest;
    uint8_t* const oEnd = aDest + aDstSize;
    if (aSrcSize != 0) {
#if defined(__x86_64__)
        o = HasAvx2() ? UnpackWide(aSource, aSource + aSrcSize, aDest, oEnd)
                      : UnpackNarrow(aSource, aSource + aSrcSize, aDest, oEnd);
#else
        o = UnpackNarrow(aSource, aSource + aSrcSize, aDest, oEnd);
#endif
    }
    if (o != oEnd) std::memset(o, 0, size_t(oEnd - o));
    return static_cast<size_t>(o - aDest);
}

// ---- the container

namespace {

// A system page: Reed-Solomon blocks at PageOffset + 0x480 holding Packed bytes that unpack to
// Size bytes.
std::vector<uint8_t> ReadSystemPage2007(std::span<const uint8_t> source, int64_t pageOffset,
                                        int64_t packed, int64_t size, int64_t factor) {
    const uint64_t budget = DwgUnpackBudget(source.size());
    if (pageOffset < 0 || packed <= 0 || size <= 0 || factor <= 0 ||
        uint64_t(packed) > source.size() || uint64_t(size) > budget || factor > 0xFFFF ||
        uint64_t(pageOffset) > source.size() - std::min<uint64_t>(source.size(), PagesBase))
        DwgRaiseCorrupted();
    const uint64_t start = uint64_t(pageOffset) + PagesBase;
    const uint64_t padded = (uint64_t(packed) + 7) & ~uint64_t(7);
    const uint64_t blocks = (padded * uint64_t(factor) + 238) / 239;
    // The coded blocks must all be in the file.
    if (blocks * 255 > source.size() - start) DwgRaiseCorrupted();
    const uint64_t length =
        std::min<uint64_t>((blocks * 255 + 255) & ~uint64_t(255), source.size() - start);
    TdwgRebuiltBytes decoded;
    Deinterleave(decoded, source.subspan(start, length), blocks * 239, DwgSystemCoder(), blocks);
    if (decoded.size() < uint64_t(packed)) DwgRaiseCorrupted();
    std::vector<uint8_t> page(static_cast<size_t>(size), 0);
    TkwDWG2007Decompressor d;
    d.Decompress(decoded.data(), static_cast<size_t>(packed), page.data(), page.size());
    return page;
}

struct PageEntry2007 {
    int64_t Id = 0, Size = 0, Offset = 0;
    bool Used = false;
};

// The page's checked blocks go to Decoded: one buffer for all the pages of a file, not one a
// page from the heap.
void ReadSectionPage(std::span<const uint8_t> source, const std::vector<PageEntry2007>& pages,
                     const TkwDWG2007Section& section, const TkwDWG2007Page& page,
                     TdwgRebuiltBytes& data, TdwgRebuiltBytes& decoded, uint64_t& budget) {
    const uint64_t id = page.PageId < 0 ? 0 - uint64_t(page.PageId) : uint64_t(page.PageId);
    if (id >= pages.size() || !pages[id].Used) DwgRaiseCorrupted();
    const int64_t stored = pages[id].Size;
    if (stored <= 0 || pages[id].Offset < 0) DwgRaiseCorrupted();
    const auto raw =
        DwgCheckedBlock(source,
                        static_cast<int64_t>(std::min<uint64_t>(
                            uint64_t(pages[id].Offset) + PagesBase, uint64_t(INT64_MAX))),
                        stored);
    const int64_t packed = page.CompressedSize, unpacked = page.DecompressedSize;
    if (packed <= 0 || unpacked <= 0 || uint64_t(unpacked) > budget) DwgRaiseCorrupted();
    std::span<const uint8_t> bytes = raw;
    if (section.Encoded == 4) {
        decoded.clear();
        const uint64_t blocks = ((uint64_t(packed) + 7) / 8 * 8 + 250) / 251;
        if (blocks * 255 > raw.size()) DwgRaiseCorrupted();
        Deinterleave(decoded, raw, blocks * 251, DwgPageCoder(), blocks);
        bytes = decoded;
    }
    if (uint64_t(packed) > bytes.size()) DwgRaiseCorrupted();
    const size_t at = data.size();
    budget -= uint64_t(unpacked);
    if (packed == unpacked) {
        data.insert(data.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(unpacked));
        return;
    }
    // Unpacked over bytes as they come, which the unpacker fills or zeroes; a page it refuses
    // is left out.
    data.resize(at + static_cast<size_t>(unpacked));
    try {
        TkwDWG2007Decompressor d;
        d.Decompress(bytes.data(), static_cast<size_t>(packed), data.data() + at,
                     static_cast<size_t>(unpacked));
    } catch (const platform::Exception&) {
        data.resize(at);
        throw;
    }
}

}  // namespace

TdwgRebuiltBytes ReadR2007Container(std::span<const uint8_t> source, int32_t& count) {
    count = 0;
    const auto coded = DwgCheckedBlock(source, 0x80, 0x400);
    TdwgRebuiltBytes plain;
    Deinterleave(plain, coded, 3 * 239, DwgSystemCoder(), 3);
    if (plain.size() < 32) DwgRaiseCorrupted();
    const int32_t headerPacked = DwgLoadLE<int32_t>(plain.data() + 24);
    if (headerPacked > static_cast<int32_t>(FileHeaderSize))
        throw EdwgError("Error in DWG 2007 header");
    std::vector<uint8_t> header(FileHeaderSize, 0);
    if (headerPacked < 0) {
        // A header stored without compression.
        std::memcpy(header.data(), plain.data() + 32, FileHeaderSize);
    } else if (headerPacked > 0) {
        TkwDWG2007Decompressor d;
        d.Decompress(plain.data() + 32, static_cast<size_t>(headerPacked), header.data(),
                     header.size());
    }
    const uint8_t* h = header.data();
    const int64_t pageMapFactor = DwgLoadLE<int64_t>(h + 0x18);
    const int64_t pageMapOffset = DwgLoadLE<int64_t>(h + 0x38);
    const int64_t pageMapPacked = DwgLoadLE<int64_t>(h + 0x50);
    const int64_t pageMapSize = DwgLoadLE<int64_t>(h + 0x58);
    const int64_t largestId = DwgLoadLE<int64_t>(h + 0x68);
    const int64_t sectionMapPacked = DwgLoadLE<int64_t>(h + 0xB0);
    const int64_t sectionMapId = DwgLoadLE<int64_t>(h + 0xC0);
    const int64_t sectionMapSize = DwgLoadLE<int64_t>(h + 0xC8);
    const int64_t sectionMapFactor = DwgLoadLE<int64_t>(h + 0xD8);
    // Every page takes room in the file.
    if (largestId < 0 || uint64_t(largestId) > source.size() / 32 + 16) DwgRaiseCorrupted();

    const std::vector<uint8_t> pageMap =
        ReadSystemPage2007(source, pageMapOffset, pageMapPacked, pageMapSize, pageMapFactor);
    std::vector<PageEntry2007> pages(static_cast<size_t>(largestId) + 2);
    uint64_t running = 0;
    for (size_t at = 0; at + 16 <= pageMap.size(); at += 16) {
        const int64_t size = DwgLoadLE<int64_t>(pageMap.data() + at);
        const int64_t rawId = DwgLoadLE<int64_t>(pageMap.data() + at + 8);
        const uint64_t id = rawId < 0 ? 0 - uint64_t(rawId) : uint64_t(rawId);
        if (id > uint64_t(largestId)) continue;
        if (size < 0 || uint64_t(size) > source.size() || running > source.size())
            DwgRaiseCorrupted();
        pages[id] = {static_cast<int64_t>(id), size, static_cast<int64_t>(running), true};
        running += uint64_t(size);
    }

    if (sectionMapId < 0 || sectionMapId > largestId || !pages[sectionMapId].Used)
        DwgRaiseCorrupted();
    const std::vector<uint8_t> map = ReadSystemPage2007(
        source, pages[sectionMapId].Offset, sectionMapPacked, sectionMapSize, sectionMapFactor);

    uint64_t budget = DwgUnpackBudget(source.size());
    // The sections wanted, each once: the first that reads stands.
    TdwgWantedSections<TkwDWG2007Section> wanted;
    for (size_t at = 0; at + SectionRecordSize <= map.size();) {
        const uint8_t* r = map.data() + at;
        TkwDWG2007Section s;
        s.DataSize = DwgLoadLE<int64_t>(r);
        s.PageSize = DwgLoadLE<int64_t>(r + 8);
        s.Encrypted = DwgLoadLE<int64_t>(r + 16);
        s.Unknown1 = DwgLoadLE<int64_t>(r + 24);
        s.SecNameLen = DwgLoadLE<int64_t>(r + 32);
        s.Unknown2 = DwgLoadLE<int64_t>(r + 40);
        s.Encoded = DwgLoadLE<int64_t>(r + 48);
        s.PagesAmount = DwgLoadLE<int64_t>(r + 56);
        at += SectionRecordSize;
        if (s.SecNameLen == 0 && s.PagesAmount == 0) continue;
        if (s.SecNameLen < 0 || uint64_t(s.SecNameLen) > map.size() - at) break;
        s.SecName = platform::Utf16LEToUtf8(
            std::span<const uint8_t>(map.data() + at, static_cast<size_t>(s.SecNameLen)));
        if (!s.SecName.empty() && s.SecName.back() == '\0') s.SecName.pop_back();
        at += static_cast<size_t>(s.SecNameLen);
        if (s.PagesAmount <= 0) continue;
        // Too many pages: the records that follow cannot be found either.
        if (s.PagesAmount > largestId + 1 ||
            uint64_t(s.PagesAmount) * PageRecordSize > map.size() - at)
            break;
        const size_t recordsEnd = at + static_cast<size_t>(s.PagesAmount) * PageRecordSize;
        if (const int slot = DwgSectionSlot(s.SecName, acR2007); slot >= 0) {
            for (int64_t i = 0; i < s.PagesAmount; ++i) {
                const uint8_t* p = map.data() + at + PageRecordSize * size_t(i);
                s.Pages.push_back({DwgLoadLE<int64_t>(p), DwgLoadLE<int64_t>(p + 8),
                                   DwgLoadLE<int64_t>(p + 16), DwgLoadLE<int64_t>(p + 24),
                                   DwgLoadLE<int64_t>(p + 32), DwgLoadLE<int64_t>(p + 40),
                                   DwgLoadLE<int64_t>(p + 48)});
            }
            const uint64_t announced = uint64_t(std::max<int64_t>(s.DataSize, 0));
            wanted.Add(slot, std::move(s), announced);
        }
        at = recordsEnd;
    }
    TdwgDirectoryBuilder directory("AC1021", 6,
                                   ExpectedDirectorySize(wanted.Announced, source.size()));
    TdwgRebuiltBytes decoded;
    directory.Fill(wanted, [&](const TkwDWG2007Section& s, size_t) {
        for (const auto& page : s.Pages) {
            try {
                ReadSectionPage(source, pages, s, page, directory.Buffer(), decoded, budget);
            } catch (const platform::Exception&) {
                // A damaged page is left out.
            }
        }
    });
    count = 6;
    return directory.Finish(6);
}

}  // namespace ravlin
