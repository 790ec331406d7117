#include "CAD/model/MapEntities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// A long queue: objects join in a scattered order, some twice, some leave by name or by a sweep
// and join again at the end, past several growths of the queue. Which ones it holds and the
// handles it hands out follow a plain list kept beside it.
TEST(MapEntities, ALongQueueKeepsItsOrderThroughJoinsAndLeaves) {
    constexpr size_t kObjects = 1500;
    constexpr uint64_t kSwept = 7;  // the handle that marks an object for the sweep
    FakeConverter conv;
    TkwMapEntities map(&conv);
    map.CreateGeneratedList();
    std::vector<TkwOwned<TkwDXFObjectEntity>> objects;
    for (size_t i = 0; i < kObjects; ++i) objects.push_back(MakeEntity<TkwDXFObjectEntity>());
    std::vector<TkwDXFEntity*> expected;  // the queue's order, a left object as null
    auto join = [&](TkwDXFEntity* e) {
        map.AddEntityToGeneratedList(e);
        if (std::find(expected.begin(), expected.end(), e) == expected.end()) expected.push_back(e);
    };
    auto leave = [&](TkwDXFEntity* e) {
        const auto it = std::find(expected.begin(), expected.end(), e);
        EXPECT_EQ(map.RemoveEntityFromGeneratedList(e), it != expected.end());
        if (it != expected.end()) *it = nullptr;
    };
    for (size_t i = 0; i < kObjects; ++i) join(objects[i * 7 % kObjects].get());
    for (size_t i = 0; i < kObjects; i += 3) leave(objects[i].get());
    for (size_t i = 0; i < kObjects; i += 6) join(objects[i].get());  // back, at the end
    for (size_t i = 0; i < kObjects; i += 5) join(objects[i].get());  // most already queued
    for (size_t i = 1; i < kObjects; i += 4) objects[i]->SetHandle(kSwept);
    map.RemoveEntities([](const TkwDXFEntity* e) { return e->Handle() == kSwept; });
    for (TkwDXFEntity*& e : expected)
        if (e && e->Handle() == kSwept) e = nullptr;
    for (size_t i = 1; i < kObjects; i += 8) leave(objects[i].get());  // swept already
    for (size_t i = 0; i < kObjects; ++i) {
        TkwDXFEntity* e = objects[i].get();
        const bool queued = std::find(expected.begin(), expected.end(), e) != expected.end();
        ASSERT_EQ(map.InGeneratedList(e), queued) << i;
    }
    uint64_t maxHandle = 0x100;
    map.ApplyAndFreeGeneratedList(maxHandle);
    uint64_t next = 0x100;
    for (TkwDXFEntity* e : expected) {
        if (!e) continue;
        ASSERT_EQ(e->Handle(), ++next);
    }
    EXPECT_EQ(maxHandle, next);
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
