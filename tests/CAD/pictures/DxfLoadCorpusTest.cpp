// Every DXF file of the corpus folder and its sub-folders loaded through the picture-format
// registry, as the viewer loads it. Where an expected-counts.json stands beside the files, the
// tables, named blocks, layouts and the entities of the kinds read so far must match it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/support/Corpus.h"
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
    {"3DFACE", {"TkwDXF3dFace"}},     {"ARC", {"TkwDXFArc"}},
    {"CIRCLE", {"TkwDXFCircle"}},     {"ELLIPSE", {"TkwDXFEllipse"}},
    {"HELIX", {"TkwCADHelix"}},       {"INSERT", {"TkwDXFInsert", "TkwCADMInsert"}},
    {"LINE", {"TkwDXFLine"}},         {"LWPOLYLINE", {"TkwDXFLWPolyline"}},
    {"POINT", {"TkwDXFPoint"}},       {"POLYLINE", {"TkwDXFPolyline"}},
    {"RAY", {"TkwDXFRay"}},           {"SOLID", {"TkwDXFSolid"}},
    {"SPLINE", {"TkwDXFSpline"}},     {"TRACE", {"TkwDXFTrace"}},
    {"VIEWPORT", {"TkwDXFViewport"}}, {"XLINE", {"TkwDXFXline"}},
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

void ExpectCounts(const TkwDXFConverter& conv, const qeltest::JsonValue& expected) {
    for (const TCountedTable& table : kCountedTables) {
        if (const qeltest::JsonValue* want = expected.Find(table.Key)) {
            EXPECT_EQ(table.Count(conv), int32_t(want->number)) << table.Key;
        }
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
    const std::vector<fs::path> files = qeltest::CorpusFiles(".dxf");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::unique_ptr<platform::TGraphic> graphic =
            platform::TPicture::CreateGraphic(file.string());
        auto* image = dynamic_cast<TkwCADdxfImage*>(graphic.get());
        ASSERT_NE(image, nullptr) << "no DXF image for " << file.filename();
        try {
            image->LoadFromFile(file.string());
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.filename() << " does not load: " << e.what();
            continue;
        }
        const TkwDXFConverter& conv = *image->Converter();
        ExpectStandardLineTypesFirst(conv);
        auto [it, added] = countsByFolder.try_emplace(file.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(file.parent_path());
        if (!it->second) continue;
        if (const qeltest::JsonValue* expected = it->second->Find(file.filename().string()))
            ExpectCounts(conv, *expected);
    }
}

}  // namespace
