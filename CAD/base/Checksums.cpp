/*
 * Computes running checksums over byte buffers and applies the XOR masks of the DWG layout. The
 * CRC tables are built at compile time and are read-only afterwards, so the functions share no
 * changing state. Each checksum takes the previous result as its seed, and each XOR step is undone
 * by repeating it with the same seed or position.
 */
#include "CAD/base/Checksums.h"

#include <array>
#include <bit>
#include <cstring>

#include "platform/core/Exception.h"

namespace ravlin {

namespace {

constexpr std::array<uint16_t, 256> MakeCRC16Table() {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}

// Four tables: the CRC-32 is taken four bytes at a step (slicing by four).
constexpr std::array<std::array<uint32_t, 256>, 4> MakeCRC32Tables() {
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    // Table s holds the effect of a byte followed by s zero bytes, each derived from table s - 1,
    // so table 0 must be complete first.
    for (uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 4; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr auto kCRC16 = MakeCRC16Table();
constexpr auto kCRC32 = MakeCRC32Tables();

}  // namespace

uint16_t UpdateCRC16(const void* data, uint16_t seed, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t crc = seed;
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCRC16[(crc ^ p[i]) & 0xFF]);
    return crc;
}

uint32_t UpdateCRC32(const void* data, uint32_t seed, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    // The inversion here cancels the one on return, so a fed-back result resumes the raw register.
    uint32_t crc = ~seed;
    while (count >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
        // The first byte in memory must sit in the low bits, hence the swap on big-endian hosts.
        // It has three bytes after it in this step and therefore uses table 3.
        crc ^= w;
        crc = kCRC32[3][crc & 0xFF] ^ kCRC32[2][(crc >> 8) & 0xFF] ^ kCRC32[1][(crc >> 16) & 0xFF] ^
              kCRC32[0][crc >> 24];
        p += 4;
        count -= 4;
    }
    while (count--) crc = (crc >> 8) ^ kCRC32[0][(crc ^ *p++) & 0xFF];
    return ~crc;
}

uint32_t UpdateAdler32(const void* data, uint32_t seed, size_t count) {
    constexpr uint32_t kBase = 65521;
    constexpr size_t kNMax = 5552;  // the longest run whose sums cannot overflow 32 bits
    const auto* p = static_cast<const uint8_t*>(data);
    // The low half carries the byte sum and the high half the sum of those sums; a zero count
    // returns them as they came, unreduced.
    uint32_t a = seed & 0xFFFF, b = seed >> 16;
    while (count > 0) {
        size_t n = count < kNMax ? count : kNMax;
        count -= n;
        while (n--) {
            a += *p++;
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    return (b << 16) | a;
}

uint32_t XorRandomStream(void* buffer, size_t count, uint32_t seed) {
    auto* p = static_cast<uint8_t*>(buffer);
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i) {
        // The state wraps modulo 2^32 and bits 16 to 23 form the key byte. Seed 1 gives 2745024,
        // so the first byte is xored with $29.
        x = x * 214013u + 2531011u;
        p[i] ^= static_cast<uint8_t>(x >> 16);
    }
    return x;
}

void XorRandomBufferSeed1(void* buffer, size_t count) {
    XorRandomStream(buffer, count, 1);
}

uint32_t XorRandomStreamSeed1(void* buffer, size_t count) {
    return XorRandomStream(buffer, count, 1);
}

void XorDWordsMask8(uint32_t (&words)[8], uint32_t position) {
    const uint32_t mask = position ^ 0x1417288Du;
    for (auto& w : words) w ^= mask;
}

TkwDWG2004DataPageHeader& XorDWordsWithMask(TkwDWG2004DataPageHeader& header, uint32_t position) {
    uint32_t words[8];
    // Copying to words and back avoids reading the header through a pointer of another type.
    std::memcpy(words, &header, sizeof words);
    XorDWordsMask8(words, position);
    std::memcpy(&header, words, sizeof words);
    return header;
}

uint32_t GetAlignPadding(uint32_t size, uint32_t align) {
    // A zero size would wrap around in size - 1, and a zero align would divide by zero.
    if (size == 0 || align == 0) throw platform::Exception("DWG is corrupted");
    // Subtracting 1 first gives an exact multiple no padding: with align 32, size 32 gives 32 - 31
    // - 1 = 0 and size 33 gives 32 - 0 - 1 = 31.
    return align - ((size - 1) % align) - 1;
}

}  // namespace ravlin
