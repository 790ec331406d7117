/*
 * Keeps one constant table of header variables and two ways into it: the whole table in writing
 * order, and a search by name among the rows marked as read. Small constexpr builders fill the
 * rows, so the table is complete before the program runs and a row's address stays valid until it
 * ends. A row either points to a field of the header record or leaves its field pointers null, in
 * which case its kind says how the value is found. Dimension variables take that second way,
 * through a lookup in their own table.
 */
#include "CAD/model/HeaderVariables.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "CAD/base/TextUtils.h"
#include "CAD/model/DimensionVariables.h"

namespace ravlin {

namespace {

using HK = TkwHeadVarKind;
using HV = TkwHeadVarStruct;

// A row of a field of the header record: the field goes to the member of its type.
template <class T>
constexpr TkwHeadVarRow HeadRow(std::string_view name, HK kind, int16_t code, T HV::*field,
                                uint8_t rules = hvrBoth) {
    // The compile-time branches let one template serve five field types: a pointer to a double
    // member could not be assigned to the other row members, so the branches that do not match
    // must not be compiled. For &HV::CELTScale just Real is set. A field of a sixth type would
    // compile too, but leave every pointer null.
    TkwHeadVarRow row{name, kind, code, rules};
    if constexpr (std::is_same_v<T, double>) row.Real = field;
    if constexpr (std::is_same_v<T, int32_t>) row.Int = field;
    if constexpr (std::is_same_v<T, bool>) row.Flag = field;
    if constexpr (std::is_same_v<T, std::string>) row.Text = field;
    if constexpr (std::is_same_v<T, TFPoint>) row.Point = field;
    return row;
}

// The field pointers stay null here, so code using such a row has to go by Kind before it follows
// a pointer.
constexpr TkwHeadVarRow HeadOther(std::string_view name, HK kind, int16_t code,
                                  uint8_t rules = hvrBoth) {
    return {name, kind, code, rules};
}

// A header gives a dimension variable's number as 40, an integer as 70, a name as 1.
constexpr TkwHeadVarRow HeadDim(std::string_view name, int16_t code) {
    return {name, HK::Dim, code, hvrBoth};
}

// A new row takes its place by writing order, and its name must be in capitals, since the lookup
// raises the searched name to capitals before comparing.
constexpr TkwHeadVarRow kHeadRows[] = {
    HeadOther("$ACADVER", HK::Version, 1),
    HeadOther("$DWGCODEPAGE", HK::CodePage, 3),
    HeadOther("$CECOLOR", HK::Color, 62),
    HeadRow("$CLAYER", HK::Text, 8, &HV::CLayer),
    HeadRow("$CELTYPE", HK::Text, 6, &HV::CELType),
    HeadRow("$CELTSCALE", HK::Real, 40, &HV::CELTScale),
    HeadRow("$CELWEIGHT", HK::LineWeight, 370, &HV::CELWeight),
    HeadDim("$DIMALT", 70),
    HeadDim("$DIMALTF", 40),
    HeadDim("$DIMAPOST", 1),
    HeadDim("$DIMSCALE", 40),
    HeadDim("$DIMASZ", 40),
    HeadDim("$DIMCLRD", 70),
    HeadDim("$DIMCLRE", 70),
    HeadDim("$DIMCLRT", 70),
    HeadDim("$DIMEXE", 40),
    HeadDim("$DIMEXO", 40),
    HeadDim("$DIMGAP", 40),
    HeadDim("$DIMLFAC", 40),
    HeadDim("$DIMDEC", 70),
    HeadDim("$DIMTAD", 70),
    HeadDim("$DIMCEN", 40),
    HeadDim("$DIMTIH", 70),
    HeadDim("$DIMTIX", 70),
    HeadDim("$DIMTOH", 70),
    HeadDim("$DIMSE1", 70),
    HeadDim("$DIMSE2", 70),
    HeadDim("$DIMSD1", 70),
    HeadDim("$DIMSD2", 70),
    HeadDim("$DIMLWD", 70),
    HeadDim("$DIMLWE", 70),
    HeadDim("$DIMPOST", 1),
    HeadDim("$DIMSAH", 70),
    HeadDim("$DIMBLK", 1),
    HeadDim("$DIMBLK1", 1),
    HeadDim("$DIMBLK2", 1),
    HeadDim("$DIMLDRBLK", 1),
    HeadRow("$DIMSTYLE", HK::Text, 2, &HV::DimStyle, hvrBoth | hvrTrimmed),
    HeadDim("$DIMTXT", 40),
    {"$DIMTXSTY", HK::Dim, 7, hvrBoth | hvrTableName},
    HeadRow("$TEXTSIZE", HK::Real, 40, &HV::TextSize),
    HeadRow("$TEXTSTYLE", HK::Text, 7, &HV::TextStyle, hvrBoth | hvrTableName),
    HeadOther("$HANDSEED", HK::HandSeed, 5),
    HeadRow("$FILLETRAD", HK::Real, 40, &HV::FilletRadius),
    HeadRow("$INSUNITS", HK::Int, 70, &HV::InsUnits),
    HeadOther("$LIMMIN", HK::Limits, 10, hvrWritten | hvrFromDrawing),
    HeadOther("$LIMMAX", HK::Limits, 10, hvrWritten | hvrFromDrawing),
    HeadRow("$LTSCALE", HK::Real, 40, &HV::LTScale, hvrBoth | hvrZeroIsOne | hvrFromDrawing),
    HeadRow("$MEASUREMENT", HK::Flag, 70, &HV::Measurement),
    HeadOther("$ATTMODE", HK::AttMode, 70),
    HeadRow("$PDMODE", HK::Int, 70, &HV::PointDisplayMode),
    HeadRow("$PDSIZE", HK::Real, 40, &HV::PointDisplaySize),
    HeadOther("$PLIMMIN", HK::Limits, 10, hvrWritten | hvrFromDrawing),
    HeadOther("$PLIMMAX", HK::Limits, 10, hvrWritten | hvrFromDrawing),
    HeadRow("$TILEMODE", HK::Int, 70, &HV::TileMode, hvrBoth | hvrFromDrawing),
    HeadRow("$UCSORG", HK::Point, 10, &HV::UCSORG),
    HeadRow("$UCSXDIR", HK::Point, 10, &HV::UCSXDir),
    HeadRow("$UCSYDIR", HK::Point, 10, &HV::UCSYDir),
    HeadRow("$INSBASE", HK::Point, 10, &HV::InsBase),
    HeadOther("$XCLIPFRAME", HK::ClipFrame, 290),
    // Read, never written: a writer gives the limits instead.
    HeadRow("$EXTMIN", HK::Point, 10, &HV::ExtMim, hvrRead),
    HeadRow("$EXTMAX", HK::Point, 10, &HV::ExtMax, hvrRead),
};

}  // namespace

const TkwDimVarRow* TkwHeadVarRow::DimRow() const {
    // The dimension table knows its names without the "$", so "$DIMALT" is looked up as "DIMALT".
    return Kind == HK::Dim ? DimVarOfName(Name.substr(1)) : nullptr;
}

std::span<const TkwHeadVarRow> HeadVarRows() {
    return kHeadRows;
}

const TkwHeadVarRow* HeadVarOfName(std::string_view name) {
    // Built at the first call and kept; the language makes this initialisation happen once even
    // when several threads arrive together. The pointers lead into the constant table, so they do
    // not go stale.
    static const std::vector<const TkwHeadVarRow*> read = [] {
        std::vector<const TkwHeadVarRow*> v;
        // Rows that are just written, such as "$LIMMIN", are left out, so the reader gets null for
        // them.
        for (const TkwHeadVarRow& row : kHeadRows)
            if (row.Has(hvrRead)) v.push_back(&row);
        // The binary search below needs this same order; changing one comparison without the other
        // would lose names.
        std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->Name < b->Name; });
        return v;
    }();
    const std::string key = UpperCaseAscii(name);
    const auto it = std::lower_bound(read.begin(), read.end(), key,
                                     [](auto* row, const std::string& k) { return row->Name < k; });
    // The search stops at the first name not less than the key, which may be a different one:
    // "$DIMA" stops at "$DIMALT", and the comparison turns that into null.
    return (it != read.end() && (*it)->Name == key) ? *it : nullptr;
}

}  // namespace ravlin
