/*
 * Checks a list that keeps up to four doubles inside itself and moves them to a separate block
 * when it grows further. Helpers fill the list and a std::vector with the same values, and the
 * vector serves as the model for each result. Most tests run over pairs of lengths from both sides
 * of that limit, so copies, moves and resizes meet every mix of inline and block storage.
 */
#include "CAD/base/InlineVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ravlin {
namespace {

using TInlineList = TkwInlineVector<double, 4>;

// DashValues(3) gives 1, 1.5, 2. The values differ from each other and none is zero, so a lost,
// swapped or zeroed one shows.
std::vector<double> DashValues(size_t n, double first = 1) {
    std::vector<double> v;
    for (size_t i = 0; i < n; ++i) v.push_back(first + double(i) * 0.5);
    return v;
}

std::vector<double> DashVector(const TInlineList& list) {
    return {list.begin(), list.end()};
}

// Pushes one value at a time, so a list longer than four has gone through the move to a block.
TInlineList FilledList(const std::vector<double>& values) {
    TInlineList list;
    for (double v : values) list.push_back(v);
    return list;
}

// Every length on both sides of the inline room, so each path meets values kept inline and in a
// block of their own.
constexpr size_t kInlineLengths[] = {0, 1, 3, 4, 5, 8, 9, 17};

TEST(InlineVector, PushBackKeepsEveryValueAcrossTheMoveToABlock) {
    for (size_t n : kInlineLengths) {
        const TInlineList list = FilledList(DashValues(n));
        EXPECT_EQ(DashVector(list), DashValues(n)) << n;
        EXPECT_EQ(list.size(), n);
        EXPECT_EQ(list.empty(), n == 0);
        // The inline room counts, so even an empty list reports at least 4. Only a lower bound is
        // checked, which leaves the growth step free.
        EXPECT_GE(list.capacity(), std::max<size_t>(n, 4));
    }
    // A value of the list itself pushed when the room is full: read before the room moves.
    TInlineList own = FilledList(DashValues(4));
    // The argument refers to a value in the very room that this push has to replace.
    own.push_back(own[0]);
    own.push_back(own[4]);
    EXPECT_EQ(DashVector(own), (std::vector<double>{1, 1.5, 2, 2.5, 1, 1}));
}

TEST(InlineVector, CopiesAndMovesAreWholeAndIndependent) {
    for (size_t n : kInlineLengths)
        for (size_t m : kInlineLengths) {
            const TInlineList source = FilledList(DashValues(n));
            TInlineList copy = source;
            EXPECT_EQ(DashVector(copy), DashValues(n)) << n;
            if (n > 0) copy[0] = -7;
            EXPECT_EQ(DashVector(source), DashValues(n)) << "the copy writes only its own " << n;

            // Old values start at 100, outside the range of the source, so any left over after the
            // assignment would be noticed.
            TInlineList assigned = FilledList(DashValues(m, 100));
            assigned = source;
            EXPECT_EQ(DashVector(assigned), DashValues(n)) << m << " <- " << n;

            TInlineList taker = FilledList(DashValues(m, 100));
            TInlineList moved = FilledList(DashValues(n));
            taker = std::move(moved);
            EXPECT_EQ(DashVector(taker), DashValues(n)) << m << " <- moved " << n;
            EXPECT_TRUE(moved.empty());
            // The emptied list works on.
            moved.push_back(3);
            // If the source still pointed at the block it gave away, this push would have written
            // 3 over the first value of taker.
            EXPECT_EQ(DashVector(moved), (std::vector<double>{3}));
            EXPECT_EQ(DashVector(taker), DashValues(n)) << "the source's new values stay its own";

            TInlineList built(std::move(taker));
            EXPECT_EQ(DashVector(built), DashValues(n));
            EXPECT_TRUE(taker.empty());
        }
    // Six values lie in a block, so an assignment that released its own block before copying would
    // lose them.
    TInlineList self = FilledList(DashValues(6));
    const TInlineList& alias = self;
    self = alias;
    EXPECT_EQ(DashVector(self), DashValues(6));
}

TEST(InlineVector, ResizeReserveAssignAndClear) {
    for (size_t n : kInlineLengths)
        for (size_t m : kInlineLengths) {
            TInlineList list = FilledList(DashValues(n));
            list.resize(m);
            std::vector<double> expected = DashValues(n);
            // The model cuts 5 values to the first 3, or grows 3 to 5 by adding zeros, and the
            // list must do the same.
            expected.resize(m);
            EXPECT_EQ(DashVector(list), expected) << n << " resized to " << m;

            TInlineList reserved = FilledList(DashValues(n));
            // When m is smaller than n the request must not shorten the list.
            reserved.reserve(m);
            EXPECT_GE(reserved.capacity(), m);
            EXPECT_EQ(DashVector(reserved), DashValues(n)) << "reserve keeps the values";

            const std::vector<double> other = DashValues(m, 50);
            TInlineList assigned = FilledList(DashValues(n));
            assigned.assign(other.begin(), other.end());
            EXPECT_EQ(DashVector(assigned), other) << n << " assigned " << m;
        }
    TInlineList list = FilledList(DashValues(9));
    list.clear();
    EXPECT_TRUE(list.empty());
    list = {2, -1};
    EXPECT_EQ(list, (TInlineList{2, -1}));
    // The first two values agree, so the length has to take part in the comparison.
    EXPECT_FALSE(list == (TInlineList{2, -1, 0}));
    // Values an earlier shrink dropped do not come back: a grown list reads zeros.
    list.resize(1);
    list.resize(3);
    // Index 1 held -1 before the shrink, so a resize that only moved the length would show it
    // again.
    EXPECT_EQ(list, (TInlineList{2, 0, 0}));
}

}  // namespace
}  // namespace ravlin
