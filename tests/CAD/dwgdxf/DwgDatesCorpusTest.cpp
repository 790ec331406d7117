// The creation and update dates of a real R2000 drawing, read from its header variables, agree
// with the Julian dates of its DXF twin: the day number and milliseconds are taken as stored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DwgBitCursor.h"
#include "tests/support/Corpus.h"

using namespace ravlin;

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value after a header variable's group code line in an ASCII DXF file.
double DxfHeaderDouble(const std::filesystem::path& p, const std::string& name) {
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == name) {
            std::getline(in, line);  // group code
            std::getline(in, line);
            return std::stod(line);
        }
    }
    return NAN;
}

void SkipText(TkwBitCursor& c) {
    const int32_t n = DwgReadBS(c);
    if (n > 0) BitCursorAdvance(c, uint64_t(n) * 8);
}

struct Dates {
    TTimeStamp created, updated;
};

// Reads the R2000 header variables up to TDUPDATE.
Dates ReadR2000HeaderDates(const std::vector<uint8_t>& file) {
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
    const uint8_t handle = DwgReadRC(c);  // current viewport entity header
    DwgReadHandleBytes(c, handle & 15);
    BitCursorAdvance(c, 15 + 1 + 4);  // switches, TILEMODE, PLIMCHECK..PELLIPSE
    std::vector<uint8_t> kinds(6 + 1 + 1 + 16 + 1 + 2, dfkBS);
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
    const auto dir = qeltest::CorpusFolder() / "acadsharp";
    const auto dwg = dir / "sample_AC1015.dwg", dxf = dir / "sample_AC1015_ascii.dxf";
    if (!std::filesystem::exists(dwg) || !std::filesystem::exists(dxf))
        GTEST_SKIP() << "sample drawings not found in " << dir;

    const Dates d = ReadR2000HeaderDates(ReadFile(dwg));
    // The DWG was saved where local time was universal time, its DXF twin an hour east of it
    // (the twin's local and universal dates differ by one hour): the DWG's local dates are the
    // twin's universal ones, the update a second apart as the two were saved one after the other.
    struct Case {
        const char* local;
        const char* universal;
        TTimeStamp stamp;
        double toleranceMSec;
    } cases[] = {{"$TDCREATE", "$TDUCREATE", d.created, 1},
                 {"$TDUPDATE", "$TDUUPDATE", d.updated, 2000}};
    for (const auto& k : cases) {
        const double local = DxfHeaderDouble(dxf, k.local),
                     universal = DxfHeaderDouble(dxf, k.universal);
        ASSERT_FALSE(std::isnan(local) || std::isnan(universal)) << k.local;
        EXPECT_NEAR((local - universal) * 24, 1.0, 1e-6) << k.local;
        EXPECT_EQ(k.stamp.Date, static_cast<int32_t>(std::floor(universal))) << k.local;
        EXPECT_NEAR(k.stamp.Time, (universal - std::floor(universal)) * 86400000.0, k.toleranceMSec)
            << k.local;

        // The engine's date is the stored day and time of day, unshifted, and goes back to the
        // same stored pair.
        const TDateTime date = DWGDateToDateTime(k.stamp.Date, k.stamp.Time, -1);
        EXPECT_NEAR(date, k.stamp.Date - 2415019.0 + k.stamp.Time / 86400000.0, 1e-9) << k.local;
        int32_t day, msec;
        DateTimeToDWGDate(date, day, msec);
        EXPECT_EQ(day, k.stamp.Date) << k.local;
        EXPECT_EQ(msec, k.stamp.Time) << k.local;
    }
    // Day 2459632 is 2022-02-21, day 44613 of TDateTime; 37383000 ms is 10:23:03.
    EXPECT_EQ(d.created.Date, 2459632);
    EXPECT_EQ(d.created.Time, 37383000);
    EXPECT_DOUBLE_EQ(DWGDateToDateTime(d.created.Date, d.created.Time, -1),
                     44613 + (10 * 3600 + 23 * 60 + 3) / 86400.0);
}
