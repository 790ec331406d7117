#pragma once
// The bit cursor of the DWG object decoders and its free reading functions. A cursor walks a
// buffer that is already in memory, from the most significant bit of each byte down; it has an
// end, and any read or move past that end raises EdwgError. Reads touch no byte at or after the
// end's byte, so buffers need no spare bytes behind them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DwgError.h"

namespace ravlin {

struct TkwBitCursor {
    const uint8_t* Data = nullptr;  // the buffer the positions count from
    uint64_t Pos = 0;               // bits from Data
    uint64_t End = 0;               // the first bit that may not be read
};

inline TkwBitCursor MakeBitCursor(const uint8_t* data, size_t size) {
    return {data, 0, static_cast<uint64_t>(size) * 8};
}
inline TkwBitCursor MakeBitCursor(std::span<const uint8_t> bytes) {
    return MakeBitCursor(bytes.data(), bytes.size());
}
// A copy of C that ends at bit EndPos of the same buffer; never past C's own end. Every object
// read makes a few: inline.
inline TkwBitCursor BitCursorLimited(const TkwBitCursor& c, uint64_t endPos) {
    TkwBitCursor r = c;
    if (endPos < r.End) r.End = endPos;
    return r;
}
// A copy of C at bit Pos of the same buffer, checked against C's end.
TkwBitCursor BitCursorAt(const TkwBitCursor& c, uint64_t pos);

[[noreturn]] void DwgThrowPastEnd();

// Cursor arithmetic.
inline void BitCursorAdvance(TkwBitCursor& c, uint64_t n) {
    if (c.Pos > c.End || n > c.End - c.Pos) [[unlikely]]
        DwgThrowPastEnd();
    c.Pos += n;
}
inline void BitCursorBack(TkwBitCursor& c, uint64_t n) {
    if (n > c.Pos) [[unlikely]]
        DwgThrowPastEnd();
    c.Pos -= n;
}
void BitCursorOffset(const TkwBitCursor& c, int64_t n, TkwBitCursor& d);
inline bool BitCursorLess(const TkwBitCursor& a, const TkwBitCursor& b) {
    return a.Pos < b.Pos;
}
// C lies before EndC with more than N bits between them.
inline bool BitCursorHasRoom(const TkwBitCursor& c, const TkwBitCursor& endC, uint64_t n) {
    return c.Pos < endC.Pos && endC.Pos - c.Pos > n;
}
inline uint64_t BitCursorRemaining(const TkwBitCursor& c) {
    return c.Pos < c.End ? c.End - c.Pos : 0;
}

namespace dwg_detail {

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
}

// The eight bytes from the cursor's byte as one big-endian word; bytes at or after the end's
// byte read as 0.
inline uint64_t LoadWindow(const TkwBitCursor& c) {
    const uint64_t byte = c.Pos >> 3;
    const uint64_t endByte = (c.End + 7) >> 3;
    if (byte + 8 <= endByte) [[likely]]
        return LoadBigEndian64(c.Data + byte);
    // Within eight bytes of the end, where an object's last handles lie: the eight bytes before
    // the end, moved up to the cursor's byte, so that the end's zeros come in behind.
    if (byte < endByte && endByte >= 8)
        return LoadBigEndian64(c.Data + endByte - 8) << (8 * (byte + 8 - endByte));
    uint64_t w = 0;
    for (unsigned i = 0; i < 8 && byte + i < endByte; ++i)
        w |= uint64_t(c.Data[byte + i]) << (56 - 8 * i);
    return w;
}

inline void Require(const TkwBitCursor& c, uint64_t n) {
    if (c.Pos > c.End || n > c.End - c.Pos) [[unlikely]]
        DwgThrowPastEnd();
}

inline double Sanitize(double v) {
    return (v != v || v > 1e101 || v < -1e101) ? 0.0 : v;
}

// The 64 bits from bit Pos of Data, first bit most significant; the caller knows that 64 bits
// lie there before the end (the byte behind them is read when Pos is off a byte boundary).
inline uint64_t Bits64At(const uint8_t* data, uint64_t pos) {
    const unsigned sh = pos & 7;
    const uint8_t* p = data + (pos >> 3);
    uint64_t w = LoadBigEndian64(p);
    if (sh) w = (w << sh) | (p[8] >> (8 - sh));
    return w;
}

// A bit-coded value's code and value from one window: the bits from the cursor's bit on, first
// bit most significant (at least 57 of them), when N bits (64 or more) lie before its end.
inline bool WindowAhead(const TkwBitCursor& c, uint64_t n, uint64_t& w) {
    if (c.Pos > c.End || c.End - c.Pos < n) [[unlikely]]
        return false;
    w = LoadBigEndian64(c.Data + (c.Pos >> 3)) << (c.Pos & 7);
    return true;
}

// The bit-coded readers below near their cursor's end, a part at a time.
int32_t ReadBSNearEnd(TkwBitCursor& c);
int32_t ReadBLNearEnd(TkwBitCursor& c);
double ReadBDNearEnd(TkwBitCursor& c);

}  // namespace dwg_detail

// N bits (1..57) as a number, first bit most significant.
inline uint64_t DwgReadBits(TkwBitCursor& c, unsigned n) {
    dwg_detail::Require(c, n);
    const uint64_t w = dwg_detail::LoadWindow(c) << (c.Pos & 7);
    c.Pos += n;
    return w >> (64 - n);
}

// 64 bits as a number, first bit most significant.
inline uint64_t DwgReadBits64(TkwBitCursor& c) {
    dwg_detail::Require(c, 64);
    const uint64_t w = dwg_detail::Bits64At(c.Data, c.Pos);
    c.Pos += 64;
    return w;
}

// Raw values at any bit position.
void DwgReadRaw(TkwBitCursor& c, void* dest, size_t n);
inline uint8_t DwgReadB(TkwBitCursor& c) {
    if (c.Pos >= c.End) [[unlikely]]
        DwgThrowPastEnd();
    const uint8_t b = (c.Data[c.Pos >> 3] >> (7 - (c.Pos & 7))) & 1;
    ++c.Pos;
    return b;
}
inline uint8_t DwgReadBB(TkwBitCursor& c) {
    return static_cast<uint8_t>(DwgReadBits(c, 2));
}
inline uint8_t DwgRead3B(TkwBitCursor& c) {
    return static_cast<uint8_t>(DwgReadBits(c, 3));
}
inline uint8_t DwgReadRC(TkwBitCursor& c) {
    return static_cast<uint8_t>(DwgReadBits(c, 8));
}
inline int16_t DwgReadRS(TkwBitCursor& c) {
    return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(DwgReadBits(c, 16))));
}
inline int32_t DwgReadRL(TkwBitCursor& c) {
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(DwgReadBits(c, 32))));
}
// The eight raw bytes as an IEEE double, NaN and magnitudes above 1e101 replaced by 0.
inline double DwgReadRD(TkwBitCursor& c) {
    return dwg_detail::Sanitize(std::bit_cast<double>(__builtin_bswap64(DwgReadBits64(c))));
}
void DwgRead2RD(TkwBitCursor& c, TF2DPoint& p);
void DwgRead2RDPoint(TkwBitCursor& c, TFPoint& p);
void DwgRead2RDWithZ(TkwBitCursor& c, TFPoint& p, double z);
void DwgRead3RD(TkwBitCursor& c, TFPoint& p);
// N bytes, most significant first (N = 8 for a full 64-bit identifier; larger counts keep the
// low 64 bits).
uint64_t DwgReadHandleBytes(TkwBitCursor& c, unsigned n);
// A handle: a code in the high nibble, a byte count in the low one, then the bytes.
uint64_t DwgReadHBytewise(TkwBitCursor& c, uint8_t& code);
inline uint64_t DwgReadH(TkwBitCursor& c, uint8_t& code) {
    // Nearly every handle is a few bytes: one window holds its head and bytes together, also
    // near the end, where most of an object's handles lie.
    if (c.Pos <= c.End) [[likely]] {
        const unsigned sh = c.Pos & 7;
        const uint64_t w = dwg_detail::LoadWindow(c) << sh;
        const unsigned bits = 8 * ((w >> 56) & 0x0F) + 8;
        if (bits <= c.End - c.Pos && bits + sh <= 64) [[likely]] {
            code = static_cast<uint8_t>(w >> 60);
            c.Pos += bits;
            return ((w << 8) >> 1) >> (71 - bits);  // two shifts: the count may be 0
        }
    }
    return DwgReadHBytewise(c, code);
}

// Bit-coded values: a two-bit code, then the value it calls for. An object's fields are nearly
// all read far from its end, where the code and a short or long value come from one window and
// a double from one more; near the end they are read a part at a time.
inline int32_t DwgReadBS(TkwBitCursor& c) {
    uint64_t w;
    if (!dwg_detail::WindowAhead(c, 64, w)) [[unlikely]]
        return dwg_detail::ReadBSNearEnd(c);
    switch (w >> 62) {
        case 0:
            c.Pos += 18;
            return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(w >> 46)));
        case 1:
            c.Pos += 10;
            return static_cast<uint8_t>(w >> 54);
        case 2:
            c.Pos += 2;
            return 0;
        default:
            c.Pos += 2;
            return 256;
    }
}
inline int32_t DwgReadBL(TkwBitCursor& c) {
    uint64_t w;
    if (!dwg_detail::WindowAhead(c, 64, w)) [[unlikely]]
        return dwg_detail::ReadBLNearEnd(c);
    switch (w >> 62) {
        case 0:
            c.Pos += 34;
            return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(w >> 30)));
        case 1:
            c.Pos += 10;
            return static_cast<uint8_t>(w >> 54);
        default:
            c.Pos += 2;
            return 0;
    }
}
uint64_t DwgReadBLL(TkwBitCursor& c);
inline double DwgReadBD(TkwBitCursor& c) {
    uint64_t w;
    if (!dwg_detail::WindowAhead(c, 66, w)) [[unlikely]]
        return dwg_detail::ReadBDNearEnd(c);
    c.Pos += 2;
    switch (w >> 62) {
        case 0: {
            const uint64_t bits = dwg_detail::Bits64At(c.Data, c.Pos);
            c.Pos += 64;
            return dwg_detail::Sanitize(std::bit_cast<double>(__builtin_bswap64(bits)));
        }
        case 1:
            return 1.0;
        default:
            return 0.0;
    }
}
void DwgRead2BD(TkwBitCursor& c, TFPoint& p);
void DwgRead3BD(TkwBitCursor& c, TFPoint& p);
double DwgReadDD(TkwBitCursor& c, double def);
// The object type of R2010 and later.
int32_t DwgReadBOT(TkwBitCursor& c);

// Thickness and extrusion: R2000 and later store a bit for the default (0 and (0, 0, 1)).
double DwgReadBT(TkwBitCursor& c, TkwDWGVersion version);
void DwgReadBE(TkwBitCursor& c, TkwDWGVersion version, TFPoint& p);

// Colours of R2004 and later: a BL colour value.
void ColorFromCMCValue(uint32_t value, TkwColorCAD& color);
void DwgReadCMCValue(TkwBitCursor& c, TkwColorCAD& color);

// The units of COUNT UTF-16LE units at UNITS that a text keeps: all but a closing NUL.
inline size_t DwgUtf16Units(const uint8_t* units, size_t count) {
    return count > 0 && units[2 * count - 1] == 0 && units[2 * count - 2] == 0 ? count - 1 : count;
}
// The leading ASCII units of N UTF-16LE units at UNITS narrowed into OUT, a byte each (OUT may
// be UNITS itself); answers how many.
size_t DwgNarrowAscii(const uint8_t* units, size_t n, char* out);
// COUNT UTF-16LE units as UTF-8, a last NUL left out; raises, reading nothing, when they run
// past the end.
void DwgReadUtf16(TkwBitCursor& c, size_t count, std::string& s);
// Texts: a BS count, then that many UTF-16 characters, returned as UTF-8; a count of 0 or less
// gives an empty text. A count that runs past the cursor's end raises.
void DwgReadTU(TkwBitCursor& c, std::string& s);
// The same, but only while more than N bits lie between the cursor and EndC, before the count
// and before the characters; otherwise S stays empty.
void DwgReadTUBounded(TkwBitCursor& c, const TkwBitCursor& endC, uint64_t n, std::string& s);

// Modular values at any bit position: signed MC, unsigned MC, MS.
int64_t DwgReadMC(TkwBitCursor& c);
uint64_t DwgReadUMC(TkwBitCursor& c);
uint32_t DwgReadMS(TkwBitCursor& c);

// Line weight of a DWG index in millimetres; -1 by layer, -2 by block, -3 default.
double DwgLineWeightFromIndex(uint32_t index);

namespace dwg_detail {
// The readers below for values of any length.
int64_t ReadMCBytesAnyLength(const uint8_t*& p, const uint8_t* end);
uint64_t ReadUMCBytesAnyLength(const uint8_t*& p, const uint8_t* end);
uint32_t ReadMSBytesAnyLength(const uint8_t*& p, const uint8_t* end);
}  // namespace dwg_detail

// Byte-aligned readers for the object map and the size prefixes of objects; P moves past the
// value and never reaches End. An object map holds two values an object, nearly all of one or
// two bytes, and every object starts with its size: those lengths are read inline.
inline int64_t DwgReadMCBytes(const uint8_t*& p, const uint8_t* end) {
    if (end - p >= 2) [[likely]] {
        const uint8_t b0 = p[0], b1 = p[1];
        // The last byte's bit 6 is the sign; the magnitude is negated as unsigned.
        if (!(b0 & 0x80)) {
            ++p;
            const uint64_t v = b0 & 0x3F;
            return static_cast<int64_t>((b0 & 0x40) ? 0 - v : v);
        }
        if (!(b1 & 0x80)) {
            p += 2;
            const uint64_t v = uint64_t(b0 & 0x7F) | uint64_t(b1 & 0x3F) << 7;
            return static_cast<int64_t>((b1 & 0x40) ? 0 - v : v);
        }
    }
    return dwg_detail::ReadMCBytesAnyLength(p, end);
}
inline uint64_t DwgReadUMCBytes(const uint8_t*& p, const uint8_t* end) {
    if (p < end && !(*p & 0x80)) [[likely]]
        return *p++;
    return dwg_detail::ReadUMCBytesAnyLength(p, end);
}
inline uint32_t DwgReadMSBytes(const uint8_t*& p, const uint8_t* end) {
    if (end - p >= 2 && !(p[1] & 0x80)) [[likely]] {
        const uint32_t v = p[0] | uint32_t(p[1]) << 8;
        p += 2;
        return v;
    }
    return dwg_detail::ReadMSBytesAnyLength(p, end);
}

// Field kinds of DwgSkipFields.
enum TkwDwgFieldKind : uint8_t {
    dfkB,
    dfkBB,
    dfkBS,
    dfkBL,
    dfkBD,
    dfk2RD,
    dfk3RD,
    dfk2BD,
    dfk3BD,
    dfkRS,
    dfkRC,
    dfkRL,
    dfkCMC,
    dfkBLL
};
// Moves the cursor past one field of each kind in order.
void DwgSkipFields(TkwBitCursor& c, std::span<const uint8_t> kinds);

}  // namespace ravlin
