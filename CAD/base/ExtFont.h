#pragma once
// The font description every text carries: face, style (with the CAD flags condensed, upward
// and downward), height, character set, and the explicit width, weight, escapement and
// orientation that a plain font description has no room for.
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/Enums.h"

namespace ravlin {

// Only the style's low seven bits are font flags.
inline constexpr uint8_t MaskFontFlags(uint32_t value) {
    return uint8_t(value & 127);
}
inline constexpr uint8_t BitsToByte7(uint32_t value) {
    return MaskFontFlags(value);
}

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// What a font request carries, in tenths of a degree and the usual weight scale.
struct TkwLogFont {
    int32_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t CharSet = 0, PitchAndFamily = 0;
    std::string FaceName;
};

class TmvFont {
public:
    TmvFont() = default;
    virtual ~TmvFont() = default;
    TmvFont(const TmvFont&) = default;
    TmvFont& operator=(const TmvFont&) = default;

    TmvFontStyles Style() const { return FStyle; }
    // Upward and downward exclude each other: the one already set gives way, and neither
    // survives when neither was set.
    void SetStyle(TmvFontStyles value);
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t value) { FHeight = value; }
    uint8_t Charset() const { return FCharset; }
    void SetCharset(uint8_t value) { FCharset = value; }
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch value) { FPitch = value; }
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t value) { FColor = value; }
    const std::string& Name() const { return FName; }
    virtual void SetName(std::string_view value) { FName = value; }

    virtual void FillLogFont(TkwLogFont& logFont) const;

protected:
    std::string FName = "Arial";

private:
    TmvFontStyles FStyle;
    int32_t FHeight = -11;
    uint8_t FCharset = 1;  // the default character set
    TFontPitch FPitch = fpDefault;
    uint32_t FColor = 0;
};

class TmvExtFont : public TmvFont {
public:
    // Cut to 115 characters; an empty name is ignored; a new name clears the four numbers.
    void SetName(std::string_view value) override;

    int16_t Width() const { return FWidth; }
    void SetWidth(int16_t value) { FWidth = value; }
    int16_t Weight() const { return FWeight; }
    void SetWeight(int16_t value) { FWeight = value; }
    // Tenths of a degree, reduced below 3600 in magnitude; an orientation that followed the
    // escapement keeps following it.
    int16_t Escapement() const { return FEscapement; }
    void SetEscapement(int32_t value);
    int16_t Orientation() const { return FOrientation; }
    void SetOrientation(int32_t value) { FOrientation = ReduceAngle(value); }
    bool IsOrientationStored() const { return FOrientation != FEscapement; }

    void FillLogFont(TkwLogFont& logFont) const override;

private:
    static int16_t ReduceAngle(int32_t value) {
        return int16_t(value <= -3600 || value >= 3600 ? value % 3600 : value);
    }

    int16_t FWidth = 0, FWeight = 0, FEscapement = 0, FOrientation = 0;
};

}  // namespace ravlin
