// The creation and update dates of every R13 to R2000 drawing of the corpus, read here from its
// header variables on their own: the day number and milliseconds are taken as stored, go through
// the engine's dates and back unchanged, and agree with the DXF twin's dates where there is one
// (whole quarter hours apart). A file the reader refuses with a message passes unless it has a
// twin.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DwgBitCursor.h"
#include "platform/core/Streams.h"
#include "tests/CAD/dwgdxf/DxfTwinPairs.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;

namespace {

// The header variables of a DXF file (text or binary) that hold a number under group code 40.
std::map<std::string, double> DxfHeaderDates(const std::vector<uint8_t>& bytes) {
    std::map<std::string, double> dates;
    qeltest::DxfTwinPairs r(bytes);
    std::string name;
    while (r.Next()) {
        const std::string value = r.Value();
        if (r.Code() == 0 && value == "ENDSEC") break;
        if (r.Code() == 9) name = value;
        if (r.Code() != 40 || !name.starts_with("$TD")) continue;
        const size_t at = value.find_first_not_of(' ');
        double v = 0;
        if (at != std::string::npos &&
            std::from_chars(value.data() + at, value.data() + value.size(), v).ec == std::errc())
            dates[name] = v;
    }
    return dates;
}

void SkipText(TkwBitCursor& c) {
    const int32_t n = DwgReadBS(c);
    if (n > 0) BitCursorAdvance(c, uint64_t(n) * 8);
}

struct Dates {
    TTimeStamp created, updated;
};

// Reads the header variables of an R13, R14 or R2000 file up to TDUPDATE; those versions differ
// before it only in how many switches and short values they store.
Dates ReadHeaderDates(const std::vector<uint8_t>& file, bool r14OrOlder) {
    auto rl = [&](size_t at) {
        if (at + 4 > file.size()) throw EdwgError("short file");
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    if (rl(0x15) < 1 || file[0x19] != 0) throw EdwgError("no header record");
    const uint32_t seeker = rl(0x1A), size = rl(0x1E);
    if (uint64_t(seeker) + size > file.size() || size < 20)
        throw EdwgError("header outside the file");
    auto c = MakeBitCursor(file.data() + seeker, size);
    BitCursorAdvance(c, 16 * 8);  // sentinel
    const uint32_t dataSize = static_cast<uint32_t>(DwgReadRL(c));
    c = BitCursorLimited(c, c.Pos + uint64_t(dataSize) * 8);

    const uint8_t unnamed[] = {dfkBD, dfkBD, dfkBD, dfkBD};
    DwgSkipFields(c, unnamed);
    for (int i = 0; i < 4; ++i) SkipText(c);
    const uint8_t longs[] = {dfkBL, dfkBL};
    DwgSkipFields(c, longs);
    if (r14OrOlder) DwgReadBS(c);
    const uint8_t handle = DwgReadRC(c);  // current viewport entity header
    DwgReadHandleBytes(c, handle & 15);
    // The switches, TILEMODE, then PLIMCHECK..PELLIPSE; R13 and R14 store more of both.
    BitCursorAdvance(c, r14OrOlder ? 20 + 1 + 5 : 15 + 1 + 4);
    // Short values up to ISOLINES and two after it; R13 and R14 store four more.
    std::vector<uint8_t> kinds((r14OrOlder ? 31 : 27), dfkBS);
    kinds.insert(kinds.end(), 8 + 12 + 1, dfkBD);
    DwgSkipFields(c, kinds);
    SkipText(c);  // MENUNAME
    Dates d;
    d.created.Date = DwgReadBL(c);
    d.created.Time = DwgReadBL(c);
    d.updated.Date = DwgReadBL(c);
    d.updated.Time = DwgReadBL(c);
    return d;
}

}  // namespace

TEST(DwgCorpus, HeaderDatesMatchTheDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    qeltest::VersionTally checked;
    int32_t twins = 0;
    for (const auto& path : files) {
        const std::string version = qeltest::DwgVersionText(path);
        if (version != "AC1012" && version != "AC1014" && version != "AC1015") continue;
        SCOPED_TRACE(path.string());
        Dates d;
        if (!qeltest::LoadsOrIsRefused(path, [&] {
                d = ReadHeaderDates(platform::ReadFileBytes(path), version != "AC1015");
            }))
            continue;
        checked.Add(version);
        for (const TTimeStamp& stamp : {d.created, d.updated}) {
            EXPECT_GE(stamp.Time, 0);
            EXPECT_LT(stamp.Time, 86400000);
            // The engine's date is the stored day and time of day, unshifted, and goes back to
            // the same stored pair. Day 2415019 is the engine's day 0.
            const TDateTime date = DWGDateToDateTime(stamp.Date, stamp.Time, -1);
            EXPECT_NEAR(date, stamp.Date - 2415019.0 + stamp.Time / 86400000.0, 1e-9);
            int32_t day, msec;
            DateTimeToDWGDate(date, day, msec);
            EXPECT_EQ(day, stamp.Date);
            EXPECT_EQ(msec, stamp.Time);
        }
        const std::filesystem::path twin = qeltest::DxfTwinOf(path);
        if (twin.empty()) continue;
        const std::map<std::string, double> dxf = DxfHeaderDates(platform::ReadFileBytes(twin));
        if (!dxf.contains("$TDUCREATE")) continue;  // before R2000 DXF kept no universal dates
        ++twins;
        // The drawing keeps the local time of its creation, the twin the universal one: they are
        // apart by whole quarter hours. How many is the saving program's business (a twin saved
        // elsewhere may be days apart); a misread day or time of day is not.
        const double created = d.created.Date + d.created.Time / 86400000.0;
        const double offsetHours = (created - dxf.at("$TDUCREATE")) * 24;
        const double quarters = offsetHours * 4;
        EXPECT_NEAR(quarters, std::round(quarters), 4.0 / 3600)
            << "$TDUCREATE of " << twin.filename() << ": " << offsetHours << " hours";
    }
    if (checked.Total() == 0)
        GTEST_SKIP() << "no R13 to R2000 DWG file in " << qeltest::CorpusFolder();
    std::cout << "[ corpus   ] DWG header dates of " << checked.Text() << ", " << twins
              << " with a DXF twin\n";
    RecordProperty("versions", checked.Text());
}
