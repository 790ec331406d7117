// Every real DWG file of R9 to R12 under the corpus folder loaded whole; the counts of its layers
// and of the entity kinds this reader decodes are held against the expected-counts.json row of
// its DXF twin, else against the twin itself read by the DXF reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The kinds counted, as DXF names them.
const char* const kDwg12Kinds[] = {"3DFACE", "ARC",      "CIRCLE", "DIMENSION", "INSERT", "LINE",
                                   "POINT",  "POLYLINE", "SOLID",  "TEXT",      "TRACE"};

using Dwg12KindCounts = std::map<std::string, int32_t>;

struct Dwg12SpaceCounts {
    int32_t Layers = 0;
    Dwg12KindCounts Model, Paper;
};

Dwg12KindCounts CountDwg12Kinds(const TkwDXFEntity* block) {
    Dwg12KindCounts counts;
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (const TkwDXFEntity* e = block->GetEntity(i)) {
            const std::string name = e->EntName();
            ++counts[name.substr(0, name.find(' '))];
        }
    return counts;
}

Dwg12SpaceCounts Dwg12CountsOf(const TkwDXFConverter& conv) {
    Dwg12SpaceCounts c;
    const TkwDXFEntity* layers = conv.GetSection(csLayers);
    c.Layers = layers ? layers->Count() : 0;
    auto* model = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(0));
    auto* paper = dynamic_cast<IkwLayoutLink*>(conv.GetLayout(1));
    c.Model = CountDwg12Kinds(model ? model->AssignedPaperSpaceBlock() : nullptr);
    c.Paper = CountDwg12Kinds(paper ? paper->AssignedPaperSpaceBlock() : nullptr);
    return c;
}

Dwg12KindCounts Dwg12KindsOfRow(const qeltest::JsonValue* space) {
    Dwg12KindCounts counts;
    if (space)
        for (const auto& [kind, n] : space->members) counts[kind] = int32_t(n.number);
    return counts;
}

// The twin's counts: its row in the folder's expected counts, else the twin read here.
bool Dwg12TwinCounts(const fs::path& twin, Dwg12SpaceCounts& out) {
    if (auto rows = qeltest::ExpectedCountsIn(twin.parent_path()))
        if (const qeltest::JsonValue* row = rows->Find(twin.filename().string())) {
            const qeltest::JsonValue* layers = row->Find("layers");
            out.Layers = layers ? int32_t(layers->number) : 0;
            out.Model = Dwg12KindsOfRow(row->Find("modelspace"));
            out.Paper = Dwg12KindsOfRow(row->Find("paperspace"));
            return true;
        }
    auto conv = MakeConverter<TkwDXFConverter>();
    platform::TMemoryStream file;
    file.LoadFromFile(twin.string());
    std::string info;
    try {
        LoadDxf(*conv, file, info);
    } catch (const std::exception&) {
        return false;
    }
    out = Dwg12CountsOf(*conv);
    return true;
}

}  // namespace

TEST(Dwg12Corpus, EveryDrawingBeforeR13LoadsAndMatchesItsTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    qeltest::VersionTally checked, paired;
    for (const fs::path& path : files) {
        const std::string version = qeltest::DwgVersionText(path);
        TkwDWGVersion v = acR2000;
        try {
            v = DwgVersionFromText(version);
        } catch (const std::exception&) {
            continue;  // not a drawing version this library reads
        }
        if (v >= acR13) continue;
        SCOPED_TRACE(path.string());
        checked.Add(version);
        auto conv = MakeConverter<TkwDWGConverter>();
        TdwgLoadResult result;
        try {
            result = LoadDwg(*conv, platform::ReadFileBytes(path));
        } catch (const std::exception& e) {
            ADD_FAILURE() << path.filename() << " does not load: " << e.what();
            continue;
        }
        EXPECT_EQ(result.Version, v);
        EXPECT_EQ(result.Warning, "");
        ASSERT_GE(conv->LayoutsCount(), 1);
        const fs::path twin = qeltest::DxfTwinOf(path);
        Dwg12SpaceCounts want;
        if (twin.empty() || !Dwg12TwinCounts(twin, want)) continue;
        SCOPED_TRACE(twin.filename().string());
        paired.Add(version);
        const Dwg12SpaceCounts read = Dwg12CountsOf(*conv);
        EXPECT_EQ(read.Layers, want.Layers);
        for (const char* kind : kDwg12Kinds) {
            SCOPED_TRACE(kind);
            EXPECT_EQ(read.Model.count(kind) ? read.Model.at(kind) : 0,
                      want.Model.count(kind) ? want.Model.at(kind) : 0);
            EXPECT_EQ(read.Paper.count(kind) ? read.Paper.at(kind) : 0,
                      want.Paper.count(kind) ? want.Paper.at(kind) : 0);
        }
    }
    if (checked.Total() == 0) GTEST_SKIP() << "no DWG file before R13 in the corpus folder";
    std::cout << "[ corpus   ] DWG before R13: " << checked.Text() << "; with a DXF twin "
              << paired.Text() << "\n";
}
