#pragma once
// The binary encoding of CGM: big-endian element headers of a short form (class, id and a
// parameter length up to 30) and a long form (length 31, then 15-bit partition lengths with a
// continuation bit), padding to even byte boundaries, and big-endian integers and reals in
// the precisions the file sets.
#include <array>
#include <cstdint>
#include <vector>

#include "CAD/import/cgm/CgmReader.h"

namespace ravlin {

// The two header bytes decoded.
class TkwCGMParameters {
public:
    struct TkwParametrs {
        uint8_t Param1 = 0;  // element class
        uint8_t Param2 = 0;  // element id
        uint8_t Param3 = 0;  // parameter length of the short form; 31 for the long form
        uint8_t Param4 = 0;  // 1 once a header is decoded
    };
    void TwoToThree(uint8_t AValue1, uint8_t AValue2);
    const TkwParametrs& Parameters() const { return FParameters; }

private:
    TkwParametrs FParameters;
};

class TkwCGMReaderBin : public TkwCGMReader {
public:
    TkwCGMReaderBin();

    int64_t ReadIntValue(TkwCgmIntPrecision APrecision) override;
    int64_t GetTagEnd() override { return FTagNextPos; }
    double ReadRealValue(TkwCgmRealPrecision APrecision) override;
    TkwCGMReaderType GetReaderType() const override { return crtBin; }
    void ReadBytes(int32_t ACount) override;
    int32_t ReadCharCodingValue() override { return ReadE(); }
    int32_t ReadCharSetTypeValue() override { return ReadE(); }
    int32_t ReadColourModelValue() override { return static_cast<int32_t>(ReadIX()); }
    int32_t ReadColourModeValue() override { return ReadE(); }
    int32_t ReadInteriorStyleValue() override { return ReadE(); }
    int32_t ReadElementListValue() override;
    int32_t ReadElementListCount() override { return static_cast<int32_t>(ReadI()); }
    TkwCgmIntPrecision ReadPrecisionValue() override;
    int32_t ReadColourPrecisionValue() override { return static_cast<int32_t>(ReadI()); }
    TkwCgmRealPrecision ReadRealPrecisionValue() override;
    int32_t ReadScalingModeValue() override { return ReadE(); }
    int32_t ReadTextPieceValue() override { return ReadE(); }
    int32_t ReadHorzAlignValue() override { return ReadE(); }
    int32_t ReadTextPathValue() override { return ReadE(); }
    int32_t ReadVertAlignValue() override { return ReadE(); }
    int32_t ReadVDCTypeValue() override { return ReadE(); }
    int32_t ReadWidthModeValue() override { return ReadE(); }
    std::unique_ptr<TkwCGMReader> CreateSibling() const override;
    void AlignBytes() override;
    bool IsTagEOF() override { return Position() >= FTagNextPos; }
    TPoint ReadDirection() override;
    void ReadI_Precision() override { Precision().SetIntegerPrecision(ReadPrecisionValue()); }
    void ReadIX_Precision() override { Precision().SetIndexPrecision(ReadPrecisionValue()); }
    void ReadN_Precision() override { Precision().SetNamePrecision(ReadPrecisionValue()); }
    void ReadR_Precision() override { Precision().SetRealPrecision(ReadRealPrecisionValue()); }
    int32_t ReadRepresentationMode() override { return ReadE(); }
    std::string ReadSF() override;
    std::string ReadSF_A() override;
    // The text precision is read and dropped: nothing reads it.
    void ReadSF_Precision() override { ReadPrecisionValue(); }
    int32_t ReadTagHeader() override;
    void ReadVDC_I_Precision() override { Precision().SetVDCIntPrecision(ReadPrecisionValue()); }
    void ReadVDC_R_Precision() override {
        Precision().SetVDCRealPrecision(ReadRealPrecisionValue());
    }
    int32_t ReadVisibility() override { return ReadE(); }
    void SavePosition() override;
    void RestorePosition() override;
    int32_t ReadSDR() override { return static_cast<int32_t>(ReadInt(ipByte)); }

    const TkwCGMParameters& HeaderParameters() const { return FParameters; }
    // The end of each partition of the current element, in order.
    const std::vector<int64_t>& Locations() const { return FLocations; }

private:
    // Adds the partition of ALength bytes that starts at the position; answers whether
    // another follows.
    bool AddPartition(int64_t ALength, bool AContinued);

    TkwCGMParameters FParameters;
    std::array<uint8_t, 64> FBuffer{};
    uint8_t FBufferSize = 0;
    size_t FLocation = 0;
    std::vector<int64_t> FLocations;
    size_t FSaveLocation = 0;
    int64_t FTagNextPos = 0;
};

}  // namespace ravlin
