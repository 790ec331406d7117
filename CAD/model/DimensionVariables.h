#pragma once
// The dimension variables, one row each: the header variable's name, the group code of a
// DIMSTYLE entry and of "DSTYLE" extended data, the XML id, the variable an override marks and
// the field of TkwDimStyle it sets. The DXF header, the DIMSTYLE entry, the override object's
// extended data, the header's XML form and the DWG header's field list (by name, in the order
// of each version) all read it. Where those places convert a value differently, the row's
// rules say so.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CAD/base/Enums.h"
#include "CAD/base/HeaderVars.h"

namespace ravlin {

// How a variable's value is held.
enum class TkwDimVarKind : uint8_t {
    Real,
    Int,
    Flag,        // on only at 1
    Switch,      // on at any value but 0
    Color,       // an index colour in files
    LineWeight,  // millimetres here, hundredths of a millimetre in files
    Text,
    Arrow,      // an arrow kind here, a block name in a header, a block record's handle elsewhere
    TextStyle,  // the style's text style: not a field of TkwDimStyle
};

// What a place does with a value beyond storing it, where the places differ.
enum TkwDimVarRule : uint8_t {
    dvrNone = 0,
    dvrEntryKeepsNonZero = 1,      // a DIMSTYLE entry ignores 0
    dvrXDataMagnitude = 2,         // "DSTYLE" data is taken without its sign
    dvrXmlNonNegative = 4,         // the XML form refuses a negative value
    dvrXmlDecimals = 8,            // the XML form takes 0 to 8
    dvrStyleRefusesNegative = 16,  // the style refuses a negative value or NaN
    dvrEntryByte = 32,  // DIMSTYLE entries and "DSTYLE" data give a TkwDimTextPosVert, a byte
};

constexpr uint8_t kNoDimVar = 0xFF;

struct TkwDimVarRow {
    std::string_view Name;  // the header variable without its "$"
    TkwDimVarKind Kind;
    uint8_t Var;    // the TkwDimNameVal an override marks; kNoDimVar when it marks none
    int16_t Code;   // group code in a DIMSTYLE entry and in "DSTYLE" data; 0 when it has none
    uint8_t XmlId;  // id of its XML attribute; 0 when it has none
    uint8_t Rules = dvrNone;
    // The field, by kind; an arrow is the TkwArrows slot of Var.
    double TkwDimStyle::*Real = nullptr;
    int32_t TkwDimStyle::*Int = nullptr;
    bool TkwDimStyle::*Flag = nullptr;
    TkwColorCAD TkwDimStyle::*Color = nullptr;
    std::string TkwDimStyle::*Text = nullptr;

    bool Has(TkwDimVarRule rule) const { return (Rules & rule) != 0; }
};

// Every row, in the order of their XML ids and then the rows without one.
std::span<const TkwDimVarRow> DimVarRows();
// The rows with a DIMSTYLE group code, in the order of their codes.
std::span<const TkwDimVarRow* const> DimVarRowsByCode();
// The row of a header variable (without "$", upper case), of a group code, of an XML id.
const TkwDimVarRow* DimVarOfName(std::string_view name);
const TkwDimVarRow* DimVarOfCode(int32_t code);
const TkwDimVarRow* DimVarOfXmlId(uint8_t id);

}  // namespace ravlin
