// Typed list speed: readers append millions of points and handles one at a time, and the handle
// maps rely on sorted adds and binary search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "CAD/base/TypedLists.h"

namespace {

// The variable only has to exist: its value is not looked at, so an empty one also selects the
// 1000-item run.
int32_t Scale() {
    return std::getenv("QEL_BENCH_SMALL") ? 1000 : 1000000;
}

// One step of a linear congruential generator, wrapping modulo 2^64. The shift drops the low bits,
// which repeat soonest, and leaves a result below 2^47, so it stays positive as an int64_t.
uint64_t Next(uint64_t& seed) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 17;
}

void BM_AppendPoints(benchmark::State& state) {
    const int32_t n = Scale();
    for (auto _ : state) {
        ravlin::TFPointList list;
        for (int32_t i = 0; i < n; ++i) list.Add({double(i), double(-i), 0});
        benchmark::DoNotOptimize(list.RawData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendPoints);

void BM_SortDoubles(benchmark::State& state) {
    const int32_t n = Scale();
    ravlin::TkwDoubleList source;
    uint64_t seed = 1;
    // Values run from 0 to 999999 / 7 = 142857, so a million draws hold many duplicates.
    for (int32_t i = 0; i < n; ++i) source.Add(double(Next(seed) % 1000000) / 7.0);
    for (auto _ : state) {
        // Each iteration sorts a fresh copy, because sorting source itself would hand later
        // iterations sorted input. The copy is part of the measured time.
        ravlin::TkwDoubleList list(source);
        list.Sort();
        benchmark::DoNotOptimize(list.RawData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortDoubles);

void BM_SortedAddHandles(benchmark::State& state) {
    // Sorted insertion moves the tail, so keep it to a realistic map size.
    const int32_t n = Scale() / 10;
    for (auto _ : state) {
        ravlin::TkwInt64List list;
        list.SetSorted(true);
        list.SetDuplicates(ravlin::dupIgnore);
        // Seeding inside the loop gives each iteration the same handles in the same order.
        uint64_t seed = 7;
        for (int32_t i = 0; i < n; ++i) list.Add(int64_t(Next(seed)));
        benchmark::DoNotOptimize(list.RawData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortedAddHandles);

void BM_SortedIndexOf(benchmark::State& state) {
    const int32_t n = Scale();
    ravlin::TkwInt64List list;
    // Stored values are 0, 3, 6 and so on; the lookups ask for 3 * k with k below n, so they
    // search for values that were added.
    for (int32_t i = 0; i < n; ++i) list.Add(int64_t(i) * 3);
    list.SetSorted(true);
    uint64_t seed = 3;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.IndexOf(int64_t(Next(seed) % uint64_t(n)) * 3));
}
BENCHMARK(BM_SortedIndexOf);

}  // namespace

BENCHMARK_MAIN();
