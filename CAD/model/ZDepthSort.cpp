/*
 * Sorts the direct children of one block by height and then rearranges the block itself through
 * pairwise exchanges, so no entity is removed or added.
 */
#include "CAD/model/ZDepthSort.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "CAD/model/Entity.h"

namespace ravlin {

namespace {

constexpr double kHeightTolerance = 1e-6;

double Height(const TkwDXFEntity* e) {
    const TFRect b = e->Box();
    // Twice the middle height, which sorts the same; the tolerance therefore applies to the
    // doubled value.
    return b.Z1 + b.Z2;
}

}  // namespace

bool SortEntitiesInZDepth(TkwDXFEntity* modelSpace) {
    if (!modelSpace || modelSpace->Count() < 2) return false;
    const int32_t n = modelSpace->Count();
    std::vector<TkwDXFEntity*> order;
    for (int32_t i = 0; i < n; ++i) order.push_back(modelSpace->GetEntity(i));
    std::unordered_map<TkwDXFEntity*, double> height;
    for (TkwDXFEntity* e : order) height[e] = e ? Height(e) : 0.0;
    const double first = height[order[0]];
    const bool varies = std::any_of(order.begin(), order.end(), [&](TkwDXFEntity* e) {
        return std::fabs(height[e] - first) > kHeightTolerance;
    });
    if (!varies) return false;
    // Stable, so entities of one height keep the order the file drew them in.
    std::stable_sort(order.begin(), order.end(), [&](TkwDXFEntity* a, TkwDXFEntity* b) {
        return height[a] < height[b] - kHeightTolerance;
    });
    // Holds the current index of each entity, updated at every exchange. With A, B, C to become C,
    // A, B: step 0 swaps A and C, giving C, B, A, and step 1 finds A at 2 and swaps it with B.
    std::unordered_map<TkwDXFEntity*, int32_t> at;
    for (int32_t i = 0; i < n; ++i) at[modelSpace->GetEntity(i)] = i;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = at[order[size_t(i)]];
        if (j == i) continue;
        TkwDXFEntity* displaced = modelSpace->GetEntity(i);
        modelSpace->ExchangeEntity(i, j);
        at[displaced] = j;
        at[order[size_t(i)]] = i;
    }
    return true;
}

}  // namespace ravlin
