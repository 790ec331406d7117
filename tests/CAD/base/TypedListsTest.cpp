/*
 * Pins down the rules that callers of the typed lists rely on: how memory grows, what the Sorted
 * flag and the duplicates mode do to Add, SetItem and Insert, and how items are compared, copied
 * and turned into text. Lists are filled through their public calls and usually compared as a
 * whole through Items. The comparers are also tested directly, because sorting, searching and
 * duplicate detection rest on their tolerance and signedness. One test changes the process locale
 * and must put it back before it checks its results.
 */
#include "CAD/base/TypedLists.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <locale>
#include <vector>

using namespace ravlin;

namespace {

// Copies the range from begin to end, so spare capacity behind the last item takes no part in a
// comparison.
template <typename L>
std::vector<typename L::ItemType> Items(const L& list) {
    return {list.begin(), list.end()};
}

}  // namespace

TEST(TypedLists, CapacityGrowsByTheFixedSteps) {
    TkwIntegerList list;
    std::vector<std::pair<int, int>> changes;  // (item number, new capacity)
    int last = list.Capacity();
    for (int i = 1; i <= 100; ++i) {
        list.Add(i);
        // Records the number of the item that forced the growth and moves last along in the same
        // step, so each capacity appears once.
        if (list.Capacity() != last) changes.emplace_back(i, last = list.Capacity());
    }
    // Growth happens only when an item no longer fits: item 11 finds 10 slots full and adds 17 to
    // make 27, item 79 adds 20 to 78, and item 99 adds 25 to 98.
    const std::vector<std::pair<int, int>> expected = {{1, 5},   {6, 10},  {11, 27}, {28, 44},
                                                       {45, 61}, {62, 78}, {79, 98}, {99, 123}};
    EXPECT_EQ(changes, expected);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(list[i], i + 1);
}

TEST(TypedLists, CountKeepsOldBytesInsideCapacityAndZeroesNewMemory) {
    TkwDoubleList list;
    list.AssignArray({1.5, 2.5, 3.5});
    const int cap = list.Capacity();
    // Lowering the count leaves the buffer and its bytes in place, so raising it again brings the
    // three old values back instead of zeros.
    list.SetCount(0);
    list.SetCount(3);
    EXPECT_EQ(Items(list), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(list.Capacity(), cap);
    // Only memory gained by growing is zeroed. The loop therefore starts at the old capacity;
    // slots from 3 up to there may hold anything.
    list.SetCount(cap + 10);
    for (int i = cap; i < list.Count(); ++i) EXPECT_EQ(list[i], 0.0);
    // A capacity below the count cuts the items off: the count drops to 2 with it.
    list.SetCapacity(2);
    EXPECT_EQ(list.Count(), 2);
    list.Clear(true);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.RawData(), nullptr);
}

TEST(TypedLists, SortedAddIgnoresOrAcceptsDuplicates) {
    struct Case {
        TDuplicates dup;
        std::vector<int32_t> expected;
        int secondFiveIndex;
    } cases[] = {{dupIgnore, {3, 5}, 1}, {dupError, {3, 5}, 1}, {dupAccept, {3, 5, 5}, 1}};
    // Adding 3 after 5 pushes 5 to index 1. The second 5 then returns 1 in each mode: as the index
    // of the held item when it is dropped, or as its own place in front of the equal 5 when it is
    // accepted. dupError drops it without raising anything.
    for (const auto& c : cases) {
        TkwIntegerList list;
        list.SetSorted(true);
        list.SetDuplicates(c.dup);
        EXPECT_EQ(list.Add(5), 0);
        EXPECT_EQ(list.Add(3), 0);
        EXPECT_EQ(list.Add(5), c.secondFiveIndex);
        EXPECT_EQ(Items(list), c.expected) << int(c.dup);
    }
}

TEST(TypedLists, SortedAddWithAcceptPutsNewItemBeforeEqualRun) {
    // Equal under the tolerance, distinguishable by their bytes.
    TkwDoubleList list;
    list.SetSorted(true);
    list.Add(1.0);
    list.Add(2.0);
    // The value is larger than 1.0 but compares equal to it, so it goes to index 0. A sorted list
    // is thus in order only up to the tolerance.
    EXPECT_EQ(list.Add(1.0 + 5e-10), 0);
    EXPECT_EQ(list[0], 1.0 + 5e-10);
    EXPECT_EQ(list[1], 1.0);
}

TEST(TypedLists, UnsortedAddWithIgnoreReturnsHeldIndex) {
    TkwIntegerList list;
    list.AppendArray({1, 2, 7});
    // The duplicates mode also works on a list that is not sorted: 7 is found at index 2 and
    // nothing is added, while dupAccept appends it at index 3.
    list.SetDuplicates(dupIgnore);
    EXPECT_EQ(list.Add(7), 2);
    EXPECT_EQ(list.Count(), 3);
    list.SetDuplicates(dupAccept);
    EXPECT_EQ(list.Add(7), 3);
}

TEST(TypedLists, SortingAgreesWithReferenceAcrossSimpleAndQuickRanges) {
    for (int n : {0, 1, 2, 12, 13, 14, 15, 100, 1000}) {
        TkwInt64List list;
        std::vector<int64_t> ref;
        uint32_t seed = 12345u + unsigned(n);
        for (int i = 0; i < n; ++i) {
            // A fixed seed and unsigned wrap-around give the same data on every run, so a failure
            // can be repeated; the size in the seed varies the data between lengths.
            seed = seed * 1664525u + 1013904223u;
            const int64_t v = int64_t(seed % 50) - 25;  // many duplicates
            list.Add(v);
            ref.push_back(v);
        }
        // Turning the flag on sorts the items already held; no separate Sort call is needed.
        list.SetSorted(true);
        std::sort(ref.begin(), ref.end());
        EXPECT_EQ(Items(list), ref) << n;
    }
}

TEST(TypedLists, SortedValueListsRefuseWritesAndInsertDropsTheFlag) {
    TkwDoubleList list;
    list.AssignArray({3, 1, 2});
    list.SetSorted(true);
    // The write is dropped because it could break the order; a 9 at index 0 would have shown up in
    // First.
    list.SetItem(0, 9);
    EXPECT_EQ(list.First(), 1);
    // Insert honours the given position even when that breaks the order, and gives up the flag in
    // return. Later appends then go to the end instead of being sorted in.
    list.Insert(0, 9);
    EXPECT_FALSE(list.Sorted());
    EXPECT_EQ(Items(list), (std::vector<double>{9, 1, 2, 3}));
    list.AppendArray({4.0});
    EXPECT_EQ(list.Last(), 4);

    // Pointer lists differ from value lists: the same SetItem call makes them give up the Sorted
    // flag. Only the addresses of a and b matter, so neither is given a value.
    TkwPointerList ptrs;
    int a, b;
    ptrs.Add(&b);
    ptrs.Add(&a);
    ptrs.SetSorted(true);
    ptrs.SetItem(0, &b);
    EXPECT_FALSE(ptrs.Sorted());
}

TEST(TypedLists, DeleteCutsTheRunAndIgnoresIndicesPastTheEnd) {
    TkwIntegerList list;
    list.AppendArray({0, 1, 2, 3, 4});
    const int cap = list.Capacity();
    // Ten items are asked for from index 3, but only two are there; the run is cut to those.
    list.Delete(3, 10);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 1, 2}));
    list.Delete(5);
    list.Delete(0);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(list.Capacity(), cap);
}

TEST(TypedLists, RotationFlipAndEmptyLists) {
    auto make = [] {
        TkwIntegerList l;
        l.AppendArray({'a', 'b', 'c'});
        return l;
    };
    // A left shift brings the last item to the front, a right shift sends the first to the end.
    // The two treat large amounts differently: with three items, left by 4 wraps round to left by
    // 1, while right by 4 changes nothing. A negative left shift changes nothing either.
    struct Case {
        bool left;
        int amount;
        std::vector<int32_t> expected;
    } cases[] = {
        {true, 1, {'c', 'a', 'b'}}, {true, 4, {'c', 'a', 'b'}},  {true, -1, {'a', 'b', 'c'}},
        {true, 3, {'a', 'b', 'c'}}, {false, 1, {'b', 'c', 'a'}}, {false, 4, {'a', 'b', 'c'}},
    };
    for (const auto& c : cases) {
        TkwIntegerList l = make();
        c.left ? l.CyclicShiftLeft(c.amount) : l.CyclicShiftRight(c.amount);
        EXPECT_EQ(Items(l), c.expected) << c.left << " " << c.amount;
    }
    TkwIntegerList l = make();
    l.Flip();
    EXPECT_EQ(Items(l), (std::vector<int32_t>{'c', 'b', 'a'}));

    // An empty list is left alone by every reordering.
    TkwIntegerList empty;
    empty.CyclicShiftLeft(1);
    empty.CyclicShiftRight(1);
    empty.CyclicShiftLeft(0);
    empty.Flip();
    empty.Sort();
    EXPECT_EQ(empty.Count(), 0);
}

TEST(TypedLists, IsEqualComparesTypeCountAndItems) {
    TkwSingleList a, b, c;
    a.AppendArray({1.f, 2.f});
    b.AppendArray({1.f, 2.f});
    c.AppendArray({1.f, 3.f});
    TkwIntegerList other;
    other.AppendArray({1, 2});
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(&c));
    EXPECT_FALSE(a.IsEqual(nullptr));
    // The numbers are the same, 1 and 2, but the list type differs, and that alone makes the lists
    // unequal.
    EXPECT_FALSE(a.IsEqual(&other));
    TkwSingleList e1, e2;
    EXPECT_TRUE(e1.IsEqual(&e2));
    // A given compare procedure overrides the list's own.
    EXPECT_TRUE(a.IsEqual(&c, [](const void*, const void*) { return 0; }));
}

TEST(TypedLists, AssignCopiesItemsOnlyFromTheSameType) {
    TkwDoubleList src;
    src.AssignArray({2, 1});
    src.SetDuplicates(dupIgnore);
    TkwDoubleList dst(src);
    EXPECT_EQ(Items(dst), Items(src));
    EXPECT_EQ(dst.Duplicates(), dupIgnore);
    TkwIntegerList ints;
    ints.AppendArray({5});
    // Neither Assign nor AppendDynArray converts between item types; with a source of another type
    // the 5 stays the only item.
    ints.Assign(src);
    EXPECT_EQ(Items(ints), (std::vector<int32_t>{5}));
    ints.AppendDynArray(src);
    EXPECT_EQ(ints.Count(), 1);
    dst.AppendDynArray(src);
    EXPECT_EQ(Items(dst), (std::vector<double>{2, 1, 2, 1}));
}

// The two arguments are count and capacity. A capacity below the count is raised to it, as the
// list made with 2 and 0 shows.
TEST(TypedLists, Int64SizedConstructorKeepsEveryItem) {
    TkwInt64List list(3, 10);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Capacity(), 10);
    for (int64_t v : list) EXPECT_EQ(v, 0);
    EXPECT_EQ(list.Add(7), 3);
    EXPECT_EQ(list.IndexOf(7), 3);
    // Remove returns the index the item had, or -1 when no such item is held.
    EXPECT_EQ(list.Remove(7), 3);
    EXPECT_EQ(list.Remove(7), -1);
    TkwDoubleList sized(2, 0);
    EXPECT_EQ(sized.Count(), 2);
    EXPECT_EQ(sized.Capacity(), 2);
}

TEST(TypedLists, TextFormIgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text behind the returned pointer may be overwritten by the next setlocale call, so it is
    // copied before the loop tries any names.
    const std::string saved = previous ? previous : "C";
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed (package locales-all)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Streams take their default from the C++ global locale, so it is switched along with the C
    // one; otherwise stream-based formatting would escape the test.
    std::locale::global(std::locale(chosen));

    TkwDoubleList d;
    d.AssignArray({1.5, -2, 0.1});
    const std::string text = d.ToStr();
    TFPointList p;
    p.Add({1.5, 2, 0});
    const std::string pointText = p.ToStr();
    TFPointList back;
    const int read = back.FromStr(pointText);
    TkwDoubleList parsed;
    parsed.FromStr("0.25|1e3");

    // Order matters: making the classic locale global also resets the C locale to "C", so the
    // saved one has to be set afterwards. Results were kept in locals so that the checks run with
    // the locale restored.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "1.5|-2|0.1");
    EXPECT_EQ(pointText, "1.5,2,0");
    EXPECT_EQ(read, 1);
    EXPECT_EQ(back.First(), (TFPoint{1.5, 2, 0}));
    EXPECT_EQ(Items(parsed), (std::vector<double>{0.25, 1000}));
}

TEST(TypedLists, TextFormOfEachType) {
    TkwIntegerList ints;
    // A trailing separator adds no item, empty text empties the list, and a part that is no number
    // still counts as an item with value 0.
    EXPECT_EQ(ints.FromStr("1|2|"), 2);
    EXPECT_EQ(Items(ints), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ints.FromStr(""), 0);
    EXPECT_EQ(ints.Count(), 0);
    EXPECT_EQ(ints.FromStr("x"), 1);
    EXPECT_EQ(ints.First(), 0);
    // Integers are read strictly, apart from leading blanks: 12x gives 0, not 12, unlike the
    // doubles below.
    EXPECT_EQ(ints.FromStr("-4|12x| 9"), 3);
    EXPECT_EQ(Items(ints), (std::vector<int32_t>{-4, 0, 9}));
    EXPECT_EQ(ints.ToStr(), "-4|0|9");

    TkwDoubleList d;
    d.FromStr("2.5abc||-.5|+3|e");  // lenient: cut at the first stray character, empty part 0
    EXPECT_EQ(Items(d), (std::vector<double>{2.5, 0, -0.5, 3, 0}));

    TF2DPointList p2;
    // Surplus coordinates are ignored and missing ones are 0. Writing always gives three
    // coordinates, with z as 0.
    p2.FromStr("1,2,3|4");
    EXPECT_EQ(p2.First(), (TF2DPoint{1, 2}));
    EXPECT_EQ(p2.Last(), (TF2DPoint{4, 0}));
    EXPECT_EQ(p2.ToStr(), "1,2,0|4,0,0");

    TkwSingleList s;
    // Each float is written with just enough digits to read back as the same value: 0.1, not the
    // longer digits it would show as a double.
    s.AppendArray({0.1f, 1e-7f});
    const std::string st = s.ToStr();
    TkwSingleList s2;
    s2.FromStr(st);
    EXPECT_EQ(st, "0.1|1e-07");
    EXPECT_EQ(Items(s2), Items(s));

    TkwInt64List big;
    // The magnitude of this value does not fit in int64_t, so a conversion that negates first
    // would overflow.
    big.Add(INT64_MIN);
    EXPECT_EQ(big.ToStr(), "-9223372036854775808");

    TkwCollection c;
    // A collection writes only its hash codes, as upper-case hex without a prefix. Pointer lists
    // read hex too: 1F becomes address 31, and unreadable text becomes null.
    c.Add(0xABCDEFull, nullptr);
    EXPECT_EQ(c.ToStr(), "ABCDEF");
    TkwPointerList ptrs;
    ptrs.FromStr("1F|zz");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ptrs[0]), 0x1Fu);
    EXPECT_EQ(ptrs[1], nullptr);
}

TEST(TypedLists, PointerListsFindByAddressAndTkwListComparesObjects) {
    struct Obj {
        int key;
    };
    Obj objs[3] = {{30}, {10}, {20}};
    TkwList list;
    EXPECT_EQ(list.Capacity(), 4);
    for (auto& o : objs) list.Add(&o);
    // The procedure gets the objects the items point to, not the addresses of the list's slots.
    list.SetProcCompare([](const void* a, const void* b) {
        return TkwTypeComparer::CmpInteger(static_cast<const Obj*>(a)->key,
                                           static_cast<const Obj*>(b)->key);
    });
    list.Sort();
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(list.ItemAs<Obj>(0)->key, 10);
    EXPECT_EQ(list.ItemAs<Obj>(2)->key, 30);
    Obj probe{20};
    EXPECT_EQ(list.IndexOf(&probe), 1);  // by key, through the object compare
    list.SetProcCompare(nullptr);        // back to address order
    list.Sort();
    EXPECT_EQ(list.IndexOf(&probe), -1);
    EXPECT_EQ(list.ItemAs<Obj>(0), &objs[0]);
    EXPECT_EQ(list.Remove(&objs[0]), 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(TypedLists, PointerListServesPointsThroughItsProcedure) {
    TFPoint pts[2] = {{1, 2, 3}, {4, 5, 6}};
    TkwPointerList list;
    list.Add(&pts[0]);
    list.Add(&pts[1]);
    EXPECT_EQ(list.GetFPointCount(), 0);
    list.SetFPointProc([](void* p) { return *static_cast<TFPoint*>(p); });
    EXPECT_EQ(list.GetFPointCount(), 2);
    TFPointList points;
    points.SetSorted(true);
    points.Add({9, 9, 9});
    // The cast selects the overload that takes points through the interface. Each point comes from
    // the procedure set above and is sorted in, so 1,2,3 lands before 9,9,9.
    points.AppendArray(static_cast<const IkwArrayFPoint&>(list));
    EXPECT_EQ(points.Count(), 3);
    EXPECT_EQ(points.First(), pts[0]);
    EXPECT_EQ(points.Last(), (TFPoint{9, 9, 9}));
    TF2DPointList flat;
    flat.Add({7, 8});
    EXPECT_EQ(flat.GetFPoint(0), (TFPoint{7, 8, 0}));
}

TEST(TypedLists, ClearTypeListFreesObjectsAndRecords) {
    // Static because a local class cannot use automatic variables of the function around it. The
    // count runs on through the test: 3 here, then 2 more from the collection.
    static int destroyed = 0;
    struct Counted : TkwInterfacedObject {
        ~Counted() override { ++destroyed; }
    };
    TkwPointerList objects;
    for (int i = 0; i < 3; ++i) objects.Add(new Counted);
    objects.ClearTypeList(ptvObject, true);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(objects.Count(), 0);
    EXPECT_EQ(objects.Capacity(), 0);

    TkwPointerList records;
    records.Add(AllocMem(24));
    // The record's memory is released but its pointer stays in the list, so the caller must empty
    // the list without using the item.
    records.ClearTypeList(ptvRecord, false, false);
    EXPECT_EQ(records.Count(), 1);  // ACallClear off: the caller empties it

    TkwCollection coll;
    coll.Add(5, new Counted);
    coll.Add(1, new Counted);
    FreeCollectionItems(&coll);
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(coll.Count(), 0);
}

TEST(TypedLists, CollectionStaysSortedByUnsignedHashCode) {
    TkwCollection c;
    // Has no lasting effect: a collection stays sorted whatever is asked. The code ~0 would come
    // first if compared as signed, yet it ends up last.
    c.SetSorted(false);
    int data;
    c.Add(~0ull, &data);
    c.Add(2, nullptr);
    c.Add(2, &data);
    c.Add(1, nullptr);
    EXPECT_TRUE(c.Sorted());
    std::vector<uint64_t> codes;
    for (const auto& h : c) codes.push_back(h.HashCode);
    EXPECT_EQ(codes, (std::vector<uint64_t>{1, 2, 2, ~0ull}));
    EXPECT_EQ(c.IndexOf(2), 1);
    EXPECT_EQ(c.IndexOf(3), -1);
    EXPECT_EQ(c.Last().Data, &data);
}

TEST(TypedLists, UInt64PairsKeepOnePairPerActiveValue) {
    TkwUInt64Pairs pairs;
    EXPECT_EQ(pairs.AddPair(10, 1), 0);
    EXPECT_EQ(pairs.AddPair(5, 2), 0);
    EXPECT_EQ(pairs.AddPair(10, 3), 1);  // equal First: the held pair stays
    EXPECT_EQ(pairs.Count(), 2);
    EXPECT_EQ(pairs.GetSecond(1), 1u);
    EXPECT_EQ(pairs.IndexOf(5), 0);
    EXPECT_EQ(pairs.IndexOf(7), -1);
    // Changing the active value reorders the pairs and the search key: 5,2 and 10,1 become 10,1
    // and 5,2, and IndexOf now looks for Second.
    pairs.SetActivePairValue(apSecond);
    EXPECT_EQ(pairs.IndexOf(1), 0);
    EXPECT_EQ(pairs.IndexOf(2), 1);
    EXPECT_EQ(pairs.GetPair(0), (TkwUInt64Pair{10, 1}));
    EXPECT_EQ(pairs.GetPair(1), (TkwUInt64Pair{5, 2}));
    pairs.Clear();
    EXPECT_EQ(pairs.Count(), 0);
}

TEST(TypedLists, CopyFromAndToPlainLists) {
    int a, b, c;
    TList plain;
    plain.Add(&c);
    plain.Add(&a);
    TkwPointerList list;
    list.Add(&b);
    EXPECT_TRUE(list.CopyFrom(plain, cmAppend));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.CopyFrom(plain, cmCopy));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], &c);
    TList empty;
    // False reports that nothing was copied, but the copy mode has already emptied the list.
    EXPECT_FALSE(list.CopyFrom(empty, cmCopy));
    EXPECT_EQ(list.Count(), 0);
    list.Add(&b);
    EXPECT_TRUE(list.CopyTo(plain, cmAppend));
    EXPECT_EQ(plain.Count(), 3);
    EXPECT_EQ(plain.Last(), &b);
    TkwIntegerList ints;
    EXPECT_FALSE(ints.CopyFrom(plain, cmCopy));  // items of another size
    TList* asPlain;
    TkwList* asObjects;
    TkwList objList;
    // Both output pointers start without a value, so the checks show that the one that does not
    // apply is set to null.
    EXPECT_EQ(ClassifyList<TkwInterfacedObject>(&objList, asPlain, asObjects), 2);
    EXPECT_EQ(asObjects, &objList);
    EXPECT_EQ(asPlain, nullptr);
}

TEST(Comparers, ToleranceAndSignedness) {
    EXPECT_EQ(TkwTypeComparer::CmpDouble(1.0, 1.0 + 5e-10), 0);
    EXPECT_EQ(TkwTypeComparer::CmpDouble(1.0, 1.0 + 2e-9), -1);
    // NaN ranks above ordinary numbers instead of comparing equal to them.
    EXPECT_EQ(TkwTypeComparer::CmpDouble(NAN, 1.0), 1);
    // Comparing by X is exact, while CmpF2DPoint applies the tolerance to the same two points.
    EXPECT_NE(TkwTypeComparer::CmpF2DPointByX({1.0, 0}, {1.0 + 5e-10, 0}), 0);
    EXPECT_EQ(TkwTypeComparer::CmpF2DPoint({1.0, 0}, {1.0 + 5e-10, 0}), 0);
    EXPECT_EQ(TkwTypeComparer::CmpF2DPointByYX({5, 1}, {0, 2}), -1);
    EXPECT_EQ(TkwTypeComparer::CmpFPoint2D({1, 2, 3}, {1, 2, 4}), 0);
    EXPECT_EQ(TkwTypeComparer::CmpFPoint({1, 2, 3}, {1, 2, 4}), -1);
    const int64_t minus1 = -1, one = 1;
    // The same eight bytes are read both ways: -1 is below 1 as signed, but is the largest 64-bit
    // value as unsigned.
    EXPECT_EQ(TkwPointerTypeComparer::CmpInt64(&minus1, &one), -1);
    EXPECT_EQ(TkwPointerTypeComparer::CmpUInt64(&minus1, &one), 1);
    EXPECT_LT(TkwTypeComparer::CmpInteger(INT32_MIN, INT32_MAX), 0);  // no overflow
}

TEST(TypedLists, SortSurvivesACompareThatIsNoOrder) {
    // A procedure that calls everything smaller must not walk the sort out of the buffer.
    for (int n : {14, 100}) {
        TkwIntegerList list;
        for (int i = 0; i < n; ++i) list.Add(i);
        list.SetProcCompare([](const void*, const void*) { return -1; });
        // Only the count can be checked, because a constant answer defines no order.
        list.Sort();
        EXPECT_EQ(list.Count(), n);
        list.SetProcCompare([](const void*, const void*) { return 1; });
        list.Sort();
        EXPECT_EQ(list.Count(), n);
    }
    TkwDoubleList nans;
    for (int i = 0; i < 50; ++i) nans.Add(i % 3 ? NAN : double(i));
    nans.SetSorted(true);
    EXPECT_EQ(nans.Count(), 50);
}

TEST(TypedLists, AppendingItsOwnItemsSurvivesGrowth) {
    TkwDoubleList list;
    list.AssignArray({1, 2, 3, 4, 5});
    // Leaves no spare slot, so appending must move the buffer while the source span still points
    // into the old one.
    list.SetCapacity(5);
    list.AppendArray(std::span<const double>(list.List(), 5));
    EXPECT_EQ(Items(list), (std::vector<double>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    list.Add(list.List()[9]);  // an item that lives in the buffer being grown
    EXPECT_EQ(list.Last(), 5);
}
