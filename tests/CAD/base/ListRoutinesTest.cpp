/*
 * Exercises the helpers that sort, search, fill and empty lists of untyped pointers, and the
 * region stack. The lists hold bare addresses, so compare callbacks cast each item back to its
 * real type, and the int tests keep their values in local arrays that outlive the list. Expected
 * orders are read through the pointers, so a sort is judged by values, not addresses.
 */
#include "CAD/base/ListRoutines.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/base/ListOwnership.h"
#include "CAD/base/RegionStack.h"
#include "CAD/base/Tolerance.h"

using namespace ravlin;

namespace {

// The sign of the difference gives the order; the small values used here cannot overflow it.
int32_t CompareInts(void* a, void* b) {
    return *static_cast<int*>(a) - *static_cast<int*>(b);
}

std::vector<int> Values(const TList& list) {
    std::vector<int> r;
    for (void* p : list) r.push_back(*static_cast<int*>(p));
    return r;
}

}  // namespace

TEST(ListRoutines, QuickSortOfARange) {
    int v[] = {5, 3, 9, 1, 7, 3, 0};
    TList list;
    for (int& x : v) list.Add(&x);
    // Both bounds are inclusive: indexes 1 to 5 hold 3, 9, 1, 7, 3 and become 1, 3, 3, 7, 9, while
    // the outer 5 and 0 stay put.
    QuickSortListRange(list, CompareInts, 1, 5);
    EXPECT_EQ(Values(list), (std::vector<int>{5, 1, 3, 3, 7, 9, 0}));
    QuickSortListRange(list, CompareInts, 0, 7);  // R beyond the last index: nothing
    QuickSortListRange(list, CompareInts, -1, 3);
    QuickSortListRange(list, CompareInts, 4, 3);
    EXPECT_EQ(Values(list), (std::vector<int>{5, 1, 3, 3, 7, 9, 0}));
    SortListBy(list, CompareInts);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 3, 3, 5, 7, 9}));
    TList empty;
    SortListBy(empty, CompareInts);
    // A compare procedure that is no order must not run off the list.
    SortListBy(list, [](void*, void*) { return -1; });
    EXPECT_EQ(list.Count(), 7);
}

TEST(ListRoutines, BinarySearch) {
    int v[] = {2, 4, 6, 8};
    TList list;
    auto compare = [](void* item, void* key) { return CompareInts(item, key); };
    int32_t index = -1;
    int key = 5;
    EXPECT_FALSE(BinarySearchList(list, compare, index, &key));
    EXPECT_EQ(index, 0);
    for (int& x : v) list.Add(&x);
    EXPECT_FALSE(BinarySearchList(list, compare, index, &key));
    // On a miss the index is where the key would go: 5 belongs between 4 and 6, so 2; 9 below
    // gives 4, the count.
    EXPECT_EQ(index, 2);
    key = 8;
    EXPECT_TRUE(BinarySearchList(list, compare, index, &key));
    EXPECT_EQ(index, 3);
    key = 9;
    EXPECT_FALSE(BinarySearchList(list, compare, index, &key));
    EXPECT_EQ(index, 4);
}

TEST(ListRoutines, PointBlocks) {
    TList list;
    EXPECT_EQ(GetLastFPointOfList(list), FPoint(0, 0, 0));
    AddFPointToList(list, FPoint(1, 2, 3));
    TFPoint* last = AddFPointToList(list, FPoint(4, 5, 6));
    EXPECT_EQ(GetLastFPointOfList(list), FPoint(4, 5, 6));
    EXPECT_EQ(last, list.Last());
    ClearMemListAll(list);
    EXPECT_EQ(list.Count(), 0);

    // Crossing points sorted by X, then by Y and X.
    TList crossings;
    AddF2DPointToList(crossings, FPoint(2, 1, 9));
    AddF2DPointToList(crossings, FPoint(1, 3));
    AddF2DPointToList(crossings, FPoint(3, 1));
    SortListBy(crossings, CompareF2DPointPtrByX);
    EXPECT_EQ(static_cast<TF2DPoint*>(crossings.First())->X, 1);
    // (2, 1) and (3, 1) tie on Y, so the smaller X comes first.
    SortListBy(crossings, CompareF2DPointPtrByYX);
    EXPECT_EQ(*static_cast<TF2DPoint*>(crossings.First()), F2DPoint(2, 1));
    EXPECT_EQ(*static_cast<TF2DPoint*>(crossings.Last()), F2DPoint(1, 3));
    ClearMemListAll(crossings);

    TFPointList points;
    AddFPointNoRepeat(points, FPoint(1, 1));
    AddFPointNoRepeat(points, FPoint(1, 1 + 1e-10));
    AddFPointNoRepeat(points, FPoint(1, 2));
    AddFPointNoRepeat(points, FPoint(1, 1));
    // Only the last point is compared, within a tolerance: the second add is dropped, but the
    // final (1, 1) follows (1, 2) and stays.
    EXPECT_EQ(points.Count(), 3);
    ScaleFPointList(points, FPoint(2, -1, 0.5));
    EXPECT_EQ(points[1], FPoint(2, -2, 0));
    // A sorted list is scaled in place as well.
    points.SetSorted(true);
    ScaleFPointList(points, FPoint(-1, 1, 1));
    // This was (2, -2, 0), second before sorting; with X tied, the lower Y leads.
    EXPECT_EQ(points.First(), FPoint(-2, -2, 0));
}

TEST(ListRoutines, NestedCountsAndSmallHelpers) {
    TList a, b, outer;
    int x = 0;
    a.Add(&x);
    a.Add(&x);
    b.Add(&x);
    outer.Add(&a);
    outer.Add(nullptr);
    outer.Add(&b);
    // The null entry adds nothing: 2 from a and 1 from b.
    EXPECT_EQ(CountNestedListItems(&outer, 0), 3);
    EXPECT_EQ(CountNestedListItems(&outer, 1), 3);
    EXPECT_EQ(CountNestedListItems(nullptr, 1), 0);
    ZeroListPointers(a);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Get(1), nullptr);

    EXPECT_EQ(CompareUInt64(~0ull, 1), 1);
    // Read as signed, 0xFFFFFFFF would be -1 and the result would flip.
    EXPECT_EQ(CompareCardinals(1, 0xFFFFFFFFu), -1);
    EXPECT_EQ(CompareCardinals(7, 7), 0);

    std::function<int(int)> stored = [](int v) { return v * 2; };
    TList methods;
    methods.Add(&stored);
    std::function<int(int)> got;
    GetListMethodItem(methods, 0, got);
    EXPECT_EQ(got(21), 42);
}

TEST(RegionStack, PopsInReverseAndClearFreesEachOnce) {
    struct Region {
        Region(int i, int* f) : id(i), freed(f) {}
        // Counts per id outside the region, so a leak shows as 0 and a double free as 2.
        ~Region() { ++freed[id]; }
        int id;
        int* freed;
    };
    int freed[3] = {};
    {
        TkwStackRegions<Region> stack;
        EXPECT_EQ(stack.Pop(), nullptr);
        for (int i = 0; i < 3; ++i) stack.Push(std::make_unique<Region>(i, freed));
        // The popped owner is a temporary, destroyed when this statement ends.
        EXPECT_EQ(stack.Pop()->id, 2);
        EXPECT_EQ(freed[2], 1);  // the caller's, gone with it
        stack.Clear();
        EXPECT_EQ(stack.Count(), 0);
        EXPECT_EQ(freed[0], 1);
        EXPECT_EQ(freed[1], 1);
    }
    // The stack's own destruction must not free cleared regions again.
    EXPECT_EQ(freed[0], 1);
}
