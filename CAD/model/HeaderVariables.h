#pragma once
// The variables of a DXF file's HEADER section that a drawing keeps or a writer writes, one row
// each: the name, the group code of the value, how the value is held and the field of
// TkwHeadVarStruct it sets. The rows stand in the order a writer writes them; the DXF reader
// finds them by name. A dimension variable's field and conversions are in its row of the
// dimension-variable table.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CAD/base/HeaderVars.h"

namespace ravlin {

struct TkwDimVarRow;

// How a variable's value is held and converted.
enum class TkwHeadVarKind : uint8_t {
    Real,
    Int,
    Flag,        // written 0 or 1, on at any value but 0
    Text,        // a name or a text
    Point,       // 10, 20, 30
    Color,       // an index colour in files
    LineWeight,  // millimetres here, a line-weight code in files
    AttMode,     // TkwAttributeMode
    Dim,         // a dimension variable
    Version,     // the version's text
    CodePage,    // the code page's DXF name
    HandSeed,    // the next free handle
    ClipFrame,   // 0, 1 or 2; older files give 280 for 290
    Limits,      // a corner of the drawing's limits, written by a writer from the drawing
};

// Where a variable serves, and what a place does with its value beyond storing it.
enum TkwHeadVarRule : uint8_t {
    hvrRead = 1,          // the DXF reader keeps it
    hvrWritten = 2,       // a writer writes it
    hvrTrimmed = 4,       // read without surrounding blanks
    hvrZeroIsOne = 8,     // 0 is read as 1
    hvrTableName = 16,    // written as a valid table name of the version
    hvrFromDrawing = 32,  // a writer takes the value from the drawing, not the header record
    hvrBoth = hvrRead | hvrWritten,
};

struct TkwHeadVarRow {
    std::string_view Name;  // with its "$"
    TkwHeadVarKind Kind;
    int16_t Code;  // group code of the value, of X for a point
    uint8_t Rules = hvrBoth;
    double TkwHeadVarStruct::*Real = nullptr;
    int32_t TkwHeadVarStruct::*Int = nullptr;
    bool TkwHeadVarStruct::*Flag = nullptr;
    std::string TkwHeadVarStruct::*Text = nullptr;
    TFPoint TkwHeadVarStruct::*Point = nullptr;

    bool Has(TkwHeadVarRule rule) const { return (Rules & rule) == rule; }
    // The row of a dimension variable; null for the others.
    const TkwDimVarRow* DimRow() const;
};

// Every row, in the order a writer writes them; rows that are only read come last.
std::span<const TkwHeadVarRow> HeadVarRows();
// The row the DXF reader keeps for a name with its "$", in any case; null for other names.
const TkwHeadVarRow* HeadVarOfName(std::string_view name);

}  // namespace ravlin
