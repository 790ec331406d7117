/*
 * Checks that FindSorted returns the first element whose projected key equals the one asked for,
 * and the end of the range otherwise.
 */
#include "CAD/base/SortedFind.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ravlin {
namespace {

struct Row {
    std::string Name;
    int Value;
};

TEST(SortedFind, FindsOnlyAnEqualKey) {
    const std::vector<Row> rows = {{"b", 1}, {"d", 2}, {"d", 3}, {"f", 4}};
    // The key "d" stands twice, and 2 rather than 3 shows that the first one is taken. No row may
    // hold 0, which marks a miss here.
    const struct {
        std::string_view key;
        int value;  // 0: not found
    } cases[] = {{"a", 0}, {"b", 1}, {"c", 0}, {"d", 2}, {"f", 4}, {"g", 0}, {"", 0}};
    for (const auto& c : cases) {
        const auto it = FindSorted(rows, c.key, &Row::Name);
        EXPECT_EQ(it != rows.end() ? it->Value : 0, c.value) << c.key;
    }
}

TEST(SortedFind, EmptyRangesAndPlainValues) {
    const std::vector<int> none;
    EXPECT_EQ(FindSorted(none, 3), none.end());
    const int values[] = {1, 3, 5};
    EXPECT_EQ(FindSorted(values, 3), values + 1);
    EXPECT_EQ(FindSorted(values, 4), std::end(values));
    // A projection by function: keys descending once negated.
    const std::vector<int> down = {9, 4, 1};
    // The keys become -9, -4, -1, which ascend; -5 falls between two of them and so is not found.
    const auto negated = [](int v) { return -v; };
    EXPECT_EQ(FindSorted(down, -4, negated), down.begin() + 1);
    EXPECT_EQ(FindSorted(down, -5, negated), down.end());
}

}  // namespace
}  // namespace ravlin
