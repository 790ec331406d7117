// The proxy graphics real DXF files store with their tables and meshes (group 310 chunks):
// each stream decodes whole, and the table pictures give the table's title text and index
// colours from their true colour records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/ProxyGraphics.h"
#include "CAD/model/Text.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

struct StoredGraphics {
    std::string Entity;
    std::vector<uint8_t> Bytes;
};

// The 310 chunks of each ACAD_TABLE and MESH entity of a text DXF file, joined.
std::vector<StoredGraphics> GraphicsOf(const std::vector<uint8_t>& file) {
    std::vector<StoredGraphics> found;
    TdxfReader reader(file);
    std::string entity;
    bool inEntities = false;
    for (reader.Next(); !reader.AtEnd(); reader.Next()) {
        const std::string value(Trimmed(reader.Value()));
        if (reader.Code() == 2 && entity == "SECTION") inEntities = value == "ENTITIES";
        if (reader.Code() == 0) {
            entity = value;
            if (inEntities && (entity == "ACAD_TABLE" || entity == "MESH"))
                found.push_back({entity, {}});
            continue;
        }
        if (reader.Code() == 310 && inEntities && !found.empty() && found.back().Entity == entity) {
            const std::vector<uint8_t> chunk = HexBytes(value);
            found.back().Bytes.insert(found.back().Bytes.end(), chunk.begin(), chunk.end());
        }
    }
    return found;
}

TEST(DxfProxyGraphicsCorpus, StoredGraphicsDecodeWhole) {
    std::vector<fs::path> files;
    for (const fs::path& f : qeltest::CorpusDxfFiles())
        if (f.filename().string().ends_with("_ascii.dxf")) files.push_back(f);
    QEL_SKIP_WITHOUT_CORPUS(files, "_ascii.dxf");
    int titledTables = 0, colouredTables = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        for (const StoredGraphics& g : GraphicsOf(platform::ReadFileBytes(f))) {
            if (g.Bytes.empty()) continue;
            std::vector<TkwOwned<>> entities;
            std::vector<TkwProxyProps> props;
            TCustomAlignedDataReader reader(g.Bytes, acR2000);
            ASSERT_NO_THROW(ParseProxyGraphics(entities, props, nullptr, reader)) << g.Entity;
            EXPECT_FALSE(entities.empty()) << g.Entity;
            for (const TkwProxyProps& p : props) {
                EXPECT_FALSE(p.HasTrueColor);
                EXPECT_GE(p.Color, -1);
                EXPECT_LE(p.Color, 256);
            }
            if (g.Entity != "ACAD_TABLE") continue;
            const bool titled = std::any_of(entities.begin(), entities.end(), [](const auto& e) {
                auto* text = dynamic_cast<const TkwDXFText*>(e.get());
                return text && text->Text() == "Table sample";
            });
            const bool red = std::any_of(props.begin(), props.end(),
                                         [](const TkwProxyProps& p) { return p.Color == 165; });
            titledTables += titled;
            colouredTables += red;
        }
    }
    EXPECT_GT(titledTables, 0);
    // The colour index 165 of a true colour record stored by index.
    EXPECT_GT(colouredTables, 0);
}

}  // namespace
