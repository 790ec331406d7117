#include "CAD/model/MapEntities.h"

#include <gtest/gtest.h>

#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using testing::TestContainer;

TEST(MapEntities, GeneratedHandlesInQueueOrder) {
    FakeConverter conv;
    TkwMapEntities map(&conv);
    auto a = MakeEntity<TkwDXFObjectEntity>();
    auto b = MakeEntity<TkwDXFObjectEntity>();
    auto fromFile = MakeEntity<TkwDXFObjectEntity>();
    fromFile->SetHandle(0x40);
    map.AddEntityToGeneratedList(a.get());  // no queue yet: ignored
    EXPECT_FALSE(map.HasGeneratedList());
    map.CreateGeneratedList();
    map.AddEntityToGeneratedList(b.get());
    map.AddEntityToGeneratedList(fromFile.get());
    map.AddEntityToGeneratedList(a.get());
    map.AddEntityToGeneratedList(b.get());  // once only
    uint64_t maxHandle = 0x100;
    map.ApplyAndFreeGeneratedList(maxHandle);
    EXPECT_EQ(b->Handle(), 0x101u);
    EXPECT_EQ(a->Handle(), 0x102u);
    EXPECT_EQ(fromFile->Handle(), 0x40u);  // a handle from the file stays
    EXPECT_EQ(maxHandle, 0x102u);
    EXPECT_FALSE(map.HasGeneratedList());
}

TEST(MapEntities, ChildrenThatNeedHandlesAreAttachedAndQueued) {
    FakeConverter conv;
    TkwMapEntities map(&conv);
    map.CreateGeneratedList();
    auto group = MakeEntity<TestContainer>();
    auto madeObj = MakeEntity<TkwDXFObjectEntity>();
    auto madeBare = MakeEntity<TkwDXFEntity>();
    TkwDXFObjectEntity* obj = madeObj.get();
    TkwDXFEntity* bare = madeBare.get();
    AddOwnedEntity(group.get(), std::move(madeObj));
    AddOwnedEntity(group.get(), std::move(madeBare));
    map.AddEntitiesToGeneratedList(group.get());
    EXPECT_EQ(obj->Converter(), &conv);
    EXPECT_TRUE(map.RemoveEntityFromGeneratedList(obj));
    EXPECT_FALSE(map.RemoveEntityFromGeneratedList(obj));
    EXPECT_FALSE(map.RemoveEntityFromGeneratedList(bare));
}

TEST(MapEntities, FindByHandleSortedOrNot) {
    TkwMapEntities map(nullptr);
    std::vector<TkwOwned<TkwDXFObjectEntity>> items;
    for (uint64_t h : {5, 3, 9, 1}) {
        items.push_back(MakeEntity<TkwDXFObjectEntity>());
        items.back()->SetHandle(h);
        map.AddEntity(items.back().get());
    }
    EXPECT_FALSE(map.RegisterActive());
    EXPECT_EQ(map.FindEntity(9), items[2].get());
    map.ActivateRegister();
    EXPECT_EQ(map.FindEntity(3), items[1].get());
    EXPECT_EQ(map.FindEntity(4), nullptr);
    map.UnActivateRegister();
    EXPECT_EQ(map.FindEntity(1), items[3].get());
    EXPECT_EQ(map.Count(), 4);
}

}  // namespace
}  // namespace ravlin
