#pragma once
// tavrel: the drawing properties of DWG files for the file manager. Its one call fills a fixed
// record from the DWGPROPS record of an R2000 drawing; the summary section of R2004 and later
// drawings is read through the same engine libraries. Texts are UTF-8, each field cut at a
// character boundary to its width; a field that fills its whole width has no terminating zero.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ravlin {
class TkwCADExtendedData;
struct TkwDWGSummaryInfo;
}  // namespace ravlin

namespace tavrel {

struct DwgAttrRecord {
    char Title[80];
    char Subject[80];
    char Author[80];
    char Comments[2048];
    char Keywords[256];
    char Reserved1[40];
    char Revision[8];
    char Reserved2[104];
    char Custom[10][80];  // each "name=value"; "=" for an unused cell
};
static_assert(sizeof(DwgAttrRecord) == 3496);
static_assert(offsetof(DwgAttrRecord, Keywords) == 0x8F0);
static_assert(offsetof(DwgAttrRecord, Revision) == 0xA18);
static_assert(offsetof(DwgAttrRecord, Custom) == 0xA88);

// The call of the outside library: 0 when the file is an R2000 drawing whose DWGPROPS record was
// read into the record; 1 when the file cannot be read, 2 when it is no readable R2000 drawing
// or has no such record. The record is zeroed first in every case.
int32_t GetDwgAttributes(const char* path, DwgAttrRecord* record);
// The same from the file's bytes.
int32_t GetDwgAttributes(std::span<const uint8_t> file, DwgAttrRecord& record);
// The record from the pairs of a DWGPROPS record: 2 title, 3 subject, 4 author, 6 comments,
// 7 keywords, 9 revision, 300 to 309 the custom cells.
void FillDwgAttrRecord(const ravlin::TkwCADExtendedData& pairs, DwgAttrRecord& record);
// The text of a field, up to its first zero byte or its width.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return {field, n};
}

// The summary section of an R2004 to R2018 drawing. False when the file is not such a drawing
// or its structure is damaged; a drawing without the section, or with a damaged one, reads
// empty (true, info.Read false).
bool GetDwgSummary(std::span<const uint8_t> file, ravlin::TkwDWGSummaryInfo& info);

}  // namespace tavrel
