#pragma once
// Values and small conversions that the DWG format fixes: dates, code-page numbers and a few
// bit and byte routines shared by the DWG reader and writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

// Days since 1899-12-30 00:00, the fraction being the time of day.
using TDateTime = double;

// Date: a Julian day number; Time: milliseconds since the day's midnight.
struct TTimeStamp {
    int32_t Time = 0;
    int32_t Date = 0;
    bool operator==(const TTimeStamp&) const = default;
};

// Julian day numbers that stand for a calendar day from 0001-01-01 to 9999-12-31.
inline constexpr int32_t MinDWGJulianDay = 1721426;
inline constexpr int32_t MaxDWGJulianDay = 5373484;

// The one conversion of DWG dates, used by every reader and the writer. A DWG date is the Julian
// day number of the calendar day and the milliseconds since its midnight, taken as stored: no
// time-zone or fixed shift is applied either way, so a date read and written back is unchanged.
// A zero DateTime gives Day 0 and MSec 0.
void DateTimeToDWGDate(TDateTime dateTime, int32_t& day, int32_t& msec);
// Default when Day is not a valid Julian day or the result leaves the calendar.
TDateTime DWGDateToDateTime(int32_t day, int32_t msec, TDateTime def);
// The stamp's date less Hours hours; Default when that is not a valid date.
TDateTime TimeStampToDateTimeDef(const TTimeStamp& stamp, double hours, TDateTime def);
void MakeTimeStamp(int32_t date, int32_t time, TTimeStamp& stamp);

// Windows code pages by DWG code-page number 0..60 (0: none assigned).
inline constexpr int DWGCodePageCount = 61;
extern const uint16_t DWGCodePages[DWGCodePageCount];

// DWGCodePages[Index] for 0..60, Default for larger indexes.
uint32_t DWGCodePageIndexToCodePage(uint32_t index, uint32_t def);
// The first row holding CodePage, else 0. With UseLocale, CodePage 0 (and a code page not in
// the table) stands for LocaleCodePage, the ANSI code page of the user's locale.
uint32_t CodePageToDWGCodePageIndex(uint32_t codePage, bool useLocale, uint32_t localeCodePage);
// As above with the process-wide ANSI code page as the locale's.
uint32_t CodePageToDWGCodePageIndex(uint32_t codePage, bool useLocale);
// The DXF name of a code page, 0 standing for the ANSI code page; "ANSI_" and the number when
// it has none.
std::string CodePageToDXFName(int32_t codePage);

// Handle reference codes: 6 the reference + 1, 8 the reference - 1, 10 the reference + an
// offset, 12 the reference - an offset.
TkwDWGHandle MakeDWGHandle(uint8_t code, uint64_t value);
// The code and offset that lead from Reference to Target; answers the offset.
uint64_t GetDWGHandleOffset(TkwDWGHandle& ref, uint64_t target, uint64_t reference);

// The handle a reference stands for: codes 6, 8, 10 and 12 count from the
// reference handle, the others are the value itself.
inline uint64_t DwgResolveHandle(uint8_t code, uint64_t value, uint64_t reference) {
    switch (code) {
        case 6:
            return reference + 1;
        case 8:
            return reference - 1;
        case 10:
            return reference + value;
        case 12:
            return reference - value;
        default:
            return value;
    }
}

// "AutoCAD 2000" when Long, else "AC1015".
std::string GetDWGVersionName(TkwDWGVersion version, bool isLong);

// Arrowhead kinds 0..20 index ArrowBlockNames one row on; 255 (-1) is row 0, the empty name.
// A name not in the table gives 19, the user arrow; the empty name gives Default.
uint8_t GetArrowTypeByName(std::string_view name, uint8_t def);
std::string_view GetArrowBlockName(uint8_t kind);

inline constexpr int64_t BytesToBits64(int64_t count) {
    return count * 8;
}
inline constexpr uint32_t MaskFlags15(uint32_t flags) {
    return flags & 0x7FFF;
}
inline constexpr uint32_t UnmaskFlags15(uint32_t flags) {
    return flags & 0x7FFF;
}
inline constexpr uint16_t MakeWordFromBytes(uint8_t hi, uint8_t lo) {
    return static_cast<uint16_t>((hi << 8) | lo);
}
inline constexpr uint16_t MakeWordFromBytes2(uint8_t hi, uint8_t lo) {
    return MakeWordFromBytes(hi, lo);
}
// The two lowest bytes exchanged, the upper 16 bits kept.
inline constexpr uint32_t SwapWordBytes(uint32_t v) {
    return (v & 0xFFFF0000u) | ((v & 0xFF) << 8) | ((v >> 8) & 0xFF);
}
inline constexpr uint32_t SwapDWordBytes(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
inline void SwapBytes(uint8_t& a, uint8_t& b) {
    uint8_t t = a;
    a = b;
    b = t;
}
inline constexpr bool ByteToBool(uint8_t b) {
    return b != 0;
}

// Low 32 bits: first byte * 256 + second (a one-byte text gives that byte); high 32 bits: the
// second (or only) byte; an empty text gives low 0 and high -1.
int64_t DecodeDoubleByteText(std::string_view text);

// The first occurrence of Pattern in Buffer, with its Offset; nullptr (Offset 0) when there is
// none.
const uint8_t* FindBytes(const uint8_t* buffer, const uint8_t* pattern, size_t bufLen,
                         size_t& offset, size_t patLen);

}  // namespace ravlin
