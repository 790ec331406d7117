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
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "DxfEntityFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"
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

// The version a text DXF file names in $ACADVER; empty when it names none (binary files, files
// before R10).
std::string AcadVerOfText(const std::vector<uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("$ACADVER");
    if (at == std::string::npos) return {};
    for (int line = 0; line < 2 && at != std::string::npos; ++line) at = text.find('\n', at + 1);
    if (at == std::string::npos) return {};
    size_t end = text.find_first_of("\r\n", at + 1);
    std::string version = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    while (!version.empty() && version.front() == ' ') version.erase(0, 1);
    return version;
}

// Every DXF file of the corpus tree reads, with the version its header names (any version the
// reader knows, R9 and R10 included); where expected counts stand beside it, its header's
// extents are theirs. A file the reader refuses with a message passes unless the folder vouches
// for it.
TEST(DxfReadCorpus, EveryFileReadsWithItsHeader) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<fs::path, std::unique_ptr<qeltest::JsonValue>> countsByFolder;
    qeltest::VersionTally checked;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        TkwHeadVarStruct h;
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(f);
        if (!qeltest::LoadsOrIsRefused(f, [&] { h = ReadDrawingOf(bytes); })) continue;
        checked.Add(GetDWGVersionName(TkwDWGVersion(h.Version), false));
        const std::string named = qeltest::IsBinaryDxfByContent(f) ? "" : AcadVerOfText(bytes);
        try {
            if (!named.empty()) {
                EXPECT_EQ(h.Version, DwgVersionFromText(named)) << "$ACADVER";
            }
        } catch (const std::exception&) {
            // a version the DWG reader does not know: the DXF reader reads it as it can
        }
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
