/*
 * Checks that sorting a group by height puts lower entities first and keeps the file order among
 * equal ones. Lines builds a group from a list of heights and numbers each line through its X;
 * after the sort FileOrder reads these numbers back, so a result shows directly which line went
 * where.
 */
#include "CAD/model/ZDepthSort.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/model/Group.h"
#include "CAD/model/Lines.h"

namespace ravlin {
namespace {

// A group of lines at the given heights; each line's X tells its place in the file.
TkwOwned<TkwDXFGroup> Lines(std::initializer_list<double> heights) {
    auto group = MakeEntity<TkwDXFGroup>();
    double x = 0;
    for (double z : heights) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({{x, 0, z}, {x, 1, z}});
        AddOwnedEntity(group.get(), std::move(line));
        x += 1;
    }
    return group;
}

std::vector<int> FileOrder(const TkwDXFGroup* g) {
    std::vector<int> r;
    // Each line runs parallel to the Y axis, so the left edge of its box is exactly its number.
    for (int32_t i = 0; i < g->Count(); ++i) r.push_back(int(g->GetEntity(i)->Box().Left));
    return r;
}

TEST(ZDepthSort, OrdersByHeightKeepingTheFileOrderOfEqualHeights) {
    struct Case {
        std::initializer_list<double> heights;
        bool sorted;
        std::vector<int> order;
    } cases[] = {
        {{5, 1, 5, 1, 5, 1}, true, {1, 3, 5, 0, 2, 4}},
        {{0, 0, 0, 0}, false, {0, 1, 2, 3}},
        {{0, 1e-8, -1e-8}, false, {0, 1, 2}},  // within the tolerance: one height
        {{3, 2, 1}, true, {2, 1, 0}},
        {{7}, false, {0}},
    };
    for (const Case& c : cases) {
        auto group = Lines(c.heights);
        EXPECT_EQ(SortEntitiesInZDepth(group.get()), c.sorted);
        EXPECT_EQ(FileOrder(group.get()), c.order);
    }
}

}  // namespace
}  // namespace ravlin
