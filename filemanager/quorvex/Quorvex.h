#pragma once
// quorvex: the drawing version converter the file manager loads from its own folder. Its two
// calls take the source path, the target path and a version code of the table below. This one
// reads DWG and DXF drawings with the engine's readers and writes what the engine's writers
// write: DXF R12 to R2013 and DWG R2000 and R2004. DWF, as source or target, and every other
// version fail with a result of their own and leave no target behind.
#include <cstdint>
#include <string_view>

namespace quorvex {

enum class TTargetFormat : uint8_t { Dwg, Dxf, Dwf };

// One item of the file manager's "to DWG ", "to DXF" and "to DWF" menus: its caption, the
// code handed to the library and the version text of the files of that version.
struct TVersionCode {
    TTargetFormat Format;
    const char* Caption;
    int32_t Code;
    std::string_view FileVersion;
};

inline constexpr TVersionCode kVersionCodes[] = {
    {TTargetFormat::Dwg, "R2013/2014", 60, "AC1027"},
    {TTargetFormat::Dwg, "R20010-2012", 48, "AC1024"},
    {TTargetFormat::Dwg, "R 2007/2009", 36, "AC1021"},
    {TTargetFormat::Dwg, "R 2004-2006", 24, "AC1018"},
    {TTargetFormat::Dwg, "R 2000", 12, "AC1015"},
    {TTargetFormat::Dwg, "R 14", 8, "AC1014"},
    {TTargetFormat::Dwg, "R 12", -3, "AC1009"},
    {TTargetFormat::Dxf, "R2013/2014", 61, "AC1027"},
    {TTargetFormat::Dxf, "R2010-2012", 49, "AC1024"},
    {TTargetFormat::Dxf, "R 2007-2009", 37, "AC1021"},
    {TTargetFormat::Dxf, "R 2004-2006", 25, "AC1018"},
    {TTargetFormat::Dxf, "R 2000-2002", 13, "AC1015"},
    {TTargetFormat::Dxf, "R 14", 9, "AC1014"},
    {TTargetFormat::Dxf, "R 12", 1, "AC1009"},
    {TTargetFormat::Dxf, "R 10", -4, "AC1006"},
    {TTargetFormat::Dxf, "R 9", -5, "AC1004"},
    {TTargetFormat::Dwf, "Ver. 4.2", 42, "4.2"},
    {TTargetFormat::Dwf, "Ver. 5.5", 55, "5.5"},
    {TTargetFormat::Dwf, "Ver. 6.0", 600, "6.0"},
};

// What a call answers.
enum TConvertResult : int32_t {
    crConverted = 0,
    crBadArguments = 1,        // a path missing or empty
    crUnsupportedVersion = 2,  // a code of no table row, or a version this library cannot write
    crUnsupportedSource = 3,   // a DWF file, or a file that is no drawing of a readable version
    crReadFailed = 4,          // the source could not be read
    crWriteFailed = 5,         // the target could not be written
};

// The row of a code; null for a code of no row.
constexpr const TVersionCode* FindVersionCode(int32_t code) {
    for (const TVersionCode& row : kVersionCodes)
        if (row.Code == code) return &row;
    return nullptr;
}

}  // namespace quorvex

// The library's calls, looked up by name.
using TQuorvexConvert = int32_t (*)(const char* source, const char* target, int32_t version);
extern "C" {
// A DWG or DXF drawing into the version of the code.
int32_t DWG2DWG(const char* source, const char* target, int32_t version);
// A DWF file into a drawing: no DWF reader exists here, so it always fails.
int32_t DWF2DWG(const char* source, const char* target, int32_t version);
}
