#pragma once
// Typed values of XML nodes (TkwData) and the text conversions the XML model, the drawing XML
// and the SVG reader share: lenient number reading, XML entities and character references,
// units of measurement, colour values and names, SVG attribute tags and Base64.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/StringList.h"
#include "platform/core/Exception.h"

namespace ravlin {

// The conversion error of typed values: type mismatches carry "Incorrect type value!".
class EkwConvertError : public platform::Exception {
public:
    explicit EkwConvertError(const std::string& message) : platform::Exception(message) {}
};

inline constexpr const char* kIncorrectTypeValue = "Incorrect type value!";

enum TkwUnitsOfMeasurements : uint8_t {
    umUndefined,
    umPR,
    umPX,
    umMM,
    umCM,
    umM,
    umIN,
    umPT,
    umPC,
    umEM
};

enum TkwTagID : uint8_t {
    idUndefined,
    idCX,
    idCY,
    idR,
    idRX,
    idRY,
    idStyle,
    idX1,
    idY1,
    idX2,
    idY2,
    idX,
    idY,
    idDX,
    idDY,
    idPoints,
    idWidth,
    idHeight,
    idD,
    idPathLength,
    idId,
    idHref,
    idTransform,
    idViewBox,
    idPreserveAspectRatio,
    idClass,
    idClipPath,
    idStroke,
    idStrokeWidth,
    idStrokeLinecap,
    idStrokeLinejoin,
    idStrokeMiterlimit,
    idStrokeDasharray,
    idStrokeDashoffset,
    idStrokeOpacity,
    idVectorEffect,
    idFill,
    idFillOpacity,
    idFillRule,
    idGradientUnits,
    idGradientTransform,
    idSpreadMethod,
    idFX,
    idFY,
    idStopColor,
    idStopOpacity,
    idOffset,
    idPatternUnits,
    idPatternContentUnits,
    idFont,
    idFontFamily,
    idFontStyle,
    idFontWeight,
    idFontSize,
    idFontVariant,
    idFontStretch,
    idTextAnchor,
    idTextDecoration,
    idDisplay,
    idVisibility,
    idOpacity
};

// A tagged value: text as read from a file, or a typed value written by code. Reading a typed
// value from text converts once and keeps the result in place of the text, unless the text
// carries a unit of measurement.
class TkwData {
public:
    TkwData();
    TkwData(const TkwData& other);
    TkwData& operator=(const TkwData& other);
    ~TkwData();

    void Assign(const TkwData& source);
    // Compares the two ValueAsStr texts, ordinally or ignoring ASCII letter case.
    int Compare(const TkwData& other, bool caseSensitivity) const;

    TkwDataType ValueType() const { return FType; }
    TkwUnitsOfMeasurements Measurements() const;
    bool IsEmptyText() const { return FType == dtUndefined || (FType == dtString && FStr.empty()); }

    bool ValueAsBool();
    uint8_t ValueAsByte();
    uint16_t ValueAsWord();
    int32_t ValueAsInt();
    int64_t ValueAsInt64();
    uint64_t ValueAsHandle();
    uint32_t ValueAsColor();
    TkwColorCAD ValueAsColorCAD();
    float ValueAsSingle();
    double ValueAsDouble();
    uintptr_t ValueAsPointer();
    std::string ValueAsStr() const;
    std::string ValueAsText() const;
    TPoint ValueAsPoint();
    TF2DPoint ValueAsF2DPoint();
    TFPoint ValueAsFPoint();
    TRect ValueAsRect();
    TF2DRect ValueAsF2DRect();
    TFRect ValueAsFRect();
    TkwVersion ValueAsVersion();

    void SetValueAsBool(bool v);
    void SetValueAsByte(uint8_t v);
    void SetValueAsWord(uint16_t v);
    void SetValueAsInt(int32_t v);
    void SetValueAsInt64(int64_t v);
    void SetValueAsHandle(uint64_t v);
    void SetValueAsColor(uint32_t v);
    void SetValueAsColorCAD(const TkwColorCAD& v);
    void SetValueAsSingle(float v);
    void SetValueAsDouble(double v);
    void SetValueAsPointer(uintptr_t v);
    void SetValueAsStr(std::string_view v);
    void SetValueAsStr(std::string&& v);
    void SetValueAsStr(const char* v) { SetValueAsStr(std::string_view(v)); }
    void SetValueAsStr(const std::string& v) { SetValueAsStr(std::string_view(v)); }
    // Replaces the five XML entities by their characters first.
    void SetValueAsText(std::string_view v);
    void SetValueAsPoint(const TPoint& v);
    void SetValueAsF2DPoint(const TF2DPoint& v);
    void SetValueAsFPoint(const TFPoint& v);
    void SetValueAsRect(const TRect& v);
    void SetValueAsF2DRect(const TF2DRect& v);
    void SetValueAsFRect(const TFRect& v);
    void SetValueAsVersion(const TkwVersion& v);

    // The stored text of a dtString value; nullptr for any other type. Lets the parser append
    // content without copies.
    std::string* StringStorage() { return FType == dtString ? &FStr : nullptr; }
    const std::string* StringStorage() const { return FType == dtString ? &FStr : nullptr; }

private:
    struct Extra;  // the structured values
    void ChangeType(TkwDataType t);
    [[noreturn]] static void Mismatch();
    template <typename T>
    T ReadScalar(TkwDataType t);

    TkwDataType FType = dtUndefined;
    union {
        bool b;
        uint8_t u8;
        uint16_t u16;
        int32_t i32;
        int64_t i64;
        uint32_t u32;
        uint64_t u64;
        float f;
        double d;
        int32_t pt[2];
    } FNum{};
    std::string FStr;
    std::unique_ptr<Extra> FExtra;
};

// Lenient number reading with "." as decimal separator: the longest prefix that passes
// CheckNumberSyntax is converted; "12.5mm" gives 12.5, "abc" gives 0.
double StrToFloatDot(std::string_view text);
// True when a syntax error was found; pos (1-based) is left at the offending character.
bool CheckNumberSyntax(std::string_view text, int count, bool inExponent, int& pos);

// Entity indices 0..n (n outside 0..8 means 8): decode replaces entities by characters in one
// left-to-right pass, encode replaces characters by entities.
void ReplaceXMLEntities(bool decode, std::string& text, int n);
std::string EncodeXMLText(std::string_view text);
std::string DecodeXMLText(std::string_view text);
// Numeric character references: to characters, or to the drawing text escape \U+XXXX. A
// reference that is not a valid number or code point stays as it is; "&#;" is removed.
std::string ConvertCharRefs(std::string_view text, bool toChar);

TkwUnitsOfMeasurements StrToUnitsOfMeasurements(std::string_view text);

// Colour values: a platform colour with red in the low byte.
uint32_t ParseColorValue(std::string_view text);
uint32_t ColorByName(std::string_view name);  // 0xRRGGBB, 0 when unknown
uint32_t ExpandShortHexColor(std::string_view text);

TkwTagID GetTagIDByName(std::string_view name);
const std::string& TagName(TkwTagID tag);

bool GetCodePageByCharsetName(std::string_view name, int32_t& codePage);
std::string NormalizeHexPrefix(std::string_view text);

// Sets the list's line break (its delimiter) to delimiter when text is empty or holds it;
// otherwise to a blank, or to "," when delimiter is not a comma and text holds one.
void ChooseDelimiter(TkwStringList& list, std::string_view text, std::string_view delimiter);
// Splits text into the list at its line break; with a blank, empty items are dropped.
void SetTextWithDelimiter(TkwStringList& list, std::string_view text);

// Base64 text as one string, or as lines read one after the other; other characters skipped.
std::string DecodeBase64(std::string_view text);
std::string DecodeBase64(const std::vector<std::string>& lines);

}  // namespace ravlin
