// The solids of every DXF file of the corpus tree, text or binary: SAT lines of DXF entities
// (encoded) and binary ACIS blocks of the data-storage section, converted and parsed.
#include <gtest/gtest.h>

#include <iostream>

#include "CAD/acis/SatBinToText.h"
#include "CAD/acis/SatParser.h"
#include "tests/CAD/acis/SatCorpusSolids.h"
#include "tests/support/Corpus.h"

namespace {

using namespace ravlin;

// Counts lines, ellipses and splines together. Loop markers stay out of the count, so a solid
// whose loops carry no curve still comes to 0 and fails the caller's check for more than 0.
struct CountingSink : TkwSatWireSink {
    int Items = 0;
    void AddLoopMarker() override {}
    void AddLine(const TFPoint&, const TFPoint&) override { ++Items; }
    void AddEllipse(const TkwSatWireEllipse&) override { ++Items; }
    void AddSpline(const TkwSatWireSpline&) override { ++Items; }
};

// Returns -1 when the parser refuses the data and then leaves bodies as it was; callers set it to
// 0 first, so a refusal fails both their checks.
int ParseAndDraw(const TkwSatData& data, size_t& bodies) {
    TkwBrepRoot root;
    CountingSink sink;
    TkwSATParser parser;
    if (!parser.Parse(data, root, &sink)) return -1;
    bodies = root.Body().size();
    return sink.Items;
}

TEST(SatCorpus, SolidsOfTheSampleDrawingsParseIntoWireFrames) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    int solids = 0, binaries = 0;
    const qeltest::VersionTally checked =
        qeltest::ForEachFilesSolids(files, [&](const auto& file, const auto& found) {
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
                // A fatal assertion returns only from the lambda it stands in: the remaining
                // blocks of this file are dropped, and the walk goes on with the next file.
                ASSERT_TRUE(conv.Convert(' ', '#')) << file.filename() << " block " << i;
                TkwSatData data;
                data.Lines = conv.SatStrings();
                // The converter's lines are already plain text, so they must not go through the
                // decoding that the stored DXF lines need.
                data.Decoded = true;
                size_t bodies = 0;
                EXPECT_GT(ParseAndDraw(data, bodies), 0)
                    << file.filename() << " block " << i << "\n"
                    << conv.SatText().substr(0, 2000);
                EXPECT_GE(bodies, 1u) << file.filename() << " block " << i;
                ++binaries;
            }
        });
    std::cout << "[ corpus   ] DXF " << checked.Text() << "; " << solids << " SAT solids and "
              << binaries << " binary blocks parsed\n";
    // A corpus without solids has checked nothing, so it counts as skipped instead of passed.
    if (solids + binaries == 0) GTEST_SKIP() << "no solids in the corpus drawings";
}

}  // namespace
