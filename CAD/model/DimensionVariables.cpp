/*
 * Keeps one compile-time table of dimension variables and answers lookups in it by name, by group
 * code and by XML id. The lookups share one index, built from the table on first use and constant
 * afterwards. The pointers handed out refer to the table's own rows, so they stay valid for the
 * whole run and need no release. A key without a row gives null, which callers have to test. A new
 * variable needs a row whose name, code and id are not yet taken and whose code fits the index.
 */
#include "CAD/model/DimensionVariables.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ravlin {

namespace {

using K = TkwDimVarKind;
using D = TkwDimStyle;

// A row of a field of TkwDimStyle: the field goes to the member of its type.
template <class T>
constexpr TkwDimVarRow Row(std::string_view name, uint8_t var, int16_t code, uint8_t xmlId,
                           T D::*field, K kind, uint8_t rules = dvrNone) {
    // All five member pointers start null and the field's type picks the one to set. A field of
    // some other type would still compile and leave them all null. The kind is not derived from
    // the type, so a new row must be given a kind that fits its field.
    TkwDimVarRow row{name, kind, var, code, xmlId, rules};
    if constexpr (std::is_same_v<T, double>) row.Real = field;
    if constexpr (std::is_same_v<T, int32_t>) row.Int = field;
    if constexpr (std::is_same_v<T, bool>) row.Flag = field;
    if constexpr (std::is_same_v<T, TkwColorCAD>) row.Color = field;
    if constexpr (std::is_same_v<T, std::string>) row.Text = field;
    return row;
}

// Name, override mark, DIMSTYLE and "DSTYLE" group code, XML id, field, kind, rules.
constexpr TkwDimVarRow kRows[] = {
    Row("DIMALT", kNoDimVar, 0, 95, &D::Alt, K::Switch),
    Row("DIMALTF", kNoDimVar, 0, 96, &D::AltF, K::Real),
    Row("DIMAPOST", kNoDimVar, 0, 97, &D::APost, K::Text),
    Row("DIMASZ", vnDIMASZ, 41, 98, &D::Asz, K::Real,
        dvrEntryKeepsNonZero | dvrXmlNonNegative | dvrStyleRefusesNegative),
    Row("DIMSAH", vnDIMSAH, 173, 99, &D::Sah, K::Flag),
    Row("DIMCEN", vnDIMCEN, 141, 100, &D::Cen, K::Real),
    Row("DIMCLRD", vnDIMCLRD, 176, 101, &D::ClrD, K::Color),
    Row("DIMCLRE", vnDIMCLRE, 177, 102, &D::ClrE, K::Color),
    Row("DIMCLRT", vnDIMCLRT, 178, 103, &D::ClrT, K::Color),
    Row("DIMSD1", vnDIMSD1, 281, 104, &D::SD1, K::Flag),
    Row("DIMSD2", vnDIMSD2, 282, 105, &D::SD2, K::Flag),
    Row("DIMSE1", vnDIMSE1, 75, 106, &D::SE1, K::Flag),
    Row("DIMSE2", vnDIMSE2, 76, 107, &D::SE2, K::Flag),
    Row("DIMDEC", vnDIMDEC, 271, 108, &D::Dec, K::Int, dvrXmlDecimals),
    Row("DIMEXE", vnDIMEXE, 44, 109, &D::Exe, K::Real, dvrXmlNonNegative),
    Row("DIMEXO", vnDIMEXO, 42, 110, &D::Exo, K::Real, dvrXmlNonNegative),
    Row("DIMGAP", vnDIMGAP, 147, 111, &D::Gap, K::Real),
    Row("DIMLFAC", vnDIMLFAC, 144, 112, &D::LFac, K::Real, dvrXDataMagnitude),
    Row("DIMLWD", vnDIMLWD, 371, 113, &D::LwD, K::LineWeight),
    Row("DIMLWE", vnDIMLWE, 372, 114, &D::LwE, K::LineWeight),
    Row("DIMPOST", kNoDimVar, 0, 115, &D::Post, K::Text),
    Row("DIMSCALE", vnDIMSCALE, 40, 116, &D::Scale, K::Real, dvrEntryKeepsNonZero),
    Row("DIMTAD", vnDIMTAD, 77, 117, &D::Tad, K::Int, dvrEntryByte),
    Row("DIMTIH", vnDIMTIH, 73, 118, &D::Tih, K::Flag),
    Row("DIMTIX", vnDIMTIX, 174, 119, &D::Tix, K::Int),
    Row("DIMTOH", vnDIMTOH, 74, 120, &D::Toh, K::Flag),
    Row("DIMTXT", vnDIMTXT, 140, 121, &D::Txt, K::Real, dvrXDataMagnitude),
    // The arrows' XML attributes name blocks and belong to styles only.
    {"DIMBLK", K::Arrow, vnDIMBLK, 342, 0},
    {"DIMBLK1", K::Arrow, vnDIMBLK1, 343, 0},
    {"DIMBLK2", K::Arrow, vnDIMBLK2, 344, 0},
    {"DIMLDRBLK", K::Arrow, vnDIMLRBLK, 341, 0},
    // A header names the text style; entries and extended data give its record's handle.
    {"DIMTXSTY", K::TextStyle, vnDIMTXSTY, 340, 0},
};

// The highest group code in the table, that of DIMLWE. A row above it would be left out of both
// code lookups without an error, so it has to grow with the table.
constexpr int16_t kMaxCode = 372;

// In the two arrays the position is the key and null means no row. OfXmlId has 256 places, one for
// each value a uint8_t can take.
struct TkwDimVarIndex {
    std::unordered_map<std::string_view, const TkwDimVarRow*> ByName;
    std::vector<const TkwDimVarRow*> ByCode;
    std::array<const TkwDimVarRow*, kMaxCode + 1> OfCode{};
    std::array<const TkwDimVarRow*, 256> OfXmlId{};
};

const TkwDimVarIndex& Index() {
    static const TkwDimVarIndex index = [] {
        TkwDimVarIndex x;
        for (const TkwDimVarRow& row : kRows) {
            // A repeated name would keep its first row here, while a repeated code or id would
            // keep its last one below.
            x.ByName.emplace(row.Name, &row);
            // Rows with code 0, such as DIMALT, can still be found by name and XML id.
            if (row.Code > 0 && row.Code <= kMaxCode) {
                x.ByCode.push_back(&row);
                x.OfCode[size_t(row.Code)] = &row;
            }
            // Without this test the rows that have no attribute would fill place 0, and a lookup
            // of id 0 would find DIMTXSTY.
            if (row.XmlId != 0) x.OfXmlId[row.XmlId] = &row;
        }
        // The table follows the XML ids, not the codes: DIMSCALE with code 40 stands well below
        // DIMASZ with 41 but must come before it here.
        std::sort(x.ByCode.begin(), x.ByCode.end(),
                  [](const TkwDimVarRow* a, const TkwDimVarRow* b) { return a->Code < b->Code; });
        return x;
    }();
    return index;
}

}  // namespace

std::span<const TkwDimVarRow> DimVarRows() {
    return kRows;
}

std::span<const TkwDimVarRow* const> DimVarRowsByCode() {
    return Index().ByCode;
}

const TkwDimVarRow* DimVarOfName(std::string_view name) {
    const auto& byName = Index().ByName;
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

const TkwDimVarRow* DimVarOfCode(int32_t code) {
    // The range is tested before the array is read, so a negative or large code, such as 1070,
    // gives null.
    return code > 0 && code <= kMaxCode ? Index().OfCode[size_t(code)] : nullptr;
}

const TkwDimVarRow* DimVarOfXmlId(uint8_t id) {
    return Index().OfXmlId[id];
}

}  // namespace ravlin
