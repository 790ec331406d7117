#pragma once
// The clear-text encoding of CGM: each element, up to its semicolon, is cut into tokens (the
// keyword, numbers, strings, enumeration keywords) and the typed reads take one token each.
// Precisions play no part in reading numbers; a read past the element's last token gives 0,
// -1 or an empty string and never moves into the next element.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/import/cgm/CgmReader.h"

namespace ravlin {

class TkwCGMReaderStr : public TkwCGMReader {
public:
    TkwCGMReaderStr();

    int64_t ReadIntValue(TkwCgmIntPrecision APrecision) override;
    int64_t GetTagEnd() override { return Position(); }
    double ReadRealValue(TkwCgmRealPrecision APrecision) override;
    TkwCGMReaderType GetReaderType() const override { return crtTxt; }
    void ReadBytes(int32_t) override { ++FBufferIndex; }
    int32_t ReadCharCodingValue() override;
    int32_t ReadCharSetTypeValue() override;
    int32_t ReadColourModelValue() override;
    int32_t ReadColourModeValue() override;
    int32_t ReadInteriorStyleValue() override;
    int32_t ReadElementListValue() override;
    int32_t ReadElementListCount() override { return 7; }
    TkwCgmIntPrecision ReadPrecisionValue() override;
    int32_t ReadColourPrecisionValue() override;
    TkwCgmRealPrecision ReadRealPrecisionValue() override;
    int32_t ReadScalingModeValue() override;
    int32_t ReadTextPieceValue() override;
    int32_t ReadHorzAlignValue() override;
    int32_t ReadTextPathValue() override;
    int32_t ReadVertAlignValue() override;
    int32_t ReadVDCTypeValue() override;
    int32_t ReadWidthModeValue() override;
    std::unique_ptr<TkwCGMReader> CreateSibling() const override;
    bool IsTagEOF() override { return FBufferIndex + 1 >= static_cast<int64_t>(FBuffer.size()); }
    int32_t ReadCloseSpec() override;
    int32_t ReadDashCap() override;
    TPoint ReadDirection() override;
    void ReadI_Precision() override { Precision().SetIntegerPrecision(ReadPrecisionValue()); }
    void ReadIX_Precision() override { Precision().SetIndexPrecision(ReadPrecisionValue()); }
    int32_t ReadLineCap() override;
    int32_t ReadLineJoin() override;
    void ReadN_Precision() override { Precision().SetNamePrecision(ReadPrecisionValue()); }
    void ReadR_Precision() override { Precision().SetRealPrecision(ReadRealPrecisionValue()); }
    int32_t ReadRepresentationMode() override { return 1; }
    std::string ReadSF() override;
    std::string ReadSF_A() override { return {}; }
    void ReadSF_Precision() override { ReadBytes(1); }
    int32_t ReadTagHeader() override;
    void ReadVDC_I_Precision() override { Precision().SetVDCIntPrecision(ReadPrecisionValue()); }
    void ReadVDC_R_Precision() override {
        Precision().SetVDCRealPrecision(ReadRealPrecisionValue());
    }
    int32_t ReadVisibility() override;
    void SavePosition() override;
    void RestorePosition() override;
    int64_t ReadByteCount(int32_t ASize) override;
    int32_t ReadSDR() override {
        ReadBytes(1);
        return 0;
    }
    // Cuts the hexadecimal tokens after the next one into byte tokens for the bit reads.
    void BeginReadBits() override;

    // The tokens of the current element; item 0 is its keyword.
    const std::vector<std::string>& Tokens() const { return FBuffer; }

private:
    std::string_view Token() const;
    std::string_view NextToken() const;
    std::string_view NumberToken() const;
    // An index written as a number, or a keyword of the table counted from 1.
    int32_t ReadIndexOrKeyword(std::span<const std::string_view> ATable);
    // The next token's place in a keyword table, -1 when absent.
    int32_t ReadKeyword(std::span<const std::string_view> ATable);
    void FlushToken(std::string& AText);

    std::vector<std::string> FBuffer;
    int64_t FBufferIndex = 0;
    int64_t FBufferIndexSave = 0;
};

}  // namespace ravlin
