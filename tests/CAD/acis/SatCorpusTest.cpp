// The solids of the real sample drawings: SAT lines of DXF entities (encoded) and binary ACIS
// blocks of the data-storage section, converted and parsed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CAD/acis/SatBinToText.h"
#include "CAD/acis/SatParser.h"
#include "tests/support/Corpus.h"

namespace {

using namespace ravlin;

struct CountingSink : TkwSatWireSink {
    int Items = 0;
    void AddLoopMarker() override {}
    void AddLine(const TFPoint&, const TFPoint&) override { ++Items; }
    void AddEllipse(const TkwSatWireEllipse&) override { ++Items; }
    void AddSpline(const TkwSatWireSpline&) override { ++Items; }
};

struct Solids {
    std::vector<std::vector<std::string>> Encoded;
    std::vector<std::vector<uint8_t>> Binary;
};

// Reads the group pairs of an ASCII DXF; binary DXF files give nothing.
Solids ReadSolids(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    Solids solids;
    bool inSolid = false;
    bool inBinary = false;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int code = std::atoi(lines[i].c_str());
        const std::string& value = lines[i + 1];
        if (code == 0) {
            inSolid = value == "3DSOLID" || value == "REGION" || value == "BODY";
            if (inSolid) solids.Encoded.emplace_back();
            inBinary = false;
        } else if (inSolid && code == 1) {
            solids.Encoded.back().push_back(value);
        } else if (inSolid && code == 3 && !solids.Encoded.back().empty()) {
            solids.Encoded.back().back() += value;
        } else if (code == 2) {
            inBinary = value == "ASM_Data";
            if (inBinary) solids.Binary.emplace_back();
        } else if (inBinary && code == 310) {
            for (size_t k = 0; k + 1 < value.size(); k += 2)
                solids.Binary.back().push_back(
                    static_cast<uint8_t>(std::stoi(value.substr(k, 2), nullptr, 16)));
        }
    }
    std::erase_if(solids.Encoded, [](const auto& s) { return s.empty(); });
    std::erase_if(solids.Binary, [](const auto& s) { return s.empty(); });
    return solids;
}

int ParseAndDraw(const TkwSatData& data, size_t& bodies) {
    TkwBrepRoot root;
    CountingSink sink;
    TkwSATParser parser;
    if (!parser.Parse(data, root, &sink)) return -1;
    bodies = root.Body().size();
    return sink.Items;
}

TEST(SatCorpus, SolidsOfTheSampleDrawingsParseIntoWireFrames) {
    const auto files = qeltest::CorpusFiles(".dxf");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    int solids = 0, binaries = 0;
    for (const auto& file : files) {
        const Solids found = ReadSolids(file);
        for (size_t i = 0; i < found.Encoded.size(); ++i) {
            TkwSatData data;
            data.Lines = found.Encoded[i];
            size_t bodies = 0;
            EXPECT_GT(ParseAndDraw(data, bodies), 0) << file.filename() << " solid " << i;
            EXPECT_GE(bodies, 1u) << file.filename() << " solid " << i;
            ++solids;
        }
        for (size_t i = 0; i < found.Binary.size(); ++i) {
            TkwSATBinToTxtConv conv(found.Binary[i].data(), found.Binary[i].size());
            ASSERT_TRUE(conv.Convert(' ', '#')) << file.filename() << " block " << i;
            TkwSatData data;
            data.Lines = conv.SatStrings();
            data.Decoded = true;
            size_t bodies = 0;
            EXPECT_GT(ParseAndDraw(data, bodies), 0) << file.filename() << " block " << i << "\n"
                                                     << conv.SatText().substr(0, 2000);
            EXPECT_GE(bodies, 1u) << file.filename() << " block " << i;
            ++binaries;
        }
    }
    if (solids + binaries == 0) GTEST_SKIP() << "no solids in the corpus drawings";
    std::cout << solids << " SAT solids and " << binaries << " binary blocks parsed\n";
}

}  // namespace
