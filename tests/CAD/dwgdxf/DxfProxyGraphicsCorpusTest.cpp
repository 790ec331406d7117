// The proxy graphics real DXF files store with their tables and meshes (group 310 chunks):
// each stream decodes whole, table pictures hold their cell texts, and index colours taken from
// true colour records stay in range.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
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

// Collects the stored graphics of real drawings and puts them through the proxy graphics parser.
// GraphicsOf walks a file pair by pair and joins the chunks of each table or mesh into one byte
// stream, keeping the drawing's version beside them. The test parses each stream on its own and
// tallies the versions of the files that had any. When no file had, the test reports itself as
// skipped rather than passed.
struct StoredGraphics {
    std::string Entity;
    std::vector<uint8_t> Bytes;
};

struct FileGraphics {
    std::string Version;  // $ACADVER
    std::vector<StoredGraphics> Graphics;
};

// The 310 chunks of each ACAD_TABLE and MESH entity of a DXF file, text or binary, joined.
FileGraphics GraphicsOf(const std::vector<uint8_t>& file) {
    FileGraphics found;
    std::unique_ptr<TdxfReader> reader = MakeDxfReader(file);
    std::string entity, variable;
    bool inEntities = false;
    for (reader->Next(); !reader->AtEnd(); reader->Next()) {
        const std::string value(Trimmed(reader->Value()));
        if (reader->Code() == 9) variable = value;
        if (reader->Code() == 1 && variable == "$ACADVER") found.Version = value;
        // Group 2 names a section only while the last group 0 was SECTION; elsewhere the same code
        // carries other names.
        if (reader->Code() == 2 && entity == "SECTION") inEntities = value == "ENTITIES";
        if (reader->Code() == 0) {
            entity = value;
            // Forgetting the variable here keeps a later group 1, such as an entity's text, from
            // overwriting the version.
            variable.clear();
            if (inEntities && (entity == "ACAD_TABLE" || entity == "MESH"))
                found.Graphics.push_back({entity, {}});
            continue;
        }
        // The last collected entity must also be the current one: chunks of a LINE that follows a
        // table are not added to the table.
        if (reader->Code() == 310 && inEntities && !found.Graphics.empty() &&
            found.Graphics.back().Entity == entity) {
            const std::vector<uint8_t> chunk = HexBytes(value);
            std::vector<uint8_t>& bytes = found.Graphics.back().Bytes;
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        }
    }
    return found;
}

TEST(DxfProxyGraphicsCorpus, StoredGraphicsDecodeWhole) {
    const std::vector<fs::path> files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    qeltest::VersionTally checked;
    int tables = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        const FileGraphics file = GraphicsOf(platform::ReadFileBytes(f));
        bool any = false;
        for (const StoredGraphics& g : file.Graphics) {
            // An entity without chunks does not make its file count as checked.
            if (g.Bytes.empty()) continue;
            any = true;
            std::vector<TkwOwned<>> entities;
            std::vector<TkwProxyProps> props;
            // The stream is read as R2000 data whatever version the file names.
            TCustomAlignedDataReader reader(g.Bytes, acR2000);
            // A stream that throws ends the whole test, so the files after it go unchecked in that
            // run.
            ASSERT_NO_THROW(ParseProxyGraphics(entities, props, nullptr, reader)) << g.Entity;
            EXPECT_FALSE(entities.empty()) << g.Entity;
            for (const TkwProxyProps& p : props) {
                EXPECT_FALSE(p.HasTrueColor);
                EXPECT_GE(p.Color, -1);
                EXPECT_LE(p.Color, 256);
            }
            if (g.Entity != "ACAD_TABLE") continue;
            // A table's picture shows its cells' texts.
            EXPECT_TRUE(std::any_of(entities.begin(), entities.end(), [](const auto& e) {
                auto* text = dynamic_cast<const TkwDXFText*>(e.get());
                return text && !text->Text().empty();
            }));
            ++tables;
        }
        // A file counts once, however many streams it holds.
        if (any) checked.Add(file.Version);
    }
    std::cout << "[ corpus   ] proxy graphics of " << tables << " tables in " << checked.Text()
              << "\n";
    // Decided after the loop, since a corpus may have DXF files but none with stored graphics.
    if (checked.Total() == 0)
        GTEST_SKIP() << "no DXF file with stored proxy graphics in " << qeltest::CorpusFolder();
}

}  // namespace
