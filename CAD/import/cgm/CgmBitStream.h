#pragma once
// Bytes of a whole file in memory with a read position, saved positions and reads of single
// bits, most significant first. The byte reads come from the descendant (ReadByteCount), so
// that an encoding which splits its data (the partitions of binary CGM) or writes it as text
// (hexadecimal runs of clear-text CGM) is read bit by bit the same way.
// Reading past the end of the memory raises platform::EReadError.
#include <cstdint>
#include <span>
#include <vector>

namespace ravlin {

class TkwCustomMemoryStream {
public:
    virtual ~TkwCustomMemoryStream() = default;

    int64_t Position() const { return FPosition; }
    // Any position; reads beyond the end raise.
    void SetPosition(int64_t APosition) { FPosition = APosition; }
    int64_t Size() const { return static_cast<int64_t>(FMemory.size()); }
    std::span<const uint8_t> Memory() const { return FMemory; }
    void SetMemory(std::vector<uint8_t> ABytes) {
        FMemory = std::move(ABytes);
        FPosition = 0;
    }
    // Copies ACount bytes at the position to ADest and moves past them; raises when fewer
    // remain.
    void ReadBuffer(uint8_t* ADest, int64_t ACount);
    // The byte at AIndex; raises outside the memory.
    uint8_t GetByte(int64_t AIndex) const;

    virtual void SavePosition() { FSavePosition = FPosition; }
    virtual void RestorePosition() { FPosition = FSavePosition; }
    // The next ASize bytes as one big-endian number, moving past them.
    virtual int64_t ReadByteCount(int32_t ASize) = 0;
    virtual bool IsEndCommand() = 0;
    virtual void BeginReadBits();
    virtual void EndReadBits();
    virtual int32_t ReadSDR() { return 0; }

    // ReadByteCount without moving.
    int64_t GetByteCount(int32_t ASize);
    // The next ASize (1 to 32) bits without taking them.
    uint32_t GetBits(int32_t ASize);
    // ASize bits taken as one number (the last 32 when more).
    uint32_t ReadBits(int32_t ASize);
    void SeekBits(int64_t ASeek);
    bool ReadBit();

protected:
    std::vector<uint8_t> FMemory;
    int64_t FPosition = 0;

private:
    void PeekBitsByte();

    int32_t FReadBitsCount = 0;
    uint32_t FReadBitsBuffer = 0;
    int64_t FSavePosition = 0;
};

}  // namespace ravlin
