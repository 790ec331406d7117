// The solids of every DXF file of the corpus tree loaded as 3DSOLID entities of a drawing: each
// is drawn as the wire entities of its edges, loaded, within a box.
#include <gtest/gtest.h>

#include <iostream>

#include "CAD/base/Boxes.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "tests/CAD/acis/SatCorpusSolids.h"
#include "tests/support/Corpus.h"

namespace ravlin {
namespace {

// Wire entities a loaded solid holds, markers left out; -1 when its box is empty.
int32_t DrawnEdges(const TkwDXF3dSolid& solid) {
    int32_t edges = 0;
    for (int32_t i = 0; i < solid.Count(); ++i) edges += solid.GetEntity(i)->EntType() != ceEntity;
    return IsBadFRect(solid.Box()) ? -1 : edges;
}

TEST(AcisCorpus, SolidsOfTheSampleDrawingsLoadAsWireFrames) {
    const auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    FreeEntityClassRegistry();
    RegisterModelClasses();
    SetTolvaneDisabledInProcess(true);
    int solids = 0;
    const qeltest::VersionTally checked =
        qeltest::ForEachFilesSolids(files, [&](const auto& file, const auto& found) {
            if (found.Encoded.empty() && found.Binary.empty()) return;
            auto conv = MakeConverter<>();
            for (size_t i = 0; i < found.Encoded.size(); ++i, ++solids) {
                auto* solid = conv->MakeObject<TkwDXF3dSolid>();
                solid->SetProprietaryData(found.Encoded[i]);
                conv->Loads(solid);
                EXPECT_GT(DrawnEdges(*solid), 0) << file.filename() << " solid " << i;
            }
            for (size_t i = 0; i < found.Binary.size(); ++i, ++solids) {
                auto* solid = conv->MakeObject<TkwDXF3dSolid>();
                solid->LoadFromMemory(found.Binary[i].data(), found.Binary[i].size(), false);
                ASSERT_TRUE(solid->ProprietaryDataDecoded()) << file.filename() << " block " << i;
                conv->Loads(solid);
                EXPECT_GT(DrawnEdges(*solid), 0) << file.filename() << " block " << i;
            }
        });
    SetTolvaneDisabledInProcess(false);
    FreeEntityClassRegistry();
    std::cout << "[ corpus   ] DXF " << checked.Text() << "; " << solids << " solids loaded\n";
    if (solids == 0) GTEST_SKIP() << "no solids in the corpus drawings";
}

}  // namespace
}  // namespace ravlin
