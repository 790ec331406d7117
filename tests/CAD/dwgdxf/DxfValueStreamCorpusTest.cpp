// Every pair of every real DXF file in the corpus tree, text and binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

struct StreamSummary {
    bool Binary = false;
    bool SawEof = false;         // ended on its EOF pair, or its last pair
    std::vector<int32_t> Codes;  // up to the (0, "EOF") pair
    std::vector<std::string> Sections;
    std::string LastZero;
};

StreamSummary ReadPairs(const std::vector<uint8_t>& bytes) {
    StreamSummary s;
    int32_t width = 0;
    std::unique_ptr<TdxfReader> r;
    if (IsBinaryDXF(bytes, width)) {
        s.Binary = true;
        r = std::make_unique<TdxfBinReader>(
            std::span<const uint8_t>(bytes).subspan(kBinaryDXFSentinel.size()), width);
    } else {
        r = std::make_unique<TdxfReader>(bytes);
    }
    // Bounded: each pair takes at least one byte.
    for (size_t n = 0; n <= bytes.size(); ++n) {
        r->Next();
        // The text reader gives the last pair of the data as (0, "SEQEND").
        if (r->AtEnd()) {
            s.SawEof = r->Value() == "EOF" || r->Value() == "SEQEND";
            break;
        }
        s.Codes.push_back(r->Code());
        if (r->Code() == 2 && s.Codes.size() >= 2 && s.Codes[s.Codes.size() - 2] == 0 &&
            s.LastZero == "SECTION")
            s.Sections.push_back(r->StrValue());
        if (r->Code() == 0) s.LastZero = r->StrValue();
        // Every kind of value can be asked for.
        (void)r->IntValue();
        (void)r->FloatValue();
        (void)r->HandleValue();
        (void)r->UValue();
    }
    return s;
}

// The drawing a text or binary file holds, by its folder and name.
fs::path DrawingName(const fs::path& f) {
    return f.parent_path() / qeltest::DrawingStem(f);
}

TEST(DxfValueStreamCorpus, EveryPairOfEveryFileReads) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<fs::path, std::vector<StreamSummary>> byDrawing;
    qeltest::VersionTally checked;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        try {
            const std::vector<uint8_t> bytes = platform::ReadFileBytes(f);
            StreamSummary s = ReadPairs(bytes);
            checked.Add(s.Binary ? "binary" : "text");
            EXPECT_TRUE(s.SawEof) << "no EOF pair in " << f.filename();
            EXPECT_FALSE(s.Codes.empty()) << f.filename();
            if (!s.Binary) {
                // Two lines a pair: every line of the file is read.
                const auto lines = std::count(bytes.begin(), bytes.end(), '\n');
                EXPECT_GE(int64_t(s.Codes.size()) + 2, lines / 2) << f.filename();
            }
            const std::string text(bytes.begin(), bytes.end());
            if (text.find("SECTION") != std::string::npos) {
                EXPECT_FALSE(s.Sections.empty()) << f.filename();
            }
            byDrawing[DrawingName(f)].push_back(std::move(s));
        } catch (const std::exception& e) {
            ADD_FAILURE() << f.filename() << ": " << e.what();
        }
    }
    // The text and binary twin of one drawing open their sections alike.
    for (const auto& [name, twins] : byDrawing) {
        const auto text =
            std::find_if(twins.begin(), twins.end(), [](auto& s) { return !s.Binary; });
        const auto binary =
            std::find_if(twins.begin(), twins.end(), [](auto& s) { return s.Binary; });
        if (text == twins.end() || binary == twins.end()) continue;
        EXPECT_EQ(text->Sections, binary->Sections) << name;
    }
    std::cout << "[ corpus   ] DXF pairs of " << checked.Text() << "\n";
    RecordProperty("kinds", checked.Text());
}

}  // namespace
