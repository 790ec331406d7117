/*
 * Checks the small conversions behind DWG data: dates, code pages, byte order, handle references
 * and names. Dates go from TDateTime to a day number with milliseconds and back, and the reverse
 * direction takes a default to return when the pair is no usable date. Most other checks are
 * tables of input and expected output, with unknown or out-of-range input beside the ordinary
 * cases.
 */
#include "CAD/base/DwgCodes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ravlin;

// 2000-01-01 00:00 is day 36526 of TDateTime and Julian day number 2451545.
TEST(DwgDates, JulianDayAndMillisecondsAsStored) {
    // The day is the whole part of the date plus 2415019, and the rest becomes milliseconds since
    // midnight: 36526.75 gives 36526 + 2415019 = 2451545 and 0.75 * 86400000 = 64800000. The day
    // number therefore changes at midnight, not at noon as in astronomical use.
    struct Case {
        TDateTime date;
        int32_t day, msec;
    } cases[] = {
        {36526.0, 2451545, 0},
        {36526.5, 2451545, 43200000},             // noon stays on the same day
        {36526.75, 2451545, 64800000},            // evening: no shift into the next day
        {36526.0 + 0.999 / 86400, 2451545, 999},  // a millisecond before 00:00:01
        {1.0, 2415020, 0},
        {-1.0, 2415018, 0},
        {2958465.5, 5373484, 43200000},  // 9999-12-31 noon
    };
    for (const auto& c : cases) {
        int32_t day = -1, msec = -1;
        DateTimeToDWGDate(c.date, day, msec);
        EXPECT_EQ(day, c.day) << c.date;
        EXPECT_EQ(msec, c.msec) << c.date;
        // The tolerance is half a millisecond in days. The default -7 matches no case, so a date
        // wrongly refused would show.
        EXPECT_NEAR(DWGDateToDateTime(day, msec, -7), c.date, 0.5 / 86400000) << c.date;
    }
}

TEST(DwgDates, RoundTripKeepsEveryMillisecond) {
    for (int32_t day : {2415019, 2451545, 2460000}) {
        for (int32_t msec : {0, 1, 999, 3600000, 43199999, 43200000, 86399999}) {
            int32_t d2, m2;
            DateTimeToDWGDate(DWGDateToDateTime(day, msec, 0), d2, m2);
            // This pair becomes TDateTime 0, which is written as day 0, so it cannot come back.
            // One millisecond later on the same day must.
            if (day == 2415019 && msec == 0) continue;  // TDateTime 0 is the empty date
            EXPECT_EQ(d2, day);
            EXPECT_EQ(m2, msec);
        }
    }
}

TEST(DwgDates, ZeroAndInvalidDates) {
    // Starting from 5 shows that the outputs are overwritten with zero and not merely left alone.
    int32_t day = 5, msec = 5;
    DateTimeToDWGDate(0, day, msec);
    EXPECT_EQ(day, 0);
    EXPECT_EQ(msec, 0);
    DateTimeToDWGDate(NAN, day, msec);
    EXPECT_EQ(day, 0);
    EXPECT_EQ(DWGDateToDateTime(0, 0, 42), 42);
    EXPECT_EQ(DWGDateToDateTime(MinDWGJulianDay - 1, 0, 42), 42);
    EXPECT_EQ(DWGDateToDateTime(MaxDWGJulianDay + 1, 0, 42), 42);
    // 86400000 ms is one whole day, so a valid last day still ends up out of range.
    EXPECT_EQ(DWGDateToDateTime(MaxDWGJulianDay, 86400000, 42), 42);  // past 9999-12-31
    EXPECT_EQ(DWGDateToDateTime(-2000000000, -2000000000, 42), 42);
}

TEST(DwgDates, TimeStampWithHours) {
    TTimeStamp s;
    MakeTimeStamp(2451545, 43200000, s);
    EXPECT_EQ(s.Date, 2451545);
    EXPECT_EQ(s.Time, 43200000);
    EXPECT_DOUBLE_EQ(TimeStampToDateTimeDef(s, 0, -1), 36526.5);
    // The hours are subtracted: 36526.5 - 12/24 = 36526.0.
    EXPECT_DOUBLE_EQ(TimeStampToDateTimeDef(s, 12, -1), 36526.0);
    MakeTimeStamp(17, 0, s);
    EXPECT_EQ(TimeStampToDateTimeDef(s, 0, -1), -1);
}

TEST(DwgCodes, CodePageTable) {
    EXPECT_EQ(DWGCodePages[28], 1250);
    EXPECT_EQ(DWGCodePages[31], 0);
    EXPECT_EQ(DWGCodePages[37], 874);
    EXPECT_EQ(DWGCodePages[44], 1258);
    EXPECT_EQ(DWGCodePages[45], 0);
    EXPECT_EQ(DWGCodePages[60], 0);
    EXPECT_EQ(CodePageToDWGCodePageIndex(1252, false, 1251), 30u);
    EXPECT_EQ(CodePageToDWGCodePageIndex(850, false, 1251), 0u);
    EXPECT_EQ(CodePageToDWGCodePageIndex(0, false, 1251), 0u);
    // With the flag set, a page that has no index is replaced by the third argument, here 1251 at
    // index 29. If that page has no index either, as with 850 below, the result is 0.
    EXPECT_EQ(CodePageToDWGCodePageIndex(0, true, 1251), 29u);
    EXPECT_EQ(CodePageToDWGCodePageIndex(850, true, 1251), 29u);
    EXPECT_EQ(CodePageToDWGCodePageIndex(850, true, 850), 0u);
    EXPECT_EQ(DWGCodePageIndexToCodePage(30, 0), 1252u);
    EXPECT_EQ(DWGCodePageIndexToCodePage(61, 1252), 1252u);
    // Index 0 gives 0 even though a default is passed; index 61 above gives the default.
    EXPECT_EQ(DWGCodePageIndexToCodePage(0, 1252), 0u);
}

TEST(DwgCodes, BitsAndBytes) {
    // Only the low two bytes change places; the upper half stays.
    EXPECT_EQ(SwapWordBytes(0x12345678u), 0x12347856u);
    EXPECT_EQ(SwapDWordBytes(0x12345678u), 0x78563412u);
    EXPECT_EQ(MakeWordFromBytes(0x12, 0x34), 0x1234);
    EXPECT_EQ(MaskFlags15(0xFFFF), 0x7FFFu);
    EXPECT_EQ(BytesToBits64(3), 24);
    uint8_t a = 1, b = 2;
    SwapBytes(a, b);
    EXPECT_EQ(a, 2);
    // The high 32 bits hold the last byte read, or -1 for empty text, and the low 32 bits the
    // whole character, lead byte first.
    EXPECT_EQ(DecodeDoubleByteText(""), int64_t(0xFFFFFFFF00000000ull));
    EXPECT_EQ(DecodeDoubleByteText("\x41"), (int64_t(0x41) << 32) | 0x41);
    EXPECT_EQ(DecodeDoubleByteText("\x81\x40"), (int64_t(0x40) << 32) | 0x8140);
}

TEST(DwgCodes, FindBytes) {
    const uint8_t buf[] = {1, 2, 3, 1, 2, 4, 5};
    const uint8_t pat[] = {1, 2, 4};
    size_t off = 99;
    EXPECT_EQ(FindBytes(buf, pat, sizeof buf, off, 3), buf + 3);
    EXPECT_EQ(off, 3u);
    const uint8_t tail[] = {4, 5, 6};
    // 4, 5 match at the very end, but the third byte would lie past the buffer. The offset goes
    // back to 0, so only the returned pointer tells a miss from a match at the start.
    EXPECT_EQ(FindBytes(buf, tail, sizeof buf, off, 3), nullptr);
    EXPECT_EQ(off, 0u);
    EXPECT_EQ(FindBytes(buf, pat, 2, off, 3), nullptr);
}

TEST(DwgCodes, HandleReferenceCodes) {
    // Codes 6 and 8 mean one above and one below the reference and need no offset. Otherwise 10
    // adds the offset and 12 subtracts it: 0x500 - 0x100 = 0x400 with code 10. Equal handles use
    // 10 with offset 0, and the last case needs more than 32 bits.
    struct Case {
        uint64_t target, reference;
        uint8_t code;
        uint64_t offset;
    } cases[] = {
        {0x101, 0x100, 6, 0},
        {0xFF, 0x100, 8, 0},
        {0x100, 0x100, 10, 0},
        {0x100 - 5, 0x100, 12, 5},
        {0x500, 0x100, 10, 0x400},
        {0, 0x100, 12, 0x100},
        {0x1'0000'0001, 0x1'0000'0000, 6, 0},
    };
    for (const auto& c : cases) {
        TkwDWGHandle ref;
        EXPECT_EQ(GetDWGHandleOffset(ref, c.target, c.reference), c.offset) << c.target;
        EXPECT_EQ(ref.Code, c.code) << c.target;
        EXPECT_EQ(ref.Handle, c.offset) << c.target;
    }
    TkwDWGHandle h = MakeDWGHandle(5, 0x1234);
    EXPECT_EQ(h.Code, 5);
    EXPECT_EQ(h.Handle, 0x1234u);
}

TEST(DwgCodes, NamesOfVersionsCodePagesAndArrows) {
    EXPECT_EQ(GetDWGVersionName(acR2000, true), "AutoCAD 2000");
    EXPECT_EQ(GetDWGVersionName(acR2000, false), "AC1015");
    EXPECT_EQ(CodePageToDXFName(1252), "ANSI_1252");
    EXPECT_EQ(CodePageToDXFName(12345), "ANSI_12345");
    EXPECT_FALSE(CodePageToDXFName(0).empty());

    // Names match whatever their case and with or without the leading underscore. An unknown name
    // counts as a user arrow, 19, while an empty one gives the default passed in, 7.
    struct Case {
        const char* name;
        uint8_t kind;
    } cases[] = {{"dot", 3}, {"_NONE", 20}, {"_ClosedFilled", 0}, {"no such arrow", 19}, {"", 7}};
    for (const auto& c : cases) EXPECT_EQ(GetArrowTypeByName(c.name, 7), c.kind) << c.name;
    EXPECT_EQ(GetArrowBlockName(0), "_CLOSEDFILLED");
    EXPECT_EQ(GetArrowBlockName(19), "_USERARROW");
    EXPECT_EQ(GetArrowBlockName(20), "_NONE");
    EXPECT_EQ(GetArrowBlockName(255), "");
    EXPECT_EQ(GetArrowBlockName(21), "");
}
