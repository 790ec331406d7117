/*
 * Converts between the program's values and the forms a DWG file stores: dates, code-page numbers,
 * handle references, version names and arrowhead names. Most of the conversions are table lookups
 * or plain arithmetic that keep no state between calls. Out-of-range input is mostly answered with
 * a default passed by the caller or a fixed fallback row, so callers get a usable value rather
 * than an error.
 */
#include "CAD/base/DwgCodes.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "CAD/base/CodePageNames.h"
#include "CAD/base/Constants.h"
#include "CAD/base/TextUtils.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// The Julian day number of 1899-12-30, day 0 of TDateTime.
constexpr int64_t kJulianDayOfDateZero = 2415019;
constexpr double kMSecPerDay = 86400000.0;

// The upper bound is the midnight after the last day and is excluded, so any time of day on that
// last day still passes. The finiteness test rejects NaN and infinities before the value is
// converted to an integer.
bool IsValidDate(TDateTime d) {
    return std::isfinite(d) && d >= double(MinDWGJulianDay - kJulianDayOfDateZero) &&
           d < double(MaxDWGJulianDay + 1 - kJulianDayOfDateZero);
}

}  // namespace

void DateTimeToDWGDate(TDateTime dateTime, int32_t& day, int32_t& msec) {
    day = 0;
    msec = 0;
    if (dateTime == 0 || !IsValidDate(dateTime)) return;
    // Rounding down rather than towards zero keeps the milliseconds non-negative for dates before
    // day 0: -1.25 splits into day -2 and 0.75 of a day, which is stored as 2415017 and 64800000.
    double whole = std::floor(dateTime);
    int64_t ms = std::llround((dateTime - whole) * kMSecPerDay);
    int64_t d = static_cast<int64_t>(whole) + kJulianDayOfDateZero;
    if (ms >= static_cast<int64_t>(kMSecPerDay)) {  // rounded up to the next midnight
        ms -= static_cast<int64_t>(kMSecPerDay);
        ++d;
    }
    day = static_cast<int32_t>(d);
    msec = static_cast<int32_t>(ms);
}

TDateTime DWGDateToDateTime(int32_t day, int32_t msec, TDateTime def) {
    // A stored day of 0, which DateTimeToDWGDate writes for an empty date, is below the minimum
    // and so comes back as the default.
    if (day < MinDWGJulianDay || day > MaxDWGJulianDay) return def;
    TDateTime d = double(day - kJulianDayOfDateZero) + msec / kMSecPerDay;
    return IsValidDate(d) ? d : def;
}

TDateTime TimeStampToDateTimeDef(const TTimeStamp& stamp, double hours, TDateTime def) {
    if (stamp.Date < MinDWGJulianDay || stamp.Date > MaxDWGJulianDay) return def;
    // Positive hours move the result earlier, possibly into the previous day: a time of 3600000
    // (01:00) less 2 hours becomes 23:00 of the day before.
    TDateTime d =
        double(stamp.Date - kJulianDayOfDateZero) + stamp.Time / kMSecPerDay - hours / 24.0;
    return IsValidDate(d) ? d : def;
}

void MakeTimeStamp(int32_t date, int32_t time, TTimeStamp& stamp) {
    stamp.Date = date;
    stamp.Time = time;
}

// The position in the table is the DWG number, so rows must not be moved: 1252 stands at index 30,
// for example.
const uint16_t DWGCodePages[DWGCodePageCount] = {
    0,    0,    0,    0,    0,    0,   0,   0,   0,   0,   0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,   0,   0,   0,   0,   0,    0,    1250, 1251, 1252, 0,
    1253, 1254, 1255, 1256, 1257, 874, 932, 936, 949, 950, 1361, 1200, 1258, 0,    0,    0,
    0,    0,    0,    0,    0,    0,   0,   0,   0,   0,   0,    0,    0};

uint32_t DWGCodePageIndexToCodePage(uint32_t index, uint32_t def) {
    return index < DWGCodePageCount ? DWGCodePages[index] : def;
}

uint32_t CodePageToDWGCodePageIndex(uint32_t codePage, bool useLocale, uint32_t localeCodePage) {
    if (codePage == 0 && useLocale) codePage = localeCodePage;
    if (codePage != 0)
        for (int i = 0; i < DWGCodePageCount; ++i)
            if (DWGCodePages[i] == codePage) return static_cast<uint32_t>(i);
    // Retries once with the locale's page. The inner call replaces 0 by localeCodePage, so this
    // condition is false there and the recursion ends. With locale 1252, the unlisted page 65001
    // gives index 30.
    if (codePage != 0 && useLocale && codePage != localeCodePage)
        return CodePageToDWGCodePageIndex(0, true, localeCodePage);
    return 0;
}

uint32_t CodePageToDWGCodePageIndex(uint32_t codePage, bool useLocale) {
    return CodePageToDWGCodePageIndex(codePage, useLocale,
                                      static_cast<uint32_t>(platform::AnsiCodePage()));
}

std::string CodePageToDXFName(int32_t codePage) {
    if (codePage == 0) codePage = platform::AnsiCodePage();
    std::string name = CodePageToDWGCodePage(codePage);
    return name.empty() ? "ANSI_" + std::to_string(codePage) : name;
}

TkwDWGHandle MakeDWGHandle(uint8_t code, uint64_t value) {
    TkwDWGHandle h;
    h.Handle = value;
    h.Code = code;
    return h;
}

uint64_t GetDWGHandleOffset(TkwDWGHandle& ref, uint64_t target, uint64_t reference) {
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(reference - target));
    uint8_t code;
    uint64_t offset;
    if (low == -1) {
        code = 6;
        offset = 0;
    } else if (low == 1) {
        code = 8;
        offset = 0;
    } else if (target >= reference) {
        // Equal handles also come here and give code 10 with offset 0. Reference 0x20 and target
        // 0x25 give offset 5, which DwgResolveHandle adds back.
        code = 10;
        offset = target - reference;
    } else {
        code = 12;
        offset = reference - target;
    }
    ref = MakeDWGHandle(code, offset);
    return offset;
}

std::string GetDWGVersionName(TkwDWGVersion version, bool isLong) {
    const auto& row = DWGReleaseNames[version < kDWGVersionCount ? version : acR2018];
    return isLong ? "AutoCAD " + std::string(row.Name) : "AC" + std::string(row.Value);
}

uint8_t GetArrowTypeByName(std::string_view name, uint8_t def) {
    if (name.empty()) return def;
    std::string upper = UpperCaseAscii(name);
    // The table is searched for upper-case names with a leading underscore, so "Dot" and "_DOT"
    // find the same row.
    if (name[0] != '_') upper.insert(0, 1, '_');
    for (size_t row = 0; row < ArrowBlockNames.size(); ++row)
        if (ArrowBlockNames[row] == upper) return static_cast<uint8_t>(row - 1);
    return 19;
}

std::string_view GetArrowBlockName(uint8_t kind) {
    // The added 1 undoes the subtraction in GetArrowTypeByName. Kinds above 20, 255 among them,
    // give row 0.
    return kind <= 20 ? ArrowBlockNames[kind + 1u] : ArrowBlockNames[0];
}

int64_t DecodeDoubleByteText(std::string_view text) {
    if (text.empty()) return static_cast<int64_t>(uint64_t(0xFFFFFFFFu) << 32);
    uint32_t first = static_cast<uint8_t>(text[0]);
    if (text.size() == 1) return (int64_t(first) << 32) | first;
    uint32_t second = static_cast<uint8_t>(text[1]);
    // For "AB" (0x41, 0x42) the low half is 0x4142 and the high half 0x42.
    return (int64_t(second) << 32) | (first * 256 + second);
}

const uint8_t* FindBytes(const uint8_t* buffer, const uint8_t* pattern, size_t bufLen,
                         size_t& offset, size_t patLen) {
    offset = 0;
    if (patLen == 0 || bufLen < patLen) return nullptr;
    for (size_t i = 0; i + patLen <= bufLen; ++i) {
        // Jumps to the next place where the first pattern byte occurs. The length covers only
        // starts that leave room for the whole pattern: with 10 bytes, a pattern of 4 and i at 2,
        // it scans the 5 starts from 2 to 6, so the comparison below stays inside the buffer.
        const void* hit = std::memchr(buffer + i, pattern[0], bufLen - patLen + 1 - i);
        if (!hit) return nullptr;
        i = static_cast<const uint8_t*>(hit) - buffer;
        if (std::memcmp(buffer + i, pattern, patLen) == 0) {
            offset = i;
            return buffer + i;
        }
    }
    return nullptr;
}

}  // namespace ravlin
