// The dimension styles of every real DXF file of the corpus tree, text and binary twin alike,
// are in the drawing database under the names the file gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "DxfEntityFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// Group codes are often padded on the left, and getline leaves the '\r' of a CRLF line in place.
// After trimming, "  0\r" compares equal to "0"; a blank line becomes empty.
std::string TrimmedLine(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
}

// The names of the DIMSTYLE entries of a text DXF file, read pair by pair.
std::vector<std::string> DimStyleNamesOfText(const std::vector<uint8_t>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> names;
    std::string code, value;
    bool inEntry = false;
    // Code and value are taken together in one condition, so the pairing cannot slip and a last
    // code without a value ends the loop.
    while (std::getline(in, code) && std::getline(in, value)) {
        code = TrimmedLine(code);
        value = TrimmedLine(value);
        // Each group 0 starts something new and sets or clears the flag. The table's own name,
        // 2/DIMSTYLE, follows 0/TABLE and is therefore not taken for a style.
        if (code == "0") inEntry = value == "DIMSTYLE";
        if (inEntry && code == "2") {
            names.push_back(value);
            // Only the first group 2 of an entry is its name.
            inEntry = false;
        }
    }
    return names;
}

TEST(DxfDimStyleCorpus, EveryFileKeepsItsDimensionStylesByName) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    int32_t checked = 0;
    qeltest::VersionTally tally;
    for (const fs::path& f : files) {
        // The expected names come from text, so a binary file is not read on its own but only as
        // the twin of a text file.
        if (qeltest::IsBinaryDxfByContent(f)) continue;
        const std::vector<std::string> names = DimStyleNamesOfText(platform::ReadFileBytes(f));
        std::vector<fs::path> readings{f};
        if (const fs::path twin = qeltest::BinaryDxfTwinOf(f); !twin.empty())
            readings.push_back(twin);
        for (const fs::path& file : readings) {
            SCOPED_TRACE(file.string());
            auto conv = dxftest::ReadDxfBytes(platform::ReadFileBytes(file));
            tally.Add(GetDWGVersionName(TkwDWGVersion(conv->HeadVarStruct().Version), false));
            const TkwDXFGroup* styles = conv->GetSection(csDimStyles);
            ASSERT_NE(styles, nullptr);
            for (const std::string& name : names) {
                auto* style = dynamic_cast<TkwDXFDimensionStyle*>(styles->FindEntByName(name));
                ASSERT_NE(style, nullptr) << name;
                EXPECT_EQ(style->Name(), name);
                EXPECT_GT(style->TextHeight(), 0) << name;
                // Counted per reading: a style in a file with a binary twin counts twice.
                ++checked;
            }
        }
    }
    std::cout << "[ corpus   ] " << checked << " dimension styles in " << tally.Text() << "\n";
    // Without a single style checked, the test reports a skip instead of a pass that proves
    // nothing.
    if (checked == 0) GTEST_SKIP() << "no DXF file of the corpus folder has a dimension style";
}

}  // namespace
