#pragma once
// The reader of CGM element parameters: the whole file in memory, the metafile state
// (TkwContainer) and the typed reads of the CGM standard, I (integer), IX (index), E
// (enumerated), R (real), VDC (coordinate), P (point), SS (size), CI (colour index), CD (direct
// colour), CCO (colour component), CO (colour) and SF (string). The encodings supply how one
// value is fetched and decoded: TkwCGMReaderBin and TkwCGMReaderStr.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/import/cgm/CgmBitStream.h"
#include "CAD/import/cgm/CgmState.h"

namespace platform {
class TStream;
}

namespace ravlin {

enum TkwCgmElementsList : uint8_t {
    elDrawing,
    elDrawingPlusControl,
    elVersion2,
    elExtendedPrimitives,
    elVersion2gksm,
    elVersion3,
    elVersion4
};

// The code page a CHARACTER SET LIST designation selects (0: none known): the first character
// of the designation with the set type (0: 94-character, 1: 96-character).
int32_t CgmCharacterSetCodePage(int32_t ASetType, std::string_view ADesignation);

class TkwCGMReader : public TkwCustomMemoryStream {
public:
    using TReadErrorEvent = std::function<void(TkwCGMReader* Sender)>;

    TkwCGMReader();
    ~TkwCGMReader() override;

    // ----- what each encoding supplies
    virtual int64_t ReadIntValue(TkwCgmIntPrecision APrecision) = 0;
    virtual int64_t GetTagEnd() = 0;
    virtual double ReadRealValue(TkwCgmRealPrecision APrecision) = 0;
    virtual TkwCGMReaderType GetReaderType() const { return crtUnknown; }
    // Fetches the next value: its bytes (binary) or its token (clear text).
    virtual void ReadBytes(int32_t ACount) = 0;
    virtual int32_t ReadCharCodingValue() = 0;
    virtual int32_t ReadCharSetTypeValue() = 0;
    virtual int32_t ReadColourModelValue() = 0;
    virtual int32_t ReadColourModeValue() = 0;
    virtual int32_t ReadInteriorStyleValue() = 0;
    virtual int32_t ReadElementListValue() = 0;
    virtual int32_t ReadElementListCount() = 0;
    virtual TkwCgmIntPrecision ReadPrecisionValue() = 0;
    virtual int32_t ReadColourPrecisionValue() = 0;
    virtual TkwCgmRealPrecision ReadRealPrecisionValue() = 0;
    virtual int32_t ReadScalingModeValue() = 0;
    virtual int32_t ReadTextPieceValue() = 0;
    virtual int32_t ReadHorzAlignValue() = 0;
    virtual int32_t ReadTextPathValue() = 0;
    virtual int32_t ReadVertAlignValue() = 0;
    virtual int32_t ReadVDCTypeValue() = 0;
    virtual int32_t ReadWidthModeValue() = 0;
    // A new reader of the same encoding.
    virtual std::unique_ptr<TkwCGMReader> CreateSibling() const = 0;
    virtual void AlignBytes() {}
    // Takes a copy of another reader's metafile state.
    virtual void AssignedParams(const TkwCGMReader& AReader);
    // No parameter data left in the current element.
    virtual bool IsTagEOF() = 0;
    virtual int32_t ReadCloseSpec() { return ReadE(); }
    virtual int32_t ReadDashCap() { return static_cast<int32_t>(ReadIX()); }
    virtual TPoint ReadDirection() = 0;
    virtual void ReadI_Precision() = 0;
    virtual void ReadIX_Precision() = 0;
    virtual int32_t ReadLineCap() { return static_cast<int32_t>(ReadIX()); }
    virtual int32_t ReadLineJoin() { return static_cast<int32_t>(ReadIX()); }
    virtual void ReadN_Precision() = 0;
    virtual void ReadR_Precision() = 0;
    virtual int32_t ReadRepresentationMode() = 0;
    virtual std::string ReadSF() = 0;
    // The string's bytes as the file holds them.
    virtual std::string ReadSF_A() = 0;
    virtual void ReadSF_Precision() = 0;
    // Reads the next element's header; answers its index in the element table (-1: unknown).
    virtual int32_t ReadTagHeader() = 0;
    virtual void ReadVDC_I_Precision() = 0;
    virtual void ReadVDC_R_Precision() = 0;
    virtual int32_t ReadVisibility() = 0;
    virtual void ResetDefault();
    virtual void SeekUndefined() {}

    bool IsEndCommand() override { return IsTagEOF(); }
    int64_t ReadByteCount(int32_t ASize) override;

    // ----- load
    // The stream from its position to its end becomes the memory (the stream's position is
    // put back); the state is reset.
    void InitInternalParams(platform::TStream* AStream);
    void InitInternalParams(std::vector<uint8_t> ABytes);
    void DoNextTag() { SetPosition(GetTagEnd()); }

    // ----- typed reads
    int64_t ReadInt(TkwCgmIntPrecision APrecision);
    double ReadReal(TkwCgmRealPrecision APrecision);
    int32_t ReadE() { return static_cast<int32_t>(ReadInt(ipWord)); }
    int64_t ReadI();
    int64_t ReadIX();
    double ReadR();
    double ReadFloatingR();
    double ReadVDC();
    TFPoint ReadP();
    double ReadSS(TkwCgmWidthSpecMode AMode);
    TkwCgmColor ReadCI();
    uint32_t ReadCCO();
    TkwCgmColor ReadCD();
    TkwCgmColor ReadCgmColor();
    TkwColorCAD ReadCO() { return ColorToColorCAD(ReadCgmColor()); }
    int64_t ReadLineType() { return ReadIX(); }
    // Strings until the element ends or one is empty; none when there was no string.
    std::optional<std::vector<std::string>> Read_nSF();
    int32_t ReadTextPiece();
    int32_t ReadTextPath();
    TkwCgmTextHorizontalAlignment ReadTextHorizontalAlignment();
    TkwCgmTextVerticalAlignment ReadTextVerticalAlignment();
    TkwCgmInteriorStyle ReadInteriorStyle();
    TkwCgmWidthSpecMode ReadWidthMode();

    // ----- reads that change the metafile state
    void ReadVDC_Type();
    void ReadCCO_Precision();
    void ReadCI_Precision();
    void ReadMaximumColourIndex();
    void ReadColorValuesExtent();
    void ReadColorModel();
    void ReadColorSelectionMode();
    void ReadScalingMode();
    void ReadCharacterCodingAnnouncer();
    void ReadCharacterSetList();
    TkwCgmElementsList MetafileElementList(TkwCgmElementsList ACurrent);
    // Colour precision in direct mode, colour index precision in indexed mode; answers it.
    int32_t ReadCO_Precision();
    void SetRangeColourByPrecision();

    // ----- the state
    TkwContainer& ContainerCGMData() { return *FContainerCGMData; }
    const TkwContainer& ContainerCGMData() const { return *FContainerCGMData; }
    TkwPrecisions& Precision() { return FContainerCGMData->Precision(); }
    TkwCGMContext& Context() { return FContainerCGMData->Context(); }
    void SaveColorParams();
    void RestoreColorParams();
    // Metric scaling: millimetres per VDC unit; else the extent's width over its height.
    double GetVDCExtKoef() const;
    // A CGM colour as a drawing colour: direct colours rescaled by the colour value extent,
    // indices through the colour table, other models by layer.
    TkwColorCAD ColorToColorCAD(const TkwCgmColor& AColor) const;
    uint32_t ColorToRGB(const TkwCgmColor& AColor) const;

    int32_t CodePage() const { return FCodePage; }
    TReadErrorEvent OnReadError;
    void DoReadError() {
        if (OnReadError) OnReadError(this);
    }

protected:
    int32_t FCodePage = 0;

private:
    std::unique_ptr<TkwContainer> FContainerCGMData;
    std::unique_ptr<TkwContainer> FContainerSave;
};

}  // namespace ravlin
