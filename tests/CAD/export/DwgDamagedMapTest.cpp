// A drawing our DWG writer saved, read back after its object map was damaged: entries pointing
// into the middle of other objects are refused one by one, the first named in the warning, and
// every other object loads as from the whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "tests/support/DamagedDwgFiles.h"

namespace ravlin {
namespace {

struct TLoaded {
    TdwgLoadResult Result;
    std::set<uint64_t> Model;  // the handles of the model space's entities
};

TLoaded Load(const std::vector<uint8_t>& file) {
    TLoaded loaded;
    auto conv = MakeConverter<TkwDWGConverter>();
    loaded.Result = LoadDwg(*conv, file);
    if (TkwDXFEntity* model = conv->ModelSpaceBlock())
        for (int32_t i = 0; i < model->Count(); ++i)
            loaded.Model.insert(model->GetEntity(i)->Handle());
    return loaded;
}

TEST(DwgDamagedMap, EntriesIntoOtherObjectsFailAloneAndTheRestLoads) {
    const std::vector<uint8_t> file = damageddwg::WrittenDrawing(300);
    const damageddwg::TDamagedFile damaged = damageddwg::WithMapIntoOtherObjects(file);
    ASSERT_GT(damaged.Moved.size(), 150u);

    const TLoaded whole = Load(file);
    EXPECT_EQ(whole.Result.Warning, "");
    EXPECT_EQ(whole.Result.ObjectsFailed, 0);
    ASSERT_EQ(whole.Model.size(), 600u);

    const TLoaded read = Load(damaged.File);
    // Each moved entry fails once; the warning names the first one read.
    EXPECT_EQ(read.Result.ObjectsFailed, int32_t(damaged.Moved.size()));
    EXPECT_TRUE(read.Result.Warning.starts_with("EdwgError: Entity handle = $"))
        << read.Result.Warning;
    // The entities the map still finds load, and nothing is made of the bytes the moved
    // entries point at.
    std::set<uint64_t> expected = whole.Model;
    for (uint64_t h : damaged.Moved) expected.erase(h);
    EXPECT_LT(expected.size(), whole.Model.size());
    EXPECT_EQ(read.Model, expected);
}

}  // namespace
}  // namespace ravlin
