/*
 * Checks small lookups: a case-sensitive string search up to an inclusive high index, a character
 * search that counts from 1, and a search given no entity.
 */
#include "CAD/model/StringLookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/model/SpatialFilters.h"

namespace ravlin {
namespace {

TEST(StringLookups, Lookups) {
    const std::vector<std::string> names{"A", "b", "C", "d"};
    EXPECT_EQ(IndexOfString("C", names, 3), 2);
    EXPECT_EQ(IndexOfString("c", names, 3), -1) << "case counts";
    EXPECT_EQ(IndexOfString("d", names, 2), -1) << "beyond the high index";
    // A high index past the end is cut to the list, while -1 searches nothing.
    EXPECT_EQ(IndexOfString("d", names, 99), 3);
    EXPECT_EQ(IndexOfString("A", names, -1), -1);
    EXPECT_EQ(PosOfWideChar(u"ab\u2205c", u'\u2205'), 3);
    EXPECT_EQ(PosOfWideChar(u"abc", u'x'), 0);
    EXPECT_EQ(FindSpatialClipInsert(nullptr), nullptr);
}

}  // namespace
}  // namespace ravlin
