// Every real DXF file read whole into a drawing database: its header's extents against what an
// independent reader found (expected-counts.json beside the files).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "DxfModelStubs.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// The three numbers of `"key": [x, y, z]` inside the object of `file` in the expected counts.
std::optional<TFPoint> ExpectedPoint(const std::string& json, const std::string& file,
                                     const std::string& key) {
    const size_t at = json.find("\"" + file + "\"");
    if (at == std::string::npos) return std::nullopt;
    const size_t end = json.find("\n }", at);
    const size_t k = json.find("\"" + key + "\"", at);
    if (k == std::string::npos || k > end) return std::nullopt;
    const size_t open = json.find('[', k);
    std::istringstream in(json.substr(open + 1, json.find(']', open) - open - 1));
    TFPoint p{};
    char comma;
    in >> p.X >> comma >> p.Y >> comma >> p.Z;
    if (!in) return std::nullopt;
    return p;
}

// Reads the whole file; the header variables the database keeps.
TkwHeadVarStruct ReadDrawingOf(const std::vector<uint8_t>& bytes) {
    dxftest::RegisterStubClasses();
    auto conv = MakeConverter<TkwDXFConverter>();
    int32_t width = 0;
    std::unique_ptr<TdxfReader> r;
    if (IsBinaryDXF(bytes, width))
        r = std::make_unique<TdxfBinReader>(
            std::span<const uint8_t>(bytes).subspan(kBinaryDXFSentinel.size()), width, conv.get());
    else
        r = std::make_unique<TdxfReader>(bytes, conv.get());
    r->Read();
    EXPECT_GE(conv->LayoutsCount(), 1);
    return conv->HeadVarStruct();
}

void ExpectNear(const TFPoint& got, const TFPoint& want) {
    for (auto [g, w] : {std::pair{got.X, want.X}, {got.Y, want.Y}, {got.Z, want.Z}})
        EXPECT_NEAR(g, w, 1e-9 * std::max(1.0, std::fabs(w)));
}

TEST(DxfReadCorpus, EveryFileReadsWithItsHeader) {
    const fs::path folder = qeltest::CorpusFolder() / "acadsharp";
    std::ifstream countsFile(folder / "expected-counts.json");
    if (!countsFile) GTEST_SKIP() << "no expected-counts.json in " << folder;
    const std::string json((std::istreambuf_iterator<char>(countsFile)), {});
    int checked = 0;
    for (const fs::path& f : qeltest::CorpusFiles(".dxf")) {
        if (f.parent_path() != folder) continue;
        SCOPED_TRACE(f.filename().string());
        const auto extMin = ExpectedPoint(json, f.filename().string(), "extmin");
        const auto extMax = ExpectedPoint(json, f.filename().string(), "extmax");
        if (!extMin || !extMax) continue;
        const TkwHeadVarStruct h = ReadDrawingOf(platform::ReadFileBytes(f));
        ExpectNear(h.ExtMim, *extMin);
        ExpectNear(h.ExtMax, *extMax);
        EXPECT_GE(h.Version, acR12);
        EXPECT_NE(h.LTScale, 0);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no DXF files of the expected counts in " << folder;
}

}  // namespace
