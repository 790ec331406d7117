/*
 * Applies changes to a font description and turns it into a font request. The base class fills the
 * request from the style flags, and the extended class calls it first, then overrides only those
 * numbers that are not zero. Setting a name clears these numbers, so the name must be set before
 * them.
 */
#include "CAD/base/ExtFont.h"

#include <cstring>

#include "platform/core/TextConversion.h"

namespace ravlin {
namespace {

constexpr size_t MaxNameChars = 115;
constexpr size_t MaxLogFontFaceChars = 30;

// The first count characters (code points) of a UTF-8 text.
std::string_view FirstChars(std::string_view text, size_t count) {
    // No more bytes than that: no more characters either.
    if (text.size() <= count) return text;
    // Steps over whole code points, so the cut never splits a multi-byte character.
    size_t pos = 0;
    for (size_t n = 0; n < count && pos < text.size(); ++n) platform::NextCodePoint(text, pos);
    return text.substr(0, pos);
}

}  // namespace

void TmvFont::SetStyle(TmvFontStyles value) {
    // FStyle still holds the old style here: with upward set, a request for both leaves only
    // downward.
    if (value.Contains(fmUpward) && value.Contains(fmDownward)) {
        if (FStyle.Contains(fmUpward))
            value.Exclude(fmUpward);
        else if (FStyle.Contains(fmDownward))
            value.Exclude(fmDownward);
        else
            value.Exclude(fmUpward).Exclude(fmDownward);
    }
    FStyle = TmvFontStyles::FromBits(MaskFontFlags(uint32_t(value.Bits())));
}

void TmvFont::FillLogFont(TkwLogFont& logFont) const {
    logFont = {};
    logFont.Height = FHeight;
    // Tenths of a degree: 900 is a quarter turn, 2700 three quarters.
    if (FStyle.Contains(fmUpward))
        logFont.Escapement = logFont.Orientation = 900;
    else if (FStyle.Contains(fmDownward))
        logFont.Escapement = logFont.Orientation = 2700;
    logFont.Weight = FStyle.Contains(fmBold) ? 700 : 400;
    logFont.Italic = FStyle.Contains(fmItalic);
    logFont.Underline = FStyle.Contains(fmUnderline);
    logFont.StrikeOut = FStyle.Contains(fmStrikeOut);
    logFont.CharSet = FCharset;
    logFont.PitchAndFamily = FPitch == fpVariable ? 2 : (FPitch == fpFixed ? 1 : 0);
    logFont.FaceName = FirstChars(Name(), MaxLogFontFaceChars);
}

void TmvExtFont::SetName(std::string_view value) {
    if (value.empty()) return;
    // Every text's layout sets the face it has already: the name then stays as it is. A name
    // kept is already cut, so the same text needs no cutting.
    if (value.size() == FName.size() &&
        std::memcmp(value.data(), FName.data(), value.size()) == 0) {
        // The same name clears the numbers too, just as a different one does.
        FWidth = FWeight = FEscapement = FOrientation = 0;
        return;
    }
    if (const std::string_view name = FirstChars(value.substr(0, value.find('\0')), MaxNameChars);
        name != FName)
        FName = name;
    FWidth = FWeight = FEscapement = FOrientation = 0;
}

void TmvExtFont::SetEscapement(int32_t value) {
    // 3700 becomes 100, and -3700 becomes -100.
    const int16_t v = ReduceAngle(value);
    if (v == FEscapement) return;
    // Must run before FEscapement changes, or the two could no longer be seen to agree.
    if (FOrientation == FEscapement) FOrientation = v;
    FEscapement = v;
}

void TmvExtFont::FillLogFont(TkwLogFont& logFont) const {
    TmvFont::FillLogFont(logFont);
    if (FWidth != 0) logFont.Width = FWidth;
    if (FWeight != 0) logFont.Weight = FWeight;
    // Negative angles are brought into the positive turn: -900 gives 2700. Zero keeps what the
    // style flags chose.
    if (FEscapement != 0) logFont.Escapement = FEscapement < 0 ? FEscapement + 3600 : FEscapement;
    if (FOrientation != 0)
        logFont.Orientation = FOrientation < 0 ? FOrientation + 3600 : FOrientation;
}

}  // namespace ravlin
