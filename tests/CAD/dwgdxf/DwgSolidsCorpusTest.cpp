// The solids, meshes and tables of every real drawing: DXF files have the counts the independent
// reader found, DWG files those of their DXF twin; every solid gets its ACIS data (SAT lines, or
// from R2013 the DWG's data-storage section and the DXF's ACDSDATA section) and parses into
// bodies, and a DWG solid draws the same wire edges as its twin's;
// the binary ACIS of R2013 and later holds only enumeration values the SAT text has words for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/TolvaneWrapper.h"
#include "CAD/dwgdxf/DwgDataStorage.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/dwgdxf/DxfNameTable.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/ProxyEntity.h"
#include "DxfEntityFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// Kinds as the DXF files name them: tables read from DWG are inserts of their "*T" blocks, and
// meshes are proxies of the model with 3-D faces.
struct SolidKinds {
    std::map<std::string, int32_t> Counts;
    // Per ACIS entity: its kind, the wire entities it draws and its box, as one text.
    std::multiset<std::string> Wires;
    int32_t WithoutData = 0;
    int32_t WithoutBodies = 0;
};

std::string SolidWireText(const TkwDXFACISEntity& solid) {
    int32_t edges = 0;
    for (int32_t i = 0; i < solid.Count(); ++i) edges += solid.GetEntity(i)->EntType() != ceEntity;
    const TFRect box = solid.Box();
    char text[160];
    std::snprintf(text, sizeof text, "%s edges=%d box=%.3f,%.3f,%.3f,%.3f", solid.EntName().c_str(),
                  edges, box.Left, box.Bottom, box.Right, box.Top);
    return text;
}

SolidKinds ReadSolidKinds(const TkwDXFEntity* block, bool fromDwg) {
    SolidKinds kinds;
    for (int32_t i = 0; block && i < block->Count(); ++i) {
        const TkwDXFEntity* e = block->GetEntity(i);
        if (auto* acis = dynamic_cast<const TkwDXFACISEntity*>(e)) {
            ++kinds.Counts[acis->EntName()];
            if (acis->ProprietaryData().empty()) {
                ++kinds.WithoutData;
                continue;
            }
            if (!acis->Brep() || acis->Brep()->Body().empty()) ++kinds.WithoutBodies;
            kinds.Wires.insert(SolidWireText(*acis));
        } else if (dynamic_cast<const TkwDXFProxy*>(e)) {
            // A mesh is a proxy whose faces were built as 3-D faces.
            bool faces = false;
            for (int32_t j = 0; j < e->Count() && !faces; ++j)
                faces = e->GetEntity(j)->EntType() == ce3dFace;
            ++kinds.Counts[faces ? "MESH" : "PROXY"];
        } else if (auto* in = dynamic_cast<const TkwDXFInsert*>(e); in && fromDwg) {
            if (in->Block() && in->Block()->Name().starts_with("*T")) ++kinds.Counts["ACAD_TABLE"];
        }
    }
    return kinds;
}

int32_t ExpectedSolidCount(const qeltest::JsonValue* counts, const std::string& kind) {
    const qeltest::JsonValue* space = counts ? counts->Find("modelspace") : nullptr;
    const qeltest::JsonValue* n = space ? space->Find(kind) : nullptr;
    return n ? int32_t(n->number) : 0;
}

// The entities of the expected counts whose names the DXF reader has no reader for.
int32_t UnknownClassCount(const qeltest::JsonValue* counts) {
    const qeltest::JsonValue* space = counts ? counts->Find("modelspace") : nullptr;
    int32_t n = 0;
    if (space)
        for (const auto& [name, value] : space->members)
            if (!FindDxfName(name)) n += int32_t(value.number);
    return n;
}

int32_t CountOf(const SolidKinds& kinds, const std::string& kind) {
    const auto it = kinds.Counts.find(kind);
    return it == kinds.Counts.end() ? 0 : it->second;
}

// The enumeration values (tag 21) of binary ACIS data, each with the sub-identifier (tag 14) that
// last came before it in its record.
struct AcisEnumValue {
    std::string SubIdent;
    int32_t Value = 0;
};

std::vector<AcisEnumValue> AcisEnumValues(std::span<const uint8_t> data) {
    std::vector<AcisEnumValue> values;
    static constexpr std::string_view body = "body";
    const auto hit = std::search(data.begin(), data.end(), body.begin(), body.end());
    if (hit == data.end()) return values;
    size_t pos = size_t(std::max<std::ptrdiff_t>(hit - data.begin() - 2, 0));
    const auto number = [&](size_t bytes) {
        uint64_t v = 0;
        for (size_t i = 0; i < bytes && pos + i < data.size(); ++i)
            v |= uint64_t(data[pos + i]) << (8 * i);
        pos += bytes;
        return v;
    };
    std::string subIdent;
    while (pos < data.size()) {
        switch (data[pos++]) {
            case 2:
                pos += 1;
                break;
            case 3:
                pos += 2;
                break;
            case 4:
            case 5:
            case 12:
                pos += 4;
                break;
            case 6:
                pos += 8;
                break;
            case 7:
            case 13:
                pos += number(1);
                break;
            case 8:
                pos += number(2);
                break;
            case 9:
                pos += number(4);
                break;
            case 14: {
                const size_t n = number(1);
                const size_t at = std::min(pos, data.size());
                subIdent.assign(reinterpret_cast<const char*>(data.data()) + at,
                                std::min(n, data.size() - at));
                pos += n;
                break;
            }
            case 10:
            case 11:
            case 15:
            case 16:
                break;
            case 17:
                subIdent.clear();
                break;
            case 19:
            case 20:
                pos += 24;
                break;
            case 21:
                values.push_back({subIdent, int32_t(uint32_t(number(4)))});
                break;
            default:
                pos += 1;
                break;
        }
    }
    return values;
}

// Every ACIS entity of every block of the drawing.
std::vector<const TkwDXFACISEntity*> AcisEntitiesOf(const TkwDXFConverter& conv) {
    std::vector<const TkwDXFACISEntity*> found;
    const TkwDXFEntity* blocks = conv.GetSection(csBlocks);
    for (int32_t i = 0; blocks && i < blocks->Count(); ++i) {
        const TkwDXFEntity* block = blocks->GetEntity(i);
        for (int32_t j = 0; j < block->Count(); ++j)
            if (auto* acis = dynamic_cast<const TkwDXFACISEntity*>(block->GetEntity(j)))
                found.push_back(acis);
    }
    return found;
}

// Solids are drawn by their edges, without a mesher.
class SolidsCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelClasses();
        SetTolvaneDisabledInProcess(true);
    }
    void TearDown() override { SetTolvaneDisabledInProcess(false); }
};

TEST_F(SolidsCorpus, EveryDxfFileHasTheSolidsMeshesAndProxiesCounted) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    int32_t solids = 0, compared = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        TkwConverterRef<> conv;
        if (!qeltest::LoadsOrIsRefused(path, [&] { conv = dxftest::LoadDxfFile(path); })) continue;
        checked.Add(GetDWGVersionName(TkwDWGVersion(conv->HeadVarStruct().Version), false));
        const SolidKinds kinds = ReadSolidKinds(conv->ModelSpaceBlock(), false);
        // From R2013 the data stands in the ACDSDATA section rather than in SAT lines.
        EXPECT_EQ(kinds.WithoutData, 0);
        EXPECT_EQ(kinds.WithoutBodies, 0);
        solids += int32_t(kinds.Wires.size());
        auto [it, added] = countsByFolder.try_emplace(path.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(path.parent_path());
        const qeltest::JsonValue* counts =
            it->second ? it->second->Find(path.filename().string()) : nullptr;
        if (!counts) continue;
        for (const char* kind : {"3DSOLID", "REGION", "BODY"})
            EXPECT_EQ(CountOf(kinds, kind), ExpectedSolidCount(counts, kind)) << kind;
        EXPECT_EQ(CountOf(kinds, "MESH"), ExpectedSolidCount(counts, "MESH"));
        // Entities of classes the reader does not know are proxies too when they carry
        // graphics, and are dropped when they do not.
        const int32_t proxies = ExpectedSolidCount(counts, "ACAD_PROXY_ENTITY");
        EXPECT_GE(CountOf(kinds, "PROXY"), proxies);
        EXPECT_LE(CountOf(kinds, "PROXY"), proxies + UnknownClassCount(counts));
        ++compared;
    }
    std::cout << "[ corpus   ] DXF solids: " << solids << " with ACIS data in " << checked.Text()
              << "; " << compared << " compared with their expected counts\n";
}

TEST_F(SolidsCorpus, EveryDwgFileHasItsTwinsSolidsMeshesAndTables) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    int32_t solids = 0, compared = 0;
    for (const fs::path& path : files) {
        const std::string version = qeltest::DwgVersionText(path);
        if (qeltest::DwgBeforeR13(version)) continue;
        SCOPED_TRACE(path.string());
        auto conv = MakeConverter<TkwDWGConverter>();
        if (!qeltest::LoadsOrIsRefused(path,
                                       [&] { LoadDwg(*conv, platform::ReadFileBytes(path)); }))
            continue;
        const SolidKinds kinds = ReadSolidKinds(conv->ModelSpaceBlock(), true);
        EXPECT_EQ(kinds.WithoutData, 0);
        EXPECT_EQ(kinds.WithoutBodies, 0);
        solids += int32_t(kinds.Wires.size());
        checked.Add(version);
        const fs::path twinPath = qeltest::DxfTwinOf(path);
        if (twinPath.empty()) continue;
        auto [it, added] = countsByFolder.try_emplace(path.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(path.parent_path());
        if (const qeltest::JsonValue* counts =
                it->second ? it->second->Find(twinPath.filename().string()) : nullptr) {
            for (const char* kind : {"3DSOLID", "REGION", "BODY", "ACAD_TABLE", "MESH"})
                EXPECT_EQ(CountOf(kinds, kind), ExpectedSolidCount(counts, kind)) << kind;
            // Entities of classes the reader has no decoder for are proxies too.
            EXPECT_GE(CountOf(kinds, "PROXY"), ExpectedSolidCount(counts, "ACAD_PROXY_ENTITY"));
        }
        const auto twin = dxftest::LoadDxfFile(twinPath);
        const SolidKinds twinKinds = ReadSolidKinds(twin->ModelSpaceBlock(), false);
        EXPECT_EQ(twinKinds.WithoutData, 0);
        EXPECT_EQ(kinds.Wires, twinKinds.Wires);
        ++compared;
    }
    if (checked.Total() == 0) GTEST_SKIP() << "no DWG file of R13 or later in the corpus";
    std::cout << "[ corpus   ] DWG solids: " << solids << " in " << checked.Text() << "; "
              << compared << " compared with their DXF twins\n";
}

TEST_F(SolidsCorpus, BinaryAcisOfEveryDwgSolidParsesAndItsEnumerationsHaveWords) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    qeltest::VersionTally checked;
    int32_t solids = 0;
    std::map<std::string, int32_t> enumerations;
    for (const fs::path& path : files) {
        const std::string version = qeltest::DwgVersionText(path);
        if (qeltest::DwgBeforeR13(version)) continue;
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(path);
        TdwgFileStructure structure;
        if (!qeltest::LoadsOrIsRefused(path, [&] { structure.Read(bytes); })) continue;
        if (structure.Version() < acR2013) continue;
        auto conv = MakeConverter<TkwDWGConverter>();
        LoadDwg(*conv, bytes);
        const std::vector<const TkwDXFACISEntity*> acis = AcisEntitiesOf(*conv);
        const std::span<const uint8_t> section = structure.Section(dsiDataStorage);
        if (section.empty()) {
            EXPECT_TRUE(acis.empty()) << "solids without a data-storage section";
            continue;
        }
        TkwSegmentedFile storage(section);
        storage.ReadFile();
        for (const TkwDXFACISEntity* solid : acis) {
            SCOPED_TRACE(solid->Handle());
            const TkwDataSegmentEntry entry =
                storage.GetDataEntry(storage.IndexOf(solid->Handle()));
            ASSERT_EQ(entry.EntryType, etACISBin);
            ASSERT_NE(entry.Data, nullptr);
            for (const AcisEnumValue& e :
                 AcisEnumValues(std::span<const uint8_t>(entry.Data, entry.DataSize))) {
                // 0 open (full after an intcurve), 1 closed, 2 periodic: the words the SAT
                // reader expects; any other value would leave a number in the text.
                EXPECT_GE(e.Value, 0) << e.SubIdent;
                EXPECT_LE(e.Value, 2) << e.SubIdent;
                ++enumerations[e.SubIdent + "-" + std::to_string(e.Value)];
            }
            EXPECT_FALSE(solid->ProprietaryData().empty());
            ASSERT_NE(solid->Brep(), nullptr);
            EXPECT_FALSE(solid->Brep()->Body().empty());
            ++solids;
        }
        checked.Add(version);
    }
    if (checked.Total() == 0) GTEST_SKIP() << "no DWG file of R2013 or later in the corpus";
    std::cout << "[ corpus   ] binary ACIS of " << solids << " solids in " << checked.Text()
              << "; enumeration values:";
    if (enumerations.empty()) std::cout << " none";
    for (const auto& [kind, n] : enumerations) std::cout << " " << kind << " " << n;
    std::cout << "\n";
}

}  // namespace
