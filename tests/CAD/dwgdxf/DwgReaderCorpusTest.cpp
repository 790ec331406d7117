// Header variables of every corpus drawing against its DXF twin, and the objects of every
// drawing walked through the object map.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "platform/core/Streams.h"
#include "tests/CAD/dwgdxf/DxfTwinPairs.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The values a DXF header gives, by variable name and group code.
using DxfHeader = std::map<std::string, std::map<int32_t, std::string>>;

// Pairs are grouped under the latest group 9 name: 9/$EXTMIN, 10/1.5, 20/2 gives h["$EXTMIN"] =
// {10: "1.5", 20: "2"}. Pairs ahead of the first name are dropped. Reading stops at the first
// ENDSEC, so the header has to be the file's first section.
DxfHeader ReadDxfHeader(const std::vector<uint8_t>& bytes) {
    DxfHeader h;
    qeltest::DxfTwinPairs r(bytes);
    std::string name;
    while (r.Next()) {
        const std::string value = r.Value();
        if (r.Code() == 0 && value == "ENDSEC") break;
        if (r.Code() == 9)
            name = value;
        else if (!name.empty())
            h[name][r.Code()] = value;
    }
    return h;
}

// from_chars takes no leading blanks, and DXF pads its integers with them, so "     6" is parsed
// from the 6. The text must hold a non-blank character. One that is no number leaves 0.
double Num(const std::string& s) {
    double v = 0;
    std::from_chars(s.data() + s.find_first_not_of(' '), s.data() + s.size(), v);
    return v;
}

// Table entry names by table, from the entries' common head only.
using TableNames = std::map<std::string, std::set<std::string>>;

// The reader creates the probes itself, so they have no way to hand results to a test directly;
// this one shared map carries them. Looking up a table with no entries through [] adds an empty
// set.
TableNames& ProbedNames() {
    static TableNames names;
    return names;
}

// Every type registered in ProbeRegistration needs an entry here: the probe looks its table up
// with at(), which throws on a missing key, and the destructor unregisters by walking this map.
const std::map<int32_t, std::string> kTableTypes = {
    {51, "LAYER"}, {53, "STYLE"}, {57, "LTYPE"}, {67, "APPID"}, {69, "DIMSTYLE"}};

// Stands in for the real table entry class and leaves the cursor right behind the common head, so
// a name can be compared without decoding the fields particular to a layer, style or linetype.
template <int32_t Type>
class TableEntryProbe : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override {
        int32_t flags = 0;
        std::string name;
        ReadTableEntryCommon(c, flags, name);
        ProbedNames()[kTableTypes.at(Type)].insert(name);
    }
};

template <int32_t Type>
void RegisterProbe() {
    // The first factory makes the object that reads, the second the entity that goes with it. A
    // plain TkwDXFEntity will do, as the probe keeps only the name, and that in the shared map.
    RegisterDwgObjectClass(Type, {[]() -> std::unique_ptr<TdwgObject> {
                                      return std::make_unique<TableEntryProbe<Type>>();
                                  },
                                  [] { return MakeEntity<TkwDXFEntity>(); }});
}

// Lives for one drawing and must exist before ReadFile. Its destructor also runs on a continue, so
// the probes don't stay registered for other tests in the process. A reader declared after it is
// destroyed before the types are unregistered.
struct ProbeRegistration {
    ProbeRegistration() {
        RegisterProbe<51>();
        RegisterProbe<53>();
        RegisterProbe<57>();
        RegisterProbe<67>();
        RegisterProbe<69>();
        // The map is static and outlives each drawing; without this, names of the previous file
        // would count as names of the next.
        ProbedNames().clear();
    }
    ~ProbeRegistration() {
        for (const auto& [type, name] : kTableTypes) UnregisterDwgObjectClass(type);
    }
};

// Entry names of the DXF file's tables.
TableNames ReadDxfTableNames(const std::vector<uint8_t>& bytes) {
    // A small state machine: entry holds the latest group 0 value and table the table being read.
    // 0/TABLE, 2/LAYER, 0/LAYER, 2/WALLS puts WALLS under LAYER. A table without entries gets no
    // key at all.
    TableNames names;
    qeltest::DxfTwinPairs r(bytes);
    std::string table, entry;
    bool inTables = false;
    while (r.Next()) {
        const std::string value = r.Value();
        if (r.Code() == 2 && entry == "SECTION") inTables = value == "TABLES";
        if (!inTables) {
            // Outside TABLES the group 0 value is still tracked, since the group 2 after a SECTION
            // is what tells which section begins.
            if (r.Code() == 0) entry = value;
            continue;
        }
        if (r.Code() == 0) {
            if (value == "ENDSEC") break;
            entry = value;
        } else if (r.Code() == 2 && entry == "TABLE") {
            table = value;
        } else if (r.Code() == 2 && entry == table) {
            names[table].insert(value);
        }
    }
    return names;
}

}  // namespace

TEST(DwgCorpus, HeaderVariablesMatchTheDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    int twins = 0;
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        const fs::path twin = qeltest::DxfTwinOf(path);
        if (twin.empty() || qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        SCOPED_TRACE(path.string());
        ++twins;
        checked.Add(qeltest::DwgVersionText(path));
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        const DxfHeader dxf = ReadDxfHeader(platform::ReadFileBytes(twin));
        TdwgReader reader(nullptr, file);
        // The fatal assertions leave the whole test, so drawings after a failing one are not
        // compared.
        ASSERT_NO_THROW(reader.ReadStructure());
        const TdwgHeaderVariables& h = reader.Header();
        ASSERT_TRUE(h.Read);
        const TkwHeadVarStruct& v = h.Vars;
        // These variables are required of every twin: a missing one makes at() throw, which fails
        // the test. Optional ones are guarded by has() or by the check in the loop further down.
        EXPECT_NEAR(v.TextSize, Num(dxf.at("$TEXTSIZE").at(40)), 1e-9);
        EXPECT_NEAR(v.LTScale, Num(dxf.at("$LTSCALE").at(40)), 1e-9);
        EXPECT_NEAR(v.ExtMim.X, Num(dxf.at("$EXTMIN").at(10)), 1e-6);
        EXPECT_NEAR(v.ExtMim.Y, Num(dxf.at("$EXTMIN").at(20)), 1e-6);
        EXPECT_NEAR(v.ExtMax.X, Num(dxf.at("$EXTMAX").at(10)), 1e-6);
        EXPECT_NEAR(v.ExtMax.Y, Num(dxf.at("$EXTMAX").at(20)), 1e-6);
        const auto has = [&](const char* name, int32_t code) {
            return dxf.count(name) && dxf.at(name).count(code);
        };
        if (has("$INSUNITS", 70)) {
            EXPECT_EQ(v.InsUnits, int32_t(Num(dxf.at("$INSUNITS").at(70))));
        }
        // The twin was saved on its own and has a seed of its own: the drawing's seed lies
        // just above the largest handle of its own object map.
        uint64_t largest = 0;
        // Count() is the highest index, not the number of elements, hence <=: a Count() of 2 means
        // elements 0, 1 and 2.
        for (int32_t i = 0; i <= reader.ObjMap().Count(); ++i)
            largest = std::max(largest, reader.ObjMap().GetMapElement(i).Handle);
        EXPECT_EQ(h.MaxHandle, largest + 1);
        // More of the kept settings, by variable, group code and value read.
        const struct {
            const char* name;
            int32_t code;
            double value;
        } kept[] = {{"$TILEMODE", 70, double(v.TileMode)},
                    {"$PDMODE", 70, double(v.PointDisplayMode)},
                    {"$PDSIZE", 40, v.PointDisplaySize},
                    {"$FILLETRAD", 40, v.FilletRadius},
                    {"$CELTSCALE", 40, v.CELTScale},
                    {"$INSBASE", 10, v.InsBase.X},
                    {"$INSBASE", 20, v.InsBase.Y},
                    {"$UCSXDIR", 10, v.UCSXDir.X},
                    {"$UCSYDIR", 20, v.UCSYDir.Y},
                    {"$DIMSCALE", 40, v.DimProps.Scale},
                    {"$DIMASZ", 40, v.DimProps.Asz},
                    {"$DIMTXT", 40, v.DimProps.Txt},
                    {"$DIMGAP", 40, v.DimProps.Gap},
                    {"$DIMDEC", 70, double(v.DimProps.Dec)},
                    {"$DIMTAD", 70, double(v.DimProps.Tad)},
                    {"$DIMEXO", 40, v.DimProps.Exo},
                    {"$DIMEXE", 40, v.DimProps.Exe},
                    {"$DIMCEN", 40, v.DimProps.Cen},
                    {"$DIMLFAC", 40, v.DimProps.LFac},
                    {"$DIMALTF", 40, v.DimProps.AltF},
                    {"$DIMALT", 70, double(v.DimProps.Alt)},
                    {"$DIMTIH", 70, double(v.DimProps.Tih)},
                    {"$DIMTOH", 70, double(v.DimProps.Toh)},
                    {"$DIMSE1", 70, double(v.DimProps.SE1)},
                    {"$DIMSE2", 70, double(v.DimProps.SE2)},
                    {"$DIMSD1", 70, double(v.DimProps.SD1)},
                    {"$DIMSD2", 70, double(v.DimProps.SD2)},
                    {"$DIMSAH", 70, double(v.DimProps.Sah)},
                    {"$DIMTIX", 70, double(v.DimProps.Tix)},
                    {"$DIMCLRD", 70, double(v.DimProps.ClrD.Color)},
                    {"$DIMCLRE", 70, double(v.DimProps.ClrE.Color)},
                    {"$DIMCLRT", 70, double(v.DimProps.ClrT.Color)},
                    // R2004 and R2007 write it as a Boolean that cannot hold 2; later versions
                    // write the number
                    {"$XCLIPFRAME", 280, double(v.XClipFrame)}};
        // Flags and integers were widened to double to share one table with the reals; for them a
        // tolerance of 1e-9 amounts to equality.
        for (const auto& k : kept) {
            if (!dxf.count(k.name) || !dxf.at(k.name).count(k.code)) continue;  // not everywhere
            EXPECT_NEAR(k.value, Num(dxf.at(k.name).at(k.code)), 1e-9) << k.name << " " << k.code;
        }
        if (has("$CELWEIGHT", 370)) {
            const double weight = Num(dxf.at("$CELWEIGHT").at(370));
            // DXF gives line weights in hundredths of a millimetre, so 25 is expected as 0.25.
            // Negative values are codes such as ByLayer and stay undivided.
            EXPECT_DOUBLE_EQ(v.CELWeight, weight < 0 ? weight : weight / 100);
        }
        for (auto [name, kept] :
             {std::pair{"$DIMLWD", v.DimProps.LwD}, {"$DIMLWE", v.DimProps.LwE}})
            if (has(name, 70)) {
                const double weight = Num(dxf.at(name).at(70));
                EXPECT_DOUBLE_EQ(kept, weight < 0 ? weight : weight / 100) << name;
            }
        // Dates as stored, without a shift: the drawing's local creation date lies a time
        // zone's offset (whole quarter hours from -12 to +14 hours) from the twin's universal
        // one.
        if (has("$TDUCREATE", 40)) {
            // The subtraction brings the twin's day count to the base of Created, and 24 turns
            // days into hours: 2460000.5 becomes 44981.5, and a Created of 44981.75 lies 6 hours
            // ahead.
            const double hours = (h.Created - (Num(dxf.at("$TDUCREATE").at(40)) - 2415019.0)) * 24;
            EXPECT_GE(hours, -12 - 1e-6);
            EXPECT_LE(hours, 14 + 1e-6);
            // In quarter hours the offset must be nearly whole, with one second of slack: 5.75
            // hours gives 23 and passes, 5.8 gives 23.2 and fails.
            EXPECT_NEAR(hours * 4, std::round(hours * 4), 4.0 / 3600) << hours << " hours";
        }
        EXPECT_EQ(reader.StoredError(), "");
    }
    // A run that compared nothing is reported as skipped, not passed.
    if (twins == 0) GTEST_SKIP() << "no DWG file with a DXF twin in the corpus";
    std::cout << "[ corpus   ] DWG files with a DXF twin: " << checked.Text() << "\n";
    RecordProperty("versions", checked.Text());
}

TEST(DwgCorpus, EveryObjectIsLocatedAndTableEntriesMatchTheDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        ProbeRegistration probe;
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        TdwgReader reader(nullptr, file);
        if (qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) {
            // Drawings from before R13 must be turned down with EdwgError; any other exception, or
            // none, fails.
            EXPECT_THROW(reader.ReadFile(), EdwgError);
            continue;
        }
        if (!qeltest::LoadsOrIsRefused(path, [&] { reader.ReadFile(); })) continue;
        EXPECT_EQ(reader.StoredError(), "");
        // With Count() as the highest index, this demands that every element of the map was
        // loaded.
        EXPECT_EQ(reader.ObjMap().ObjectsLoaded(), reader.ObjMap().Count() + 1);
        // The current layer is one of the layers read.
        const fs::path twin = qeltest::DxfTwinOf(path);
        if (twin.empty()) {
            // With no twin to compare against, the least to expect is that some layer was read.
            EXPECT_FALSE(ProbedNames()["LAYER"].empty());
            continue;
        }
        const TableNames dxf = ReadDxfTableNames(platform::ReadFileBytes(twin));
        for (const auto& [type, table] : kTableTypes) {
            // std::includes needs sorted ranges, which std::set provides. The drawing's names come
            // first, so it may have more application ids than the twin but must have all of the
            // twin's.
            const std::set<std::string>& dwgNames = ProbedNames()[table];
            const std::set<std::string>& dxfNames = dxf.at(table);
            // The twin was saved on its own: it may lack application ids nothing uses.
            if (table == "APPID")
                EXPECT_TRUE(std::includes(dwgNames.begin(), dwgNames.end(), dxfNames.begin(),
                                          dxfNames.end()));
            else
                EXPECT_EQ(dwgNames, dxfNames) << table;
        }
    }
}
