// Every DXF file of the corpus folder and its sub-folders loaded through the picture-format
// registry, as the viewer loads it. Where an expected-counts.json stands beside the files, the
// tables, named blocks, layouts and the entities of the kinds read so far must match it.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/TextStyle.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/core/Streams.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/pictures/ImageFileChecks.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The entity kinds the DXF reader builds: the DXF name as expected-counts.json gives it and
// the model classes it becomes. A reader of a new kind adds its line here.
struct TCheckedKind {
    std::string DxfName;
    std::vector<std::string> ModelClasses;
};

const std::vector<TCheckedKind> kCheckedKinds = {
    {"3DFACE", {"TkwDXF3dFace"}},
    {"ARC", {"TkwDXFArc"}},
    {"CIRCLE", {"TkwDXFCircle"}},
    {"ELLIPSE", {"TkwDXFEllipse"}},
    {"HELIX", {"TkwCADHelix"}},
    {"INSERT", {"TkwDXFInsert", "TkwCADMInsert"}},
    {"LINE", {"TkwDXFLine"}},
    {"LWPOLYLINE", {"TkwDXFLWPolyline"}},
    {"POINT", {"TkwDXFPoint"}},
    {"POLYLINE", {"TkwDXFPolyline"}},
    {"RAY", {"TkwDXFRay"}},
    {"SOLID", {"TkwDXFSolid"}},
    {"SPLINE", {"TkwDXFSpline"}},
    {"TRACE", {"TkwDXFTrace"}},
    {"VIEWPORT", {"TkwDXFViewport"}},
    {"XLINE", {"TkwDXFXline"}},
    {"TEXT", {"TkwDXFText"}},
    {"MTEXT", {"TkwDXFMText"}},
    {"SHAPE", {"TkwDXFShape"}},
    {"TOLERANCE", {"TkwDXFTolerance"}},
    {"DIMENSION", {"TkwDXFDimension"}},
    {"LEADER", {"TkwDXFLeader"}},
    {"IMAGE", {"TkwDXFImageEnt"}},
    {"WIPEOUT", {"TkwCADWipeout"}},
    {"MLINE", {"TkwCADMLine"}},
};

// The counted tables and what the drawing holds of each.
struct TCountedTable {
    const char* Key;
    int32_t (*Count)(const TkwDXFConverter&);
};

int32_t Layouts(const TkwDXFConverter& conv) {
    return conv.LayoutsCount();
}

int32_t NamedBlocks(const TkwDXFConverter& conv) {
    int32_t n = 0;
    for (int32_t i = 0, count = conv.GetCount(csBlocks); i < count; ++i) {
        const std::string name = conv.GetBlock(i)->Name();
        if (!name.empty() && name[0] != '*' && name[0] != '$') ++n;
    }
    return n;
}

const TCountedTable kCountedTables[] = {
    {"layers", [](const TkwDXFConverter& c) { return c.GetCount(csLayers); }},
    {"linetypes", [](const TkwDXFConverter& c) { return c.GetCount(csLTypes); }},
    {"textstyles", [](const TkwDXFConverter& c) { return c.GetCount(csStyles); }},
    {"blocks", NamedBlocks},
    {"layouts", Layouts},
};

// The block of model space (0), or the blocks of every paper space (1): the counts beside the
// files take the entities of all the sheets together.
std::vector<const TkwDXFEntity*> SpaceBlocks(const TkwDXFConverter& conv, int32_t space) {
    std::vector<const TkwDXFEntity*> blocks;
    for (int32_t i = 0, n = conv.GetCount(csBlocks); i < n; ++i) {
        const int32_t index = LayoutIndexOfBlockName(conv.GetBlock(i)->Name());
        if (space == 0 ? index == 0 : index >= 1) blocks.push_back(conv.GetBlock(i));
    }
    return blocks;
}

std::map<std::string, int32_t> CheckedKindCounts(const std::vector<const TkwDXFEntity*>& blocks) {
    std::map<std::string, int32_t> counts;
    for (const TkwDXFEntity* block : blocks)
        for (int32_t i = 0, n = block->Count(); i < n; ++i) {
            const std::string cls(block->GetEntity(i)->ClassType().ClassName);
            for (const TCheckedKind& kind : kCheckedKinds)
                for (const std::string& modelClass : kind.ModelClasses)
                    if (modelClass == cls) ++counts[kind.DxfName];
        }
    return counts;
}

void ExpectSpace(const TkwDXFConverter& conv, int32_t space, const qeltest::JsonValue* expected) {
    SCOPED_TRACE(space == 0 ? "model space" : "paper space");
    const std::map<std::string, int32_t> got = CheckedKindCounts(SpaceBlocks(conv, space));
    for (const TCheckedKind& kind : kCheckedKinds) {
        const qeltest::JsonValue* want = expected ? expected->Find(kind.DxfName) : nullptr;
        const auto it = got.find(kind.DxfName);
        EXPECT_EQ(it == got.end() ? 0 : it->second, want ? int32_t(want->number) : 0)
            << kind.DxfName;
    }
}

std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// What the file itself says, for the rules that explain a count the load changes.
struct TFileFacts {
    std::set<std::string> TableLayers;             // upper-case names of its LAYER table
    std::set<std::string> Layouts;                 // names of its LAYOUT objects
    std::map<std::string, uint64_t> LayoutRecord;  // layout name -> its block record
    std::map<uint64_t, int32_t> OwnedEntities;     // block record -> entities it holds
    std::set<std::string> BlockNames;              // upper-case names of its BLOCKs
};

TFileFacts ReadFileFacts(const fs::path& file) {
    TFileFacts facts;
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
    std::unique_ptr<TdxfReader> reader = MakeDxfReader(bytes);
    std::string section, object, layoutName;
    uint64_t blockOwner = 0, owner = 0;
    bool inBlock = false;
    auto endObject = [&] {
        if (object == "LAYOUT" && !layoutName.empty()) facts.LayoutRecord[layoutName] = owner;
        const bool entity = object != "BLOCK" && object != "ENDBLK" && object != "SECTION" &&
                            object != "ENDSEC" && !object.empty();
        if (entity && section == "ENTITIES") ++facts.OwnedEntities[owner];
        if (entity && section == "BLOCKS" && inBlock) ++facts.OwnedEntities[blockOwner];
    };
    for (size_t n = 0; n <= bytes.size(); ++n) {
        reader->Next();
        if (reader->AtEnd()) break;
        const int32_t code = reader->Code();
        const std::string value = reader->StrValue();
        if (code == 0) {
            endObject();
            if (object == "BLOCK") inBlock = true;
            if (value == "ENDBLK") inBlock = false;
            object = value;
            owner = 0;
            layoutName.clear();
            continue;
        }
        if (object == "SECTION" && code == 2) section = value;
        if (object == "LAYER" && code == 2) facts.TableLayers.insert(Upper(value));
        if (object == "BLOCK" && code == 2) facts.BlockNames.insert(Upper(value));
        if (object == "LAYOUT" && code == 1) layoutName = value, facts.Layouts.insert(value);
        if (code == 330) {
            owner = reader->HandleValue();
            if (object == "BLOCK") blockOwner = owner;
        }
    }
    return facts;
}

// Layers entities use that the file's table lacks: the load creates them.
int32_t LayersCreatedOnLoad(const TkwDXFConverter& conv, const TFileFacts& facts) {
    std::set<const TkwDXFEntity*> used;
    for (int32_t i = 0, n = conv.GetCount(csBlocks); i < n; ++i)
        for (int32_t j = 0, m = conv.GetBlock(i)->Count(); j < m; ++j)
            if (const TkwDXFEntity* e = conv.GetBlock(i)->GetEntity(j)) used.insert(e->Layer());
    int32_t created = 0;
    const TkwDXFEntity* layers = conv.GetSection(csLayers);
    for (int32_t i = 0; layers && i < layers->Count(); ++i) {
        const TkwDXFEntity* layer = layers->GetEntity(i);
        if (!facts.TableLayers.count(Upper(layer->Name())) && used.count(layer)) ++created;
    }
    return created;
}

// Paper layouts of the file whose blocks hold nothing and that the drawing no longer has.
int32_t EmptyLayoutsRemoved(const TkwDXFConverter& conv, const TFileFacts& facts) {
    std::set<std::string> kept;
    for (int32_t i = 0; i < conv.LayoutsCount(); ++i) kept.insert(conv.GetLayout(i)->Name());
    int32_t removed = 0;
    for (const std::string& name : facts.Layouts) {
        if (kept.count(name)) continue;
        const auto record = facts.LayoutRecord.find(name);
        const auto held = record == facts.LayoutRecord.end()
                              ? facts.OwnedEntities.end()
                              : facts.OwnedEntities.find(record->second);
        if (held == facts.OwnedEntities.end() || held->second == 0) ++removed;
    }
    return removed;
}

// Shape-file styles have no name, and each names its own shape file: all of them are kept,
// where a count by name sees only one.
int32_t NamelessShapeStylesBeyondTheFirst(const TkwDXFConverter& conv) {
    int32_t nameless = 0;
    const TkwDXFEntity* styles = conv.GetSection(csStyles);
    for (int32_t i = 0; styles && i < styles->Count(); ++i) {
        const TkwDXFEntity* style = styles->GetEntity(i);
        if (style && style->Name().empty() && (style->Flags() & TkwDXFStyle::FlagShapeFile))
            ++nameless;
    }
    return nameless > 1 ? nameless - 1 : 0;
}

// Standard arrowheads that leaders draw and the file does not carry: the load makes them.
int32_t ArrowBlocksMadeOnLoad(const TkwDXFConverter& conv, const TFileFacts& facts) {
    int32_t made = 0;
    for (int32_t i = 0, n = conv.GetCount(csBlocks); i < n; ++i) {
        const std::string name = Upper(conv.GetBlock(i)->Name());
        if (facts.BlockNames.count(name)) continue;
        for (std::string_view arrow : ArrowBlockNames)
            if (!arrow.empty() && name == arrow) ++made;
    }
    return made;
}

// A count that differs from the one beside the file passes only when a rule of the load
// explains the difference; the rule is named in the output.
void ExpectTableCount(const char* key, int32_t got, int32_t want, const TkwDXFConverter& conv,
                      const fs::path& file) {
    if (got == want) return;
    std::string rule;
    if (std::string_view(key) == "layers" && got > want &&
        got - want == LayersCreatedOnLoad(conv, ReadFileFacts(file)))
        rule = "a layer that entities use and the table lacks is created on load";
    if (std::string_view(key) == "layouts" && got < want &&
        want - got == EmptyLayoutsRemoved(conv, ReadFileFacts(file)))
        rule = "an empty paper layout is removed after the load";
    if (std::string_view(key) == "textstyles" && got > want &&
        got - want == NamelessShapeStylesBeyondTheFirst(conv))
        rule = "every nameless shape-file style is kept";
    if (std::string_view(key) == "blocks" && got > want &&
        got - want == ArrowBlocksMadeOnLoad(conv, ReadFileFacts(file)))
        rule = "a standard arrowhead a leader draws is made when the file lacks it";
    if (rule.empty()) {
        ADD_FAILURE() << key << ": " << got << " read, " << want << " expected";
        return;
    }
    std::cout << "[ corpus   ] " << file.filename().string() << " " << key << ": " << got
              << " read, " << want << " expected: " << rule << "\n";
}

void ExpectCounts(const TkwDXFConverter& conv, const qeltest::JsonValue& expected,
                  const fs::path& file) {
    for (const TCountedTable& table : kCountedTables) {
        if (const qeltest::JsonValue* want = expected.Find(table.Key))
            ExpectTableCount(table.Key, table.Count(conv), int32_t(want->number), conv, file);
    }
    ExpectSpace(conv, 0, expected.Find("modelspace"));
    ExpectSpace(conv, 1, expected.Find("paperspace"));
}

void ExpectStandardLineTypesFirst(const TkwDXFConverter& conv) {
    const TkwDXFGroup* lineTypes = conv.GetSection(csLTypes);
    ASSERT_NE(lineTypes, nullptr);
    ASSERT_GE(lineTypes->Count(), 3);
    EXPECT_EQ(lineTypes->GetEntity(0)->Name(), "BYBLOCK");
    EXPECT_EQ(lineTypes->GetEntity(1)->Name(), "BYLAYER");
    EXPECT_EQ(lineTypes->GetEntity(2)->Name(), "CONTINUOUS");
}

class DxfLoadCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterDxfImageFormat();
    }
    void TearDown() override { FreeEntityClassRegistry(); }
};

TEST_F(DxfLoadCorpus, EveryFileLoadsWithTheCountsBesideIt) {
    const std::vector<fs::path> files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::unique_ptr<platform::TGraphic> graphic =
            // Binary DXF files may be named otherwise; the class is the DXF image's anyway.
            platform::TPicture::CreateGraphic("drawing.dxf");
        auto* image = dynamic_cast<TkwCADdxfImage*>(graphic.get());
        ASSERT_NE(image, nullptr) << "no DXF image for " << file.filename();
        if (!qeltest::LoadsOrIsRefused(file, [&] { image->LoadFromFile(file.string()); })) continue;
        const TkwDXFConverter& conv = *image->Converter();
        checked.Add(GetDWGVersionName(TkwDWGVersion(conv.HeadVarStruct().Version), false));
        ExpectStandardLineTypesFirst(conv);
        qeltest::ExpectImagesShowTheirFiles(conv, file);
        auto [it, added] = countsByFolder.try_emplace(file.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(file.parent_path());
        if (!it->second) continue;
        if (const qeltest::JsonValue* expected = it->second->Find(file.filename().string()))
            ExpectCounts(conv, *expected, file);
    }
    std::cout << "[ corpus   ] DXF " << checked.Text() << "\n";
}

}  // namespace
