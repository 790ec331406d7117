// Every real DWG file loaded whole into its drawing database and compared with its DXF twin:
// the layers, the order of the line types and the counts of the entity kinds read so far.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The entity kinds whose counts a DWG load gives, as the DXF files name them.
const std::vector<std::string> kCheckedKinds = {
    "3DFACE", "ARC",      "CIRCLE", "ELLIPSE", "INSERT", "LINE",  "LWPOLYLINE",
    "POINT",  "POLYLINE", "RAY",    "SOLID",   "SPLINE", "XLINE",
};

struct LayerRow {
    int32_t Color = 7;
    bool TrueColor = false;
    uint32_t Rgb = 0;
    int32_t Weight = -3;  // hundredths of a millimetre, or -1, -2, -3
};

struct DxfTwin {
    std::map<std::string, LayerRow> Layers;
    std::vector<std::string> LineTypes;
};

std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

int32_t Int(std::string_view v) {
    const size_t at = v.find_first_not_of(' ');
    return at == std::string_view::npos ? 0 : std::stoi(std::string(v.substr(at)));
}

// The LAYER and LTYPE tables of the twin, in file order.
DxfTwin ReadTwin(const std::vector<uint8_t>& bytes) {
    DxfTwin twin;
    TdxfReader r(bytes);
    std::string entry, layer;
    for (r.Next(); !r.AtEnd(); r.Next()) {
        const std::string value(r.Value());
        if (r.Code() == 0) {
            if (value == "ENDSEC" && entry == "ENDTAB") break;
            entry = value;
            layer.clear();
            continue;
        }
        if (entry == "LTYPE" && r.Code() == 2) twin.LineTypes.push_back(Upper(value));
        if (entry != "LAYER") continue;
        if (r.Code() == 2) layer = value;
        if (layer.empty()) continue;
        LayerRow& row = twin.Layers[layer];
        if (r.Code() == 62) row.Color = Int(value);
        if (r.Code() == 420) row.TrueColor = true, row.Rgb = static_cast<uint32_t>(Int(value));
        if (r.Code() == 370) row.Weight = Int(value);
    }
    return twin;
}

std::map<std::string, int32_t> CountKinds(const TkwDXFEntity* block) {
    std::map<std::string, int32_t> counts;
    for (int32_t i = 0; block && i < block->Count(); ++i)
        if (const TkwDXFEntity* e = block->GetEntity(i))
            ++counts[e->EntName().substr(0, e->EntName().find(' '))];  // an insert adds its block
    return counts;
}

// The count of `kind` in the `space` object of `file` in the expected counts; 0 when absent.
int32_t ExpectedCount(const std::string& json, const std::string& file, const std::string& space,
                      const std::string& kind) {
    const size_t at = json.find("\"" + file + "\"");
    if (at == std::string::npos) return 0;
    const size_t end = json.find("\n }", at);
    const size_t s = json.find("\"" + space + "\"", at);
    if (s == std::string::npos || s > end) return 0;
    const size_t close = json.find('}', s);
    const size_t k = json.find("\"" + kind + "\":", s);
    if (k == std::string::npos || k > close) return 0;
    return Int(json.substr(k + kind.size() + 3, 12));
}

void ExpectLayersAsTwin(TkwDXFConverter& conv, const DxfTwin& twin) {
    const TkwDXFEntity* layers = conv.GetSection(csLayers);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->Count(), int32_t(twin.Layers.size()));
    for (const auto& [name, row] : twin.Layers) {
        SCOPED_TRACE(name);
        auto* layer = dynamic_cast<TkwDXFLayer*>(layers->FindEntByName(name));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Visible(), row.Color >= 0);
        const TkwColorCAD color = layer->ColorCAD();
        if (row.TrueColor) {
            EXPECT_EQ(ColorCADToRGB(color) & 0xFFFFFF,
                      ((row.Rgb >> 16) & 0xFF) | (row.Rgb & 0xFF00) | ((row.Rgb & 0xFF) << 16));
        } else if (color.Active == acIndexColor) {
            EXPECT_EQ(int32_t(color.Color), std::abs(row.Color));
        }  // else the round-trip record of an R2000 file gave the true colour its twin lacks
        const double weight = row.Weight >= 0 ? row.Weight * 0.01 : row.Weight;
        EXPECT_NEAR(layer->LineWeight(), weight, 1e-9);
    }
    EXPECT_EQ(layers->GetEntity(0)->Name(), "0");
}

void ExpectLineTypesAsTwin(TkwDXFConverter& conv, const DxfTwin& twin) {
    const TkwDXFEntity* lineTypes = conv.GetSection(csLTypes);
    ASSERT_NE(lineTypes, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < lineTypes->Count(); ++i)
        names.push_back(Upper(lineTypes->GetEntity(i)->Name()));
    EXPECT_EQ(names, twin.LineTypes);
}

TEST(DwgLoadCorpus, EveryDrawingMatchesItsDxfTwin) {
    const fs::path folder = qeltest::CorpusFolder() / "acadsharp";
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    std::ifstream countsFile(folder / "expected-counts.json");
    const std::string json((std::istreambuf_iterator<char>(countsFile)), {});
    int twins = 0;
    for (const fs::path& path : files) {
        if (path.parent_path() != folder) continue;
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        auto conv = MakeConverter<TkwDWGConverter>();
        TdwgLoadResult result;
        ASSERT_NO_THROW(result = LoadDwg(*conv, file));
        EXPECT_EQ(result.Warning, "");
        ASSERT_GE(conv->LayoutsCount(), 1);
        const fs::path twinPath = folder / (path.stem().string() + "_ascii.dxf");
        if (!fs::exists(twinPath)) continue;
        ++twins;
        const DxfTwin twin = ReadTwin(platform::ReadFileBytes(twinPath));
        ExpectLayersAsTwin(*conv, twin);
        ExpectLineTypesAsTwin(*conv, twin);
        const std::string twinName = twinPath.filename().string();
        auto* paper = dynamic_cast<IkwLayoutLink*>(conv->GetLayout(1));
        const auto model = CountKinds(conv->ModelSpaceBlock());
        const auto sheet = CountKinds(paper ? paper->AssignedPaperSpaceBlock() : nullptr);
        for (const std::string& kind : kCheckedKinds) {
            SCOPED_TRACE(kind);
            const auto count = [&kind](const std::map<std::string, int32_t>& c) {
                const auto it = c.find(kind);
                return it == c.end() ? 0 : it->second;
            };
            EXPECT_EQ(count(model), ExpectedCount(json, twinName, "modelspace", kind));
            EXPECT_EQ(count(sheet), ExpectedCount(json, twinName, "paperspace", kind));
        }
    }
    if (twins == 0) GTEST_SKIP() << "no DWG file with a DXF twin in " << folder;
}

// Upper-case block name -> the name of the block's layer.
std::map<std::string, std::string> BlockLayers(const TkwDXFConverter& conv) {
    std::map<std::string, std::string> read;
    const TkwDXFEntity* blocks = conv.GetSection(csBlocks);
    for (int32_t i = 0; blocks && i < blocks->Count(); ++i) {
        const TkwDXFEntity* block = blocks->GetEntity(i);
        read[Upper(block->Name())] = block->Layer() ? block->Layer()->Name() : "(none)";
    }
    return read;
}

// The blocks are those of the twin loaded as a DXF file, each on the layer of its BLOCK entity.
TEST(DwgLoadCorpus, BlocksTakeTheirNamesFromRecordsAndLayersFromBlockEntities) {
    const fs::path folder = qeltest::CorpusFolder() / "acadsharp";
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    int twins = 0;
    for (const fs::path& path : files) {
        const fs::path twinPath = folder / (path.stem().string() + "_ascii.dxf");
        if (path.parent_path() != folder || !fs::exists(twinPath)) continue;
        SCOPED_TRACE(path.filename().string());
        ++twins;
        auto conv = MakeConverter<TkwDWGConverter>();
        LoadDwg(*conv, platform::ReadFileBytes(path));
        TkwConverterParams params;
        params.CheckHandles = true;
        auto dxf = MakeConverter<TkwDXFConverter>(params);
        platform::TMemoryStream twinFile;
        twinFile.LoadFromFile(twinPath.string());
        std::string fileInfo;
        LoadDxf(*dxf, twinFile, fileInfo);
        // Paper spaces: sheets that hold only viewports, which are not read from DWG files
        // yet, are dropped there as empty.
        auto sheetless = [](std::map<std::string, std::string> blocks) {
            std::erase_if(blocks,
                          [](const auto& b) { return b.first.starts_with("*PAPER_SPACE"); });
            return blocks;
        };
        const auto read = BlockLayers(*conv), twinBlocks = BlockLayers(*dxf);
        EXPECT_EQ(sheetless(read), sheetless(twinBlocks));
        for (const auto& [name, layer] : read) EXPECT_EQ(twinBlocks.count(name), 1u) << name;
    }
    if (twins == 0) GTEST_SKIP() << "no DWG file with a DXF twin in " << folder;
}

// The one text element of the corpus line types, read from its own place in the strings area.
TEST(DwgLoadCorpus, LineTypeTextElementsKeepTheirText) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    int checked = 0;
    for (const fs::path& path : files) {
        if (path.filename().string().rfind("sample_AC10", 0) != 0) continue;
        SCOPED_TRACE(path.filename().string());
        auto conv = MakeConverter<TkwDWGConverter>();
        LoadDwg(*conv, platform::ReadFileBytes(path));
        const TkwDXFEntity* gas = conv->LTypeByName("GAS_LINE");
        ASSERT_NE(gas, nullptr);
        ASSERT_NE(gas->Lines(), nullptr);
        std::vector<std::string> texts;
        for (int32_t i = 0; i < gas->Lines()->ElementsCount(); ++i)
            if (gas->Lines()->GetElement(i)->ComplexType & ltcText)
                texts.push_back(gas->Lines()->GetElement(i)->Text);
        EXPECT_EQ(texts, std::vector<std::string>{"GAS"});
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no sample drawings in the corpus";
}

}  // namespace
