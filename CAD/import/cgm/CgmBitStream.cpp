/*
 * Gives out bounds-checked bytes and single bits of a memory block. Bits are taken from a copy of
 * the byte at the position, and the position itself moves on only after the eighth bit or in
 * EndReadBits. BeginReadBits must therefore come before the first bit and again after the position
 * was changed from outside.
 */
#include "CAD/import/cgm/CgmBitStream.h"

#include <cstring>

#include "platform/core/StreamErrors.h"

namespace ravlin {

void TkwCustomMemoryStream::ReadBuffer(uint8_t* ADest, int64_t ACount) {
    if (ACount <= 0) return;
    if (FPosition < 0 || FPosition > Size() || ACount > Size() - FPosition)
        throw platform::EReadError();
    std::memcpy(ADest, FMemory.data() + FPosition, static_cast<size_t>(ACount));
    FPosition += ACount;
}

uint8_t TkwCustomMemoryStream::GetByte(int64_t AIndex) const {
    if (AIndex < 0 || AIndex >= Size()) throw platform::EReadError();
    return FMemory[static_cast<size_t>(AIndex)];
}

int64_t TkwCustomMemoryStream::GetByteCount(int32_t ASize) {
    SavePosition();
    // The destructor puts the position back even when the read raises.
    struct Restore {
        TkwCustomMemoryStream& S;
        ~Restore() { S.RestorePosition(); }
    } restore{*this};
    return ReadByteCount(ASize);
}

void TkwCustomMemoryStream::PeekBitsByte() {
    // The last bit of the data may be read: nothing to peek then is no error.
    try {
        FReadBitsBuffer = static_cast<uint32_t>(GetByteCount(1)) & 0xFF;
    } catch (const platform::EReadError&) {
        FReadBitsBuffer = 0;
    }
}

void TkwCustomMemoryStream::BeginReadBits() {
    FReadBitsCount = 0;
    PeekBitsByte();
}

void TkwCustomMemoryStream::EndReadBits() {
    // A byte of which only some bits were taken is given up whole, so the next read starts on a
    // byte boundary.
    if (FReadBitsCount > 0) ReadByteCount(1);
    FReadBitsCount = 0;
    FReadBitsBuffer = 0;
}

bool TkwCustomMemoryStream::ReadBit() {
    const bool bit = (FReadBitsBuffer & 0x80) != 0;
    FReadBitsBuffer = (FReadBitsBuffer << 1) & 0xFF;
    if (++FReadBitsCount == 8) {
        ReadByteCount(1);
        FReadBitsCount = 0;
        PeekBitsByte();
    }
    return bit;
}

uint32_t TkwCustomMemoryStream::ReadBits(int32_t ASize) {
    if (ASize <= 0) return 0;
    if (FReadBitsCount == 0 && ASize % 8 == 0 && ASize <= 32) {
        const auto value = static_cast<uint32_t>(ReadByteCount(ASize / 8));
        // The position moved without the bit buffer, which has to be filled again from the new
        // place.
        PeekBitsByte();
        return value;
    }
    uint32_t value = 0;
    for (int32_t i = 0; i < ASize; ++i) value = (value << 1) | (ReadBit() ? 1u : 0u);
    return value;
}

uint32_t TkwCustomMemoryStream::GetBits(int32_t ASize) {
    if (ASize <= 0) return 0;
    if (ASize > 32) ASize = 32;
    const auto word = static_cast<uint32_t>(GetByteCount(4));
    // The left shift drops bits already taken: after 3 of them, a request for 5 computes (word <<
    // 3) >> 27.
    return (word << FReadBitsCount) >> (32 - ASize);
}

void TkwCustomMemoryStream::SeekBits(int64_t ASeek) {
    for (int64_t i = 0; i < ASeek; ++i) ReadBit();
}

}  // namespace ravlin
