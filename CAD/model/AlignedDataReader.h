#pragma once
// Reads the aligned binary values of proxy data held in memory. The data comes from files, so
// every read is checked against the end and an overrun raises EAlignedDataError.
#include <cstdint>
#include <span>
#include <string>

#include "CAD/base/Enums.h"
#include "platform/core/Exception.h"

namespace ravlin {

class EAlignedDataError : public platform::Exception {
public:
    EAlignedDataError() : platform::Exception("Read beyond the end of the proxy data") {}
};

class TCustomAlignedDataReader {
public:
    TCustomAlignedDataReader(std::span<const uint8_t> data, TkwDWGVersion version)
        : FData(data), FVersion(version) {}
    virtual ~TCustomAlignedDataReader() = default;

    virtual double ReadDouble();
    virtual int32_t ReadInt32();
    virtual uint16_t ReadWord();
    virtual uint16_t ReadWord2() { return ReadWord(); }
    virtual uint8_t ReadByte();
    virtual void SavePosition() { FStack = FPos; }
    virtual void RestorePosition() { FPos = FStack; }
    virtual void Skip(int64_t n);
    // Bytes up to a zero byte; the bytes taken, the zero counted, are padded to a multiple of 4
    // (padding missing at the very end of the data is not an error).
    virtual std::string ReadPaddedAnsi();
    // A 16-bit length, then a code-page byte and that many bytes before R2007, UTF-16 after.
    virtual std::string ReadText();
    virtual int64_t ReadInt64();
    virtual void ReadBytes(void* dest, int64_t n);
    virtual size_t Position() const { return FPos; }
    virtual size_t Size() const { return FData.size(); }

private:
    // Inline: every value read comes through here.
    const uint8_t* Take(int64_t n) {
        if (n < 0 || static_cast<uint64_t>(n) > FData.size() - FPos) throw EAlignedDataError();
        const uint8_t* p = FData.data() + FPos;
        FPos += size_t(n);
        return p;
    }

    std::span<const uint8_t> FData;
    TkwDWGVersion FVersion;
    size_t FPos = 0;
    size_t FStack = 0;
};

}  // namespace ravlin
