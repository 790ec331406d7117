#pragma once
// The STYLE table record: a named text style telling texts which font to use (an SHX shape font
// with an optional big font, or a TrueType face) and their default width factor, slant,
// generation flags and fixed height. Once loaded, a style registers itself with the drawing's
// SHX font list, which resolves its font files.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/Enums.h"
#include "CAD/model/PenEntity.h"

namespace ravlin {

struct TkwXmlField;

struct TkwTextStyle;

class TkwDXFStyle : public TkwDXFPenTableItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagShapeFile = 1;
    static constexpr int32_t FlagVertical = 4;
    static constexpr uint8_t GenBackward = 2;
    static constexpr uint8_t GenUpsideDown = 4;

    TkwDXFStyle();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 9> XmlFields();
    // Accepts only the "ACAD" application.
    bool WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) override;
    void WriteExtDataFooter(TkwCADExtendedData&) override {}
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The TrueType face and its bold and italic bits as "ACAD" data.
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;

    const std::string& BigFont() const { return FBigFont; }
    void SetBigFont(std::string_view value) { FBigFont = value; }
    float FixedHeight() const { return FFixedHeight; }
    void SetFixedHeight(float value) { FFixedHeight = value; }
    const std::string& FontName() const { return FFontName; }
    void SetFontName(std::string_view value) { FFontName = value; }
    TmvFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TmvFontStyles value) { FFontStyle = value; }
    float LastHeightUsed() const { return FLastHeightUsed; }
    void SetLastHeightUsed(float value) { FLastHeightUsed = value; }
    float ObliqueAngle() const { return FObliqueAngle; }
    void SetObliqueAngle(float value) { FObliqueAngle = value; }
    const std::string& PrimaryFont() const { return FPrimaryFont; }
    void SetPrimaryFont(std::string_view value) { FPrimaryFont = value; }
    // Not owned: the style as the drawing's SHX font list keeps it; null until loaded.
    TkwTextStyle* SHXStyle() const { return FSHXStyle; }
    uint8_t TextGenFlags() const { return FTextGenFlags; }
    void SetTextGenFlags(uint8_t value) { FTextGenFlags = value; }
    float WidthFactor() const { return FWidthFactor; }
    void SetWidthFactor(float value) { FWidthFactor = value; }
    bool Backward() const { return (FTextGenFlags & GenBackward) != 0; }
    void SetBackward(bool value) { SetGenBit(GenBackward, value); }
    bool UpsideDown() const { return (FTextGenFlags & GenUpsideDown) != 0; }
    void SetUpsideDown(bool value) { SetGenBit(GenUpsideDown, value); }

    // The file name of the primary font without its folder.
    std::string GetPrimaryFontName() const;
    // The TrueType face and its style from a .ttf primary font; an empty primary font becomes
    // the default SHX font.
    void DeriveFontName();

private:
    void SetGenBit(uint8_t bit, bool value) {
        FTextGenFlags = uint8_t(value ? (FTextGenFlags | bit) : (FTextGenFlags & ~bit));
    }

    std::string FBigFont;
    float FFixedHeight = 0;
    std::string FFontName;
    TmvFontStyles FFontStyle;
    float FLastHeightUsed = 2.5f;
    float FObliqueAngle = 0;
    std::string FPrimaryFont{"txt"};
    TkwTextStyle* FSHXStyle = nullptr;
    uint8_t FTextGenFlags = 0;
    float FWidthFactor = 1.0f;
};

}  // namespace ravlin
