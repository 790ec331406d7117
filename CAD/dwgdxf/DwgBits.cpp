/*
 * Packs and unpacks values at single-bit positions in a growable byte buffer, where the highest
 * bit of a byte comes first. A Create call sets up the buffer, either owned and zeroed or borrowed
 * from the caller until the first write. Typed reads then end in GetBits and typed writes in
 * PutBits, apart from a byte-aligned copy in WriteBytes. Both sides share one cursor, FByte and
 * FBit, so values must be read in the order they were written. Write methods return the number of
 * bits put down, which callers add up. Derived classes change text and colour encodings by
 * version, and factory functions pick the class.
 */
#include "CAD/dwgdxf/DwgBits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "CAD/base/Checksums.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/Tolerance.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

constexpr uint32_t kDefaultAllocBlock = 250;
// Owned buffers carry these bytes past FCapacity, so a store that starts in the last usable byte
// stays inside the vector. Borrowed memory has no such tail, which is why GetBits tests the length
// before it loads a whole word.
constexpr unsigned kSpare = 8;  // the bit writer loads and stores eight bytes at a time

// Places the byte at p in the top eight bits, so the first bit of the stream is the highest bit of
// the word and a field is reached with plain shifts. Going through memcpy allows an unaligned p.
uint64_t LoadBE(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
}

void StoreBE(uint8_t* p, uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
}

// Zero selects the platform's ANSI code page; other values pass through unchanged.
int32_t TextCodePage(uint32_t codePage) {
    return codePage == 0 ? platform::AnsiCodePage() : static_cast<int32_t>(codePage);
}

// Drops one trailing NUL character.
std::string DropTrailingNul(std::string s) {
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

}  // namespace

TkwDWGBits::TkwDWGBits(uint32_t aSize, bool aSizeInByte) {
    Create(aSize, aSizeInByte);
}

// Common starting point of the Create methods and Clear. It leaves an owned, zeroed buffer with
// the cursor at bit 0 and forgets both sentinels, so a caller that wants sentinels must set them
// afterwards.
void TkwDWGBits::Reset(uint32_t contentBytes, int64_t bitSize) {
    FAllocBlock = kDefaultAllocBlock;
    FCapacity = contentBytes + kDefaultAllocBlock;
    FOwned.assign(size_t(FCapacity) + kSpare, 0);
    FData = FOwned.data();
    FDoDispose = true;
    FAllocatedBytes = contentBytes;
    FBitSize = bitSize;
    FByte = 0;
    FBit = 0;
    FBeginSentinel.clear();
    FEndSentinel.clear();
}

void TkwDWGBits::Create(uint32_t aSize, bool aSizeInByte) {
    // A size in bits is rounded up to whole bytes, while FBitSize keeps the exact figure: 13 bits
    // take 2 bytes.
    const uint32_t bytes = aSizeInByte ? aSize : (aSize + 7) / 8;
    Reset(bytes, aSizeInByte ? int64_t(aSize) * 8 : int64_t(aSize));
}

// Borrows the memory without copying, so it must stay alive and unchanged until the first write or
// the next Create or Clear. With FDoDispose false, MakeOwned copies the content before anything is
// modified.
void TkwDWGBits::CreateFromMemory(const uint8_t* memory, uint32_t aSize) {
    Reset(0, 0);
    FOwned.clear();
    FOwned.shrink_to_fit();
    FData = const_cast<uint8_t*>(memory);  // written only after MakeOwned copies it
    FDoDispose = false;
    FCapacity = aSize;
    FAllocatedBytes = aSize;
    FBitSize = int64_t(aSize) * 8;
}

// Finds the begin sentinel, then looks for the end sentinel only in what follows it, and borrows
// the bytes between the two. With a 16-byte begin sentinel found at offset 4, the content starts
// at 20. Without an end sentinel the content runs to maxSize.
void TkwDWGBits::CreateFromMemoryAndSentinel(const uint8_t* memory, uint32_t maxSize,
                                             std::span<const uint8_t> beginSentinel,
                                             std::span<const uint8_t> endSentinel) {
    if (beginSentinel.empty()) throw EDWGBitsError("Begin sentinel cannot be empty");
    size_t at = 0;
    if (!memory || !FindBytes(memory, beginSentinel.data(), maxSize, at, beginSentinel.size()))
        throw EDWGBitsError("Begin sentinel cannot be found");
    const size_t start = at + beginSentinel.size();
    size_t size = maxSize - start;
    if (!endSentinel.empty()) {
        size_t endAt = 0;
        if (!FindBytes(memory + start, endSentinel.data(), size, endAt, endSentinel.size()))
            throw EDWGBitsError("End sentinel cannot be found");
        // The search started at the content, so the offset found is also the content's length.
        size = endAt;
    }
    CreateFromMemory(memory + start, static_cast<uint32_t>(size));
    // Assigned after CreateFromMemory, because its Reset clears both sentinels.
    FBeginSentinel.assign(beginSentinel.begin(), beginSentinel.end());
    FEndSentinel.assign(endSentinel.begin(), endSentinel.end());
}

// Expects a size prefix, that many bytes of data and a 16-bit CRC, and borrows all three parts.
// The cursor ends up just after the prefix, ready for the first field. Input too short for its own
// size is reported with the same error as a wrong checksum.
void TkwDWGBits::CreateFromDWGObjectData(std::span<const uint8_t> objData) {
    // The MS size prefix.
    uint64_t size = 0;
    size_t msBytes = 0;
    // Each little-endian word gives 15 bits, lowest first, and its top bit says that another word
    // follows. The words 0x8001 and 0x0002 give 1 + (2 << 15) = 65537. Words from shift 45 on are
    // consumed but add nothing, which also keeps the shift below the width of the type.
    for (unsigned shift = 0;; shift += 15) {
        if (objData.size() < msBytes + 2) throw EDWGBitsError("CRC does not match");
        const uint16_t w = static_cast<uint16_t>(objData[msBytes] | (objData[msBytes + 1] << 8));
        msBytes += 2;
        if (shift < 32) size |= uint64_t(w & 0x7FFF) << shift;
        if (!(w & 0x8000)) break;
    }
    size &= 0xFFFFFFFFu;
    const uint64_t total = msBytes + size + 2;
    if (total > objData.size()) throw EDWGBitsError("CRC does not match");
    CreateFromMemory(objData.data(), static_cast<uint32_t>(total));
    const uint16_t stored = static_cast<uint16_t>(objData[total - 2] | (objData[total - 1] << 8));
    SetCursor(int64_t(msBytes) * 8);
    // The checksum covers the size prefix as well as the data, that is everything but the stored
    // CRC itself.
    if (UpdateCRC16(objData.data(), 0xC0C1, total - 2) != stored)
        throw EDWGBitsError("CRC does not match");
}

void TkwDWGBits::Clear() {
    Reset(0, 0);
}

uint8_t* TkwDWGBits::Data() {
    if (!FData) throw EDWGBitsError("Byte array access error");
    return FData;
}

size_t TkwDWGBits::SaveToStream(std::ostream& stream) const {
    const uint32_t n = Size();
    if (n && FData) stream.write(reinterpret_cast<const char*>(FData), n);
    return n;
}

// Makes the buffer writable and at least minCapacity bytes long. Borrowed memory is copied even
// when it is long enough. Pointers taken earlier from Data() are invalid once the buffer has been
// replaced.
void TkwDWGBits::MakeOwned(uint32_t minCapacity) {
    if (FDoDispose && FCapacity >= minCapacity) return;
    // At least a block, and half again what it holds: a long stream (a section, a page) grows
    // a few times instead of once a block.
    uint64_t cap = FCapacity;
    while (cap < minCapacity) cap += std::max<uint64_t>(FAllocBlock, cap / 2);
    // Callers refuse requests above this limit, so the cap never falls below minCapacity. It also
    // keeps the value within 32 bits after growing by half.
    cap = std::min<uint64_t>(cap, 0xFFFFFFF0u);
    std::vector<uint8_t> buf(size_t(cap) + kSpare, 0);
    // Only the bytes in use are copied; the rest stays zero from the vector's construction.
    if (FData && FAllocatedBytes) std::memcpy(buf.data(), FData, FAllocatedBytes);
    FOwned.swap(buf);
    FData = FOwned.data();
    FCapacity = static_cast<uint32_t>(cap);
    FDoDispose = true;
}

// Splits a bit position without checking it: 77 becomes byte 9, bit 5. Range checks are left to
// the callers.
void TkwDWGBits::SetCursor(int64_t bitPos) {
    FByte = static_cast<uint32_t>(bitPos >> 3);
    FBit = static_cast<uint8_t>(bitPos & 7);
}

// Absolute seeks outside the content are ignored and leave the cursor where it was, while relative
// ones are clamped. The return value is the resulting position, so a caller can tell whether the
// move took place. On empty content nothing moves.
int64_t TkwDWGBits::SeekInBits(int64_t bitOffset, TkwSeekOrigin origin) {
    if (FBitSize == 0) return Position();
    switch (origin) {
        case soBeginning:
            if (bitOffset >= 0 && bitOffset <= FBitSize) SetCursor(bitOffset);
            break;
        case soCurrent:
            // The upper bound includes the present position, so a cursor already beyond FBitSize
            // is not pulled back by a forward seek.
            SetCursor(
                std::clamp<int64_t>(Position() + bitOffset, 0, std::max(FBitSize, Position())));
            break;
        case soEnd:
            if (bitOffset <= 0 && bitOffset >= -FBitSize) SetCursor(FBitSize + bitOffset);
            break;
    }
    return Position();
}

// ---- bit primitives

uint32_t TkwDWGBits::PutBits(uint64_t value, unsigned n) {
    const int64_t pos = Position();
    const int64_t newPos = pos + n;
    // The byte after the cursor must exist after the write.
    const uint64_t needBytes = uint64_t(newPos >> 3) + 1;
    if (needBytes > 0xFFFFFFF0u) throw EDWGBitsError("Byte array access error");
    MakeOwned(static_cast<uint32_t>(needBytes));
    uint8_t* p = FData + (pos >> 3);
    const unsigned sh = pos & 7;
    // The mask covers exactly the target bits. Writing binary 10 at position 3 with n = 2 gives a
    // first mask byte of 0x18 and a first data byte of 0x10. Shifting left by 64 - n also discards
    // value bits above the n wanted.
    const uint64_t mask = (~uint64_t(0) << (64 - n)) >> sh;
    const uint64_t bits = (value << (64 - n)) >> sh;
    StoreBE(p, (LoadBE(p) & ~mask) | (bits & mask));
    SetCursor(newPos);
    // This count includes the byte under the cursor, so after writing 8 bits from the start it is
    // 2 while FBitSize is 8. GetBits takes its limit from this count and not from FBitSize.
    FAllocatedBytes = std::max<uint32_t>(FAllocatedBytes, static_cast<uint32_t>(needBytes));
    FBitSize = std::max(FBitSize, newPos);
    return n;
}

// Reads n bits, highest first, and does not fail at the end of the data: bits past the last byte
// in use come back as zero. Reading 8 bits at position 4 of a single byte returns its low four
// bits followed by four zeros. The only error is having no data whatsoever.
uint64_t TkwDWGBits::GetBits(unsigned n) {
    if (!FData || FAllocatedBytes == 0) throw EDWGBitsError("Byte array access error");
    const int64_t limit = int64_t(FAllocatedBytes) * 8;
    int64_t pos = std::min(Position(), limit - 1);
    const uint64_t byte = uint64_t(pos) >> 3;
    uint64_t w = 0;
    // A full load needs eight bytes in use, since borrowed memory may end right there. Near the
    // end the word is built byte by byte instead.
    if (byte + 8 <= FAllocatedBytes)
        w = LoadBE(FData + byte);
    else
        for (unsigned i = 0; byte + i < FAllocatedBytes; ++i)
            w |= uint64_t(FData[byte + i]) << (56 - 8 * i);
    // The cursor never passes the last byte in use: it stays there at bit 7.
    SetCursor(std::min(pos + n, limit - 1));
    return (w << (pos & 7)) >> (64 - n);
}

// ---- reading

uint8_t TkwDWGBits::ReadBit() {
    return static_cast<uint8_t>(GetBits(1));
}
uint8_t TkwDWGBits::ReadBB() {
    return static_cast<uint8_t>(GetBits(2));
}
uint8_t TkwDWGBits::ReadRC() {
    return static_cast<uint8_t>(GetBits(8));
}
// GetBits puts the first byte highest, but the stored number is little-endian, so the bytes are
// swapped: 0x34 0x12 gives 0x3412 and then 0x1234. The result is signed, and callers that need 0
// to 65535 cast it.
int16_t TkwDWGBits::ReadRS() {
    return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(GetBits(16))));
}
int32_t TkwDWGBits::ReadRL() {
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(GetBits(32))));
}
double TkwDWGBits::ReadRD() {
    // The low half comes first. The cast to unsigned stops a low half with its top bit set from
    // spreading ones into the high half when widened.
    const uint64_t lo = static_cast<uint32_t>(ReadRL());
    const uint64_t hi = static_cast<uint32_t>(ReadRL());
    return std::bit_cast<double>(hi << 32 | lo);
}

// A two-bit code comes first: 0 for a full signed 16-bit value, 1 for one unsigned byte, and 2 and
// 3 for the constants 0 and 256 with no further data.
int32_t TkwDWGBits::ReadBS() {
    switch (ReadBB()) {
        case 0:
            return ReadRS();
        case 1:
            return ReadRC();
        case 2:
            return 0;
        default:
            return 256;
    }
}

// Works like ReadBS but with 32 bits for the full form and no code for 256; code 3 reads as zero
// here.
int32_t TkwDWGBits::ReadBL() {
    switch (ReadBB()) {
        case 0:
            return ReadRL();
        case 1:
            return ReadRC();
        default:
            return 0;
    }
}

double TkwDWGBits::ReadBD() {
    switch (ReadBB()) {
        case 0:
            return ReadRD();
        case 1:
            return 1.0;
        default:
            return 0.0;
    }
}

// Reads the same 15-bit groups that WriteMS produces. Reaching the end of the data also stops the
// loop and returns what has been gathered so far.
uint32_t TkwDWGBits::ReadMS() {
    uint64_t v = 0;
    for (unsigned shift = 0;; shift += 15) {
        const uint16_t w = static_cast<uint16_t>(ReadRS());
        if (shift < 32) v |= uint64_t(w & 0x7FFF) << shift;
        if (!(w & 0x8000) || Position() >= int64_t(FAllocatedBytes) * 8 - 1)
            return static_cast<uint32_t>(v);
    }
}

void TkwDWGBits::ReadBytes(void* bytes, uint32_t count) {
    auto* out = static_cast<uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i) out[i] = ReadRC();
}

// Takes the highest byte first, the opposite of the ReadRS order. With more than eight bytes, the
// earliest ones are shifted out.
uint64_t TkwDWGBits::ReadBytesHandle(uint32_t aBytesCount) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < aBytesCount; ++i) v = (v << 8) | ReadRC();
    return v;
}

// The first byte holds the code in its upper four bits and the number of value bytes in the lower
// four. DwgResolveHandle then turns the code, the raw value and aRef into the returned handle, so
// aRef matters for handles stored relative to another.
uint64_t TkwDWGBits::ReadHandle(uint8_t& aCode, uint64_t aRef) {
    const uint8_t head = ReadRC();
    aCode = head >> 4;
    return DwgResolveHandle(aCode, ReadBytesHandle(head & 0x0F), aRef);
}

// Fetches the stored checksum without verifying it. It is taken either from the last 16 bits of
// the content or from the next byte boundary: with FBit at 3, five bits are skipped first.
uint16_t TkwDWGBits::ReadCRC8(bool aReadFromEndPos, bool aSwapByte) {
    if (aReadFromEndPos)
        SetCursor(std::max<int64_t>(FBitSize - 16, 0));
    else if (FBit != 0)
        SeekInBits(8 - FBit, soCurrent);
    uint16_t v = static_cast<uint16_t>(ReadRS());
    return aSwapByte ? __builtin_bswap16(v) : v;
}

// Without aReadMillSec no time field is consumed and Time keeps its initial value. The flags must
// match those used for writing, or the fields that follow are read from the wrong place.
TTimeStamp TkwDWGBits::ReadJulianDateIntAsTimeStamp(bool aReadMillSec, bool aReadBL) {
    TTimeStamp s;
    s.Date = aReadBL ? ReadBL() : ReadRL();
    if (aReadMillSec) s.Time = aReadBL ? ReadBL() : ReadRL();
    return s;
}

TDateTime TkwDWGBits::ReadJulianDateIntAsDateTime(bool aReadMillSec, bool aReadBL) {
    const TTimeStamp s = ReadJulianDateIntAsTimeStamp(aReadMillSec, aReadBL);
    return DWGDateToDateTime(s.Date, s.Time, 0);
}

// The count is in bytes and includes a terminating NUL if one was stored. It is checked before the
// string is allocated, because GetBits would otherwise fill a damaged, huge length with zeros
// instead of failing.
std::string TkwDWGBits::ReadCodePageText(uint32_t count, uint32_t codePage, bool parseUnicode) {
    if (count == 0) return {};
    // A count beyond the bytes in use comes only from a damaged stream.
    if (int64_t(count) * 8 > int64_t(FAllocatedBytes) * 8 - Position())
        throw EDWGBitsError("Text length exceeds the DWG data");
    std::string bytes(count, '\0');
    ReadBytes(bytes.data(), count);
    std::string text = DropTrailingNul(platform::CodePageToUtf8(bytes, TextCodePage(codePage)));
    return parseUnicode ? DecodeUnicodeEscapes(text, DecodeUnicodeU | DecodeUnicodeM) : text;
}

// The count is in 16-bit units, so each needs 16 bits of remaining data. The one trailing NUL is
// dropped before conversion to UTF-8.
std::string TkwDWGBits::ReadUtf16Text(uint32_t count) {
    if (count == 0) return {};
    if (int64_t(count) * 16 > int64_t(FAllocatedBytes) * 8 - Position())
        throw EDWGBitsError("Text length exceeds the DWG data");
    std::u16string s(count, u'\0');
    for (auto& ch : s) ch = static_cast<char16_t>(ReadRS());
    if (!s.empty() && s.back() == u'\0') s.pop_back();
    return platform::Utf16ToUtf8(s);
}

// A zero or negative length gives an empty string and consumes nothing beyond the length itself.
std::string TkwDWGBits::ReadT(uint32_t aCodePage, bool aParseUnicode) {
    const int32_t n = ReadBS();
    return n > 0 ? ReadCodePageText(static_cast<uint32_t>(n), aCodePage, aParseUnicode)
                 : std::string();
}

std::string TkwDWGBits::ReadAppInfoText() {
    const int32_t n = ReadRS();
    return n > 0 ? ReadCodePageText(static_cast<uint32_t>(n), 0, false) : std::string();
}

std::string TkwDWGBits::ReadSummaryInfoText() {
    const int32_t n = ReadRS();
    return n > 0 ? ReadCodePageText(static_cast<uint32_t>(n), 0, false) : std::string();
}

std::string TkwDWGBits::ReadFileDepListText() {
    const int32_t n = ReadRL();
    return n > 0 ? ReadCodePageText(static_cast<uint32_t>(n), 0, false) : std::string();
}

// The flag swaps the widths of the two header fields: a one-byte count with a two-byte code page
// index, or a two-byte count with a one-byte index. It must equal the flag given to
// WriteXRecordText.
std::string TkwDWGBits::ReadXRecordText(bool xRecordStringConv, bool aParseUnicode) {
    uint32_t count, index;
    if (xRecordStringConv) {
        count = ReadRC();
        index = static_cast<uint16_t>(ReadRS());
    } else {
        count = static_cast<uint16_t>(ReadRS());
        index = ReadRC();
    }
    return ReadCodePageText(count, DWGCodePageIndexToCodePage(index, 0), aParseUnicode);
}

// ---- writing

uint32_t TkwDWGBits::WriteBit(bool value) {
    return PutBits(value ? 1 : 0, 1);
}
uint32_t TkwDWGBits::WriteBB(uint8_t value) {
    return PutBits(value & 3, 2);
}
uint32_t TkwDWGBits::WriteRC(uint8_t value) {
    return PutBits(value, 8);
}
uint32_t TkwDWGBits::WriteRS(uint16_t value) {
    return PutBits(__builtin_bswap16(value), 16);
}
uint32_t TkwDWGBits::WriteRL(uint32_t value) {
    return PutBits(__builtin_bswap32(value), 32);
}
uint32_t TkwDWGBits::WriteRD(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    WriteRL(static_cast<uint32_t>(bits));
    WriteRL(static_cast<uint32_t>(bits >> 32));
    return 64;
}

// Picks the shortest form ReadBS understands. The value 7 takes 10 bits, code 01 and then
// 00000111, put down in a single call. Negative values and those above 256 use the full form,
// which keeps just the low 16 bits.
uint32_t TkwDWGBits::WriteBS(int32_t value) {
    if (value == 0) return WriteBB(2);
    if (value == 256) return WriteBB(3);
    if (value > 0 && value < 256) return PutBits((1u << 8) | uint32_t(value), 10);
    return WriteBB(0) + WriteRS(static_cast<uint16_t>(value));
}

uint32_t TkwDWGBits::WriteBL(int32_t value) {
    if (value == 0) return WriteBB(2);
    if (value > 0 && value < 256) return PutBits((1u << 8) | uint32_t(value), 10);
    return WriteBB(0) + WriteRL(static_cast<uint32_t>(value));
}

// A 3-bit byte count precedes the value bytes, lowest first, so the value must fit in seven bytes.
// 0x1234 gives a count of 2, then 0x34 and 0x12, 19 bits altogether; zero is the count alone.
uint32_t TkwDWGBits::WriteBLL(uint64_t value) {
    unsigned n = 0;
    while (n < 7 && (value >> (8 * n)) != 0) ++n;
    uint32_t bits = PutBits(n, 3);
    for (unsigned i = 0; i < n; ++i) bits += WriteRC(static_cast<uint8_t>(value >> (8 * i)));
    return bits;
}

uint32_t TkwDWGBits::WriteBD(double value) {
    // Negative zero compares equal to 0.0, so the sign is tested too and it is written in full to
    // survive a round trip.
    if (value == 0.0 && !std::signbit(value)) return WriteBB(2);
    if (value == 1.0) return WriteBB(1);
    return WriteBB(0) + WriteRD(value);
}

// A magnitude up to 1e-12 shrinks to one set bit, so the small remainder is lost. Other values
// cost a clear bit plus the BD form.
uint32_t TkwDWGBits::WriteBT(double value) {
    if (std::fabs(value) <= 1e-12) return WriteBit(true);
    return WriteBit(false) + WriteBD(value);
}

// A direction within tolerance of (0, 0, 1) is reduced to a single set bit; others follow a clear
// bit as three BD values.
uint32_t TkwDWGBits::WriteBE(const TFPoint& value) {
    if (IsZeroEps(value.X) && IsZeroEps(value.Y) && IsZeroEps(value.Z - 1)) return WriteBit(true);
    return WriteBit(false) + Write3BD(value);
}

// Stores only the part of the double that differs from defValue, so the reader must supply the
// same default. Code 0 means equal within kDefaultEps, 1 replaces the low 32 bits, 2 the low 48,
// and 3 carries the whole value. Against 1.0 (0x3FF0 on top), 1.5 starts with 0x3FF8 and needs
// code 3, while 1.03125 differs first in the next 16 bits and gets code 2.
uint32_t TkwDWGBits::WriteDD(double value, double defValue) {
    if (std::fabs(value - defValue) <= kDefaultEps) return WriteBB(0);
    const uint64_t v = std::bit_cast<uint64_t>(value), d = std::bit_cast<uint64_t>(defValue);
    if ((v >> 48) != (d >> 48)) return WriteBB(3) + WriteRD(value);
    if (((v >> 32) & 0xFFFF) == ((d >> 32) & 0xFFFF))
        return WriteBB(1) + WriteRL(static_cast<uint32_t>(v));
    return WriteBB(2) + WriteRS(static_cast<uint16_t>(v >> 32)) + WriteRL(static_cast<uint32_t>(v));
}

uint32_t TkwDWGBits::Write2RD(const TF2DPoint& value) {
    return WriteRD(value.X) + WriteRD(value.Y);
}
uint32_t TkwDWGBits::Write2RD(const TFPoint& value) {
    return WriteRD(value.X) + WriteRD(value.Y);
}
uint32_t TkwDWGBits::Write2BD(const TF2DPoint& value) {
    return WriteBD(value.X) + WriteBD(value.Y);
}
uint32_t TkwDWGBits::Write2BD(const TFPoint& value) {
    return WriteBD(value.X) + WriteBD(value.Y);
}
uint32_t TkwDWGBits::Write3RD(const TFPoint& value) {
    return WriteRD(value.X) + WriteRD(value.Y) + WriteRD(value.Z);
}
uint32_t TkwDWGBits::Write3BD(const TFPoint& value) {
    return WriteBD(value.X) + WriteBD(value.Y) + WriteBD(value.Z);
}
uint32_t TkwDWGBits::Write3DD(const TFPoint& value, const TFPoint& defValue) {
    return WriteDD(value.X, defValue.X) + WriteDD(value.Y, defValue.Y) +
           WriteDD(value.Z, defValue.Z);
}

// Converts the point from object to world coordinates first when the extrusion is not the default
// one; the caller's point stays unchanged because the work is done on a copy.
uint32_t TkwDWGBits::Write3BDPreExtruded(const TFPoint& value, const TFPoint& extrusion) {
    TFPoint p = value;
    if (IsNonDefaultExtrusion(extrusion)) OCSPointToWorld(p, extrusion);
    return Write3BD(p);
}

uint32_t TkwDWGBits::WriteXDirection(bool hasXDirection, const TFPoint& point) {
    return Write3BD(hasXDirection ? point : TFPoint{1, 0, 0});
}

// The angle is in radians, as it goes straight to cos and sin. The unit vector it gives is turned
// into world coordinates before writing.
uint32_t TkwDWGBits::WriteXDirection(double angle, const TFPoint& extrusion) {
    if (std::fabs(angle) <= 1e-12) return Write3BD({1, 0, 0});
    TFPoint d{std::cos(angle), std::sin(angle), 0};
    OCSPointToWorld(d, extrusion);
    return Write3BD(d);
}

// Writes 7-bit groups, lowest first, with 0x80 marking that more follow and 0x40 in the last group
// as the sign. The value 100 is 0x64, which already uses 0x40, so it becomes 0xE4 0x00, and -100
// becomes 0xE4 0x40.
uint32_t TkwDWGBits::WriteMC(int32_t value) {
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest 32-bit
    // integer, where signed negation would overflow.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    uint8_t groups[6];
    for (int i = 0; i < 5; ++i) groups[i] = (magnitude >> (7 * i)) & 0x7F;
    groups[5] = 0;
    int count = 5;  // zero keeps all five groups
    for (int i = 4; i >= 0; --i)
        if (groups[i]) {
            count = i + 1;
            break;
        }
    // The group added here is zero, since count stood just past the highest non-zero group.
    if (groups[count - 1] & 0x40) ++count;  // the sign needs a group of its own
    for (int i = 0; i < count - 1; ++i) groups[i] |= 0x80;
    if (value < 0) groups[count - 1] |= 0x40;
    return WriteBytes(groups, static_cast<uint32_t>(count));
}

// Uses the groups of WriteMC without a sign bit, so all seven bits carry data: 300 becomes 0xAC
// 0x02. Ten groups are enough for 64 bits, and zero still takes one byte.
uint32_t TkwDWGBits::WriteMCHandle(uint64_t value) {
    uint8_t bytes[10];
    int n = 0;
    do {
        bytes[n] = value & 0x7F;
        value >>= 7;
        if (value) bytes[n] |= 0x80;
        ++n;
    } while (value && n < 10);
    return WriteBytes(bytes, static_cast<uint32_t>(n));
}

// Splits the value into 15-bit groups, lowest first: 65537 is written as 0x8001 and then 0x0002.
// Zero still produces one word.
uint32_t TkwDWGBits::WriteMS(uint32_t value) {
    uint32_t bits = 0;
    do {
        uint16_t w = value & 0x7FFF;
        value >>= 15;
        if (value) w |= 0x8000;
        bits += WriteRS(w);
    } while (value);
    return bits;
}

// With aFromBack the last byte is written first. The source must not lie inside this object's own
// buffer, because growing can free that buffer before the copy.
uint32_t TkwDWGBits::WriteBytes(const void* bytes, uint32_t count, bool aFromBack) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (FBit == 0 && !aFromBack && count > 0) {
        // Byte-aligned: one copy.
        const int64_t pos = Position();
        // The extra byte keeps the rule from PutBits that the byte under the cursor exists after a
        // write.
        const uint64_t needBytes = uint64_t(pos >> 3) + count + 1;
        if (needBytes > 0xFFFFFFF0u) throw EDWGBitsError("Byte array access error");
        MakeOwned(static_cast<uint32_t>(needBytes));
        std::memcpy(FData + (pos >> 3), p, count);
        SetCursor(pos + int64_t(count) * 8);
        FAllocatedBytes = std::max<uint32_t>(FAllocatedBytes, static_cast<uint32_t>(needBytes));
        FBitSize = std::max(FBitSize, Position());
        return count * 8;
    }
    for (uint32_t i = 0; i < count; ++i) WriteRC(aFromBack ? p[count - 1 - i] : p[i]);
    return count * 8;
}

uint32_t TkwDWGBits::WriteBytes(uint8_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) WriteRC(value);
    return count * 8;
}

uint32_t TkwDWGBits::WriteSentinel(std::span<const uint8_t> bytes) {
    return bytes.empty() ? 0 : WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Drops leading zero bytes and puts the highest remaining byte first, as ReadHandle expects.
// Handle 0x1A3 with code 5 has 9 significant bits, so n = 2 and the bytes are 0x52 0x01 0xA3. The
// code must fit in four bits.
uint32_t TkwDWGBits::WriteHandle(uint64_t handle, uint8_t code) {
    if (handle == 0) return WriteRC(static_cast<uint8_t>(code << 4));
    const unsigned n = (64 - std::countl_zero(handle) + 7) / 8;
    uint32_t bits = WriteRC(static_cast<uint8_t>((code << 4) | n));
    for (unsigned i = n; i-- > 0;) bits += WriteRC(static_cast<uint8_t>(handle >> (8 * i)));
    return bits;
}

// Here the byte count and the code take a full byte each. A zero handle is a single zero byte with
// no code byte after it, so a reader must test the count first.
uint32_t TkwDWGBits::WriteHandleRecord(uint64_t handle, uint8_t code) {
    if (handle == 0) return WriteRC(uint8_t(0));
    const unsigned n = (64 - std::countl_zero(handle) + 7) / 8;
    uint32_t bits = WriteRC(static_cast<uint8_t>(n)) + WriteRC(code);
    for (unsigned i = n; i-- > 0;) bits += WriteRC(static_cast<uint8_t>(handle >> (8 * i)));
    return bits;
}

// Pads with zero bits to a byte boundary and then checksums the buffer from its very first byte,
// so everything written so far is covered. Call it with the cursor at the end of the content. The
// padding is part of the returned bit count.
uint32_t TkwDWGBits::WriteCRC8(uint16_t init, bool aSwapBytes) {
    uint32_t bits = 0;
    if (FBit != 0) bits += PutBits(0, 8 - FBit);
    uint16_t crc = UpdateCRC16(Data(), init, Size());
    if (aSwapBytes) crc = __builtin_bswap16(crc);
    return bits + WriteRS(crc);
}

uint32_t TkwDWGBits::WriteJulianDateInt(const TTimeStamp& stamp, bool aWriteBL, bool aWriteMilSec) {
    uint32_t bits = aWriteBL ? WriteBL(stamp.Date) : WriteRL(static_cast<uint32_t>(stamp.Date));
    if (aWriteMilSec)
        bits += aWriteBL ? WriteBL(stamp.Time) : WriteRL(static_cast<uint32_t>(stamp.Time));
    return bits;
}

uint32_t TkwDWGBits::WriteJulianDateInt(TDateTime dateTime, bool aWriteBL, bool aWriteMilSec) {
    TTimeStamp s;
    DateTimeToDWGDate(dateTime, s.Date, s.Time);
    return WriteJulianDateInt(s, aWriteBL, aWriteMilSec);
}

uint32_t TkwDWGBits::WriteTextBytes(const std::string& bytes, bool terminator) {
    uint32_t bits = WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (terminator) bits += WriteRC(uint8_t(0));
    return bits;
}

// The count written includes the terminator. An empty text gets neither, leaving just a zero
// count.
uint32_t TkwDWGBits::WriteT(std::string_view value, uint32_t codePage, bool writeNullTerminator) {
    const std::string bytes = WideToAnsiEscaped(value, TextCodePage(codePage));
    const bool term = writeNullTerminator && !bytes.empty();
    const uint32_t count = static_cast<uint32_t>(bytes.size()) + (term ? 1 : 0);
    uint32_t bits = WriteBS(static_cast<int32_t>(count));
    if (count > 0) bits += WriteTextBytes(bytes, term);
    return bits;
}

uint32_t TkwDWGBits::WriteSummaryInfoText(std::string_view value) {
    const std::string bytes = platform::Utf8ToAnsi(value);
    const uint32_t count = static_cast<uint32_t>(bytes.size()) + 1;  // an empty text counts 1 too
    return WriteRS(static_cast<uint16_t>(count)) + WriteTextBytes(bytes, true);
}

// Unlike the summary text, an empty string is a zero count with no terminator.
uint32_t TkwDWGBits::WriteAppInfoText(std::string_view value) {
    const std::string bytes = platform::Utf8ToAnsi(value);
    const uint32_t count = bytes.empty() ? 0 : static_cast<uint32_t>(bytes.size()) + 1;
    uint32_t bits = WriteRS(static_cast<uint16_t>(count));
    if (count > 0) bits += WriteTextBytes(bytes, true);
    return bits;
}

// The count is 32 bits wide and there is no terminator, matching ReadFileDepListText.
uint32_t TkwDWGBits::WriteFileDepListText(std::string_view value) {
    const std::string bytes = platform::Utf8ToAnsi(value);
    return WriteRL(static_cast<uint32_t>(bytes.size())) + WriteTextBytes(bytes, false);
}

uint32_t TkwDWGBits::WriteXRecordText(std::string_view value, uint32_t codePage,
                                      bool xRecordStringConv, bool writeNullTerminator) {
    // Zero is resolved before encoding, so the stored index is derived from the same page that
    // encodes the text.
    const int32_t cp = TextCodePage(codePage);
    const std::string bytes = WideToAnsiEscaped(value, cp);
    const bool term = writeNullTerminator && !bytes.empty();
    const uint32_t count = static_cast<uint32_t>(bytes.size()) + (term ? 1 : 0);
    const uint32_t index = CodePageToDWGCodePageIndex(
        static_cast<uint32_t>(cp), true, static_cast<uint32_t>(platform::AnsiCodePage()));
    uint32_t bits;
    if (xRecordStringConv)
        bits = WriteRC(static_cast<uint8_t>(count)) + WriteRS(static_cast<uint16_t>(index));
    else
        bits = WriteRS(static_cast<uint16_t>(count)) + WriteRC(static_cast<uint8_t>(index));
    if (count > 0) bits += WriteTextBytes(bytes, term);
    return bits;
}

// ---- colours

TkwColorCAD TkwDWGBits::ReadCMC() {
    TkwColorCAD c;
    MakeColorCAD(acIndexColor, static_cast<uint32_t>(ReadBS()), c);
    return c;
}

uint32_t TkwDWGBits::WriteCMC(const TkwColorCAD& color) {
    return WriteBS(ColorCADToIndexDefault(color));
}
uint32_t TkwDWGBits::WriteENC(const TkwColorCAD& color) {
    return WriteBS(ColorCADToIndexDefault(color));
}
// Writes nothing in the base class; TkwDWG2004Bits has a version that acts on the flags.
uint32_t TkwDWGBits::WriteColorValue(uint16_t, const TkwColorCAD&) {
    return 0;
}

// The top byte tells the kinds apart: 0xC2 for RGB, 0xC0 and 0xC1 for the indexes 256 and 0, and
// 0xC3 for other indexes, so index 7 becomes 0xC3000007. With the top bit set the value is
// negative as a signed number, and WriteBL uses its full 32-bit form.
uint32_t TkwDWGBits::WriteCMCDirectly(const TkwColorCAD& color) {
    uint32_t value;
    if (color.Active == acRGBColor)
        value = 0xC2000000u | SwapRedBlue(color.Color);
    else if (color.Color == 256)
        value = 0xC0000000u;
    else if (color.Color == 0)
        value = 0xC1000000u;
    else
        value = 0xC3000000u | (color.Color & 0xFF);
    return WriteBL(static_cast<int32_t>(value));
}

uint32_t TkwDWG2004Bits::WriteCMC(const TkwColorCAD& color) {
    return WriteBS(0) + WriteCMCDirectly(color) + WriteRC(uint8_t(0));
}

// The flag word and the argument to WriteColorValue must agree, because the flags tell a reader
// which values follow.
uint32_t TkwDWG2004Bits::WriteENC(const TkwColorCAD& color) {
    return WriteBS(0x8000) + WriteColorValue(0x8000, color);
}

uint32_t TkwDWG2004Bits::WriteColorValue(uint16_t flags, const TkwColorCAD& color) {
    uint32_t bits = 0;
    // The colour value is written only when 0x8000 is set and 0x4000 is clear.
    if ((flags & 0xC000) == 0x8000) bits += WriteCMCDirectly(color);
    if (flags & 0x2000) bits += WriteBL(0);  // transparency
    return bits;
}

// The count is in UTF-16 units here, not in bytes as in the base class.
std::string TkwDWG2007Bits::ReadSummaryInfoText() {
    const int32_t n = ReadRS();
    return n > 0 ? ReadUtf16Text(static_cast<uint32_t>(n)) : std::string();
}

// ---- the family

TkwDWGBitsClass DWGBitsClassForVersion(TkwDWGVersion version) {
    switch (version) {
        case acR2000:
            return []() -> std::unique_ptr<TkwDWGBits> { return std::make_unique<TkwDWGBits>(); };
        case acR2004:
            return
                []() -> std::unique_ptr<TkwDWGBits> { return std::make_unique<TkwDWG2004Bits>(); };
        case acR2007:
            return
                []() -> std::unique_ptr<TkwDWGBits> { return std::make_unique<TkwDWG2007Bits>(); };
        case acR2010:
        case acR2013:
            return
                []() -> std::unique_ptr<TkwDWGBits> { return std::make_unique<TkwDWG2010Bits>(); };
        default:
            return nullptr;
    }
}

// The sources have a fixed priority: sentinels, plain memory, object data, and finally a zeroed
// buffer of size bytes. An unsupported version, or sentinels without memory, gives null, while
// content that fails its checks throws. An end sentinel given alone also throws, since the begin
// sentinel may not be empty.
std::unique_ptr<TkwDWGBits> CreateDWGBitsEx(TkwDWGVersion version, const uint8_t* memory,
                                            uint32_t size, std::span<const uint8_t> beginSentinel,
                                            std::span<const uint8_t> endSentinel,
                                            std::span<const uint8_t> objData) {
    const TkwDWGBitsClass make = DWGBitsClassForVersion(version);
    if (!make) return nullptr;
    const bool sentinels = !beginSentinel.empty() || !endSentinel.empty();
    if (sentinels && !memory) return nullptr;
    auto bits = make();
    if (sentinels)
        bits->CreateFromMemoryAndSentinel(memory, size, beginSentinel, endSentinel);
    else if (memory)
        bits->CreateFromMemory(memory, size);
    else if (!objData.empty())
        bits->CreateFromDWGObjectData(objData);
    else
        bits->Create(size, true);
    return bits;
}

std::unique_ptr<TkwDWGBits> CreateDWGBitsForVersion(TkwDWGVersion version, uint32_t aSize,
                                                    bool aSizeInByte) {
    const TkwDWGBitsClass make = DWGBitsClassForVersion(version);
    if (!make) return nullptr;
    auto bits = make();
    bits->Create(aSize, aSizeInByte);
    return bits;
}

std::unique_ptr<TkwDWGBits> CreateDWGBitsFromMemory(TkwDWGVersion version, const uint8_t* memory,
                                                    uint32_t aSize) {
    return CreateDWGBitsEx(version, memory, aSize);
}

// ---- patching

template <class TWrite>
uint32_t TkwDWGBits::UpdateAt(int64_t offset, TWrite write) {
    const int64_t pos = Position(), size = FBitSize;
    const uint32_t allocated = FAllocatedBytes;
    SetCursor(offset);
    const uint32_t bits = write();
    // A patch never grows the content, even one that runs past its end.
    FBitSize = std::min(FBitSize, size);
    FAllocatedBytes = std::max(allocated, static_cast<uint32_t>((FBitSize + 7) / 8));
    SetCursor(pos);
    return bits;
}

uint32_t TkwDWGBits::UpdateRC(int64_t offset, uint8_t value) {
    return UpdateAt(offset, [&] { return WriteRC(value); });
}

uint32_t TkwDWGBits::UpdateRS(int64_t offset, uint16_t value) {
    return UpdateAt(offset, [&] { return WriteRS(value); });
}

uint32_t TkwDWGBits::UpdateRL(int64_t offset, uint32_t value) {
    return UpdateAt(offset, [&] { return WriteRL(value); });
}

// Rebuilds the content with the new bytes in the middle. A position beyond the end is ignored. The
// buffer is owned afterwards, both sentinels are gone, and the cursor is moved by GotoLastBit.
void TkwDWGBits::InsertBytes(uint32_t aBytePos, const void* bytes, uint32_t count) {
    const uint32_t size = Size();
    if (aBytePos > size) return;
    // The new content is assembled in a separate vector before Clear, which wipes the old buffer
    // it is copied from.
    std::vector<uint8_t> content(size_t(size) + count);
    if (size) std::memcpy(content.data(), Data(), aBytePos);
    if (count) std::memcpy(content.data() + aBytePos, bytes, count);
    if (size > aBytePos)
        std::memcpy(content.data() + aBytePos + count, FData + aBytePos, size - aBytePos);
    const int64_t bitSize = FBitSize + int64_t(count) * 8;
    Clear();
    WriteBytes(content.data(), static_cast<uint32_t>(content.size()));
    // WriteBytes counted whole bytes, so the exact length is put back: 20 bits with 2 bytes
    // inserted end at 36.
    FBitSize = bitSize;
    GotoLastBit();
}

// Encodes the value in a scratch object first, because the number of bytes to insert depends on
// how many 15-bit groups it needs.
void TkwDWGBits::InsertMS(uint32_t aBytePos, uint32_t value) {
    TkwDWGBits scratch;
    scratch.WriteMS(value);
    InsertBytes(aBytePos, scratch.Data(), scratch.Size());
}

// ---- field descriptions

void TdwgFieldOut::XT(const std::string& s) {
    if (FVersion >= acR2007) {
        const std::u16string units = platform::Utf8ToUtf16(s);
        FBits.WriteRS(static_cast<uint16_t>(units.size()));
        for (const char16_t unit : units) FBits.WriteRS(unit);
        return;
    }
    const std::string bytes = WideToAnsiEscaped(s, TextCodePage(FCodePage));
    FBits.WriteRS(static_cast<uint16_t>(bytes.size()));
    FBits.WriteRC(static_cast<uint8_t>(CodePageToDWGCodePageIndex(FCodePage, false)));
    FBits.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// In the older layout the text is terminated and the NUL is counted. A text of 300 encoded bytes
// is cut to 254 and stored with a count of 255. From acR2007 on it is the same as XT, with neither
// limit nor terminator.
void TdwgFieldOut::XTZ(const std::string& s) {
    if (FVersion >= acR2007) return XT(s);
    std::string bytes = WideToAnsiEscaped(s, TextCodePage(FCodePage));
    constexpr size_t kMaxBytes = 254;
    if (bytes.size() > kMaxBytes) bytes.resize(kMaxBytes);
    FBits.WriteRS(static_cast<uint16_t>(bytes.size() + 1));
    FBits.WriteRC(static_cast<uint8_t>(CodePageToDWGCodePageIndex(FCodePage, false)));
    FBits.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    FBits.WriteRC(uint8_t(0));
}

}  // namespace ravlin
