#include "CAD/base/ObjectMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/base/TypedLists.h"

using namespace ravlin;

namespace {

// A map read from a file whose object map lists handles out of order.
struct ObjectMapTest : testing::Test {
    void SetUp() override {
        const uint64_t handles[] = {0x20, 0x1F, 0xFFFFFFFFFFFFFFF0ull, 0x02, 0x8000000000000000ull};
        for (uint64_t h : handles) map.AddDwgElement(h, static_cast<int32_t>(h & 0xFFFF), nullptr);
        map.Sort();
    }
    TkwObjectsMap map;
    int objects[3] = {};
};

}  // namespace

TEST_F(ObjectMapTest, CountIsTheLastIndex) {
    TkwObjectsMap empty;
    EXPECT_EQ(empty.Count(), -1);
    empty.AddDwgElement(1, 0, nullptr);
    empty.AddDwgElement(2, 0, nullptr);
    EXPECT_EQ(empty.Count(), 1);
    EXPECT_EQ(map.Count(), 4);
    map.Clear();
    EXPECT_EQ(map.Count(), -1);
    EXPECT_EQ(map.ObjectsLoaded(), 0);
}

TEST_F(ObjectMapTest, SortedByUnsignedHandle) {
    const uint64_t order[] = {0x02, 0x1F, 0x20, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFF0ull};
    for (int i = 0; i <= map.Count(); ++i) {
        EXPECT_EQ(map.GetMapElement(i).Handle, order[i]);
        EXPECT_EQ(map.IndexOfHandle(order[i]), i);
    }
    EXPECT_EQ(map.GetMapElement(1).Location, 0x1F);
    EXPECT_EQ(map.IndexOfHandle(0x03), -1);
    EXPECT_EQ(map.IndexOfHandle(0), -1);
    // An entry added after sorting lands in order with its own mark.
    map.AddDwgElement(0x10, 5, nullptr);
    EXPECT_EQ(map.IndexOfHandle(0x10), 1);
    EXPECT_FALSE(map.GetObjectLoaded(1));
}

TEST_F(ObjectMapTest, SettingObjectsCountsEachEntryOnce) {
    int32_t i = map.IndexOfHandle(0x20);
    map.SetObject(i, &objects[0]);
    map.SetObject(i, &objects[1]);
    EXPECT_EQ(map.ObjectsLoaded(), 1);
    EXPECT_TRUE(map.GetObjectLoaded(i));
    EXPECT_EQ(map.GetMapElement(i).Obj, &objects[1]);
    map.SetObject(map.IndexOfHandle(0x02), &objects[2]);
    EXPECT_EQ(map.ObjectsLoaded(), 2);

    // Marking unread and setting again counts anew.
    map.SetObjectLoaded(i, false);
    EXPECT_FALSE(map.GetObjectLoaded(i));
    map.SetObject(i, &objects[0]);
    EXPECT_EQ(map.ObjectsLoaded(), 3);
}

TEST_F(ObjectMapTest, UnknownHandleAndIndexesOutsideTheMapAreIgnored) {
    // An object whose handle is missing from the file's map.
    map.SetObject(map.IndexOfHandle(0x1234), &objects[0]);
    map.SetObject(map.Count() + 1, &objects[0]);
    map.SetObject(-2, &objects[0]);
    EXPECT_EQ(map.ObjectsLoaded(), 0);
    for (int i = 0; i <= map.Count(); ++i) {
        EXPECT_EQ(map.GetMapElement(i).Obj, nullptr);
        EXPECT_FALSE(map.GetObjectLoaded(i));
    }
    EXPECT_FALSE(map.GetObjectLoaded(-1));
    EXPECT_FALSE(map.GetObjectLoaded(100));
    map.SetObjectLoaded(100, true);
    map.SetObjectLoaded(-1, true);
    EXPECT_EQ(map.GetMapElement(-1).Handle, 0u);
    EXPECT_EQ(map.GetMapElement(100).Obj, nullptr);
}

TEST(ObjectMap, MarksMadeBeforeSortingStayWithTheirEntries) {
    TkwObjectsMap map;
    int object = 0;
    map.AddDwgElement(9, 90, nullptr);
    map.AddDwgElement(3, 30, nullptr);
    map.SetObject(0, &object);  // handle 9
    map.Sort();
    EXPECT_FALSE(map.GetObjectLoaded(0));
    EXPECT_TRUE(map.GetObjectLoaded(1));
    EXPECT_EQ(map.GetMapElement(1).Obj, &object);
}

// Entries of equal handles (files with duplicated handles exist) end in the order the pointer
// lists' sort gives them, entry by entry.
TEST(ObjectMap, EqualHandlesSortLikeTheLists) {
    TkwObjectsMap map;
    std::vector<TdwgMapElementList> records;
    uint64_t seed = 5;
    for (int32_t i = 0; i < 3000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        records.push_back({(seed >> 33) % 200, i, nullptr});
    }
    TkwList list;
    list.SetProcCompare([](const void* a, const void* b) {
        const uint64_t x = static_cast<const TdwgMapElementList*>(a)->Handle;
        const uint64_t y = static_cast<const TdwgMapElementList*>(b)->Handle;
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    for (TdwgMapElementList& r : records) {
        list.Add(&r);
        map.AddDwgElement(r.Handle, r.Location, nullptr);
    }
    list.SetSorted(true);
    map.Sort();
    ASSERT_EQ(map.Count() + 1, list.Count());
    for (int32_t i = 0; i < list.Count(); ++i)
        ASSERT_EQ(map.GetMapElement(i).Location, list.ItemAs<TdwgMapElementList>(i)->Location) << i;
    // A look-up finds the first of the equal ones, as the list's search does.
    for (uint64_t h = 0; h < 200; ++h) {
        TdwgMapElementList key{h, 0, nullptr};
        EXPECT_EQ(map.IndexOfHandle(h), list.IndexOf(&key)) << h;
    }
}

// A hint is only a guess: whatever index it names, the answer is the search's, the first of
// equal handles included.
TEST(ObjectMap, HintedLookUpAnswersAsTheSearch) {
    TkwObjectsMap map;
    // Handles at indexes 0 to 5 once sorted; added out of order.
    for (uint64_t h : {9, 5, 2, 5, 3, 5}) map.AddDwgElement(h, 0, nullptr);
    const struct {
        uint64_t handle;
        int32_t hint;
        int32_t index;  // in the sorted map 2, 3, 5, 5, 5, 9
    } cases[] = {
        {3, 1, 1},  {3, 2, 1}, {2, 0, 0},  {9, 5, 5},  {9, 4, 5},
        {5, 2, 2},  {5, 3, 2}, {5, 4, 2},  {4, 2, -1}, {7, 5, -1},
        {3, -1, 1}, {3, 6, 1}, {9, 99, 5}, {1, 0, -1}, {10, 5, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.IndexOfHandle(c.handle, c.hint), map.IndexOfHandle(c.handle))
            << "unsorted, handle " << c.handle << " hint " << c.hint;
    map.Sort();
    for (const auto& c : cases)
        EXPECT_EQ(map.IndexOfHandle(c.handle, c.hint), c.index)
            << "handle " << c.handle << " hint " << c.hint;
}

// However a map's handles lie (in order, out of order, repeated, close together or far apart),
// a look-up answers the first entry of that handle, as a walk over the map finds it, and goes
// on doing so once an entry is added after sorting.
TEST(ObjectMap, LookUpsAnswerTheFirstEntryOfTheHandle) {
    const struct {
        const char* name;
        std::vector<uint64_t> handles;
    } cases[] = {
        {"in order", {1, 2, 3, 5, 8, 13, 21}},
        {"out of order", {13, 2, 21, 1, 8, 5, 3}},
        {"repeated", {4, 4, 7, 2, 7, 7, 4}},
        {"far apart", {1, 0x100000, 0x200000, 0x300000}},
        {"from a high handle",
         {0xFFFFFFFFFFFFFFF0ull, 0xFFFFFFFFFFFFFFF2ull, 0xFFFFFFFFFFFFFFFFull}},
        {"one", {0x40}},
    };
    const auto firstIndex = [](const TkwObjectsMap& map, uint64_t handle) {
        for (int32_t i = 0; i <= map.Count(); ++i)
            if (map.GetMapElement(i).Handle == handle) return i;
        return -1;
    };
    const auto checkAll = [&](const TkwObjectsMap& map, std::vector<uint64_t> probes,
                              const char* name, const char* when) {
        for (int32_t i = 0; i <= map.Count(); ++i) {
            const uint64_t h = map.GetMapElement(i).Handle;
            for (uint64_t d : {uint64_t(0), uint64_t(1), ~uint64_t(0)}) probes.push_back(h + d);
        }
        for (uint64_t h : probes) {
            const int32_t expected = firstIndex(map, h);
            EXPECT_EQ(map.IndexOfHandle(h), expected) << name << when << ", handle " << h;
            for (int32_t hint : {-1, 0, expected, expected + 1, map.Count()})
                EXPECT_EQ(map.IndexOfHandle(h, hint), expected)
                    << name << when << ", handle " << h << " hint " << hint;
        }
    };
    for (const auto& c : cases) {
        TkwObjectsMap map;
        for (size_t i = 0; i < c.handles.size(); ++i)
            map.AddDwgElement(c.handles[i], int32_t(i), nullptr);
        map.Sort();
        for (int32_t i = 1; i <= map.Count(); ++i)
            ASSERT_LE(map.GetMapElement(i - 1).Handle, map.GetMapElement(i).Handle) << c.name;
        checkAll(map, {0, 6, 0x1000}, c.name, "");
        map.AddDwgElement(6, 99, nullptr);
        checkAll(map, {0, 6, 0x1000}, c.name, ", 6 added");
        EXPECT_EQ(map.GetMapElement(map.IndexOfHandle(6)).Location, 99) << c.name;
    }
}
