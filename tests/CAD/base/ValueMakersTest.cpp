/*
 * Exercises small value constructors, conversions between floating and integer geometry, string
 * and clamp helpers, and the helpers that free nested lists. The conversions run over tables of
 * input and expected output, and a failure prints the input concerned. Ownership is checked by
 * counting destructor calls in one static counter, so the expected numbers build up from step to
 * step.
 */
#include "CAD/base/ValueMakers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CAD/base/ListOwnership.h"

using namespace ravlin;

TEST(ValueMakers, RoundToIntClampedSaturatesAndRoundsTiesToEven) {
    // The smallest value is written -2147483647 - 1 because 2147483648 by itself does not fit a
    // 32-bit int.
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {3e9, 2147483647},
        {-3e9, -2147483647 - 1},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {2147483647.0, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {0.49, 0},
        {-0.51, -1},
        {std::numeric_limits<double>::infinity(), 2147483647},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundToIntClamped(c.in), c.out) << c.in;
    // The Z values, both 9, are dropped; -3e10 saturates at the minimum and the tie 5.5 goes to
    // the even 6.
    EXPECT_EQ(FRectToRect({1.4, 2.6, 9, -3e10, 5.5, 9}), (TRect{1, 3, -2147483647 - 1, 6}));
}

// Unlike RoundToIntClamped, the negative limit here is -2147483647, so the range is symmetric and
// even an exact -2147483648 is pulled in by one. NaN still becomes 0.
TEST(ValueMakers, FPointToPointSaturatesWithTheSign) {
    struct Case {
        TFPoint in;
        TPoint out;
    } cases[] = {
        {{1e12, -1e12, 0}, {2147483647, -2147483647}},
        {{-3e9, 3e9, 0}, {-2147483647, 2147483647}},
        {{-2147483648.0, 0.5, 0}, {-2147483647, 0}},
        {{1.5, -1.5, 7}, {2, -2}},
        {{std::nan(""), -std::numeric_limits<double>::infinity(), 0}, {0, -2147483647}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FPointToPoint(c.in, true), c.out) << c.in.X << " " << c.in.Y;
        // The flag must make no difference for these inputs.
        EXPECT_EQ(FPointToPoint(c.in, false), c.out) << c.in.X << " " << c.in.Y;
    }
}

TEST(ValueMakers, MakersAndSmallHelpers) {
    EXPECT_EQ(FlatFRect(1, 4, 3, 2), (TFRect{1, 4, 0, 3, 2, 0}));
    EXPECT_EQ(FRectOfCorners({1, 2, 3}, {4, 5, 6}), (TFRect{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(FRectToF2DRect({1, 2, 3, 4, 5, 6}), (TF2DRect{1, 2, 4, 5}));
    EXPECT_EQ(F2DRectToFRect({1, 2, 4, 5}), (TFRect{1, 2, 0, 4, 5, 0}));
    EXPECT_EQ(PointToFPoint({3, -4}), (TFPoint{3, -4, 0}));
    const TkwViewBox vb = MakeViewBox(1, 2, 3, 4);
    EXPECT_EQ(vb.Mode, 0);
    EXPECT_EQ(vb.Size(), (TF2DPoint{3, 4}));
    int32_t v = -70;
    // The limit applies to the magnitude: -70 with limit 50 becomes -50.
    ClampInteger(v, 50);
    EXPECT_EQ(v, -50);
    EXPECT_EQ(AppendPathDelimiter(""), "");
    EXPECT_EQ(AppendPathDelimiter("/usr/share"), "/usr/share/");
    EXPECT_EQ(AppendPathDelimiter("/usr/"), "/usr/");
    EXPECT_EQ(JoinWithHashSign("A", "B"), "A#B");

    TFPoint* p = AllocFPoint(1, 2, 3);
    EXPECT_EQ(*p, (TFPoint{1, 2, 3}));
    // The pointer is passed by reference, so the helper can free the block and null the caller's
    // variable.
    FreeMemAndNil(p);
    EXPECT_EQ(p, nullptr);
}

TEST(ValueMakers, OwnershipHelpersFreeWhatListsHold) {
    // Static because a member function of a local class cannot use the automatic variables of the
    // enclosing function.
    static int destroyed = 0;
    struct Counted : TkwInterfacedObject {
        ~Counted() override { ++destroyed; }
    };
    auto* lists = new TList;
    for (int i = 0; i < 2; ++i) {
        auto* inner = new TList;
        inner->Add(new Counted);
        inner->Add(new Counted);
        lists->Add(inner);
    }
    // Two inner lists of two objects each give the 4 destructions expected below.
    FreeListOfObjectListsAndNil(lists);
    EXPECT_EQ(lists, nullptr);
    EXPECT_EQ(destroyed, 4);

    TkwPointerList objects;
    objects.Add(new Counted);
    ClearObjectList(objects, true);
    EXPECT_EQ(destroyed, 5);
    // Clearing also gives up the list's storage, not just its entries.
    EXPECT_EQ(objects.Capacity(), 0);

    auto* blocks = new TList;
    auto* inner = new TList;
    inner->Add(AllocFPoint(1, 1, 1));
    blocks->Add(inner);
    FreeListOfMemListsAndNil(blocks);  // the sanitizer build checks nothing leaks
    EXPECT_EQ(blocks, nullptr);

    // These are addresses of locals, so neither AssignListItems nor the lists' destructors may
    // free what the lists point to.
    int a, b;
    TList src, dst;
    src.Add(&a);
    dst.Add(&b);
    // Mode 1 keeps the entry already in dst and brings in the one from src; mode 0 replaces the
    // contents, leaving just the address of a.
    AssignListItems(dst, src, 1);
    EXPECT_EQ(dst.Count(), 2);
    AssignListItems(dst, src, 0);
    EXPECT_EQ(dst.Count(), 1);
    EXPECT_EQ(dst.First(), &a);
}
