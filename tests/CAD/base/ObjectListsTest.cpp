/*
 * Checks the pointer lists by the state their calls leave behind. The notifying list logs a letter
 * for the item and a sign for the action, so the order of reports is checked too. The plain list's
 * steps build on one another.
 */
#include "CAD/base/ObjectLists.h"

#include <gtest/gtest.h>

#include <string>

using namespace ravlin;

TEST(ObjectLists, NotifyListReportsEveryChangeOfNonNilItems) {
    std::string log;
    int a, b;
    auto tag = [&](void* p) { return p == &a ? 'a' : 'b'; };
    {
        auto list = TListNotify::CreateList([&](void* p, TListNotification action) {
            log += tag(p);
            log += "+xd"[action];
        });
        list->Add(&a);
        list->Add(nullptr);  // nil items are not reported
        list->Insert(0, &b);
        // Put reports the old item as deleted before the new one as added: "bd", then "a+".
        list->Put(0, &a);
        EXPECT_EQ(list->Extract(&a), &a);
        EXPECT_EQ(list->Extract(&b), nullptr);
        list->Add(&b);
        EXPECT_EQ(list->Count(), 3);
    }  // the destructor clears, from the last item down
    EXPECT_EQ(log, "a+b+bda+axb+bdad");
}

TEST(ObjectLists, PlainListKeepsOrderAndCapacity) {
    TList list;
    int v[5];
    for (auto& x : v) list.Add(&x);
    EXPECT_GE(list.Capacity(), 5);
    list.Move(0, 4);
    EXPECT_EQ(list.Last(), &v[0]);
    list.Exchange(0, 4);
    EXPECT_EQ(list.First(), &v[0]);
    // The move and the exchange left v0, v2, v3, v4, v1, so v[3] is found at index 2.
    EXPECT_EQ(list.Remove(&v[3]), 2);
    EXPECT_EQ(list.IndexOf(&v[3]), -1);
    list.Sort([](void* a, void* b) { return a < b ? 1 : (a > b ? -1 : 0); });
    EXPECT_GT(list.First(), list.Last());
    list.SetCount(6);
    EXPECT_EQ(list[5], nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    TkwThreadContainerList holder;
    EXPECT_EQ(holder.LockList()->Count(), 0);
    holder.UnlockList();
}
