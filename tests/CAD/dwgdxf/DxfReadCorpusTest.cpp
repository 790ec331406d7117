// Every real DXF file of the corpus tree read whole into a drawing database: its header's
// extents against what an independent reader found (expected-counts.json beside the files).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "DxfEntityFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/ExpectedCounts.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The three numbers of `"key": [x, y, z]` in the expected counts of a file.
std::optional<TFPoint> ExpectedPoint(const qeltest::JsonValue* counts, const std::string& key) {
    const qeltest::JsonValue* v = counts ? counts->Find(key) : nullptr;
    if (!v || v->kind != qeltest::JsonValue::Array || v->items.size() != 3) return std::nullopt;
    return TFPoint{v->items[0].number, v->items[1].number, v->items[2].number};
}

// Reads the whole file; the header variables the database keeps.
TkwHeadVarStruct ReadDrawingOf(const std::vector<uint8_t>& bytes) {
    auto conv = dxftest::ReadDxfBytes(bytes);
    EXPECT_GE(conv->LayoutsCount(), 1);
    return conv->HeadVarStruct();
}

void ExpectNear(const TFPoint& got, const TFPoint& want) {
    for (auto [g, w] : {std::pair{got.X, want.X}, {got.Y, want.Y}, {got.Z, want.Z}})
        EXPECT_NEAR(g, w, 1e-9 * std::max(1.0, std::fabs(w)));
}

// Every DXF file of the corpus tree reads; where expected counts stand beside it, its header's
// extents are theirs.
TEST(DxfReadCorpus, EveryFileReadsWithItsHeader) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        TkwHeadVarStruct h;
        try {
            h = ReadDrawingOf(platform::ReadFileBytes(f));
        } catch (const std::exception& e) {
            ADD_FAILURE() << f.filename() << " does not read: " << e.what();
            continue;
        }
        checked.Add(GetDWGVersionName(TkwDWGVersion(h.Version), false));
        EXPECT_GE(h.Version, acR12);
        EXPECT_NE(h.LTScale, 0);
        auto [it, added] = countsByFolder.try_emplace(f.parent_path());
        if (added) it->second = qeltest::ExpectedCountsIn(f.parent_path());
        const qeltest::JsonValue* counts =
            it->second ? it->second->Find(f.filename().string()) : nullptr;
        const auto extMin = ExpectedPoint(counts, "extmin");
        const auto extMax = ExpectedPoint(counts, "extmax");
        if (!extMin || !extMax) continue;
        ExpectNear(h.ExtMim, *extMin);
        ExpectNear(h.ExtMax, *extMax);
    }
    std::cout << "[ corpus   ] DXF " << checked.Text() << "\n";
    RecordProperty("versions", checked.Text());
}

}  // namespace
