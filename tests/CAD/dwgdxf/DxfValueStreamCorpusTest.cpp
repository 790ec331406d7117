// Every pair of every real DXF file in the corpus folder, text and binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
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

struct Summary {
    bool Binary = false;
    bool SawEof = false;         // ended on its EOF pair, or its last pair
    std::vector<int32_t> Codes;  // up to the (0, "EOF") pair
    std::vector<std::string> Sections;
    std::string LastZero;
};

Summary ReadPairs(const std::vector<uint8_t>& bytes) {
    Summary s;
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

TEST(DxfValueStreamCorpus, EveryPairOfEveryFileReads) {
    const auto files = qeltest::CorpusFiles(".dxf");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    std::map<std::string, Summary> byName;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        try {
            Summary s = ReadPairs(platform::ReadFileBytes(f));
            EXPECT_TRUE(s.SawEof) << "no EOF pair in " << f.filename();
            EXPECT_GT(s.Codes.size(), 100u) << f.filename();
            EXPECT_GE(s.Sections.size(), 4u) << f.filename();  // header, tables, blocks, entities
            byName[f.filename().string()] = std::move(s);
        } catch (const std::exception& e) {
            ADD_FAILURE() << f.filename() << ": " << e.what();
        }
    }
    // The text and binary twin of one drawing open their sections alike.
    for (const auto& [name, s] : byName) {
        const auto at = name.find("_ascii.dxf");
        if (at == std::string::npos) continue;
        const auto twin = byName.find(name.substr(0, at) + "_binary.dxf");
        if (twin == byName.end()) continue;
        EXPECT_FALSE(s.Binary);
        EXPECT_TRUE(twin->second.Binary);
        EXPECT_EQ(s.Sections, twin->second.Sections) << name;
    }
}

}  // namespace
