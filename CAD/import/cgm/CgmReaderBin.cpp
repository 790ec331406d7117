/*
 * Reads the binary encoding of CGM, in which an element is a two-byte header followed by data in
 * one or more partitions. ReadTagHeader must run first for each element: it records where every
 * partition ends in FLocations and leaves the position at the first data byte. ReadBytes then
 * fills FBuffer, moving FLocation on and stepping over partition headers, and the value methods
 * decode the buffer with the high byte first. FBufferSize tells how many bytes the last fetch got;
 * 0 after a request for data means the element is used up.
 */
#include "CAD/import/cgm/CgmReaderBin.h"

#include <bit>
#include <cstring>

#include "CAD/import/cgm/CgmElements.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

// Splits 16 bits into fields of 4, 7 and 5 bits. The bytes 0x41 0x3F give 4, 9 and 31: the mask
// removes what is left of the first field after the shift, and the top three bits of the second
// byte complete the second field.
void TkwCGMParameters::TwoToThree(uint8_t AValue1, uint8_t AValue2) {
    FParameters.Param1 = AValue1 >> 4;
    FParameters.Param2 = static_cast<uint8_t>(((AValue1 << 3) & 0x7F) | (AValue2 >> 5));
    FParameters.Param3 = AValue2 & 0x1F;
    FParameters.Param4 = 1;
}

TkwCGMReaderBin::TkwCGMReaderBin() {
    // Called here and not in the base constructor, where the virtual reader type would not yet be
    // this class's.
    ResetDefault();
}

std::unique_ptr<TkwCGMReader> TkwCGMReaderBin::CreateSibling() const {
    return std::make_unique<TkwCGMReaderBin>();
}

int32_t TkwCGMReaderBin::ReadTagHeader() {
    FLocation = 0;
    FLocations.clear();
    uint8_t head[2];
    ReadBuffer(head, 2);
    FParameters.TwoToThree(head[0], head[1]);
    const auto& p = FParameters.Parameters();
    const int32_t index = CgmElementByCode(p.Param1, p.Param2);
    // A length below 31 is the data length itself. 31 means that a separate length word follows.
    if (p.Param3 < 31) {
        AddPartition(p.Param3, false);
        return index;
    }
    // The first data byte comes after the two-byte length word; the position returns here once all
    // partitions are recorded.
    const int64_t start = Position() + 2;
    FTagNextPos = Position();
    bool more = true;
    // Hops from one length word to the next, since each partition ends where the next one's word
    // begins. The low 15 bits are the length and the top bit says that more follow: 0x8100 is 256
    // bytes with another partition after them.
    while (more) {
        SetPosition(FTagNextPos);
        uint8_t word[2];
        ReadBuffer(word, 2);
        const uint16_t w = static_cast<uint16_t>((word[0] << 8) | word[1]);
        more = AddPartition(w & 0x7FFF, (w & 0x8000) != 0);
    }
    SetPosition(start);
    return index;
}

bool TkwCGMReaderBin::AddPartition(int64_t ALength, bool AContinued) {
    FTagNextPos = Position() + ALength;
    // Only the last partition is padded to an even position: data of length 5 from position 10
    // ends at 15, and the next element starts at 16.
    if (!AContinued && (FTagNextPos & 1)) ++FTagNextPos;
    FLocations.push_back(FTagNextPos);
    return AContinued;
}

void TkwCGMReaderBin::ReadBytes(int32_t ACount) {
    ACount = std::clamp<int32_t>(ACount, 0, static_cast<int32_t>(FBuffer.size()));
    const int64_t partitionEnd = FLocation < FLocations.size() ? FLocations[FLocation] : 0;
    // The usual case: the whole value lies in the current partition. Otherwise the loop below goes
    // byte by byte, as a value may be split. With one byte left, a four-byte value takes that
    // byte, skips the header and takes three from the next partition.
    if (Position() + ACount <= partitionEnd) {
        ReadBuffer(FBuffer.data(), ACount);
        FBufferSize = static_cast<uint8_t>(ACount);
        return;
    }
    FBufferSize = 0;
    for (int32_t i = 0; i < ACount; ++i) {
        if (FLocation >= FLocations.size()) break;
        if (Position() >= FLocations[FLocation]) {
            // The next partition's data follows its two-byte header.
            if (FLocation + 1 >= FLocations.size()) break;
            SetPosition(Position() + 2);
            ++FLocation;
        }
        ReadBuffer(&FBuffer[static_cast<size_t>(i)], 1);
        ++FBufferSize;
    }
}

// The precision decides the sign: a byte 0xFF is -1 as ipShortInt and 255 as ipByte. ip0 is
// decoded as an unsigned 16-bit value.
int64_t TkwCGMReaderBin::ReadIntValue(TkwCgmIntPrecision APrecision) {
    const uint8_t* b = FBuffer.data();
    switch (APrecision) {
        case ipShortInt:
            return static_cast<int8_t>(b[0]);
        case ipByte:
            return b[0];
        case ipSmallInt:
            return static_cast<int16_t>((b[0] << 8) | b[1]);
        case ip0:
        case ipWord:
            return (b[0] << 8) | b[1];
        case ipInt24:
            return (b[0] << 16) | (b[1] << 8) | b[2];
        case ipInteger:
            return static_cast<int32_t>((uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
        case ipCardinal:
            return (uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    }
    return 0;
}

double TkwCGMReaderBin::ReadRealValue(TkwCgmRealPrecision APrecision) {
    const uint8_t* b = FBuffer.data();
    const auto be32 = [](const uint8_t* p) {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    };
    switch (APrecision) {
        case rp0:
        case rpSingle:
            return std::bit_cast<float>(be32(b));
        case rpDouble:
            return std::bit_cast<double>((uint64_t{be32(b)} << 32) | be32(b + 4));
        case rpFixed:
            // The whole part is signed and the fraction is added to it unsigned: FF FF 80 00 is -1
            // + 0.5 = -0.5.
            return static_cast<int16_t>((b[0] << 8) | b[1]) + ((b[2] << 8) | b[3]) / 65536.0;
        case rpFixed64:
            return static_cast<int32_t>(be32(b)) + be32(b + 4) / 4294967296.0;
    }
    return 0;
}

void TkwCGMReaderBin::AlignBytes() {
    if (Position() & 1) SetPosition(Position() + 1);
}

void TkwCGMReaderBin::SavePosition() {
    TkwCGMReader::SavePosition();
    // The partition index belongs to the position. Going back to an earlier partition without it
    // would make ReadBytes measure against the wrong end.
    FSaveLocation = FLocation;
}

void TkwCGMReaderBin::RestorePosition() {
    TkwCGMReader::RestorePosition();
    FLocation = FSaveLocation;
}

TPoint TkwCGMReaderBin::ReadDirection() {
    TPoint p;
    p.X = ReadE();
    p.Y = ReadE();
    return p;
}

// Entries are pairs of indices, and both are read each time so that the next pair starts in the
// right place. Only a first index of -1 makes the second usable; other pairs give -1, which
// MetafileElementList ignores.
int32_t TkwCGMReaderBin::ReadElementListValue() {
    const int64_t a = ReadIX();
    const int64_t b = ReadIX();
    return a == -1 ? static_cast<int32_t>(b) : -1;
}

TkwCgmIntPrecision TkwCGMReaderBin::ReadPrecisionValue() {
    switch (ReadI()) {
        case 8:
            return ipByte;
        case 16:
            return ipSmallInt;
        case 24:
            return ipInt24;
        case 32:
            return ipInteger;
        default:
            return ip0;
    }
}

// The two widths must match a known format: 9 and 23 are the 32-bit float, 12 and 52 the 64-bit
// one, with the sign counted in the first. Any other pair gives rp0, which ReadRealValue decodes
// as single.
TkwCgmRealPrecision TkwCGMReaderBin::ReadRealPrecisionValue() {
    const int32_t form = ReadE();
    const int64_t a = ReadI();
    const int64_t b = ReadI();
    if (form != 0) {
        if (a == 32 && b == 32) return rpFixed64;
        if (a == 16 && b == 16) return rpFixed;
        return rp0;
    }
    if (a == 12 && b == 52) return rpDouble;
    if (a == 9 && b == 23) return rpSingle;
    return rp0;
}

std::string TkwCGMReaderBin::ReadSF_A() {
    std::string result;
    bool more = true;
    while (more) {
        int64_t length = ReadInt(ipByte);
        more = false;
        // 255 announces a long string whose length is in the next word, with the top bit set if
        // another piece follows. FF 81 2C is a piece of 300 bytes with more to come.
        if (length == 255) {
            const int64_t w = ReadInt(ipWord);
            length = w & 0x7FFF;
            more = (w & 0x8000) != 0;
        }
        if (FBufferSize == 0) break;  // the element's data is used up
        // A length beyond the end of the memory is cut to what is left, and no further piece is
        // expected.
        if (Size() - Position() < length) {
            length = std::max<int64_t>(Size() - Position(), 0);
            more = false;
        }
        for (int64_t i = 0; i < length; ++i) {
            // Reading single bytes through ReadBytes lets a string run across partition headers
            // without taking them in as text.
            ReadBytes(1);
            // Past the element's last partition nothing more is read.
            if (FBufferSize == 0) return result;
            result.push_back(static_cast<char>(FBuffer[0]));
        }
    }
    return result;
}

std::string TkwCGMReaderBin::ReadSF() {
    // Converted only once all pieces are joined, as a multi-byte character may be split between
    // two of them.
    return platform::CodePageToUtf8(ReadSF_A(), FCodePage);
}

}  // namespace ravlin
